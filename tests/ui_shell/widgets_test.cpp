// The shared small widgets: debounce timing, chips, the width-limited column, rich text from
// runs, snack-bars, the focus handle and the page stack.
#include <gtest/gtest.h>

#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <pango/pango.h>

#include <gtkmm/aboutdialog.h>
#include <gtkmm/stack.h>

#include "data/models.h"
#include "ui/about_window.h"
#include "ui/navigator.h"
#include "ui/widgets/centered_column.h"
#include "ui/widgets/chips.h"
#include "ui/widgets/debounce.h"
#include "ui/widgets/focus_node.h"
#include "ui/navigator.h"
#include "ui/widgets/rich_text.h"
#include "ui/widgets/snack_bar.h"
#include "ui_test_harness.h"

using namespace nurvel;
using namespace nurvel::ui;
using namespace std::chrono_literals;

// ManualTimerSource moves time only when the test advances it, so the 180 ms quiet period can be
// checked to the millisecond.
TEST(Debouncer, RunsOnlyTheLastCallAfterAQuietPause) {
  ManualTimerSource clock;
  Debouncer debounce(180ms, clock);
  std::vector<std::string> ran;
  // Five keystrokes 50 ms apart: only the full text is searched, 180 ms after the last one.
  const std::string text = "الصلا";
  std::string typed;
  for (int i = 0; i < 5; ++i) {
    // Each Arabic letter here is two UTF-8 bytes, so (i + 1) * 2 bytes adds one letter per
    // keystroke, and the fifth call carries the whole text.
    typed = text.substr(0, (i + 1) * 2);
    debounce.call([&ran, t = typed] { ran.push_back(t); });
    clock.advance(50ms);
  }
  EXPECT_TRUE(ran.empty());
  // The last call came at 200 ms and the clock now reads 250 ms. Adding 129 ms gives 179 ms since
  // that call, one short of the delay; the next 1 ms fires only the last captured text.
  clock.advance(129ms);
  EXPECT_TRUE(ran.empty());
  clock.advance(1ms);
  ASSERT_EQ(ran.size(), 1u);
  EXPECT_EQ(ran[0], text);
  EXPECT_FALSE(debounce.pending());
}

// cancel drops the queued action even long past the delay. Destroying a Debouncer with a call
// still queued removes its timer from the clock, as pendingCount shows.
TEST(Debouncer, CancelAndDestructionDropThePendingAction) {
  ManualTimerSource clock;
  int runs = 0;
  {
    Debouncer d(180ms, clock);
    d.call([&] { ++runs; });
    d.cancel();
    clock.advance(500ms);
    EXPECT_EQ(runs, 0);
    d.call([&] { ++runs; });
    EXPECT_EQ(clock.pendingCount(), 1u);
  }
  // The page (and its debouncer) went away: the timer is gone and fires nothing.
  EXPECT_EQ(clock.pendingCount(), 0u);
  clock.advance(500ms);
  EXPECT_EQ(runs, 0);
}

// The action calls the same Debouncer from inside its own run. With a 180 ms delay the three runs
// come at 180, 360 and 540 ms, so the clock must also fire timers that are added while it
// advances.
TEST(Debouncer, AnActionMayScheduleTheNextOne) {
  ManualTimerSource clock;
  Debouncer d(180ms, clock);
  int runs = 0;
  std::function<void()> again = [&] {
    if (++runs < 3) d.call(again);
  };
  d.call(again);
  clock.advance(1000ms);
  EXPECT_EQ(runs, 3);
}

TEST(Debouncer, MainLoopTimerFiresOnceAfterTheDelay) {
  // Without a clock argument the Debouncer uses the real main loop; the second call replaces the
  // first, so runs ends at 10, not 11.
  Debouncer d(30ms);
  int runs = 0;
  d.call([&] { ++runs; });
  d.call([&] { runs += 10; });
  uitest::pumpFor(120ms);
  EXPECT_EQ(runs, 10);
}

