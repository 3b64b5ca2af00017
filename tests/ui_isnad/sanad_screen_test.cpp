// SanadScreen on the test database: the first load of both modes, the tier chips, the
// debounced search, Enter and the clear button, row activation, the tree explorer's look-ups
// (trimmed numbers, other collections, shortcuts), pan and zoom across loads, and the state
// kept while the user visits other sections.
#include <gtest/gtest.h>

#include <set>

#include <glibmm/main.h>

#include "isnad_ui_util.h"
#include "test_database.h"
#include "ui/home_shell.h"
#include "ui/screens/hadith_detail_screen.h"
#include "ui/screens/narrator_detail_screen.h"
#include "ui/screens/sanad_screen.h"
#include "ui/widgets/isnad_tree_view.h"
#include "ui_test_harness.h"

using namespace nurvel;
using namespace nurvel::ui;
using namespace std::chrono_literals;

namespace {

// The section on a page of its own, with a clock the test moves by hand.
struct SanadOnPage {
  uitest::UiTestEnv env;
  // Timers the screen schedules go to this source, not to the main loop. A debounced search fires
  // only when a test calls advance, and pendingCount shows what is still queued.
  ManualTimerSource clock;
  // This pointer does not own the screen: make_managed hands the widget to its container, the page
  // body, and the page itself is owned by the navigation stack.
  SanadScreen* screen = nullptr;

  // Tests read the first narrator list and the preloaded hadith right after construction. For
  // that, the page is pushed onto the navigation stack and settled here, inside the constructor.
  SanadOnPage() : env(1280, 860) {
    auto page = std::make_unique<Page>(env.ctx(), "السند والرواة");
    // The screen gets the manual clock here. The screenshot tool builds it with the context alone.
    screen = Gtk::make_managed<SanadScreen>(env.ctx(), clock);
    page->body().pack_start(*screen, Gtk::PACK_EXPAND_WIDGET);
    screen->show();
    env.nav().push(std::move(page));
    uitest::settle(*screen);
  }
  SanadScreen& s() { return *screen; }
  // Finds a tier chip by its visible label. A missing label throws instead of returning anything,
  // so a renamed chip fails the test loudly.
  Chip& tierChip(const std::string& label) {
    for (Chip* c : screen->tierChipWidgets())
      if (c->text() == label) return *c;
    throw std::runtime_error("no chip " + label);
  }
  // Sets the text and pumps events, but a debounced search stays queued on the manual clock until
  // the test advances it.
  void type(const std::string& text) {
    screen->searchEntry().set_text(text);
    uitest::pump();
  }
  // Activating the entry stands in for pressing Enter. The pump lets the look-up's result reach
  // the state before the caller reads it.
  void enterNumber(const std::string& text) {
    screen->numberEntry().set_text(text);
    screen->numberEntry().activate();
    uitest::pump();
  }
};

// Collects the distinct gradeTier values of the current list. A list filtered by one chip should
// give a set of one.
std::set<std::string> tiersOf(const SanadState& st) {
  std::set<std::string> out;
  for (const auto& n : st.narrators) out.insert(n.gradeTier);
  return out;
}

}  // namespace

// The hint appends the count in parentheses even when it is zero. cellText prints the same dash
// for an absent value and for an empty string.
TEST(SanadState, Texts) {
  EXPECT_EQ(SanadState::tableHint(100), "اضغط على أي صف لعرض بيانات الراوي الكاملة وأحاديثه (100)");
  EXPECT_EQ(SanadState::tableHint(0), "اضغط على أي صف لعرض بيانات الراوي الكاملة وأحاديثه (0)");
  HadithRecord h;
  h.collectionTitleAr = "صحيح مسلم";
  h.hadithNumber = "223";
  h.bookTitleAr = "كتاب الطهارة";
  EXPECT_EQ(SanadState::hadithStripText(h), "صحيح مسلم #223 — كتاب الطهارة");
  EXPECT_EQ(SanadState::cellText(std::nullopt), "—");
  EXPECT_EQ(SanadState::cellText(std::string()), "—");
  EXPECT_EQ(SanadState::cellText(std::string("179")), "179");
}

