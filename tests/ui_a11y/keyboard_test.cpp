// The whole window driven with the keyboard alone, as a user without a mouse would: Tab and
// Shift+Tab walk every control in reading order, cards open with Enter, and the window-wide
// shortcuts work on every page.
#include <gtest/gtest.h>

#include <gdk/gdkkeysyms.h>
#include <atk/atk.h>
#include <gtkmm/entry.h>

#include <string>
#include <vector>

#include "ui/bookmarks_screen.h"
#include "ui/home_shell.h"
#include "ui/screens/hadith_detail_screen.h"
#include "ui/screens/isnad_tree_screen.h"
#include "ui/screens/narrator_detail_screen.h"
#include "ui/screens/sanad_screen.h"
#include "ui/screens/search_screen.h"
#include "ui/shortcuts.h"
#include "ui/widgets/chips.h"
#include "ui/widgets/hadith_card.h"
#include "ui/widgets/isnad_tree_view.h"
#include "ui/widgets/wrapped_text_view.h"
#include "ui_test_harness.h"

namespace nurvel {
namespace {

using namespace std::chrono_literals;
using ui::HadithCard;
using ui::HomeShell;

struct ShellWindow {
  uitest::UiTestEnv env;
  HomeShell* shell = nullptr;

  ShellWindow() {
    auto s = std::make_unique<HomeShell>(env.ctx());
    shell = s.get();
    env.nav().push(std::move(s));
    uitest::pumpUntil([&] { return shell->get_mapped(); }, 30s);
    uitest::pump();
  }
  Gtk::Widget* focus() { return env.window().get_focus(); }
  void key(guint keyval, GdkModifierType state = GdkModifierType(0)) {
    uitest::pressInActiveWindow(env.window(), keyval, state);
  }
  void tab() { key(GDK_KEY_Tab); }
  void backTab() { key(GDK_KEY_ISO_Left_Tab, GDK_SHIFT_MASK); }
  // Presses Tab until `found` holds for the focused widget (at most `limit` times).
  // What each press landed on is kept in `visited`, so a failure can say where the focus went.
  bool tabUntil(const std::function<bool(Gtk::Widget*)>& found, int limit = 80) {
    visited.clear();
    for (int i = 0; i < limit; ++i) {
      tab();
      Gtk::Widget* f = focus();
      visited += describe(f) + "\n";
      if (found(f)) return true;
    }
    return false;
  }
  std::string visited;
  static std::string describe(Gtk::Widget* f) {
    if (f == nullptr) return "(none)";
    char buf[32];
    std::snprintf(buf, sizeof buf, "%p", static_cast<void*>(f));
    std::string s = std::string(buf) + " '" + (atk_object_get_name(f->get_accessible()->gobj()) ?: "") + "'" +
                    (f->get_mapped() ? "" : " unmapped");
    for (Gtk::Widget* p = f; p; p = p->get_parent()) s += std::string(" < ") + G_OBJECT_TYPE_NAME(p->gobj());
    return s;
  }
  // Types text into the focused field, key by key.
  void type(const std::string& text) {
    for (const gunichar c : Glib::ustring(text)) key(gdk_unicode_to_keyval(c));
  }
  ui::SearchScreen& search() { return dynamic_cast<ui::SearchScreen&>(shell->sectionWidget(0)); }
};

template <typename T>
bool is(Gtk::Widget* w) {
  return dynamic_cast<T*>(w) != nullptr;
}

template <typename T>
T* ancestor(Gtk::Widget* w) {
  for (; w; w = w->get_parent())
    if (auto* t = dynamic_cast<T*>(w)) return t;
  return nullptr;
}

TEST(Keyboard, NothingButRealControlsTakesTheFocus) {
  ShellWindow w;
  // From a fresh start no window-sized panel holds the focus; the first Tab lands on a control.
  for (Gtk::Widget* x = w.focus(); x; x = x->get_parent()) EXPECT_FALSE(is<HomeShell>(x) && x->has_focus());
  EXPECT_FALSE(w.shell->get_can_focus());
  w.tab();
  ASSERT_NE(w.focus(), nullptr);
  EXPECT_FALSE(is<Gtk::Box>(w.focus())) << G_OBJECT_TYPE_NAME(w.focus()->gobj());
  // The window draws the ring once the keyboard moved the focus.
  EXPECT_TRUE(w.env.window().get_focus_visible());
}

TEST(Keyboard, TabReachesTheFieldAChipACardAndItsButtonsAndEnterOpensTheHadith) {
  ShellWindow w;
  ASSERT_TRUE(w.tabUntil([&](Gtk::Widget* f) { return f == &w.search().field(); })) << "Tab never reached the search field; the focus went to:\n" << w.visited;
  w.type("الأعمال");
  ASSERT_EQ(w.search().field().get_text(), "الأعمال");
  // The typing pause, then the results of the whole query (a slow machine may have searched
  // for a part of it in between).
  ASSERT_TRUE(uitest::pumpUntil([&] {
    return w.search().model().lastSearchedText() == "الأعمال" && !w.search().cards().empty();
  }, 30s));
  uitest::pumpFor(300ms);
  uitest::pump();

  // On from the field: the collection chips, then the first card, then that card's buttons.
  ASSERT_TRUE(w.tabUntil([](Gtk::Widget* f) { return is<ui::Chip>(f); }, 10)) << "no chip after the field; the focus went to:\n" << w.visited;
  ASSERT_TRUE(w.tabUntil([](Gtk::Widget* f) { return is<HadithCard>(f); }, 20)) << "no card after the chips; the focus went to:\n" << w.visited;
  auto* card = dynamic_cast<HadithCard*>(w.focus());
  ASSERT_TRUE(card->has_visible_focus());
  std::vector<Gtk::Widget*> inside;
  for (int i = 0; i < 3; ++i) {
    w.tab();
    inside.push_back(w.focus());
  }
  const std::vector<Gtk::Widget*> buttons{&card->isnadButton(), &card->copyButton(), &card->bookmarkButton()};
  EXPECT_EQ(inside, buttons) << "the card's buttons come right after the card";
  // And back again with Shift+Tab: the buttons in reverse, then the card itself.
  for (int i = 2; i >= 0; --i) {
    EXPECT_EQ(w.focus(), buttons[i]);
    w.backTab();
  }
  ASSERT_EQ(w.focus(), card);

  w.key(GDK_KEY_Return);
  ASSERT_EQ(w.env.nav().depth(), 2u);
  auto* page = dynamic_cast<ui::HadithDetailScreen*>(w.env.nav().top());
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->record().id, card->record().id);

