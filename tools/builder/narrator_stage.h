#pragma once
// Loads the narrators: every numbered entry of Ibn Hajar's Taqrib al-Tahdhib (men and
// women), the Prophet ﷺ and the three compilers, with biographies from Tahdhib al-Tahdhib
// where an entry joins reliably. Ids: see narrator_ids.h.
//
// Also fills the auxiliary tables that the isnad stage resolves chains with; they are
// dropped before the database is finalised:
//   narrator_sigla(narrator_id, sigla)          the raw book sigla of the Taqrib entry
//   narrator_names(narrator_id, name_norm, kind) folded names; kind is 'full', 'display',
//                                               'kunya', 'nasab', 'shuhra', 'alias' or 'known'
//                                               (the reviewed table's names, for search only)
//   narrator_tahdhib(narrator_id, teachers_text, students_text)
//                                               the "روى عن ..." and "وعنه ..." parts
#include <string>

#include "build_report.h"
#include "sqlite_handle.h"

namespace nurvel::builder {

// `knownNamesPath`: the reviewed table of known names (empty: none). With
// `knownNamesMustMatch` a row that names no narrator fails the build; a sample build from
// our fixtures, which hold a few narrators only, passes false.
void loadNarrators(const std::string& dataDir, SqliteDb& db, BuildReport& report, const std::string& knownNamesPath = {},
                   bool knownNamesMustMatch = true);

}  // namespace nurvel::builder
