// The lazy card list: the first frame builds what is visible, scrolling builds what comes into
// view, the rest is built while idle, and a replaced list is torn down after the frame.
#include <gtest/gtest.h>

#include <gtkmm/adjustment.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>

#include "reading_env.h"
#include "ui/screens/reading_card_list.h"

using namespace nurvel;
using namespace nurvel::ui;
using namespace nurvel::readingtest;

namespace {

constexpr int kItemHeight = 200;

struct ListOnPage {
  ReadingEnv env{1000, 800};
  Gtk::ScrolledWindow* scroller = nullptr;
  LazyCardList* list = nullptr;
  int made = 0;

  ListOnPage() {
    auto s = std::make_unique<Gtk::ScrolledWindow>();
    scroller = s.get();
    scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    list = Gtk::make_managed<LazyCardList>(12);
    scroller->add(*list);
    scroller->show_all();
    list->attachScroller(*scroller);
    env.hostSection(std::move(s));
    settle(env.window());
  }

  void fill(std::size_t count, const std::string& prefix = "بند ") {
    list->reset(
        count,
        [this, prefix](std::size_t i) -> Gtk::Widget* {
          ++made;
          auto* label = Gtk::make_managed<Gtk::Label>(prefix + std::to_string(i));
          label->set_size_request(-1, kItemHeight);
          return label;
        },
        [](std::size_t, int) { return kItemHeight; });
  }
};

}  // namespace

TEST(LazyCardList, FirstFrameBuildsWhatIsVisibleAndIdleTheRest) {
  ListOnPage p;
  p.fill(60);
  const auto first = p.list->builtCount();
  // The viewport is about 700 pixels high: a handful of 200-pixel items, not sixty.
  EXPECT_GE(first, 3u);
  EXPECT_LE(first, 8u);
  EXPECT_NE(p.list->widgetAt(0), nullptr);
  EXPECT_EQ(p.list->widgetAt(59), nullptr);
  // The rest come a couple per frame, without anything else happening.
  EXPECT_TRUE(waitForCards(*p.list));
  EXPECT_EQ(p.made, 60);
  for (std::size_t i = 0; i < 60; ++i) ASSERT_NE(p.list->widgetAt(i), nullptr) << i;
}

TEST(LazyCardList, ScrollingBuildsWhatComesIntoView) {
  ListOnPage p;
  p.list->setBackgroundBuilding(false);
  p.fill(60);
  settle(p.env.window());
  const auto before = p.list->builtCount();
  ASSERT_LT(before, 60u);
  auto adj = p.scroller->get_vadjustment();
  // The estimates give the list its full height before the items exist.
  EXPECT_GE(adj->get_upper(), 60.0 * kItemHeight);
  adj->set_value(adj->get_upper() - adj->get_page_size());
  // Built in the scroll handler itself, before the frame that shows them.
  EXPECT_NE(p.list->widgetAt(59), nullptr);
  EXPECT_EQ(p.list->widgetAt(30), nullptr);
  settle(p.env.window());
  EXPECT_LT(p.list->builtCount(), 60u);
  p.list->setBackgroundBuilding(true);
  EXPECT_TRUE(waitForCards(*p.list));
}

TEST(LazyCardList, ReplacedItemsAreTornDownAfterTheFrame) {
  ListOnPage p;
  p.fill(60, "أول ");
  ASSERT_TRUE(waitForCards(*p.list));
  p.fill(5, "ثان ");
  EXPECT_EQ(p.list->size(), 5u);
  EXPECT_EQ(p.list->retiredCount(), 60u);  // hidden, not yet destroyed
  EXPECT_EQ(uitest::findLabel(*p.list, "ثان 0")->get_mapped(), true);
  waitForCards(*p.list);
  EXPECT_EQ(p.list->retiredCount(), 0u);
  EXPECT_EQ(uitest::findLabel(*p.list, "أول 0"), nullptr);
  p.list->clear();
  waitForCards(*p.list);
  EXPECT_EQ(p.list->size(), 0u);
  EXPECT_EQ(p.list->retiredCount(), 0u);
}

TEST(LazyCardList, AppendKeepsTheBuiltItems) {
  ListOnPage p;
  p.fill(3);
  waitForCards(*p.list);
  Gtk::Widget* kept = p.list->widgetAt(0);
  p.list->append(4);
  waitForCards(*p.list);
  EXPECT_EQ(p.list->size(), 7u);
  EXPECT_EQ(p.list->widgetAt(0), kept);
  EXPECT_TRUE(p.list->complete());
  EXPECT_EQ(p.made, 7);
}

TEST(CardHeightEstimate, GrowsWithTextAndShrinksWithWidth) {
  HadithRecord r;
  r.matnAr = std::string(200, 'a');
  const int narrow = estimateHadithCardHeight(r, 22, false, 400);
  const int wide = estimateHadithCardHeight(r, 22, false, 900);
  EXPECT_GT(narrow, wide);
  r.sanadAr = std::string(100, 'b');
  EXPECT_GT(estimateHadithCardHeight(r, 22, true, 900), wide);
  EXPECT_EQ(estimateHadithCardHeight(r, 22, false, 900), wide);
  // Diacritics take no line space of their own.
  HadithRecord plain, vocalised;
  plain.matnAr = "كتب";
  vocalised.matnAr = "كَتَبَ";
  EXPECT_EQ(estimateHadithCardHeight(plain, 22, false, 700), estimateHadithCardHeight(vocalised, 22, false, 700));
}
