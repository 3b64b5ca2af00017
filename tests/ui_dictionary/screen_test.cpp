// The lexicon section driven as a user drives it, on the test database: typing with the
// 180 ms pause, the prefix fallback, the letter pages and their load-more button, the filter
// chips, the clear button, and the lookup page opened from a hadith page.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <algorithm>

#include <glibmm/main.h>
#include <pango/pango.h>

#include "data/nurvel_db.h"
#include "test_database.h"
#include "ui/screens/dictionary_screen.h"
#include "ui/screens/hadith_detail_screen.h"
#include "ui/widgets/dictionary_entry_card.h"
#include "ui/navigator.h"
#include "ui_test_harness.h"

using namespace nurvel;
using namespace nurvel::ui;
using namespace std::chrono_literals;
using Mode = DictionaryModel::Mode;

namespace {

// The section on a page of its own (so it has a snack-bar host), with a clock the test moves.
struct ScreenOnPage {
  ManualTimerSource timers;
  DictionaryScreen* screen = nullptr;
  Page* page = nullptr;

  explicit ScreenOnPage(UiContext& ctx, const std::string& initialQuery = "") {
    auto p = std::make_unique<Page>(ctx, "المعجم");
    screen = Gtk::make_managed<DictionaryScreen>(ctx, initialQuery, timers);
    p->body().pack_start(*screen, Gtk::PACK_EXPAND_WIDGET);
    screen->show();
    page = p.get();
    ctx.nav.push(std::move(p));
    uitest::pump();
  }
};

// Types text into the field one character at a time, the way key presses insert it.
void typeChars(Gtk::Entry& entry, const std::string& text) {
  for (const gchar* p = text.c_str(); *p; p = g_utf8_next_char(p)) {
    const std::string ch(p, g_utf8_next_char(p) - p);
    g_signal_emit_by_name(entry.gobj(), "insert-at-cursor", ch.c_str());
  }
}

std::vector<std::int64_t> cardIds(const DictionaryScreen& screen) {
  std::vector<std::int64_t> ids;
  for (auto* card : screen.cards()) ids.push_back(card->entry().id);
  return ids;
}

std::vector<std::string> cardSlugs(const DictionaryScreen& screen) {
  std::vector<std::string> slugs;
  for (auto* card : screen.cards()) slugs.push_back(card->entry().dictionarySlug);
  return slugs;
}

std::vector<std::string> chipTexts(const std::vector<Chip*>& chips) {
  std::vector<std::string> out;
  for (auto* c : chips) out.push_back(c->text());
  return out;
}

Chip& dictionaryChip(DictionaryScreen& screen, const std::string& label) {
  for (auto* c : screen.dictionaryChips()) {
    if (c->text() == label) return *c;
  }
  throw std::runtime_error("no dictionary chip " + label);
}

Chip& homeLetterChip(DictionaryScreen& screen, const std::string& label) {
  for (auto* c : screen.homeLetterChips()) {
    if (c->text() == label) return *c;
  }
  throw std::runtime_error("no letter chip " + label);
}

bool isSearchStatus(const std::string& status, std::size_t count) {
  const std::string head = "نتائج المعجم: " + std::to_string(count) + " (في ";
  const std::string tail = " مللي ثانية)";
  if (status.size() < head.size() + tail.size() + 1) return false;
  if (status.compare(0, head.size(), head) != 0) return false;
  if (status.compare(status.size() - tail.size(), tail.size(), tail) != 0) return false;
  const std::string ms = status.substr(head.size(), status.size() - head.size() - tail.size());
  return !ms.empty() && ms.find_first_not_of("0123456789") == std::string::npos;
}

std::string status(DictionaryScreen& screen) {
  return screen.statusLabel().get_visible() ? std::string(screen.statusLabel().get_text()) : std::string("<hidden>");
}

// The fixture with ten entries of the letter ق taken away from the first lexicon, so that
// lexicon holds exactly 60 entries under ق (and all lexicons together 61).
struct SixtyUnderQaf {
  uitest::TempDir dir;
  std::optional<NurvelDatabase> db;
  SixtyUnderQaf() {
    const auto path = dir / "sixty.sqlite";
    fixture::writeTestDatabase(path);
    sqlite3* handle = nullptr;
    if (sqlite3_open(path.c_str(), &handle) != SQLITE_OK) throw std::runtime_error("cannot open the copy");
    char* error = nullptr;
    const int rc = sqlite3_exec(handle, "DELETE FROM dictionary_entries WHERE id BETWEEN 161 AND 170", nullptr, nullptr, &error);
    sqlite3_free(error);
    sqlite3_close(handle);
    if (rc != SQLITE_OK) throw std::runtime_error("cannot trim the copy");
    db.emplace(NurvelDatabase::openAtPath(path));
  }
};

}  // namespace

