// The search section on the test database: one search per pause in typing, Enter, the result
// line, the collection chips, the sanad chip, clearing, the examples, and the cards' ways on.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <set>

#include "core/preferences_store.h"
#include "core/reading_history.h"
#include "test_database.h"
#include "reading_env.h"
#include "ui/screens/hadith_detail_screen.h"
#include "ui/screens/isnad_tree_screen.h"
#include "ui/query_worker.h"
#include "ui/screens/search_screen.h"
#include "ui/widgets/focus_node.h"
#include "ui/widgets/hadith_card.h"
#include "ui/widgets/pill.h"

using namespace nurvel;
using namespace nurvel::ui;
using namespace nurvel::readingtest;
using namespace std::chrono_literals;

namespace {

struct SearchFixture {
  ReadingEnv env;
  FocusNode focus;
  ManualTimerSource timers;
  SearchScreen* screen = nullptr;
  Page* page = nullptr;

  explicit SearchFixture(bool manualTimers = true) {
    auto s = manualTimers ? std::make_unique<SearchScreen>(env.ctx(), focus, timers)
                          : std::make_unique<SearchScreen>(env.ctx(), focus);
    screen = s.get();
    page = &env.hostSection(std::move(s));
    screen->field().grab_focus();
    uitest::pump();
  }

  // Types and lets the pause pass; returns once the results are laid out and drawn.
  void search(const std::string& text) {
    screen->field().set_text(text);
    timers.advance(180ms);
    settle(env.window());
    waitForCards(screen->resultList());
  }
};

std::vector<std::int64_t> collectionsOf(const std::vector<HadithCard*>& cards) {
  std::vector<std::int64_t> out;
  for (auto* c : cards) out.push_back(c->record().collectionId);
  return out;
}

}  // namespace

TEST(SearchModel, TrimAndResultLine) {
  EXPECT_EQ(trimQuery("  \t الصلاة \u00a0\u3000"), "الصلاة");
  EXPECT_EQ(trimQuery("\u2003"), "");
  EXPECT_EQ(trimQuery("لا  يؤمن"), "لا  يؤمن");
  struct Case {
    std::size_t count;
    std::int64_t ms;
    const char* line;
  } cases[] = {
      {60, 7, "النتائج: 60+ (في 7 مللي ثانية)"},
      {59, 12, "النتائج: 59 (في 12 مللي ثانية)"},
      {0, 0, "النتائج: 0 (في 0 مللي ثانية)"},
      {1, 130, "النتائج: 1 (في 130 مللي ثانية)"},
  };
  for (const auto& c : cases) EXPECT_EQ(searchResultLine(c.count, c.ms), c.line);
}

TEST(SearchModel, OnlyTheLastTextOfABurstIsSearched) {
  ManualTimerSource timers;
  std::vector<std::string> asked;
  SearchModel model([&](const std::string& t, std::optional<std::int64_t>) {
    asked.push_back(t);
    return std::vector<HadithRecord>{};
  }, timers);
  int redraws = 0;
  model.setOnSearched([&] { ++redraws; });
  for (const char* t : {"ا", "ال", "الص", "الصل", "الصلا"}) {
    model.queryChanged(t);
    timers.advance(100ms);
  }
  EXPECT_TRUE(asked.empty());
  EXPECT_EQ(redraws, 0);
  timers.advance(79ms);
  EXPECT_TRUE(asked.empty());
  timers.advance(1ms);
  ASSERT_EQ(asked, std::vector<std::string>{"الصلا"});
  EXPECT_EQ(redraws, 1);
  // Only spaces: no call, but a redraw with nothing.
  model.queryChanged("   ");
  timers.advance(180ms);
  EXPECT_EQ(asked.size(), 1u);
  EXPECT_EQ(redraws, 2);
  EXPECT_EQ(model.elapsedMs(), 0);
}

TEST(SearchScreen, StartsOnTheWelcomeCard) {
  SearchFixture f;
  EXPECT_EQ(f.screen->bodyMode(), SearchScreen::BodyMode::welcome);
  EXPECT_FALSE(f.screen->resultLineShown());
  EXPECT_FALSE(f.screen->clearButtonShown());
  // The fixture holds two of the Sunan besides the first three collections.
  EXPECT_EQ(f.screen->field().get_placeholder_text(), kSearchHintAllBooks);
  EXPECT_TRUE(f.screen->collectionChip(0).selected());
  for (std::size_t i = 1; i < f.screen->collectionChipCount(); ++i) EXPECT_FALSE(f.screen->collectionChip(i).selected());
  EXPECT_FALSE(f.screen->sanadChip().selected());
  EXPECT_NE(uitest::findLabel(*f.screen, kWelcomeTitle), nullptr);
  EXPECT_NE(uitest::findLabel(*f.screen, kWelcomeExamplesHeading), nullptr);
  std::vector<std::string> chips;
  for (Chip* c : f.screen->exampleChips()) chips.push_back(c->text());
  EXPECT_EQ(chips, (std::vector<std::string>{"إنما الأعمال بالنيات", "لا يؤمن أحدكم", "المسلم من سلم",
                                            "الحياء من الإيمان", "من حسن إسلام المرء"}));
  EXPECT_EQ(f.focus.target(), static_cast<Gtk::Widget*>(&f.screen->field()));
}