// The default state is the narrator table with 100 rows, ordered so that hadithCountTotal never
// rises from one row to the next. The all-tiers chip is selected, and the clear button is hidden
// until a search result has been stored.
TEST(SanadScreen, FirstDisplayListsTheHundredMostProlificAndLoadsBukhariOne) {
  SanadOnPage p;
  const SanadState& st = p.s().state();
  EXPECT_EQ(st.mode, SanadState::narratorTable);
  EXPECT_TRUE(uitest::isShown(p.s().table()));
  ASSERT_EQ(st.narrators.size(), 100u);
  EXPECT_EQ(p.s().tableRows(), 100u);
  for (std::size_t i = 1; i < st.narrators.size(); ++i)
    EXPECT_GE(st.narrators[i - 1].hadithCountTotal, st.narrators[i].hadithCountTotal);
  const std::string hint = p.s().tableHint().get_text();
  EXPECT_TRUE(hint.ends_with("(100)")) << hint;
  EXPECT_FALSE(p.s().clearButtonShown());
  EXPECT_TRUE(p.tierChip("الكل").selected());

  // The five columns, in order.
  std::vector<std::string> titles;
  // Columns with an empty title are skipped, so only the five titled columns are compared.
  for (auto* c : p.s().table().get_columns())
    if (!c->get_title().empty()) titles.push_back(c->get_title());
  EXPECT_EQ(titles, (std::vector<std::string>{"الراوي", "الطبقة", "الوفاة", "الرتبة", "الأحاديث"}));

  // The explorer already holds Bukhari 1 and its tree, before the user switches to it.
  ASSERT_TRUE(st.hadith);
  EXPECT_EQ(st.hadith->id, fixture::kHadithNiyyat);
  ASSERT_TRUE(st.tree);
  // The switch happens only after the state checks above. The hadith and its tree come from
  // construction, not from switching modes.
  p.s().treeSegment().clicked();
  uitest::settle(p.s().treeView());
  EXPECT_EQ(p.s().state().mode, SanadState::treeExplorer);
  EXPECT_TRUE(uitest::isShown(p.s().treeView()));
  EXPECT_TRUE(p.s().treeShown());
  EXPECT_EQ(p.s().hadithStrip().get_text(), "صحيح البخاري #1 — كتاب بدء الوحي");
  EXPECT_TRUE(p.s().hadithButtonShown());
  EXPECT_EQ(p.s().treeView().tree()->hadithId, fixture::kHadithNiyyat);
}

TEST(SanadScreen, TierChipsFilterTheTable) {
  SanadOnPage p;
  uitest::click(p.tierChip("ثقة"));
  uitest::pump();
  // A chip stores its tier key, not its label: the ثقة chip sets "thiqah".
  EXPECT_EQ(p.s().state().tierFilter, std::optional<std::string>("thiqah"));
  EXPECT_EQ(tiersOf(p.s().state()), (std::set<std::string>{"thiqah"}));
  EXPECT_EQ(p.s().tableRows(), p.s().state().narrators.size());
  EXPECT_TRUE(p.tierChip("ثقة").selected());
  EXPECT_FALSE(p.tierChip("الكل").selected());
  EXPECT_TRUE(p.s().tableHint().get_text().raw().ends_with("(" + std::to_string(p.s().tableRows()) + ")"));

  // Tapping the selected chip again reads the same list again.
  const auto loads = p.s().state().narratorLoads;
  // Tapping the selected chip again keeps it selected and reloads the list, which raises
  // narratorLoads by exactly one.
  uitest::click(p.tierChip("ثقة"));
  uitest::pump();
  EXPECT_EQ(p.s().state().narratorLoads, loads + 1);
  EXPECT_TRUE(p.tierChip("ثقة").selected());

  uitest::click(p.tierChip("ضعيف"));
  uitest::pump();
  EXPECT_EQ(tiersOf(p.s().state()), (std::set<std::string>{"weak"}));

  uitest::click(p.tierChip("الكل"));
  uitest::pump();
  // The all-tiers chip clears the filter. The list again holds 100 rows mixing more than two
  // tiers.
  EXPECT_FALSE(p.s().state().tierFilter);
  EXPECT_GT(tiersOf(p.s().state()).size(), 2u);
  EXPECT_EQ(p.s().tableRows(), 100u);
}

