// HomeShell on the test database: responsive navigation, the shortcuts, the theme and
// bookmarks buttons, the bookmarks page and the font buttons.
#include <gtest/gtest.h>

#include <gdk/gdkkeysyms.h>
#include <gtkmm/entry.h>

#include "test_database.h"
#include "core/preferences_store.h"
#include "core/reading_history.h"
#include "ui/bookmarks_screen.h"
#include "ui/history_screen.h"
#include "ui/screens/hadith_detail_screen.h"
#include "ui/navigator.h"
#include "ui/home_shell.h"
#include "ui/widgets/hadith_card.h"
#include "ui_test_harness.h"

using namespace nurvel;
using namespace nurvel::ui;
using namespace std::chrono_literals;

namespace {

// Pushes a HomeShell as the navigator's first screen. shell points into the navigator-owned screen
// and is valid while that screen stays on the stack. The 30 ms let its first layout settle.
struct ShellEnv {
  uitest::UiTestEnv env;
  HomeShell* shell = nullptr;
  explicit ShellEnv(int width = 1280, int height = 800) : env(width, height) {
    auto s = std::make_unique<HomeShell>(env.ctx());
    shell = s.get();
    env.nav().push(std::move(s));
    uitest::pumpFor(30ms);
  }
};

// Yields nullptr when the search focus target is not an Entry.
Gtk::Entry* searchEntry(HomeShell& shell) { return dynamic_cast<Gtk::Entry*>(shell.searchFocus().target()); }

}  // namespace

TEST(HomeShell, NavigationByWindowWidth) {
  struct Case {
    int width;
    HomeShell::NavLayout layout;
  } cases[] = {{899, HomeShell::NavLayout::bottomBar},
               {900, HomeShell::NavLayout::rail},
               {1119, HomeShell::NavLayout::rail},
               {1120, HomeShell::NavLayout::extendedRail},
               {700, HomeShell::NavLayout::bottomBar}};
  // The pure width rule is checked first; the same cases are then checked on a live window.
  for (const auto& c : cases) EXPECT_EQ(HomeShell::layoutForWidth(c.width), c.layout) << c.width;

  ShellEnv s(1280, 800);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.width);
    // One environment is resized through the cases in the listed order, so each case also tests
    // the change from the previous layout.
    s.env.resize(c.width, 800);
    EXPECT_EQ(s.shell->get_allocated_width(), c.width);
    EXPECT_EQ(s.shell->navLayout(), c.layout);
    const bool wide = c.layout != HomeShell::NavLayout::bottomBar;
    EXPECT_EQ(uitest::isShown(s.shell->rail()), wide);
    EXPECT_EQ(uitest::isShown(s.shell->bottomBar()), !wide);
    if (wide) {
      // Labels beside the icons only in the extended rail.
      auto* label = uitest::findLabel(s.shell->railItem(1), "الكتب");
      ASSERT_NE(label, nullptr);
      EXPECT_EQ(uitest::isShown(*label), c.layout == HomeShell::NavLayout::extendedRail);
      // The rail is at the start side: the right edge in right-to-left layout.
      int x = 0, y = 0;
      s.shell->rail().translate_coordinates(*s.shell, 0, 0, x, y);
      // The rail's right edge must meet the shell's: with a rail w wide, x must be c.width - w.
      EXPECT_EQ(x + s.shell->rail().get_allocated_width(), c.width);
    } else {
      // In narrow layouts, each bottom bar item shows its own section's label.
      for (int i = 0; i < HomeShell::kSectionCount; ++i) {
        EXPECT_NE(uitest::findLabel(s.shell->bottomBarItem(i), HomeShell::sections()[i].label), nullptr);
      }
    }
  }
}

TEST(HomeShell, SectionsAreBuiltOnceAndKeptWhileSwitching) {
  ShellEnv s;
  std::array<Gtk::Widget*, HomeShell::kSectionCount> before{};
  for (int i = 0; i < HomeShell::kSectionCount; ++i) before[i] = &s.shell->sectionWidget(i);
  EXPECT_EQ(s.shell->currentSection(), 0);
  EXPECT_EQ(s.shell->title(), "البحث السريع في السنة");
  const char* titles[] = {"البحث السريع في السنة", "الكتب والفهارس", "السند والرواة", "المعجم وغريب الحديث",
                          "دليل كتب السنة"};
  // Clicking from the last section down to the first visits every section and ends by selecting 0
  // again, which was the starting section.
  for (int i = HomeShell::kSectionCount - 1; i >= 0; --i) {
    s.shell->railItem(i).clicked();
    uitest::pump();
    EXPECT_EQ(s.shell->currentSection(), i);
    EXPECT_EQ(s.shell->title(), titles[i]);
    EXPECT_TRUE(s.shell->railItem(i).get_style_context()->has_class("selected"));
    // Both the rail and the bottom bar items carry the selected class, whichever of the two is
    // shown.
    EXPECT_TRUE(s.shell->bottomBarItem(i).get_style_context()->has_class("selected"));
    EXPECT_TRUE(uitest::isShown(s.shell->sectionWidget(i)));
  }
  // The same addresses after all the switching show that no section was rebuilt.
  for (int i = 0; i < HomeShell::kSectionCount; ++i) EXPECT_EQ(&s.shell->sectionWidget(i), before[i]);
}