TEST(SearchScreen, TypingBurstRunsOneSearchAfterThePause) {
  SearchFixture f;
  // Five keystrokes, 60 ms apart, through the toolkit's key handling.
  const Glib::ustring word = "الصلا";
  for (gunichar ch : word) {
    typeText(f.env.window(), Glib::ustring(1, ch));
    f.timers.advance(60ms);
  }
  ASSERT_EQ(f.screen->field().get_text(), word);
  EXPECT_EQ(f.screen->model().searchCalls(), 0u);
  // Nothing is redrawn before the search: still the welcome card, no result line.
  EXPECT_EQ(f.screen->bodyMode(), SearchScreen::BodyMode::welcome);
  EXPECT_FALSE(f.screen->resultLineShown());
  f.timers.advance(119ms);  // 179 ms after the last keystroke
  EXPECT_EQ(f.screen->model().searchCalls(), 0u);
  f.timers.advance(1ms);
  uitest::pump();
  EXPECT_EQ(f.screen->model().searchCalls(), 1u);
  EXPECT_EQ(f.screen->model().lastSearchedText(), word.raw());
  EXPECT_EQ(f.screen->bodyMode(), SearchScreen::BodyMode::results);
  EXPECT_TRUE(f.screen->clearButtonShown());
  EXPECT_EQ(f.screen->field().get_icon_tooltip_text(Gtk::ENTRY_ICON_SECONDARY), kSearchClearTooltip);
  f.timers.advance(1s);
  EXPECT_EQ(f.screen->model().searchCalls(), 1u);
}

TEST(SearchScreen, TypingBurstOnTheMainLoop) {
  SearchFixture f(/*manualTimers=*/false);
  typeText(f.env.window(), "شعبة", /*pumpBetween=*/false);
  ASSERT_EQ(f.screen->field().get_text(), "شعبة");
  EXPECT_EQ(f.screen->model().searchCalls(), 0u);
  ASSERT_TRUE(uitest::pumpUntil([&] { return f.screen->model().searchCalls() > 0; }, 3s));
  uitest::pumpFor(300ms);
  EXPECT_EQ(f.screen->model().searchCalls(), 1u);
  EXPECT_EQ(f.screen->model().lastSearchedText(), "شعبة");
  ASSERT_FALSE(f.screen->cards().empty());
  EXPECT_EQ(f.screen->cards()[0]->record().id, 30);
}

TEST(SearchScreen, EnterSearchesAtOnceAndThePendingPauseStillEnds) {
  SearchFixture f;
  typeText(f.env.window(), "الطهور");
  pressKey(f.env.window(), GDK_KEY_Return);
  EXPECT_EQ(f.screen->model().searchCalls(), 1u);
  EXPECT_EQ(f.screen->bodyMode(), SearchScreen::BodyMode::results);
  ASSERT_EQ(f.screen->cards().size(), 1u);
  EXPECT_EQ(f.screen->cards()[0]->record().id, 4);
  f.timers.advance(180ms);
  EXPECT_EQ(f.screen->model().searchCalls(), 2u);
  EXPECT_EQ(f.screen->model().lastSearchedText(), "الطهور");
}

TEST(SearchScreen, ResultLineWithAndWithoutThePlus) {
  SearchFixture f;
  f.search("الصلاة");  // 90 Bukhari + 10 Muslim hadiths: capped at 60
  ASSERT_EQ(f.screen->resultList().size(), 60u);
  EXPECT_TRUE(f.screen->resultLineShown());
  const std::string line60 = f.screen->resultLineText();
  EXPECT_TRUE(std::regex_match(line60, std::regex("النتائج: 60\\+ \\(في [0-9]+ مللي ثانية\\)"))) << line60;
  EXPECT_EQ(line60, searchResultLine(60, f.screen->model().elapsedMs()));

  f.search(kWord59);
  ASSERT_EQ(f.screen->resultList().size(), 59u);
  const std::string line59 = f.screen->resultLineText();
  EXPECT_TRUE(std::regex_match(line59, std::regex("النتائج: 59 \\(في [0-9]+ مللي ثانية\\)"))) << line59;
}

