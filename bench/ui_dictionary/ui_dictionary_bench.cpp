// The lexicon section and the catalog section on the real database and catalog, in a real
// window (run under Xvfb: run.sh).
//
//  1. Lexicon search: from the end of the typing pause (the debounce timer firing) to the first
//     frame that shows the entry cards, split into the main loop's work in the timer (with the
//     query worker, as in the program, only asking for the search; with --in-place the search
//     and the first cards), the wait for the worker's result with the first cards built, and the
//     layout and drawing of that frame; then until the other cards, built a few per idle after
//     that frame, are drawn too. The search call alone is timed as well.
//  2. Letter pages: a letter chip of the home to the frame showing its first cards and to all
//     60 drawn, and the load-more button to the frame showing the first of 60 more.
//  3. Catalog filter: each keystroke of a few typed phrases, from the field's edit to the list
//     being filtered, and to the next frame.
//
// Usage: ui_dictionary_bench [--db FILE] [--rounds N] [--csv] [--catalog-only] [--in-place]
#include <gtk/gtk.h>
#include <gtkmm/main.h>
#include <gtkmm/window.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "../bench_stats.h"
#include "core/app_settings.h"
#include "core/asset_bundle.h"
#include "data/catalog_repository.h"
#include "data/nurvel_db.h"
#include "nurvel/engine/plugin_registry.h"
#include "ui/app_locale.h"
#include "ui/navigator.h"
#include "ui/query_worker.h"
#include "ui/screens/catalog_screen.h"
#include "ui/screens/dictionary_screen.h"
#include "ui/theme_css.h"

using Clock = std::chrono::steady_clock;
using namespace nurvel;

