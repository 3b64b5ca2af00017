// The collections list, the book index with its filter, and the book reader's paging and
// sanad toggle, on the test database with the reading rows added.
#include <gtest/gtest.h>

#include <gtkmm/adjustment.h>

#include "reading_env.h"
#include "test_database.h"
#include "ui/screens/books_screen.h"
#include "ui/screens/hadith_detail_screen.h"
#include "ui/widgets/hadith_card.h"

using namespace nurvel;
using namespace nurvel::ui;
using namespace nurvel::readingtest;
using namespace std::chrono_literals;

namespace {

// Walks every widget under `root` with uitest::collect and keeps the text of each Gtk::Label, in
// the order collect visits them, so a card's visible lines can be looked up with `contains`.
std::vector<std::string> labelsIn(Gtk::Widget& root) {
  std::vector<std::string> out;
  uitest::collect(root, [&](Gtk::Widget& w) {
    if (auto* l = dynamic_cast<Gtk::Label*>(&w)) out.push_back(l->get_text());
  });
  return out;
}

// Gathers the text of each InfoPill under `root` in visit order; the tests compare the whole
// vector, so both the number and the order of the pills count.
std::vector<std::string> pillsIn(Gtk::Widget& root) {
  std::vector<std::string> out;
  uitest::collect(root, [&](Gtk::Widget& w) {
    if (auto* p = dynamic_cast<InfoPill*>(&w)) out.push_back(p->text());
  });
  return out;
}

bool contains(const std::vector<std::string>& v, const std::string& s) {
  return std::find(v.begin(), v.end(), s) != v.end();
}

// Pushes a reader for one book, then takes it back from the navigator's top through a reference
// dynamic_cast, which throws std::bad_cast if anything else is on top. Settling the window and
// waiting for cards means the first page is already in the list when the test starts checking.
BookHadithsScreen& openReader(ReadingEnv& env, std::int64_t collectionId, std::int64_t bookId) {
  env.nav().push(std::make_unique<BookHadithsScreen>(env.ctx(), env.collection(collectionId), env.book(collectionId, bookId)));
  auto& reader = dynamic_cast<BookHadithsScreen&>(*env.nav().top());
  settle(env.window());
  waitForCards(reader.list());
  return reader;
}

}  // namespace

TEST(BooksModel, LabelTexts) {
  CollectionInfo c;
  c.authorAr = "محمد بن إسماعيل البخاري";
  c.authorDeathHijri = 256;
  c.bookCount = 97;
  c.hadithCount = 7563;
  c.hasFullIsnad = true;
  // The death year is added as "(ت N هـ)" only when authorDeathHijri is set, and the third pill
  // appears only when hasFullIsnad is true; clearing both leaves the plain name and two pills.
  EXPECT_EQ(collectionAuthorLine(c), "محمد بن إسماعيل البخاري (ت 256 هـ)");
  EXPECT_EQ(collectionPillTexts(c), (std::vector<std::string>{"97 كتاباً", "7563 حديثاً", "بالسند والشكل الكامل"}));
  c.authorDeathHijri.reset();
  c.hasFullIsnad = false;
  EXPECT_EQ(collectionAuthorLine(c), "محمد بن إسماعيل البخاري");
  EXPECT_EQ(collectionPillTexts(c).size(), 2u);

  // The range in parentheses appears only when both the first and the last number are present. The
  // numbers are strings, so suffixed numbers such as "12أ" are shown as they are.
  struct Case {
    std::optional<std::string> first, last;
    const char* line;
  } cases[] = {
      {"1", "7", "7 حديثاً (1 – 7)"},
      {std::nullopt, "7", "7 حديثاً"},
      {"1", std::nullopt, "7 حديثاً"},
      {std::nullopt, std::nullopt, "7 حديثاً"},
      {"12أ", "15ب", "7 حديثاً (12أ – 15ب)"},
  };
  for (const auto& k : cases) {
    BookInfo b;
    b.hadithCount = 7;
    b.firstHadithNumber = k.first;
    b.lastHadithNumber = k.last;
    EXPECT_EQ(bookCountLine(b), k.line);
  }
}

