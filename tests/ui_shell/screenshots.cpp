// Writes docs screenshots of the three themes: the real NurvelApp on the test database, in a
// 1280x720 window, with a few bookmarks so the bookmarks page shows cards.
// Usage: ui_shell_screenshots <output directory>
#include <gtk/gtk.h>
#include <gtkmm/main.h>

#include <fstream>
#include <iostream>

#include "core/app_paths.h"
#include "core/asset_bundle.h"
#include "main.h"
#include "ui/app_locale.h"
#include "ui/home_shell.h"
#include "ui/screens/search_screen.h"
#include "ui/theme_css.h"
#include "ui_test_harness.h"

using namespace nurvel;
using namespace std::chrono_literals;

int main(int argc, char** argv) {
  const auto started = uitest::startScreenshotProgram(argc, argv, "ui_shell_screenshots");
  if (!started) return 2;
  const std::filesystem::path out = *started;

  uitest::TempDir dir;
  uitest::ScopedXdgDataHome xdg(dir / "xdg");
  uitest::writeFixtureAssets(dir / "bundle");
  std::filesystem::create_directories(dir / "xdg" / kApplicationId);
  std::ofstream(dir / "xdg" / kApplicationId / PreferencesStore::kFileName)
      << R"({"nurvel_bookmarks": ["1", "5", "4"], "nurvel_show_sanad": true})";
  DirectoryAssetBundle assets(dir / "bundle");
  engine::PluginRegistry registry;
  Gtk::Window window;
  window.set_default_size(1280, 720);
  auto* app = Gtk::make_managed<NurvelApp>(assets, registry);
  window.add(*app);
  window.show_all();
  if (!uitest::pumpUntil([&] { return app->state() == NurvelApp::State::ready; }, 20s)) {
    std::cerr << "start-up did not finish: " << app->errorText().value_or("") << "\n";
    return 1;
  }
  struct Shot {
    AppThemeMode mode;
    const char* name;
    bool bookmarks;
  } shots[] = {{AppThemeMode::warmPaper, "theme-warm-paper.png", false},
               {AppThemeMode::light, "theme-light.png", true},
               {AppThemeMode::dark, "theme-dark.png", true}};
  for (const auto& s : shots) {
    app->settings().setThemeMode(s.mode);
    if (s.bookmarks && app->navigator().depth() == 1) app->shell()->openBookmarks();
    uitest::pumpFor(600ms);
    uitest::saveScreenshot(window, out / s.name);
    std::cout << (out / s.name).string() << "\n";
  }
  // Narrow window: the bottom bar.
  app->navigator().pop();
  window.resize(820, 720);
  uitest::pumpFor(600ms);
  uitest::saveScreenshot(window, out / "narrow-bottom-bar.png");
  std::cout << (out / "narrow-bottom-bar.png").string() << "\n";

  // A search on a working copy cut short while the program runs: the message in place of the
  // results, with the repair.
  app->settings().setThemeMode(AppThemeMode::warmPaper);
  window.resize(1280, 720);
  const auto copy = dir / "xdg" / kApplicationId / "nurvel_v2.sqlite";
  std::filesystem::resize_file(copy, std::filesystem::file_size(copy) / 2);
  auto& search = dynamic_cast<ui::SearchScreen&>(app->shell()->sectionWidget(0));
  search.field().set_text("إنما الأعمال بالنيات");
  search.field().activate();
  uitest::pumpFor(600ms);
  uitest::saveScreenshot(window, out / "search-database-error.png");
  std::cout << (out / "search-database-error.png").string() << "\n";
  window.remove();
  delete app;

  // The error page: a bundle without its database.
  uitest::TempDir broken;
  uitest::ScopedXdgDataHome xdg2(broken / "xdg");
  uitest::writeFixtureAssets(broken / "bundle", /*withDatabase=*/false);
  DirectoryAssetBundle brokenAssets(broken / "bundle");
  auto* failing = Gtk::make_managed<NurvelApp>(brokenAssets, registry);
  window.add(*failing);
  window.resize(1280, 720);
  failing->show();
  uitest::pumpUntil([&] { return failing->state() == NurvelApp::State::failed; }, 20s);
  uitest::pumpFor(600ms);
  uitest::saveScreenshot(window, out / "startup-error.png");
  std::cout << (out / "startup-error.png").string() << "\n";
  window.remove();
  delete failing;
  return 0;
}
