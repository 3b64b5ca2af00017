#pragma once
// The one read-only connection to the hadith database, with every query the program runs.
// The queries live in groups (hadiths, narrators, lexicons) over one statement cache; this
// class opens the file, keeps the narrator-summary cache and hands each call to its group.
// Each query binds its parameters positionally (limits, offsets and ids included), reads the
// columns of each row by result name with strict types, and returns fully built records.
// Errors (a missing table, a mistyped column, a malformed tree) are raised to the caller.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

#include "data/asset_installer.h"
#include "data/dictionary_queries.h"
#include "data/hadith_finder.h"
#include "data/hadith_queries.h"
#include "data/models.h"
#include "data/narrator_queries.h"
#include "data/sqlite.h"
#include "data/statement_cache.h"

namespace nurvel {

class AssetBundle;

class NurvelDatabase {
 public:
  using ProgressCallback = std::function<void(const std::string&)>;

  static constexpr const char* kAssetKey = AssetInstaller::kAssetKey;
  static constexpr const char* kWorkingCopyName = AssetInstaller::kWorkingCopyName;
  static constexpr const char* kObsoleteCopyName = AssetInstaller::kObsoleteCopyName;
  static constexpr const char* kPreparingText = AssetInstaller::kPreparingText;
  static constexpr const char* kOpeningText = AssetInstaller::kOpeningText;

  static constexpr std::int64_t kHadithSearchLimit = HadithQueries::kSearchLimit;
  static constexpr std::int64_t kBookPageSize = HadithQueries::kBookPageSize;
  static constexpr std::int64_t kNarratorListLimit = NarratorQueries::kListLimit;
  static constexpr std::int64_t kRelationLimit = NarratorQueries::kRelationLimit;
  static constexpr std::int64_t kNarratorHadithLimit = NarratorQueries::kHadithLimit;
  static constexpr std::int64_t kDictionaryPageSize = DictionaryQueries::kPageSize;
  static constexpr std::int64_t kDictionarySearchLimit = DictionaryQueries::kSearchLimit;
  static constexpr std::size_t kPrefixFallbackThreshold = DictionaryQueries::kPrefixFallbackThreshold;

  // Opens the file read-only and fills the narrator-summary cache. Throws sqlite::Error whose
  // message contains "opening the database" when the file cannot be opened, and the error of
  // the summary statement when `narrators` is missing or mistyped.
  static NurvelDatabase openAtPath(const std::filesystem::path& path);

  // Prepares the working copy in the application-support directory (AssetInstaller: copied
  // when missing, outdated or damaged), reports the progress texts and opens it. When the
  // copy that looked sound fails to open as damaged, it is replaced once more and opened
  // again. With `replace` the copy is made afresh whatever it looks like (the repair).
  // Synchronous: the caller decides on which thread it runs.
  static NurvelDatabase openFromAssets(const AssetBundle& assets, const ProgressCallback& onProgress,
                                       bool replace = false);
  // The same with the application-support directory given (created when missing).
  static NurvelDatabase openFromAssets(const AssetBundle& assets, const std::filesystem::path& supportDirectory,
                                       const ProgressCallback& onProgress, bool replace = false);

  NurvelDatabase(NurvelDatabase&&) noexcept = default;
  NurvelDatabase& operator=(NurvelDatabase&&) noexcept = default;
  NurvelDatabase(const NurvelDatabase&) = delete;
  NurvelDatabase& operator=(const NurvelDatabase&) = delete;
  ~NurvelDatabase() = default;

  // The file this connection reads.
  const std::filesystem::path& path() const { return path_; }
  // `check` is asked now and then while a statement runs; when it answers true the statement
  // stops and the query throws sqlite::Error (SQLITE_INTERRUPT). Empty: never interrupted.
  void setInterruptCheck(std::function<bool()> check);

  // Closes the connection; any later query throws std::logic_error. Safe to call twice.
  void dispose() noexcept;
  bool isOpen() const { return cache_.isOpen(); }

  const std::unordered_map<std::int64_t, NarratorSummary>& narratorSummaries() const { return summaries_; }
  // True when the builder marked the file as the small sample built from its own fixtures
  // (build_info 'edition' = 'sample'); a file without the mark counts as full.
  bool isSample() const { return sample_; }
  // How many SQL statements this connection has prepared and run since opening (the summary
  // preload included); lets tests see that a query ran no statement, or exactly one retry.
  std::uint64_t statementsRun() const { return cache_.statementsRun(); }