TEST(BooksModel, ReaderPagesSixtyAtATime) {
  struct Case {
    std::int64_t total;
    std::vector<std::size_t> loadedAfterEachPress;  // first entry: after the page opened
    std::vector<bool> moreAfterEachPress;
  } cases[] = {
      {150, {60, 120, 150}, {true, true, false}},
      {120, {60, 120, 120}, {true, true, false}},
      {0, {0}, {false}},
      {59, {59}, {false}},
      {60, {60, 60}, {true, false}},
  };
  // The lambda stands in for the page query and returns the rows from `offset` up to min(total,
  // offset + 60). Each loop step calls loadMore before checking, so the first entry is the load
  // made when the page opens. For total 120: 60, then 120 with more still expected because that
  // page was full, then an empty third page ends it.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.total);
    int calls = 0;
    BookReaderModel model(
        [&](std::int64_t offset) {
          ++calls;
          std::vector<HadithRecord> page;
          for (std::int64_t i = offset; i < std::min<std::int64_t>(c.total, offset + 60); ++i) page.emplace_back();
          return page;
        },
        c.total, false);
    for (std::size_t step = 0; step < c.loadedAfterEachPress.size(); ++step) {
      model.loadMore();
      EXPECT_EQ(model.hadiths().size(), c.loadedAfterEachPress[step]);
      EXPECT_EQ(model.moreToLoad(), c.moreAfterEachPress[step]);
    }
    // Once moreToLoad is false, another loadMore must not call the query at all, so `calls` stays
    // the same.
    const int before = calls;
    model.loadMore();  // nothing more to load: no query
    EXPECT_EQ(calls, before);
  }
}

TEST(BooksScreen, CollectionCards) {
  ReadingEnv env;
  auto section = std::make_unique<BooksScreen>(env.ctx());
  BooksScreen* books = section.get();
  env.hostSection(std::move(section));
  auto cards = books->cards();
  // Every collection of the database, each marked in its colour.
  ASSERT_EQ(cards.size(), 5u);
  EXPECT_TRUE(contains(labelsIn(*cards[3]), "سنن أبي داود"));
  EXPECT_TRUE(contains(labelsIn(*cards[4]), "محمد بن عيسى الترمذي (ت 279 هـ)"));

  auto bukhari = labelsIn(*cards[0]);
  EXPECT_TRUE(contains(bukhari, "صحيح البخاري"));
  EXPECT_TRUE(contains(bukhari, "محمد بن إسماعيل البخاري (ت 256 هـ)"));
  EXPECT_EQ(pillsIn(*cards[0]), (std::vector<std::string>{"3 كتاباً", "103 حديثاً", "بالسند والشكل الكامل"}));
  EXPECT_EQ(pillsIn(*cards[1]).size(), 3u);
  // Riyad al-Salihin: no death year, has_full_isnad 2 (not 1): no third pill.
  auto riyad = labelsIn(*cards[2]);
  EXPECT_TRUE(contains(riyad, "يحيى بن شرف النووي"));
  EXPECT_EQ(pillsIn(*cards[2]), (std::vector<std::string>{"1 كتاباً", "3 حديثاً"}));

  // The window is settled before the click, so the card has its final place when the tap arrives;
  // the tap then pushes exactly one screen, the collection's index.
  const auto depth = env.nav().depth();
  settle(env.window());
  uitest::click(*cards[0]);
  uitest::pump();
  ASSERT_EQ(env.nav().depth(), depth + 1);
  auto* index = dynamic_cast<BookIndexScreen*>(env.nav().top());
  ASSERT_NE(index, nullptr);
  EXPECT_EQ(index->title(), "فهرس صحيح البخاري");
}

