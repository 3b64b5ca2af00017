/*
 * Byte-level UTF-8 helpers for the source parsers: folding whitespace and splitting on single
 * spaces, stripping OpenITI markers and tags, reading a file into lines, counting and decoding
 * code points, reading Arabic number words, and recognising Shamela footnotes and noise lines.
 * splitLines returns views into its argument, which must outlive them. FootnoteBlock carries state
 * from line to line, so one instance must see a file's lines in order.
 */
#include "text_util.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "core/utf8.h"

namespace nurvel::builder {
namespace {

// Returns the length of the whitespace character at s[i], or 0.
std::size_t spaceAt(std::string_view s, std::size_t i) {
  // Callers pass i < s.size(); the multi-byte cases check their own bounds, so a sequence cut off
  // by the end of the text counts as no space.
  unsigned char c = static_cast<unsigned char>(s[i]);
  if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v') return 1;
  if (c == 0xC2 && i + 1 < s.size() && static_cast<unsigned char>(s[i + 1]) == 0xA0) return 2;
  if (c == 0xE2 && i + 2 < s.size() && static_cast<unsigned char>(s[i + 1]) == 0x80) {
    unsigned char d = static_cast<unsigned char>(s[i + 2]);
    // U+2000..U+200A spaces, U+200B zero width space, U+200E/U+200F bidi marks,
    // U+2028/U+2029 separators, U+202F narrow no-break space.
    if ((d >= 0x80 && d <= 0x8B) || d == 0x8E || d == 0x8F || d == 0xA8 || d == 0xA9 || d == 0xAF)
      return 3;
  }
  if (c == 0xEF && i + 2 < s.size() && static_cast<unsigned char>(s[i + 1]) == 0xBB &&
      static_cast<unsigned char>(s[i + 2]) == 0xBF)
    return 3;  // U+FEFF
  return 0;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::string collapseSpaces(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  bool pendingSpace = false;
  for (std::size_t i = 0; i < text.size();) {
    std::size_t n = spaceAt(text, i);
    if (n) {
      // A space is remembered only after some output and written only before the next other
      // character, so leading and trailing whitespace vanish: " \t a  b\n" gives "a b".
      pendingSpace = !out.empty();
      i += n;
      continue;
    }
    if (pendingSpace) out.push_back(' ');
    pendingSpace = false;
    out.push_back(text[i++]);
  }
  return out;
}

std::vector<std::string> splitSpaces(std::string_view text) {
  std::vector<std::string> words;
  std::size_t i = 0;
  // Only the ASCII space parts words, and runs of it give no empty words; tabs and other
  // whitespace stay inside words unless collapseSpaces ran first.
  while (i < text.size()) {
    while (i < text.size() && text[i] == ' ') ++i;
    std::size_t j = i;
    while (j < text.size() && text[j] != ' ') ++j;
    if (j > i) words.emplace_back(text.substr(i, j - i));
    i = j;
  }
  return words;
}

std::string joinWords(const std::vector<std::string>& words, std::size_t from, std::size_t to) {
  std::string out;
  for (std::size_t i = from; i < to && i < words.size(); ++i) {
    if (!out.empty()) out.push_back(' ');
    out += words[i];
  }
  return out;
}

bool startsWith(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && s.compare(0, prefix.size(), prefix) == 0;
}

bool endsWith(std::string_view s, std::string_view suffix) {
  return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

std::string stripOpenItiMarkers(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    // A milestone needs a digit after "ms". Each marker becomes a space so that glued words part:
    // "قالPageV01P228ثم" gives "قال ثم".
    if (text.compare(i, 2, "ms") == 0 && i + 2 < text.size() && isDigit(text[i + 2])) {
      std::size_t j = i + 2;
      while (j < text.size() && isDigit(text[j])) ++j;
      out.push_back(' ');
      i = j;
      continue;
    }
    if (text.compare(i, 5, "PageV") == 0) {
      std::size_t j = i + 5;
      while (j < text.size() && (isDigit(text[j]) || text[j] == 'P')) ++j;
      out.push_back(' ');
      i = j;
      continue;
    }
    out.push_back(text[i++]);
  }
  return out;
}

std::string stripTags(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    if (text[i] == '<') {
      std::size_t j = text.find('>', i);
      if (j != std::string_view::npos) {
        i = j + 1;
        continue;
      }
    }
    out.push_back(text[i++]);
  }
  return out;
}

std::string cleanHadithNumber(std::string_view raw) {
  std::string s;
  // Passing through collapseSpaces removes every whitespace spaceAt knows, not only ASCII spaces:
  // "3667 - 3668" becomes "3667-3668".
  for (char c : collapseSpaces(raw))
    if (c != ' ') s.push_back(c);
  // A float written by a spreadsheet: "12.0" -> "12".
  if (s.size() > 2 && endsWith(s, ".0")) {
    bool digits = true;
    for (std::size_t i = 0; i + 2 < s.size(); ++i) digits = digits && isDigit(s[i]);
    if (digits) s.resize(s.size() - 2);
  }
  return s;
}

bool hasTashkil(std::string_view text) {
  for (std::size_t i = 0; i + 1 < text.size(); ++i) {
    unsigned char a = static_cast<unsigned char>(text[i]);
    unsigned char b = static_cast<unsigned char>(text[i + 1]);
    // U+064B..U+0652 are encoded as D9 8B..D9 92.
    if (a == 0xD9 && b >= 0x8B && b <= 0x92) return true;
  }
  return false;
}

std::size_t codePoints(std::string_view text) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < text.size(); ++n) i += nurvel::decodeUtf8(text, i).length;
  return n;
}

