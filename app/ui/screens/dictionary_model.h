#pragma once
// The state of the lexicon section without any widget: the dictionary filter, the letter
// index, the letter listing with its paging, the search results and the texts derived from
// them. The screen calls one operation per user action and then draws what this holds, so
// every rule here can be checked on the test database without a display.
#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "data/models.h"

namespace nurvel {
class NurvelDatabase;
}

namespace nurvel::ui {

class QueryWorker;

class DictionaryModel {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;

  enum class Mode { home, letterListing, searchResults, noMatch };

  static constexpr std::size_t kLetterPageSize = 60;

  static constexpr const char* kSearchHint = "ابحث عن كلمة أو جذر في المعجم (بدون تشكيل)...";
  static constexpr const char* kClearTooltip = "مسح";
  static constexpr const char* kAllChipLabel = "الكل";
  static constexpr const char* kNihayaSlug = "nihaya";
  static constexpr const char* kNihayaChipLabel = "النهاية في غريب الحديث";
  static constexpr const char* kLoadMoreLabel = "تحميل المزيد";
  static constexpr const char* kHomeHeading = "فهرس حروف الهجاء (اضغط لتصفح المواد):";
  static constexpr const char* kNoMatchText =
      "لم يُعثر على مادة مطابقة في المعجم. جرّب الجذر الثلاثي للكلمة (مثل: خشع، يمم، نوي).";
  static constexpr const char* kLookupPageTitle = "البحث في المعجم وغريب الحديث";

  // `clock` times the searches (a test passes a clock it moves itself).
  explicit DictionaryModel(NurvelDatabase& db, Clock clock = {});
  ~DictionaryModel();
  DictionaryModel(const DictionaryModel&) = delete;
  DictionaryModel& operator=(const DictionaryModel&) = delete;

  // Runs the searches on the worker's lexicon lane, off the main loop: runSearch returns at
  // once, and when the results are in they replace the entries and `onSearched` runs on the
  // main loop; `onFailed` gets the error of a search that failed. A newer search, an emptied
  // field or the model's end drops a search still on its way. Without a worker the search runs
  // in place. A short prefix searches for long enough on the full database ("ال" matches most
  // entries) that drawing would stall while it runs.
  void useWorker(QueryWorker* worker, std::function<void()> onSearched,
                 std::function<void(std::exception_ptr)> onFailed);
  // A search is on its way on the worker.
  bool searching() const { return searching_; }
  void cancelSearch();

  // Creation: all dictionaries, then the letter index of all of them.
  void load();

  // Letters = the letter index under the selected dictionary.
  void refreshLetters();
  // One page of `letter` under the selected dictionary, after the entries already held (or
  // from the first one when `reset`). A failing query leaves the state as it was.
  void loadLetter(const std::string& letter, bool reset);
  // Runs a search at once with `text` (trimmed) (on the worker, when there is one). An empty text clears the results and, when a
  // letter is current, reloads that letter from its first page.
  void runSearch(const std::string& text);
  // Changes the filter; `searchText` is what the field holds now. Re-runs the search or
  // reloads the current letter under the new filter.
  void selectDictionaryFilter(std::optional<std::int64_t> dictionaryId, const std::string& searchText);
  // The letter chip of the filter row: back to the home.
  void clearLetter();

  const std::vector<DictionaryInfo>& dictionaries() const { return dictionaries_; }
  std::optional<std::int64_t> selectedDictionary() const { return selected_; }
  const std::optional<std::string>& currentLetter() const { return letter_; }
  const std::vector<DictionaryLetterCount>& letters() const { return letters_; }
  const std::vector<DictionaryEntry>& entries() const { return entries_; }
  bool moreAvailable() const { return more_; }
  std::int64_t searchTimeMs() const { return searchTimeMs_; }
  // Changes whenever the entries are replaced or cleared, not when a page is appended, so the
  // screen can add only the new cards after a "load more".
  std::uint64_t entriesGeneration() const { return entriesGeneration_; }
  // Changes whenever the letter index is read again.
  std::uint64_t lettersGeneration() const { return lettersGeneration_; }

  // Derived from the search text as of the rebuild.
  static bool hasQuery(const std::string& searchText);
  Mode mode(const std::string& searchText) const;
  // The status line, or none when it is not shown (the home).
  std::optional<std::string> statusLine(const std::string& searchText) const;
  bool showsLoadMore() const { return more_; }

  // Label texts.
  static std::string dictionaryChipLabel(const DictionaryInfo& info);
  static std::string currentLetterChipLabel(const std::string& letter);  // "حرف " + letter
  static std::string letterChipLabel(const DictionaryLetterCount& letter);  // "ب (12)"
  static std::string entryCountLabel(const DictionaryInfo& info);  // "120 مادة"
  static std::string authorLine(const DictionaryInfo& info);  // "ابن الأثير (ت 606 هـ)"

  // The text as every field takes it (core/typed_text.h), white space trimmed at both ends.
  static std::string trim(const std::string& text);

 private:
  void showResults(std::vector<DictionaryEntry> results, std::chrono::steady_clock::duration took);

  NurvelDatabase& db_;
  Clock clock_;
  QueryWorker* worker_ = nullptr;
  std::function<void()> onSearched_;
  std::function<void(std::exception_ptr)> onFailed_;
  bool searching_ = false;
  std::vector<DictionaryInfo> dictionaries_;
  std::optional<std::int64_t> selected_;
  std::optional<std::string> letter_;
  std::vector<DictionaryLetterCount> letters_;
  std::vector<DictionaryEntry> entries_;
  bool more_ = false;
  std::int64_t searchTimeMs_ = 0;
  std::uint64_t entriesGeneration_ = 0;
  std::uint64_t lettersGeneration_ = 0;
};

}  // namespace nurvel::ui