TEST(BookIndex, BookCardsAndTheirLines) {
  ReadingEnv env;
  env.nav().push(std::make_unique<BookIndexScreen>(env.ctx(), env.collection(fixture::kBukhari)));
  uitest::pump();
  auto& index = dynamic_cast<BookIndexScreen&>(*env.nav().top());
  EXPECT_EQ(index.filterField().get_placeholder_text(), kBookFilterHint);
  // Titles come in the book order, and the book with no hadiths is still listed last.
  EXPECT_EQ(index.shownTitles(), (std::vector<std::string>{"كتاب بدء الوحي", "كتاب الإيمان", "كتاب مواقيت الصلاة",
                                                          kVocalisedTitle, "كتاب بلا أحاديث"}));
  auto first = labelsIn(*index.shownCards()[0]);
  // The first card shows its book number and a count line with the hadith range; the empty book's
  // line has no range.
  EXPECT_TRUE(contains(first, "1"));
  EXPECT_TRUE(contains(first, "2 حديثاً (1 – 2)"));
  auto empty = labelsIn(*index.shownCards()[4]);
  EXPECT_TRUE(contains(empty, "0 حديثاً"));

  env.nav().push(std::make_unique<BookIndexScreen>(env.ctx(), env.collection(fixture::kRiyad)));
  uitest::pump();
  auto& riyad = dynamic_cast<BookIndexScreen&>(*env.nav().top());
  ASSERT_EQ(riyad.shownCards().size(), 1u);
  EXPECT_TRUE(contains(labelsIn(*riyad.shownCards()[0]), "3 حديثاً"));
}

TEST(BookIndex, FilterFoldsDiacriticsAndLetterVariants) {
  ReadingEnv env;
  env.nav().push(std::make_unique<BookIndexScreen>(env.ctx(), env.collection(fixture::kBukhari)));
  uitest::pump();
  auto& index = dynamic_cast<BookIndexScreen&>(*env.nav().top());
  // The field gets focus here so that the typeText calls further down send their key events to it.
  index.filterField().grab_focus();
  struct Case {
    const char* filter;
    std::vector<std::string> titles;
  } cases[] = {
      {"الايمان", {"كتاب الإيمان"}},                          // أ/إ written as ا
      {"الإِيمَانِ", {"كتاب الإيمان"}},                        // with diacritics
      {"الصلاه", {"كتاب مواقيت الصلاة", kVocalisedTitle}},     // ة written as ه; a vocalised title
      {"الثياب", {kVocalisedTitle}},
      {"مَوَاقِيت", {"كتاب مواقيت الصلاة"}},
      {"...!؟", {"كتاب بدء الوحي", "كتاب الإيمان", "كتاب مواقيت الصلاة", kVocalisedTitle, "كتاب بلا أحاديث"}},
      {"1001", {}},  // hadith numbers are not matched
      {"3", {}},     // nor book numbers
      {"", {"كتاب بدء الوحي", "كتاب الإيمان", "كتاب مواقيت الصلاة", kVocalisedTitle, "كتاب بلا أحاديث"}},
  };
  // Folding in these cases: hamza forms of alef match bare alef, harakat are ignored, and taa
  // marbuta matches haa. A filter made only of punctuation lists every book, like the empty
  // filter, and digits match neither hadith nor book numbers.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.filter);
    index.filterField().set_text(c.filter);
    // No pause: the list follows at once.
    EXPECT_EQ(index.shownTitles(), c.titles);
  }
  // Typed key by key as well.
  index.filterField().set_text("");
  typeText(env.window(), "الطهاره");
  EXPECT_TRUE(index.shownTitles().empty());  // Muslim's book, not in Bukhari
  index.filterField().set_text("");
  typeText(env.window(), "الوحى");  // ى for ي
  EXPECT_EQ(index.shownTitles(), std::vector<std::string>{"كتاب بدء الوحي"});
  uitest::pump();
  ASSERT_EQ(index.shownCards().size(), 1u);
  EXPECT_TRUE(uitest::isShown(*index.shownCards()[0]));

  // A tap opens the reader for that book.
  const auto depth = env.nav().depth();
  settle(env.window());
  uitest::click(*index.shownCards()[0]);
  uitest::pump();
  ASSERT_EQ(env.nav().depth(), depth + 1);
  auto* reader = dynamic_cast<BookHadithsScreen*>(env.nav().top());
  ASSERT_NE(reader, nullptr);
  EXPECT_EQ(reader->title(), "كتاب بدء الوحي");
  EXPECT_EQ(reader->cards().size(), 2u);
  EXPECT_FALSE(reader->loadMoreShown());
}

