#pragma once
// The four Sunan and the Muwatta. Two editions meet here: the LK corpus, which splits sanad
// from matn and names the babs but numbers its rows by a running index, and the numbered
// edition (fawaz-hadith-api), which carries the standard numbers students cite and the verdicts
// of named scholars but no split and no babs. Rows are aligned by their text; where only one
// side has a row it is kept (Ibn Majah's muqaddima is only in the corpus, a few hundred
// reports only in the numbered edition), and a whole text is split by its opening chain.
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "build_report.h"
#include "lk_corpus.h"
#include "stage_types.h"

namespace nurvel::builder {

struct SunanReferenceRow {
  std::string number;  // "2516", "391.2"
  std::string text;    // sanad and matn in one
  int section = 0;     // the kitab
  std::vector<std::pair<std::string, std::string>> grades;  // (scholar, verdict) in the source's words
};

struct SunanReference {
  std::vector<SunanReferenceRow> rows;     // reading order
  std::map<int, std::string> sectionTitles;  // kitab titles in Arabic
  long firstNumber = 0;                    // the smallest whole number the edition holds
};

// Reads ara-<book>.sqlite. Throws std::runtime_error when it cannot be read or holds nothing.
SunanReference loadSunanReference(const std::string& sqlitePath);

// The numbered edition's Arabic titles of the Muwatta's books are machine translations of its
// English ones ("المرسوم" for كتاب القدر); the titles of the printed Muwatta replace them,
// book by book, while the edition has its 61 books.
void useMuwattaKitabTitles(SunanReference& reference, BuildReport& report);

// "391.2" -> "391.2", 2516.0 -> "2516".
std::string editionNumberLabel(double number);

// Splits a whole text at the end of its opening chain ("حدثنا … عن أنس قال" | "…"). A
// text with no recognisable chain stays whole in the matn.
std::pair<std::string, std::string> splitWholeText(const std::string& text);

// Merges the corpus books (may be empty: the Muwatta has no corpus files) with the numbered
// edition into the books that are written, each row numbered and carrying its verdicts.
std::vector<BookInput> mergeSunan(std::vector<LkBook>& corpus, const SunanReference& reference,
                                  const std::string& name, BuildReport& report);

}  // namespace nurvel::builder