TEST(SearchScreen, CollectionChipsRerunWithoutWaiting) {
  SearchFixture f;
  f.search("الصلاة");
  ASSERT_EQ(f.screen->model().searchCalls(), 1u);
  EXPECT_EQ(f.screen->resultList().size(), 60u);

  settle(f.env.window());
  uitest::click(f.screen->collectionChip(2));  // صحيح مسلم
  waitForCards(f.screen->resultList());
  EXPECT_EQ(f.screen->model().searchCalls(), 2u);
  EXPECT_EQ(f.screen->model().collectionFilter(), std::optional<std::int64_t>(2));
  EXPECT_TRUE(f.screen->collectionChip(2).selected());
  EXPECT_FALSE(f.screen->collectionChip(0).selected());
  auto muslim = collectionsOf(f.screen->cards());
  ASSERT_FALSE(muslim.empty());
  for (auto id : muslim) EXPECT_EQ(id, 2);
  EXPECT_EQ(f.screen->resultLineText().rfind("النتائج: " + std::to_string(f.screen->resultList().size()) + " (", 0), 0u);

  // The chip already selected runs the search again too.
  f.screen->collectionChip(2).clicked();
  EXPECT_EQ(f.screen->model().searchCalls(), 3u);

  f.screen->collectionChip(0).clicked();  // الكل
  waitForCards(f.screen->resultList());
  EXPECT_EQ(f.screen->model().searchCalls(), 4u);
  EXPECT_EQ(f.screen->model().collectionFilter(), std::nullopt);
  EXPECT_EQ(f.screen->resultList().size(), 60u);

  // Without a query the chip changes the filter and shows the welcome card still.
  f.screen->clearQuery();
  f.screen->collectionChip(1).clicked();
  EXPECT_TRUE(f.screen->collectionChip(1).selected());
  EXPECT_EQ(f.screen->bodyMode(), SearchScreen::BodyMode::welcome);
  EXPECT_EQ(f.screen->model().searchCalls(), 4u);
}

TEST(SearchModel, ChoicesFollowTheCollectionsOfTheDatabase) {
  auto info = [](std::int64_t id, const char* slug, const char* title, bool graded) {
    CollectionInfo c;
    c.id = id;
    c.slug = slug;
    c.titleAr = title;
    c.hasGrades = graded;
    return c;
  };
  const std::vector<CollectionInfo> three{info(1, "bukhari", "صحيح البخاري", false), info(2, "muslim", "صحيح مسلم", false),
                                          info(3, "riyad", "رياض الصالحين", false)};
  auto labels = [](const std::vector<SearchCollectionChoice>& choices) {
    std::vector<std::string> out;
    for (const auto& c : choices) out.push_back(c.label + (c.hasGrades ? "+" : ""));
    return out;
  };
  // The three collections the program began with: their chips, hint and welcome as they were.
  EXPECT_EQ(labels(searchCollectionChoices(three)),
            (std::vector<std::string>{"الكل", "صحيح البخاري", "صحيح مسلم", "رياض الصالحين"}));
  EXPECT_EQ(searchHint(three), kSearchHint);
  EXPECT_EQ(welcomeText(three), kWelcomeText);
  // All eight: the Sunan and the Muwatta by their short names; "all" offers the grade filter
  // because some collection has verdicts.
  auto eight = three;
  eight.push_back(info(4, "abudawud", "سنن أبي داود", true));
  eight.push_back(info(5, "tirmidhi", "جامع الترمذي", true));
  eight.push_back(info(6, "nasai", "سنن النسائي", true));
  eight.push_back(info(7, "ibnmajah", "سنن ابن ماجه", true));
  eight.push_back(info(8, "malik", "موطأ مالك", false));
  EXPECT_EQ(labels(searchCollectionChoices(eight)),
            (std::vector<std::string>{"الكل+", "صحيح البخاري", "صحيح مسلم", "رياض الصالحين", "أبو داود+", "الترمذي+",
                                      "النسائي+", "ابن ماجه+", "الموطأ"}));
  EXPECT_EQ(searchHint(eight), kSearchHintAllBooks);
  EXPECT_NE(welcomeText(eight).find("ورياض الصالحين وسنن أبي داود وجامع الترمذي وسنن النسائي وسنن ابن ماجه وموطأ مالك"),
            std::string::npos);
  // A database that cannot list its collections still has the all chip.
  EXPECT_EQ(labels(searchCollectionChoices({})), (std::vector<std::string>{"الكل"}));
  std::vector<std::string> grades;
  for (const auto& g : searchGradeChoices()) grades.push_back(g.label);
  EXPECT_EQ(grades, (std::vector<std::string>{"كل الدرجات", "صحيح", "حسن", "ضعيف", "موضوع"}));
}