TEST(BookReader, BookOf150LoadsInThreePages) {
  ReadingEnv env;
  auto& reader = openReader(env, fixture::kBukhari, kBook150);
  EXPECT_EQ(reader.cards().size(), 60u);
  ASSERT_TRUE(reader.loadMoreShown());
  // The button label shows loaded/total, here 60 of 150.
  EXPECT_EQ(reader.loadMoreButton().get_label(), "تحميل المزيد (60/150)");
  // Scrolled to the end of the list, as a reader reaches the button.
  auto adj = reader.scroller().get_vadjustment();
  // Scrolling to the upper bound brings the button at the end of the list into view before it is
  // clicked; the second press calls clicked() directly.
  adj->set_value(adj->get_upper());
  uitest::pump();
  ASSERT_TRUE(uitest::isShown(reader.loadMoreButton()));
  settle(env.window());
  uitest::click(reader.loadMoreButton());
  waitForCards(reader.list());
  EXPECT_EQ(reader.cards().size(), 120u);
  EXPECT_EQ(reader.loadMoreButton().get_label(), "تحميل المزيد (120/150)");
  reader.loadMoreButton().clicked();
  waitForCards(reader.list());
  EXPECT_EQ(reader.cards().size(), 150u);
  EXPECT_FALSE(reader.loadMoreShown());
  // Reading order kept across pages.
  auto cards = reader.cards();
  // Ids run from 1001 without gaps across all three pages, so pages are appended in reading order
  // and none is loaded twice.
  for (std::size_t i = 0; i < cards.size(); ++i) ASSERT_EQ(cards[i]->record().id, 1001 + std::int64_t(i));
}

TEST(BookReader, BookOfExactly120KeepsTheButtonOnceMore) {
  ReadingEnv env;
  auto& reader = openReader(env, fixture::kMuslim, kBook120);
  EXPECT_EQ(reader.cards().size(), 60u);
  reader.loadMoreButton().clicked();
  waitForCards(reader.list());
  EXPECT_EQ(reader.cards().size(), 120u);
  // With exactly 120, the second page was full, so the reader cannot yet know it is the last, and
  // the button stays.
  ASSERT_TRUE(reader.loadMoreShown());
  EXPECT_EQ(reader.loadMoreButton().get_label(), "تحميل المزيد (120/120)");
  const auto before = env.db().statementsRun();
  reader.loadMoreButton().clicked();
  uitest::pump();
  // The third press runs exactly one statement, gets an empty page and hides the button.
  EXPECT_EQ(env.db().statementsRun(), before + 1);
  EXPECT_EQ(reader.cards().size(), 120u);
  EXPECT_FALSE(reader.loadMoreShown());
}

TEST(BookReader, EmptyBookShowsNoButton) {
  ReadingEnv env;
  auto& reader = openReader(env, fixture::kBukhari, kEmptyBook);
  EXPECT_TRUE(reader.cards().empty());
  EXPECT_FALSE(reader.loadMoreShown());
}

TEST(BookReader, SanadToggleOnlyWithFullIsnad) {
  ReadingEnv env;
  // Riyad al-Salihin has no full isnad, so it gets no toggle; its cards hide the sanad even with
  // this setting on.
  env.settings().setShowSanadInResults(true);  // never read by the reader
  auto& riyad = openReader(env, fixture::kRiyad, 4);
  EXPECT_EQ(riyad.sanadToggle(), nullptr);
  // The app bar holds the font buttons only.
  EXPECT_EQ(riyad.appBar().actions().get_children().size(), 1u);
  ASSERT_EQ(riyad.cards().size(), 3u);
  for (auto* card : riyad.cards()) EXPECT_FALSE(card->sanadShown());

  env.settings().setShowSanadInResults(false);
  // For Bukhari the cards show the sanad when the book opens, although the setting is false, and
  // the tooltip offers to hide it.
  auto& bukhari = openReader(env, fixture::kBukhari, fixture::kPrayerBook);
  ASSERT_NE(bukhari.sanadToggle(), nullptr);
  EXPECT_EQ(bukhari.sanadToggle()->get_tooltip_text(), kHideSanadTooltip);
  ASSERT_EQ(bukhari.cards().size(), 60u);
  for (auto* card : bukhari.cards()) EXPECT_TRUE(card->sanadShown());
  settle(env.window());
  uitest::click(*bukhari.sanadToggle());
  waitForCards(bukhari.list());
  EXPECT_EQ(bukhari.sanadToggle()->get_tooltip_text(), kShowSanadTooltip);
  ASSERT_EQ(bukhari.cards().size(), 60u);
  for (auto* card : bukhari.cards()) EXPECT_FALSE(card->sanadShown());
  // Pages loaded later follow the page's flag too.
  bukhari.loadMore();
  waitForCards(bukhari.list());
  ASSERT_EQ(bukhari.cards().size(), 90u);
  EXPECT_FALSE(bukhari.cards().back()->sanadShown());
  bukhari.toggleSanad();
  waitForCards(bukhari.list());
  for (auto* card : bukhari.cards()) EXPECT_TRUE(card->sanadShown());
  // Toggling changes only this reader; the stored setting is left as it was.
  EXPECT_FALSE(env.settings().showSanadInResults());
}

