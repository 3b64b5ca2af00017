// Arabic is the only language even when the process starts in the plain C locale (the ctest
// entry sets LC_ALL=C): the toolkit's own texts come from its Arabic catalogue and every widget
// is laid out right to left.
#include <gtest/gtest.h>
#include <glib/gi18n.h>

#include <gtkmm/entry.h>
#include <gtkmm/menu.h>
#include <gtkmm/menuitem.h>
#include <gtkmm/window.h>

#include "ui_test_harness.h"

using namespace nurvel;

TEST(ArabicLocale, ToolkitTextsAreArabicUnderTheCLocale) {
  // Sanity: the test really started under C.
  EXPECT_STREQ(std::getenv("LC_ALL"), "C");
  const char* selectAll = g_dgettext("gtk30", "Select _All");
  EXPECT_STRNE(selectAll, "Select _All");
  EXPECT_NE(std::string(selectAll).find("ال"), std::string::npos) << selectAll;
  EXPECT_EQ(Gtk::Widget::get_default_direction(), Gtk::TEXT_DIR_RTL);
}

TEST(ArabicLocale, TextFieldContextMenuIsArabic) {
  Gtk::Window window;
  Gtk::Entry entry;
  entry.set_text("نص");
  window.add(entry);
  window.show_all();
  uitest::pump();
  std::vector<std::string> labels;
  entry.signal_populate_popup().connect([&](Gtk::Widget* popup) {
    if (auto* menu = dynamic_cast<Gtk::Menu*>(popup)) {
      for (auto* child : menu->get_children()) {
        if (auto* item = dynamic_cast<Gtk::MenuItem*>(child)) {
          if (!item->get_label().empty()) labels.push_back(item->get_label());
        }
      }
    }
  });
  gboolean handled = FALSE;
  g_signal_emit_by_name(entry.gobj(), "popup-menu", &handled);
  // The entry asks the clipboard what it holds before it builds the menu.
  uitest::pumpUntil([&] { return !labels.empty(); }, std::chrono::seconds(5));
  ASSERT_FALSE(labels.empty());
  for (const auto& l : labels) {
    SCOPED_TRACE(l);
    // Every item of the menu is written in Arabic letters, none in Latin ones.
    bool latin = false;
    for (unsigned char c : l) latin |= (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    EXPECT_FALSE(latin);
  }
  EXPECT_EQ(entry.get_direction(), Gtk::TEXT_DIR_RTL);
}