TEST(SearchScreen, GradeFilterForTheCollectionsWithVerdicts) {
  SearchFixture f;
  std::vector<std::string> labels;
  for (std::size_t i = 0; i < f.screen->collectionChipCount(); ++i) labels.push_back(f.screen->collectionChip(i).text());
  EXPECT_EQ(labels, (std::vector<std::string>{"الكل", "صحيح البخاري", "صحيح مسلم", "رياض الصالحين", "أبو داود", "الترمذي"}));
  // All collections: some have verdicts, so the grade filter is offered.
  EXPECT_TRUE(f.screen->gradeFilterShown());
  EXPECT_TRUE(f.screen->gradeChip(0).selected());

  f.search("بسنتي");
  auto both = collectionsOf(f.screen->cards());
  std::sort(both.begin(), both.end());
  EXPECT_EQ(both, (std::vector<std::int64_t>{4, 5}));
  f.screen->gradeChip(3).clicked();  // ضعيف
  EXPECT_EQ(f.screen->model().gradeFilter(), std::optional<std::string>("daif"));
  EXPECT_TRUE(f.screen->gradeChip(3).selected());
  EXPECT_FALSE(f.screen->gradeChip(0).selected());
  EXPECT_EQ(f.screen->bodyMode(), SearchScreen::BodyMode::noResult);
  f.screen->gradeChip(1).clicked();  // صحيح
  waitForCards(f.screen->resultList());
  EXPECT_EQ(f.screen->cards().size(), 2u);

  // Abu Dawud alone, still sahih only.
  f.screen->collectionChip(4).clicked();
  waitForCards(f.screen->resultList());
  EXPECT_TRUE(f.screen->gradeFilterShown());
  ASSERT_EQ(f.screen->cards().size(), 1u);
  EXPECT_EQ(f.screen->cards()[0]->record().id, fixture::kHadithSunna);
  EXPECT_EQ(f.screen->cards()[0]->verdictLabel().get_text(), "الألباني: صحيح");

  // al-Bukhari has no verdicts: the row goes and its filter with it (kept, it would hide all).
  f.screen->collectionChip(1).clicked();
  EXPECT_FALSE(f.screen->gradeFilterShown());
  EXPECT_EQ(f.screen->model().gradeFilter(), std::nullopt);
  f.screen->collectionChip(0).clicked();
  EXPECT_TRUE(f.screen->gradeFilterShown());
  EXPECT_TRUE(f.screen->gradeChip(0).selected());
}

TEST(SearchScreen, CollectionChipsScrollSidewaysAndTakeTheFocus) {
  SearchFixture f;
  // Every collection chip is a focusable button (named by its label, as every chip is), in a
  // named row that scrolls sideways.
  for (std::size_t i = 0; i < f.screen->collectionChipCount(); ++i) {
    EXPECT_TRUE(f.screen->collectionChip(i).get_can_focus()) << i;
  }
  Gtk::PolicyType horizontal, vertical;
  f.screen->collectionScroller().get_policy(horizontal, vertical);
  EXPECT_EQ(horizontal, Gtk::POLICY_AUTOMATIC);
  EXPECT_EQ(vertical, Gtk::POLICY_NEVER);
  EXPECT_EQ(f.screen->collectionScroller().get_accessible()->get_name(), kCollectionFilterName);

  // In a narrow window the row overflows; the wheel (up and down only, as most mice turn)
  // moves it sideways and back.
  f.env.window().resize(420, 700);
  settle(f.env.window());
  auto& scroller = f.screen->collectionScroller();
  auto adjustment = scroller.get_hadjustment();
  ASSERT_GT(adjustment->get_upper(), adjustment->get_page_size()) << "the chips should overflow 420 pixels";
  auto wheel = [&](GdkScrollDirection direction) {
    GdkEvent* event = gdk_event_new(GDK_SCROLL);
    event->scroll.window = GDK_WINDOW(g_object_ref(scroller.get_window()->gobj()));
    event->scroll.direction = direction;
    event->scroll.send_event = TRUE;
    gdk_event_set_device(event, gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_display_get_default())));
    gtk_widget_event(GTK_WIDGET(scroller.gobj()), event);
    gdk_event_free(event);
    uitest::pump();
  };
  const double start = adjustment->get_value();
  wheel(GDK_SCROLL_DOWN);
  EXPECT_NE(adjustment->get_value(), start);
  wheel(GDK_SCROLL_UP);
  EXPECT_EQ(adjustment->get_value(), start);
}

TEST(SearchScreen, ClearButtonShowsTheWelcomeCardAtOnce) {
  SearchFixture f;
  f.search("الإيمان");
  ASSERT_EQ(f.screen->bodyMode(), SearchScreen::BodyMode::results);
  ASSERT_TRUE(f.screen->clearButtonShown());
  // The clear icon, as the user presses it.
  GdkEvent* release = gdk_event_new(GDK_BUTTON_RELEASE);
  release->button.button = 1;
  g_signal_emit_by_name(f.screen->field().gobj(), "icon-release", GTK_ENTRY_ICON_SECONDARY, release);
  gdk_event_free(release);
  EXPECT_EQ(f.screen->field().get_text(), "");
  EXPECT_EQ(f.screen->bodyMode(), SearchScreen::BodyMode::welcome);
  EXPECT_FALSE(f.screen->resultLineShown());
  EXPECT_FALSE(f.screen->clearButtonShown());
  EXPECT_TRUE(f.screen->cards().empty());
  EXPECT_EQ(f.timers.pendingCount(), 0u);
}

TEST(SearchScreen, DeletingEveryCharacterShowsTheWelcomeCardAfterThePause) {
  SearchFixture f;
  typeText(f.env.window(), "خمس");
  f.timers.advance(180ms);
  ASSERT_EQ(f.screen->bodyMode(), SearchScreen::BodyMode::results);
  for (int i = 0; i < 3; ++i) pressKey(f.env.window(), GDK_KEY_BackSpace);
  ASSERT_EQ(f.screen->field().get_text(), "");
  // Still the old results until the pause has passed.
  EXPECT_EQ(f.screen->bodyMode(), SearchScreen::BodyMode::results);
  f.timers.advance(179ms);
  EXPECT_EQ(f.screen->bodyMode(), SearchScreen::BodyMode::results);
  f.timers.advance(1ms);
  EXPECT_EQ(f.screen->bodyMode(), SearchScreen::BodyMode::welcome);
  EXPECT_EQ(f.screen->model().searchCalls(), 1u);  // the empty text asks nothing
}

