#include "tahdhib.h"

#include <algorithm>
#include <set>
#include <unordered_map>

#include "core/arabic_norm.h"
#include "text_util.h"

namespace nurvel::builder {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Footnote digits glued to a word by the digitisation ("حبان1") are dropped; numbers that
// stand as words ("سنة 236") stay.
std::string dropGluedDigits(const std::string& s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    if (isDigit(s[i]) && !out.empty() && (static_cast<unsigned char>(out.back()) & 0x80)) {
      std::size_t j = i;
      while (j < s.size() && isDigit(s[j])) ++j;
      i = j;
      continue;
    }
    out.push_back(s[i++]);
  }
  return out;
}

// The start of an entry: "12 ـ ..." (first volume) or "<span class="red">12 - </span>...",
// followed soon by the quoted sigla and name ("خ م - أحمد"). Returns the text after the number.
std::optional<std::string_view> entryStart(std::string_view l) {
  std::string_view rest;
  static constexpr std::string_view kRed = "<span class=\"red\">";
  if (startsWith(l, kRed)) {
    std::size_t i = kRed.size(), d = i;
    while (i < l.size() && isDigit(l[i])) ++i;
    if (i == d) return std::nullopt;
    std::size_t close = l.find("</span>", i);
    if (close == std::string_view::npos || close > i + 8) return std::nullopt;
    rest = l.substr(close + 7);
  } else {
    std::size_t i = 0;
    while (i < l.size() && isDigit(l[i])) ++i;
    if (i == 0) return std::nullopt;
    while (i < l.size() && l[i] == ' ') ++i;
    if (l.compare(i, 2, "ـ") == 0) {
      i += 2;
    } else if (i < l.size() && (l[i] == '_' || l[i] == '-')) {
      ++i;
    } else {
      return std::nullopt;
    }
    rest = l.substr(i);
  }
  std::size_t q = rest.find('"');
  if (q == std::string_view::npos || q > 60) return std::nullopt;
  return rest;
}

const std::set<std::string>& siglaSet() {
  static const std::set<std::string> k = {"خ",  "م",  "د",  "ت",  "س",  "ق",  "ع",  "4",  "خت", "بخ", "عخ",
                                          "ر",  "ي",  "ز",  "مق", "مد", "قد", "خد", "ف",  "صد", "ل",  "كد",
                                          "تم", "عس", "فق", "سي", "كن", "ص",  "مت", "سق", "قت", "مس", "تمييز"};
  return k;
}

// Splits the head of an entry into sigla and the text from the name on. The head is written
// in several ways across the volumes: '"د فق- أحمد" بن ...', '"م 4 – سهل" بن ...',
// '"س عبيد" بن ...', 'ق – سفيان" بن ...' (opening quote lost), 'كن "مسند مالك" أحمد ...'.
void splitHead(const std::string& rest, std::string& sigla, std::string& fromName) {
  auto clean = [](std::string t) {
    std::string out;
    for (std::size_t i = 0; i < t.size();) {
      if (t[i] == '"' || t[i] == '-') {
        ++i;
      } else if (t.compare(i, 3, "\xE2\x80\x93") == 0) {  // en dash
        i += 3;
      } else {
        out.push_back(t[i++]);
      }
    }
    return out;
  };
  std::vector<std::string> w = splitSpaces(rest);
  std::vector<std::string> s;
  std::size_t k = 0;
  for (; k < w.size(); ++k) {
    std::string t = clean(w[k]);
    if (t.empty()) continue;
    if (!siglaSet().count(t)) break;
    s.push_back(t);
  }
  // A quoted title of a minor work after the sigla ("مسند مالك") is not part of the name.
  if (k < w.size() && startsWith(w[k], "\"") && !s.empty()) {
    std::size_t e = k;
    while (e < w.size() && !(e > k || w[e].size() > 1 ? endsWith(w[e], "\"") : false)) ++e;
    if (e < w.size() && e - k <= 3 && e + 1 < w.size()) k = e + 1;
  }
  std::vector<std::string> name;
  for (std::size_t i = k; i < w.size(); ++i) name.push_back(i < k + 4 ? clean(w[i]) : w[i]);
  sigla = joinWords(s, 0, s.size());
  fromName = collapseSpaces(joinWords(name, 0, name.size()));
}

std::string siglaKey(const std::string& sigla) {
  std::vector<std::string> w = splitSpaces(sigla);
  std::sort(w.begin(), w.end());
  return joinWords(w, 0, w.size());
}

// Folded name tokens up to the first comma or "روى".
std::vector<std::string> nameTokens(const std::string& text, std::size_t max) {
  std::string head = text.substr(0, std::min(text.find(','), text.find("،")));
  std::vector<std::string> out;
  for (const auto& t : splitSpaces(normalizeArabic(head))) {
    if (t == "روي" || t == "روت" || t == "يروي") break;
    out.push_back(t);
    if (out.size() >= max) break;
  }
  return out;
}

std::size_t commonPrefix(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  std::size_t n = 0;
  while (n < a.size() && n < b.size() && a[n] == b[n]) ++n;
  return n;
}

std::optional<std::string> between(const std::string& text, std::size_t from, const std::vector<std::string>& ends) {
  std::size_t end = text.size();
  for (const auto& e : ends) {
    std::size_t p = text.find(e, from);
    if (p != std::string::npos) end = std::min(end, p);
  }
  std::string s = collapseSpaces(text.substr(from, end - from));
  while (!s.empty() && (s.back() == ',' || s.back() == '.' || s.back() == ' ')) s.pop_back();
  if (s.empty()) return std::nullopt;
  return s;
}

}  // namespace

