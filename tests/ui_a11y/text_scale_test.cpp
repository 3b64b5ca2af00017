// The desktop's text scaling (its text-scaling factor reaches programs as the screen resolution,
// "gtk-xft-dpi") enlarges the interface's own text at once and the reading text of what is laid
// out after it. (A text field keeps the height it had until the program starts again: GTK 3
// measures its line once; at start-up it follows the scaling like the rest.)
#include <gtest/gtest.h>

#include <gtkmm/settings.h>

#include "ui/home_shell.h"
#include "ui/screens/search_screen.h"
#include "ui/widgets/chips.h"
#include "ui/widgets/hadith_card.h"
#include "ui_test_harness.h"

namespace nurvel {
namespace {

using namespace std::chrono_literals;

struct Heights {
  int chip = 0;
  int card = 0;
};

Heights measure(uitest::UiTestEnv& env, ui::SearchScreen& search, const HadithRecord& record) {
  Heights h;
  int minimum = 0;
  search.collectionChip(1).get_preferred_height(minimum, h.chip);
  // A card laid out now, at a fixed width.
  ui::HadithCard* card = ui::HadithCard::makeManaged(env.ctx(), record, "");
  card->show_all();
  card->get_preferred_height_for_width(600, minimum, h.card);
  delete card;
  return h;
}

void setDesktopDpi(double dpi) {
  g_object_set(gtk_settings_get_default(), "gtk-xft-dpi", static_cast<int>(dpi * 1024), nullptr);
  // Styles are recomputed, and sizes asked again, on the window's next frames.
  uitest::pumpFor(std::chrono::milliseconds(400));
  uitest::pump();
}

TEST(TextScaling, InterfaceAndReadingTextFollowTheDesktop) {
  uitest::UiTestEnv env;
  auto shell = std::make_unique<ui::HomeShell>(env.ctx());
  ui::HomeShell* s = shell.get();
  env.nav().push(std::move(shell));
  uitest::pumpUntil([&] { return s->get_mapped(); }, 30s);
  auto& search = dynamic_cast<ui::SearchScreen&>(s->sectionWidget(0));
  const auto record = env.db().getHadithById(1);
  ASSERT_TRUE(record);

  setDesktopDpi(96);
  const Heights normal = measure(env, search, *record);
  setDesktopDpi(96 * 1.5);
  const Heights large = measure(env, search, *record);
  setDesktopDpi(96);

  // Text grows by half; padding and borders stay, so the whole grows by somewhat less.
  EXPECT_GT(large.chip, normal.chip * 1.25) << normal.chip << " -> " << large.chip;
  EXPECT_GT(large.card, normal.card * 1.25) << normal.card << " -> " << large.card;
  // And back: nothing kept the larger size.
  const Heights again = measure(env, search, *record);
  EXPECT_EQ(again.chip, normal.chip);
  EXPECT_EQ(again.card, normal.card);
}

}  // namespace
}  // namespace nurvel