TEST(DictionaryScreen, StartsOnTheHomeWithEveryDictionaryAndTheLetterIndex) {
  uitest::UiTestEnv env;
  ScreenOnPage s(env.ctx());
  DictionaryScreen& screen = *s.screen;
  EXPECT_EQ(screen.shownMode(), Mode::home);
  EXPECT_TRUE(uitest::isShown(screen.homeView()));
  EXPECT_FALSE(screen.statusLabel().get_visible());
  EXPECT_FALSE(screen.clearButtonShown());
  EXPECT_EQ(screen.searchField().get_placeholder_text(), "ابحث عن كلمة أو جذر في المعجم (بدون تشكيل)...");
  EXPECT_EQ(gtk_entry_get_icon_name(screen.searchField().gobj(), GTK_ENTRY_ICON_PRIMARY),
            std::string("system-search-symbolic"));

  // Chips: "الكل" selected, the nihaya lexicon under its long name, the others by title.
  EXPECT_EQ(screen.allChip().text(), "الكل");
  EXPECT_TRUE(screen.allChip().selected());
  EXPECT_EQ(chipTexts(screen.dictionaryChips()),
            (std::vector<std::string>{"النهاية في غريب الحديث", "مشارق الأنوار على صحاح الآثار", "غريب الحديث"}));
  EXPECT_FALSE(screen.letterChip().get_visible());

  // Home: one card per lexicon with its count, author line (with the death year when known)
  // and description; the heading; the letters in canonical order, then the others.
  ASSERT_EQ(screen.homeDictionaryCards().size(), 3u);
  auto& home = screen.homeView();
  EXPECT_NE(uitest::findLabel(home, "ابن الأثير (ت 606 هـ)"), nullptr);
  EXPECT_NE(uitest::findLabel(home, "أبو عبيد القاسم بن سلام"), nullptr);
  EXPECT_NE(uitest::findLabel(home, "من أقدم كتب الغريب"), nullptr);
  const std::int64_t nihayaCount = env.db().getDictionaries().front().entryCount;
  EXPECT_NE(uitest::findLabel(home, std::to_string(nihayaCount) + " مادة"), nullptr);
  EXPECT_NE(uitest::findLabel(home, "فهرس حروف الهجاء (اضغط لتصفح المواد):"), nullptr);
  EXPECT_EQ(chipTexts(screen.homeLetterChips()),
            (std::vector<std::string>{"أ (1)", "ب (2)", "ح (2)", "خ (3)", "ص (2)", "ق (71)", "ك (2)", "ء (1)", "ا (1)"}));
}

