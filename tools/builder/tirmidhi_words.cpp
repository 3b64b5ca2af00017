#include "tirmidhi_words.h"

#include <set>
#include <unordered_set>
#include <vector>

#include "core/arabic_norm.h"
#include "text_util.h"

namespace nurvel::builder {
namespace {

std::vector<std::string> foldedWords(const std::vector<std::string>& words) {
  std::vector<std::string> out;
  out.reserve(words.size());
  // A word that folds to nothing (a stray mark, "‏.‏") is kept as an empty token so that
  // positions stay those of the original words.
  for (const std::string& w : words) out.push_back(normalizeArabic(w));
  return out;
}

std::vector<std::string> fold(const char* phrase) { return splitSpaces(normalizeArabic(phrase)); }

bool phraseAt(const std::vector<std::string>& f, std::size_t i, const std::vector<std::string>& phrase) {
  if (i + phrase.size() > f.size()) return false;
  for (std::size_t k = 0; k < phrase.size(); ++k)
    if (f[i + k] != phrase[k]) return false;
  return true;
}

// Phrases that open his own words wherever they stand after the report.
const std::vector<std::vector<std::string>>& openers() {
  static const std::vector<std::vector<std::string>> o = {
      fold("قال أبو عيسى"), fold("وفي الباب عن"), fold("قال وفي الباب"), fold("والعمل على هذا عند"),
      fold("والعمل على هذا الحديث"), fold("هذا حديث")};
  return o;
}

// The words his verdicts are made of, folded; a verdict is one or more of them in a row.
const std::set<std::string>& verdictWords() {
  static const std::set<std::string> w = [] {
    std::set<std::string> s;
    for (const char* v : {"حسن", "صحيح", "غريب", "مرسل", "منكر", "ضعيف", "مضطرب", "جيد", "وحسن", "وصحيح"})
      s.insert(normalizeArabic(v));
    return s;
  }();
  return w;
}

bool isThis(const std::string& folded) {
  static const std::string kThis = normalizeArabic("هذا"), kAndThis = normalizeArabic("وهذا");
  return folded == kThis || folded == kAndThis;
}

// The first word of a "[هذا] حديث …" or "حديث فلان … حديث حسن" verdict starting at or before
// `verdictAt`, the "حديث" that is followed by a verdict word.
std::size_t verdictStart(const std::vector<std::string>& f, std::size_t verdictAt) {
  static const std::string kHadith = normalizeArabic("حديث"), kAndHadith = normalizeArabic("وحديث");
  if (verdictAt > 0 && isThis(f[verdictAt - 1])) return verdictAt - 1;
  // "حديث عثمان حديث حسن", "حديث جابر في هذا الباب حديث حسن غريب".
  constexpr std::size_t kMaxBack = 8;
  for (std::size_t back = 1; back <= kMaxBack && back <= verdictAt; ++back) {
    const std::string& w = f[verdictAt - back];
    if (w == kHadith || w == kAndHadith) return verdictAt - back;
  }
  return verdictAt;
}

std::optional<std::size_t> firstVerdictAt(const std::vector<std::string>& f, std::size_t from) {
  static const std::string kHadith = normalizeArabic("حديث");
  for (std::size_t i = from; i + 1 < f.size(); ++i)
    if (f[i] == kHadith && verdictWords().count(f[i + 1])) return i;
  return std::nullopt;
}

std::string gradeClassOf(const std::vector<std::string>& folded) {
  auto has = [&](const char* w) {
    const std::string n = normalizeArabic(w);
    for (const std::string& f : folded)
      if (f == n || f == "و" + n) return true;
    return false;
  };
  if (has("صحيح")) return "sahih";
  if (has("حسن") || has("جيد")) return "hasan";
  if (has("منكر") || has("ضعيف") || has("مضطرب")) return "daif";
  return "other";
}

}  // namespace

SeparatedWords separateCompilerWords(const std::string& matn) {
  const std::vector<std::string> words = splitSpaces(matn);
  const std::vector<std::string> f = foldedWords(words);
  std::size_t cut = words.size();
  for (std::size_t i = 0; i < f.size() && cut == words.size(); ++i) {
    for (const auto& phrase : openers())
      if (phraseAt(f, i, phrase)) {
        cut = i;
        break;
      }
  }
  if (auto v = firstVerdictAt(f, 0)) cut = std::min(cut, verdictStart(f, *v));
  // "وحديث جابر عن النبي أصح من حديث ابن لهيعة": his weighing of one way against another.
  static const std::string kAndHadith = normalizeArabic("وحديث"), kSounder = normalizeArabic("أصح");
  constexpr std::size_t kWeighWithin = 12;
  for (std::size_t i = 0; i < cut; ++i) {
    if (f[i] != kAndHadith) continue;
    for (std::size_t k = i + 1; k < f.size() && k <= i + kWeighWithin; ++k)
      if (f[k] == kSounder) cut = i;
  }
  return {joinWords(words, 0, cut), joinWords(words, cut, words.size())};
}

std::optional<CompilerVerdict> findCompilerVerdict(const std::string& comment) {
  const std::vector<std::string> words = splitSpaces(comment);
  const std::vector<std::string> f = foldedWords(words);
  std::optional<std::size_t> chosen;
  for (std::optional<std::size_t> v = firstVerdictAt(f, 0); v; v = firstVerdictAt(f, *v + 1)) {
    if (!chosen) chosen = v;
    if (*v > 0 && isThis(f[*v - 1])) {
      chosen = v;
      break;
    }
  }
  if (!chosen) return std::nullopt;
  std::size_t end = *chosen + 1;
  while (end < f.size() && verdictWords().count(f[end])) ++end;
  CompilerVerdict out;
  out.sentence = stripTashkil(joinWords(words, verdictStart(f, *chosen), end));
  std::vector<std::string> verdictFolded(f.begin() + static_cast<long>(*chosen) + 1, f.begin() + static_cast<long>(end));
  out.words = stripTashkil(joinWords(words, *chosen + 1, end));
  out.gradeClass = gradeClassOf(verdictFolded);
  return out;
}

namespace {

// Drops the marks a text starts or ends with ("‏.‏" where the corpus' comment column opens).
std::string trimMarks(const std::string& text) {
  std::vector<std::string> words = splitSpaces(text);
  std::size_t from = 0, to = words.size();
  while (from < to && normalizeArabic(words[from]).empty()) ++from;
  while (to > from && normalizeArabic(words[to - 1]).empty()) --to;
  return joinWords(words, from, to);
}

bool opensWithChain(const std::string& text) {
  static const std::set<std::string> kTransmission = {normalizeArabic("حدثنا"), normalizeArabic("أخبرنا"),
                                                      normalizeArabic("حدثني"), normalizeArabic("أخبرني"),
                                                      normalizeArabic("وحدثنا"), normalizeArabic("وأخبرنا")};
  const std::size_t space = text.find(' ');
  return kTransmission.count(normalizeArabic(text.substr(0, space))) > 0;
}

// Whether the printed text is the same report as ours: most of our opening words are in it.
// Numbers agree almost everywhere, but where a row holds another report its verdict is not
// this one's.
bool sameReport(const std::string& ours, const std::string& printed) {
  std::unordered_set<std::string> theirs;
  for (const std::string& w : splitSpaces(normalizeArabic(printed))) theirs.insert(w);
  constexpr std::size_t kOpening = 40;
  std::size_t found = 0, compared = 0;
  for (const std::string& w : splitSpaces(normalizeArabic(ours))) {
    if (compared == kOpening) break;
    ++compared;
    if (theirs.count(w)) ++found;
  }
  return compared > 0 && found * 10 >= compared * 6;
}

}  // namespace

void attachCompilerWords(std::vector<BookInput>& books, const std::map<std::string, std::string>& editionTexts,
                         const std::map<std::string, std::string>& printed, BuildReport& report) {
  long rows = 0, withComment = 0, fromOwn = 0, fromEdition = 0, fromPrinted = 0, printedOther = 0;
  std::set<std::string> verdictNumbers;
  for (BookInput& b : books)
    for (HadithInput& h : b.hadiths) {
      ++rows;
      SeparatedWords own = separateCompilerWords(h.matn);
      std::string comment = own.comment;
      if (h.comment) {
        // The corpus cut its comment column at the report's closing quote, so the column may
        // open with the report's last words ("لإصبعيه السبابة والوسطى"): those go back to the
        // matn. A column that opens with a chain is his, the other ways he heard the report.
        const std::string column = trimMarks(*h.comment);
        SeparatedWords c = separateCompilerWords(column);
        if (!own.comment.empty() || opensWithChain(c.report)) {
          c.comment = column;
          c.report.clear();
        }
        if (!c.report.empty()) own.report = own.report.empty() ? c.report : own.report + ' ' + c.report;
        if (!c.comment.empty()) comment = comment.empty() ? c.comment : comment + ' ' + c.comment;
      }
      h.matn = trimMarks(own.report);
      std::optional<CompilerVerdict> verdict = findCompilerVerdict(comment);
      if (verdict) ++fromOwn;
      if (!verdict)
        if (auto e = editionTexts.find(h.number); e != editionTexts.end()) {
          SeparatedWords theirs = separateCompilerWords(e->second);
          if ((verdict = findCompilerVerdict(theirs.comment))) {
            ++fromEdition;
            if (comment.empty()) comment = theirs.comment;
          }
        }
      if (!verdict)
        if (auto p = printed.find(h.number); p != printed.end()) {
          SeparatedWords theirs = separateCompilerWords(p->second);
          if (auto v = findCompilerVerdict(theirs.comment)) {
            if (sameReport(h.sanad + ' ' + h.matn, p->second)) {
              verdict = v;
              ++fromPrinted;
              if (comment.empty()) comment = theirs.comment;
            } else {
              ++printedOther;
            }
          }
        }
      comment = trimMarks(comment);
      if (!comment.empty()) {
        h.comment = comment;
        ++withComment;
      } else {
        h.comment.reset();
      }
      h.compilerVerdict = verdict;
      if (verdict) verdictNumbers.insert(h.number);
    }

  // The measure: of the printed hadiths that carry a verdict in his words, how many of ours
  // of the same number have it stored.
  long printedWithVerdict = 0, stored = 0;
  std::vector<std::string> missing;
  for (const auto& [number, text] : printed) {
    if (!findCompilerVerdict(separateCompilerWords(text).comment)) continue;
    ++printedWithVerdict;
    if (verdictNumbers.count(number)) ++stored;
    else missing.push_back(number);
  }
  auto& out = report.section("al-Tirmidhi's own words");
  out << "  rows: " << rows << ", with his words kept apart from the matn: " << withComment << '\n';
  out << "  his verdict found in the row's own text or the corpus' comment column: " << fromOwn
      << ", in the numbered edition's text: " << fromEdition << ", in the printed edition: " << fromPrinted
      << " (printed verdicts of another report under the same number, not used: " << printedOther << ")\n";
  out << "  printed hadiths whose text carries his verdict: " << printedWithVerdict << ", stored for " << stored;
  if (printedWithVerdict > 0) out << " (" << (stored * 1000 / printedWithVerdict) / 10.0 << " %)";
  out << '\n';
  if (!missing.empty()) {
    out << "  not stored:";
    for (const std::string& n : missing) out << ' ' << n;
    out << '\n';
  }
  report.count("al-Tirmidhi verdicts", static_cast<long>(verdictNumbers.size()));
}

std::map<std::string, std::string> loadPrintedJami(const std::string& path) {
  std::map<std::string, std::string> out;
  std::string text;
  try {
    text = readFile(path);
  } catch (const std::exception&) {
    return out;
  }
  std::string number, body;
  auto flush = [&] {
    if (!number.empty() && !out.count(number)) out[number] = collapseSpaces(body);
    number.clear();
    body.clear();
  };
  for (std::string_view line : splitLines(text)) {
    if (startsWith(line, "### ")) {
      flush();
      // "### ||| ١٢ - " and, with a milestone inside, "### ||| ٧٢٨ ms0250 - ".
      if (startsWith(line, "### ||| ")) {
        const std::string head = normalizeArabic(stripOpenItiMarkers(line.substr(8)));
        const std::vector<std::string> parts = splitSpaces(head);
        if (!parts.empty() && parts[0].find_first_not_of("0123456789") == std::string::npos) number = parts[0];
      }
      continue;
    }
    if (number.empty()) continue;
    std::string_view l = line;
    if (startsWith(l, "# ")) l.remove_prefix(2);
    else if (startsWith(l, "~~")) l.remove_prefix(2);
    std::string clean = stripOpenItiMarkers(l);
    for (std::size_t p; (p = clean.find("@MATN@")) != std::string::npos;) clean.erase(p, 6);
    body += ' ';
    body += clean;
  }
  flush();
  return out;
}

}  // namespace nurvel::builder
