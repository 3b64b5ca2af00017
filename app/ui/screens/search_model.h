#pragma once
// What the search section decides, without a display: the wait for a pause in typing, the
// collection filter, the last results and how long the search took, and the texts it shows.
// The screen renders this state; tests drive it with a ManualTimerSource.
#include <array>
#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "data/hadith_finder.h"
#include "data/models.h"
#include "ui/widgets/debounce.h"

namespace nurvel {
class NurvelDatabase;
}

namespace nurvel::ui {

class QueryWorker;

struct SearchCollectionChoice {
  std::string label;
  std::optional<std::int64_t> collectionId;  // none: all collections
  bool hasGrades = false;                     // the grade filter applies (for all: any has)
};

struct SearchGradeChoice {
  std::string label;
  std::optional<std::string> gradeClass;  // none: every grade
};

inline constexpr const char* kSearchHint = "ابحث في البخاري ومسلم ورياض الصالحين (بدون تشكيل)...";
// The hint once the database holds more than those three.
inline constexpr const char* kSearchHintAllBooks = "ابحث في كتب السنة (بدون تشكيل)...";
inline constexpr const char* kCollectionFilterName = "تصفية حسب الكتاب";
inline constexpr const char* kGradeFilterLabel = "درجة الحديث:";
inline constexpr const char* kAllGradesLabel = "كل الدرجات";
inline constexpr const char* kSearchClearTooltip = "مسح";
inline constexpr const char* kShowSanadChipLabel = "إظهار السند";
inline constexpr const char* kSearchNoResultText = "لم يُعثر على أحاديث مطابقة. جرّب كلمات أقل أو أزل التصفية.";
inline constexpr const char* kWelcomeTitle = "بحث فوري في دواوين السنة";
inline constexpr const char* kWelcomeText =
    "اكتب بضع كلمات من الحديث كما تنطقها بدون تشكيل، وسيبحث التطبيق في صحيح البخاري وصحيح مسلم ورياض "
    "الصالحين معاً في أجزاء من الثانية.";
inline constexpr const char* kWelcomeExamplesHeading = "أمثلة سريعة للتجربة:";
inline constexpr const char* kReferenceHeading = "الحديث بالرقم المكتوب";
inline constexpr const char* kCloseMatchesHeading = "نتائج قريبة";

// Shown on the welcome card, in one line, when the database is the small sample the build
// makes without the source texts; the commands stay left to right inside the Arabic line.
inline constexpr const char* kSampleNoticeText =
    "هذه قاعدة بيانات تجريبية صغيرة، فيها أحاديث قليلة فقط. للقاعدة الكاملة شغّل "
    "\u2066bash scripts/fetch-data.sh\u2069 ثم \u2066bash scripts/run.sh\u2069";

// "الكل", then a chip per collection of the database in id order: the first three by their
// titles ("صحيح البخاري"), the others by their short names ("أبو داود").
std::vector<SearchCollectionChoice> searchCollectionChoices(const std::vector<CollectionInfo>& collections);
// "كل الدرجات", "صحيح", "حسن", "ضعيف", "موضوع".
std::vector<SearchGradeChoice> searchGradeChoices();
// The field's hint and the welcome card's text, naming the collections there are.
std::string searchHint(const std::vector<CollectionInfo>& collections);
std::string welcomeText(const std::vector<CollectionInfo>& collections);
// The example searches of the welcome card: famous hadiths for the full database, and for the
// sample hadiths that the sample holds (every one of them finds something there).
const std::array<const char*, 5>& searchExamples(bool sampleDatabase = false);

// The text as every field takes it (core/typed_text.h), white space trimmed at both ends.
std::string trimQuery(std::string_view text);

// A text field holds at most this many bytes; a longer paste is cut by the toolkit, wherever
// the limit falls (inside a word, too).
inline constexpr std::size_t kFieldTextLimitBytes = 65533;
// The text of a field as a search uses it: a text that has reached the field's limit was most
// likely cut there, so its last, possibly partial, word is left out (a cut word would match
// nothing and take the whole search down with it).
std::string fieldQueryText(std::string text);

// "النتائج: <n>[+] (في <ms> مللي ثانية)"; the plus only at exactly the search cap.
std::string searchResultLine(std::size_t count, std::int64_t elapsedMs);

class SearchModel {
 public:
  using SearchFn =
      std::function<std::vector<HadithRecord>(const std::string& text, std::optional<std::int64_t> collectionId)>;

  // The whole finding: references, exact results and close matches, each marked; `gradeClass`
  // keeps the hadiths whose lead verdict is of that class.
  using FindFn = std::function<std::vector<FoundHadith>(
      const std::string& text, std::optional<std::int64_t> collectionId, const std::optional<std::string>& gradeClass)>;