TEST(HomeShell, ControlKFromAnotherSectionFocusesTheSearchFieldAfterTheFrame) {
  ShellEnv s;
  s.shell->selectSection(4);
  uitest::pumpFor(30ms);
  Gtk::Entry* entry = searchEntry(*s.shell);
  ASSERT_NE(entry, nullptr);
  EXPECT_FALSE(uitest::isShown(*entry));
  uitest::sendKey(s.env.window(), GDK_KEY_k, GDK_CONTROL_MASK);
  // The section switch and the focus are awaited separately, because the focus lands only after
  // the switched section has been drawn.
  ASSERT_TRUE(uitest::pumpUntil([&] { return s.shell->currentSection() == 0; }, 2s));
  ASSERT_TRUE(uitest::pumpUntil([&] { return entry->is_focus(); }, 5s));
  EXPECT_TRUE(uitest::isShown(*entry));
}

TEST(HomeShell, ShortcutNeedsExactlyOneModifier) {
  struct Case {
    const char* name;
    guint key;
    unsigned state;
    bool fires;
  } cases[] = {
      {"ctrl", GDK_KEY_k, GDK_CONTROL_MASK, true},
      {"super (command key, X Mod4)", GDK_KEY_k, GDK_MOD4_MASK, true},
      {"ctrl+shift", GDK_KEY_K, GDK_CONTROL_MASK | GDK_SHIFT_MASK, false},
      {"ctrl+alt", GDK_KEY_k, GDK_CONTROL_MASK | GDK_MOD1_MASK, false},
      {"ctrl+super", GDK_KEY_k, GDK_CONTROL_MASK | GDK_MOD4_MASK, false},
      {"plain", GDK_KEY_k, 0, false},
      {"ctrl+j", GDK_KEY_j, GDK_CONTROL_MASK, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets a fresh shell, so focus left by a case that fired cannot leak into the next
    // one.
    ShellEnv s;
    s.shell->selectSection(2);
    uitest::pumpFor(20ms);
    uitest::sendKey(s.env.window(), c.key, GdkModifierType(c.state));
    if (c.fires) {
      EXPECT_TRUE(uitest::pumpUntil([&] { return searchEntry(*s.shell)->is_focus(); }, 3s));
    } else {
      // A shortcut that does not fire has no event to wait for, so 80 ms of pumping gives any
      // stray effect time to show.
      uitest::pumpFor(80ms);
      EXPECT_FALSE(searchEntry(*s.shell)->is_focus());
    }
    // The shell switches to section 0 exactly when the shortcut fires.
    EXPECT_EQ(s.shell->currentSection() == 0, c.fires);
  }
}

TEST(HomeShell, ThemeButtonCyclesWithIconAndTooltip) {
  ShellEnv s;
  struct Step {
    AppThemeMode mode;
    const char* tooltip;
    const char* icon;
  } steps[] = {{AppThemeMode::warmPaper, "المظهر: ورقي", HomeShell::themeIconName(AppThemeMode::warmPaper)},
               {AppThemeMode::light, "المظهر: فاتح", "weather-clear-symbolic"},
               {AppThemeMode::dark, "المظهر: داكن", "weather-clear-night-symbolic"},
               {AppThemeMode::warmPaper, "المظهر: ورقي", HomeShell::themeIconName(AppThemeMode::warmPaper)}};
  for (std::size_t i = 0; i < std::size(steps); ++i) {
    SCOPED_TRACE(i);
    if (i > 0) {
      s.shell->themeButton().clicked();
      uitest::pump();
    }
    EXPECT_EQ(s.env.settings().themeMode(), steps[i].mode);
    EXPECT_EQ(s.shell->themeButton().get_tooltip_text(), steps[i].tooltip);
    auto* image = dynamic_cast<Gtk::Image*>(s.shell->themeButton().get_child());
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->get_icon_name(), steps[i].icon);
  }
}

