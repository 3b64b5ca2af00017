#pragma once
// Section 0 of the home shell: search-as-you-type over all hadiths, with a collection filter,
// the show-sanad switch, the result line and the results as hadith cards; a welcome card with
// example queries while nothing is searched.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtkmm/box.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/widget.h>

#include "ui/app_context.h"
#include "ui/screens/reading_card_list.h"
#include "ui/screens/search_model.h"
#include "ui/settings_watch.h"
#include "ui/widgets/centered_column.h"
#include "ui/widgets/chips.h"
#include "ui/widgets/database_error_view.h"

namespace nurvel::ui {

class FocusNode;
class HadithCard;

class SearchScreen : public Gtk::Box {
 public:
  // `timers` drives the typing pause (tests pass a ManualTimerSource).
  SearchScreen(UiContext& ctx, FocusNode& searchFocus, TimerSource& timers = mainLoopTimers());
  ~SearchScreen() override;

  // Redraws everything from the state, the field's current text and the settings.
  void rebuild();

  // The user's actions, as the widgets run them.
  void selectCollection(std::size_t choiceIndex);
  void selectGrade(std::size_t choiceIndex);
  void selectExample(const std::string& example);
  void clearQuery();
  void toggleShowSanad();

  // What the section shows now. The cards are built as they come into view (and in the
  // background); cards() lists those built so far.
  enum class BodyMode { welcome, noResult, results, failed };
  BodyMode bodyMode() const { return bodyMode_; }
  bool clearButtonShown() const;
  bool resultLineShown() const { return resultLine_.get_visible(); }
  std::string resultLineText() const { return resultLine_.get_text(); }
  std::vector<HadithCard*> cards() const;
  // Whether the close matches are listed: the exact results fill less than the visible height.
  bool closeMatchesShown() const;

  const SearchModel& model() const { return model_; }
  Gtk::Entry& field() { return field_; }
  // "الكل" first, then one per collection of the database.
  Chip& collectionChip(std::size_t index) { return *collectionChips_.at(index); }
  std::size_t collectionChipCount() const { return collectionChips_.size(); }
  Gtk::ScrolledWindow& collectionScroller() { return chipScroller_; }
  // "كل الدرجات" first; the row is shown while the chosen collections have graded hadiths.
  Chip& gradeChip(std::size_t index) { return *gradeChips_.at(index); }
  std::size_t gradeChipCount() const { return gradeChips_.size(); }
  bool gradeFilterShown() const { return gradeRow_.get_visible(); }
  Chip& sanadChip() { return *sanadChip_; }
  std::vector<Chip*> exampleChips() const { return exampleChips_; }
  Gtk::ScrolledWindow& scroller() { return scroller_; }
  LazyCardList& resultList() { return resultList_; }
  // Shown in place of the results when the last search failed (BodyMode::failed).
  DatabaseErrorView& failureView() { return failure_; }

 private:
  void onFieldChanged();
  // The wheel turned over the collection chips; true when it moved them.
  bool scrollChipsSideways(const GdkEventScroll* event);
  void setFieldTextQuietly(const std::string& text);
  void buildWelcome(const std::vector<CollectionInfo>& collections);
  bool cardsOutdated(bool show, const std::string& query) const;
  void rebuildCards(bool show, const std::string& query);
  void clearCards();

  UiContext& ctx_;
  SearchModel model_;
  bool quiet_ = false;
  BodyMode bodyMode_ = BodyMode::welcome;
  static constexpr std::uint64_t kNoCards = ~std::uint64_t{0};
  std::uint64_t cardsGeneration_ = kNoCards;
  std::string cardsQuery_;

  CenteredColumn topColumn_;
  Gtk::Box top_;
  Gtk::Entry field_;
  std::vector<SearchCollectionChoice> collectionChoices_;
  std::vector<SearchGradeChoice> gradeChoices_;
  Gtk::Box filterLine_;
  Gtk::ScrolledWindow chipScroller_;
  Gtk::Box chipRow_;
  std::vector<Chip*> collectionChips_;
  Chip* sanadChip_ = nullptr;
  Gtk::Box gradeRow_;
  std::vector<Chip*> gradeChips_;
  Gtk::Label resultLine_;

  Gtk::ScrolledWindow scroller_;
  CenteredColumn bodyColumn_;
  Gtk::Box bodyBox_;
  LazyCardList resultList_;
  Gtk::Label noResult_;
  Gtk::Box welcome_;
  DatabaseErrorView failure_;
  std::uint64_t failureShownFor_ = 0;
  std::vector<Chip*> exampleChips_;

  SettingsWatch watch_;
};

// The shell owns `searchFocus` and outlives the section; the section attaches its query field
// to it (searchFocus.attach(entry)) and never takes the focus by itself.
std::unique_ptr<Gtk::Widget> makeSearchScreen(UiContext& ctx, FocusNode& searchFocus);

}  // namespace nurvel::ui
