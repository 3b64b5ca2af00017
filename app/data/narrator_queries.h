#pragma once
// Narrators, their hadiths, teachers and students, and the stored isnad trees.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "data/hadith_queries.h"
#include "data/isnad_tree_decoder.h"
#include "data/models.h"
#include "data/statement_cache.h"

namespace nurvel {

class NarratorQueries {
 public:
  static constexpr std::int64_t kListLimit = 100;
  static constexpr std::int64_t kRelationLimit = 40;
  static constexpr std::int64_t kHadithLimit = 80;

  NarratorQueries(StatementCache& cache, const NarratorSummaries& narrators) : cache_(cache), narrators_(narrators) {}

  // Reads the id, name, tabaqa, death and tier of every narrator (the summary cache).
  static NarratorSummaries loadSummaries(StatementCache& cache);

  // An empty tier behaves as no tier; an empty query lists the most prolific narrators. The
  // matches come in the order of how well a name answers the words typed, the hadith count
  // breaking ties.
  std::vector<NarratorRecord> search(const std::string& query, const std::optional<std::string>& gradeTier);
  std::optional<NarratorRecord> byId(std::int64_t id);
  // al-Dhahabi's entry for the narrator in al-Kashif, when one was matched to him.
  std::optional<DhahabiVerdict> dhahabi(std::int64_t narratorId);
  std::vector<HadithRecord> hadiths(std::int64_t narratorId, std::optional<std::int64_t> collectionId);
  // Per collection, by collection id, zero counts left out. A database whose per-collection
  // table has no row for the narrator gives the counts of the first three collections from
  // the narrator's own columns.
  std::vector<NarratorCollectionCount> collectionCounts(std::int64_t narratorId);
  std::vector<NarratorRelation> teachers(std::int64_t narratorId);
  std::vector<NarratorRelation> students(std::int64_t narratorId);
  // How many narrators took from this one and in how many chains in all (the whole count, not
  // the first kRelationLimit): for the Prophet, the reports that end with him.
  NarratorReach reach(std::int64_t narratorId);
  // Throws IsnadTreeFormatError when the stored JSON breaks the tree format.
  std::optional<IsnadTree> isnadTree(std::int64_t hadithId);

 private:
  // The matches of `expression`, the names that answer `query` best first (narrator_ranking.h),
  // then the most hadiths; at most kListLimit.
  std::vector<NarratorRecord> executeFts(const std::string& expression, const std::optional<std::string>& gradeTier,
                                         const std::string& query, bool prefix);
  std::vector<NarratorRelation> relations(std::string_view sql, std::int64_t narratorId);

  StatementCache& cache_;
  const NarratorSummaries& narrators_;
};

}  // namespace nurvel
