#pragma once
// The hadith, collection and book queries, and the one reading of a hadith row that every
// query returning hadiths shares.
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "data/models.h"
#include "data/statement_cache.h"

namespace nurvel {

using NarratorSummaries = std::unordered_map<std::int64_t, NarratorSummary>;

// The columns every hadith query selects (as h, c, b and g), read by name by mapHadithRow.
extern const char* const kHadithSelect;
// Joins the collection (c) and book (b) of the hadith row h, and its lead verdict (g) if any.
extern const char* const kHadithJoins;

// Builds the record of the current row; the companion's name comes from `narrators`.
HadithRecord mapHadithRow(const sqlite::Statement& row, const NarratorSummaries& narrators);

class HadithQueries {
 public:
  static constexpr std::int64_t kSearchLimit = 60;
  static constexpr std::int64_t kBookPageSize = 60;
  // A query whose last word is shorter than this ranks only the first kShortQueryCandidates
  // matches of the index instead of all of them.
  static constexpr std::size_t kFullRankingMinLetters = 3;
  static constexpr std::int64_t kShortQueryCandidates = 4000;

  // `rankedLists`: the file holds the ranked lists of frequent searches (hadith_ranked_lists).
  HadithQueries(StatementCache& cache, const NarratorSummaries& narrators, bool rankedLists)
      : cache_(cache), narrators_(narrators), rankedLists_(rankedLists) {}

  // `gradeClass` keeps the hadiths whose lead verdict is of that class.
  std::vector<HadithRecord> search(const std::string& query, std::optional<std::int64_t> collectionId,
                                   const std::optional<std::string>& gradeClass = std::nullopt);
  std::vector<HadithRecord> byBook(std::int64_t bookId, std::int64_t offset);
  std::optional<HadithRecord> byId(std::int64_t id);
  std::optional<HadithRecord> byCollectionAndNumber(std::int64_t collectionId, const std::string& number);
  // The hadith just before (step < 0) or after (step > 0) hadith `id` in its collection's
  // reading order; none at either end of the collection or for an unknown id.
  std::optional<HadithRecord> adjacent(std::int64_t id, int step);
  // In how many hadith texts one word occurs (folded with normalizeArabic, as a whole word);
  // 0 for text that folds to nothing or to more than one word.
  std::int64_t countWithWord(const std::string& word);
  std::vector<HadithRecord> byIds(const std::vector<std::int64_t>& ids);
  std::vector<BookInfo> books(std::int64_t collectionId);
  std::vector<CollectionInfo> collections();
  // The named verdicts on a hadith, in the order its page lists them.
  std::vector<HadithGrade> grades(std::int64_t hadithId);
  std::optional<HadithComment> comment(std::int64_t hadithId);

 private:
  std::vector<HadithRecord> executeFts(const std::string& expression, std::optional<std::int64_t> collectionId,
                                       const std::optional<std::string>& gradeClass);
  std::vector<HadithRecord> readAll(sqlite::Statement& stmt) const;
  // As readAll, for a statement with joined_complete: none when a row lacks its hadith,
  // collection or book.
  std::optional<std::vector<HadithRecord>> readComplete(sqlite::Statement& stmt) const;
  std::vector<HadithRecord> executeShortFts(const std::string& expression, std::optional<std::int64_t> collectionId,
                                            const std::optional<std::string>& gradeClass);
  static bool rankedWithinCandidates(const std::string& expression);
  // The search's ranked list written with the database, if it has one in this scope (0: all
  // collections).
  std::optional<std::vector<HadithRecord>> fromRankedList(const std::string& expression, std::int64_t scope);

  StatementCache& cache_;
  const NarratorSummaries& narrators_;
  bool rankedLists_;
};

}  // namespace nurvel
