// The hadith page on the test database: which onward buttons show, with which labels, for
// Bukhari and Riyad al-Salihin hadiths; the sanad box, the sizes, copying and bookmarking.
#include <gtest/gtest.h>

#include <gtkmm/clipboard.h>

#include "reading_env.h"
#include "test_database.h"
#include <gtkmm/menuitem.h>

#include "core/arabic_norm.h"
#include "data/citation.h"
#include "ui/screens/dictionary_screen.h"
#include "ui/screens/hadith_detail_screen.h"
#include "ui/widgets/hadith_card.h"

using namespace nurvel;
using namespace nurvel::ui;
using namespace nurvel::readingtest;
using namespace std::chrono_literals;

namespace {

std::string labelOf(Gtk::Button* button) {
  if (!button) return "";
  std::string text;
  uitest::collect(*button, [&](Gtk::Widget& w) {
    if (auto* l = dynamic_cast<Gtk::Label*>(&w)) text = l->get_text();
  });
  return text;
}

HadithDetailScreen& open(ReadingEnv& env, const HadithRecord& record) {
  env.nav().push(makeHadithDetailScreen(env.ctx(), record));
  uitest::pump();
  auto* page = dynamic_cast<HadithDetailScreen*>(env.nav().top());
  if (!page) throw std::runtime_error("the hadith page did not open");
  return *page;
}

}  // namespace