TEST(BookReader, BabHeadingsStandAboveTheFirstHadithOfEachBab) {
  ReadingEnv env;
  auto& reader = openReader(env, fixture::kBukhari, kBook150);
  // buildAll is called before babHeadingAt, including at index 10.
  reader.list().buildAll();
  // A heading sits above item 0 and above item 10, with none on the items between, so a new bab
  // begins at the eleventh hadith of this book.
  ASSERT_NE(reader.babHeadingAt(0), nullptr);
  EXPECT_EQ(reader.babHeadingAt(0)->get_text(), "باب الاختبار 1");
  EXPECT_EQ(reader.babHeadingAt(1), nullptr);
  EXPECT_EQ(reader.babHeadingAt(9), nullptr);
  ASSERT_NE(reader.babHeadingAt(10), nullptr);
  EXPECT_EQ(reader.babHeadingAt(10)->get_text(), "باب الاختبار 2");
  // Every card still counts once, in order, headings or not.
  EXPECT_EQ(reader.cards().size(), 60u);
  // Card 10 is still hadith 1011, so headings do not shift the card indexes.
  EXPECT_EQ(reader.cards()[10]->record().id, 1011);
}

TEST(BookReader, FontSizeKeepsTheHadithAtTheTopInPlace) {
  ReadingEnv env;
  auto& reader = openReader(env, fixture::kBukhari, kBook150);
  settle(env.window());
  waitForCards(reader.list());
  auto adj = reader.scroller().get_vadjustment();
  auto topOf = [&](std::size_t i) { return double(reader.list().widgetAt(i)->get_allocation().get_y()); };
  // The view is scrolled 5 pixels into item 25, which makes it the top item.
  adj->set_value(topOf(25) + 5);
  uitest::pump();
  ASSERT_EQ(reader.topItem(), 25u);
  // Each font step is followed by a settle and a 100 ms pump, so relayout and the scroll
  // correction finish before the next step.
  for (int step = 0; step < 3; ++step) {
    env.settings().increaseFont();
    settle(env.window());
    uitest::pumpFor(std::chrono::milliseconds(100));
  }
  settle(env.window());
  EXPECT_EQ(reader.topItem(), 25u);
  // The same hadith at the top, the same few pixels into it (its height grew a little).
  EXPECT_NEAR(adj->get_value(), topOf(25) + 5, 4) << "font " << env.settings().fontSize();
  env.settings().decreaseFont();
  settle(env.window());
  uitest::pumpFor(std::chrono::milliseconds(100));
  settle(env.window());
  EXPECT_NEAR(adj->get_value(), topOf(25) + 5, 4);
}

TEST(BookReader, CardsOpenTheHadithPageAndFollowTheFontSize) {
  ReadingEnv env;
  auto& reader = openReader(env, fixture::kBukhari, fixture::kPrayerBook);
  auto* card = reader.cards()[0];
  const auto depth = env.nav().depth();
  settle(env.window());
  // A tap on the matn opens the detail page of that record, 101, the first hadith of the prayer
  // book.
  uitest::click(card->matnLabel());
  uitest::pump();
  ASSERT_EQ(env.nav().depth(), depth + 1);
  auto* detail = dynamic_cast<HadithDetailScreen*>(env.nav().top());
  ASSERT_NE(detail, nullptr);
  EXPECT_EQ(detail->record().id, 101);
  env.nav().pop();
  uitest::pump();
  // After returning, a new font size reaches the cards already built: the first card's matn label
  // is set in 30 px.
  env.settings().setFontSize(30);
  uitest::pump();
  EXPECT_EQ(attributeSizePx(reader.cards()[0]->matnLabel()), 30);
}