TEST(SearchScreen, ExampleFillsTheFieldWithTheCaretAtTheEnd) {
  SearchFixture f;
  // A pause still running with other text must not overwrite the example's results.
  typeText(f.env.window(), "الزبير");
  const std::string example = "لا يؤمن أحدكم";
  Chip* chip = nullptr;
  for (Chip* c : f.screen->exampleChips()) {
    if (c->text() == example) chip = c;
  }
  ASSERT_NE(chip, nullptr);
  settle(f.env.window());
  uitest::click(*chip);
  uitest::pump();
  EXPECT_EQ(f.screen->field().get_text(), example);
  const int length = Glib::ustring(example).size();
  EXPECT_EQ(f.screen->field().get_position(), length);
  int start = -1, end = -1;
  EXPECT_FALSE(f.screen->field().get_selection_bounds(start, end));
  EXPECT_EQ(f.screen->model().searchCalls(), 1u);
  EXPECT_EQ(f.screen->model().lastSearchedText(), example);
  EXPECT_TRUE(f.screen->resultLineShown());
  f.timers.advance(1s);
  EXPECT_EQ(f.screen->model().searchCalls(), 1u);
  EXPECT_EQ(f.screen->model().lastSearchedText(), example);
}

TEST(SearchScreen, OnlySpacesKeepTheWelcomeCardAndLatinShowsNoResult) {
  SearchFixture f;
  f.search("    ");
  EXPECT_EQ(f.screen->bodyMode(), SearchScreen::BodyMode::welcome);
  EXPECT_FALSE(f.screen->resultLineShown());
  EXPECT_EQ(f.screen->model().searchCalls(), 0u);

  f.search("hello world!");
  EXPECT_EQ(f.screen->bodyMode(), SearchScreen::BodyMode::noResult);
  EXPECT_TRUE(uitest::isShown(*uitest::findLabel(*f.screen, kSearchNoResultText)));
  EXPECT_EQ(f.screen->resultLineText().rfind("النتائج: 0 (في ", 0), 0u);
  EXPECT_TRUE(f.screen->cards().empty());
}

TEST(SearchScreen, SanadChipFollowsAndStoresTheSetting) {
  SearchFixture f;
  f.search("الطهور");
  ASSERT_EQ(f.screen->cards().size(), 1u);
  EXPECT_FALSE(f.screen->cards()[0]->sanadShown());
  settle(f.env.window());
  uitest::click(f.screen->sanadChip());
  uitest::pump();
  EXPECT_TRUE(f.env.settings().showSanadInResults());
  EXPECT_TRUE(f.screen->sanadChip().selected());
  ASSERT_EQ(f.screen->cards().size(), 1u);
  EXPECT_TRUE(f.screen->cards()[0]->sanadShown());
  // The next start reads it back from the preferences file.
  auto reloaded = AppSettings::load(std::make_shared<PreferencesStore>(f.env.base().preferencesFile()));
  EXPECT_TRUE(reloaded->showSanadInResults());

  f.screen->sanadChip().clicked();
  uitest::pump();
  EXPECT_FALSE(f.screen->sanadChip().selected());
  EXPECT_FALSE(f.screen->cards()[0]->sanadShown());
}

TEST(SearchScreen, SettingsNoticeUsesTheFieldsTextAtThatMoment) {
  SearchFixture f;
  f.search("الإيمان");
  ASSERT_EQ(f.screen->bodyMode(), SearchScreen::BodyMode::results);
  // Cleared by hand, the pause not over yet, then a notice: the body follows the field.
  f.screen->field().set_text("");
  f.env.settings().increaseFont();
  uitest::pump();
  EXPECT_EQ(f.screen->bodyMode(), SearchScreen::BodyMode::welcome);
}

TEST(SearchScreen, CardsOpenTheHadithPageAndTheTree) {
  SearchFixture f;
  f.search("الأعمال بالنيات");
  ASSERT_GE(f.screen->cards().size(), 1u);
  HadithCard* first = f.screen->cards()[0];
  const std::int64_t id = first->record().id;
  const auto depth = f.env.nav().depth();
  settle(f.env.window());
  uitest::click(first->bookTitleLabel());
  uitest::pump();
  ASSERT_EQ(f.env.nav().depth(), depth + 1);
  auto* detail = dynamic_cast<HadithDetailScreen*>(f.env.nav().top());
  ASSERT_NE(detail, nullptr);
  EXPECT_EQ(detail->record().id, id);
  f.env.nav().pop();
  uitest::pump();
  first->isnadButton().clicked();
  EXPECT_EQ(f.env.nav().depth(), depth + 1);
  uitest::pump();
  EXPECT_EQ(f.env.nav().depth(), depth + 1);
  EXPECT_EQ(dynamic_cast<HadithDetailScreen*>(f.env.nav().top()), nullptr);
}