TEST(HadithDetail, OnwardButtonsByHadith) {
  ReadingEnv env;
  struct Case {
    std::int64_t id;
    const char* tree;       // "" when hidden
    const char* companion;  // "" when hidden
    const char* source;     // "" when hidden
    const char* citation;   // "" when hidden
  } cases[] = {
      // Bukhari with a stored tree and a known companion.
      {fixture::kHadithNiyyat, "عرض شجرة السند", "الصحابي: عمر بن الخطاب", "", ""},
      // Bukhari with a tree row of its own ("{}") and no companion.
      {fixture::kHadithNoCompanion, "عرض شجرة السند", "", "", "التخريج في رياض الصالحين: صحيح البخاري ٢"},
      // Bukhari without a tree row, without a link, companion id naming nobody.
      {fixture::kHadithUnknownCompanion, "", "", "", ""},
      // Muslim without a tree row, with a companion.
      {4, "", "الصحابي: أبو مالك الأشعري", "", ""},
      // Riyad with a linked Bukhari hadith and a citation.
      {5, "عرض السند الكامل في صحيح البخاري", "الصحابي: عمر بن الخطاب", "فتح الأصل في صحيح البخاري #1",
       "التخريج في رياض الصالحين: متفق عليه"},
      // Riyad without a link: no tree, no source.
      {8, "", "", "", "التخريج في رياض الصالحين: متفق عليه"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    auto& page = open(env, env.hadith(c.id));
    EXPECT_EQ(labelOf(page.treeButton()), c.tree);
    EXPECT_EQ(labelOf(page.companionButton()), c.companion);
    EXPECT_EQ(labelOf(page.sourceButton()), c.source);
    EXPECT_EQ(labelOf(page.dictionaryButton()), "البحث في المعجم");
    EXPECT_EQ(page.citationLabel() ? page.citationLabel()->get_text() : "", c.citation);
    if (page.treeButton()) {
      EXPECT_TRUE(page.treeButton()->get_style_context()->has_class("filled-button"));
    }
    // The buttons in their order: tree, companion, source, dictionary.
    std::vector<std::string> order;
    uitest::collect(page.content(), [&](Gtk::Widget& w) {
      if (w.get_style_context()->has_class("detail-action")) order.push_back(labelOf(dynamic_cast<Gtk::Button*>(&w)));
    });
    std::vector<std::string> expected;
    for (const char* l : {c.tree, c.companion, c.source}) {
      if (*l) expected.emplace_back(l);
    }
    expected.emplace_back("البحث في المعجم");
    EXPECT_EQ(order, expected);
    env.nav().pop();
    uitest::pump();
  }
}

TEST(HadithDetail, TreeOfferComesWithTheRecordWithoutReadingTheTree) {
  ReadingEnv env;
  struct Case {
    std::int64_t id;
    bool tree;
    std::uint64_t statements;
  } cases[] = {
      // Riyad, no link, no companion: only its two neighbours, its other places and the
      // compiler's words after it are read.
      {8, false, 4},
      // Riyad with a tree row of its own and a link: only the link's tree counts. Companion,
      // linked hadith, two neighbours, places, words.
      {5, true, 6},
      // Bukhari with a stored tree: companion, two neighbours, places, words; the tree is not
      // decoded.
      {fixture::kHadithNiyyat, true, 5},
      // Bukhari without a tree row.
      {fixture::kHadithUnknownCompanion, false, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    const auto record = env.hadith(c.id);
    EXPECT_EQ(record.hasTree, c.tree);
    const auto before = env.db().statementsRun();
    const auto model = HadithDetailModel::load(env.db(), env.settings(), record);
    EXPECT_EQ(env.db().statementsRun(), before + c.statements);
    EXPECT_EQ(model.treeAvailable, c.tree);
  }
}

TEST(HadithDetail, TitleBookSanadAndMatn) {
  ReadingEnv env;
  auto& page = open(env, env.hadith(fixture::kHadithNiyyat));
  EXPECT_EQ(page.title(), "صحيح البخاري • 1");
  EXPECT_NE(uitest::findLabel(page.content(), "كتاب بدء الوحي"), nullptr);
  EXPECT_NE(uitest::findLabel(page.content(), "السند:"), nullptr);
  ASSERT_NE(page.sanadLabel(), nullptr);
  EXPECT_TRUE(page.sanadLabel()->get_selectable());
  ASSERT_NE(page.matnLabel(), nullptr);
  EXPECT_TRUE(page.matnLabel()->get_selectable());
  EXPECT_EQ(page.matnLabel()->get_text(), env.hadith(fixture::kHadithNiyyat).matnAr);

  // An empty sanad: no heading and no box; the matn card stays.
  auto record = env.hadith(fixture::kHadithNiyyat);
  record.sanadAr = "";
  auto& bare = open(env, record);
  EXPECT_EQ(uitest::findLabel(bare.content(), "السند:"), nullptr);
  EXPECT_EQ(bare.sanadLabel(), nullptr);
  ASSERT_NE(bare.matnLabel(), nullptr);
}

TEST(HadithDetail, SanadAndMatnSizesFollowTheFontSize) {
  struct Case {
    double font, sanad;
  } cases[] = {{16, 15}, {33, 30}, {20, 18}, {34, 30}, {22, 20}};
  for (const auto& c : cases) EXPECT_EQ(HadithDetailModel::sanadFontSize(c.font), c.sanad) << c.font;

  ReadingEnv env;
  auto& page = open(env, env.hadith(fixture::kHadithNiyyat));
  EXPECT_EQ(attributeSizePx(*page.sanadLabel()), 20);
  EXPECT_EQ(attributeSizePx(*page.matnLabel()), 22);
  env.settings().setFontSize(16);
  uitest::pump();
  EXPECT_EQ(attributeSizePx(*page.sanadLabel()), 15);
  EXPECT_EQ(attributeSizePx(*page.matnLabel()), 16);
  EXPECT_EQ(page.fontButtons().readout().get_text(), "16");
}

TEST(HadithDetail, CopyMatchesTheCardAndBookmarkFollowsTheStore) {
  ReadingEnv env;
  auto record = env.hadith(fixture::kHadithNiyyat);
  auto& page = open(env, record);
  page.copyButton().clicked();
  uitest::pump();
  auto clip = Gtk::Clipboard::get()->wait_for_text();
  EXPECT_EQ(clip, HadithCard::clipboardText(record));
  EXPECT_EQ(clip, "«" + record.matnAr + "»\nرواه البخاري في صحيحه، كتاب بدء الوحي، رقم 1، عن عمر بن الخطاب");
  // The page shows the same reference line under the text.
  ASSERT_NE(page.referenceLabel(), nullptr);
  EXPECT_EQ(page.referenceLabel()->get_text(), "رواه البخاري في صحيحه، كتاب بدء الوحي، رقم 1، عن عمر بن الخطاب");
  EXPECT_TRUE(page.snackHost().snackVisible());
  EXPECT_EQ(page.snackHost().snackText(), "تم نسخ الحديث مع مصدره");
  uitest::pumpFor(2500ms);
  EXPECT_TRUE(page.snackHost().snackVisible());  // 4 seconds here, not the card's 2

  EXPECT_EQ(page.bookmarkButton().get_tooltip_text(), "حفظ");
  page.bookmarkButton().clicked();
  uitest::pump();
  EXPECT_TRUE(env.settings().isBookmarked(record.id));
  EXPECT_EQ(page.bookmarkButton().get_tooltip_text(), "إزالة من المحفوظات");
  EXPECT_TRUE(page.bookmarkButton().get_style_context()->has_class("bookmark-on"));
  page.bookmarkButton().clicked();
  uitest::pump();
  EXPECT_FALSE(env.settings().isBookmarked(record.id));
  EXPECT_EQ(page.bookmarkButton().get_tooltip_text(), "حفظ");
}

TEST(HadithDetail, TheVerdictsOfNamedScholars) {
  ReadingEnv env;
  // Abu Dawud 4607: al-Albani's verdict and Shu'ayb al-Arna'ut's, each with the source's words.
  auto record = env.hadith(fixture::kHadithSunna);
  auto& page = open(env, record);
  EXPECT_NE(uitest::findLabel(page.content(), kDetailVerdictsHeading), nullptr);
  ASSERT_EQ(page.verdictRows().size(), 2u);
  EXPECT_NE(uitest::findLabel(*page.verdictRows()[0], "الألباني: صحيح"), nullptr);
  EXPECT_NE(uitest::findLabel(*page.verdictRows()[1], "شعيب الأرناؤوط: إسناده صحيح"), nullptr);
  EXPECT_NE(uitest::findLabel(*page.verdictRows()[1], "\u2066Shuaib Al Arnaut: Isnaad Sahih\u2069"), nullptr);
  EXPECT_EQ(page.referenceLabel()->get_text(), "رواه أبو داود في سننه، كتاب السنة، باب في لزوم السنة، رقم 4607");
  // The copy cites every verdict, as the card's copy does.
  page.copyButton().clicked();
  uitest::pump();
  const std::string clip = Gtk::Clipboard::get()->wait_for_text();
  EXPECT_NE(clip.find("\nقال الألباني: صحيح، وقال شعيب الأرناؤوط: إسناده صحيح"), std::string::npos) << clip;
  // "Where else": its place in al-Tirmidhi.
  ASSERT_NE(page.parallelsRow(), nullptr);
  EXPECT_NE(uitest::findLabel(*page.parallelsRow(), "الترمذي 2676"), nullptr);

  // al-Bukhari and an ungraded hadith of the Sunan: no verdicts section at all.
  for (std::int64_t id : {fixture::kHadithNiyyat, std::int64_t{302}}) {
    auto& plain = open(env, env.hadith(id));
    EXPECT_TRUE(plain.verdictRows().empty()) << id;
    EXPECT_EQ(uitest::findLabel(plain.content(), kDetailVerdictsHeading), nullptr) << id;
  }
}

TEST(HadithDetail, TheCompilersOwnWordsStandUnderTheMatnAndOutOfTheQuote) {
  ReadingEnv env;
  // al-Tirmidhi 2516: his verdict is his comment, not the Prophet's words.
  auto& page = open(env, env.hadith(311));
  ASSERT_NE(page.commentLabel(), nullptr);
  EXPECT_EQ(page.commentLabel()->get_text(), "قال أبو عيسى هذا حديث حسن صحيح");
  EXPECT_NE(uitest::findLabel(page.content(), "تعليق الترمذي:"), nullptr);
  EXPECT_EQ(std::string(page.matnLabel()->get_text()).find("أبو عيسى"), std::string::npos);
  page.copyButton().clicked();
  uitest::pump();
  const std::string clip = Gtk::Clipboard::get()->wait_for_text();
  EXPECT_EQ(clip.find("أبو عيسى"), std::string::npos) << clip;
  // A hadith whose compiler says nothing after it has no such part.
  EXPECT_EQ(open(env, env.hadith(fixture::kHadithSunna)).commentLabel(), nullptr);
}

TEST(HadithDetail, CopyMenuOffersTheFullSanad) {
  ReadingEnv env;
  auto record = env.hadith(fixture::kHadithNiyyat);
  auto& page = open(env, record);
  auto* menu = page.copyMenuButton().get_popup();
  ASSERT_NE(menu, nullptr);
  std::vector<Gtk::MenuItem*> items;
  for (Gtk::Widget* w : menu->get_children()) items.push_back(dynamic_cast<Gtk::MenuItem*>(w));
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[1]->get_label(), "نسخ مع السند كاملاً");
  items[1]->activate();
  uitest::pump();
  EXPECT_EQ(Gtk::Clipboard::get()->wait_for_text(), formatCitation(record, {.includeSanad = true}));
  EXPECT_EQ(Gtk::Clipboard::get()->wait_for_text().rfind(record.sanadAr + "\n«", 0), 0u);
  items[0]->activate();
  uitest::pump();
  EXPECT_EQ(Gtk::Clipboard::get()->wait_for_text(), formatCitation(record));
}

TEST(HadithDetail, BabHeadingAndPreviousNextInTheCollectionsOrder) {
  ReadingEnv env;
  auto& page = open(env, env.hadith(1010));
  settle(env.window());
  ASSERT_NE(page.babLabel(), nullptr);
  EXPECT_EQ(page.babLabel()->get_text(), "باب الاختبار 1");
  EXPECT_NE(page.referenceLabel()->get_text().raw().find("، باب الاختبار 1، رقم 2010"), std::string::npos);
  const auto depth = env.nav().depth();

  // Ctrl+PageDown goes on to the next hadith in this same page (Back is not touched).
  uitest::sendKey(env.window(), GDK_KEY_Page_Down, GDK_CONTROL_MASK);
  uitest::pump();
  EXPECT_EQ(page.record().id, 1011);
  EXPECT_EQ(page.title(), "صحيح البخاري • 2011");
  EXPECT_EQ(page.babLabel()->get_text(), "باب الاختبار 2");
  EXPECT_EQ(env.nav().depth(), depth);
  uitest::sendKey(env.window(), GDK_KEY_Page_Up, GDK_CONTROL_MASK);
  uitest::pump();
  EXPECT_EQ(page.record().id, 1010);
  EXPECT_EQ(page.previousButton().get_tooltip_text(), "الحديث السابق: 2009");

  // Buttons do the same; the last hadith of the collection has no next, and no bab.
  page.nextButton().clicked();
  uitest::pump();
  EXPECT_EQ(page.record().id, 1011);
  auto& last = open(env, env.hadith(1150));
  EXPECT_EQ(last.babLabel(), nullptr);
  EXPECT_FALSE(last.nextButton().get_sensitive());
  EXPECT_TRUE(last.previousButton().get_sensitive());
  // The page below does not answer the keys while this one is on top.
  uitest::sendKey(env.window(), GDK_KEY_Page_Up, GDK_CONTROL_MASK);
  uitest::pump();
  EXPECT_EQ(last.record().id, 1149);
  EXPECT_EQ(page.record().id, 1011);
}

TEST(HadithDetail, DictionaryLinkTakesTheSelectionOrOffersRareWords) {
  ReadingEnv env;
  auto& page = open(env, env.hadith(fixture::kHadithNiyyat));
  settle(env.window());
  // Without a selection: the lookup page with the matn's rare words as chips.
  page.dictionaryButton()->clicked();
  uitest::pump();
  auto* lookup = dynamic_cast<DictionaryLookupPage*>(env.nav().top());
  ASSERT_NE(lookup, nullptr);
  EXPECT_EQ(lookup->screen().searchField().get_text(), "");
  ASSERT_FALSE(lookup->suggestionChips().empty());
  for (Chip* chip : lookup->suggestionChips()) {
    EXPECT_EQ(stripTashkil(chip->text().raw()), chip->text().raw());
    EXPECT_LE(env.db().countHadithsWithWord(chip->text().raw()), HadithDetailModel::kRareWordMaxHadiths);
  }
  lookup->suggestionChips()[0]->clicked();
  EXPECT_EQ(lookup->screen().searchField().get_text(), lookup->suggestionChips()[0]->text());
  env.nav().pop();
  uitest::pump();

  // A word selected in the matn: the lookup starts with it, without its vowels.
  const Glib::ustring matn = page.matnLabel()->get_text();
  const int at = matn.find("الأَعْمَالُ");
  ASSERT_GE(at, 0);
  page.matnLabel()->select_region(at, at + Glib::ustring("الأَعْمَالُ").size());
  page.dictionaryButton()->clicked();
  uitest::pump();
  lookup = dynamic_cast<DictionaryLookupPage*>(env.nav().top());
  ASSERT_NE(lookup, nullptr);
  EXPECT_EQ(lookup->screen().searchField().get_text(), "الأعمال");
  EXPECT_TRUE(lookup->suggestionChips().empty());
}

TEST(HadithDetail, SourceButtonOpensTheLinkedHadithAndBackReturns) {
  ReadingEnv env;
  auto& first = open(env, env.hadith(5));
  const auto depth = env.nav().depth();
  ASSERT_NE(first.sourceButton(), nullptr);
  settle(env.window());
  uitest::click(*first.sourceButton());
  uitest::pump();
  ASSERT_EQ(env.nav().depth(), depth + 1);
  auto* second = dynamic_cast<HadithDetailScreen*>(env.nav().top());
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->record().id, 1);
  EXPECT_EQ(second->title(), "صحيح البخاري • 1");
  second->appBar().backButton().clicked();
  uitest::pump();
  EXPECT_EQ(env.nav().depth(), depth);
  EXPECT_EQ(env.nav().top(), &first);
}

TEST(HadithDetail, TreeCompanionAndDictionaryButtonsPushPages) {
  ReadingEnv env;
  auto& page = open(env, env.hadith(fixture::kHadithNiyyat));
  const auto depth = env.nav().depth();
  for (Gtk::Button* b : {page.treeButton(), page.companionButton(), page.dictionaryButton()}) {
    ASSERT_NE(b, nullptr);
    b->clicked();
    uitest::pump();
    EXPECT_EQ(env.nav().depth(), depth + 1) << labelOf(b);
    EXPECT_NE(env.nav().top(), &page);
    env.nav().pop();
    uitest::pump();
  }
}