  w.key(GDK_KEY_Escape);
  EXPECT_EQ(w.env.nav().depth(), 1u);
}

TEST(Keyboard, TheTreesChainIsAListOfNarratorsThatOpensThem) {
  ShellWindow w;
  const auto record = w.env.db().getHadithById(1);
  ASSERT_TRUE(record);
  w.env.nav().push(ui::makeIsnadTreeScreen(w.env.ctx(), *record));
  uitest::pump();
  auto* page = dynamic_cast<ui::IsnadTreeScreen*>(w.env.nav().top());
  ASSERT_NE(page, nullptr);
  ASSERT_NE(page->treeView(), nullptr);
  ui::IsnadTreeView& view = *page->treeView();
  ASSERT_TRUE(w.tabUntil([&](Gtk::Widget* f) { return f == &view.chainToggle(); })) << w.visited;
  EXPECT_FALSE(uitest::isShown(view.chainList()));
  w.key(GDK_KEY_space);
  ASSERT_TRUE(uitest::isShown(view.chainList()));
  // One row per node, each named for a screen reader; on into the list and down to the
  // first narrator who has a page.
  ASSERT_EQ(view.chainList().get_children().size(), view.chainOrder().size());
  for (Gtk::Widget* row : view.chainList().get_children())
    EXPECT_STRNE(atk_object_get_name(row->get_accessible()->gobj()), "");
  w.tab();
  auto* row = dynamic_cast<Gtk::ListBoxRow*>(w.focus());
  ASSERT_NE(row, nullptr) << ShellWindow::describe(w.focus());
  for (int i = 0; i < 20 && !row->get_activatable(); ++i) {
    w.key(GDK_KEY_Down);
    row = dynamic_cast<Gtk::ListBoxRow*>(w.focus());
    ASSERT_NE(row, nullptr);
  }
  ASSERT_TRUE(row->get_activatable()) << "no narrator with a page in the chain";
  const std::size_t depth = w.env.nav().depth();
  w.key(GDK_KEY_Return);
  EXPECT_EQ(w.env.nav().depth(), depth + 1);
  EXPECT_NE(dynamic_cast<ui::NarratorDetailScreen*>(w.env.nav().top()), nullptr);
  w.key(GDK_KEY_Escape);
  EXPECT_EQ(w.env.nav().top(), page);
}

TEST(Keyboard, ShiftTabWalksTheSameControlsBackwards) {
  ShellWindow w;
  std::vector<Gtk::Widget*> forward;
  for (int i = 0; i < 25; ++i) {
    w.tab();
    forward.push_back(w.focus());
  }
  std::vector<Gtk::Widget*> backward{w.focus()};
  for (int i = 0; i < 24; ++i) {
    w.backTab();
    backward.push_back(w.focus());
  }
  std::reverse(backward.begin(), backward.end());
  EXPECT_EQ(forward, backward);
  for (Gtk::Widget* f : forward) EXPECT_NE(f, nullptr);
}

TEST(Keyboard, ShortcutsWorkOnEveryPage) {
  ShellWindow w;
  AppSettings& settings = w.env.settings();
  const double size = settings.fontSize();

  // Control+B: the bookmarks page; a second press does not stack another one.
  w.key(GDK_KEY_b, GDK_CONTROL_MASK);
  ASSERT_EQ(w.env.nav().depth(), 2u);
  EXPECT_NE(dynamic_cast<ui::BookmarksScreen*>(w.env.nav().top()), nullptr);
  w.key(GDK_KEY_b, GDK_CONTROL_MASK);
  EXPECT_EQ(w.env.nav().depth(), 2u);

  // Reading size on a pushed page.
  w.key(GDK_KEY_plus, GdkModifierType(GDK_CONTROL_MASK | GDK_SHIFT_MASK));
  EXPECT_EQ(settings.fontSize(), size + AppSettings::kFontStep);
  w.key(GDK_KEY_minus, GDK_CONTROL_MASK);
  w.key(GDK_KEY_minus, GDK_CONTROL_MASK);
  EXPECT_EQ(settings.fontSize(), size - AppSettings::kFontStep);
  w.key(GDK_KEY_0, GDK_CONTROL_MASK);
  EXPECT_EQ(settings.fontSize(), AppSettings::kDefaultFontSize);

  // Alt+Left goes back; Control+K from a pushed page goes to the search field.
  w.key(GDK_KEY_Left, GDK_MOD1_MASK);
  EXPECT_EQ(w.env.nav().depth(), 1u);
  w.shell->selectSection(4);
  w.key(GDK_KEY_b, GDK_CONTROL_MASK);
  ASSERT_EQ(w.env.nav().depth(), 2u);
  w.key(GDK_KEY_k, GDK_CONTROL_MASK);
  EXPECT_EQ(w.env.nav().depth(), 1u);
  EXPECT_EQ(w.shell->currentSection(), 0);
  ASSERT_TRUE(uitest::pumpUntil([&] { return w.search().field().has_focus(); }, 30s));

  // Control+F does the same from another section.
  w.shell->selectSection(3);
  w.key(GDK_KEY_f, GDK_CONTROL_MASK);
  EXPECT_EQ(w.shell->currentSection(), 0);

  // F1: the shortcuts window.
  w.key(GDK_KEY_F1);
  ASSERT_NE(w.shell->shortcuts().helpWindow(), nullptr);
  EXPECT_TRUE(w.shell->shortcuts().helpWindow()->get_visible());
  w.shell->shortcuts().helpWindow()->hide();
}

TEST(Keyboard, TheMouseBackButtonGoesBack) {
  ShellWindow w;
  w.shell->openBookmarks();
  uitest::pump();
  ASSERT_EQ(w.env.nav().depth(), 2u);
  GdkEvent* ev = gdk_event_new(GDK_BUTTON_PRESS);
  ev->button.window = GDK_WINDOW(g_object_ref(w.env.window().get_window()->gobj()));
  ev->button.button = 8;
  ev->button.time = GDK_CURRENT_TIME;
  gdk_event_set_device(ev, gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_display_get_default())));
  gtk_main_do_event(ev);
  gdk_event_free(ev);
  uitest::pump();
  EXPECT_EQ(w.env.nav().depth(), 1u);
}