TEST(SearchScreen, PendingPauseDiesWithTheSection) {
  ManualTimerSource timers;
  ReadingEnv env;
  FocusNode focus;
  {
    SearchScreen screen(env.ctx(), focus, timers);
    screen.field().set_text("الصلاة");
    EXPECT_EQ(timers.pendingCount(), 1u);
  }
  EXPECT_EQ(timers.pendingCount(), 0u);
  timers.advance(1s);  // nothing left to fire
  EXPECT_EQ(focus.target(), nullptr);
}

namespace {

// The list's headings ("نتائج قريبة" ...), in order.
std::vector<std::string> headingsOf(LazyCardList& list) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (auto* label = dynamic_cast<Gtk::Label*>(list.widgetAt(i))) out.push_back(label->get_text());
  }
  return out;
}

// The text under each bold run of a label set by setRichText.
std::vector<std::string> boldWordsOf(Gtk::Label& label) {
  std::vector<std::string> out;
  const std::string text = label.get_text();
  PangoAttrIterator* it = pango_attr_list_get_iterator(gtk_label_get_attributes(label.gobj()));
  do {
    auto* weight = reinterpret_cast<PangoAttrInt*>(pango_attr_iterator_get(it, PANGO_ATTR_WEIGHT));
    int start = 0, end = 0;
    pango_attr_iterator_range(it, &start, &end);
    if (weight != nullptr && weight->value >= 700 && end > start && static_cast<std::size_t>(start) < text.size()) {
      out.push_back(text.substr(start, std::min<std::size_t>(end, text.size()) - start));
    }
  } while (pango_attr_iterator_next(it));
  pango_attr_iterator_destroy(it);
  return out;
}

std::vector<std::int64_t> idsOf(const std::vector<HadithCard*>& cards) {
  std::vector<std::int64_t> out;
  for (auto* c : cards) out.push_back(c->record().id);
  return out;
}

}  // namespace

TEST(SearchScreen, CloseMatchesFollowUnderTheirHeadingWithTheirWordsHighlighted) {
  SearchFixture f;
  // "الحياء" alone is in no text (they say "والحياء"): no exact result, two close ones.
  f.search("الحياء شعبة");
  f.screen->resultList().buildAll();
  EXPECT_EQ(f.screen->bodyMode(), SearchScreen::BodyMode::results);
  EXPECT_EQ(f.screen->resultLineText().rfind("النتائج: 0 ", 0), 0u) << f.screen->resultLineText();
  EXPECT_EQ(headingsOf(f.screen->resultList()), (std::vector<std::string>{kCloseMatchesHeading}));
  ASSERT_EQ(idsOf(f.screen->cards()), (std::vector<std::int64_t>{30, 9}));
  // The matn's words that share a stem with the query are the bold ones: "شعبة والحياء شعبة".
  EXPECT_EQ(boldWordsOf(f.screen->cards()[0]->matnLabel()), (std::vector<std::string>{"شعبة", "والحياء", "شعبة"}));
}

TEST(SearchScreen, AFewExactResultsAreFollowedByCloseOnesAndAFullScreenIsNot) {
  SearchFixture f;
  f.search("إنما الأعمال بالنية");  // no exact result: the texts say بالنيات
  f.screen->resultList().buildAll();
  EXPECT_EQ(idsOf(f.screen->cards()), (std::vector<std::int64_t>{5, 1}));
  f.search("الصلاة");  // sixty exact results fill the screen
  EXPECT_FALSE(f.screen->closeMatchesShown());
  EXPECT_TRUE(headingsOf(f.screen->resultList()).empty());
}

TEST(SearchScreen, AReferenceIsTheFirstCardUnderItsHeading) {
  SearchFixture f;
  f.search("مسلم ٣٥");
  f.screen->resultList().buildAll();
  ASSERT_FALSE(f.screen->cards().empty());
  EXPECT_EQ(f.screen->cards()[0]->record().id, 9);
  ASSERT_FALSE(headingsOf(f.screen->resultList()).empty());
  EXPECT_EQ(headingsOf(f.screen->resultList())[0], kReferenceHeading);
  EXPECT_EQ(f.screen->resultLineText().rfind("النتائج: ", 0), 0u);
}

TEST(SearchScreen, ANumberTheCollectionLacksIsSaidAboveItsNeighbours) {
  SearchFixture f;
  // al-Bukhari has 2 and 8 in the fixture, nothing between; typed in Persian digits.
  f.search("رواه البخاری ۵");
  f.screen->resultList().buildAll();
  EXPECT_EQ(idsOf(f.screen->cards()), (std::vector<std::int64_t>{2, 3}));
  EXPECT_EQ(headingsOf(f.screen->resultList()),
            (std::vector<std::string>{"ليس في صحيح البخاري حديث برقم 5؛ أقرب الأرقام إليه: 2، 8"}));
}

