// The catalog section and the book page, driven as a user drives them: the text filter with
// diacritics and letter variants, the category chips, the texts of the cards (localized title,
// price) and of the book page, and the distributor buttons with a URL opener that fails.
#include <gtest/gtest.h>

#include <glibmm/main.h>

#include "core/preferences_store.h"
#include "nurvel/engine/url_opener.h"
#include "ui/screens/catalog_screen.h"
#include "ui/navigator.h"
#include "ui_test_harness.h"

using namespace nurvel;
using namespace nurvel::ui;
using namespace std::chrono_literals;

namespace {

// A small catalog whose books exercise one rule each.
constexpr const char* kTestCatalog = R"JSON({
  "version": "test",
  "books": [
    {"id": "shamail", "title_ar": "الشمائل المحمدية", "category": "sira",
     "title_localized": {"fr": "Les Shama'il", "en": "The Shama'il"},
     "author": {"name_ar": "أبو عيسى الترمذي", "death_hijri": 279, "bio_ar": "صاحب الجامع."},
     "summary_ar": "في شمائل النبي والأخلاق المحمدية.",
     "editions": [{"publisher": "دار الحديث", "distributors": [
        {"name": "مكتبة", "region": "العالم", "url": "https://example.org/shamail?q=a%20b"},
        {"name": "رابط معطوب", "region": "هنا", "url": "not a web address"},
        {"name": "بلا مضيف", "region": "هنا", "url": "http://"}]}]},
    {"id": "sharh-akhlaq", "title_ar": "شرح الأدب", "category": "sharh",
     "title_localized": {"fr": "", "en": "Sharh al-Adab"},
     "author": {"name_ar": "ابن حجر", "death_hijri": 852, "death_gregorian": 1449.7, "bio_ar": "الحافظ."},
     "summary_ar": "شرح يبين الأخلاق النبوية.",
     "editions": [{"publisher": "دار الأولى", "volumes": 3, "year": 1999, "isbn": 9781234567897,
                   "indicative_price": 40.4}]},
    {"id": "sharh-other", "title_ar": "شرح على الصحيح", "category": "sharh",
     "title_localized": {"en": "A Commentary"},
     "author": {"name_ar": "مؤلف", "death_gregorian": 1500, "bio_ar": ""},
     "summary_ar": "شرح لأبواب الطهارة.",
     "editions": [{"publisher": "الطبعة الأولى", "currency": "SAR"},
                  {"publisher": "الطبعة الثانية", "indicative_price": 12.5, "currency": "EUR", "isbn": "978-0"}]},
    {"id": "bare", "title_ar": "كتاب بلا طبعات", "category": "mustalah", "language": "fr",
     "summary_ar": "مختصر."}
  ]
})JSON";

// Builds a page titled "الدليل" with a CatalogScreen packed into its body, then pushes the page
// onto the context's navigator. The screen is made managed and belongs to the page, and the page
// belongs to the navigator, so both raw pointers stay usable only while the page is on the stack.
struct ScreenOnPage {
  CatalogScreen* screen = nullptr;
  Page* page = nullptr;
  explicit ScreenOnPage(UiContext& ctx) {
    auto p = std::make_unique<Page>(ctx, "الدليل");
    screen = Gtk::make_managed<CatalogScreen>(ctx);
    p->body().pack_start(*screen, Gtk::PACK_EXPAND_WIDGET);
    screen->show();
    // The pointer is taken before the push because std::move leaves p empty afterwards.
    page = p.get();
    ctx.nav.push(std::move(p));
    // A single pump lets the screen build and filter its cards, so visibleCards() holds something
    // as soon as the constructor returns.
    uitest::pump();
  }
};

// The harness context with another catalog in it.
struct CatalogEnv {
  // Members are initialized in declaration order, and ctx is built from env's database, settings,
  // registry and navigator and from repo. So env and repo must stay declared above ctx.
  uitest::UiTestEnv env;
  CatalogRepository repo;
  UiContext ctx;
  // By default the small catalog above is used; a test can pass its own JSON text instead.
  explicit CatalogEnv(const std::string& json = kTestCatalog)
      : repo(CatalogData::fromJsonText(json)), ctx{env.db(), env.settings(), repo, env.registry(), env.nav()} {}
};

// Returns the Arabic titles of the cards the screen shows, in display order. Tests compare whole
// vectors, so both the order and any extra card count as differences.
std::vector<std::string> visibleTitles(const CatalogScreen& screen) {
  std::vector<std::string> out;
  for (auto* card : screen.visibleCards()) out.push_back(card->book().titleAr);
  return out;
}