namespace {

struct Query {
  const char* kind;
  const char* text;
};

// Words a reader looks up: whole words, words with an article or a one-letter prefix (which
// run the fallback), roots, and short prefixes that match many entries.
const Query kQueries[] = {
    {"word", "الصلاة"}, {"word", "السواك"}, {"word", "الحياء"},  {"word", "فيفصم"},   {"word", "جرس"},
    {"word", "الإثم"},  {"word", "قال"},    {"word", "الحديث"},  {"article", "والكتاب"}, {"article", "بالخير"},
    {"article", "للصلاة"}, {"article", "وصلى"}, {"root", "خشع"},   {"root", "يمم"},     {"root", "نوي"},
    {"root", "كتب"},    {"prefix", "صل"},   {"prefix", "غر"},    {"prefix", "ب"},     {"prefix", "قا"},
};

const char* const kCatalogPhrases[] = {"صحيح البخاري", "فتح الباري شرح", "الأخلاق", "سير أعلام", "bukhari sahih"};

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

using bench::percentile;

int gPaints = 0;
void onAfterPaint(GdkFrameClock*, gpointer) { ++gPaints; }

// Runs the main loop until the frame clock has painted once more (or a second has passed).
bool waitForFrame() {
  const int start = gPaints;
  const auto deadline = Clock::now() + std::chrono::seconds(1);
  while (gPaints == start) {
    if (Clock::now() > deadline) return false;
    g_main_context_iteration(nullptr, FALSE);
  }
  return true;
}

void settle() {
  while (g_main_context_pending(nullptr)) g_main_context_iteration(nullptr, FALSE);
}

// Leaves the frame clock idle for a while, so that the next frame is not held back to keep
// the frame rate: what is measured is our work, not the pacing.
void rest() {
  const auto until = Clock::now() + std::chrono::milliseconds(40);
  while (Clock::now() < until) {
    settle();
    g_usleep(2000);
  }
}

struct Stats {
  std::vector<double> v;
  void add(double x) { v.push_back(x); }
  void print(const char* name) const {
    std::printf("  %-34s n=%-4zu p50 %7.2f  p95 %7.2f  max %7.2f ms\n", name, v.size(), percentile(v, 50),
                percentile(v, 95), percentile(v, 100));
  }
};

// 1 and 2: the lexicon section, on the page shown in the window.
void benchLexicon(ui::DictionaryScreen& screen, NurvelDatabase& db, ui::ManualTimerSource& timers, int rounds,
                  bool csv) {
  Stats total, inTimer, waited, frame, allCards, searchAlone;
  std::size_t cards = 0, samples = 0;
  if (csv) std::printf("round,kind,query,cards,timer_ms,layout_draw_ms,total_ms\n");
  for (int round = 0; round <= rounds; ++round) {  // round 0 warms the caches and is not counted
    for (const Query& q : kQueries) {
      screen.searchField().set_text(q.text);  // starts the pause on the manual clock
      rest();
      const auto t0 = Clock::now();
      timers.advance(ui::Debouncer::kTypingPause);  // the pause ends: the search is asked for (or run)
      const auto t1 = Clock::now();
      while (screen.model().searching()) g_main_context_iteration(nullptr, TRUE);
      const auto tResult = Clock::now();
      const bool painted = waitForFrame();
      const auto t2 = Clock::now();
      if (!painted) std::fprintf(stderr, "no frame for %s\n", q.text);
      // The cards below the first view are built a few per idle after that frame.
      if (screen.cards().size() < screen.model().entries().size()) {
        while (screen.cards().size() < screen.model().entries().size()) g_main_context_iteration(nullptr, FALSE);
        waitForFrame();
      }
      const auto t3 = Clock::now();
      if (round == 0) continue;
      total.add(ms(t2 - t0));
      allCards.add(ms(t3 - t0));
      inTimer.add(ms(t1 - t0));
      waited.add(ms(tResult - t1));
      frame.add(ms(t2 - tResult));
      cards += screen.cards().size();
      ++samples;
      if (csv)
        std::printf("%d,%s,%s,%zu,%.2f,%.2f,%.2f\n", round, q.kind, q.text, screen.cards().size(), ms(t1 - t0),
                    ms(t2 - tResult), ms(t2 - t0));
    }
  }
  for (int round = 0; round < rounds; ++round) {
    for (const Query& q : kQueries) {
      const auto t0 = Clock::now();
      db.searchDictionary(q.text);
      searchAlone.add(ms(Clock::now() - t0));
    }
  }
  std::printf("\nlexicon search, from the debounce firing to the frame showing the cards (%d rounds, %zu queries, "
              "%.1f cards on average):\n",
              rounds, std::size(kQueries), samples ? double(cards) / samples : 0.0);
  total.print("total (target p95 < 100 ms)");
  inTimer.print("main loop's work in the timer");
  waited.print("until the result and first cards");
  frame.print("layout + drawing of the frame");
  allCards.print("until every card is built and drawn");
  searchAlone.print("searchDictionary alone");

  // 2. Letter pages.
  Stats letterFirst, letterAll, letterMore;
  screen.searchField().set_text("");
  timers.advance(ui::Debouncer::kTypingPause);
  rest();
  const auto letters = screen.homeLetterChips();
  for (int round = 0; round < rounds; ++round) {
    for (std::size_t i = 0; i < letters.size() && i < 10; ++i) {
      auto chips = screen.homeLetterChips();
      if (i >= chips.size()) break;
      rest();
      auto t0 = Clock::now();
      chips[i]->clicked();
      waitForFrame();
      letterFirst.add(ms(Clock::now() - t0));
      if (screen.cards().size() < screen.model().entries().size()) {
        while (screen.cards().size() < screen.model().entries().size()) g_main_context_iteration(nullptr, FALSE);
        waitForFrame();
      }
      letterAll.add(ms(Clock::now() - t0));
      if (screen.loadMoreButton().get_visible()) {
        rest();
        t0 = Clock::now();
        screen.loadMoreButton().clicked();
        waitForFrame();
        letterMore.add(ms(Clock::now() - t0));
        while (screen.cards().size() < screen.model().entries().size()) g_main_context_iteration(nullptr, FALSE);
      }
      screen.letterChip().clicked();
      waitForFrame();
    }
  }
  std::printf("\nletter pages:\n");
  letterFirst.print("letter chip to first cards shown");
  letterAll.print("letter chip to all 60 cards drawn");
  letterMore.print("load more to first new cards shown");

}

// 3: the catalog section, on a page that replaces the lexicon's.
void benchCatalog(ui::UiContext& ctx, ui::Navigator& nav, int rounds, bool csv) {
  nav.clear();
  auto catalogPage = std::make_unique<ui::Page>(ctx, "دليل كتب السنة");
  ui::CatalogScreen catalogScreen(ctx);
  catalogPage->body().pack_start(catalogScreen, Gtk::PACK_EXPAND_WIDGET);
  catalogScreen.show();
  nav.push(std::move(catalogPage));
  waitForFrame();
  rest();
  Stats filterOnly, filterFrame;
  for (int round = 0; round < rounds; ++round) {
    for (const char* phrase : kCatalogPhrases) {
      std::string typed;
      for (const gchar* p = phrase; *p; p = g_utf8_next_char(p)) {
        typed.append(p, g_utf8_next_char(p) - p);
        rest();
        const auto t0 = Clock::now();
        catalogScreen.filterField().set_text(typed);
        const auto t1 = Clock::now();
        waitForFrame();
        const auto t2 = Clock::now();
        filterOnly.add(ms(t1 - t0));
        filterFrame.add(ms(t2 - t0));
        if (csv) {
          std::printf("catalog,%s,%zu,%.2f,%.2f\n", typed.c_str(), catalogScreen.visibleCards().size(), ms(t1 - t0),
                      ms(t2 - t0));
        }
      }
      catalogScreen.filterField().set_text("");
      waitForFrame();
    }
  }
  std::printf("\ncatalog filter per keystroke (%zu books):\n", ctx.catalog.data().books.size());
  filterOnly.print("filter and show/hide (target < 16)");
  filterFrame.print("to the next frame drawn");
}
}  // namespace

