#include "sunan.h"

#include <cmath>
#include <cstdio>
#include <set>
#include <stdexcept>

#include "core/arabic_norm.h"
#include "grades.h"
#include "split_repair.h"
#include "sqlite_handle.h"
#include "text_align.h"
#include "standard_numbers.h"
#include "text_util.h"

namespace nurvel::builder {
namespace {

long wholeNumber(const std::string& label) {
  long n = 0;
  for (char c : label) {
    if (c < '0' || c > '9') break;
    n = n * 10 + (c - '0');
  }
  return n;
}

// The class of the corpus' one-word grades ("صحيح", "حسن صحيح", "ضعيف الإسناد").
std::string corpusGradeClass(const std::string& grade) {
  const std::string g = normalizeArabic(grade);
  if (startsWith(g, "حسن صحيح") || startsWith(g, "صحيح")) return "sahih";
  if (startsWith(g, "حسن")) return "hasan";
  if (startsWith(g, "ضعيف") || startsWith(g, "منكر") || startsWith(g, "شاذ")) return "daif";
  if (startsWith(g, "موضوع")) return "mawdu";
  return "other";
}

// The chain reader stops before a last narrator who is followed by the report itself ("عن
// جابر أن النبي …"); the corpus ends the sanad on that name and opens the matn with "أن" or
// "قال", and the whole texts are split the same way.
std::pair<std::string, std::string> withCompanion(const std::string& sanad, const std::string& matn) {
  std::vector<std::string> words = splitSpaces(matn);
  constexpr std::size_t kMaxName = 7;
  if (words.size() < 3 || normalizeArabic(words[0]) != "عن") return {sanad, matn};
  static const std::set<std::string> kReportOpeners = {"ان", "انه", "انها", "قال", "قالت", "يقول"};
  for (std::size_t k = 2; k < words.size() && k <= kMaxName; ++k) {
    std::vector<std::string> f = splitSpaces(normalizeArabic(words[k]));
    if (f.empty()) continue;
    if (f[0] == "عن" || f[0] == "حدثنا" || f[0] == "النبي" || f[0] == "رسول") break;
    if (kReportOpeners.count(f[0]))
      return {collapseSpaces(sanad + ' ' + joinWords(words, 0, k)), joinWords(words, k, words.size())};
  }
  return {sanad, matn};
}

}  // namespace

std::string editionNumberLabel(double number) {
  if (std::floor(number) == number) return std::to_string(static_cast<long long>(number));
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.6g", number);
  return buf;
}

SunanReference loadSunanReference(const std::string& sqlitePath) {
  SqliteDb db(sqlitePath, SqliteDb::Mode::ReadOnly);
  SunanReference ref;
  {
    SqliteStmt st(db.handle(), "SELECT id, section_name_native FROM sections ORDER BY id");
    while (st.step()) ref.sectionTitles[static_cast<int>(st.columnInt(0))] = collapseSpaces(st.columnText(1));
  }
  std::map<std::int64_t, std::size_t> rowOfId;
  {
    SqliteStmt st(db.handle(), "SELECT id, hadith_number, text, section_id FROM hadiths ORDER BY id");
    while (st.step()) {
      SunanReferenceRow r;
      const double n = st.columnDouble(1);
      if (!(n > 0)) continue;
      r.number = editionNumberLabel(n);
      // A number listed without its text stays as a hole a corpus row may fill by position.
      r.text = collapseSpaces(st.columnText(2));
      r.section = static_cast<int>(st.columnInt(3));
      const long whole = static_cast<long>(n);
      if (ref.firstNumber == 0 || whole < ref.firstNumber) ref.firstNumber = whole;
      rowOfId[st.columnInt(0)] = ref.rows.size();
      ref.rows.push_back(std::move(r));
    }
  }
  {
    SqliteStmt st(db.handle(), "SELECT hadith_id, scholar_name, grade FROM grades ORDER BY id");
    while (st.step()) {
      auto it = rowOfId.find(st.columnInt(0));
      std::string scholar = collapseSpaces(st.columnText(1)), grade = collapseSpaces(st.columnText(2));
      if (it == rowOfId.end() || scholar.empty() || grade.empty()) continue;
      ref.rows[it->second].grades.emplace_back(std::move(scholar), std::move(grade));
    }
  }
  if (ref.rows.empty()) throw std::runtime_error(sqlitePath + ": no numbered hadith");
  return ref;
}

std::pair<std::string, std::string> splitWholeText(const std::string& text) {
  const std::string whole = collapseSpaces(text);
  auto firstWord = [](const std::string& t) {
    std::size_t space = t.find(' ');
    return space == std::string::npos ? std::string() : normalizeArabic(t.substr(0, space));
  };
  auto attempt = [&](const std::string& t) -> std::optional<std::pair<std::string, std::string>> {
    SplitRepair s = repairSanadMatnSplit("", t);
    if (s.changed) return withCompanion(s.sanad, s.matn);
    // The Muwatta leaves out its transmitter: "وحدثني عن مالك، عن نافع …". Read the chain
    // as if he were named, then put the words back as they stand.
    std::size_t space = t.find(' ');
    std::size_t second = space == std::string::npos ? std::string::npos : t.find(' ', space + 1);
    if (second != std::string::npos && normalizeArabic(t.substr(space + 1, second - space - 1)) == "عن") {
      const std::string head = t.substr(0, second + 1);
      const std::string probe = "حدثني " + t.substr(head.size());
      SplitRepair p = repairSanadMatnSplit("", probe);
      if (p.changed && p.sanad.size() > std::string("حدثني ").size())
        return withCompanion(collapseSpaces(head + p.sanad.substr(std::string("حدثني ").size())), p.matn);
    }
    return std::nullopt;
  };
  if (auto r = attempt(whole)) return *r;
  // "قال حدثني يحيى …": the chain starts after the transmitter's "قال".
  std::size_t space = whole.find(' ');
  if (space != std::string::npos && firstWord(whole) == "قال")
    if (auto r = attempt(whole.substr(space + 1))) return {whole.substr(0, space) + ' ' + r->first, r->second};
  return {std::string(), whole};
}

void useMuwattaKitabTitles(SunanReference& reference, BuildReport& report) {
  // Yahya b. Yahya al-Laythi's recension in 'Abd al-Baqi's order of the books.
  static const char* const kTitles[] = {
      "كتاب وقوت الصلاة", "كتاب الطهارة", "كتاب الصلاة", "كتاب السهو", "كتاب الجمعة", "كتاب الصلاة في رمضان",
      "كتاب صلاة الليل", "كتاب صلاة الجماعة", "كتاب قصر الصلاة في السفر", "كتاب العيدين", "كتاب صلاة الخوف",
      "كتاب صلاة الكسوف", "كتاب الاستسقاء", "كتاب القبلة", "كتاب القرآن", "كتاب الجنائز", "كتاب الزكاة",
      "كتاب الصيام", "كتاب الاعتكاف", "كتاب الحج", "كتاب الجهاد", "كتاب النذور والأيمان", "كتاب الضحايا",
      "كتاب الذبائح", "كتاب الصيد", "كتاب العقيقة", "كتاب الفرائض", "كتاب النكاح", "كتاب الطلاق", "كتاب الرضاع",
      "كتاب البيوع", "كتاب القراض", "كتاب المساقاة", "كتاب كراء الأرض", "كتاب الشفعة", "كتاب الأقضية",
      "كتاب الوصية", "كتاب العتق والولاء", "كتاب المكاتب", "كتاب المدبر", "كتاب الحدود", "كتاب الأشربة",
      "كتاب العقول", "كتاب القسامة", "كتاب الجامع", "كتاب القدر", "كتاب حسن الخلق", "كتاب اللباس",
      "كتاب صفة النبي صلى الله عليه وسلم", "كتاب العين", "كتاب الشعر", "كتاب الرؤيا", "كتاب السلام",
      "كتاب الاستئذان", "كتاب البيعة", "كتاب الكلام", "كتاب جهنم", "كتاب الصدقة", "كتاب العلم",
      "كتاب دعوة المظلوم", "كتاب أسماء النبي صلى الله عليه وسلم"};
  constexpr int kCount = sizeof kTitles / sizeof kTitles[0];
  auto& out = report.section("Muwatta books");
  if (static_cast<int>(reference.sectionTitles.size()) != kCount || reference.sectionTitles.begin()->first != 1 ||
      reference.sectionTitles.rbegin()->first != kCount) {
    out << "  the edition does not have the 61 books numbered 1-61: its own titles kept\n";
    return;
  }
  for (int i = 1; i <= kCount; ++i) reference.sectionTitles[i] = kTitles[i - 1];
  out << "  titles of the printed Muwatta used for its " << kCount << " books\n";
}

std::vector<BookInput> mergeSunan(std::vector<LkBook>& corpus, const SunanReference& reference,
                                  const std::string& name, BuildReport& report) {
  struct RowAt {
    std::size_t book, index;
  };
  std::vector<RowAt> rows;
  std::vector<AlignText> rowTexts;
  for (std::size_t b = 0; b < corpus.size(); ++b)
    for (std::size_t i = 0; i < corpus[b].hadiths.size(); ++i) {
      rows.push_back({b, i});
      const LkHadith& h = corpus[b].hadiths[i];
      // Before the edition's first number (Ibn Majah's muqaddima) the edition has nothing to
      // match: a row there would only find a repeat of its text later in the book.
      rowTexts.push_back(wholeNumber(h.number) < reference.firstNumber
                             ? AlignText{}
                             : makeAlignText(normalizeArabic(h.sanad + ' ' + h.matn)));
    }
  std::vector<AlignText> refTexts;
  refTexts.reserve(reference.rows.size());
  for (const SunanReferenceRow& r : reference.rows) refTexts.push_back(makeAlignText(normalizeArabic(r.text)));
  Alignment al = alignTexts(rowTexts, refTexts);

  std::vector<char> used(reference.rows.size(), 0);
  for (int t : al.target)
    if (t >= 0) used[static_cast<std::size_t>(t)] = 1;
  auto freeHole = [&](long t) {
    return t >= 0 && t < static_cast<long>(reference.rows.size()) && !used[static_cast<std::size_t>(t)] &&
           refTexts[static_cast<std::size_t>(t)].words == 0;
  };
  const int n = static_cast<int>(rows.size());
  // Where the edition lists numbers without their text, the corpus rows that the text
  // alignment left on a neighbour or unplaced are those numbers: rows after one sharing its
  // target take the holes after it, and unplaced rows between two placed ones the holes
  // between them, in order.
  long holesFilled = 0;
  for (int i = 0; i < n;) {
    int j = i;
    while (j + 1 < n && al.target[i] >= 0 && al.target[j + 1] == al.target[i]) ++j;
    for (int k = i + 1; k <= j && freeHole(al.target[k - 1] + 1); ++k) {
      al.target[k] = al.target[k - 1] + 1;
      al.method[k] = AlignMethod::Gap;
      used[static_cast<std::size_t>(al.target[k])] = 1;
      ++holesFilled;
    }
    i = j + 1;
  }
  for (int i = 0; i < n;) {
    if (al.target[i] >= 0) {
      ++i;
      continue;
    }
    int j = i;
    while (j + 1 < n && al.target[j + 1] < 0) ++j;
    const long lo = i > 0 ? al.target[i - 1] : -1;
    const long hi = j + 1 < n ? al.target[j + 1] : static_cast<long>(reference.rows.size());
    int k = i;
    for (long t = lo + 1; t < hi && k <= j && lo >= -1 && hi > lo; ++t)
      if (freeHole(t)) {
        al.target[k] = static_cast<int>(t);
        al.method[k] = AlignMethod::Gap;
        used[static_cast<std::size_t>(t)] = 1;
        ++holesFilled;
        ++k;
      }
    i = j + 1;
  }

  std::vector<BookInput> out;
  std::map<AlignMethod, long> byMethod;
  long shared = 0, corpusOnlyKept = 0, corpusOnlyFollowing = 0, editionOnly = 0, unsplit = 0;
  std::map<std::string, std::pair<long, long>> gradeAgreement;
  std::vector<std::string> leftOut;

  long holesLeft = 0;
  std::string emptyNumbers;
  auto editionRow = [&](std::size_t t, const std::string& bab) -> std::optional<HadithInput> {
    const SunanReferenceRow& r = reference.rows[t];
    if (r.text.empty()) {
      ++holesLeft;
      emptyNumbers += (emptyNumbers.empty() ? "" : " ") + r.number;
      return std::nullopt;
    }
    HadithInput h;
    h.number = r.number;
    auto [sanad, matn] = splitWholeText(r.text);
    if (sanad.empty()) ++unsplit;
    h.sanad = std::move(sanad);
    h.matn = std::move(matn);
    if (!bab.empty()) h.bab = bab;
    h.grades = r.grades;
    h.file = name + " numbered edition";
    h.line = t + 1;
    ++editionOnly;
    return h;
  };

  if (corpus.empty()) {
    // The numbered edition alone: its sections are the books.
    for (std::size_t t = 0; t < reference.rows.size(); ++t) {
      const SunanReferenceRow& r = reference.rows[t];
      if (out.empty() || out.back().bookNumber != r.section) {
        BookInput b;
        b.bookNumber = r.section;
        auto title = reference.sectionTitles.find(r.section);
        b.titleAr = title != reference.sectionTitles.end() && !title->second.empty() ? title->second
                                                                                     : "كتاب " + std::to_string(r.section);
        out.push_back(std::move(b));
      }
      if (auto h = editionRow(t, "")) {
        out.back().hadiths.push_back(std::move(*h));
        --editionOnly;
      }
    }
  } else {
    std::size_t nextRef = 0;  // the first edition row not yet written or passed
    std::string lastLabel;
    int lastTarget = -1;
    for (std::size_t k = 0; k < rows.size(); ++k) {
      LkBook& lb = corpus[rows[k].book];
      if (out.empty() || out.back().bookNumber != lb.number) {
        BookInput b;
        b.bookNumber = lb.number;
        b.titleAr = lb.titleAr;
        out.push_back(std::move(b));
      }
      BookInput& book = out.back();
      LkHadith& lk = lb.hadiths[rows[k].index];
      const int t = al.target[k];
      ++byMethod[al.method[k]];
      if (t >= 0 && al.method[k] != AlignMethod::OutOfOrder && static_cast<std::size_t>(t) > nextRef) {
        // Reports only the numbered edition has, in the place it gives them: inside this
        // book when they stand between two rows of it, with the bab they share.
        const std::string bab =
            !book.hadiths.empty() && book.hadiths.back().bab && *book.hadiths.back().bab == lk.bab ? lk.bab : "";
        for (std::size_t s = nextRef; s < static_cast<std::size_t>(t); ++s)
          if (!used[s]) {
            used[s] = 1;
            if (auto h = editionRow(s, bab)) book.hadiths.push_back(std::move(*h));
          }
      }
      HadithInput h;
      h.sanad = std::move(lk.sanad);
      h.matn = std::move(lk.matn);
      if (!lk.bab.empty()) h.bab = lk.bab;
      if (!lk.comment.empty()) h.comment = std::move(lk.comment);
      h.file = lk.file;
      h.line = lk.line;
      if (t >= 0) {
        const SunanReferenceRow& r = reference.rows[static_cast<std::size_t>(t)];
        h.number = r.number;
        h.grades = r.grades;
        if (t == lastTarget) {
          ++shared;
          report.warning(lk.file, lk.line, name + " row shares its standard number with the row before", r.number);
        }
        if (al.method[k] != AlignMethod::OutOfOrder) {
          nextRef = std::max(nextRef, static_cast<std::size_t>(t) + 1);
          lastLabel = r.number;
        }
        // How often the corpus' unnamed grade says what each scholar says, to tell whose it is.
        if (!lk.grade.empty())
          for (const auto& [scholar, grade] : r.grades) {
            auto& [agree, compared] = gradeAgreement[scholar];
            ++compared;
            if (translateGrade(grade).gradeClass == corpusGradeClass(lk.grade)) ++agree;
          }
      } else if (lastLabel.empty() || wholeNumber(lk.number) < reference.firstNumber) {
        // Before the edition's first number (Ibn Majah's muqaddima, 1-266): the corpus'
        // running index is the standard numbering there.
        h.number = lk.number;
        ++corpusOnlyKept;
      } else {
        h.number = followUpNumber(lastLabel);
        ++corpusOnlyFollowing;
        leftOut.push_back(lk.file + ":" + std::to_string(lk.line) + " corpus " + lk.number + " -> " + h.number + ": " +
                          std::string(utf16Prefix(normalizeArabic(h.sanad + ' ' + h.matn), 60)));
      }
      lastTarget = t;
      book.hadiths.push_back(std::move(h));
    }
    for (std::size_t s = nextRef; s < reference.rows.size(); ++s)
      if (!used[s]) {
        used[s] = 1;
        if (auto h = editionRow(s, "")) out.back().hadiths.push_back(std::move(*h));
      }
    // Edition rows left behind an out-of-order match are written at the end of the last book
    // above rather than lost; count what is still unused (none is expected).
    for (std::size_t s = 0; s < reference.rows.size(); ++s)
      if (!used[s]) {
        used[s] = 1;
        auto h = editionRow(s, "");
        if (!h) continue;
        out.back().hadiths.push_back(std::move(*h));
        report.warning(name + " numbered edition", s + 1, "edition row written at the end: its place was passed",
                       reference.rows[s].number);
      }
  }

  long graded = 0;
  for (const BookInput& b : out)
    for (const HadithInput& h : b.hadiths)
      if (!h.grades.empty()) ++graded;
  long total = 0;
  for (const BookInput& b : out) total += static_cast<long>(b.hadiths.size());
  auto& o = report.section(name + " standard numbers");
  o << "  corpus rows: " << rows.size() << ", numbered edition rows: " << reference.rows.size()
    << ", rows written: " << total << " in " << out.size() << " books\n";
  for (const auto& [m, c] : byMethod) o << "  aligned by " << alignMethodName(m) << ": " << c << '\n';
  o << "  corpus rows sharing an edition row with the row before: " << shared << '\n';
  o << "  corpus rows before the edition's first number, corpus number kept: " << corpusOnlyKept << '\n';
  o << "  corpus rows the edition lacks, filed after the number before them: " << corpusOnlyFollowing << '\n';
  o << "  edition rows the corpus lacks, split by their chain: " << editionOnly << " (no chain found: " << unsplit
    << ")\n";
  o << "  numbers the edition lists without text: filled by corpus rows by position " << holesFilled
    << ", left empty " << holesLeft << (emptyNumbers.empty() ? "" : " (" + emptyNumbers + ")") << '\n';
  o << "  rows with named verdicts: " << graded << '\n';
  for (const auto& [scholar, ac] : gradeAgreement)
    o << "  corpus grade of the same class as " << scholar << "'s verdict: " << ac.first << " of " << ac.second << '\n';
  for (const std::string& l : leftOut) o << "    " << l << '\n';
  report.count(name + " rows", total);
  return out;
}

}  // namespace nurvel::builder
