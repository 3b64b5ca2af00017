/*
 * Keeps the lexicon state without any widget: it reads the dictionaries, the letter index, pages
 * of one letter and search results from the database, and holds them for the screen to draw. A
 * search goes to the worker's lexicon lane when a worker is set, or otherwise runs in place and is
 * timed with the injected clock. `searching_` marks a worker search still on its way, and
 * `cancelSearch` drops it before any action that would replace the entries. Replacing or clearing
 * the entries bumps `entriesGeneration_`, and rereading the index bumps `lettersGeneration_`, so
 * the screen can tell what changed.
 */
#include "ui/screens/dictionary_model.h"

#include "core/arabic_norm.h"
#include "core/typed_text.h"
#include "data/nurvel_db.h"
#include "ui/query_worker.h"

namespace nurvel::ui {

// Without a clock, steady_clock::now is used, so a search run in place reports real elapsed time.
DictionaryModel::DictionaryModel(NurvelDatabase& db, Clock clock)
    : db_(db), clock_(clock ? std::move(clock) : Clock([] { return std::chrono::steady_clock::now(); })) {}

// Worker deliveries capture `this`, so a search still on its way is cancelled before the model
// goes away.
DictionaryModel::~DictionaryModel() { cancelSearch(); }

void DictionaryModel::useWorker(QueryWorker* worker, std::function<void()> onSearched,
                                std::function<void(std::exception_ptr)> onFailed) {
  // The search in flight was submitted with the old worker and the old callbacks, so it is dropped
  // before they are replaced.
  cancelSearch();
  worker_ = worker;
  onSearched_ = std::move(onSearched);
  onFailed_ = std::move(onFailed);
}

void DictionaryModel::cancelSearch() {
  // Only a search of this model is dropped: the lookup page and the section share the lane.
  if (worker_ && searching_) worker_->cancel(QueryWorker::Lane::dictionary);
  // The flag is cleared even without a worker, so searching() is false after any cancel.
  searching_ = false;
}

void DictionaryModel::load() {
  // Both reads finish before any member is assigned, so a throw from the second one leaves the old
  // dictionaries and letters in place.
  auto dictionaries = db_.getDictionaries();
  auto letters = db_.getDictionaryLetters(std::nullopt);
  dictionaries_ = std::move(dictionaries);
  letters_ = std::move(letters);
  ++lettersGeneration_;
}

void DictionaryModel::refreshLetters() {
  // With no dictionary selected (nullopt), the index counts letters over all dictionaries.
  letters_ = db_.getDictionaryLetters(selected_);
  ++lettersGeneration_;
}

void DictionaryModel::loadLetter(const std::string& letter, bool reset) {
  // The query runs before anything changes: a query error abandons the action whole. A search
  // still on its way would replace the listing the user just asked for.
  cancelSearch();
  // The offset is the number of entries already held: with 60 held, the next page is asked for
  // from row 60.
  const auto offset = static_cast<std::int64_t>(reset ? 0 : entries_.size());
  auto page = db_.getDictionaryEntriesByLetter(letter, selected_, offset);
  // The list is cleared only after the query has returned, so a throwing query keeps the old
  // listing.
  if (reset) {
    entries_.clear();
    ++entriesGeneration_;
  }
  letter_ = letter;
  // A full page of kLetterPageSize (60) rows means more may follow, and a short page of 23 ends
  // the paging. With exactly 120 entries, load more shows once more and then brings back an empty
  // page.
  more_ = page.size() == kLetterPageSize;
  // An append leaves entriesGeneration alone, so the screen only adds cards for the new rows.
  entries_.insert(entries_.end(), std::make_move_iterator(page.begin()), std::make_move_iterator(page.end()));
}

void DictionaryModel::runSearch(const std::string& text) {
  const std::string trimmed = trim(text);
  // Whatever an older search brings back is out of date now.
  cancelSearch();
  if (!trimmed.empty()) {
    if (worker_) {
      using Timed = std::pair<std::vector<DictionaryEntry>, std::chrono::steady_clock::duration>;
      searching_ = true;
      worker_->submit<Timed>(
          QueryWorker::Lane::dictionary,
          [trimmed, dictionary = selected_](NurvelDatabase& db) {
            // The worker path times with steady_clock directly, so the injected clock only times
            // searches run in place.
            const auto start = std::chrono::steady_clock::now();
            auto results = db.searchDictionary(trimmed, dictionary);
            return Timed{std::move(results), std::chrono::steady_clock::now() - start};
          },
          // The model outlives every delivery: its end cancels what is still on its way.
          [this](Timed result) {
            searching_ = false;
            showResults(std::move(result.first), result.second);
            if (onSearched_) onSearched_();
          },
          [this](std::exception_ptr error) {
            searching_ = false;
            if (onFailed_) onFailed_(error);
          });
      // Returns before touching the entries: the old list stays as it is until the delivery
      // replaces it.
      return;
    }
    const auto start = clock_();
    auto results = db_.searchDictionary(trimmed, selected_);
    showResults(std::move(results), clock_() - start);
    return;
  }
  // An empty text ends the search. If a letter is current, reloading its first page fills the
  // entries again and bumps the generation a second time.
  entries_.clear();
  ++entriesGeneration_;
  more_ = false;
  searchTimeMs_ = 0;
  if (letter_) loadLetter(*letter_, true);
}

void DictionaryModel::showResults(std::vector<DictionaryEntry> results, std::chrono::steady_clock::duration took) {
  // Results replace any letter listing. Clearing the letter makes the mode searchResults or
  // noMatch, and load more stays hidden because search results are not paged.
  letter_.reset();
  entries_ = std::move(results);
  ++entriesGeneration_;
  more_ = false;
  // duration_cast truncates, so a search of 1.7 ms shows as 1.
  searchTimeMs_ = std::chrono::duration_cast<std::chrono::milliseconds>(took).count();
}

void DictionaryModel::selectDictionaryFilter(std::optional<std::int64_t> dictionaryId,
                                             const std::string& searchText) {
  // The index is read before the filter is stored, so a failing query leaves the previous filter
  // and letters unchanged.
  auto letters = db_.getDictionaryLetters(dictionaryId);
  selected_ = dictionaryId;
  letters_ = std::move(letters);
  ++lettersGeneration_;
  // The trim check matches runSearch. When a letter is current and a query is typed, the search
  // wins and its results clear the letter.
  if (!trim(searchText).empty()) {
    runSearch(searchText);
  } else if (letter_) {
    loadLetter(*letter_, true);
  }
}

void DictionaryModel::clearLetter() {
  // A search still on its way would otherwise land after the return to the home and show its
  // results there.
  cancelSearch();
  letter_.reset();
  entries_.clear();
  ++entriesGeneration_;
  more_ = false;
}

bool DictionaryModel::hasQuery(const std::string& searchText) { return !trim(searchText).empty(); }

DictionaryModel::Mode DictionaryModel::mode(const std::string& searchText) const {
  const bool query = hasQuery(searchText);
  // With no query and no letter the home is shown, whatever the entries hold. Otherwise no entries
  // means noMatch, including a query whose worker search has not arrived yet.
  if (!query && !letter_) return Mode::home;
  if (entries_.empty()) return Mode::noMatch;
  return query ? Mode::searchResults : Mode::letterListing;
}

std::optional<std::string> DictionaryModel::statusLine(const std::string& searchText) const {
  if (hasQuery(searchText)) {
    return "نتائج المعجم: " + std::to_string(entries_.size()) + " (في " + std::to_string(searchTimeMs_) +
           " مللي ثانية)";
  }
  if (letter_) {
    // For example, "…«ب»: 60+": the plus is added while a further page may exist.
    return "مواد حرف «" + *letter_ + "»: " + std::to_string(entries_.size()) + (more_ ? "+" : "");
  }
  return std::nullopt;
}

std::string DictionaryModel::dictionaryChipLabel(const DictionaryInfo& info) {
  // Only the dictionary with the nihaya slug gets the fixed chip label; every other chip shows the
  // dictionary's Arabic title.
  return info.slug == kNihayaSlug ? std::string(kNihayaChipLabel) : info.titleAr;
}

std::string DictionaryModel::currentLetterChipLabel(const std::string& letter) { return "حرف " + letter; }

std::string DictionaryModel::letterChipLabel(const DictionaryLetterCount& letter) {
  return letter.letter + " (" + std::to_string(letter.count) + ")";
}

std::string DictionaryModel::entryCountLabel(const DictionaryInfo& info) {
  return std::to_string(info.entryCount) + " مادة";
}

std::string DictionaryModel::authorLine(const DictionaryInfo& info) {
  std::string line = info.authorAr;
  // The Hijri death year is appended only when the dictionary record has one.
  if (info.authorDeathHijri) line += " (ت " + std::to_string(*info.authorDeathHijri) + " هـ)";
  return line;
}

std::string DictionaryModel::trim(const std::string& text) { return cleanTypedText(text); }

}  // namespace nurvel::ui