  // Exact results only.
  explicit SearchModel(SearchFn search, TimerSource& timers = mainLoopTimers());
  explicit SearchModel(FindFn find, TimerSource& timers = mainLoopTimers());

  // Run after every finished search (the screen redraws then).
  void setOnSearched(std::function<void()> onSearched) { onSearched_ = std::move(onSearched); }

  // Runs the searches on `worker`, off the main loop: runSearch returns at once and the
  // results (and the redraw) follow when the query is done; a newer search interrupts an older
  // one still running. Without a worker the search runs in place.
  using WorkerFindFn = std::function<std::vector<FoundHadith>(NurvelDatabase& db, const std::string& text,
                                                               std::optional<std::int64_t> collectionId,
                                                               const std::optional<std::string>& gradeClass)>;
  void useWorker(QueryWorker* worker, WorkerFindFn find);
  // A search is on its way on the worker.
  bool searching() const { return searching_; }

  // A change of the field's text: waits for a pause of 180 ms, then searches the text.
  void queryChanged(const std::string& text);
  // The pending wait, if any, is dropped, and so is a search still running on the worker.
  void cancelPending();
  bool pending() const { return debounce_.pending(); }

  // Searches now: trims, runs the search (timed) unless the text is empty, stores the result.
  // A search that fails (a damaged database, a stored value of the wrong type) leaves no
  // results and keeps its error for the screen to show; it never escapes into the main loop.
  void runSearch(const std::string& text);
  // The failure of the last finished search, or null.
  std::exception_ptr error() const { return error_; }

  void setCollectionFilter(std::optional<std::int64_t> id) { collectionFilter_ = id; }
  std::optional<std::int64_t> collectionFilter() const { return collectionFilter_; }
  void setGradeFilter(std::optional<std::string> gradeClass) { gradeFilter_ = std::move(gradeClass); }
  const std::optional<std::string>& gradeFilter() const { return gradeFilter_; }

  // The references and exact results, references first (what the result line counts).
  const std::vector<HadithRecord>& results() const { return results_; }
  // How many of results() are reference hits.
  std::size_t referenceCount() const { return referenceCount_; }
  // A reference to a number its collection lacks: the line saying so, and how many of
  // results() (the first) are the hadiths numbered next to it.
  const std::string& missingReference() const { return missingReference_; }
  std::size_t nearbyCount() const { return nearbyCount_; }
  // A slip in the spelling was mended: "هل تقصد: …", the mended query (to highlight with), and
  // how many of results() (the last) hold its words.
  const std::string& didYouMean() const { return didYouMean_; }
  const std::string& correctedQuery() const { return correctedQuery_; }
  std::size_t correctedCount() const { return correctedCount_; }
  // The close matches, best first.
  const std::vector<FoundHadith>& closeResults() const { return close_; }
  std::int64_t elapsedMs() const { return elapsedMs_; }
  // The same duration before truncation (for measurements).
  std::chrono::nanoseconds lastSearchDuration() const { return lastDuration_; }
  // How many searches have finished (empty ones included): the screen redraws its cards
  // only when this changes.
  std::uint64_t generation() const { return generation_; }
  // How many times the database was asked.
  std::uint64_t searchCalls() const { return searchCalls_; }
  // The trimmed text of the last finished search.
  const std::string& lastSearchedText() const { return lastText_; }

  static bool hasQuery(std::string_view fieldText) { return !trimQuery(fieldText).empty(); }

 private:
  void finish(std::vector<FoundHadith> found, std::chrono::nanoseconds took, const std::string& trimmed);

  FindFn find_;
  QueryWorker* worker_ = nullptr;
  WorkerFindFn workerFind_;
  bool searching_ = false;
  Debouncer debounce_;
  std::function<void()> onSearched_;
  std::optional<std::int64_t> collectionFilter_;
  std::optional<std::string> gradeFilter_;
  std::vector<HadithRecord> results_;
  std::size_t referenceCount_ = 0;
  std::size_t nearbyCount_ = 0;
  std::size_t correctedCount_ = 0;
  std::string didYouMean_;
  std::string correctedQuery_;
  std::string missingReference_;
  std::vector<FoundHadith> close_;
  std::int64_t elapsedMs_ = 0;
  std::chrono::nanoseconds lastDuration_{0};
  std::uint64_t generation_ = 0;
  std::uint64_t searchCalls_ = 0;
  std::string lastText_;
  std::exception_ptr error_;
};

}  // namespace nurvel::ui
