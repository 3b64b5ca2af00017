#include "kashif.h"

#include <algorithm>
#include <map>
#include <set>
#include <stdexcept>

#include "core/arabic_norm.h"
#include "text_util.h"
#include "vocabulary.h"

// Generated from data/kashif_words.tsv at configure time (see CMakeLists.txt).
extern const char* const kKashifWordsTsv;

namespace nurvel::builder {
namespace {

struct KashifWords {
  std::set<std::string> fillers;
  std::vector<std::vector<std::string>> verdicts;
  std::vector<std::vector<std::string>> inlineVerdicts;
  std::set<std::string> epithets;
};

const KashifWords& kashifWords() {
  static const KashifWords k = [] {
    KashifWords out;
    std::set<std::string> seen;
    std::string text = kKashifWordsTsv;
    std::size_t lineNo = 0, pos = 0;
    while (pos < text.size()) {
      std::size_t nl = text.find('\n', pos);
      if (nl == std::string::npos) nl = text.size();
      std::string line = text.substr(pos, nl - pos);
      pos = nl + 1;
      ++lineNo;
      if (line.empty() || line[0] == '#') continue;
      std::size_t tab = line.find('\t');
      std::string kind = line.substr(0, tab), phrase = tab == std::string::npos ? "" : line.substr(tab + 1);
      auto fail = [&](const char* why) {
        throw std::runtime_error("kashif_words.tsv:" + std::to_string(lineNo) + ": " + why + ": " + line);
      };
      if (phrase.empty() || normalizeArabic(phrase) != phrase || collapseSpaces(phrase) != phrase)
        fail("phrase not in folded form with single spaces");
      if (!seen.insert(line).second) fail("repeated row");
      if (kind == "filler") out.fillers.insert(phrase);
      else if (kind == "verdict") out.verdicts.push_back(splitSpaces(phrase));
      else if (kind == "inline") out.inlineVerdicts.push_back(splitSpaces(phrase));
      else if (kind == "epithet") out.epithets.insert(phrase);
      else fail("unknown kind");
    }
    return out;
  }();
  return k;
}

bool phraseAt(const std::vector<std::vector<std::string>>& phrases, const std::vector<std::string>& f, std::size_t at) {
  for (const auto& v : phrases) {
    if (at + v.size() > f.size()) continue;
    bool ok = true;
    for (std::size_t k = 0; k < v.size() && ok; ++k) {
      const std::string& w = f[at + k];
      ok = w == v[k] || (k == 0 && w.size() == v[0].size() + 2 && startsWith(w, "و") && std::string_view(w).substr(2) == v[0]);
    }
    if (ok) return true;
  }
  return false;
}

// Whether the folded words f open al-Dhahabi's words ("ثقة", "وثقه ابن معين", "قال أبو حاتم").
bool opensVerdict(const std::vector<std::string>& f) { return !f.empty() && phraseAt(kashifWords().verdicts, f, 0); }

// Where his words start inside an item that begins with a name ("الدارمي وأحمد بن أبي خيثمة
// ثقة"), or f.size(): after `from` words, and never right after a word that carries a name on.
std::size_t inlineVerdictAt(const std::vector<std::string>& f, std::size_t from) {
  for (std::size_t j = std::max<std::size_t>(from, 1); j < f.size(); ++j) {
    const std::string& before = f[j - 1];
    if (before == "بن" || before == "بنت" || before == "ابن" || before == "ابو" || before == "ابي" || before == "ابا" ||
        before == "ام" || before == "عبد")
      continue;
    if (phraseAt(kashifWords().inlineVerdicts, f, j)) return j;
  }
  return f.size();
}

bool isDeathWord(const std::string& f) {
  return f == "مات" || f == "ماتت" || f == "توفي" || f == "توفيت" || f == "قتل" || f == "قتلت" || f == "ومات" ||
         f == "استشهد";
}

bool isDigits(std::string_view s) {
  std::string d;
  for (char c : s)
    if (c >= '0' && c <= '9') d.push_back(c);
  return !d.empty() && d.size() <= 3;
}

int digitsValue(std::string_view s) {
  int v = 0;
  for (char c : s)
    if (c >= '0' && c <= '9') v = v * 10 + (c - '0');
  return v;
}

// Whether a word ends a list item: the Arabic comma, a colon or a full stop glued to it.
bool endsItem(const std::string& w) {
  for (std::string_view p : {"،", ",", ".", "؛"})
    if (w.size() >= p.size() && w.compare(w.size() - p.size(), p.size(), p) == 0) return true;
  return false;
}

std::string stripPunctuation(std::string s) {
  for (;;) {
    bool cut = false;
    for (std::string_view p : {"،", ",", ".", ":", "؛", "-", "\"", "]", "["}) {
      if (s.size() >= p.size() && s.compare(s.size() - p.size(), p.size(), p) == 0) {
        s.erase(s.size() - p.size());
        cut = true;
      }
      if (s.size() >= p.size() && s.compare(0, p.size(), p) == 0) {
        s.erase(0, p.size());
        cut = true;
      }
    }
    if (!cut) return s;
  }
}

}  // namespace

void analyseKashifEntry(KashifEntry& e) {
  std::vector<std::string> w = splitSpaces(e.text);
  std::vector<std::string> f;
  f.reserve(w.size());
  for (const auto& t : w) f.push_back(normalizeArabic(t));

  // Sigla at the very end ("خ د.", "ع."), after the death or the last words.
  std::size_t end = w.size();
  std::vector<std::string> sigla;
  while (end > 1) {
    std::string t = stripPunctuation(w[end - 1]);
    if (t.empty()) {
      --end;
      continue;
    }
    if (!vocab::taqribSigla().contains(t)) break;
    sigla.insert(sigla.begin(), t);
    --end;
  }
  e.sigla = joinWords(sigla, 0, sigla.size());

  // The death: a death word and a year in digits close after it ("مات 248", "مات. 236",
  // "توفي سنة 303").
  std::size_t deathAt = end, deathEnd = end;
  for (std::size_t i = 1; i < end; ++i) {
    if (!isDeathWord(f[i])) continue;
    for (std::size_t k = i + 1; k < std::min(end, i + 4); ++k)
      if (isDigits(w[k])) {
        e.deathHijri = digitsValue(w[k]);
        deathAt = i;
        deathEnd = k + 1;
        // "مات 217 أو في 218.": the death runs to the end of its item.
        while (deathEnd < end && !endsItem(w[deathEnd - 1])) ++deathEnd;
        break;
      }
    if (e.deathHijri) break;
  }

  // Items split at the commas and at the words that open a list; each goes to the name, the
  // teachers, the students or al-Dhahabi's words, in that order.
  enum class Phase { name, teachers, students, words };
  Phase phase = Phase::name;
  std::vector<std::string> name, verdict;
  std::vector<std::string> item;
  bool itemHasMarker = false;
  auto place = [&](const std::string& text, const std::vector<std::string>& folded, bool marker) {
    if (text.empty()) return;
    if (opensVerdict(folded) && !(phase == Phase::name && name.empty())) {
      verdict.push_back(text);
      if (phase != Phase::name) phase = Phase::words;
      return;
    }
    switch (phase) {
      case Phase::name: name.push_back(text); break;
      case Phase::teachers:
      case Phase::students: {
        // Every item after the first opens with "و"; one that does not ends the list.
        if (!marker && !startsWith(text, "و")) {
          phase = Phase::words;
          verdict.push_back(text);
          break;
        }
        std::string t = text;
        if (!marker && startsWith(t, "و")) t = t.substr(2);
        if (!kashifWords().fillers.count(normalizeArabic(t))) (phase == Phase::teachers ? e.teachers : e.students).push_back(t);
        break;
      }
      case Phase::words: verdict.push_back(text); break;
    }
  };
  auto flush = [&] {
    if (item.empty()) return;
    std::vector<std::string> folded;
    for (const auto& t : item) folded.push_back(normalizeArabic(t));
    // His words inside an item that opens with a name: the name goes first, the rest is his.
    std::size_t cut = phase == Phase::words ? item.size() : inlineVerdictAt(folded, phase == Phase::name ? 2 : 1);
    std::string tail = cut < item.size() ? stripPunctuation(joinWords(item, cut, item.size())) : std::string();
    place(stripPunctuation(joinWords(item, 0, cut)), std::vector<std::string>(folded.begin(), folded.begin() + static_cast<long>(cut)),
          itemHasMarker);
    if (!tail.empty()) {
      verdict.push_back(tail);
      if (phase != Phase::name) phase = Phase::words;
    }
    item.clear();
    itemHasMarker = false;
  };
  for (std::size_t i = 0; i < end; ++i) {
    if (i >= deathAt && i < deathEnd) {
      flush();
      continue;
    }
    const std::string& t = f[i];
    bool teachersMark = i > 0 && (phase == Phase::name || phase == Phase::words) && e.teachers.empty() &&
                        e.students.empty() && (t == "عن" || t == "سمع");
    bool studentsMark = i > 0 && e.students.empty() && phase != Phase::students &&
                        (t == "وعنه" || t == "وعنها" || (phase == Phase::teachers && (t == "عنه" || t == "عنها")));
    if (teachersMark || studentsMark) {
      flush();
      phase = teachersMark ? Phase::teachers : Phase::students;
      itemHasMarker = true;
      continue;
    }
    item.push_back(w[i]);
    if (endsItem(w[i])) flush();
  }
  flush();
  for (const std::string& n : name) e.nameAr += (e.nameAr.empty() ? "" : "، ") + n;
  if (verdict.empty()) {
    // Nothing said of him but the praise in his name ("الرهاوي الحافظ").
    std::vector<std::string> said;
    for (const std::string& w : splitSpaces(e.nameAr))
      if (kashifWords().epithets.count(normalizeArabic(w))) said.push_back(stripPunctuation(w));
    if (!said.empty()) verdict.push_back(joinWords(said, 0, said.size()));
  }
  std::string words;
  for (const std::string& v : verdict) words += (words.empty() ? "" : "، ") + v;
  if (!words.empty()) e.verdictAr = words;
}

std::vector<KashifEntry> parseKashif(const std::string& text, const std::string& fileLabel, BuildReport& report) {
  std::vector<KashifEntry> out;
  bool inEntry = false;
  KashifEntry cur;
  std::string body;
  auto flush = [&] {
    if (inEntry) {
      cur.text = collapseSpaces(stripOpenItiMarkers(body));
      if (cur.text.empty()) {
        report.skipped(fileLabel, cur.line, "Kashif entry without text");
      } else {
        analyseKashifEntry(cur);
        out.push_back(std::move(cur));
      }
    }
    inEntry = false;
    cur = KashifEntry{};
    body.clear();
  };
  std::size_t lineNo = 0, pos = 0;
  while (pos <= text.size()) {
    std::size_t nl = text.find('\n', pos);
    if (nl == std::string::npos) nl = text.size();
    std::string_view line(text.data() + pos, nl - pos);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    ++lineNo;
    pos = nl + 1;
    if (startsWith(line, "### $")) {
      flush();
      std::string_view rest = line.substr(5);
      if (startsWith(rest, "$$")) continue;  // a cross reference
      bool female = startsWith(rest, "$");
      if (female) rest.remove_prefix(1);
      while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
      std::size_t k = 0;
      int num = 0;
      while (k < rest.size() && rest[k] >= '0' && rest[k] <= '9') num = num * 10 + (rest[k++] - '0');
      if (k == 0) {
        report.skipped(fileLabel, lineNo, "Kashif entry head without a number");
        continue;
      }
      rest.remove_prefix(k);
      while (!rest.empty() && (rest.front() == ' ' || rest.front() == '-')) rest.remove_prefix(1);
      inEntry = true;
      cur.number = num;
      cur.female = female;
      cur.line = lineNo;
      body = std::string(rest);
    } else if (startsWith(line, "###")) {
      flush();
    } else if (inEntry && (startsWith(line, "~~") || startsWith(line, "# "))) {
      // The print's lines go on with "~~"; a page break may open a new "# " paragraph
      // inside the same entry.
      body += " " + std::string(line.substr(2));
    }
    if (nl == text.size()) break;
  }
  flush();
  return out;
}

// ---- Matching -----------------------------------------------------------------------------

const char* kashifMatchBasisName(KashifMatchBasis basis) {
  switch (basis) {
    case KashifMatchBasis::nameSiglaDeath: return "name, sigla and death year";
    case KashifMatchBasis::nameSigla: return "name and sigla";
    case KashifMatchBasis::name: return "name";
  }
  return "";
}

namespace {

// The six books a sigla text names (the minor works of their authors count for none).
unsigned sixBooks(const std::string& sigla) {
  unsigned m = 0;
  for (const std::string& t : splitSpaces(sigla)) {
    if (t == "ع") m |= 0x3F;
    else if (t == "4") m |= 0x3C;
    else if (t == "خ") m |= 0x01;
    else if (t == "م") m |= 0x02;
    else if (t == "د") m |= 0x04;
    else if (t == "ت") m |= 0x08;
    else if (t == "س") m |= 0x10;
    else if (t == "ق") m |= 0x20;
  }
  return m;
}

std::size_t pieceAt(const std::vector<std::string>& f, std::size_t i) {
  if (i + 1 < f.size() && f[i + 1] == "الله") return 2;
  if ((f[i] == "عبد" || f[i] == "ابو" || f[i] == "ابي" || f[i] == "ام" || f[i] == "ابن" || f[i] == "ذي" ||
       f[i] == "ذو") &&
      i + 1 < f.size())
    return f[i + 1] == "عبد" && i + 2 < f.size() ? 3 : 2;
  return 1;
}

// "احمد بن صالح" of "احمد بن صالح ابو جعفر ...": the name and the fathers, folded, as pieces.
std::vector<std::string> nasabPieces(const std::vector<std::string>& f) {
  std::vector<std::string> out;
  std::size_t i = 0;
  if (f.empty()) return out;
  std::size_t n = pieceAt(f, 0);
  out.push_back(joinWords(f, 0, n));
  i = n;
  while (i + 1 < f.size() && (f[i] == "بن" || f[i] == "بنت" || f[i] == "ابن")) {
    std::size_t m = pieceAt(f, i + 1);
    out.push_back(joinWords(f, i + 1, std::min(f.size(), i + 1 + m)));
    i += 1 + m;
  }
  return out;
}

// "ابو بكر" is "ابي بكر" is "ابا بكر".
std::string foldKunya(std::string s) {
  for (std::string_view k : {"ابي ", "ابا "})
    if (startsWith(s, k)) s = "ابو " + s.substr(k.size());
  return s;
}

struct Prepared {
  std::vector<std::string> pieces;
  std::set<std::string> words;  // other words of the name: nisbas, kunya, laqab
  unsigned books = 0;
};

Prepared prepare(const std::string& name, const std::string& sigla) {
  Prepared p;
  std::vector<std::string> f = splitSpaces(normalizeArabic(name));
  p.pieces = nasabPieces(f);
  for (auto& piece : p.pieces) piece = foldKunya(piece);
  std::size_t used = 0;
  for (const auto& piece : p.pieces) used += splitSpaces(piece).size();
  used += p.pieces.empty() ? 0 : p.pieces.size() - 1;  // the "بن"s
  for (std::size_t i = used; i < f.size(); ++i)
    if (f[i].size() > 4 && f[i] != "بن" && f[i] != "ابو" && f[i] != "مولي") p.words.insert(f[i]);
  p.books = sixBooks(sigla);
  return p;
}

}  // namespace

std::vector<KashifMatch> matchKashif(const std::vector<KashifEntry>& entries, const std::vector<KashifCandidate>& taqrib) {
  std::vector<Prepared> cand;
  cand.reserve(taqrib.size());
  std::map<std::string, std::vector<std::size_t>> byFirst;
  for (std::size_t i = 0; i < taqrib.size(); ++i) {
    cand.push_back(prepare(taqrib[i].nameAr, taqrib[i].sigla));
    if (!cand.back().pieces.empty()) byFirst[cand.back().pieces[0]].push_back(i);
  }

  struct Pick {
    std::size_t entry;
    std::size_t cand;
    int score;
    KashifMatchBasis basis;
  };
  std::vector<Pick> picks;
  for (std::size_t k = 0; k < entries.size(); ++k) {
    const KashifEntry& e = entries[k];
    Prepared p = prepare(e.nameAr, e.sigla);
    if (p.pieces.empty()) continue;
    auto it = byFirst.find(p.pieces[0]);
    if (it == byFirst.end()) continue;
    int best = -1, second = -1;
    std::size_t bestCand = 0;
    KashifMatchBasis bestBasis = KashifMatchBasis::name;
    for (std::size_t c : it->second) {
      const Prepared& q = cand[c];
      // The shorter nasab must be the start of the longer one; a lone name needs more.
      std::size_t common = std::min(p.pieces.size(), q.pieces.size());
      if (!std::equal(p.pieces.begin(), p.pieces.begin() + static_cast<long>(common), q.pieces.begin())) continue;
      int score = static_cast<int>(common) * 2;
      for (const auto& word : p.words) score += q.words.count(word) ? 2 : 0;
      bool siglaAgree = p.books != 0 && p.books == q.books;
      if (p.books && q.books && !(p.books & q.books)) continue;
      if (siglaAgree) score += 3;
      bool deathAgree = false;
      if (e.deathHijri && taqrib[c].deathHijri) {
        if (std::abs(*e.deathHijri - *taqrib[c].deathHijri) > 1) continue;
        deathAgree = true;
        score += 4;
      }
      // A lone name ("صفية") is too little without the death year or a nisba and the sigla.
      int shared = 0;
      for (const auto& word : p.words) shared += q.words.count(word) ? 1 : 0;
      if (common < 2 && !deathAgree && !(siglaAgree && shared > 0)) continue;
      KashifMatchBasis basis = siglaAgree && deathAgree ? KashifMatchBasis::nameSiglaDeath
                               : siglaAgree            ? KashifMatchBasis::nameSigla
                                                       : KashifMatchBasis::name;
      if (score > best) {
        second = best;
        best = score;
        bestCand = c;
        bestBasis = basis;
      } else if (score > second) {
        second = score;
      }
    }
    if (best < 0 || best == second) continue;
    picks.push_back({k, bestCand, best, bestBasis});
  }

  // One entry per narrator: where two entries take the same man, the better one keeps him.
  std::map<std::size_t, std::vector<std::size_t>> byCand;
  for (std::size_t i = 0; i < picks.size(); ++i) byCand[picks[i].cand].push_back(i);
  std::vector<bool> keep(picks.size(), true);
  for (auto& [c, list] : byCand) {
    if (list.size() < 2) continue;
    std::sort(list.begin(), list.end(), [&](std::size_t a, std::size_t b) { return picks[a].score > picks[b].score; });
    for (std::size_t j = 1; j < list.size(); ++j) keep[list[j]] = false;
    if (picks[list[0]].score == picks[list[1]].score) keep[list[0]] = false;
  }

  // Both books keep the order of Tahdhib al-Kamal: the longest run of kept matches in
  // increasing Taqrib order is the frame; a match by name alone that falls outside it goes.
  std::vector<std::size_t> idx;
  for (std::size_t i = 0; i < picks.size(); ++i)
    if (keep[i]) idx.push_back(i);
  std::vector<std::size_t> tails, prev(idx.size(), SIZE_MAX), tailIdx;
  for (std::size_t j = 0; j < idx.size(); ++j) {
    int o = taqrib[picks[idx[j]].cand].order;
    auto at = std::lower_bound(tails.begin(), tails.end(), o,
                               [&](std::size_t t, int v) { return taqrib[picks[idx[t]].cand].order < v; });
    std::size_t pos = static_cast<std::size_t>(at - tails.begin());
    if (pos > 0) prev[j] = tails[pos - 1];
    if (at == tails.end()) tails.push_back(j);
    else *at = j;
  }
  std::vector<bool> inFrame(idx.size(), false);
  for (std::size_t j = tails.empty() ? SIZE_MAX : tails.back(); j != SIZE_MAX; j = prev[j]) inFrame[j] = true;

  std::vector<KashifMatch> out;
  for (std::size_t j = 0; j < idx.size(); ++j) {
    const Pick& p = picks[idx[j]];
    if (!inFrame[j] && p.basis == KashifMatchBasis::name) continue;
    out.push_back({p.entry, taqrib[p.cand].id, p.basis});
  }
  return out;
}

}  // namespace nurvel::builder