TEST(SearchScreen, AMendedSpellingIsOfferedAboveTheHadithsItFinds) {
  SearchFixture f;
  f.search("إنما الأعمال بالنياط");
  f.screen->resultList().buildAll();
  const std::vector<std::string> headings = headingsOf(f.screen->resultList());
  ASSERT_FALSE(headings.empty());
  EXPECT_EQ(headings[0], "هل تقصد: انما الاعمال بالنيات");
  ASSERT_FALSE(f.screen->cards().empty());
  // The card marks the words as mended, "بالنيات" among them.
  const std::vector<std::string> bold = boldWordsOf(f.screen->cards()[0]->matnLabel());
  EXPECT_TRUE(std::any_of(bold.begin(), bold.end(), [](const std::string& w) { return normalizeArabic(w) == "بالنيات"; }))
      << bold.size();
}

TEST(SearchScreen, CardsChipTheOtherPlacesOfTheReportAndOpenThem) {
  SearchFixture f;
  f.search("البخاري 9");
  f.screen->resultList().buildAll();
  ASSERT_FALSE(f.screen->cards().empty());
  HadithCard* card = f.screen->cards()[0];
  ASSERT_EQ(card->record().id, 30);
  EXPECT_TRUE(card->placesShown());
  EXPECT_TRUE(card->agreedUponShown());
  std::vector<std::string> chips;
  Chip* muslim = nullptr;
  for (Gtk::Widget* cell : card->placesRow().get_children()) {
    auto* child = dynamic_cast<Gtk::FlowBoxChild*>(cell)->get_child();
    if (auto* chip = dynamic_cast<Chip*>(child)) {
      chips.push_back(chip->text());
      muslim = chip;
    } else if (auto* pill = dynamic_cast<Pill*>(child)) {
      chips.push_back(pill->text());
    }
  }
  EXPECT_EQ(chips, (std::vector<std::string>{"متفق عليه", "مسلم 35"}));
  const auto depth = f.env.nav().depth();
  muslim->clicked();
  uitest::pump();
  ASSERT_EQ(f.env.nav().depth(), depth + 1);
  auto* detail = dynamic_cast<HadithDetailScreen*>(f.env.nav().top());
  ASSERT_NE(detail, nullptr);
  EXPECT_EQ(detail->record().id, 9);
  // The page lists every place, with "متفق عليه" first.
  ASSERT_NE(detail->parallelsRow(), nullptr);
  EXPECT_EQ(detail->parallelsRow()->get_children().size(), 2u);
  // A hadith in one place only has no chips.
  f.env.nav().pop();
  uitest::pump();
  f.search("البخاري 2");
  f.screen->resultList().buildAll();
  ASSERT_FALSE(f.screen->cards().empty());
  EXPECT_FALSE(f.screen->cards()[0]->placesShown());
}

TEST(SearchScreen, CardsAreBuiltNearTheViewAndKeptForTheNextKeystroke) {
  SearchFixture f;
  f.search("الصلا");
  ASSERT_EQ(f.screen->resultList().size(), 60u);
  // Only the cards in and near the view exist; the rest are estimates until scrolled to.
  const auto built = f.screen->cards();
  ASSERT_FALSE(built.empty());
  EXPECT_LT(built.size(), 60u);
  EXPECT_EQ(f.screen->resultList().widgetAt(59), nullptr);

  // One more letter finds the same hadiths: their cards stay, with the new word highlighted.
  HadithCard* top = built[0];
  const std::int64_t topId = top->record().id;
  f.search("الصلاة");
  EXPECT_GT(f.screen->resultList().reusedCount(), 0u);
  bool kept = false;
  for (HadithCard* card : f.screen->cards()) kept = kept || (card == top && card->record().id == topId);
  EXPECT_TRUE(kept);
  EXPECT_EQ(f.screen->resultList().spareCount(), 0u) << "spares are kept only for items of the new list";

  // Scrolling to the end builds the last cards before the frame that shows them.
  auto adj = f.screen->scroller().get_vadjustment();
  adj->set_value(adj->get_upper() - adj->get_page_size());
  EXPECT_NE(f.screen->resultList().widgetAt(f.screen->resultList().size() - 1), nullptr);
  settle(f.env.window());
  EXPECT_LT(f.screen->cards().size(), f.screen->resultList().size());

  // Opened, a kept card records the search typed now, not the one it was built for.
  top->tap();
  uitest::pump();
  ASSERT_NE(dynamic_cast<HadithDetailScreen*>(f.env.nav().top()), nullptr);
  const ReadingHistory history(f.env.settings().prefs());
  ASSERT_FALSE(history.recentSearches().empty());
  EXPECT_EQ(history.recentSearches().front(), "الصلاة");
}