TEST(SanadScreen, TypingSearchesOnceAfterThePause) {
  SanadOnPage p;
  const auto loads = p.s().state().narratorLoads;
  // Each keystroke restarts a 180 ms timer. Four keystrokes 100 ms apart, plus 79 ms more, give
  // 179 ms after the last one and still no load; one more millisecond reaches 180 ms. A timer
  // started at the first keystroke would have fired long before.
  for (const char* partial : {"ا", "اب", "ابو", "ابو هر"}) {
    p.type(partial);
    p.clock.advance(100ms);
  }
  EXPECT_EQ(p.s().state().narratorLoads, loads) << "no search while typing";
  // The clear button follows the stored result, not the entry's text, so it stays hidden while the
  // search is only queued.
  EXPECT_FALSE(p.s().clearButtonShown()) << "typing alone does not rebuild";
  p.clock.advance(79ms);
  EXPECT_EQ(p.s().state().narratorLoads, loads);
  p.clock.advance(1ms);
  uitest::pump();
  EXPECT_EQ(p.s().state().narratorLoads, loads + 1);
  ASSERT_FALSE(p.s().state().narrators.empty());
  EXPECT_EQ(p.s().state().narrators.front().displayNameAr, "أبو هريرة");
  EXPECT_EQ(p.s().tableRows(), p.s().state().narrators.size());
  EXPECT_TRUE(p.s().clearButtonShown()) << "the stored result rebuilt the section";
  // The fired timer is not re-armed, so nothing is left pending.
  EXPECT_EQ(p.clock.pendingCount(), 0u);
}

TEST(SanadScreen, EnterSearchesAtOnceAndClearEmptiesTheField) {
  SanadOnPage p;
  p.type("مالك");
  const auto loads = p.s().state().narratorLoads;
  // Enter searches at once and drops the queued debounce. The pending count is therefore zero,
  // though the typing had armed a timer.
  p.s().searchEntry().activate();
  uitest::pump();
  EXPECT_EQ(p.s().state().narratorLoads, loads + 1);
  EXPECT_EQ(p.clock.pendingCount(), 0u) << "Enter replaces the pending search";
  ASSERT_FALSE(p.s().state().narrators.empty());
  EXPECT_EQ(p.s().state().narrators.front().displayNameAr, "مالك بن أنس");
  ASSERT_TRUE(p.s().clearButtonShown());

  // Clearing empties the field and reloads the unfiltered list, which is the second load since the
  // baseline. The table goes back to 100 rows with the button hidden.
  p.s().pressClearButton();
  uitest::pump();
  EXPECT_EQ(p.s().searchEntry().get_text(), "");
  EXPECT_EQ(p.s().state().narratorLoads, loads + 2);
  EXPECT_EQ(p.s().tableRows(), 100u);
  EXPECT_FALSE(p.s().clearButtonShown());
  EXPECT_EQ(p.clock.pendingCount(), 0u);

  // Text that folds to nothing lists the same narrators as an empty field.
  std::vector<std::int64_t> emptyIds;
  for (const auto& n : p.s().state().narrators) emptyIds.push_back(n.id);
  // This text holds no Arabic letters. The search must give the same ids, in the same order, as an
  // empty query.
  p.type("zzz ???");
  p.s().searchEntry().activate();
  uitest::pump();
  std::vector<std::int64_t> latinIds;
  for (const auto& n : p.s().state().narrators) latinIds.push_back(n.id);
  EXPECT_EQ(latinIds, emptyIds);
}

