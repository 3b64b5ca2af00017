#pragma once
// Loads al-Dhahabi's al-Kashif into the database being built: each entry matched to a Taqrib
// narrator (kashif.h) gets his words in `narrator_kashif`, and his teachers and students, as
// al-Kashif names them, in the auxiliary table `narrator_kashif_links` (narrator_id, role
// 'teacher' or 'student', name_norm) that KashifIndex reads while chains are resolved.
#include <string>
#include <vector>

#include "build_report.h"
#include "sqlite_handle.h"
#include "taqrib.h"

namespace nurvel::builder {

// Without the Kashif file the tables stay empty and the report says so.
void loadKashif(const std::string& dataDir, SqliteDb& db, BuildReport& report, const std::vector<TaqribEntry>& taqrib);

}  // namespace nurvel::builder
