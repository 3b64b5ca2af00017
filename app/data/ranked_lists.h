#pragma once
// The ranked lists of the searches that match too many hadiths to rank them all while the user
// types (table hadith_ranked_lists). Written once, when a database is built, by the builder and
// by the benchmarks' generated database alike; read by HadithQueries::search.
#include <cstddef>
#include <cstdint>

struct sqlite3;

namespace nurvel {

// The order of every hadith search: bm25 with the matn weighted above the sanad.
inline constexpr const char* kHadithRankExpr = "bm25(hadiths_fts, 10.0, 1.0)";

struct RankedListLimits {
  // A search gets a list in a scope (all collections, or one) when it matches at least this many
  // hadiths there; fewer are ranked in a few milliseconds.
  std::int64_t minMatches = 4000;
  // Two words are listed together when both are among the most frequent (a whole word first,
  // then a word being typed) and at least this many hadiths hold both: "رسول الله*". Pairs are
  // costly to list, and only such pairs match enough hadiths to be slow.
  std::int64_t minPairMatches = 10000;
  std::size_t pairFirstWords = 64;
  std::size_t pairLastWords = 96;
  // As many as a search shows.
  std::size_t listLength = 60;
};

struct RankedListStats {
  std::size_t lastWords = 0;  // searches of one word being typed that got lists
  std::size_t pairs = 0;      // two-word searches that got lists
  std::size_t lists = 0;      // lists written (one per search and scope)
  std::size_t rows = 0;
};

// Fills hadith_ranked_lists (emptied first) from the complete hadiths and hadiths_fts tables.
// Each list is the first listLength matches of the search's own statement, ordered by bm25 then
// rowid. Throws std::runtime_error when SQLite reports an error.
RankedListStats writeRankedLists(sqlite3* db, const RankedListLimits& limits = {});

}  // namespace nurvel
