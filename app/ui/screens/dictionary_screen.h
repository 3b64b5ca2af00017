#pragma once
// Section 3 of the home shell (the lexicons), the same screen as a pushed lookup page, and the
// page of one lexicon entry.
#include <memory>
#include <string>
#include <vector>

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/entry.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/stack.h>
#include <gtkmm/widget.h>

#include "data/models.h"
#include "ui/app_context.h"
#include "ui/navigator.h"
#include "ui/screens/dictionary_model.h"
#include "ui/settings_watch.h"
#include "ui/widgets/centered_column.h"
#include "ui/widgets/chips.h"
#include "ui/widgets/debounce.h"
#include "ui/widgets/font_controls.h"

namespace nurvel::ui {

class DictionaryEntryCard;

// The shell passes an empty initial query "".
std::unique_ptr<Gtk::Widget> makeDictionaryScreen(UiContext& ctx, const std::string& initialQuery);

// The lookup page opened from a hadith page's dictionary button.
std::unique_ptr<Page> makeDictionaryLookupPage(UiContext& ctx, const std::string& initialQuery);
// The same, with words offered as chips above the search (a hadith's rare words): a tap on
// one looks it up.
std::unique_ptr<Page> makeDictionaryLookupPage(UiContext& ctx, const std::string& initialQuery,
                                               const std::vector<std::string>& suggestions);

// The page of one entry, opened by a tap on an entry card.
std::unique_ptr<Page> makeDictionaryEntryDetailScreen(UiContext& ctx, const DictionaryEntry& entry);

// The lexicon section: search field, dictionary filter chips, status line, and the alphabet
// home, a letter listing or the search results.
class DictionaryScreen : public Gtk::Box {
 public:
  static constexpr std::size_t kFirstCards = 6;    // built with the results: a view's worth
  static constexpr std::size_t kCardsPerIdle = 6;  // then this many per idle of the main loop

  // `timers` drives the typing pause (a test passes a ManualTimerSource).
  DictionaryScreen(UiContext& ctx, const std::string& initialQuery, TimerSource& timers = mainLoopTimers());
  ~DictionaryScreen() override;

  const DictionaryModel& model() const { return model_; }

  // What is on screen, for tests and benchmarks.
  Gtk::Entry& searchField() { return search_; }
  bool clearButtonShown() const;
  void pressClearButton();  // what the cross at the field's end does
  Chip& allChip() { return *allChip_; }
  const std::vector<Chip*>& dictionaryChips() const { return dictionaryChips_; }
  Chip& letterChip() { return *letterChip_; }
  Gtk::Label& statusLabel() { return status_; }
  DictionaryModel::Mode shownMode() const { return shownMode_; }
  // The cards built so far (the last ones of a long list follow a few per idle).
  std::vector<DictionaryEntryCard*> cards() const;
  Gtk::Button& loadMoreButton() { return loadMore_; }
  Gtk::Label& noMatchLabel() { return noMatch_; }
  std::vector<Chip*> homeLetterChips() const;
  std::vector<Gtk::Widget*> homeDictionaryCards() const;
  Gtk::ScrolledWindow& homeView() { return homeScroller_; }
  Gtk::ScrolledWindow& listView() { return listScroller_; }

 private:
  void onQueryChanged(const std::string& text);
  void runSearch(const std::string& text);
  void loadLetter(const std::string& letter, bool reset);
  void selectDictionaryFilter(std::optional<std::int64_t> dictionaryId);
  void render();
  void renderEntries();
  void buildCards(std::size_t count);
  void buildAlphabetHome();
  void rebuildLetterChips();
  void onSettingsChanged();

  UiContext& ctx_;
  DictionaryModel model_;
  Debouncer debounce_;
  bool settingText_ = false;  // edits made by the screen itself are not typing

  CenteredColumn headerColumn_;
  Gtk::Box header_;
  Gtk::Entry search_;
  Gtk::ScrolledWindow chipScroller_;
  Gtk::Box chipRow_;
  Chip* allChip_ = nullptr;
  std::vector<Chip*> dictionaryChips_;
  Chip* letterChip_ = nullptr;
  Gtk::Label status_;

  Gtk::Stack content_;
  Gtk::ScrolledWindow homeScroller_;
  CenteredColumn homeColumn_;
  Gtk::Box home_;
  Gtk::Box homeCards_;
  Gtk::Label homeHeading_;
  ChipWrap homeLetters_;
  Gtk::ScrolledWindow listScroller_;
  CenteredColumn listColumn_;
  Gtk::Box list_;
  Gtk::Box* cardBox_ = nullptr;  // the cards, then loadMore_ below them in list_
  Gtk::Button loadMore_;
  Gtk::Label noMatch_;

  DictionaryModel::Mode shownMode_ = DictionaryModel::Mode::home;
  std::uint64_t shownEntriesGeneration_ = ~std::uint64_t{0};
  std::uint64_t shownLettersGeneration_ = ~std::uint64_t{0};
  std::string shownQuery_;
  std::vector<DictionaryEntryCard*> cards_;
  sigc::connection moreCards_;  // the cards still to build, a few per idle
  SettingsWatch watch_;
};

// The dictionary section as a page of its own, over another page.
class DictionaryLookupPage : public Page {
 public:
  DictionaryLookupPage(UiContext& ctx, const std::string& initialQuery,
                       const std::vector<std::string>& suggestions = {});
  DictionaryScreen& screen() { return screen_; }
  FontControlButtons& fontButtons() { return fontButtons_; }
  const std::vector<Chip*>& suggestionChips() const { return suggestionChips_; }

 private:
  FontControlButtons fontButtons_;
  DictionaryScreen screen_;
  std::vector<Chip*> suggestionChips_;
};

// The full page of one lexicon entry.
class DictionaryEntryDetailScreen : public Page {
 public:
  static constexpr const char* kCopyTooltip = "نسخ المادة كاملة";
  static constexpr const char* kCopiedText = "تم نسخ الشرح الكامل";

  DictionaryEntryDetailScreen(UiContext& ctx, DictionaryEntry entry);

  static double headwordSize(double fontSize);  // fontSize + 4, clamped into 22..38
  static std::string clipboardText(const DictionaryEntry& entry);

  // Copies the entry and shows the snack-bar (the copy button of the app bar).
  void copyToClipboard();

  const DictionaryEntry& entry() const { return entry_; }
  FontControlButtons& fontButtons() { return fontButtons_; }
  Gtk::Button& copyButton() { return copyButton_; }
  Gtk::Label& dictionaryLabel() { return dictionary_; }
  Gtk::Label& headwordLabel() { return headword_; }
  Gtk::Label* rootChip() { return rootChip_; }
  Gtk::Label& letterChip() { return *letterChip_; }
  Gtk::Label& definitionLabel() { return definition_; }

 protected:
  void onSettingsChanged() override { build(); }

 private:
  void build();

  DictionaryEntry entry_;
  FontControlButtons fontButtons_;
  Gtk::Button copyButton_;
  Gtk::Image copyIcon_;
  Gtk::ScrolledWindow scroller_;
  CenteredColumn column_;
  Gtk::Box content_;
  Gtk::Label dictionary_;
  ChipWrap facts_;
  Gtk::Label headword_;
  Gtk::Label* rootChip_ = nullptr;
  Gtk::Label* letterChip_ = nullptr;
  Gtk::Box definitionCard_;
  Gtk::Label definition_;
};

}  // namespace nurvel::ui