namespace {

// Counts the finalization of the widgets it watches (a weak reference on each).
struct FinalizeWatch {
  std::set<GObject*> alive;
  static void gone(gpointer self, GObject* object) { static_cast<FinalizeWatch*>(self)->alive.erase(object); }
  void watch(Gtk::Widget& widget) {
    GObject* object = G_OBJECT(widget.gobj());
    if (alive.insert(object).second) g_object_weak_ref(object, &FinalizeWatch::gone, this);
  }
  bool watching(Gtk::Widget& widget) const { return alive.count(G_OBJECT(widget.gobj())) != 0; }
  ~FinalizeWatch() {
    for (GObject* object : alive) g_object_weak_unref(object, &FinalizeWatch::gone, this);
  }
};

void watchCardsAndChips(FinalizeWatch& cards, FinalizeWatch& chips, SearchScreen& screen) {
  for (HadithCard* card : screen.cards()) {
    cards.watch(*card);
    for (Gtk::Widget* cell : card->placesRow().get_children()) {
      if (auto* bin = dynamic_cast<Gtk::Bin*>(cell); bin && bin->get_child()) chips.watch(*bin->get_child());
    }
  }
}

}  // namespace

// A long day of searching must not keep every card it ever showed: after the next search (or
// clearing the field) and an idle pass, the cards of the previous list and their chips are gone,
// except those handed over to the new list.
TEST(SearchScreen, ReplacedCardsAndTheirChipsAreFinalized) {
  SearchFixture f;
  FinalizeWatch cards, chips;
  f.search("الصلاة");
  auto adj = f.screen->scroller().get_vadjustment();
  adj->set_value(adj->get_upper() / 2);  // some built further down too
  waitForCards(f.screen->resultList());
  watchCardsAndChips(cards, chips, *f.screen);
  ASSERT_GT(cards.alive.size(), 5u);
  ASSERT_FALSE(chips.alive.empty());

  f.search("بسنتي");
  ASSERT_TRUE(waitForCards(f.screen->resultList()));
  settle(f.env.window());
  std::size_t handedOver = 0;
  for (HadithCard* card : f.screen->cards()) handedOver += cards.watching(*card) ? 1 : 0;
  // Kept: those the new list shows, and those waiting for their place in it to come into view.
  EXPECT_LE(cards.alive.size(), handedOver + f.screen->resultList().spareCount());

  watchCardsAndChips(cards, chips, *f.screen);
  f.screen->clearQuery();
  ASSERT_TRUE(waitForCards(f.screen->resultList()));
  settle(f.env.window());
  EXPECT_TRUE(cards.alive.empty()) << cards.alive.size() << " cards still alive";
  EXPECT_TRUE(chips.alive.empty()) << chips.alive.size() << " chips still alive";
}

namespace {

// The search section as the program runs it: the queries on the worker's own connection.
struct WorkerSearchFixture {
  // Declared before the environment, which holds the section: the section goes first.
  std::optional<QueryWorker> worker;
  std::optional<UiContext> ctx;
  ReadingEnv env;
  FocusNode focus;
  ManualTimerSource timers;
  SearchScreen* screen = nullptr;

  WorkerSearchFixture() {
    worker.emplace(env.db().path());
    ctx.emplace(env.ctx());
    ctx->queries = &*worker;
    auto s = std::make_unique<SearchScreen>(*ctx, focus, timers);
    screen = s.get();
    env.hostSection(std::move(s));
    uitest::pump();
  }

  void type(const std::string& text) {
    screen->field().set_text(text);
    timers.advance(180ms);
  }
  bool waitForResults() {
    const bool done = uitest::pumpUntil([&] { return !screen->model().searching(); }, std::chrono::seconds(10));
    waitForCards(screen->resultList());
    return done;
  }
};

}  // namespace

TEST(SearchScreen, WithAWorkerTheSearchRunsOffTheMainLoopAndOnlyTheLatestCounts) {
  WorkerSearchFixture f;
  f.type("الصلاة");
  // The pause is over and the field is free again: the results come from the worker.
  EXPECT_TRUE(f.screen->model().searching());
  EXPECT_EQ(f.screen->bodyMode(), SearchScreen::BodyMode::welcome);
  ASSERT_TRUE(f.waitForResults());
  EXPECT_EQ(f.screen->resultList().size(), 60u);
  EXPECT_EQ(f.screen->model().searchCalls(), 1u);

  // A newer search supersedes one still on its way, and typing drops it at once.
  f.type("الإيمان");
  f.type(kWord59);
  ASSERT_TRUE(f.waitForResults());
  uitest::pumpFor(200ms);
  EXPECT_EQ(f.screen->model().lastSearchedText(), kWord59);
  EXPECT_EQ(f.screen->resultList().size(), 59u);
  f.type("الصلاة");
  f.screen->field().set_text("الصلاة ف");  // still typing: the running query is out of date
  EXPECT_FALSE(f.screen->model().searching());
  uitest::pumpFor(200ms);
  EXPECT_EQ(f.screen->model().lastSearchedText(), kWord59);

  // Cleared while a search is on its way: the welcome card stays.
  f.type("الصلاة");
  f.screen->clearQuery();
  uitest::pumpFor(300ms);
  EXPECT_EQ(f.screen->bodyMode(), SearchScreen::BodyMode::welcome);
  EXPECT_TRUE(f.screen->model().results().empty());
}