TEST(DictionaryScreen, ATypingBurstRunsOneSearchWithTheLastText) {
  uitest::UiTestEnv env;
  ScreenOnPage s(env.ctx());
  DictionaryScreen& screen = *s.screen;
  screen.searchField().grab_focus();

  const auto before = env.db().statementsRun();
  for (const char* ch : {"ك", "ت", "ا", "ب"}) {
    typeChars(screen.searchField(), ch);
    uitest::pump();
    s.timers.advance(120ms);  // each key within the pause of the one before
  }
  EXPECT_EQ(env.db().statementsRun(), before) << "no search before the pause";
  // Edits alone do not rebuild: the mode, the status line and the clear button catch up with
  // the text only when the search runs.
  EXPECT_EQ(screen.shownMode(), Mode::home);
  EXPECT_FALSE(screen.clearButtonShown());
  s.timers.advance(59ms);
  EXPECT_EQ(env.db().statementsRun(), before);

  s.timers.advance(1ms);
  uitest::pump();
  const auto afterOne = env.db().statementsRun();
  // Exactly the statements of one search of the whole word.
  const auto one = [&] {
    const auto b = env.db().statementsRun();
    env.db().searchDictionary("كتاب");
    return env.db().statementsRun() - b;
  }();
  EXPECT_EQ(afterOne - before, one);
  EXPECT_EQ(s.timers.pendingCount(), 0u);

  EXPECT_EQ(screen.shownMode(), Mode::searchResults);
  auto ids = cardIds(screen);
  std::sort(ids.begin(), ids.end());
  EXPECT_EQ(ids, (std::vector<std::int64_t>{1, 2}));
  EXPECT_TRUE(isSearchStatus(status(screen), 2)) << status(screen);
  EXPECT_TRUE(screen.clearButtonShown());
  EXPECT_EQ(gtk_entry_get_icon_tooltip_text(screen.searchField().gobj(), GTK_ENTRY_ICON_SECONDARY),
            std::string("مسح"));
  EXPECT_FALSE(screen.loadMoreButton().get_visible());
}

TEST(DictionaryScreen, PrefixFallbackResultsAreListedOnceEach) {
  uitest::UiTestEnv env;
  ScreenOnPage s(env.ctx());
  DictionaryScreen& screen = *s.screen;
  struct Case {
    const char* query;
    std::vector<std::int64_t> firstFound;  // the first query's rows, in any order
    std::vector<std::int64_t> fallbackAdds;
  } cases[] = {
      // الخير finds 7; the fallback خير finds 5, 6 and 7 again: 7 keeps its first place.
      {"الخير", {7}, {5, 6}},
      // بالخير finds 8 and 9; the fallback خير adds its three.
      {"بالخير", {8, 9}, {5, 6, 7}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.query);
    screen.searchField().set_text(c.query);
    s.timers.advance(180ms);
    uitest::pump();
    const auto ids = cardIds(screen);
    ASSERT_EQ(ids.size(), c.firstFound.size() + c.fallbackAdds.size());
    const auto split = ids.begin() + static_cast<std::ptrdiff_t>(c.firstFound.size());
    EXPECT_TRUE(std::is_permutation(ids.begin(), split, c.firstFound.begin()));
    EXPECT_TRUE(std::is_permutation(split, ids.end(), c.fallbackAdds.begin()));
    EXPECT_TRUE(isSearchStatus(status(screen), ids.size())) << status(screen);
  }
}

TEST(DictionaryScreen, PunctuationOnlyQueryCountsNothingAndShowsTheNoMatchText) {
  uitest::UiTestEnv env;
  ScreenOnPage s(env.ctx());
  DictionaryScreen& screen = *s.screen;
  screen.searchField().set_text("؟،ًّ");
  s.timers.advance(180ms);
  uitest::pump();
  EXPECT_EQ(screen.shownMode(), Mode::noMatch);
  EXPECT_TRUE(isSearchStatus(status(screen), 0)) << status(screen);
  EXPECT_TRUE(uitest::isShown(screen.noMatchLabel()));
  EXPECT_EQ(screen.noMatchLabel().get_text(),
            "لم يُعثر على مادة مطابقة في المعجم. جرّب الجذر الثلاثي للكلمة (مثل: خشع، يمم، نوي).");
}

TEST(DictionaryScreen, EnterSearchesAtOnceAndLeavesNoPauseBehind) {
  uitest::UiTestEnv env;
  ScreenOnPage s(env.ctx());
  DictionaryScreen& screen = *s.screen;
  typeChars(screen.searchField(), "صلاة");
  screen.searchField().activate();
  uitest::pump();
  EXPECT_EQ(cardIds(screen), (std::vector<std::int64_t>{3}));
  EXPECT_EQ(s.timers.pendingCount(), 0u);
}

