#pragma once
// Finding the hadith a reader half remembers: a reference typed as such ("مسلم 1907", "خ 6018",
// a bare number), then the exact results of searchHadiths, then the close matches of the stem
// index; and the other places of the same report ("where else").
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "data/hadith_queries.h"
#include "data/models.h"
#include "data/statement_cache.h"

namespace nurvel {

enum class MatchKind { reference, exact, close };

// "reference", "exact", "close".
const char* matchKindName(MatchKind kind);

struct FoundHadith {
  HadithRecord hadith;
  MatchKind kind = MatchKind::exact;
  // Close matches: the query's telling words (common particles left out) that the hadith
  // holds, of how many, and the stem keys of those words, to highlight them.
  int coveredWords = 0;
  int queryWords = 0;
  std::vector<std::string> matchedKeys;
};

// A query that reads as a reference: a collection name or abbreviation (البخاري/خ، مسلم/م،
// رياض الصالحين/رياض، أبو داود/د، الترمذي/ت، النسائي/ن/س، ابن ماجه/جه/ق، الموطأ/ط; "صحيح",
// "سنن" or "جامع" before a name allowed) then a number, or a bare number. Digits may be Latin
// or Arabic-Indic; Muslim's following reports are numbered "36.2".
struct HadithReference {
  std::optional<std::int64_t> collectionId;  // absent for a bare number
  std::string number;                         // ASCII digits, "." before a sub-number
  friend bool operator==(const HadithReference&, const HadithReference&) = default;
};
std::optional<HadithReference> parseHadithReference(std::string_view query);

// Another place of the same report.
struct HadithParallel {
  std::int64_t hadithId = 0;
  std::int64_t collectionId = 0;
  std::string collectionSlug;
  std::string hadithNumber;
  std::int64_t sharedRuns = 0;
};

// True when the hadith and its parallels together stand in both al-Bukhari and Muslim.
bool isAgreedUpon(std::int64_t collectionId, const std::vector<HadithParallel>& parallels);

class HadithFinder {
 public:
  static constexpr std::int64_t kCloseLimit = 20;
  // Close matches are looked for among queries of at most this many distinct words.
  static constexpr std::size_t kMaxCloseWords = 8;

  // `rankedLists` as for HadithQueries.
  HadithFinder(StatementCache& cache, const NarratorSummaries& narrators, bool rankedLists)
      : cache_(cache), narrators_(narrators), hadiths_(cache, narrators, rankedLists) {}

  // `gradeClass` keeps the hadiths whose lead verdict is of that class ("sahih", "daif"...).
  std::vector<FoundHadith> find(const std::string& query, std::optional<std::int64_t> collectionId,
                                const std::optional<std::string>& gradeClass = std::nullopt);
  // The hadiths a reference names, in collection order; a named collection wins over both
  // filters, a bare number keeps to them.
  std::vector<HadithRecord> referenced(const HadithReference& reference, std::optional<std::int64_t> collectionId,
                                       const std::optional<std::string>& gradeClass = std::nullopt);
  // Hadiths holding all, then most, of the query's telling stems, best first, leaving out `skip`.
  std::vector<FoundHadith> closeMatches(const std::string& query, std::optional<std::int64_t> collectionId,
                                        const std::vector<std::int64_t>& skip,
                                        const std::optional<std::string>& gradeClass = std::nullopt);
  // The other places of the hadith, by collection and reading order.
  std::vector<HadithParallel> parallels(std::int64_t hadithId);

 private:
  std::optional<HadithRecord> byReferenceNumber(std::int64_t collectionId, const std::string& number);
  std::vector<std::string> commonStems(const std::vector<std::string>& keys);
  std::int64_t hadithCount();

  StatementCache& cache_;
  const NarratorSummaries& narrators_;
  HadithQueries hadiths_;
};

}  // namespace nurvel
