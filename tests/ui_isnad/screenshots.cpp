// Screenshots of the isnad screens on a given database (the real one for docs/): the tree page
// of a hadith, the sanad section in both modes, and the page of the narrator with the most
// hadiths.
// Usage: ui_isnad_screenshots <database> <output directory> [collection number [theme]]
//   theme: warm (default), light or dark.
#include <gtk/gtk.h>
#include <gtkmm/main.h>

#include <iostream>

#include "data/nurvel_db.h"
#include "ui/app_locale.h"
#include "ui/screens/isnad_tree_screen.h"
#include "ui/screens/narrator_detail_screen.h"
#include "ui/screens/sanad_screen.h"
#include "ui/theme_css.h"
#include "ui/widgets/isnad_tree_view.h"
#include "ui_test_harness.h"

using namespace nurvel;
using namespace nurvel::ui;
using namespace std::chrono_literals;

// Exits with 2 on a short argument list and with 1 when the hadith is missing. A non-numeric
// collection makes stoll throw.
int main(int argc, char** argv) {
  if (argc < 3) {
    std::cerr << "usage: ui_isnad_screenshots <database> <output directory> [collection number [theme]]\n";
    return 2;
  }
  // Set before gtk_init, which reads the environment while initialising GDK.
  g_setenv("GDK_CORE_DEVICE_EVENTS", "1", TRUE);
  gtk_init(&argc, &argv);
  Gtk::Main::init_gtkmm_internals();
  useArabicEverywhere();
  registerBundledFonts(NURVEL_BUNDLE_ASSETS_DIR "/fonts");
  const std::filesystem::path out = argv[2];
  std::filesystem::create_directories(out);
  // The defaults are collection 1, number "1" and the warm theme. Any theme name other than dark
  // or light falls back to warm paper.
  const std::int64_t collection = argc > 3 ? std::stoll(argv[3]) : 1;
  const std::string number = argc > 4 ? argv[4] : "1";
  const std::string theme = argc > 5 ? argv[5] : "warm";

  uitest::UiTestEnv env(1280, 720);
  env.settings().setThemeMode(theme == "dark" ? AppThemeMode::dark : theme == "light" ? AppThemeMode::light
                                                                                     : AppThemeMode::warmPaper);
  uitest::pumpFor(300ms);
  NurvelDatabase db = NurvelDatabase::openAtPath(argv[1]);
  // Screens read the opened database but reuse the harness's settings, catalog, registry and
  // navigation, so they draw in the test window.
  UiContext ctx{db, env.settings(), env.ctx().catalog, env.registry(), env.nav()};
  // Each shot first pumps 500 ms so layout and drawing finish, then saves the window and prints
  // the file path.
  auto shot = [&](const std::string& name) {
    uitest::pumpFor(500ms);
    uitest::saveScreenshot(env.window(), out / name);
    std::cout << (out / name).string() << "\n";
  };

  auto hadith = db.getHadithByCollectionAndNumber(collection, number);
  if (!hadith) {
    std::cerr << "no hadith " << number << " in collection " << std::to_string(collection) << "\n";
    return 1;
  }
  // For example, collection 2, number 223 and the dark theme give "-2-223-dark.png".
  const std::string suffix = "-" + std::to_string(collection) + "-" + number + "-" + theme + ".png";
  env.nav().push(makeIsnadTreeScreen(ctx, *hadith));
  shot("isnad_tree" + suffix);
  if (auto* page = dynamic_cast<IsnadTreeScreen*>(env.nav().top()); page && page->hasTree()) {
    // The whole canvas in view (as far as the smallest scale allows).
    IsnadTreeView& view = *page->treeView();
    const auto& layout = view.painter().layout();
    // The smaller of the two ratios fits both dimensions. A 1200×600 canvas and a 2400×900 layout
    // give min(0.5, 0.67) = 0.5. Capping at 1 means the tool only ever zooms out.
    const double fit = std::min(view.canvas().get_allocated_width() / layout.width,
                                view.canvas().get_allocated_height() / layout.height);
    view.zoomBy(std::min(1.0, fit));
    shot("isnad_tree_whole" + suffix);
  }
  env.nav().pop();

  auto sanadPage = std::make_unique<Page>(ctx, "السند والرواة");
  auto* sanad = Gtk::make_managed<SanadScreen>(ctx);
  sanadPage->body().pack_start(*sanad, Gtk::PACK_EXPAND_WIDGET);
  sanad->show();
  env.nav().push(std::move(sanadPage));
  shot("sanad_table-" + theme + ".png");
  sanad->treeSegment().clicked();
  shot("sanad_explorer-" + theme + ".png");
  env.nav().pop();

  // An empty query with no tier gives the list the shots rely on. The first narrator gets one
  // page, and the fourth a second page when more than three exist.
  auto top = db.searchNarrators("", std::nullopt);
  if (!top.empty()) {
    env.nav().push(makeNarratorDetailScreen(ctx, top.front()));
    shot("narrator-" + theme + ".png");
    env.nav().pop();
  }
  if (top.size() > 3) {
    env.nav().push(makeNarratorDetailScreen(ctx, top[3]));
    shot("narrator4-" + theme + ".png");
    env.nav().pop();
  }
  uitest::pumpFor(50ms);
  return 0;
}