TEST(HomeShell, BookmarksBadgeAndTooltip) {
  ShellEnv s;
  EXPECT_FALSE(s.shell->bookmarksBadge().get_visible());
  EXPECT_EQ(s.shell->bookmarksButton().get_tooltip_text(), "المحفوظات (0)");
  s.env.settings().toggleBookmark(3);
  s.env.settings().toggleBookmark(150);
  uitest::pump();
  EXPECT_TRUE(s.shell->bookmarksBadge().get_visible());
  EXPECT_EQ(s.shell->bookmarksBadge().get_text(), "2");
  EXPECT_EQ(s.shell->bookmarksButton().get_tooltip_text(), "المحفوظات (2)");
  // Toggling an id that is already bookmarked removes it, so the count returns from 2 to 0.
  s.env.settings().toggleBookmark(3);
  s.env.settings().toggleBookmark(150);
  uitest::pump();
  EXPECT_FALSE(s.shell->bookmarksBadge().get_visible());
  EXPECT_EQ(s.shell->bookmarksButton().get_tooltip_text(), "المحفوظات (0)");
}

TEST(BookmarksScreen, ListedInCollectionAndReadingOrder) {
  ShellEnv s;
  // Added out of order, with an id that names no hadith.
  for (std::int64_t id : {500, 201, 150, 3}) s.env.settings().toggleBookmark(id);
  s.shell->bookmarksButton().clicked();
  uitest::pump();
  auto* page = dynamic_cast<BookmarksScreen*>(s.env.nav().top());
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->title(), "الأحاديث المحفوظة");
  EXPECT_TRUE(page->appBar().hasBackButton());
  std::vector<std::int64_t> ids;
  for (auto* card : page->cards()) ids.push_back(card->record().id);
  EXPECT_EQ(ids, (std::vector<std::int64_t>{3, 150, 201}));
  EXPECT_FALSE(page->showsEmptyText());
}

TEST(BookmarksScreen, RemovingTheLastBookmarkShowsTheEmptyText) {
  ShellEnv s;
  s.env.settings().toggleBookmark(fixture::kHadithNiyyat);
  s.shell->openBookmarks();
  uitest::pump();
  auto* page = dynamic_cast<BookmarksScreen*>(s.env.nav().top());
  ASSERT_NE(page, nullptr);
  ASSERT_EQ(page->cards().size(), 1u);
  // The card's own button, pressed on the page that the press makes rebuild.
  page->cards()[0]->bookmarkButton().clicked();
  uitest::pump();
  EXPECT_TRUE(page->cards().empty());
  EXPECT_TRUE(page->showsEmptyText());
  EXPECT_NE(uitest::findLabel(*page, BookmarksScreen::kEmptyText), nullptr);
  // Back to the shell with the app bar's back button.
  page->appBar().backButton().clicked();
  uitest::pump();
  EXPECT_EQ(s.env.nav().top(), s.shell);
  EXPECT_EQ(s.shell->bookmarksButton().get_tooltip_text(), "المحفوظات (0)");
}

TEST(BookmarksScreen, EmptyFromTheStart) {
  ShellEnv s;
  s.shell->openBookmarks();
  uitest::pump();
  auto* page = dynamic_cast<BookmarksScreen*>(s.env.nav().top());
  ASSERT_NE(page, nullptr);
  EXPECT_TRUE(page->showsEmptyText());
}

