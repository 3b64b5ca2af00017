#pragma once
// The isnad stage of the database builder. Runs after the hadiths and narrators are loaded
// (with the auxiliary tables narrator_sigla, narrator_names and, when present,
// narrator_tahdhib) and fills narrator_hadiths, isnad_edges, hadith_isnad_trees,
// hadiths.primary_companion_id and the narrators' hadith counts. Prints a quality report.
#include <sqlite3.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace nurvel::isnad {

void buildIsnadTables(sqlite3* db, std::ostream& report);

// Prints, for the given hadith ids of Bukhari and Muslim, how each sanad was parsed and what
// every mention resolved to, with the candidates left when it did not. For working on the
// parser and resolver; writes nothing.
void explainHadiths(sqlite3* db, const std::vector<std::int64_t>& hadithIds, std::ostream& out);

// Prints the companion each Riyad al-Salihin style lead-in ("وعن أبي هريرة رضي الله عنه")
// resolves to, with the candidates when it does not.
void explainLeadIns(sqlite3* db, const std::vector<std::string>& texts, std::ostream& out);

}  // namespace nurvel::isnad
