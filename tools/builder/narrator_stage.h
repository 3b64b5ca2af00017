#pragma once
// Loads the narrators: every numbered entry of Ibn Hajar's Taqrib al-Tahdhib (men and
// women), the Prophet ﷺ and the three compilers, with biographies from Tahdhib al-Tahdhib
// where an entry joins reliably. Ids: see narrator_ids.h.
//
// Also fills the auxiliary tables that the isnad stage resolves chains with; they are
// dropped before the database is finalised:
//   narrator_sigla(narrator_id, sigla)          the raw book sigla of the Taqrib entry
//   narrator_names(narrator_id, name_norm, kind) folded names; kind is 'full', 'display',
//                                               'kunya', 'nasab', 'shuhra' or 'alias'
//   narrator_tahdhib(narrator_id, teachers_text, students_text)
//                                               the "روى عن ..." and "وعنه ..." parts
#include <string>

#include "build_report.h"
#include "sqlite_handle.h"

namespace nurvel::builder {

void loadNarrators(const std::string& dataDir, SqliteDb& db, BuildReport& report);

}  // namespace nurvel::builder