TEST(SanadScreen, RowActivationOpensTheNarratorPage) {
  SanadOnPage p;
  const std::size_t depth = p.env.nav().depth();
  const NarratorRecord third = p.s().state().narrators.at(2);
  // Activating the third row pushes one NarratorDetailScreen for that narrator, titled with its
  // display name.
  p.s().activateRow(2);
  uitest::pump();
  ASSERT_EQ(p.env.nav().depth(), depth + 1);
  auto* page = dynamic_cast<NarratorDetailScreen*>(p.env.nav().top());
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->model().narrator().id, third.id);
  EXPECT_EQ(page->title(), third.displayNameAr);
  p.env.nav().pop();
  uitest::settle(p.s().table());

  // And a real click on the first row.
  Gtk::TreeView& table = p.s().table();
  Gdk::Rectangle cell;
  Gtk::TreeModel::Path path;
  path.push_back(0);
  // The cell area is in bin-window coordinates, which exclude the header. Its centre is converted
  // to widget coordinates because tapAt expects coordinates relative to the widget.
  table.get_cell_area(path, *table.get_column(0), cell);
  int wx = 0, wy = 0;
  table.convert_bin_window_to_widget_coords(cell.get_x() + cell.get_width() / 2, cell.get_y() + cell.get_height() / 2,
                                            wx, wy);
  uitest::tapAt(table, wx, wy);
  ASSERT_EQ(p.env.nav().depth(), depth + 1);
  page = dynamic_cast<NarratorDetailScreen*>(p.env.nav().top());
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->model().narrator().id, p.s().state().narrators.front().id);
}

TEST(SanadScreen, ExplorerTrimsTheNumberAndFollowsTheCollection) {
  SanadOnPage p;
  p.s().treeSegment().clicked();
  uitest::settle(p.s().treeView());

  // " 223 " with Muslim: found after trimming.
  p.s().collectionChoice().set_active_id("2");
  uitest::pump();
  EXPECT_EQ(p.s().state().collection, 2);
  p.enterNumber(" 223 ");
  ASSERT_TRUE(p.s().state().hadith);
  EXPECT_EQ(p.s().state().hadith->collectionId, 2);
  EXPECT_EQ(p.s().state().hadith->hadithNumber, "223");
  EXPECT_TRUE(p.s().hadithStripShown());
  EXPECT_EQ(p.s().hadithStrip().get_text(), "صحيح مسلم #223 — كتاب الطهارة");
  EXPECT_TRUE(p.s().hadithButtonShown());
  // That hadith has no tree row: the strip and the button stay, the prompt shows below.
  EXPECT_FALSE(p.s().treeShown());
  EXPECT_TRUE(uitest::isShown(p.s().noTreePrompt()));

  // "1" exists in Bukhari only.
  p.enterNumber("1");
  EXPECT_FALSE(p.s().state().hadith);
  EXPECT_FALSE(p.s().hadithStripShown());
  EXPECT_FALSE(p.s().hadithButtonShown());
  EXPECT_FALSE(p.s().treeShown());
  EXPECT_EQ(p.s().noTreePrompt().get_text(), "أدخل رقم حديث صحيح من البخاري أو مسلم لعرض شجرته.");

  // Blank: no hadith, no message.
  p.enterNumber("   ");
  EXPECT_FALSE(p.s().state().hadith);
  EXPECT_FALSE(p.s().hadithStripShown());

  // Choosing Bukhari in the drop-down loads with the current number text.
  p.s().numberEntry().set_text("1");
  // Changing the collection reloads at once, using whatever text the number entry holds, without
  // Enter.
  p.s().collectionChoice().set_active_id("1");
  uitest::pump();
  ASSERT_TRUE(p.s().state().hadith);
  EXPECT_EQ(p.s().state().hadith->id, fixture::kHadithNiyyat);
  EXPECT_TRUE(p.s().treeShown());

  // The shortcut chips set both the collection and the number.
  p.s().numberEntry().set_text("9");
  // The shortcut overwrites the number text "9" with "1". Muslim has no hadith 1 here, so no
  // hadith is loaded.
  uitest::click(p.s().muslimShortcut());
  uitest::pump();
  EXPECT_EQ(p.s().state().collection, 2);
  EXPECT_EQ(p.s().numberEntry().get_text(), "1");
  EXPECT_EQ(p.s().collectionChoice().get_active_id(), "2");
  EXPECT_FALSE(p.s().state().hadith);
  uitest::click(p.s().bukhariShortcut());
  uitest::pump();
  EXPECT_EQ(p.s().collectionChoice().get_active_id(), "1");
  ASSERT_TRUE(p.s().state().hadith);
  EXPECT_EQ(p.s().state().hadith->id, fixture::kHadithNiyyat);

  // The load button does the same as Enter.
  p.s().numberEntry().set_text("8");
  uitest::click(p.s().loadButton());
  uitest::pump();
  ASSERT_TRUE(p.s().state().hadith);
  EXPECT_EQ(p.s().state().hadith->hadithNumber, "8");

  // "نص الحديث" opens the loaded hadith's page.
  const std::size_t depth = p.env.nav().depth();
  uitest::click(p.s().hadithButton());
  uitest::pump();
  EXPECT_EQ(p.env.nav().depth(), depth + 1);
}