TEST(DictionaryScreen, LetterPagesOfSixtyWithPlusAndLoadMore) {
  uitest::UiTestEnv env;
  SixtyUnderQaf sixty;
  UiContext ctx{*sixty.db, env.settings(), env.ctx().catalog, env.registry(), env.nav()};
  ScreenOnPage s(ctx);
  DictionaryScreen& screen = *s.screen;

  // All lexicons: 61 entries under ق, so a full first page and a second one of 1.
  homeLetterChip(screen, "ق (61)").clicked();
  uitest::pump();
  EXPECT_EQ(screen.shownMode(), Mode::letterListing);
  EXPECT_EQ(status(screen), "مواد حرف «ق»: 60+");
  EXPECT_EQ(screen.cards().size(), 60u);
  EXPECT_TRUE(uitest::isShown(screen.loadMoreButton()));
  EXPECT_EQ(screen.loadMoreButton().get_label(), "تحميل المزيد");
  EXPECT_TRUE(screen.letterChip().get_visible());
  EXPECT_EQ(screen.letterChip().text(), "حرف ق");
  auto* firstCard = screen.cards().front();

  screen.loadMoreButton().clicked();
  uitest::pump();
  EXPECT_EQ(status(screen), "مواد حرف «ق»: 61");
  EXPECT_EQ(screen.cards().size(), 61u);
  EXPECT_EQ(screen.cards().front(), firstCard) << "a page is appended, the first cards stay";
  EXPECT_EQ(screen.cards().back()->entry().id, 15);
  EXPECT_FALSE(screen.loadMoreButton().get_visible());

  // The first lexicon alone holds exactly 60: "+" and the button, then an empty page.
  dictionaryChip(screen, "النهاية في غريب الحديث").clicked();
  uitest::pump();
  EXPECT_TRUE(dictionaryChip(screen, "النهاية في غريب الحديث").selected());
  EXPECT_FALSE(screen.allChip().selected());
  EXPECT_EQ(status(screen), "مواد حرف «ق»: 60+");
  EXPECT_EQ(screen.cards().size(), 60u);
  EXPECT_TRUE(uitest::isShown(screen.loadMoreButton()));
  screen.loadMoreButton().clicked();
  uitest::pump();
  EXPECT_EQ(status(screen), "مواد حرف «ق»: 60");
  EXPECT_EQ(screen.cards().size(), 60u);
  EXPECT_FALSE(screen.loadMoreButton().get_visible());
}

TEST(DictionaryScreen, FilterChangeWhileALetterIsListedReloadsItsFirstPage) {
  uitest::UiTestEnv env;
  ScreenOnPage s(env.ctx());
  DictionaryScreen& screen = *s.screen;
  homeLetterChip(screen, "خ (3)").clicked();
  uitest::pump();
  EXPECT_EQ(cardIds(screen), (std::vector<std::int64_t>{5, 6, 7}));
  EXPECT_EQ(status(screen), "مواد حرف «خ»: 3");

  struct Case {
    const char* chip;  // nullptr: "الكل"
    std::vector<std::int64_t> ids;
    const char* status;
    std::vector<std::string> letters;  // the home's letter chips follow the filter
  } cases[] = {
      {"مشارق الأنوار على صحاح الآثار", {7}, "مواد حرف «خ»: 1", {"ب (1)", "خ (1)", "ص (1)", "ك (1)"}},
      {"غريب الحديث", {}, "مواد حرف «خ»: 0", {"أ (1)", "ح (1)", "ق (1)"}},
      {nullptr, {5, 6, 7}, "مواد حرف «خ»: 3",
       {"أ (1)", "ب (2)", "ح (2)", "خ (3)", "ص (2)", "ق (71)", "ك (2)", "ء (1)", "ا (1)"}},
  };
  for (const auto& c : cases) {
    if (c.chip) dictionaryChip(screen, c.chip).clicked();
    else screen.allChip().clicked();
    uitest::pump();
    EXPECT_EQ(cardIds(screen), c.ids) << (c.chip ? c.chip : "all");
    EXPECT_EQ(status(screen), c.status);
    EXPECT_EQ(chipTexts(screen.homeLetterChips()), c.letters);
    EXPECT_EQ(screen.homeDictionaryCards().size(), 3u) << "the home always lists every lexicon";
    if (c.ids.empty()) {
      EXPECT_EQ(screen.shownMode(), Mode::noMatch);
      EXPECT_TRUE(uitest::isShown(screen.noMatchLabel()));
    } else {
      EXPECT_EQ(screen.shownMode(), Mode::letterListing);
    }
  }

  // Pressing the selected chip again selects it again; only "الكل" goes back to all.
  screen.allChip().clicked();
  uitest::pump();
  EXPECT_TRUE(screen.allChip().selected());

  // The letter chip of the filter row returns to the home.
  screen.letterChip().clicked();
  uitest::pump();
  EXPECT_EQ(screen.shownMode(), Mode::home);
  EXPECT_FALSE(screen.letterChip().get_visible());
  EXPECT_FALSE(screen.statusLabel().get_visible());
}