// The owner decides selection: setSelected sets both the selected class and the CHECKED state
// flag, and a click is only reported.
TEST(Chip, OwnerDecidesSelectionAndEveryClickReachesIt) {
  Chip chip(Chip::Kind::choice, "الكل");
  int clicks = 0;
  chip.signal_clicked().connect([&] { ++clicks; });
  chip.setSelected(true);
  EXPECT_TRUE(chip.get_style_context()->has_class("selected"));
  EXPECT_TRUE(chip.get_state_flags() & Gtk::STATE_FLAG_CHECKED);
  chip.clicked();
  chip.clicked();  // a selected choice chip still reports the click
  EXPECT_EQ(clicks, 2);
  EXPECT_TRUE(chip.selected());  // it never toggles itself
  chip.setSelected(false);
  EXPECT_FALSE(chip.get_style_context()->has_class("selected"));
  EXPECT_TRUE(chip.get_style_context()->has_class("chip"));
  EXPECT_TRUE(chip.get_style_context()->has_class("choice-chip"));
}

// clear must destroy the managed children, not just unparent them; the destroy-notify callback
// sets destroyed once the chip is destroyed.
TEST(ChipWrap, ClearDestroysTheManagedChips) {
  ChipWrap row;
  bool destroyed = false;
  auto* chip = Gtk::make_managed<Chip>(Chip::Kind::action, "مثال", "system-search-symbolic");
  chip->add_destroy_notify_callback(&destroyed, [](void* d) -> void* {
    *static_cast<bool*>(d) = true;
    return nullptr;
  });
  row.append(*chip);
  EXPECT_EQ(row.get_children().size(), 1u);
  row.clear();
  EXPECT_TRUE(row.get_children().empty());
  EXPECT_TRUE(destroyed);
}

TEST(CenteredColumn, LimitsAndCentresItsChild) {
  uitest::UiTestEnv env(1200, 600);
  Gtk::Window win;
  CenteredColumn column(420);
  Gtk::Label label("نص طويل يلتف على عدة أسطر عندما يضيق العمود المتاح له في الصفحة");
  label.set_line_wrap(true);
  column.add(label);
  win.add(column);
  win.set_default_size(1000, 300);
  win.show_all();
  // Widths are read only after the 1000 px allocation has happened, and the extra pump lets the
  // child's allocation settle.
  ASSERT_TRUE(uitest::pumpUntil([&] { return column.get_allocated_width() == 1000; }));
  uitest::pump();
  EXPECT_LE(label.get_allocated_width(), 420);
  int x = 0, y = 0;
  label.translate_coordinates(column, 0, 0, x, y);
  // Centring means equal margins: a 420 px child in a 1000 px column gives x = (1000 - 420) / 2 =
  // 290, within a pixel for rounding.
  EXPECT_NEAR(x, (1000 - label.get_allocated_width()) / 2, 1);
  // Narrower than the limit: the child takes the whole width.
  win.resize(300, 300);
  ASSERT_TRUE(uitest::pumpUntil([&] { return column.get_allocated_width() == 300; }));
  uitest::pump();
  EXPECT_EQ(label.get_allocated_width(), 300);
}

namespace {
struct AttrSpan {
  PangoAttrType type;
  unsigned start, end;
  int intValue;
};
// Lists every attribute on the label as its type, its byte range and, for weight and size
// attributes only, its integer value. The list holds copies, so each one is destroyed together
// with the list.
std::vector<AttrSpan> spans(Gtk::Label& label) {
  std::vector<AttrSpan> out;
  PangoAttrList* list = gtk_label_get_attributes(label.gobj());
  if (!list) return out;
  GSList* attrs = pango_attr_list_get_attributes(list);
  for (GSList* l = attrs; l; l = l->next) {
    auto* a = static_cast<PangoAttribute*>(l->data);
    int v = 0;
    if (a->klass->type == PANGO_ATTR_WEIGHT || a->klass->type == PANGO_ATTR_ABSOLUTE_SIZE ||
        a->klass->type == PANGO_ATTR_SIZE)
      v = reinterpret_cast<PangoAttrInt*>(a)->value;
    out.push_back({a->klass->type, a->start_index, a->end_index, v});
  }
  g_slist_free_full(attrs, (GDestroyNotify)pango_attribute_destroy);
  return out;
}
}  // namespace