std::optional<ArabicNumber> parseArabicNumberWords(const std::vector<std::string>& words,
                                                   std::size_t start, std::size_t* used) {
  // Folded spellings (normalizeArabic: alef forms -> ا, ة -> ه, ى/ئ -> ي).
  struct Word {
    const char* text;
    int value;
    int kind;  // 1 unit, 10 ten, 100 hundreds, 0 "ten" after a unit (teens)
  };
  static const Word kWords[] = {
      {"واحد", 1, 1},     {"واحده", 1, 1},    {"احدي", 1, 1},     {"احد", 1, 1},
      {"اثنتين", 2, 1},   {"اثنين", 2, 1},    {"اثنتي", 2, 1},    {"اثني", 2, 1},
      {"ثنتين", 2, 1},    {"ثلاث", 3, 1},     {"ثلاثه", 3, 1},    {"اربع", 4, 1},
      {"اربعه", 4, 1},    {"خمس", 5, 1},      {"خمسه", 5, 1},     {"ست", 6, 1},
      {"سته", 6, 1},      {"سبع", 7, 1},      {"سبعه", 7, 1},     {"ثمان", 8, 1},
      {"ثماني", 8, 1},    {"ثمانيه", 8, 1},   {"تسع", 9, 1},      {"تسعه", 9, 1},
      {"عشر", 10, 0},     {"عشره", 10, 0},    {"عشرين", 20, 10},  {"ثلاثين", 30, 10},
      {"اربعين", 40, 10}, {"خمسين", 50, 10},  {"ستين", 60, 10},   {"سبعين", 70, 10},
      {"ثمانين", 80, 10}, {"تسعين", 90, 10},  {"مايه", 100, 100}, {"ميه", 100, 100},
      {"مايتين", 200, 100}, {"ميتين", 200, 100}, {"ثلاثمايه", 300, 100}, {"اربعمايه", 400, 100},
      {"خمسمايه", 500, 100},
  };
  auto lookup = [&](std::string_view w) -> const Word* {
    for (const Word& k : kWords)
      if (w == k.text) return &k;
    return nullptr;
  };
  ArabicNumber result;
  std::size_t i = start;
  bool any = false;
  int lastUnit = 0;
  while (i < words.size()) {
    std::string_view w = words[i];
    // A token opening with an ASCII digit is read only as the first token. Its leading digits give
    // the value, the rest of the token is ignored and parsing stops, so "1285" never joins a
    // following word.
    if (!w.empty() && isDigit(w[0])) {
      if (any) break;
      int v = 0;
      for (char c : w) {
        if (!isDigit(c)) break;
        v = v * 10 + (c - '0');
      }
      result.value = v;
      result.hasHundreds = v >= 100;
      ++i;
      any = true;
      break;
    }
    bool conj = false;
    const Word* k = lookup(w);
    // "و" and "ال" are matched as UTF-8 bytes, two and four bytes long; "الخمسين" reads as 50.
    if (!k && startsWith(w, "و")) {
      k = lookup(w.substr(2));
      conj = k != nullptr;
    }
    if (!k && startsWith(w, "ال")) k = lookup(w.substr(4));
    if (!k) break;
    // After the first word, a word continues the number only with the conjunction, as a kind-0
    // teen word, or as the plain hundred after a unit. Any other word ends the number unread, and
    // a word with the conjunction cannot open one.
    if (any && !conj && k->kind != 0 && !(k->kind == 100 && lastUnit && k->value == 100)) break;
    if (!any && conj) break;
    if (k->kind == 0) {
      // "عشرة" after a unit makes a teen; standing alone it is ten.
      result.value += 10;
    } else if (k->kind == 100 && !conj && lastUnit) {
      // "ثلاث مائة": a unit multiplying the hundred.
      result.value += lastUnit * 100 - lastUnit;
      result.hasHundreds = true;
    } else {
      result.value += k->value;
      if (k->kind == 100) result.hasHundreds = true;
    }
    lastUnit = k->kind == 1 ? k->value : 0;
    any = true;
    ++i;
  }
  if (!any) return std::nullopt;
  // used is written only on success; when no number is found it is left untouched.
  if (used) *used = i - start;
  return result;
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

std::vector<std::string_view> splitLines(const std::string& text) {
  std::vector<std::string_view> out;
  std::size_t pos = 0;
  // An empty text gives no lines and a final newline adds no empty one, while inner blank lines
  // stay: "a\r\n\nb\n" gives "a", "", "b".
  while (pos < text.size()) {
    std::size_t nl = text.find('\n', pos);
    if (nl == std::string::npos) nl = text.size();
    std::string_view l(text.data() + pos, nl - pos);
    if (!l.empty() && l.back() == '\r') l.remove_suffix(1);
    out.push_back(l);
    pos = nl + 1;
  }
  return out;
}

bool FootnoteBlock::consume(std::string_view line, std::string_view* text) {
  // Outside a block only a rule line opens one. There the body starts after the footnote span's
  // opening tag, at depth 1. If that tag is not on the rule line, the body is empty and the
  // following lines are consumed until the span closes.
  if (!inside_ && line.find("<span class=\"footnote-hr\">") == std::string_view::npos) return false;
  std::string_view body = line;
  if (!inside_) {
    static constexpr std::string_view kFootnote = "<span class=\"footnote\">";
    const std::size_t f = line.find(kFootnote);
    body = f == std::string_view::npos ? std::string_view() : line.substr(f + kFootnote.size());
    inside_ = true;
    depth_ = 1;
  }
  std::size_t i = 0;
  std::size_t cut = body.size();
  // Each "<span" opens a level and each "</span>" closes one; at depth 0 the text is cut there,
  // the block ends and the rest of the line is dropped. Example: '<span
  // class="footnote-hr"></span><span class="footnote">(1) text</span>' yields "(1) text" and
  // closes the block on that same line.
  while (i < body.size()) {
    if (body.compare(i, 5, "<span") == 0) {
      ++depth_;
      i += 5;
    } else if (body.compare(i, 7, "</span>") == 0) {
      if (--depth_ == 0) {
        cut = i;
        inside_ = false;
        break;
      }
      i += 7;
    } else {
      ++i;
    }
  }
  if (text) *text = body.substr(0, cut);
  return true;
}

bool isShamelaNoiseLine(std::string_view l) {
  // A starred line needs more than two bytes, so "*" and "**" are not noise.
  return startsWith(l, "=====") || startsWith(l, "#### NEW PAGE") || startsWith(l, "##COM##") ||
         (startsWith(l, "*") && l.size() > 2 && l.back() == '*');
}

std::u32string codePointsOf(std::string_view s) {
  std::u32string out;
  for (std::size_t i = 0; i < s.size();) {
    const Utf8Char c = nurvel::decodeUtf8(s, i);
    out.push_back(c.cp);
    i += c.length;
  }
  return out;
}

}  // namespace nurvel::builder
