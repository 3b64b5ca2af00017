#pragma once
// The gharib lexicons: al-Nihaya of Ibn al-Athir (dictionary 1, "nihaya") and al-Majmu'
// al-Mughith of Abu Musa al-Madini (dictionary 2, "mughith"), one entry per root headword.
#include <string>

#include "build_report.h"
#include "sqlite_handle.h"

namespace nurvel::builder {

void loadLexicons(const std::string& dataDir, SqliteDb& db, BuildReport& report);

}  // namespace nurvel::builder
