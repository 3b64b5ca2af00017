// Opening the page of the narrator with the most hadiths: from the tap (building the page,
// reading teachers, students and 80 hadiths, the hadith cards in view) until the page has been
// laid out and drawn once in a 1280 x 720 window; then until the other cards have been built
// in idle time. Needs a display (xvfb-run -a).
// Usage: narrator_page_bench <database> [runs, default 15]
#include <gtk/gtk.h>
#include <gtkmm/main.h>
#include <gtkmm/window.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "../bench_stats.h"
#include "core/app_settings.h"
#include "core/preferences_store.h"
#include "data/catalog_repository.h"
#include "data/nurvel_db.h"
#include "nurvel/engine/plugin_registry.h"
#include "ui/app_locale.h"
#include "ui/navigator.h"
#include "ui/screens/narrator_detail_screen.h"
#include "ui/theme_css.h"

using namespace nurvel;
using Clock = std::chrono::steady_clock;

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: narrator_page_bench <database> [runs]\n");
    return 2;
  }
  const int runs = argc > 2 ? std::atoi(argv[2]) : 15;
  gtk_init(&argc, &argv);
  Gtk::Main::init_gtkmm_internals();
  ui::useArabicEverywhere();
  ui::registerBundledFonts(NURVEL_BUNDLE_ASSETS_DIR "/fonts");

  char dirTemplate[] = "/tmp/nurvel-bench-XXXXXX";
  const std::filesystem::path dir = mkdtemp(dirTemplate);
  NurvelDatabase db = NurvelDatabase::openAtPath(argv[1]);
  AppSettings::Options options;
  options.prefs = std::make_shared<PreferencesStore>(dir / "preferences.json");
  AppSettings settings(options);
  CatalogRepository catalog{CatalogData{}};
  engine::PluginRegistry registry;
  ui::ThemeManager themes;
  themes.apply(settings.themeMode());
  Gtk::Window window;
  window.set_default_size(1280, 720);
  ui::Navigator nav;
  window.add(nav);
  ui::UiContext ctx{db, settings, catalog, registry, nav};
  nav.push(std::make_unique<ui::Page>(ctx, "السند والرواة"));
  window.show_all();
  auto pump = [] {
    while (Gtk::Main::events_pending()) Gtk::Main::iteration(false);
  };
  for (int i = 0; i < 50; ++i) pump();

  const auto top = db.searchNarrators("", std::nullopt);
  if (top.empty()) {
    std::fprintf(stderr, "no narrators in the database\n");
    return 1;
  }
  const NarratorRecord& n = top.front();
  std::printf("narrator %lld %s: %lld hadiths (%lld / %lld / %lld)\n", (long long)n.id, n.displayNameAr.c_str(),
              (long long)n.hadithCountTotal, (long long)n.hadithCountBukhari, (long long)n.hadithCountMuslim,
              (long long)n.hadithCountRiyad);

  std::vector<double> queries;
  for (int r = 0; r < 10; ++r) {
    const auto t0 = Clock::now();
    ui::NarratorDetailModel model(db, n);
    queries.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
  }
  std::printf("queries alone (teachers, students, 80 hadiths): p50 %.1f ms\n", bench::percentile(queries, 50));
  std::vector<double> built, drawn, complete;
  std::size_t builtAtFirstFrame = 0;  // cards built when the list is set up
  std::size_t cards = 0, teachers = 0, students = 0;
  for (int r = 0; r <= runs; ++r) {
    const auto t0 = Clock::now();
    auto page = ui::makeNarratorDetailScreen(ctx, n);
    auto* p = dynamic_cast<ui::NarratorDetailScreen*>(page.get());
    teachers = p->teacherChips().size();
    students = p->studentChips().size();
    nav.push(std::move(page));
    const double tBuilt = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    // Until the first frame with the page in it has been painted.
    bool painted = false;
    auto conn = p->signal_draw().connect(
        [&painted](const Cairo::RefPtr<Cairo::Context>&) {
          painted = true;
          return false;
        },
        true);
    while (!painted) Gtk::Main::iteration(true);
    gdk_display_sync(gdk_display_get_default());
    const double tDrawn = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    conn.disconnect();
    // The cards are set up after the first frame and built while the loop idles; how long
    // until all are there.
    while (!p->hadithCardsSetUp()) Gtk::Main::iteration(true);
    cards = p->cardList().size();
    builtAtFirstFrame = p->cardList().builtCount();
    while (!p->cardList().complete()) Gtk::Main::iteration(true);
    const double tComplete = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    if (r > 0) {  // the first run warms the font and icon caches
      built.push_back(tBuilt);
      drawn.push_back(tDrawn);
      complete.push_back(tComplete);
    }
    nav.pop();
    for (int i = 0; i < 20; ++i) pump();
  }
  std::printf("page: %zu hadith cards (none in the first frame, %zu when the list is set up), %zu teacher chips, %zu student chips; %d runs\n",
              cards, builtAtFirstFrame, teachers, students, runs);
  std::printf("built (queries + widgets): p50 %.1f ms  p95 %.1f ms\n", bench::percentile(built, 50),
              bench::percentile(built, 95));
  std::printf("built, laid out and drawn:  p50 %.1f ms  p95 %.1f ms  (target < 100 ms)\n", bench::percentile(drawn, 50),
              bench::percentile(drawn, 95));
  std::printf("all cards built (idle time): p50 %.1f ms  p95 %.1f ms\n", bench::percentile(complete, 50),
              bench::percentile(complete, 95));
  nav.clear();
  std::filesystem::remove_all(dir);
  return 0;
}
