// main() of the UI tests: the toolkit is initialised only when tests run (listing them needs
// no display), with the application's own locale, direction and typeface.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <gtkmm/main.h>

#include "ui/app_locale.h"
#include "ui/theme_css.h"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  if (!testing::GTEST_FLAG(list_tests)) {
    // Input simulated through the X server (gdk_test_simulate_*) arrives as core X events,
    // which GDK's XInput2 device manager would not see. (uitest::click and uitest::sendKey
    // dispatch in-process and need no X round trip.)
    g_setenv("GDK_CORE_DEVICE_EVENTS", "1", TRUE);
    if (!gtk_init_check(&argc, &argv)) {
      fprintf(stderr, "no display: run the UI tests under xvfb-run -a\n");
      return 1;
    }
    Gtk::Main::init_gtkmm_internals();
    nurvel::ui::useArabicEverywhere();
    nurvel::ui::registerBundledFonts(NURVEL_BUNDLE_ASSETS_DIR "/fonts");
  }
  return RUN_ALL_TESTS();
}