TEST(Keyboard, EscapeAndBackSpaceInAFieldStayOnThePage) {
  ShellWindow w;
  w.shell->openBookmarks();
  uitest::pump();
  // BackSpace in a text field deletes and never leaves the page, even when the field is empty.
  Gtk::Entry entry;
  w.env.nav().top()->body().pack_start(entry, Gtk::PACK_SHRINK);
  entry.show();
  entry.grab_focus();
  w.key(GDK_KEY_BackSpace);
  EXPECT_EQ(w.env.nav().depth(), 2u);
  // Escape is of no use to a field, so it goes back.
  w.key(GDK_KEY_Escape);
  EXPECT_EQ(w.env.nav().depth(), 1u);
  // On the shell itself there is nowhere to go back to: the key is left alone.
  w.key(GDK_KEY_Escape);
  EXPECT_EQ(w.env.nav().depth(), 1u);
}

// The About window of the app bar's menu: the version, the code's licence and every source of
// the database with its terms.
TEST(Desktop, AboutShowsTheVersionTheLicenceAndEverySource) {
  ShellWindow w;
  const std::vector<SourceCredit> sources = w.env.db().getSourceCredits();
  ASSERT_FALSE(sources.empty());
  w.shell->openAbout();
  uitest::pump();
  Gtk::AboutDialog* about = w.shell->aboutWindow();
  ASSERT_NE(about, nullptr);
  EXPECT_TRUE(about->get_visible());
  EXPECT_EQ(about->get_version(), NURVEL_VERSION);
  const std::string licence = about->get_license();
  EXPECT_NE(licence.find("GPL-3.0-or-later"), std::string::npos);
  for (const SourceCredit& s : sources) EXPECT_NE(licence.find(s.title), std::string::npos) << s.title;
  about->response(Gtk::RESPONSE_DELETE_EVENT);
  EXPECT_FALSE(about->get_visible());
}

