#pragma once
// The Sahihs and the four Sunan from the LK hadith corpus: one CSV per book (kitab),
// named ChapterN.csv, with the vocalised isnad and matn already separated.
#include <string>
#include <vector>

#include "build_report.h"

namespace nurvel::builder {

struct LkHadith {
  std::string number;  // cleaned: "1", "3667-3668"
  std::string sanad;
  std::string matn;
  // The bab heading; the corpus writes it only on the first row of a bab, so later rows
  // carry the last heading forward.
  std::string bab;
  // The one grade the Sunan files give, named after no scholar (empty elsewhere).
  std::string grade;
  // al-Tirmidhi's words after the report, where the corpus keeps them apart (Arabic_Comment).
  std::string comment;
  std::string file;
  std::size_t line = 0;
};

struct LkBook {
  int number = 0;  // the corpus' Chapter_Number (Muslim's introduction is 0)
  std::string titleAr;
  std::vector<LkHadith> hadiths;
};

// Parses one corpus CSV file (its whole text). `fileLabel` names it in the report.
// Rows that cannot be used are reported with their line and skipped.
LkBook parseLkBookCsv(const std::string& text, const std::string& fileLabel, BuildReport& report);

// Loads every ChapterN.csv of a collection directory, ordered by N.
std::vector<LkBook> loadLkCollection(const std::string& dir, const std::string& labelPrefix,
                                     BuildReport& report);

}  // namespace nurvel::builder
