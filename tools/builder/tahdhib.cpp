#include "tahdhib.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <unordered_map>

#include "core/arabic_norm.h"
#include "vocabulary.h"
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

// The start of an entry. The volumes write it in many ways: "12 ـ ...", "638– ...",
// "148 – ...", "268 \"ق – ...", '<span class="red">12 - </span>...', '<span class="red">381 -
// - </span>...', '<span class="red">716- 4 </span>– ...' (sigla inside the number's span). The
// quoted sigla and name follow soon after ("خ م - أحمد"). Returns the text after the number.
std::optional<std::string_view> entryStart(std::string_view l) {
  static constexpr std::string_view kRed = "<span class=\"red\">";
  bool red = startsWith(l, kRed);
  if (red) l.remove_prefix(kRed.size());
  std::size_t i = 0;
  while (i < l.size() && isDigit(l[i])) ++i;
  if (i == 0 || i > 4) return std::nullopt;
  std::string_view rest = l.substr(i);
  bool separated = false;
  for (bool more = true; more && !rest.empty();) {
    more = false;
    for (std::string_view sep : {" ", "-", "_", "ـ", "\xE2\x80\x93", "\xE2\x80\x94", "</span>"})
      if (startsWith(rest, sep)) {
        separated = separated || sep != " ";
        rest.remove_prefix(sep.size());
        more = true;
      }
  }
  if (rest.empty()) return std::nullopt;
  std::size_t q = rest.find('"');
  bool quoted = q != std::string_view::npos && q <= 60;
  // A body line that happens to open with a number ("22 وقال ...") has neither the red span
  // nor a dash after the number, nor the quoted name right after it.
  if (!red && !separated && !(quoted && q == 0)) return std::nullopt;
  if (!quoted && !red) return std::nullopt;
  return rest;
}

// Sections of the book that only point to entries given elsewhere ("الأوزاعي هو عبد الرحمن
// بن عمرو"): those who are known by a father, a nisba or a laqab, and the unnamed.
bool isPointerSection(std::string_view title) {
  for (std::string_view m : {"باب من نسب", "فصل فيمن قيل", "باب من اشتهر", "فصل في الألقاب", "الكنى من الالقاب",
                             "فصل في الأنساب", "المبهمات", "فصل فيمن لم تسم", "فصل منه"})
    if (title.find(m) != std::string_view::npos) return true;
  return false;
}