// What the toolkit's accessibility layer (which AT-SPI relays) reads from text we lay out
// ourselves (lexicon entries, catalog notes) and from the narrator table's drawn grade badges.
TEST(ScreenReader, DrawnTextAndTheNarratorTablesCellsAreReadable) {
  ShellWindow w;
  ui::WrappedTextView paragraph;
  const std::string text = "الغريب: ما خفي معناه من الألفاظ";
  paragraph.setStyledText(text, ui::RunStyle{});
  AtkObject* a = paragraph.get_accessible()->gobj();
  ASSERT_TRUE(ATK_IS_TEXT(a));
  EXPECT_EQ(atk_object_get_role(a), ATK_ROLE_TEXT);
  gchar* read = atk_text_get_text(ATK_TEXT(a), 0, -1);
  EXPECT_EQ(std::string(read), text);
  g_free(read);
  EXPECT_EQ(atk_text_get_character_count(ATK_TEXT(a)), g_utf8_strlen(text.c_str(), -1));

  w.shell->selectSection(2);
  uitest::pump();
  auto& sanad = dynamic_cast<ui::SanadScreen&>(w.shell->sectionWidget(2));
  ASSERT_TRUE(uitest::pumpUntil([&] { return !sanad.table().get_model()->children().empty(); }, 30s));
  uitest::pumpFor(200ms);
  AtkObject* table = sanad.table().get_accessible()->gobj();
  ASSERT_TRUE(ATK_IS_TABLE(table));
  const int columns = atk_table_get_n_columns(ATK_TABLE(table));
  ASSERT_GT(columns, 1);
  // Every cell of the first row says something, the grade badge's cell its grade.
  bool gradeRead = false;
  for (int c = 0; c < columns; ++c) {
    AtkObject* cell = atk_table_ref_at(ATK_TABLE(table), 0, c);
    if (!cell) continue;
    const gchar* name = atk_object_get_name(cell);
    const std::string said = name ? name : "";
    for (const char* tier : {"ثقة", "صدوق", "صحابي", "ضعيف", "النبي", "المصنف", "غير محدد"})
      if (said.find(tier) != std::string::npos) gradeRead = true;
    g_object_unref(cell);
  }
  EXPECT_TRUE(gradeRead);
}

