#include "core/arabic_norm.h"

#include <algorithm>
#include <unordered_set>
#include <functional>

#include "core/utf8.h"

namespace nurvel {
namespace {

// [\u064B-\u065F\u0670\u06D6-\u06ED] and the tatweel: the marks that never change which
// word is meant.
bool isStripped(char32_t cp) {
  return (cp >= 0x064B && cp <= 0x065F) || cp == 0x0670 || (cp >= 0x06D6 && cp <= 0x06ED) ||
         cp == 0x0640;
}

// The folding table: letter variants that readers type interchangeably.
char32_t fold(char32_t cp) {
  switch (cp) {
    case 0x0623: case 0x0625: case 0x0622: case 0x0671: return 0x0627;
    case 0x0649: case 0x0626: return 0x064A;
    case 0x0629: return 0x0647;
    case 0x0624: return 0x0648;
    default: break;
  }
  if (cp >= 0x0660 && cp <= 0x0669) return U'0' + (cp - 0x0660);
  return cp;
}

// The characters a normalized token may hold: Arabic letters hamza..yeh and ASCII digits.
bool isWordChar(char32_t cp) {
  return (cp >= 0x0621 && cp <= 0x064A) || (cp >= U'0' && cp <= U'9');
}

}  // namespace

bool isEcmaWhitespace(char32_t cp) {
  switch (cp) {
    case 0x09: case 0x0A: case 0x0B: case 0x0C: case 0x0D: case 0x20: case 0xA0:
    case 0x1680: case 0x2028: case 0x2029: case 0x202F: case 0x205F: case 0x3000:
    case 0xFEFF:
      return true;
    default:
      return cp >= 0x2000 && cp <= 0x200A;
  }
}

std::string stripTashkil(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t pos = 0; pos < text.size();) {
    const Utf8Char d = decodeUtf8(text, pos);
    if (!isStripped(d.cp)) out.append(text.substr(pos, d.length));
    pos += d.length;
  }
  return out;
}

namespace {

// Folding with the letter table `foldLetter`; see normalizeArabic.
template <typename Fold>
std::string foldText(std::string_view text, Fold foldLetter) {
  std::string out;
  out.reserve(text.size());
  bool pendingSeparator = false;
  for (std::size_t pos = 0; pos < text.size();) {
    const Utf8Char d = decodeUtf8(text, pos);
    pos += d.length;
    // Marks are removed before anything else, so they never split a word.
    if (isStripped(d.cp)) continue;
    const char32_t cp = foldLetter(d.cp);
    if (!isWordChar(cp)) {
      pendingSeparator = true;
      continue;
    }
    if (pendingSeparator && !out.empty()) out.push_back(' ');
    pendingSeparator = false;
    appendUtf8(out, cp);
  }
  return out;
}

}  // namespace

std::string normalizeArabic(std::string_view text) { return foldText(text, fold); }

std::string foldArabicKeepingHamza(std::string_view text) {
  return foldText(text, [](char32_t cp) -> char32_t {
    // Waw and yeh seats are spelled both ways (مسئول / مسؤول); folding them into the bare
    // letter, as normalizeArabic does, would make مسيول and مسوول two words.
    if (cp == 0x0624 || cp == 0x0626) return 0x0621;
    return fold(cp);
  });
}

std::vector<std::string> splitNormalizedTokens(std::string_view normalized) {
  std::vector<std::string> tokens;
  std::size_t start = 0;
  while (start <= normalized.size()) {
    const std::size_t end = normalized.find(' ', start);
    const std::size_t stop = end == std::string_view::npos ? normalized.size() : end;
    if (stop > start) tokens.emplace_back(normalized.substr(start, stop - start));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return tokens;
}

std::size_t utf16Length(std::string_view text) {
  std::size_t units = 0;
  for (std::size_t pos = 0; pos < text.size();) {
    const Utf8Char d = decodeUtf8(text, pos);
    units += d.cp >= 0x10000 && d.cp != 0xFFFD ? 2 : 1;
    pos += d.length;
  }
  return units;
}

std::string_view utf16Prefix(std::string_view text, std::size_t maxUnits) {
  std::size_t units = 0;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const Utf8Char d = decodeUtf8(text, pos);
    const std::size_t w = d.cp >= 0x10000 && d.cp != 0xFFFD ? 2 : 1;
    if (units + w > maxUnits) break;
    units += w;
    pos += d.length;
  }
  return text.substr(0, pos);
}

