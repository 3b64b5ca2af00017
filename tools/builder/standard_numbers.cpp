/*
 * Gives each corpus row the number of a standard edition by matching texts. The loaders build
 * ReferenceRow vectors in edition order: Bukhari from a sqlite file with one slot per number
 * 1..max, and Muslim from sqlite texts keyed by running number plus a TSV of labels, sorted by
 * book and in-book position. applyStandardNumbers aligns normalized row texts against the
 * reference texts. It then moves groups of rows sharing one target into empty neighbouring slots,
 * widens Bukhari rows whose labels span several numbers, writes the numbers back and reports
 * counts. The `used` vector marks claimed reference slots and is consulted by each of these
 * passes.
 */
#include "standard_numbers.h"

#include <algorithm>
#include <map>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <tuple>

#include "core/arabic_norm.h"
#include "sqlite_handle.h"
#include "text_align.h"
#include "text_util.h"

namespace nurvel::builder {
namespace {

std::optional<long> asInt(const std::string& s) {
  // Rejects empty input and input of more than nine characters, and any non-digit (a sign, a space
  // or a dot), so std::stol sees at most nine digits.
  if (s.empty() || s.size() > 9) return std::nullopt;
  for (char c : s)
    if (c < '0' || c > '9') return std::nullopt;
  return std::stol(s);
}

// The numbers a corpus label stands for: "12" -> 1, "3667-3668" -> 2, "5709-5710-5711-5712" -> 4.
long labelSpan(const std::string& label) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (true) {
    std::size_t dash = label.find('-', start);
    // Splits on every dash: "12" gives one part, "5709-5710-5711-5712" four.
    parts.push_back(label.substr(start, dash == std::string::npos ? std::string::npos : dash - start));
    if (dash == std::string::npos) break;
    start = dash + 1;
  }
  if (parts.size() == 2) {
    auto a = asInt(parts[0]), b = asInt(parts[1]);
    // A two-part label is read as an inclusive range only when it rises by less than 20:
    // "3667-3670" gives 4, while "12-3" or non-numeric parts fall back to the part count, 2.
    if (a && b && *b > *a && *b - *a < 20) return *b - *a + 1;
  }
  return static_cast<long>(parts.size());
}

// "3667-3668" gives 3667, while "36.2" gives nullopt because the dot is not a digit.
std::optional<long> firstNumberOf(const std::string& label) { return asInt(label.substr(0, label.find('-'))); }

// Cuts at the first dot or space, so "36.2" and the follow-up form of 36 both give "36".
std::string baseOf(const std::string& label) { return label.substr(0, label.find_first_of(". ")); }

struct RowRef {
  LkHadith* hadith;
  std::string corpusNumber;
};

}  // namespace

std::string followUpNumber(const std::string& numberBefore) { return baseOf(numberBefore) + " تابع"; }

std::string abdAlBaqiLabel(const std::string& tsvNumber) {
  std::string n = collapseSpaces(tsvNumber);
  std::size_t dot = n.find('.');
  if (dot == std::string::npos) return n;
  std::string base = n.substr(0, dot), sub = n.substr(dot + 1);
  auto k = asInt(sub);
  // The sub-number is parsed as an integer: "139.02" gives 2 and so "139.2", "139.01" gives 1 and
  // so "139", and a non-numeric sub-number also yields the bare base.
  if (!k || *k <= 1) return base;
  return base + "." + std::to_string(*k);
}

std::vector<ReferenceRow> loadBukhariReference(const std::string& sqlitePath) {
  SqliteDb db(sqlitePath, SqliteDb::Mode::ReadOnly);
  std::map<long, std::string> byNumber;
  SqliteStmt st(db.handle(), "SELECT hadith_number, text FROM hadiths ORDER BY id");
  while (st.step()) {
    long n = static_cast<long>(st.columnInt(0));
    // Numbers outside 1..100000 are skipped, which also bounds the size of the vector built below.
    if (n <= 0 || n > 100000) continue;
    std::string& t = byNumber[n];
    // Rows sharing one number are joined with a space, in id order.
    if (!t.empty()) t += ' ';
    t += st.columnText(1);
  }
  if (byNumber.empty()) throw std::runtime_error(sqlitePath + ": no numbered hadith");
  // The size is the highest number, so index n-1 holds number n; numbers without a row keep empty
  // text and become holes.
  std::vector<ReferenceRow> out(static_cast<std::size_t>(byNumber.rbegin()->first));
  for (std::size_t i = 0; i < out.size(); ++i) out[i].number = std::to_string(i + 1);
  for (auto& [n, t] : byNumber) out[static_cast<std::size_t>(n - 1)].text = std::move(t);
  return out;
}