TEST(Keyboard, ShortcutTable) {
  using ui::ShortcutAction;
  const auto none = GdkModifierType(0);
  struct Case {
    guint key;
    GdkModifierType state;
    bool afterFocus;
    ShortcutAction expected;
  } cases[] = {
      {GDK_KEY_k, GDK_CONTROL_MASK, false, ShortcutAction::search},
      {GDK_KEY_K, GDK_CONTROL_MASK, false, ShortcutAction::search},
      {GDK_KEY_k, GDK_SUPER_MASK, false, ShortcutAction::search},
      {GDK_KEY_k, GdkModifierType(GDK_CONTROL_MASK | GDK_SUPER_MASK), false, ShortcutAction::none},
      {GDK_KEY_k, GdkModifierType(GDK_CONTROL_MASK | GDK_SHIFT_MASK), false, ShortcutAction::none},
      {GDK_KEY_f, GDK_CONTROL_MASK, false, ShortcutAction::search},
      {GDK_KEY_b, GDK_CONTROL_MASK, false, ShortcutAction::bookmarks},
      {GDK_KEY_equal, GDK_CONTROL_MASK, false, ShortcutAction::fontLarger},
      {GDK_KEY_KP_Add, GDK_CONTROL_MASK, false, ShortcutAction::fontLarger},
      {GDK_KEY_minus, GDK_CONTROL_MASK, false, ShortcutAction::fontSmaller},
      {GDK_KEY_0, GDK_CONTROL_MASK, false, ShortcutAction::fontDefault},
      {GDK_KEY_question, GdkModifierType(GDK_CONTROL_MASK | GDK_SHIFT_MASK), false, ShortcutAction::help},
      {GDK_KEY_F1, none, false, ShortcutAction::help},
      {GDK_KEY_Left, GDK_MOD1_MASK, false, ShortcutAction::back},
      {GDK_KEY_Left, none, false, ShortcutAction::none},
      {GDK_KEY_Escape, none, false, ShortcutAction::none},  // the focused control goes first
      {GDK_KEY_Escape, none, true, ShortcutAction::back},
      {GDK_KEY_BackSpace, none, true, ShortcutAction::back},
      {GDK_KEY_Escape, GDK_SHIFT_MASK, true, ShortcutAction::none},
      {GDK_KEY_k, none, false, ShortcutAction::none},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(gdk_keyval_name(c.key)) + " state " + std::to_string(c.state));
    EXPECT_EQ(ui::shortcutFor(c.key, c.state, c.afterFocus), c.expected);
  }
}

}  // namespace
}  // namespace nurvel

namespace nurvel {
namespace {

// Where the caret of an empty field is drawn, from the field's own left edge.
int emptyCaretX(Gtk::Entry& field) {
  int x = 0, y = 0;
  field.get_layout_offsets(x, y);
  PangoRectangle strong;
  pango_layout_get_cursor_pos(field.get_layout()->gobj(), 0, &strong, nullptr);
  return x + PANGO_PIXELS(strong.x);
}

TEST(Keyboard, AnEmptyRightToLeftFieldHasItsCaretOnTheRight) {
  ShellWindow w;
  Gtk::Entry& field = w.search().field();
  ASSERT_TRUE(w.tabUntil([&](Gtk::Widget* f) { return f == &field; })) << w.visited;
  ASSERT_TRUE(field.get_text().empty());
  // A Latin keyboard layout (the display's) must not turn the empty field left to right.
  EXPECT_GT(emptyCaretX(field), field.get_allocated_width() / 2);
  w.type("ا");
  w.key(GDK_KEY_BackSpace);
  ASSERT_TRUE(field.get_text().empty());
  EXPECT_GT(emptyCaretX(field), field.get_allocated_width() / 2);
}

}  // namespace
}  // namespace nurvel