TEST(RichText, RunsBecomeAttributesAndDataIsNeverMarkup) {
  Gtk::Label label;
  // The first and third runs hold tag and entity text, which must reach the label literally
  // because it never parses markup.
  const std::vector<TextRun> runs{{"قال <b>النبي</b> ", false}, {"إنما", true}, {" الأعمال &amp;", false}};
  RunStyle base;
  base.sizePx = 22;
  base.lineHeight = 1.9;
  RunStyle highlight;
  highlight.weight = 700;
  highlight.background = 0x47B68D40;
  setRichText(label, runs, base, highlight);
  // The text is the runs joined, byte for byte: tags in the data stay text.
  EXPECT_EQ(label.get_text(), "قال <b>النبي</b> إنما الأعمال &amp;");
  EXPECT_FALSE(label.get_use_markup());
  // Attribute ranges are byte offsets into the joined UTF-8 text, so the highlight must cover
  // exactly the bytes of the second run.
  const unsigned hlStart = runs[0].text.size(), hlEnd = hlStart + runs[1].text.size();
  bool boldOnHighlight = false, bgOnHighlight = false, sizeEverywhere = false;
  for (const auto& s : spans(label)) {
    if (s.type == PANGO_ATTR_WEIGHT) {
      EXPECT_EQ(s.start, hlStart);
      EXPECT_EQ(s.end, hlEnd);
      boldOnHighlight = s.intValue == 700;
    }
    if (s.type == PANGO_ATTR_BACKGROUND) bgOnHighlight = s.start == hlStart && s.end == hlEnd;
    // Absolute sizes are in Pango units: 22 px is 22 * PANGO_SCALE, which is 22528 when
    // PANGO_SCALE is 1024.
    if (s.type == PANGO_ATTR_ABSOLUTE_SIZE) sizeEverywhere = s.start == 0 && s.intValue == 22 * PANGO_SCALE;
  }
  EXPECT_TRUE(boldOnHighlight);
  EXPECT_TRUE(bgOnHighlight);
  EXPECT_TRUE(sizeEverywhere);
}

TEST(RichText, OpacityAndCssColours) {
  // Opacity goes into the top byte, and 0.28 * 255 = 71.4 rounds to 0x47. An opaque colour prints
  // as lowercase hex; a translucent one prints as rgba with 128 / 255 = 0.502.
  EXPECT_EQ(withOpacity(0xFFB68D40, 0.28), 0x47B68D40u);
  EXPECT_EQ(withOpacity(0xFF000000, 0.0), 0x00000000u);
  EXPECT_EQ(cssColor(0xFF1B5E4A), "#1b5e4a");
  EXPECT_EQ(cssColor(0x801B5E4A), "rgba(27,94,74,0.502)");
}

// showSnackFrom finds the Page around the given widget and returns false when there is none; the
// 80 ms duration lets the hide happen well within the 2 s wait.
TEST(SnackBar, ShownFromAnyWidgetInsideThePageAndHiddenAfterItsDuration) {
  uitest::UiTestEnv env;
  auto page = std::make_unique<Page>(env.ctx(), "صفحة");
  auto* inner = Gtk::make_managed<Gtk::Label>("داخل الصفحة");
  page->body().pack_start(*inner);
  inner->show();
  Page* p = page.get();
  env.nav().push(std::move(page));
  uitest::pump();
  Gtk::Label orphan("خارج الصفحات");
  EXPECT_FALSE(showSnackFrom(orphan, "لا مكان"));
  ASSERT_TRUE(showSnackFrom(*inner, "تم", 80ms));
  EXPECT_TRUE(p->snackHost().snackVisible());
  EXPECT_EQ(p->snackHost().snackText(), "تم");
  ASSERT_TRUE(uitest::pumpUntil([&] { return !p->snackHost().snackVisible(); }, 2s));
}

// Once the attached Entry is destroyed, target becomes null and requestFocus reports false, just
// as before any attach.
TEST(FocusNode, ForgetsADestroyedWidget) {
  FocusNode node;
  EXPECT_FALSE(node.requestFocus());
  {
    auto entry = std::make_unique<Gtk::Entry>();
    node.attach(*entry);
    EXPECT_EQ(node.target(), entry.get());
  }
  EXPECT_EQ(node.target(), nullptr);
  EXPECT_FALSE(node.requestFocus());
}