int main(int argc, char** argv) {
  std::filesystem::path assets = NURVEL_BENCH_ASSETS_DIR;
  std::filesystem::path dbPath = assets / "db" / "nurvel.sqlite";
  int rounds = 5;
  bool csv = false;
  bool catalogOnly = false;
  bool inPlace = false;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--db") && i + 1 < argc) dbPath = argv[++i];
    else if (!std::strcmp(argv[i], "--rounds") && i + 1 < argc) rounds = std::atoi(argv[++i]);
    else if (!std::strcmp(argv[i], "--csv")) csv = true;
    else if (!std::strcmp(argv[i], "--catalog-only")) catalogOnly = true;
    else if (!std::strcmp(argv[i], "--in-place")) inPlace = true;
  }
  if (!gtk_init_check(&argc, &argv)) {
    std::fprintf(stderr, "no display: run under xvfb-run -a (see run.sh)\n");
    return 1;
  }
  Gtk::Main::init_gtkmm_internals();
  ui::useArabicEverywhere();
  ui::registerBundledFonts(assets / "fonts");

  auto db = NurvelDatabase::openAtPath(dbPath);
  std::printf("database: %s (%.1f MB)\n", dbPath.c_str(), std::filesystem::file_size(dbPath) / 1048576.0);
  AppSettings settings;
  DirectoryAssetBundle bundle(assets.parent_path());
  auto catalog = CatalogRepository::load(nullptr, bundle);
  std::printf("catalog: %zu books\n", catalog.data().books.size());
  engine::PluginRegistry registry;
  ui::ThemeManager themes;
  themes.apply(settings.themeMode());

  Gtk::Window window;
  window.set_title("Sarvel Hadith");
  window.set_default_size(1280, 800);
  ui::Navigator nav;
  window.add(nav);
  ui::UiContext ctx{db, settings, catalog, registry, nav};
  // The searches run on the query worker, as in the program; --in-place runs them on the main
  // loop, as before the worker.
  std::optional<ui::QueryWorker> worker;
  if (!inPlace) worker.emplace(dbPath);
  ctx.queries = worker ? &*worker : nullptr;
  std::printf("lexicon searches: %s\n", worker ? "on the query worker" : "on the main loop (--in-place)");
  ui::ManualTimerSource timers;
  auto page = std::make_unique<ui::Page>(ctx, "المعجم وغريب الحديث");
  ui::DictionaryScreen screen(ctx, "", timers);
  page->body().pack_start(screen, Gtk::PACK_EXPAND_WIDGET);
  screen.show();
  nav.push(std::move(page));
  nav.show();
  window.show();
  g_signal_connect(gtk_widget_get_frame_clock(GTK_WIDGET(window.gobj())), "after-paint", G_CALLBACK(onAfterPaint),
                   nullptr);
  for (int i = 0; i < 20 && window.get_allocated_width() != 1280; ++i) waitForFrame();
  waitForFrame();
  settle();

  if (!catalogOnly) benchLexicon(screen, db, timers, rounds, csv);
  benchCatalog(ctx, nav, rounds, csv);
  return 0;
}