TEST(DictionaryScreen, FilterChangeWithAQueryReRunsTheSearchAtOnce) {
  uitest::UiTestEnv env;
  ScreenOnPage s(env.ctx());
  DictionaryScreen& screen = *s.screen;
  screen.searchField().set_text("خير");
  s.timers.advance(180ms);
  uitest::pump();
  EXPECT_EQ(cardIds(screen).size(), 3u);

  dictionaryChip(screen, "مشارق الأنوار على صحاح الآثار").clicked();
  uitest::pump();
  // No pause: the search ran in the click, restricted to the chosen lexicon.
  EXPECT_EQ(s.timers.pendingCount(), 0u);
  EXPECT_EQ(cardIds(screen), (std::vector<std::int64_t>{7}));
  EXPECT_EQ(cardSlugs(screen), (std::vector<std::string>{"mashariq"}));
  EXPECT_TRUE(isSearchStatus(status(screen), 1)) << status(screen);
}

TEST(DictionaryScreen, SearchWhileALetterIsListedDropsTheLetterChip) {
  uitest::UiTestEnv env;
  ScreenOnPage s(env.ctx());
  DictionaryScreen& screen = *s.screen;
  homeLetterChip(screen, "ق (71)").clicked();
  uitest::pump();
  ASSERT_TRUE(screen.letterChip().get_visible());
  typeChars(screen.searchField(), "حرج");
  s.timers.advance(180ms);
  uitest::pump();
  EXPECT_FALSE(screen.letterChip().get_visible());
  EXPECT_EQ(screen.shownMode(), Mode::searchResults);
  EXPECT_EQ(cardIds(screen), (std::vector<std::int64_t>{10}));
  EXPECT_FALSE(screen.loadMoreButton().get_visible()) << "search results are never paged";
}

TEST(DictionaryScreen, ClearButtonEmptiesTheFieldAndCancelsThePause) {
  uitest::UiTestEnv env;
  ScreenOnPage s(env.ctx());
  DictionaryScreen& screen = *s.screen;

  // Results, then the cross at the field's end, pressed with the pointer: back to the home.
  typeChars(screen.searchField(), "كتاب");
  s.timers.advance(180ms);
  uitest::pump();
  ASSERT_TRUE(screen.clearButtonShown());
  uitest::pumpFor(50ms);
  GdkRectangle area{};
  gtk_entry_get_icon_area(screen.searchField().gobj(), GTK_ENTRY_ICON_SECONDARY, &area);
  auto* top = screen.get_toplevel();
  int x = 0, y = 0;
  screen.searchField().translate_coordinates(*top, area.x + area.width / 2, area.y + area.height / 2, x, y);
  gdk_test_simulate_button(top->get_window()->gobj(), x, y, 1, GdkModifierType(0), GDK_BUTTON_PRESS);
  gdk_test_simulate_button(top->get_window()->gobj(), x, y, 1, GdkModifierType(0), GDK_BUTTON_RELEASE);
  ASSERT_TRUE(uitest::pumpUntil([&] { return screen.searchField().get_text().empty(); }, 2s));
  EXPECT_EQ(screen.searchField().get_text(), "");
  EXPECT_EQ(screen.shownMode(), Mode::home);
  EXPECT_FALSE(screen.clearButtonShown());
  EXPECT_EQ(s.timers.pendingCount(), 0u);

  // With a letter still current (typed over, not yet searched), clearing reloads the letter,
  // and the pause of the typed text never brings its results back.
  homeLetterChip(screen, "ص (2)").clicked();
  uitest::pump();
  typeChars(screen.searchField(), "خير");
  uitest::pump();
  screen.pressClearButton();
  uitest::pump();
  EXPECT_EQ(screen.shownMode(), Mode::letterListing);
  EXPECT_EQ(status(screen), "مواد حرف «ص»: 2");
  s.timers.advance(500ms);
  uitest::pump();
  EXPECT_EQ(cardIds(screen), (std::vector<std::int64_t>{3, 4}));
}

