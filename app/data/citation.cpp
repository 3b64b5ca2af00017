#include "data/citation.h"

#include <string_view>

namespace nurvel {
namespace {

constexpr std::string_view kOpenQuote = "«";
constexpr std::string_view kCloseQuote = "»";

bool startsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

bool isSpace(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; }

std::string trimmedSpace(std::string_view text) {
  while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
  return std::string(text);
}

// Also drops the comma, full stop or colon that the sources leave at the end of a heading, so
// that joining the parts with "، " never doubles a separator.
std::string trimmed(std::string_view text) {
  static constexpr std::string_view kTrailing[] = {"،", ".", ":", "؛"};
  while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
  bool changed = true;
  while (changed && !text.empty()) {
    changed = false;
    while (!text.empty() && isSpace(text.back())) {
      text.remove_suffix(1);
      changed = true;
    }
    for (std::string_view mark : kTrailing) {
      if (text.size() >= mark.size() && text.substr(text.size() - mark.size()) == mark) {
        text.remove_suffix(mark.size());
        changed = true;
      }
    }
  }
  return std::string(text);
}

// A matn that already carries its own guillemets (al-Nawawi quotes the Prophet's words inside
// the report) is given as it is: wrapping it again would nest the marks.
std::string quotedMatn(const std::string& matn) {
  if (matn.find(kOpenQuote) != std::string::npos || matn.find(kCloseQuote) != std::string::npos) return matn;
  return std::string(kOpenQuote) + matn + std::string(kCloseQuote);
}

std::string attribution(const HadithRecord& record) {
  switch (record.collectionId) {
    case 1: return "رواه البخاري في صحيحه";
    case 2: return "رواه مسلم في صحيحه";
    case 3: return "أورده النووي في رياض الصالحين";
    case 4: return "رواه أبو داود في سننه";
    case 5: return "رواه الترمذي في جامعه";
    case 6: return "رواه النسائي في سننه";
    case 7: return "رواه ابن ماجه في سننه";
    case 8: return "رواه مالك في الموطأ";
    default: return "في " + record.collectionTitleAr;
  }
}

// After "عن" a name that begins with أبو takes the genitive أبي (عن أبي هريرة).
std::string afterAn(const std::string& name) {
  if (startsWith(name, "أبو ")) return "أبي " + name.substr(std::string_view("أبو ").size());
  return name;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The number as the printed edition gives it: Muslim's second chain under 36 ("36.2") and a
// follow-up row ("1209 تابع") are cited as 36 and 1209, the number a reader finds in the book.
std::string printedNumber(const std::string& number) {
  if (number.empty() || !isDigit(number.front())) return number;
  std::size_t end = 0;
  while (end < number.size() && (isDigit(number[end]) || number[end] == '-')) ++end;
  return number.substr(0, end);
}

// "كذا في طبعة …" labels what an edition prints, not a scholar who said it.
constexpr std::string_view kEditionLabel = "كذا في ";

}  // namespace

std::string citationReference(const HadithRecord& record) {
  std::string line = attribution(record);
  const std::string book = trimmed(record.bookTitleAr);
  if (!book.empty()) line += "، " + book;
  if (record.babAr) {
    const std::string bab = trimmed(*record.babAr);
    if (!bab.empty()) line += "، " + (startsWith(bab, "باب") ? bab : "باب " + bab);
  }
  const std::string number = trimmed(record.hadithNumber);
  if (!number.empty()) {
    // Numbers such as "مقدمة 3" name their own series; only plain numbers take "رقم".
    line += "، " + (isDigit(number.front()) ? "رقم " + printedNumber(number) : number);
  }
  if (record.primaryCompanionNameAr) {
    const std::string companion = trimmed(*record.primaryCompanionNameAr);
    if (!companion.empty()) line += "، عن " + afterAn(companion);
  }
  return line;
}

std::string verdictsLine(const std::vector<HadithGrade>& grades) {
  std::string line;
  for (const HadithGrade& g : grades) {
    const std::string scholar = trimmed(g.scholarAr);
    const std::string grade = trimmedSpace(g.gradeAr);
    if (scholar.empty() || grade.empty()) continue;
    if (startsWith(scholar, kEditionLabel))
      line += (line.empty() ? "في " : "، وفي ") + scholar.substr(kEditionLabel.size()) + ": " + grade;
    else
      line += (line.empty() ? "قال " : "، وقال ") + scholar + ": " + grade;
  }
  return line;
}

std::string formatCitation(const HadithRecord& record, CitationOptions options,
                           const std::vector<HadithGrade>& grades) {
  const std::string matn = trimmedSpace(record.matnAr);
  const std::string sanad = trimmedSpace(record.sanadAr);
  std::string text;
  if (matn.empty()) {
    // About five hundred rows are a chain alone ("… مثله"): the chain is what there is to cite.
    text = sanad;
  } else if (options.includeSanad && !sanad.empty()) {
    text = sanad + "\n" + quotedMatn(matn);
  } else {
    text = quotedMatn(matn);
  }
  std::string out = text.empty() ? "" : text + "\n";
  out += citationReference(record);
  if (record.collectionId == 3 && record.sourceCitationAr) {
    const std::string takhrij = trimmedSpace(*record.sourceCitationAr);
    if (!takhrij.empty()) out += "\nقال النووي: " + takhrij;
  }
  const std::string verdicts =
      grades.empty() && record.leadGrade ? verdictsLine({*record.leadGrade}) : verdictsLine(grades);
  if (!verdicts.empty()) out += "\n" + verdicts;
  return out;
}

}  // namespace nurvel