TEST(SanadScreen, PanAndZoomSurviveAReloadOfTheSameHadithOnly) {
  SanadOnPage p;
  p.s().treeSegment().clicked();
  uitest::settle(p.s().treeView());
  IsnadTreeView& view = p.s().treeView();
  // Two zoom steps by 1.18 give about 1.39 times the fitted scale, a viewport that differs from
  // the fitted one.
  view.zoomBy(1.18);
  view.zoomBy(1.18);
  const isnad::Viewport zoomed = view.viewport();
  // Reloading the same hadith keeps the viewport exactly.
  uitest::click(p.s().loadButton());  // Bukhari 1 again
  uitest::pump();
  EXPECT_EQ(view.viewport(), zoomed);

  // The fitted viewport depends on the canvas allocation, so it is computed only after the canvas
  // has settled.
  auto fitted = [&] {
    return isnad::fitViewport(*view.tree(), view.painter().layout(),
                              {double(view.canvas().get_allocated_width()), double(view.canvas().get_allocated_height())});
  };
  p.enterNumber("2");  // Bukhari 2: another hadith with a tree
  ASSERT_TRUE(p.s().state().tree);
  uitest::settle(view.canvas());
  EXPECT_EQ(view.viewport(), fitted());

  // The zoom is changed before leaving, so the later equality shows that the view was fitted
  // again, not kept from before.
  view.zoomBy(0.85);
  p.enterNumber("8");  // no tree: the prompt takes the drawing's place
  EXPECT_FALSE(p.s().treeShown());
  // The hadith number matches the one from before the no-tree load. Even so, the viewport is
  // fitted anew, because the intermediate load replaced the hadith.
  p.enterNumber("2");  // the drawing comes back fresh
  uitest::settle(view.canvas());
  EXPECT_EQ(view.viewport(), fitted());
}

TEST(SanadScreen, NarratorNodeTapInTheExplorer) {
  SanadOnPage p;
  p.s().treeSegment().clicked();
  uitest::settle(p.s().treeView());
  IsnadTreeView& view = p.s().treeView();
  const IsnadTree& tree = *view.tree();
  const std::size_t depth = p.env.nav().depth();
  for (std::size_t i = 0; i < tree.nodes.size(); ++i) {
    if (tree.nodes[i].id != "a") continue;  // the Prophet, nid 8
    // The loop taps every node whose id matches. The depth check below then requires exactly one
    // page to have opened.
    auto c = view.nodeCenterOnScreen(i);
    uitest::tapAt(view.canvas(), c.x, c.y);
  }
  ASSERT_EQ(p.env.nav().depth(), depth + 1);
  auto* page = dynamic_cast<NarratorDetailScreen*>(p.env.nav().top());
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->model().narrator().id, 8);
}