TEST(DictionaryScreen, EmptyingTheFieldByTypingReturnsToTheHomeAfterThePause) {
  uitest::UiTestEnv env;
  ScreenOnPage s(env.ctx());
  DictionaryScreen& screen = *s.screen;
  screen.searchField().set_text("حوب");
  s.timers.advance(180ms);
  uitest::pump();
  ASSERT_EQ(cardIds(screen), (std::vector<std::int64_t>{11}));
  screen.searchField().set_text("");
  uitest::pump();
  EXPECT_EQ(screen.shownMode(), Mode::searchResults) << "the screen catches up only after the pause";
  s.timers.advance(180ms);
  uitest::pump();
  EXPECT_EQ(screen.shownMode(), Mode::home);
  EXPECT_FALSE(screen.statusLabel().get_visible());
}

TEST(DictionaryScreen, APauseThatEndsAfterThePageIsGoneDoesNothing) {
  uitest::UiTestEnv env;
  env.nav().push(std::make_unique<Page>(env.ctx(), "الرئيسية"));  // the page below
  auto s = std::make_unique<ScreenOnPage>(env.ctx());
  typeChars(s->screen->searchField(), "كتاب");
  ASSERT_EQ(s->timers.pendingCount(), 1u);
  env.nav().pop();
  uitest::pump();  // the page is destroyed on the next idle
  EXPECT_EQ(s->timers.pendingCount(), 0u);
  const auto before = env.db().statementsRun();
  s->timers.advance(1s);
  EXPECT_EQ(env.db().statementsRun(), before);
}

TEST(DictionaryScreen, InitialQueryIsSearchedAtCreation) {
  uitest::UiTestEnv env;
  ScreenOnPage s(env.ctx(), "  حرج \n");
  EXPECT_EQ(s.screen->searchField().get_text(), "حرج");
  EXPECT_EQ(cardIds(*s.screen), (std::vector<std::int64_t>{10}));
  EXPECT_EQ(s.timers.pendingCount(), 0u);
}

TEST(DictionaryScreen, CardsFollowTheFontSizeAndOpenTheEntryPage) {
  uitest::UiTestEnv env;
  ScreenOnPage s(env.ctx());
  DictionaryScreen& screen = *s.screen;
  homeLetterChip(screen, "ص (2)").clicked();
  uitest::pump();
  auto* card = screen.cards().front();
  env.settings().increaseFont();  // 22 -> 24
  uitest::pump();
  PangoAttrList* attrs = gtk_label_get_attributes(card->headwordLabel().gobj());
  PangoAttrIterator* it = pango_attr_list_get_iterator(attrs);
  auto* size = reinterpret_cast<PangoAttrInt*>(pango_attr_iterator_get(it, PANGO_ATTR_ABSOLUTE_SIZE));
  ASSERT_NE(size, nullptr);
  EXPECT_EQ(size->value, 26 * PANGO_SCALE);
  pango_attr_iterator_destroy(it);

  // A tap on the card opens the entry page; back returns to the same listing.
  uitest::pumpFor(50ms);
  uitest::click(card->headwordLabel());
  ASSERT_TRUE(uitest::pumpUntil([&] { return env.nav().top() != s.page; }, 2s));
  auto* page = dynamic_cast<DictionaryEntryDetailScreen*>(env.nav().top());
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->entry().id, 3);
  EXPECT_EQ(page->title(), "صَلاة");
  page->appBar().backButton().clicked();
  uitest::pump();
  EXPECT_EQ(env.nav().top(), s.page);
  EXPECT_EQ(status(screen), "مواد حرف «ص»: 2");
}