std::vector<ReferenceRow> loadMuslimReference(const std::string& sqlitePath, const std::string& tsvPath) {
  std::map<long, std::string> text;
  {
    SqliteDb db(sqlitePath, SqliteDb::Mode::ReadOnly);
    SqliteStmt st(db.handle(), "SELECT hadith_number, text FROM hadiths ORDER BY id");
    while (st.step()) {
      std::string& t = text[static_cast<long>(st.columnInt(0))];
      if (!t.empty()) t += ' ';
      t += st.columnText(1);
    }
  }
  // fawaz_hadithnumber, arabicnumber, book, hadith_in_book
  std::vector<std::tuple<long, long, long, std::string>> rows;  // book, in-book, running, label
  std::string all = readFile(tsvPath);
  std::istringstream in(all);
  std::string line;
  bool header = true;
  std::size_t lineNo = 0;
  while (std::getline(in, line)) {
    ++lineNo;
    // Strips the carriage return of CRLF files before any field is read.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (header) {
      header = false;
      // The first line must start with the column name, or the whole load throws.
      if (line.rfind("fawaz_hadithnumber", 0) != 0) throw std::runtime_error(tsvPath + ": unexpected header");
      continue;
    }
    if (line.empty()) continue;
    std::vector<std::string> f;
    std::size_t start = 0;
    while (true) {
      std::size_t tab = line.find('\t', start);
      f.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
      if (tab == std::string::npos) break;
      start = tab + 1;
    }
    // A row without exactly four tab fields, or with a non-digit running, book or in-book field,
    // throws with its line number; field 1 may hold anything and goes to abdAlBaqiLabel.
    auto running = f.size() == 4 ? asInt(f[0]) : std::nullopt;
    auto book = f.size() == 4 ? asInt(f[2]) : std::nullopt;
    auto inBook = f.size() == 4 ? asInt(f[3]) : std::nullopt;
    if (!running || !book || !inBook)
      throw std::runtime_error(tsvPath + ":" + std::to_string(lineNo) + ": malformed row");
    if (*book == 0) continue;  // the introduction has no 'Abd al-Baqi numbers
    std::string label = abdAlBaqiLabel(f[1]);
    if (label.empty()) continue;
    rows.emplace_back(*book, *inBook, *running, label);
  }
  // Tuples sort by book, then in-book position, then running number, so the output follows the
  // edition's order and not the file's.
  std::sort(rows.begin(), rows.end());
  std::vector<ReferenceRow> out;
  out.reserve(rows.size());
  for (auto& [book, inBook, running, label] : rows) {
    auto it = text.find(running);
    // A running number missing from the sqlite text gives an empty text, a hole.
    out.push_back({label, it == text.end() ? std::string() : it->second});
  }
  return out;
}