// Only a page pushed above another gets a back button.
TEST(Navigator, PushPopKeepsPagesBelowAndBackButtonsOnlyAbove) {
  uitest::UiTestEnv env;
  auto& nav = env.nav();
  nav.push(std::make_unique<Page>(env.ctx(), "الأولى"));
  Page* first = nav.top();
  EXPECT_FALSE(first->appBar().hasBackButton());
  nav.push(std::make_unique<Page>(env.ctx(), "الثانية"));
  Page* second = nav.top();
  EXPECT_TRUE(second->appBar().hasBackButton());
  EXPECT_EQ(nav.get_visible_child(), second);
  uitest::pump();
  // The back button pops the page from inside its own click handler.
  second->appBar().backButton().clicked();
  uitest::pump();
  EXPECT_EQ(nav.depth(), 1u);
  EXPECT_EQ(nav.get_visible_child(), first);
  nav.pop();  // never the first page
  EXPECT_EQ(nav.depth(), 1u);
}

namespace {

// A depth-first walk that collects every Label, descending only through Containers.
void collectLabels(Gtk::Widget& widget, std::vector<Gtk::Label*>& out) {
  if (auto* label = dynamic_cast<Gtk::Label*>(&widget)) out.push_back(label);
  if (auto* container = dynamic_cast<Gtk::Container*>(&widget)) {
    for (Gtk::Widget* child : container->get_children()) collectLabels(*child, out);
  }
}

}  // namespace

// The sources' credits come from the database: they show as the text they are (an "&", a stored
// "<a href>" to a local file), only web addresses become links, and the window stays narrow.
TEST(AboutWindow, CreditsAreTextAndOnlyWebAddressesOpen) {
  std::vector<SourceCredit> sources(3);
  sources[0].title = "Tafsir & Hadith <b>collection</b>";
  sources[0].repository = "https://example.org/a?x=1&y=2";
  sources[1].title = "<a href=\"file:///etc/passwd\">passwd</a>";
  // A title with unbroken 400- and 300-character words checks that the window still stays within
  // kAboutMaxWidth.
  sources[2].title = std::string(40, 'w') + " " + std::string(400, 'x') + " & " + std::string(300, 'y');
  sources[2].edition = "<span size=\"small\">edition</span>";
  auto about = ui::makeAboutWindow(sources);
  about->show();
  uitest::pump();
  // Show the credits page, which the toolkit fills when it is first shown.
  std::vector<Gtk::Label*> labels;
  collectLabels(*about, labels);
  Gtk::Stack* pages = nullptr;
  std::function<void(Gtk::Widget&)> findStack = [&](Gtk::Widget& w) {
    // Keeps only the first Stack that the depth-first walk meets.
    if (auto* s = dynamic_cast<Gtk::Stack*>(&w)) pages = pages ? pages : s;
    if (auto* c = dynamic_cast<Gtk::Container*>(&w)) {
      for (Gtk::Widget* child : c->get_children()) findStack(*child);
    }
  };
  findStack(*about);
  ASSERT_NE(pages, nullptr);
  pages->set_visible_child("credits");
  uitest::pump();
  labels.clear();
  // The labels are collected again because the credits page is filled only once it is shown.
  collectLabels(*about, labels);
  const std::vector<Glib::ustring> lines = ui::sourceCreditLines(sources);
  for (const Glib::ustring& line : lines) {
    SCOPED_TRACE(line.raw());
    bool shown = false;
    // A line counts as shown only if some label's plain text equals it exactly; a label that read
    // it as markup would lose the tags or decode the entity and fail the match.
    for (Gtk::Label* label : labels) shown = shown || label->get_text() == line;
    EXPECT_TRUE(shown) << "a credit line read as markup";
  }
  EXPECT_LE(about->get_allocated_width(), ui::kAboutMaxWidth);
  int minimum = 0, natural = 0;
  about->get_preferred_width(minimum, natural);
  EXPECT_LE(natural, ui::kAboutMaxWidth);
  // Links: the web address of the first source is one; a local file never opens.
  for (const char* uri : {"https://example.org/a?x=1&y=2", "http://example.org"}) EXPECT_TRUE(ui::isWebAddress(uri)) << uri;
  for (const char* uri : {"file:///etc/passwd", "FILE:///etc/passwd", "javascript:alert(1)", "mailto:a@b", "https:", "",
                          "ftp://example.org", "httpsx://a"}) {
    EXPECT_FALSE(ui::isWebAddress(uri)) << uri;
  }
  about->hide();
}