bool isMainSection(std::string_view title) {
  return title.find("كتاب النساء") != std::string_view::npos || title.find("الكنى من النساء") != std::string_view::npos;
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
    if (!vocab::tahdhibSigla().count(t)) break;
    s.push_back(t);
  }
  // A quoted title of a minor work after the sigla ("مسند مالك") is not part of the name.
  if (k < w.size() && startsWith(w[k], "\"") && !s.empty()) {
    std::size_t e = k;
    while (e < w.size() && !(e > k || w[e].size() > 1 ? endsWith(w[e], "\"") : false)) ++e;
    // One quoted word is the name itself ('"ع – "عمرو" بن دينار').
    if (e < w.size() && e > k && e - k <= 3 && e + 1 < w.size()) k = e + 1;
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

// A kunya in the genitive ("بن أبي تميمة") is the same name as in the nominative.
std::string canonicalWord(const std::string& w) { return w == "ابي" || w == "ابا" ? "ابو" : w == "ابن" ? "بن" : w; }

// How a name is built, as the join compares it: the pieces of the nasab ("عبد الله", "عمر",
// "الخطاب" for "عبد الله بن عمر بن الخطاب"; "ابو هريره" for a kunya) and the other words of
// the name (nisbas, kunyas), by which namesakes differ.
struct NameShape {
  std::vector<std::string> pieces;
  std::set<std::string> words;
  bool daughter = false;
};

std::size_t pieceAt(const std::vector<std::string>& f, std::size_t i) {
  if (i >= f.size()) return 0;
  const std::string& w = f[i];
  if (i + 1 < f.size() && f[i + 1] == "الله") return 2;
  if (w == "عبد" && i + 1 < f.size()) return 2;
  if ((w == "ابو" || w == "ام" || w == "ذو") && i + 1 < f.size()) return f[i + 1] == "عبد" && i + 2 < f.size() ? 3 : 2;
  return 1;
}


NameShape shapeOf(const std::string& text, std::size_t maxWords) {
  NameShape s;
  std::vector<std::string> f;
  for (const auto& t : splitSpaces(normalizeArabic(text))) {
    if (f.size() >= maxWords) break;
    f.push_back(canonicalWord(t));
  }
  // '"خالد" خالد بن اللجلاج': the name repeated after the quoted head.
  if (f.size() > 1 && f[0] == f[1]) f.erase(f.begin());
  // "الوضاح" / "وضاح", "الليث" / "ليث": the article on the first name is the writer's habit.
  if (!f.empty() && startsWith(f[0], "ال") && codePoints(f[0]) > 4) f[0] = f[0].substr(4);
  std::size_t i = 0;
  while (i < f.size()) {
    std::size_t n = pieceAt(f, i);
    s.pieces.push_back(joinWords(f, i, i + n));
    i += n;
    if (i + 1 < f.size() && (f[i] == "بن" || f[i] == "بنت")) {
      if (f[i] == "بنت" && s.pieces.size() == 1) s.daughter = true;
      ++i;
      continue;
    }
    break;
  }
  for (; i < f.size(); ++i) {
    const std::string& w = f[i];
    if (w == "روي" || w == "روت" || w == "يروي" || w == "عن") break;  // the lists begin
    if (codePoints(w) > 2 && !vocab::tahdhibPlainWords().count(w)) s.words.insert(w);
    if (w == "ابو" && i + 1 < f.size()) s.words.insert("ابو " + f[i + 1]);
  }
  return s;
}

// Two spellings of one ancestor's name that the editions let slip ("شيبة" / "شبية", "بكر" /
// "بكير"): one letter added, dropped, changed or two neighbours swapped, in a word of
// some length. A father's name must be longer than a grandfather's to pass: "عمر" and
// "عامر", "عمرو" and "عمر" are different men.
bool sameWordSpelling(const std::string& x, const std::string& y, std::size_t minLetters) {
  std::u32string a = codePointsOf(x), b = codePointsOf(y);
  if (std::min(a.size(), b.size()) < minLetters) return false;
  if (a.size() == b.size()) {
    std::vector<std::size_t> diff;
    for (std::size_t i = 0; i < a.size(); ++i)
      if (a[i] != b[i]) diff.push_back(i);
    if (diff.size() == 1) return true;
    return diff.size() == 2 && diff[1] == diff[0] + 1 && a[diff[0]] == b[diff[1]] && a[diff[1]] == b[diff[0]];
  }
  if (a.size() + 1 == b.size()) std::swap(a, b);
  if (b.size() + 1 != a.size()) return false;
  std::size_t i = 0;
  while (i < b.size() && a[i] == b[i]) ++i;
  return a.substr(i + 1) == b.substr(i);
}

bool sameSpelling(const std::string& x, const std::string& y, std::size_t minLetters) {
  std::vector<std::string> a = splitSpaces(x), b = splitSpaces(y);
  if (a.size() != b.size()) return false;
  int slips = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i] == b[i]) continue;
    if (++slips > 1 || !sameWordSpelling(a[i], b[i], minLetters)) return false;
  }
  return true;
}

// The death year Tahdhib gives first ("مات سنة ست وأربعين ومائة"), when it names the
// century; 0 when none.
int firstDeathYear(const std::string& text) {
  std::vector<std::string> f = splitSpaces(normalizeArabic(text));
  for (std::size_t i = 0; i + 2 < f.size(); ++i) {
    if (f[i] != "مات" && f[i] != "توفي" && f[i] != "ومات" && f[i] != "قتل") continue;
    if (f[i + 1] != "سنه") continue;
    std::size_t used = 0;
    if (auto n = parseArabicNumberWords(f, i + 2, &used); n && (n->hasHundreds || n->value >= 100)) return n->value;
    return 0;
  }
  return 0;
}

}  // namespace

