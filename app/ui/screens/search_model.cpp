/*
 * Builds the search section's choices and texts from the collections the database lists, and runs
 * SearchModel. A typed text waits on the debouncer, then runSearch trims it and either submits it
 * to the query worker's hadith lane or calls the find function in place. Both paths end in finish,
 * which splits the found hadiths into close matches and the results list with its counters, bumps
 * the generation and calls the screen's callback. searching_ marks a worker query still out, so a
 * newer text, an empty text or cancelPending can cancel it; the worker path is taken only after
 * useWorker has given both a worker and a find function.
 */
#include "ui/screens/search_model.h"

#include "core/arabic_norm.h"
#include "core/typed_text.h"
#include "data/nurvel_db.h"
#include "ui/query_worker.h"

namespace nurvel::ui {
namespace {

// The three collections the program began with keep the chips they always had.
std::optional<std::string> establishedLabel(const std::string& slug) {
  if (slug == "bukhari") return "صحيح البخاري";
  if (slug == "muslim") return "صحيح مسلم";
  if (slug == "riyad") return "رياض الصالحين";
  return std::nullopt;
}

// An empty list also counts as established, so it gets the fixed hint and welcome text naming the
// three collections.
bool onlyEstablished(const std::vector<CollectionInfo>& collections) {
  for (const CollectionInfo& c : collections) {
    if (!establishedLabel(c.slug)) return false;
  }
  return true;
}

}  // namespace

std::vector<SearchCollectionChoice> searchCollectionChoices(const std::vector<CollectionInfo>& collections) {
  // The "all" choice starts without grades and takes them on once any collection has them: if only
  // the second of two collections is graded, "all" still shows the grade filter.
  std::vector<SearchCollectionChoice> choices{{"الكل", std::nullopt, false}};
  for (const CollectionInfo& c : collections) {
    // A collection outside the three gets the short name computed from its slug and Arabic title.
    choices.push_back({establishedLabel(c.slug).value_or(collectionShortName(c.slug, c.titleAr)), c.id, c.hasGrades});
    choices.front().hasGrades = choices.front().hasGrades || c.hasGrades;
  }
  return choices;
}

std::vector<SearchGradeChoice> searchGradeChoices() {
  std::vector<SearchGradeChoice> choices{{kAllGradesLabel, std::nullopt}};
  for (const GradeClassInfo& g : filterableGradeClasses()) choices.push_back({g.labelAr, std::string(g.key)});
  return choices;
}

std::string searchHint(const std::vector<CollectionInfo>& collections) {
  return onlyEstablished(collections) ? kSearchHint : kSearchHintAllBooks;
}

std::string welcomeText(const std::vector<CollectionInfo>& collections) {
  if (onlyEstablished(collections)) return kWelcomeText;
  std::string titles;
  for (std::size_t i = 0; i < collections.size(); ++i) {
    // " و" goes before every title but the first, giving "A وB وC".
    titles += (i == 0 ? "" : " و") + collections[i].titleAr;
  }
  return "اكتب بضع كلمات من الحديث كما تنطقها بدون تشكيل، وسيبحث التطبيق في " + titles +
         " معاً في أجزاء من الثانية.";
}

const std::array<const char*, 5>& searchExamples(bool sampleDatabase) {
  static const std::array<const char*, 5> examples{
      "إنما الأعمال بالنيات", "لا يؤمن أحدكم", "المسلم من سلم", "الحياء من الإيمان", "من حسن إسلام المرء",
  };
  static const std::array<const char*, 5> sampleExamples{
      "إنما الأعمال بالنيات", "لا يؤمن أحدكم", "الحياء من الإيمان", "الدين النصيحة", "يسروا ولا تعسروا",
  };
  return sampleDatabase ? sampleExamples : examples;
}

std::string fieldQueryText(std::string text) {
  // Only a text at or past the limit is cut, back to its last white space; a text of that length
  // with no white space at all becomes empty.
  if (text.size() < kFieldTextLimitBytes) return text;
  const std::size_t space = text.find_last_of(" \t\n\r");
  text.resize(space == std::string::npos ? 0 : space);
  return text;
}

std::string trimQuery(std::string_view text) { return cleanTypedText(text); }

std::string searchResultLine(std::size_t count, std::int64_t elapsedMs) {
  std::string line = "النتائج: " + std::to_string(count);
  // A count equal to kHadithSearchLimit is shown with a plus, so it reads as at least that many.
  if (count == static_cast<std::size_t>(NurvelDatabase::kHadithSearchLimit)) line += "+";
  line += " (في " + std::to_string(elapsedMs) + " مللي ثانية)";
  return line;
}

SearchModel::SearchModel(SearchFn search, TimerSource& timers)
    : SearchModel(
          FindFn([search = std::move(search)](const std::string& text, std::optional<std::int64_t> collectionId,
                                              const std::optional<std::string>&) {
            // The exact-only search is wrapped as a FindFn that ignores the grade class and marks
            // every record as an exact match with zero scores and no keys.
            std::vector<FoundHadith> found;
            for (HadithRecord& record : search(text, collectionId)) {
              found.push_back({std::move(record), MatchKind::exact, 0, 0, {}});
            }
            return found;
          }),
          timers) {}

SearchModel::SearchModel(FindFn find, TimerSource& timers)
    : find_(std::move(find)), debounce_(Debouncer::kTypingPause, timers) {}

void SearchModel::queryChanged(const std::string& text) {
  // The debouncer belongs to this model: when the section goes away the pending search goes
  // with it, so a late timer never reaches a dead screen.
  debounce_.call([this, text]() { runSearch(text); });
  // The text still being searched is out of date now: stop that query rather than build cards
  // for it while the reader types on.
  if (worker_ && searching_) {
    worker_->cancel(QueryWorker::Lane::hadiths);
    searching_ = false;
  }
}

void SearchModel::useWorker(QueryWorker* worker, WorkerFindFn find) {
  worker_ = worker;
  workerFind_ = std::move(find);
}

void SearchModel::cancelPending() {
  debounce_.cancel();
  if (worker_ && searching_) worker_->cancel(QueryWorker::Lane::hadiths);
  searching_ = false;
}

void SearchModel::runSearch(const std::string& text) {
  const std::string trimmed = trimQuery(text);
  // Cleared first so that a failure of an earlier search does not stay attached to this one.
  error_ = nullptr;
  if (trimmed.empty()) {
    // A search still running for an older text must not bring its results back.
    if (worker_ && searching_) worker_->cancel(QueryWorker::Lane::hadiths);
    searching_ = false;
    // An empty text finishes with no results and zero time without asking the database: the
    // generation moves on, but searchCalls_ does not.
    finish({}, std::chrono::nanoseconds{0}, trimmed);
    return;
  }
  if (worker_ && workerFind_) {
    using Timed = std::pair<std::vector<FoundHadith>, std::chrono::nanoseconds>;
    searching_ = true;
    // The filters are copied at submission, so a filter changed afterwards applies only from the
    // next search.
    worker_->submit<Timed>(
        QueryWorker::Lane::hadiths,
        [find = workerFind_, trimmed, collection = collectionFilter_, grade = gradeFilter_](NurvelDatabase& db) {
          const auto start = std::chrono::steady_clock::now();
          auto found = find(db, trimmed, collection, grade);
          return Timed{std::move(found), std::chrono::steady_clock::now() - start};
        },
        // The model outlives every delivery: cancelPending (run when its screen goes) drops it.
        [this, trimmed](Timed result) {
          searching_ = false;
          ++searchCalls_;
          finish(std::move(result.first), result.second, trimmed);
        },
        [this, trimmed](std::exception_ptr error) {
          // The query failed on the worker (superseded ones are never delivered): told like a
          // failure in place, with no result rather than the results of an older text.
          searching_ = false;
          ++searchCalls_;
          error_ = error;
          finish({}, std::chrono::nanoseconds{0}, trimmed);
        });
    return;
  }
  const auto start = std::chrono::steady_clock::now();
  std::vector<FoundHadith> found;
  try {
    // Any exception is kept in error_ and found stays empty, so the failure reaches the screen as
    // a search with no results.
    found = find_(trimmed, collectionFilter_, gradeFilter_);
  } catch (...) {
    error_ = std::current_exception();
  }
  const auto stop = std::chrono::steady_clock::now();
  ++searchCalls_;
  finish(std::move(found), stop - start, trimmed);
}

void SearchModel::finish(std::vector<FoundHadith> found, std::chrono::nanoseconds took, const std::string& trimmed) {
  results_.clear();
  referenceCount_ = 0;
  nearbyCount_ = 0;
  correctedCount_ = 0;
  close_.clear();
  // Both lines are taken from the whole found list before its elements are moved out below.
  missingReference_ = missingReferenceLine(trimmed, found);
  didYouMean_ = didYouMeanLine(found);
  correctedQuery_.clear();
  for (FoundHadith& f : found) {
    if (f.kind == MatchKind::close) {
      // Close matches go only to close_ and are left out of results_ and every counter.
      close_.push_back(std::move(f));
      continue;
    }
    if (f.kind == MatchKind::reference) ++referenceCount_;
    if (f.kind == MatchKind::nearby) ++nearbyCount_;
    if (f.kind == MatchKind::corrected) {
      ++correctedCount_;
      // Only the first corrected query is kept for highlighting.
      if (correctedQuery_.empty()) correctedQuery_ = f.correctedQuery;
    }
    results_.push_back(std::move(f.hadith));
  }
  lastDuration_ = took;
  elapsedMs_ = std::chrono::duration_cast<std::chrono::milliseconds>(lastDuration_).count();
  lastText_ = trimmed;
  // Bumped on every finish, empty and failed ones included, which is what tells the screen to
  // redraw its cards.
  ++generation_;
  if (onSearched_) onSearched_();
}

}  // namespace nurvel::ui