// Looks only among visible cards and compares the Arabic title exactly. A missing card throws,
// which fails the test and names the title.
CatalogBookCard& cardTitled(const CatalogScreen& screen, const std::string& title) {
  for (auto* card : screen.visibleCards()) {
    if (card->book().titleAr == title) return *card;
  }
  throw std::runtime_error("no card " + title);
}

// Finds a chip by its label text. Throws if no chip has that label, as the mustalah case relies on
// a label with no chip.
Chip& categoryChip(CatalogScreen& screen, const std::string& label) {
  for (auto* chip : screen.categoryChips()) {
    if (chip->text() == label) return *chip;
  }
  throw std::runtime_error("no chip " + label);
}

// The lambda runs on the spot and returns a reference into repo.data(), so the book comes from the
// repository rather than from a copy made here. The dynamic_cast on a reference throws bad_cast if
// the pushed page is not a book page.
CatalogBookDetailScreen& openBook(CatalogEnv& e, const std::string& title) {
  e.env.nav().push(makeCatalogBookDetailScreen(e.ctx, [&]() -> const CatalogBook& {
    for (const auto& b : e.repo.data().books) {
      if (b.titleAr == title) return b;
    }
    throw std::runtime_error("no book " + title);
  }()));
  uitest::pump();
  return dynamic_cast<CatalogBookDetailScreen&>(*e.env.nav().top());
}

// An opener that answers as told, asynchronously, or holds its answers until released.
class FakeOpener : public engine::UrlOpener {
 public:
  // succeed picks the answer for later calls. hold keeps each callback in held without answering.
  // opened records every URL in call order, held or not.
  bool succeed = false;
  bool hold = false;
  std::vector<std::string> opened;
  std::vector<Done> held;
  void open(const std::string& url, Done done) override {
    opened.push_back(url);
    // A held callback is never called by the opener; the test calls it itself whenever it chooses.
    if (hold) {
      held.push_back(std::move(done));
      return;
    }
    // succeed is copied now, so changing it afterwards does not change an answer already queued.
    // The answer arrives on an idle callback, so the caller sees it only after the main loop runs.
    // A failure always carries a non-empty message.
    const bool ok = succeed;
    Glib::signal_idle().connect_once([done = std::move(done), ok]() { done(ok, ok ? "" : "no handler for it"); });
  }
};

}  // namespace

// Runs on the harness's shipped catalog. Every book is shown at first, and the first chip, "الكل",
// starts selected.
TEST(CatalogScreen, ShowsTheWholeShippedCatalogWithSixCategoryChips) {
  uitest::UiTestEnv env;
  ScreenOnPage s(env.ctx());
  CatalogScreen& screen = *s.screen;
  EXPECT_EQ(screen.visibleCards().size(), env.ctx().catalog.data().books.size());
  EXPECT_EQ(screen.filterField().get_placeholder_text(), "ابحث في دليل كتب السنة والتراجم (العنوان، المؤلف، الناشر)...");
  std::vector<std::string> labels;
  for (auto* chip : screen.categoryChips()) labels.push_back(chip->text());
  EXPECT_EQ(labels, (std::vector<std::string>{"الكل", "متون الحديث", "الشروح", "السيرة والشمائل", "التراجم", "علم الرجال"}));
  EXPECT_TRUE(screen.categoryChips().front()->selected());
}

// Forty copies of the sentence make a summary far longer than two lines. It has no quote marks, so
// the concatenated JSON stays valid.
TEST(CatalogScreen, SummariesAreCutAfterTwoLines) {
  std::string summary;
  for (int i = 0; i < 40; ++i) summary += "شرح يبين الأخلاق النبوية وآداب الصحبة. ";
  CatalogEnv e(R"({"books": [{"title_ar": "كتاب طويل الملخص", "summary_ar": ")" + summary + R"("}]})");
  ScreenOnPage s(e.ctx);
  // The short wait gives the card time to be allocated before its height is read.
  uitest::pumpFor(50ms);
  ASSERT_EQ(s.screen->visibleCards().size(), 1u);
  auto& view = s.screen->visibleCards().front()->summaryView();
  // Two lines of 15 px type at 1.65 times the size, the second ending in an ellipsis.
  EXPECT_LE(view.get_allocated_height(), static_cast<int>(2 * 15 * 1.65) + 2);
  // Worked bounds: 2 × 15 × 1.65 = 49.5, truncated to 49, plus 2 px of slack gives at most 51. One
  // line is 15 × 1.65 = 24.75, truncated to 24, so a height above 24 means more than one line.
  EXPECT_GT(view.get_allocated_height(), static_cast<int>(15 * 1.65));
}

