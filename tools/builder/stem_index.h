#pragma once
// The stem indexes of the tolerant search tier: each hadith's matn and each lexicon entry
// reduced to stem keys (core/arabic_stem.h), and the stems too frequent to tell hadiths apart.
#include "build_report.h"
#include "sqlite_handle.h"

namespace nurvel::builder {

// Fills hadiths_stem_fts, dictionary_stem_fts and common_stems from the loaded rows.
void fillStemIndexes(SqliteDb& db, BuildReport& report);

}  // namespace nurvel::builder