  // Hadiths and collections.
  std::vector<HadithRecord> searchHadiths(const std::string& query,
                                          std::optional<std::int64_t> collectionId = std::nullopt);
  std::vector<HadithRecord> getHadithsByBook(std::int64_t bookId, std::int64_t offset);
  std::optional<HadithRecord> getHadithById(std::int64_t id);
  std::optional<HadithRecord> getHadithByCollectionAndNumber(std::int64_t collectionId, const std::string& number);
  // The hadith just before (step < 0) or after (step > 0) hadith `id` in its collection's
  // reading order; none at either end of the collection or for an unknown id.
  std::optional<HadithRecord> getAdjacentHadith(std::int64_t id, int step);
  // In how many hadith texts one word occurs (folded with normalizeArabic, as a whole word);
  // 0 for text that folds to nothing or to more than one word.
  std::int64_t countHadithsWithWord(const std::string& word);
  // Any number of ids: each hadith once, ordered by collection and reading order; unknown ids
  // are left out.
  std::vector<HadithRecord> getHadithsByIds(const std::vector<std::int64_t>& ids);
  std::vector<BookInfo> getBooks(std::int64_t collectionId);

  // The half-remembered hadith: reference hits, then the exact results of searchHadiths, then
  // close matches of the stem index, each hadith once and marked with its kind.
  // `gradeClass` keeps the hadiths whose lead verdict is of that class (a reference naming its
  // collection is shown whatever its grade).
  std::vector<FoundHadith> findHadiths(const std::string& query,
                                       std::optional<std::int64_t> collectionId = std::nullopt,
                                       const std::optional<std::string>& gradeClass = std::nullopt);
  // The other places of the same report, by collection and reading order.
  std::vector<HadithParallel> getHadithParallels(std::int64_t hadithId);
  std::vector<CollectionInfo> getCollections();
  // The named verdicts on a hadith, the card's one first; none for an ungraded hadith.
  std::vector<HadithGrade> getHadithGrades(std::int64_t hadithId);
  // The compiler's own words after the report, where he speaks (al-Tirmidhi's Jami').
  std::optional<HadithComment> getHadithComment(std::int64_t hadithId);

  // Narrators and isnad trees. An empty tier behaves as no tier.
  std::vector<NarratorRecord> searchNarrators(const std::string& query,
                                              const std::optional<std::string>& gradeTier = std::nullopt);
  std::optional<NarratorRecord> getNarratorById(std::int64_t id);
  // al-Dhahabi's words on the narrator in al-Kashif; none when no entry of it was matched to him.
  std::optional<DhahabiVerdict> getNarratorDhahabi(std::int64_t narratorId);
  std::vector<HadithRecord> getNarratorHadiths(std::int64_t narratorId,
                                               std::optional<std::int64_t> collectionId = std::nullopt);
  // A narrator's hadiths per collection, by collection id, collections without any left out.
  std::vector<NarratorCollectionCount> getNarratorCollectionCounts(std::int64_t narratorId);
  std::vector<NarratorRelation> getNarratorTeachers(std::int64_t narratorId);
  std::vector<NarratorRelation> getNarratorStudents(std::int64_t narratorId);
  // How many narrators took from this one and in how many chains in all (the whole count, not
  // the first kRelationLimit): for the Prophet, the reports that end with him.
  NarratorReach getNarratorReach(std::int64_t narratorId);
  // Throws IsnadTreeFormatError when the stored JSON breaks the tree format.
  std::optional<IsnadTree> getIsnadTree(std::int64_t hadithId);

  // Lexicons. Every operation takes an optional dictionary filter.
  std::vector<DictionaryInfo> getDictionaries();
  std::vector<DictionaryLetterCount> getDictionaryLetters(std::optional<std::int64_t> dictionaryId = std::nullopt);
  std::vector<DictionaryEntry> getDictionaryEntriesByLetter(const std::string& letter,
                                                            std::optional<std::int64_t> dictionaryId,
                                                            std::int64_t offset);
  std::vector<DictionaryEntry> searchDictionary(const std::string& query,
                                                std::optional<std::int64_t> dictionaryId = std::nullopt);

  // Where the content comes from, with the terms its publishers state (the About window).
  std::vector<SourceCredit> getSourceCredits();

 private:
  explicit NurvelDatabase(sqlite::Connection connection) : cache_(std::move(connection)) {}
  HadithQueries hadiths() { return HadithQueries(cache_, summaries_, rankedLists_); }
  HadithFinder finder() { return HadithFinder(cache_, summaries_, rankedLists_); }
  NarratorQueries narrators() { return NarratorQueries(cache_, summaries_); }
  DictionaryQueries dictionary() { return DictionaryQueries(cache_); }

  StatementCache cache_;
  std::filesystem::path path_;
  // Held by pointer: SQLite keeps its address while the connection moves with this object.
  std::unique_ptr<std::function<bool()>> interruptCheck_;
  NarratorSummaries summaries_;
  bool sample_ = false;
  bool rankedLists_ = false;
};

}  // namespace nurvel