void applyStandardNumbers(std::vector<LkBook>& books, const std::vector<ReferenceRow>& reference, NumberKind kind,
                          BuildReport& report) {
  const bool bukhari = kind == NumberKind::Bukhari;
  const char* name = bukhari ? "Bukhari" : "Muslim";
  std::vector<RowRef> rows;
  std::vector<AlignText> rowTexts;
  long introNumber = 0;
  for (LkBook& b : books)
    for (LkHadith& h : b.hadiths) {
      // Muslim's book 0 rows get the introduction label with a count 1, 2, … and stay out of the
      // alignment and out of `rows`.
      if (!bukhari && b.number == 0) {
        h.number = "مقدمة " + std::to_string(++introNumber);
        continue;
      }
      // The corpus number is kept aside because the number field is overwritten near the end.
      rows.push_back({&h, h.number});
      rowTexts.push_back(makeAlignText(normalizeArabic(h.sanad + ' ' + h.matn)));
    }
  std::vector<AlignText> refTexts;
  refTexts.reserve(reference.size());
  for (const ReferenceRow& r : reference) refTexts.push_back(makeAlignText(normalizeArabic(r.text)));

  // For each row, al.target holds a reference index or a negative value, and al.method holds how
  // it was found.
  Alignment al = alignTexts(rowTexts, refTexts);
  const int n = static_cast<int>(rows.size());
  std::vector<char> used(reference.size(), 0);
  for (int t : al.target)
    if (t >= 0) used[t] = 1;
  // A free hole is an in-range, unclaimed reference slot whose text has no words, that is, a
  // number listed without text.
  auto freeHole = [&](long t) {
    return t >= 0 && t < static_cast<long>(reference.size()) && !used[t] && refTexts[t].words == 0;
  };

  // Consecutive rows on one target: the edition keeps as one text what the corpus splits,
  // and the numbers of the others are the holes next to it. The corpus' own numbers, which
  // drift by a steady amount, decide on which side the holes are taken.
  long shared = 0;
  for (int i = 0; i < n;) {
    int j = i;
    while (j + 1 < n && al.target[j + 1] == al.target[i] && al.target[i] >= 0) ++j;
    const int group = j - i + 1;
    if (group > 1) {
      const long t = al.target[i];
      long lo = t, hi = t;
      while (t - lo < group - 1 && freeHole(lo - 1)) --lo;
      while (hi - t < group - 1 && freeHole(hi + 1)) ++hi;
      long bestStart = -1, bestAgree = -1;
      // Each start s keeps the whole group inside [lo, hi] and covers t. Example: group 3 at t=10
      // with free holes 11 and 12 but not 9 gives lo=10, hi=12 and only s=10, so the rows take 10,
      // 11 and 12.
      for (long s = std::max(lo, t - group + 1); s <= t && s + group - 1 <= hi; ++s) {
        long agree = 0;
        // Only Bukhari scores starts by how many rows' own first numbers equal the slot's number;
        // for Muslim every score is 0.
        if (bukhari)
          for (int k = 0; k < group; ++k)
            if (firstNumberOf(rows[i + k].corpusNumber) == asInt(reference[static_cast<std::size_t>(s + k)].number)) ++agree;
        // On equal scores s==t wins; otherwise the earliest start with the highest score is kept.
        if (agree > bestAgree || (agree == bestAgree && s == t)) {
          bestAgree = agree;
          bestStart = s;
        }
      }
      // bestStart stays -1 when no window fits, and the rows keep sharing t.
      if (bestStart >= 0) {
        for (int k = 0; k < group; ++k) {
          al.target[i + k] = static_cast<int>(bestStart + k);
          used[static_cast<std::size_t>(bestStart + k)] = 1;
        }
      } else {
        shared += group - 1;
        for (int k = 1; k < group; ++k)
          report.warning(rows[i + k].hadith->file, rows[i + k].hadith->line,
                         std::string(name) + " row shares its standard number with the row before",
                         reference[static_cast<std::size_t>(t)].number);
      }
    }
    i = j + 1;
  }

  // Number every row.
  std::map<AlignMethod, long> byMethod;
  long changed = 0, typos = 0, ranges = 0;
  std::vector<std::string> finalNumber(rows.size());
  std::vector<int> unaligned;
  std::string lastLabel;
  for (int i = 0; i < n; ++i) {
    const int t = al.target[i];
    ++byMethod[al.method[i]];
    if (t < 0) {
      unaligned.push_back(i);
      // An unmatched row keeps its corpus number for Bukhari; for Muslim it becomes the follow-up
      // of the last label, or keeps its corpus number if no label has been seen yet.
      if (bukhari || lastLabel.empty())
        finalNumber[i] = rows[i].corpusNumber;
      else
        finalNumber[i] = followUpNumber(lastLabel);
      continue;
    }
    std::string label = reference[static_cast<std::size_t>(t)].number;
    if (bukhari) {
      // A row whose corpus label spans several numbers ("3667-3668") takes the holes of the
      // edition next to its match, on the side its own first number says; then any
      // following text of the edition that it carries in full.
      const long span = labelSpan(rows[i].corpusNumber);
      long first = t, last = t;
      if (span > 1) {
        auto own = firstNumberOf(rows[i].corpusNumber);
        std::vector<long> fitting;
        // Candidate windows of length span contain t, lie inside the reference, and may hold only
        // free holes besides t itself.
        for (long s = t - span + 1; s <= t; ++s) {
          if (s < 0 || s + span - 1 >= static_cast<long>(reference.size())) continue;
          bool fits = true;
          for (long k = s; k < s + span && fits; ++k)
            if (k != t && !freeHole(k)) fits = false;
          if (fits) fitting.push_back(s);
        }
        long bestS = fitting.empty() ? -1 : fitting.back();  // the holes after the match
        for (long s : fitting)
          if (own && asInt(reference[static_cast<std::size_t>(s)].number) == own) bestS = s;
        if (bestS >= 0) {
          first = bestS;
          last = bestS + span - 1;
        }
      }
      for (long k = first; k <= last; ++k) used[static_cast<std::size_t>(k)] = 1;
      // The row also takes following unclaimed texts it contains with a score of at least 0.8 and
      // that have fewer runs than the row.
      while (last + 1 < static_cast<long>(reference.size()) && !used[last + 1] && refTexts[last + 1].words > 0 &&
             containment(rowTexts[i], refTexts[last + 1]) >= 0.8 &&
             rowTexts[i].runs.size() > refTexts[last + 1].runs.size())
        used[++last] = 1;
      if (last > first) {
        // The label becomes "first-last" from the edition's numbers.
        label = reference[static_cast<std::size_t>(first)].number + "-" + reference[static_cast<std::size_t>(last)].number;
        ++ranges;
      } else {
        label = reference[static_cast<std::size_t>(first)].number;
      }
    }
    finalNumber[i] = label;
    // A follow-up is filed under the report it follows in the book, not under a repeat
    // placed out of order.
    if (al.method[i] != AlignMethod::OutOfOrder) lastLabel = label;
  }
  for (int i = 0; i < n; ++i) {
    if (finalNumber[i] != rows[i].corpusNumber) {
      ++changed;
      // A lone slip of the corpus: its neighbours keep their numbers.
      bool prevKept = i == 0 || finalNumber[i - 1] == rows[i - 1].corpusNumber;
      bool nextKept = i + 1 == n || finalNumber[i + 1] == rows[i + 1].corpusNumber;
      if (bukhari && al.target[i] >= 0 && prevKept && nextKept) {
        ++typos;
        report.warning(rows[i].hadith->file, rows[i].hadith->line, "Bukhari corpus number corrected by the text",
                       rows[i].corpusNumber + " -> " + finalNumber[i]);
      }
    }
    rows[i].hadith->number = finalNumber[i];
  }
  long promoted = 0;
  if (!bukhari) {
    // A plain number must find a report: where the corpus lacks the first report under a
    // number, the first one it has stands for the number.
    std::map<std::string, int> firstOfBase;
    std::map<std::string, bool> plain;
    for (int i = 0; i < n; ++i) {
      const std::string& label = rows[i].hadith->number;
      std::string base = baseOf(label);
      // emplace keeps the first row index seen for each base.
      firstOfBase.emplace(base, i);
      if (label == base) plain[base] = true;
    }
    for (const auto& [base, i] : firstOfBase)
      if (!plain.count(base) && asInt(base)) {
        rows[i].hadith->number = base;
        ++promoted;
      }
  }
  long holesLeft = 0;
  // Counts every reference slot left unclaimed, whether it is a hole or a text no row matched.
  for (std::size_t t = 0; t < reference.size(); ++t)
    if (!used[t]) ++holesLeft;

  auto& out = report.section(std::string(name) + " standard numbers");
  out << "  rows: " << n << (bukhari ? "" : " (introduction apart: " + std::to_string(introNumber) + ")") << '\n';
  for (const auto& [m, c] : byMethod) out << "  aligned by " << alignMethodName(m) << ": " << c << '\n';
  out << "  numbers changed from the corpus: " << changed << '\n';
  if (bukhari) out << "  lone corpus slips corrected: " << typos << "\n  rows holding a range of numbers: " << ranges << '\n';
  out << "  rows sharing a number with the row before: " << shared << '\n';
  if (!bukhari) out << "  numbers whose first report the corpus lacks (the next report stands for them): " << promoted << '\n';
  out << "  numbers of the edition not matched by any row: " << holesLeft << '\n';
  out << "  rows left unaligned: " << unaligned.size() << '\n';
  // Each unaligned row is listed with its place, its corpus and final numbers, and the first 60
  // units of its normalized text.
  for (int i : unaligned)
    out << "    " << rows[i].hadith->file << ':' << rows[i].hadith->line << " corpus " << rows[i].corpusNumber << " -> "
        << finalNumber[i] << ": " << utf16Prefix(normalizeArabic(rows[i].hadith->sanad + ' ' + rows[i].hadith->matn), 60)
        << '\n';
  report.count(std::string(name) + " numbers changed", changed);
  report.count(std::string(name) + " unaligned", static_cast<long long>(unaligned.size()));
}

}  // namespace nurvel::builder
