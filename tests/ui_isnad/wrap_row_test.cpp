// WrapRow: children at their natural widths, `spacing` apart from the start side (the right in
// right-to-left text), onto further lines `runSpacing` apart when the width runs out.
#include <gtest/gtest.h>

#include <gtkmm/label.h>

#include "isnad_ui_util.h"
#include "ui/navigator.h"
#include "ui/widgets/centered_column.h"
#include "ui/widgets/wrap_row.h"
#include "ui_test_harness.h"

using namespace nurvel;
using namespace nurvel::ui;

TEST(WrapRow, WrapsFromTheStartSideAtNaturalWidths) {
  uitest::UiTestEnv env(900, 600);
  auto page = std::make_unique<Page>(env.ctx(), "صف");
  auto* row = Gtk::make_managed<WrapRow>(8, 6);
  std::vector<Gtk::Widget*> boxes;
  for (int w : {200, 120, 300, 150, 90}) {
    auto* b = Gtk::make_managed<Gtk::Label>("");
    b->set_size_request(w, 30 + w / 10);
    row->append(*b);
    boxes.push_back(b);
  }
  // At most 500 wide: the row gets less than its natural width (all on one line, 892).
  auto* column = Gtk::make_managed<CenteredColumn>(500);
  column->add(*row);
  page->body().pack_start(*column, Gtk::PACK_SHRINK);
  column->show_all();
  env.nav().push(std::move(page));
  uitest::settle(*row);
  ASSERT_EQ(row->get_allocated_width(), 500);

  auto at = [&](int i) { return boxes[i]->get_allocation(); };
  const int x0 = row->get_allocation().get_x(), y0 = row->get_allocation().get_y();
  // Line 1: 200 + 8 + 120 = 328 (300 more would pass 500). Right to left.
  EXPECT_EQ(at(0).get_x() + at(0).get_width(), x0 + 500);
  EXPECT_EQ(at(0).get_width(), 200);
  EXPECT_EQ(at(1).get_x() + at(1).get_width(), at(0).get_x() - 8);
  // Line 2: 300 + 8 + 150 = 458; the 90 goes to line 3.
  const int line1 = 30 + 20;  // the taller of 50 and 42
  EXPECT_EQ(at(2).get_y(), y0 + line1 + 6);
  EXPECT_EQ(at(2).get_x() + at(2).get_width(), x0 + 500);
  EXPECT_EQ(at(3).get_x() + at(3).get_width(), at(2).get_x() - 8);
  EXPECT_GT(at(4).get_y(), at(3).get_y());
  EXPECT_EQ(at(4).get_x() + at(4).get_width(), x0 + 500);
  EXPECT_EQ(row->get_allocated_height(), line1 + 6 + 60 + 6 + 39);

  // Hidden children take no place; removing one destroys it (it is managed).
  boxes[0]->hide();
  uitest::pump();
  EXPECT_EQ(at(2).get_y(), y0);  // 120 + 8 + 300 fits, on a line as high as its 60
  EXPECT_EQ(at(1).get_y(), y0 + (60 - 42) / 2);  // the lower one centred on the line
  EXPECT_EQ(at(2).get_x() + at(2).get_width(), x0 + 500 - 120 - 8);
  row->clear();
  EXPECT_TRUE(row->items().empty());
}