TEST(CatalogScreen, CategoryChipsNarrowTheTextFilter) {
  CatalogEnv e;
  ScreenOnPage s(e.ctx);
  CatalogScreen& screen = *s.screen;
  struct Case {
    const char* chip;
    const char* text;
    std::vector<std::string> titles;
  } cases[] = {
      {"الكل", "", {"الشمائل المحمدية", "شرح الأدب", "شرح على الصحيح", "كتاب بلا طبعات"}},
      // Typed with a vowel mark and a hamza on the alef: both sides are normalized.
      {"السيرة والشمائل", "الأَخلاق", {"الشمائل المحمدية"}},
      {"الشروح", "الأَخلاق", {"شرح الأدب"}},
      {"الكل", "الأَخلاق", {"الشمائل المحمدية", "شرح الأدب"}},
      {"الشروح", "", {"شرح الأدب", "شرح على الصحيح"}},
      // The author's name and the localized titles are searched too.
      {"الكل", "ابن حجر", {"شرح الأدب"}},
      {"الكل", "الترمذى", {"الشمائل المحمدية"}},
      {"التراجم", "", {}},
      // mustalah has a label but no chip: its book shows only under "الكل".
      {"علم الرجال", "", {}},
  };
  // Each case sets both the chip and the text, so what earlier cases left behind does not affect
  // the result.
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.chip) + " / " + c.text);
    categoryChip(screen, c.chip).clicked();
    screen.filterField().set_text(c.text);
    uitest::pump();
    EXPECT_EQ(visibleTitles(screen), c.titles);
    // Exactly one chip is selected after each case: the one just clicked.
    for (auto* chip : screen.categoryChips()) EXPECT_EQ(chip->selected(), chip->text() == c.chip);
  }
  // Pressing the selected chip again keeps it selected.
  categoryChip(screen, "الشروح").clicked();
  // A second click on the already selected chip must not turn it off.
  categoryChip(screen, "الشروح").clicked();
  EXPECT_TRUE(categoryChip(screen, "الشروح").selected());
}

// Within each group, the first spelling sets the expected titles. Requiring them to be non-empty
// and fewer than all books keeps the test from passing on a filter that matches nothing or
// everything.
TEST(CatalogScreen, DiacriticsAndLetterVariantsFindTheSameBooks) {
  uitest::UiTestEnv env;
  ScreenOnPage s(env.ctx());
  CatalogScreen& screen = *s.screen;
  const std::size_t all = env.ctx().catalog.data().books.size();
  const std::vector<std::vector<std::string>> groups = {
      {"فتح الباري", "فَتْحُ البَارِي", "فتح البارى", "  فتح   الباري  "},
      {"صحيح مسلم", "صَحِيحُ مُسْلِمٍ", "صحيح مسلم،"},
      {"الإصابة", "الاصابة", "الإصابه", "الإِصَابَة"},
      {"المؤطأ", "الموطا", "المُوَطَّأ"},
  };
  for (const auto& group : groups) {
    screen.filterField().set_text(group.front());
    uitest::pump();
    const auto expected = visibleTitles(screen);
    EXPECT_FALSE(expected.empty()) << group.front();
    EXPECT_LT(expected.size(), all) << group.front();
    // The group's first spelling is checked again as its own variant, along with the others.
    for (const auto& variant : group) {
      screen.filterField().set_text(variant);
      uitest::pump();
      EXPECT_EQ(visibleTitles(screen), expected) << variant;
    }
  }
}

// Text that normalizes to nothing, whether dots, Arabic question and exclamation marks, bare vowel
// marks or spaces, leaves every card shown.
TEST(CatalogScreen, TextWithoutArabicLettersOrDigits) {
  uitest::UiTestEnv env;
  ScreenOnPage s(env.ctx());
  CatalogScreen& screen = *s.screen;
  const std::size_t all = env.ctx().catalog.data().books.size();
  // Punctuation or marks alone filter nothing.
  for (const char* text : {"...", "؟!", "ًٌ", "   "}) {
    screen.filterField().set_text(text);
    uitest::pump();
    EXPECT_EQ(screen.visibleCards().size(), all) << text;
  }
  // Latin text is looked for in the French and English titles, without case or accents.
  for (const char* text : {"bukhari", "BUKHARI", "Bukhârî"}) {
    screen.filterField().set_text(text);
    uitest::pump();
    const auto cards = screen.visibleCards();
    EXPECT_FALSE(cards.empty()) << text;
    EXPECT_LT(cards.size(), all) << text;
    for (auto* card : cards) {
      bool mentions = false;
      // A card passes if any one of its localized titles, lowercased, contains "bukhari".
      for (const auto& [key, value] : card->book().titleLocalized) {
        mentions = mentions || Glib::ustring(value).lowercase().find("bukhari") != Glib::ustring::npos;
      }
      EXPECT_TRUE(mentions) << card->book().titleAr;
    }
  }
}