TEST(SanadScreen, SwitchingSectionsKeepsEverything) {
  uitest::UiTestEnv env(1280, 860);
  auto shell = std::make_unique<HomeShell>(env.ctx());
  HomeShell* s = shell.get();
  env.nav().push(std::move(shell));
  uitest::settle(*s);
  // Index 2 is the sanad section, as the cast below verifies. The same widget object is kept
  // across section switches, which is what lets its state survive.
  s->selectSection(2);
  uitest::pump();
  auto* sanad = dynamic_cast<SanadScreen*>(&s->sectionWidget(2));
  ASSERT_NE(sanad, nullptr);

  sanad->searchEntry().set_text("مالك");
  sanad->searchEntry().activate();
  for (Chip* c : sanad->tierChipWidgets())
    if (c->text() == "ثقة") c->clicked();
  sanad->treeSegment().clicked();
  sanad->numberEntry().set_text("2");
  sanad->numberEntry().activate();
  // Zoom as a reader can: once the tree is laid out. Zoomed before its first layout, the fitting
  // of its first frame undoes the zoom, and a busy machine drew that frame only after the
  // section switch.
  ASSERT_TRUE(uitest::pumpUntil([&] { return sanad->treeView().canvas().get_allocated_width() > 1; }));
  uitest::pump();
  // The zoom is applied after the pump that follows the first layout. Otherwise the fit of the
  // first frame would overwrite it.
  sanad->treeView().zoomBy(1.18);
  uitest::pump();
  const auto narrators = sanad->state().narrators.size();
  const isnad::Viewport zoomed = sanad->treeView().viewport();

  // The test leaves for section 0 and returns. Every field set above is then compared with the
  // value captured before leaving.
  s->selectSection(0);
  uitest::pump();
  s->selectSection(2);
  uitest::pump();
  EXPECT_EQ(sanad->state().mode, SanadState::treeExplorer);
  EXPECT_TRUE(uitest::isShown(sanad->treeView()));
  EXPECT_EQ(sanad->searchEntry().get_text(), "مالك");
  EXPECT_EQ(sanad->state().tierFilter, std::optional<std::string>("thiqah"));
  EXPECT_EQ(sanad->state().narrators.size(), narrators);
  EXPECT_EQ(sanad->numberEntry().get_text(), "2");
  EXPECT_EQ(sanad->treeView().tree()->hadithId, 2);
  EXPECT_EQ(sanad->treeView().viewport(), zoomed);
}

TEST(SanadScreen, NarratorSearchRunsOnTheQueryWorkerWhileTheMainLoopRuns) {
  std::optional<QueryWorker> worker;  // outlives the section that asks it
  SanadOnPage p;
  // The worker opens the test database by its path, so its results can be compared with a direct
  // query on env.db().
  worker.emplace(p.env.db().path());
  // After this, the section's queries go through the worker. Until now they ran in place.
  p.env.ctx().queries = &*worker;
  const auto firstRows = p.s().tableRows();
  const auto loads = p.s().state().narratorLoads;
  {
    // While the hold is alive the search cannot complete, which the checks inside this scope rely
    // on.
    uitest::WorkerHold hold(*worker);
    p.type("مالك");
    // 180 ms is the debounce delay, so the search is started here and shows as in progress.
    p.clock.advance(180ms);
    EXPECT_TRUE(p.s().searchingNarrators());
    bool fired = false;
    // A real GLib timeout is used, not the manual clock. Its firing proves the main loop keeps
    // iterating while the search waits on the worker.
    auto timer = Glib::signal_timeout().connect(
        [&] {
          fired = true;
          return false;
        },
        30);
    EXPECT_TRUE(uitest::pumpUntil([&] { return fired; }, 5s));
    EXPECT_TRUE(p.s().searchingNarrators());
    EXPECT_EQ(p.s().state().narratorLoads, loads) << "the table keeps its rows until the new ones are in";
    EXPECT_EQ(p.s().tableRows(), firstRows);
  }
  // Leaving the scope releases the hold, and the result then arrives through the main loop.
  ASSERT_TRUE(uitest::pumpUntil([&] { return !p.s().searchingNarrators(); }));
  uitest::pump();
  EXPECT_EQ(p.s().state().narratorLoads, loads + 1);
  std::vector<std::int64_t> shown, inPlace;
  for (const auto& n : p.s().state().narrators) shown.push_back(n.id);
  // The rows shown must match, id for id and in the same order, a direct searchNarrators call on
  // the same database.
  for (const auto& n : p.env.db().searchNarrators("مالك")) inPlace.push_back(n.id);
  EXPECT_EQ(shown, inPlace);
  EXPECT_EQ(p.s().tableRows(), shown.size());
}