TahdhibFile parseTahdhib(const std::string& text, const std::string& fileLabel, BuildReport& report) {
  TahdhibFile out;
  FootnoteBlock footnotes;
  std::size_t lineNo = 0;
  bool open = false;
  bool pointers = false;
  for (std::string_view l : splitLines(text)) {
    ++lineNo;
    if (footnotes.consume(l)) continue;  // the editor's footnotes are dropped whole
    if (isShamelaNoiseLine(l)) continue;
    if (std::size_t t = l.find("<span class=\"title\">"); t != std::string_view::npos) {
      // "ذكر من اسمه ..." and the like end an entry.
      open = false;
      if (isPointerSection(l)) pointers = true;
      else if (isMainSection(l)) pointers = false;
      continue;
    }
    if (auto rest = entryStart(l)) {
      TahdhibEntry e;
      e.line = lineNo;
      e.pointer = pointers;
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
  long long pointerEntries = 0;
  for (auto& e : out.entries) {
    e.text = collapseSpaces(dropGluedDigits(e.text));
    e.head = collapseSpaces(dropGluedDigits(e.head));
    // A short entry in the main part that sends the reader elsewhere ("اسمه عبد الرحمن بن
    // عمرو تقدم") is a pointer too.
    bool lists = e.text.find("روى عن") != std::string::npos || e.text.find("روت عن") != std::string::npos;
    bool sends = e.text.find("تقدم") != std::string::npos || e.text.find("يأتي") != std::string::npos ||
                 e.text.find("صوابه") != std::string::npos || e.text.find(" هو ") != std::string::npos ||
                 e.text.find(" هي ") != std::string::npos;
    // A long entry with its own lists is a biography wherever it stands (the export places
    // a few, 'A'isha's among them, after the last pointer section).
    if (e.pointer && lists && e.text.size() > 600) e.pointer = false;
    if (!e.pointer && e.text.size() < 400 && !lists && sends) e.pointer = true;
    if (e.pointer) ++pointerEntries;
  }
  report.count("tahdhib entries", static_cast<long long>(out.entries.size()));
  report.count("tahdhib entries that point elsewhere", pointerEntries);
  (void)fileLabel;
  return out;
}

std::vector<TahdhibJoin> joinTahdhib(const std::vector<TaqribEntry>& taqrib, const TahdhibFile& tahdhib,
                                     BuildReport& report) {
  // Each Taqrib entry is joined to the Tahdhib entry of the same man, found by his name: the
  // nasab must agree as far as both give it (down to the grandfather), and among namesakes the
  // nisbas and kunyas of the name, the book sigla and the death year decide. A pair is taken
  // only when each is the other's single best fit; a tie leaves both without a biography
  // rather than giving one man another's life.
  constexpr std::size_t kHeadWords = 30;
  constexpr int kPieceWeight = 10;
  constexpr int kWordWeight = 2;
  constexpr int kWordCap = 10;
  constexpr int kSameSigla = 6;
  constexpr int kSameDeath = 6;
  constexpr int kOtherDeath = -8;
  constexpr int kRounds = 4;

  struct Side {
    NameShape shape;
    std::string sigla;
    int death = 0;
  };
  std::vector<Side> a(taqrib.size()), b(tahdhib.entries.size());
  std::unordered_map<std::string, std::vector<std::size_t>> byFirst;
  for (std::size_t i = 0; i < taqrib.size(); ++i) {
    a[i].shape = shapeOf(taqrib[i].nameAr, 40);
    a[i].sigla = siglaKey(taqrib[i].sigla);
    a[i].death = taqrib[i].deathHijriNum.value_or(0);
  }
  for (std::size_t j = 0; j < b.size(); ++j) {
    const TahdhibEntry& e = tahdhib.entries[j];
    if (e.pointer) continue;
    b[j].shape = shapeOf(e.head, kHeadWords);
    b[j].sigla = siglaKey(e.sigla);
    b[j].death = firstDeathYear(e.text);
    if (!b[j].shape.pieces.empty()) byFirst[b[j].shape.pieces[0]].push_back(j);
  }

  auto score = [&](std::size_t i, std::size_t j) -> int {
    const NameShape& x = a[i].shape;
    const NameShape& y = b[j].shape;
    if (x.daughter != y.daughter) return -1;
    std::size_t cp = 0;
    while (cp < x.pieces.size() && cp < y.pieces.size() &&
           (x.pieces[cp] == y.pieces[cp] || (cp > 0 && sameSpelling(x.pieces[cp], y.pieces[cp], cp == 1 ? 5 : 3))))
      ++cp;
    std::size_t need = std::min({x.pieces.size(), y.pieces.size(), std::size_t{3}});
    if (cp < need && cp >= 2) {
      // "حرملة بن يحيى بن حرملة" for "حرملة بن يحيى بن عبد الله بن حرملة": the Taqrib
      // leaves out a generation; its ancestors must still stand in Tahdhib's line in order.
      std::size_t k = cp;
      for (std::size_t m = cp; m < y.pieces.size() && k < x.pieces.size(); ++m)
        if (x.pieces[k] == y.pieces[m]) ++k;
      if (k == x.pieces.size() || k >= 3) cp = std::max(cp, need);
    }
    if (cp < need) return -1;  // another father or grandfather: another man
    int words = 0;
    for (const auto& w : x.words)
      if (y.words.count(w)) words += kWordWeight;
    // The further ancestors the Taqrib gives may stand among Tahdhib's words and vice versa.
    for (std::size_t k = cp; k < x.pieces.size(); ++k)
      if (y.words.count(x.pieces[k])) words += kWordWeight;
    words = std::min(words, kWordCap);
    int s = static_cast<int>(cp) * kPieceWeight + words;
    bool siglaSame = !a[i].sigla.empty() && a[i].sigla == b[j].sigla;
    if (siglaSame) s += kSameSigla;
    if (a[i].death && b[j].death) s += std::abs(a[i].death - b[j].death) <= 1 ? kSameDeath : kOtherDeath;
    // A name of one piece ("نافع", "أبو هريرة") needs a second sign of the same man.
    if (cp < 2 && !(words >= 2 * kWordWeight || (words >= kWordWeight && siglaSame))) return -1;
    // Both give nisbas and none agrees: "أحمد بن جعفر المعقري" is not "أحمد بن جعفر الحلواني".
    if (cp < 3 && words == 0 && !x.words.empty() && !y.words.empty()) return -1;
    // Tahdhib names fewer ancestors than the Taqrib: something else of the name must agree.
    if (y.pieces.size() < x.pieces.size() && words == 0) return -1;
    return s;
  };

  // NURVEL_TAHDHIB_DEBUG=<Taqrib number> prints the candidates weighed for that entry.
  int debugNumber = 0;
  if (const char* d = std::getenv("NURVEL_TAHDHIB_DEBUG"); d && *d) debugNumber = std::atoi(d);
  for (std::size_t i = 0; debugNumber && i < taqrib.size(); ++i) {
    if (taqrib[i].number != debugNumber || a[i].shape.pieces.empty()) continue;
    std::fprintf(stderr, "taqrib %d: %s | death %d\n", debugNumber, joinWords(a[i].shape.pieces, 0, a[i].shape.pieces.size()).c_str(), a[i].death);
    if (auto it = byFirst.find(a[i].shape.pieces[0]); it != byFirst.end())
      for (std::size_t j : it->second)
        std::fprintf(stderr, "  line %zu score %d death %d: %.80s\n", tahdhib.entries[j].line, score(i, j), b[j].death,
                     tahdhib.entries[j].head.c_str());
  }

  std::vector<long> joinedTo(taqrib.size(), -1), takenBy(b.size(), -1);
  long long ties = 0;
  for (int round = 0; round < kRounds; ++round) {
    // Best and runner-up on both sides among the entries still free.
    struct Best {
      int score = -1, second = -1;
      long other = -1;
    };
    std::vector<Best> bestA(taqrib.size()), bestB(b.size());
    for (std::size_t i = 0; i < taqrib.size(); ++i) {
      if (joinedTo[i] >= 0 || a[i].shape.pieces.empty()) continue;
      auto it = byFirst.find(a[i].shape.pieces[0]);
      if (it == byFirst.end()) continue;
      for (std::size_t j : it->second) {
        if (takenBy[j] >= 0) continue;
        int s = score(i, j);
        if (s < 0) continue;
        auto put = [s](Best& best, long other) {
          if (s > best.score) {
            best.second = best.score;
            best.score = s;
            best.other = other;
          } else if (s > best.second) {
            best.second = s;
          }
        };
        put(bestA[i], static_cast<long>(j));
        put(bestB[j], static_cast<long>(i));
      }
    }
    long long taken = 0;
    ties = 0;
    for (std::size_t i = 0; i < taqrib.size(); ++i) {
      const Best& x = bestA[i];
      if (x.other < 0) continue;
      const Best& y = bestB[x.other];
      if (x.score == x.second || y.score == y.second) {
        ++ties;
        continue;
      }
      if (y.other != static_cast<long>(i)) continue;
      joinedTo[i] = x.other;
      takenBy[x.other] = static_cast<long>(i);
      ++taken;
    }
    if (taken == 0) break;
  }

  std::vector<TahdhibJoin> out(taqrib.size());
  long long joined = 0;
  for (std::size_t i = 0; i < taqrib.size(); ++i) {
    if (joinedTo[i] < 0) continue;
    ++joined;
    const std::string& text = tahdhib.entries[joinedTo[i]].text;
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
  long long rejected = 0;  // a biography whose opening name fits no narrator, or fits namesakes equally
  for (std::size_t j = 0; j < b.size(); ++j)
    if (!tahdhib.entries[j].pointer && takenBy[j] < 0) ++rejected;
  report.count("tahdhib joined", joined);
  report.count("tahdhib biographies joined to no narrator", rejected);
  report.count("tahdhib left unjoined: namesakes the name does not tell apart", ties);
  return out;
}

}  // namespace nurvel::builder
