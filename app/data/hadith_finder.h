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

// `nearby`: the hadiths numbered just below and above a number the named collection lacks;
// `corrected`: hadiths holding every word of the query once a slip in its spelling is mended.
enum class MatchKind { reference, exact, close, nearby, corrected };

// "reference", "exact", "close", "nearby", "corrected".
const char* matchKindName(MatchKind kind);

struct FoundHadith {
  HadithRecord hadith;
  MatchKind kind = MatchKind::exact;
  // Close matches: the query's telling words (common particles left out) that the hadith
  // holds, of how many, and the stem keys of those words, to highlight them.
  int coveredWords = 0;
  int queryWords = 0;
  std::vector<std::string> matchedKeys;
  // Corrected matches: the query as the first of them spells it ("الظلم ظلمات يوم القيامة"
  // for "الضلم ضلمات يوم القيامة"), folded.
  std::string correctedQuery;
};

// "هل تقصد: …" with the corrected query of the first corrected match; empty without one.
std::string didYouMeanLine(const std::vector<FoundHadith>& found);

// A query that reads as a reference: a collection's name, joined spelling or siglum (البخاري/خ،
// مسلم/م، رياض الصالحين/رياض، أبو داود/ابوداود/داود/د، الترمذي/ت، النسائي/ن/س، ابن ماجه/ابنماجه/
// جه/ق، الموطأ/ط) and one number, before or after it, glued or spaced, among the words books
// print around a reference ("رواه"، "أخرجه"، "حديث رقم"، "برقم"، "ح"، "صحيح"، "سنن"، "في
// صحيحه"...); or a number with only such words. Digits may be Latin, Arabic-Indic or Persian;
// Muslim's following reports are "36.2" (also "36b"), a follow-up chain "2564 تابع".
struct HadithReference {
  std::optional<std::int64_t> collectionId;  // absent for a bare number
  std::string number;                         // ASCII digits, "." before a sub-number
  friend bool operator==(const HadithReference&, const HadithReference&) = default;
};
std::optional<HadithReference> parseHadithReference(std::string_view query);

// The line said when a reference names a number its collection lacks ("ليس في صحيح البخاري
// حديث برقم 6073؛ أقرب الأرقام إليه: 6072، 6076"), from what `find` returned for `query`;
// empty otherwise.
std::string missingReferenceLine(std::string_view query, const std::vector<FoundHadith>& found);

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
  // Fewer exact results than this let the spelling be doubted.
  static constexpr std::size_t kFewExact = 5;

  // `rankedLists` as for HadithQueries.
  HadithFinder(StatementCache& cache, const NarratorSummaries& narrators, bool rankedLists)
      : cache_(cache), narrators_(narrators), hadiths_(cache, narrators, rankedLists) {}

  // `gradeClass` keeps the hadiths whose lead verdict is of that class ("sahih", "daif"...).
  // The text is taken as every field takes it (core/typed_text.h). A reference to a number
  // the named collection lacks gives its neighbours as `nearby`, first.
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
  // Hadiths holding every word of the query once its slips are mended: each word of three
  // letters or more that the texts lack or hold rarely is also asked for as the words of the
  // index one letter away from it (an added, dropped, changed or swapped letter; for a
  // three-letter word only a letter students confuse: ض/ظ, ذ/ز, س/ص, ت/ط), the confusable
  // letters first, then the more frequent words. Best first, leaving out `skip`.
  std::vector<FoundHadith> correctedMatches(const std::string& query, std::optional<std::int64_t> collectionId,
                                            const std::vector<std::int64_t>& skip,
                                            const std::optional<std::string>& gradeClass = std::nullopt);
  // The other places of the hadith, by collection and reading order.
  std::vector<HadithParallel> parallels(std::int64_t hadithId);

 private:
  std::vector<HadithRecord> nearestNumbers(std::int64_t collectionId, const std::string& number);
  std::optional<HadithRecord> byReferenceNumber(std::int64_t collectionId, const std::string& number);
  std::vector<std::string> commonStems(const std::vector<std::string>& keys);
  std::int64_t hadithCount();

  StatementCache& cache_;
  const NarratorSummaries& narrators_;
  HadithQueries hadiths_;
};

}  // namespace nurvel
