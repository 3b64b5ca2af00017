#pragma once
// The gharib lexicons: al-Nihaya of Ibn al-Athir (dictionary 1, "nihaya") and al-Majmu'
// al-Mughith of Abu Musa al-Madini (dictionary 2, "mughith"), one entry per root headword.
#include <string>
#include <vector>

#include "build_report.h"
#include "sqlite_handle.h"

namespace nurvel::builder {

struct LexiconEntry {
  std::string letterAr;    // one of the 28 canonical letters where it belongs
  std::string headwordAr;  // the headword as printed, vocalised where the edition is
  std::string rootAr;      // the headword without diacritics
  std::string definitionAr;
  std::size_t line = 0;
};

// The canonical letter an Arabic root is filed under ("أبر" -> "أ", "وجد" -> "و").
std::string canonicalLetterOf(const std::string& root);

// al-Nihaya, Shamela export: roots are title spans of the form "(أَبَدَ)".
std::vector<LexiconEntry> parseNihaya(const std::string& text, const std::string& fileLabel, BuildReport& report);
// al-Majmu' al-Mughith, OpenITI mARkdown: roots are "### ||| AUTO (أبر)" headings.
std::vector<LexiconEntry> parseMughith(const std::string& text, const std::string& fileLabel, BuildReport& report);

void loadLexicons(const std::string& dataDir, SqliteDb& db, BuildReport& report);

}  // namespace nurvel::builder
