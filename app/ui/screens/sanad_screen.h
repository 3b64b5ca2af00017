#pragma once
// Section 2 of the home shell: the narrator table (a searchable, tier-filtered table whose rows
// open the narrator page) and the tree explorer (a hadith looked up by collection and number,
// with its drawn isnad tree). Both modes are loaded when the section is created and keep their
// state for the whole run.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/entry.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/liststore.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/stack.h>
#include <gtkmm/togglebutton.h>
#include <gtkmm/treeview.h>
#include <gtkmm/widget.h>

#include "data/models.h"
#include "ui/app_context.h"
#include "ui/widgets/centered_column.h"
#include "ui/widgets/chips.h"
#include "ui/widgets/debounce.h"
#include "ui/widgets/wrap_row.h"

namespace nurvel {
class NurvelDatabase;
}

namespace nurvel::ui {

class IsnadTreeView;

std::unique_ptr<Gtk::Widget> makeSanadScreen(UiContext& ctx);

// The section's state and its rules, without the toolkit.
class SanadState {
 public:
  enum Mode { narratorTable = 0, treeExplorer = 1 };

  struct TierChip {
    const char* label;
    std::optional<std::string> tier;  // none: every tier
  };
  static const std::vector<TierChip>& tierChips();
  struct CollectionChoice {
    std::int64_t id;
    const char* label;
  };
  static const std::vector<CollectionChoice>& collectionChoices();

  static std::string tableHint(std::size_t rows);
  static std::string hadithStripText(const HadithRecord& hadith);
  // "—" for an absent or empty value.
  static std::string cellText(const std::optional<std::string>& value);
  // The name a row of the table shows: the short name, or the full one where another row of
  // the list has the same short name (two men, "هناد بن السري التميمي" and his namesake, must
  // not read as one man twice).
  static std::string rowName(const std::vector<NarratorRecord>& rows, std::size_t index);

  int mode = narratorTable;
  std::optional<std::string> tierFilter;
  std::vector<NarratorRecord> narrators;
  std::int64_t collection = 1;
  std::optional<HadithRecord> hadith;
  std::optional<IsnadTree> tree;
  // How many times each list was loaded (lets the screen refill only what changed).
  std::uint64_t narratorLoads = 0;
  std::uint64_t treeLoads = 0;

  void loadNarrators(NurvelDatabase& db, const std::string& searchText);
  // The table's rows from a search that ran elsewhere (on the query worker).
  void showNarrators(std::vector<NarratorRecord> found);
  // The hadith's own tree (a linked sahih hadith is not followed here).
  void loadTree(NurvelDatabase& db, const std::string& numberText);
};

class SanadScreen : public Gtk::Box {
 public:
  explicit SanadScreen(UiContext& ctx, TimerSource& timers = mainLoopTimers());
  ~SanadScreen() override;

  const SanadState& state() const { return state_; }
  // A narrator search is on its way on the query worker.
  bool searchingNarrators() const { return narratorSearch_; }

  // Mode control and narrator table.
  Gtk::ToggleButton& tableSegment() { return tableSegment_; }
  Gtk::ToggleButton& treeSegment() { return treeSegment_; }
  Gtk::Entry& searchEntry() { return search_; }
  bool clearButtonShown() const;
  void pressClearButton();
  std::vector<Chip*> tierChipWidgets() const { return tierChips_; }
  Gtk::Label& tableHint() { return hint_; }
  Gtk::TreeView& table() { return table_; }
  std::size_t tableRows() const;
  // Opens the narrator of row `row`, as a click on it does.
  void activateRow(std::size_t row);

  // Tree explorer.
  Gtk::ComboBoxText& collectionChoice() { return collectionCombo_; }
  Gtk::Entry& numberEntry() { return number_; }
  Gtk::Button& loadButton() { return loadButton_; }
  Gtk::Button& hadithButton() { return hadithButton_; }
  bool hadithButtonShown() const;
  Chip& bukhariShortcut() { return *bukhariChip_; }
  Chip& muslimShortcut() { return *muslimChip_; }
  Gtk::Label& hadithStrip() { return stripLabel_; }
  bool hadithStripShown() const;
  Gtk::Label& noTreePrompt() { return prompt_; }
  bool treeShown() const;
  IsnadTreeView& treeView() { return *treeView_; }

 private:
  struct Columns : Gtk::TreeModelColumnRecord {
    Gtk::TreeModelColumn<Glib::ustring> name, tabaqa, death, tier, count;
    Gtk::TreeModelColumn<int> index;
    Columns() { add(name), add(tabaqa), add(death), add(tier), add(count), add(index); }
  };

  void buildModeControl();
  void buildNarratorTable();
  void buildTreeExplorer();
  void setMode(int mode);
  void loadNarrators();
  void cancelNarratorSearch();
  void loadTree();
  void rebuild();
  void fillTable();
  void openNarrator(const NarratorRecord& narrator);
  void openNarratorById(std::int64_t id);
  void setCollection(std::int64_t id, bool load);
  std::optional<std::size_t> rowAt(double binX, double binY);

  UiContext& ctx_;
  SanadState state_;
  Debouncer debounce_;
  bool updating_ = false;  // set while the screen itself changes its controls
  bool narratorSearch_ = false;
  std::uint64_t shownNarratorLoads_ = ~0ull;
  std::uint64_t shownTreeLoads_ = ~0ull;

  CenteredColumn column_;
  Gtk::Box inner_;
  Gtk::Box modeRow_;
  Gtk::Box segments_;
  Gtk::ToggleButton tableSegment_, treeSegment_;
  Gtk::Stack modes_;

  Gtk::Box tableBox_;
  Gtk::Entry search_;
  Gtk::ScrolledWindow tierScroll_;
  Gtk::Box tierRow_;
  std::vector<Chip*> tierChips_;
  Gtk::Label hint_;
  Gtk::Box tableCard_;
  Gtk::ScrolledWindow tableScroll_;
  Gtk::TreeView table_;
  Columns columns_;
  Glib::RefPtr<Gtk::ListStore> store_;
  std::optional<std::size_t> pressedRow_;

  Gtk::Box treeBox_;
  WrapRow controls_;
  Gtk::ComboBoxText collectionCombo_;
  Gtk::Box numberBox_;
  Gtk::Label numberLabel_;
  Gtk::Entry number_;
  Gtk::Button loadButton_, hadithButton_;
  Chip* bukhariChip_ = nullptr;
  Chip* muslimChip_ = nullptr;
  Gtk::Box strip_;
  Gtk::Label stripLabel_;
  Gtk::Stack treeStack_;
  Gtk::Label prompt_;
  IsnadTreeView* treeView_ = nullptr;
};

}  // namespace nurvel::ui
