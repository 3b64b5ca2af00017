#pragma once
// Riyad al-Salihin: the kitab/bab structure and numbering from the tagged OpenITI text,
// the vocalised text from al-Fahl's edition, joined by hadith number.
#include <string>
#include <vector>

#include "build_report.h"
#include "sqlite_handle.h"
#include "stage_types.h"

namespace nurvel::builder {

std::vector<BookInput> loadRiyadBooks(const std::string& dataDir, BuildReport& report);

// Sets linked_sahih_hadith_id of the Riyad rows (ids already assigned in `books`).
void linkRiyad(SqliteDb& db, const std::vector<BookInput>& books, BuildReport& report);

}  // namespace nurvel::builder