std::string buildSafeFtsQuery(std::string_view text, bool allowPrefix) {
  const std::string normalized = normalizeArabic(text);
  if (normalized.empty()) return {};
  const std::vector<std::string> tokens = splitNormalizedTokens(normalized);
  if (tokens.empty()) return {};
  // A repeated word adds nothing to the conjunction but another pass over its (often huge)
  // list of matches: a pasted formula repeated twenty times cost seconds. A repeated last word
  // goes too: "x AND x*" matches what "x" matches.
  std::vector<std::string_view> kept;
  bool lastKept = false;
  for (std::size_t i = 0; i < tokens.size() && kept.size() < kMaxFtsQueryWords; ++i) {
    if (std::find(kept.begin(), kept.end(), tokens[i]) != kept.end()) continue;
    kept.push_back(tokens[i]);
    lastKept = i + 1 == tokens.size();
  }
  std::string out;
  for (const auto& t : kept) {
    if (!out.empty()) out.push_back(' ');
    out += t;
  }
  // Only the word still being typed is a prefix; when the cap cut the text before it, the last
  // kept word was followed by more and is complete.
  if (allowPrefix && lastKept && utf16Length(kept.back()) >= 2) out.push_back('*');
  return out;
}

TextRun spanForWord(std::string_view word, const std::vector<std::string>& queryTokens) {
  const std::string normalized = normalizeArabic(word);
  if (normalized.empty() || queryTokens.empty()) return {std::string(word), false};
  const std::string& last = queryTokens.back();
  const bool lastIsPrefix = utf16Length(last) >= 2;
  for (const auto& part : splitNormalizedTokens(normalized)) {
    for (std::size_t i = 0; i < queryTokens.size(); ++i) {
      const std::string& token = queryTokens[i];
      if (part == token) return {std::string(word), true};
      if (i + 1 == queryTokens.size() && lastIsPrefix && part.starts_with(token)) {
        return {std::string(word), true};
      }
    }
  }
  return {std::string(word), false};
}

std::vector<TextRun> markWords(std::string_view text, const std::function<bool(std::string_view)>& matches) {
  std::vector<TextRun> runs;
  if (text.empty()) return runs;
  auto word = [&](std::string_view w) { runs.push_back({std::string(w), matches(w)}); };
  std::size_t cursor = 0;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const Utf8Char d = decodeUtf8(text, pos);
    if (!isEcmaWhitespace(d.cp)) {
      pos += d.length;
      continue;
    }
    // A maximal whitespace run starts here.
    const std::size_t wsStart = pos;
    while (pos < text.size()) {
      const Utf8Char w = decodeUtf8(text, pos);
      if (!isEcmaWhitespace(w.cp)) break;
      pos += w.length;
    }
    if (cursor < wsStart) word(text.substr(cursor, wsStart - cursor));
    runs.push_back({std::string(text.substr(wsStart, pos - wsStart)), false});
    cursor = pos;
  }
  if (cursor < text.size()) word(text.substr(cursor));
  return runs;
}

std::vector<TextRun> buildHighlightedSpans(std::string_view text, std::string_view query) {
  if (text.empty()) return {};
  std::vector<std::string> tokens = splitNormalizedTokens(normalizeArabic(query));
  if (tokens.empty()) return {{std::string(text), false}};
  // Every display word is compared with every token: a pasted page of one word repeated would
  // cost thousands of comparisons per word. The same set, each token once, with the last one
  // (the prefix) still last, marks exactly the same words.
  const std::string last = tokens.back();
  tokens.pop_back();
  std::vector<std::string> unique;
  std::unordered_set<std::string> seen{last};
  for (auto& token : tokens) {
    if (seen.insert(token).second) unique.push_back(std::move(token));
  }
  unique.push_back(last);
  tokens = std::move(unique);
  return markWords(text, [&](std::string_view w) { return spanForWord(w, tokens).highlighted; });
}

std::string trimEcmaWhitespace(std::string_view text) {
  std::size_t begin = text.size();
  std::size_t end = 0;
  for (std::size_t pos = 0; pos < text.size();) {
    const Utf8Char d = decodeUtf8(text, pos);
    if (!isEcmaWhitespace(d.cp)) {
      begin = std::min(begin, pos);
      end = pos + d.length;
    }
    pos += d.length;
  }
  if (begin >= end) return {};
  return std::string(text.substr(begin, end - begin));
}

std::optional<std::string> stripLightArabicPrefixes(std::string_view text) {
  static const std::vector<std::string> articles = {"بال", "وال", "فال", "كال", "لل", "ال"};
  static const std::vector<std::string> letters = {"و", "ف", "ب", "ل", "ي", "ت"};
  const std::string normalized = normalizeArabic(text);
  if (normalized.empty()) return std::nullopt;
  bool changed = false;
  std::string out;
  for (const std::string& word : splitNormalizedTokens(normalized)) {
    std::string result = word;
    const std::size_t length = utf16Length(word);
    bool removed = false;
    for (const std::string& article : articles) {
      if (word.rfind(article, 0) == 0 && length - utf16Length(article) >= 2) {
        result = word.substr(article.size());
        removed = true;
        break;
      }
    }
    if (!removed && length >= 4) {
      for (const std::string& letter : letters) {
        if (word.rfind(letter, 0) == 0) {
          result = word.substr(letter.size());
          removed = true;
          break;
        }
      }
    }
    changed = changed || removed;
    if (!out.empty()) out += ' ';
    out += result;
  }
  if (!changed) return std::nullopt;
  return out;
}

}  // namespace nurvel