TEST(DictionaryLookupPage, OpensFromTheHadithPageOnTheHome) {
  uitest::UiTestEnv env;
  auto record = env.db().getHadithById(fixture::kHadithNiyyat);
  ASSERT_TRUE(record);
  env.nav().push(makeHadithDetailScreen(env.ctx(), *record));
  uitest::pump();
  auto* hadithPage = dynamic_cast<HadithDetailScreen*>(env.nav().top());
  ASSERT_NE(hadithPage, nullptr);
  ASSERT_NE(hadithPage->dictionaryButton(), nullptr);
  hadithPage->dictionaryButton()->clicked();
  uitest::pump();

  auto* lookup = dynamic_cast<DictionaryLookupPage*>(env.nav().top());
  ASSERT_NE(lookup, nullptr);
  EXPECT_EQ(lookup->title(), "البحث في المعجم وغريب الحديث");
  EXPECT_TRUE(lookup->appBar().hasBackButton());
  const auto actions = lookup->appBar().actions().get_children();
  ASSERT_EQ(actions.size(), 1u);
  EXPECT_EQ(actions.front(), &lookup->fontButtons());
  EXPECT_EQ(lookup->screen().searchField().get_text(), "");
  EXPECT_EQ(lookup->screen().shownMode(), Mode::home);
  EXPECT_TRUE(uitest::isShown(lookup->screen().homeView()));

  // Leaving the page returns to the hadith page and drops the section's state.
  lookup->screen().searchField().set_text("كتاب");
  lookup->appBar().backButton().clicked();
  uitest::pump();
  EXPECT_EQ(env.nav().top(), hadithPage);
}

TEST(DictionaryScreen, SearchesOnTheQueryWorkerWhileTheMainLoopRuns) {
  std::optional<QueryWorker> worker;  // outlives the page that asks it
  uitest::UiTestEnv env;
  worker.emplace(env.db().path());
  env.ctx().queries = &*worker;
  ScreenOnPage s(env.ctx());
  DictionaryScreen& screen = *s.screen;
  {
    uitest::WorkerHold hold(*worker);
    typeChars(screen.searchField(), "كتاب");
    s.timers.advance(180ms);  // the pause ends: the search is asked for and the call returns
    EXPECT_TRUE(screen.model().searching());
    // The main loop goes on while the search waits: a timer of its own fires, and nothing is
    // drawn for a search not yet done.
    bool fired = false;
    auto timer = Glib::signal_timeout().connect(
        [&] {
          fired = true;
          return false;
        },
        30);
    EXPECT_TRUE(uitest::pumpUntil([&] { return fired; }, 5s));
    EXPECT_TRUE(screen.model().searching());
    EXPECT_EQ(screen.shownMode(), Mode::home);
  }
  ASSERT_TRUE(uitest::pumpUntil([&] { return !screen.model().searching(); }));
  uitest::pump();
  EXPECT_EQ(screen.shownMode(), Mode::searchResults);
  auto ids = cardIds(screen);
  std::sort(ids.begin(), ids.end());
  EXPECT_EQ(ids, (std::vector<std::int64_t>{1, 2}));
  EXPECT_TRUE(isSearchStatus(status(screen), 2)) << status(screen);

  // A search still waiting when the field is cleared never brings its results back.
  {
    uitest::WorkerHold hold(*worker);
    screen.searchField().set_text("حوب");
    screen.searchField().activate();
    EXPECT_TRUE(screen.model().searching());
    screen.pressClearButton();
    EXPECT_FALSE(screen.model().searching());
  }
  uitest::pumpFor(100ms);
  EXPECT_EQ(screen.shownMode(), Mode::home);
  EXPECT_TRUE(screen.model().entries().empty());
}