TahdhibFile parseTahdhib(const std::string& text, const std::string& fileLabel, BuildReport& report) {
  TahdhibFile out;
  FootnoteBlock footnotes;
  std::size_t lineNo = 0;
  bool open = false;
  for (std::string_view l : splitLines(text)) {
    ++lineNo;
    if (footnotes.consume(l)) continue;  // the editor's footnotes are dropped whole
    if (isShamelaNoiseLine(l)) continue;
    if (startsWith(l, "<span class=\"title\">")) {
      open = false;  // "ذكر من اسمه ..." and the like end an entry
      continue;
    }
    if (auto rest = entryStart(l)) {
      TahdhibEntry e;
      e.line = lineNo;
      std::string r = collapseSpaces(stripTags(*rest));
      std::string fromName;
      splitHead(r, e.sigla, fromName);
      e.head = fromName;
      e.text = fromName;
      out.entries.push_back(std::move(e));
      open = true;
      continue;
    }
    if (!open || out.entries.empty()) continue;
    std::string t = collapseSpaces(stripTags(l));
    if (!t.empty()) out.entries.back().text += " " + t;
  }
  for (auto& e : out.entries) {
    e.text = collapseSpaces(dropGluedDigits(e.text));
    e.head = collapseSpaces(dropGluedDigits(e.head));
  }
  report.count("tahdhib entries", static_cast<long long>(out.entries.size()));
  (void)fileLabel;
  return out;
}

std::vector<TahdhibJoin> joinTahdhib(const std::vector<TaqribEntry>& taqrib, const TahdhibFile& tahdhib,
                                     BuildReport& report) {
  std::vector<TahdhibJoin> out(taqrib.size());
  struct Prepared {
    std::vector<std::string> name;
    std::string sigla;
  };
  std::vector<Prepared> t(tahdhib.entries.size());
  std::unordered_map<std::string, std::vector<std::size_t>> byKey;
  for (std::size_t j = 0; j < t.size(); ++j) {
    t[j].name = nameTokens(tahdhib.entries[j].head, 6);
    t[j].sigla = siglaKey(tahdhib.entries[j].sigla);
    byKey[joinWords(t[j].name, 0, std::min<std::size_t>(4, t[j].name.size()))].push_back(j);
  }
  // Both books follow the same order, so the join walks forward through Tahdhib: a Taqrib
  // entry takes the best match shortly ahead of the last one joined. A match needs the same
  // opening of the name (at least the first three words, or the whole name when shorter)
  // and, unless the names agree further, the same book sigla.
  constexpr std::size_t kWindow = 60;
  std::size_t p = 0;
  long long joined = 0;
  std::vector<bool> used(t.size(), false);
  for (std::size_t i = 0; i < taqrib.size(); ++i) {
    std::vector<std::string> name = nameTokens(taqrib[i].nameAr, 6);
    if (name.empty()) continue;
    std::string sigla = siglaKey(taqrib[i].sigla);
    std::size_t need = std::min<std::size_t>(3, name.size());
    auto score = [&](std::size_t j) -> int {
      if (used[j]) return -1;
      std::size_t cp = commonPrefix(name, t[j].name);
      if (cp < need) return -1;
      bool siglaSame = !sigla.empty() && sigla == t[j].sigla;
      if (!siglaSame && cp < 4 && cp < name.size()) return -1;
      return static_cast<int>(cp) * 2 + (siglaSame ? 3 : 0);
    };
    int best = -1;
    std::size_t bestJ = 0;
    for (std::size_t j = p; j < std::min(t.size(), p + kWindow); ++j) {
      int s = score(j);
      if (s > best) {
        best = s;
        bestJ = j;
      }
    }
    if (best < 0) {
      // Off the track (a reordered section): an unambiguous match anywhere ahead.
      auto it = byKey.find(joinWords(name, 0, std::min<std::size_t>(4, name.size())));
      if (it != byKey.end()) {
        std::vector<std::size_t> cands;
        for (std::size_t j : it->second)
          if (score(j) >= 0 && t[j].sigla == sigla && !sigla.empty()) cands.push_back(j);
        if (cands.size() == 1) {
          best = 0;
          bestJ = cands[0];
        }
      }
    }
    if (best < 0) continue;
    used[bestJ] = true;
    p = bestJ + 1;
    ++joined;
    const std::string& text = tahdhib.entries[bestJ].text;
    TahdhibJoin& jn = out[i];
    jn.bio = text;
    std::size_t r = text.find("روى عن ");
    if (r != std::string::npos && text.compare(r, 13, "روى عنه") != 0) {
      std::size_t from = r + std::string("روى عن ").size();
      jn.teachers = between(text, from, {"روى عنه", "وعنه", "روت عنه", "وروى عنه"});
    }
    for (const char* m : {"روى عنه", "وعنه", "روت عنه"}) {
      std::size_t s = text.find(m, r == std::string::npos ? 0 : r + 1);
      if (s == std::string::npos) continue;
      jn.students = between(text, s + std::string(m).size(), {". ", "قال ", "وقال "});
      break;
    }
  }
  report.count("tahdhib joined", joined);
  return out;
}

}  // namespace nurvel::builder