// Chips come in this order: category, language, edition count, estimated price. A book with no
// "language" field shows Arabic. 40.4 shows as "≈ 40 USD", so USD is what a currency-less edition
// shows.
TEST(CatalogScreen, CardTextsLocalizedTitleAndPrice) {
  CatalogEnv e;
  ScreenOnPage s(e.ctx);
  CatalogScreen& screen = *s.screen;
  struct Case {
    const char* title;
    const char* localized;  // nullptr: no line
    std::vector<std::string> chips;
  } cases[] = {
      // French before English; no price anywhere.
      {"الشمائل المحمدية", "Les Shama'il", {"السيرة والشمائل", "العربية", "1 طبعة", "السعر التقديري: حسب الطبعة"}},
      // An empty French title hides the line even with an English one.
      {"شرح الأدب", nullptr, {"الشروح", "العربية", "1 طبعة", "السعر التقديري: ≈ 40 USD"}},
      // English alone; only the second edition has a price: the first edition's currency.
      {"شرح على الصحيح", "A Commentary", {"الشروح", "العربية", "2 طبعة", "السعر التقديري: ≈ 13 SAR"}},
      // No localized titles, no editions; codes shown through the label tables.
      {"كتاب بلا طبعات", nullptr, {"مصطلح الحديث", "الفرنسية", "0 طبعة", "السعر التقديري: حسب الطبعة"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    auto& card = cardTitled(screen, c.title);
    // The localized line is set left to right even though the page reads right to left.
    if (c.localized) {
      ASSERT_NE(card.localizedLabel(), nullptr);
      EXPECT_EQ(card.localizedLabel()->get_text(), c.localized);
      EXPECT_EQ(card.localizedLabel()->get_direction(), Gtk::TEXT_DIR_LTR);
    } else {
      EXPECT_EQ(card.localizedLabel(), nullptr);
    }
    EXPECT_EQ(card.chipTexts(), c.chips);
  }
  EXPECT_EQ(cardTitled(screen, "الشمائل المحمدية").authorLabel().get_text(), "أبو عيسى الترمذي");
  EXPECT_EQ(cardTitled(screen, "الشمائل المحمدية").summaryView().text(), "في شمائل النبي والأخلاق المحمدية.");
  // The card limits its summary to two lines, matching the height bounds checked in
  // SummariesAreCutAfterTwoLines.
  EXPECT_EQ(cardTitled(screen, "الشمائل المحمدية").summaryView().maxLines(), 2);
}

TEST(CatalogScreen, PriceWithNoDecimalsRoundsHalvesAwayFromZero) {
  struct Case {
    double price;
    const char* text;
  } cases[] = {{12.5, "13"}, {12.49, "12"}, {13.5, "14"}, {0.5, "1"}, {0.4, "0"}, {100, "100"}, {-2.5, "-3"}};
  // Halves round away from zero: 12.5 gives 13 and -2.5 gives -3, not -2. Anything below a half
  // rounds down in size: 12.49 gives 12 and 0.4 gives 0.
  for (const auto& c : cases) EXPECT_EQ(catalogPriceNoDecimals(c.price), c.text) << c.price;
}

TEST(CatalogScreen, TapOpensTheBookAndBackKeepsTheFilters) {
  CatalogEnv e;
  ScreenOnPage s(e.ctx);
  CatalogScreen& screen = *s.screen;
  categoryChip(screen, "الشروح").clicked();
  screen.filterField().set_text("الأخلاق");
  uitest::pumpFor(50ms);
  // The click lands on the title label, not on the card, and the page may be pushed later, so the
  // test waits up to 2 s.
  uitest::click(cardTitled(screen, "شرح الأدب").titleLabel());
  ASSERT_TRUE(uitest::pumpUntil([&] { return e.env.nav().top() != s.page; }, 2s));
  auto* page = dynamic_cast<CatalogBookDetailScreen*>(e.env.nav().top());
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->title(), "شرح الأدب");
  // A book page's app bar carries no action buttons.
  EXPECT_TRUE(page->appBar().actions().get_children().empty());
  page->appBar().backButton().clicked();
  uitest::pump();
  // Back returns to the same page and the same screen instance, so the text, the chip and the
  // filtered cards are still there.
  EXPECT_EQ(e.env.nav().top(), s.page);
  EXPECT_EQ(screen.filterField().get_text(), "الأخلاق");
  EXPECT_TRUE(categoryChip(screen, "الشروح").selected());
  EXPECT_EQ(visibleTitles(screen), (std::vector<std::string>{"شرح الأدب"}));
}

TEST(CatalogBookDetailScreen, BookAuthorAndEditionCards) {
  CatalogEnv e;
  // A base page sits under each opened book, so the pop at the end of each case returns to it.
  e.env.nav().push(std::make_unique<Page>(e.ctx, "الدليل"));
  struct Case {
    const char* title;
    std::vector<std::string> localizedLines;
    std::optional<std::string> death;
    // Worked year: death_hijri 852 with death_gregorian 1449.7 shows as "852 هـ / 1449 م", so the
    // Gregorian year is truncated, not rounded. On this page an empty French title still gives the
    // line "FR: ". An edition without volumes shows "المجلدات: 1", and 12.5 EUR shows as 13.
    std::vector<std::vector<std::string>> editions;
    std::vector<std::string> distributors;
  } cases[] = {
      {"الشمائل المحمدية", {"FR: Les Shama'il", "EN: The Shama'il"}, "الوفاة: 279 هـ",
       {{"المجلدات: 1"}},
       {"مكتبة (العالم)", "رابط معطوب (هنا)", "بلا مضيف (هنا)"}},
      {"شرح الأدب", {"FR: ", "EN: Sharh al-Adab"}, "الوفاة: 852 هـ / 1449 م",
       {{"المجلدات: 3", "السنة: 1999", "ISBN: 9781234567897", "السعر التقديري: 40 USD"}},
       {}},
      // A Gregorian year without a Hijri one is not shown.
      {"شرح على الصحيح", {"EN: A Commentary"}, std::nullopt,
       {{"المجلدات: 1"}, {"المجلدات: 1", "ISBN: 978-0", "السعر التقديري: 13 EUR"}},
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    auto& page = openBook(e, c.title);
    EXPECT_EQ(page.title(), c.title);
    for (const auto& line : c.localizedLines) EXPECT_NE(uitest::findLabel(page, line), nullptr) << line;
    EXPECT_NE(uitest::findLabel(page, "الطبعات والناشرون والموزعون"), nullptr);
    // The author heading uses the name from the page's own book.
    EXPECT_NE(uitest::findLabel(page, "ترجمة المؤلف: " + page.book().author.nameAr), nullptr);
    if (c.death) {
      ASSERT_NE(page.deathLabel(), nullptr);
      EXPECT_EQ(page.deathLabel()->get_text(), *c.death);
    } else {
      EXPECT_EQ(page.deathLabel(), nullptr);
    }
    EXPECT_EQ(page.editionChipTexts(), c.editions);
    std::vector<std::string> labels;
    for (auto* button : page.distributorButtons()) {
      for (auto* label : uitest::findAll<Gtk::Label>(*button)) {
        // Shown after a right-to-left mark, so that Latin names keep the page's direction.
        const std::string text = label->get_text();
        // rfind with position 0 tests for a prefix. substr then removes the mark's bytes, three in
        // UTF-8, before the comparison.
        EXPECT_EQ(text.rfind("\u200F", 0), 0u) << text;
        labels.push_back(text.substr(std::string("\u200F").size()));
      }
    }
    EXPECT_EQ(labels, c.distributors);
    // Popping after each case lets the next openBook land on the base page again.
    e.env.nav().pop();
    uitest::pump();
  }
}

TEST(CatalogBookDetailScreen, AFailingOpenerShowsTheAddress) {
  CatalogEnv e;
  auto opener = std::make_shared<FakeOpener>();
  e.env.registry().registerService(engine::kUrlOpenerService, opener);
  auto& page = openBook(e, "الشمائل المحمدية");
  ASSERT_EQ(page.distributorButtons().size(), 3u);

  // The address opens through the registered opener; its failure answer shows the message.
  uitest::pumpFor(50ms);
  // Only the first distributor holds a parseable https address; the opener fails it, so the snack
  // shows.
  uitest::click(*page.distributorButtons()[0]);
  ASSERT_TRUE(uitest::pumpUntil([&] { return page.snackHost().snackVisible(); }, 2s));
  EXPECT_EQ(opener->opened, (std::vector<std::string>{"https://example.org/shamail?q=a%20b"}));
  EXPECT_EQ(page.snackHost().snackText(), "تعذر فتح الرابط: https://example.org/shamail?q=a%20b");

  // Addresses that do not parse as web addresses do nothing at all.
  page.snackHost().hideSnack();
  page.distributorButtons()[1]->clicked();
  page.distributorButtons()[2]->clicked();
  uitest::pumpFor(30ms);
  EXPECT_EQ(opener->opened.size(), 1u);
  EXPECT_FALSE(page.snackHost().snackVisible());

  // A success answer says nothing.
  opener->succeed = true;
  page.distributorButtons()[0]->clicked();
  uitest::pumpFor(30ms);
  // The second call through the same button reaches the opener, which now succeeds, and no message
  // is shown.
  EXPECT_EQ(opener->opened.size(), 2u);
  EXPECT_FALSE(page.snackHost().snackVisible());
}

TEST(CatalogBookDetailScreen, AnAnswerAfterThePageIsClosedShowsNothing) {
  CatalogEnv e;
  auto opener = std::make_shared<FakeOpener>();
  opener->hold = true;
  e.env.registry().registerService(engine::kUrlOpenerService, opener);
  e.env.nav().push(std::make_unique<Page>(e.ctx, "الدليل"));
  // The page below stays alive after the book page is popped, so there is a snack host left to
  // check.
  Page* below = e.env.nav().top();
  auto& page = openBook(e, "الشمائل المحمدية");
  page.openUrl("https://example.org/x");
  ASSERT_EQ(opener->held.size(), 1u);
  e.env.nav().pop();
  uitest::pump();  // the page is destroyed
  // The held answer is given only after the book page is destroyed; the page underneath must not
  // show it.
  opener->held.front()(false, "late");
  uitest::pump();
  EXPECT_FALSE(below->snackHost().snackVisible());
}

TEST(CatalogBookDetailScreen, WithoutAnOpenerTheAddressCannotBeOpened) {
  CatalogEnv e;
  auto& page = openBook(e, "الشمائل المحمدية");
  // No opener is registered, and the message is checked with no pump in between, so it is shown at
  // once.
  page.openUrl("https://example.org/y");
  EXPECT_EQ(page.snackHost().snackText(), "تعذر فتح الرابط: https://example.org/y");
}

TEST(CatalogScreen, ABadCatalogInThePreferencesLeavesTheShippedOne) {
  uitest::UiTestEnv env;
  const auto bundle = env.dir() / "bundle";
  DirectoryAssetBundle assets(bundle);
  const std::size_t shipped = env.ctx().catalog.data().books.size();
  struct Case {
    const char* name;
    std::string entry;
    std::size_t books;
  } cases[] = {
      {"volumes as a string", R"({"books": [{"title_ar": "س", "editions": [{"volumes": "3"}]}]})", shipped},
      {"books as an object", R"({"books": {"title_ar": "س"}})", shipped},
      {"an array at the top", "[]", shipped},
      {"not JSON", "{books", shipped},
      {"empty", "", shipped},
      {"a valid document", R"({"books": [{"title_ar": "كتاب من التفضيلات"}]})", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets its own preferences file, named from its index: prefs-0.json, prefs-1.json
    // and so on.
    PreferencesStore prefs(env.dir() / (std::string("prefs-") + std::to_string(&c - cases) + ".json"));
    prefs.setString(CatalogRepository::kCacheKey, c.entry);
    // A cached entry that fails to parse, or has a wrong type anywhere, leaves the shipped catalog
    // in place. Only the valid document replaces it, giving one book.
    const auto repo = CatalogRepository::load(&prefs, assets);
    UiContext ctx{env.db(), env.settings(), repo, env.registry(), env.nav()};
    ScreenOnPage s(ctx);
    EXPECT_EQ(s.screen->visibleCards().size(), c.books);
    s.screen->filterField().set_text("صحيح");
    uitest::pump();
    // A text filter can only narrow what is shown, never add to it.
    EXPECT_LE(s.screen->visibleCards().size(), c.books);
    // Clearing the navigator removes this case's page, so the next case starts from an empty stack
    // before this iteration's repo and ctx go out of scope.
    env.nav().clear();
    uitest::pump();
  }
}