TEST(HistoryScreen, OpenedHadithsAndSearchesNewestFirstRunAgainAndClear) {
  ShellEnv s;
  // A result opened from a search: the search and the hadith both go into the history.
  auto card = std::make_unique<Page>(s.env.ctx(), "نتائج");
  // The card is made with the query " الأعمال ", so opening it records both the hadith and the
  // search.
  auto* c = HadithCard::makeManaged(s.env.ctx(), *s.env.db().getHadithById(fixture::kHadithNiyyat), " الأعمال ");
  card->body().pack_start(*c, Gtk::PACK_SHRINK);
  c->show();
  s.env.nav().push(std::move(card));
  // The 100 ms give the card a real allocation, so the click lands at its centre.
  uitest::pumpFor(std::chrono::milliseconds(100));
  uitest::click(c->matnLabel());
  uitest::pump();
  ASSERT_NE(dynamic_cast<HadithDetailScreen*>(s.env.nav().top()), nullptr);
  // Hadith 30 is opened last, so it must come first in the history.
  s.env.nav().push(makeHadithDetailScreen(s.env.ctx(), *s.env.db().getHadithById(30)));
  uitest::pump();
  while (s.env.nav().depth() > 1) s.env.nav().pop();
  uitest::pump();

  ASSERT_TRUE(s.shell->historyButton().get_visible());
  EXPECT_EQ(s.shell->historyButton().get_tooltip_text(), "السجل");
  s.shell->historyButton().clicked();
  uitest::pump();
  auto* page = dynamic_cast<HistoryScreen*>(s.env.nav().top());
  ASSERT_NE(page, nullptr);
  ASSERT_EQ(page->cards().size(), 2u);
  EXPECT_EQ(page->cards()[0]->record().id, 30);
  EXPECT_EQ(page->cards()[1]->record().id, fixture::kHadithNiyyat);
  ASSERT_EQ(page->searchChips().size(), 1u);
  // The search is stored without the query's surrounding spaces.
  EXPECT_EQ(page->searchChips()[0]->text(), "الأعمال");
  // Kept in the preferences file itself.
  PreferencesStore reread(s.env.settings().prefs()->filePath());
  // Ids are kept as decimal strings, newest first.
  EXPECT_EQ(reread.getStringList(ReadingHistory::kHadithsKey), (std::vector<std::string>{"30", "1"}));

  // A search chip runs the search again in the shell's search section.
  page->searchChips()[0]->clicked();
  uitest::pump();
  EXPECT_EQ(s.env.nav().top(), s.shell);
  EXPECT_EQ(s.shell->currentSection(), 0);
  ASSERT_NE(searchEntry(*s.shell), nullptr);
  EXPECT_EQ(searchEntry(*s.shell)->get_text(), "الأعمال");

  s.shell->openHistory();
  uitest::pump();
  page = dynamic_cast<HistoryScreen*>(s.env.nav().top());
  ASSERT_NE(page, nullptr);
  // Clearing empties the list, disables the button and removes the searches key from the file.
  page->clearButton().clicked();
  uitest::pump();
  EXPECT_TRUE(page->cards().empty());
  EXPECT_TRUE(page->showsEmptyText());
  EXPECT_FALSE(page->clearButton().get_sensitive());
  EXPECT_FALSE(PreferencesStore(s.env.settings().prefs()->filePath()).contains(ReadingHistory::kSearchesKey));
}

TEST(FontControlButtons, BoundsReadoutAndTooltips) {
  // Halves round up: 22.5 gives 23, while 22.4 gives 22.
  EXPECT_EQ(FontControlButtons::readoutText(22.5), "23");
  EXPECT_EQ(FontControlButtons::readoutText(22.4), "22");
  EXPECT_EQ(FontControlButtons::readoutText(34), "34");

  ShellEnv s;
  auto& f = s.shell->fontControls();
  EXPECT_EQ(f.shrinkButton().get_tooltip_text(), "تصغير الخط");
  EXPECT_EQ(f.enlargeButton().get_tooltip_text(), "تكبير الخط");
  EXPECT_EQ(f.shrinkButton().get_label(), "أ-");
  EXPECT_EQ(f.enlargeButton().get_label(), "أ+");
  EXPECT_EQ(f.readout().get_text(), "22");

  // 34 is the top size, so enlarge is disabled; shrinking from it goes down by 2 to 32.
  s.env.settings().setFontSize(34);
  uitest::pump();
  EXPECT_EQ(f.readout().get_text(), "34");
  EXPECT_FALSE(f.enlargeButton().is_sensitive());
  EXPECT_TRUE(f.shrinkButton().is_sensitive());
  f.shrinkButton().clicked();
  uitest::pump();
  EXPECT_EQ(s.env.settings().fontSize(), 32);
  EXPECT_EQ(f.readout().get_text(), "32");
  EXPECT_TRUE(f.enlargeButton().is_sensitive());

  // 16 is the bottom size, so shrink is disabled; enlarging from it gives 18.
  s.env.settings().setFontSize(16);
  uitest::pump();
  EXPECT_EQ(f.readout().get_text(), "16");
  EXPECT_FALSE(f.shrinkButton().is_sensitive());
  // A disabled button ignores presses.
  uitest::click(f.shrinkButton());
  uitest::pumpFor(30ms);
  EXPECT_EQ(s.env.settings().fontSize(), 16);
  f.enlargeButton().clicked();
  uitest::pump();
  EXPECT_EQ(f.readout().get_text(), "18");
  EXPECT_TRUE(f.shrinkButton().is_sensitive());
}

TEST(FontControlButtons, AStoredHalfRoundsAwayFromZero) {
  // The environment is created only for the GTK setup. The buttons are built directly on their own
  // settings, whose stored size is 22.5.
  uitest::UiTestEnv env;
  AppSettings::Options o;
  o.fontSize = 22.5;
  AppSettings settings(o);
  FontControlButtons f(settings);
  EXPECT_EQ(f.readout().get_text(), "23");
}
