// How long the search section takes from the end of the typing pause to the frame that shows
// the result cards, on the real database, in a real window (run under Xvfb: run.sh). For each
// query: the search call itself, building the cards, layout plus drawing of the first frame
// that shows them, and the time until every card of the list is built, laid out and drawn
// (the list builds the cards below the visible part after the first frame). Times are given as
// wall-clock time and as the main thread's CPU time (the latter is what to read on a busy
// machine). Then the frame times while the 60 cards are scrolled through.
//
// With --typing the section runs its queries on the query worker, as the program does, and the
// thirty realistic queries are typed letter by letter (90 ms apart, with a pause after the
// second letter that lets a search start before the third comes): how long each keystroke
// waits for the main loop and is handled (target: at most 16 ms), the longest pass of the main
// loop, and how many superseded queries were interrupted. Use it with --db on the generated
// database of sixteen times the hadiths (build/bench/data/nurvel_bench_16x.sqlite).
//
// The queries run on the query worker, as in the program; with --in-place they run on the main
// loop instead, as before the worker (the search then counts in the main thread's work).
//
// Usage: ui_search_bench [--db FILE] [--rounds N] [--sanad] [--csv] [--scroll-only] [--typing [--in-place]]
#include <gtk/gtk.h>

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "../bench_stats.h"
#include "../ui_bench_env.h"
#include "ui/query_worker.h"
#include "../data/realistic_queries.h"
#include "ui/screens/search_screen.h"
#include "ui/widgets/focus_node.h"
#include "ui/navigator.h"

using Clock = std::chrono::steady_clock;
using namespace nurvel;

namespace {

struct Query {
  const char* kind;
  const char* text;
};

const Query kQueries[] = {
    {"common", "الله"},        {"common", "رسول الله"}, {"common", "قال"},       {"common", "الصلاة"},
    {"common", "يوم القيامة"}, {"common", "الناس"},     {"rare", "صلصلة الجرس"}, {"rare", "فيفصم"},
    {"rare", "السواك"},        {"rare", "الحياء شعبة"}, {"rare", "المنافق"},     {"rare", "الخمر"},
    {"prefix", "صل"},          {"prefix", "قا"},        {"prefix", "حد"},        {"prefix", "سم"},
    {"prefix", "كت"},          {"prefix", "مس"},
};

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// CPU time of this thread (every step of the section runs on it).
double cpuMs() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

using bench::percentile;

int gPaints = 0;
Clock::time_point gLastPaint;
double gLongestGap = 0;  // longest time between two painted frames, while watched

void onAfterPaint(GdkFrameClock*, gpointer) {
  ++gPaints;
  const auto now = Clock::now();
  gLongestGap = std::max(gLongestGap, ms(now - gLastPaint));
  gLastPaint = now;
}

// Runs the main loop until the frame clock has painted once more (or a second has passed).
// The loop blocks between events, so the CPU time measured is the program's own work.
bool waitForFrame() {
  const int start = gPaints;
  bool timedOut = false;
  const guint timeout = g_timeout_add(1000, +[](gpointer flag) {
    *static_cast<bool*>(flag) = true;
    return G_SOURCE_REMOVE;
  }, &timedOut);
  while (gPaints == start && !timedOut) g_main_context_iteration(nullptr, TRUE);
  if (!timedOut) g_source_remove(timeout);
  return !timedOut;
}

void settle() {
  while (g_main_context_pending(nullptr)) g_main_context_iteration(nullptr, FALSE);
}

// Runs the main loop until the search on the worker has delivered (at once without one).
void waitForSearch(ui::SearchScreen& screen) {
  while (screen.model().searching()) g_main_context_iteration(nullptr, TRUE);
}

// Splits UTF-8 text into its growing prefixes, one more character each.
std::vector<std::string> prefixes(const std::string& text) {
  std::vector<std::string> out;
  for (std::size_t i = 1; i <= text.size(); ++i) {
    if (i == text.size() || (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) out.push_back(text.substr(0, i));
  }
  return out;
}

// With `worker` null the queries run on the main loop, as they did before the worker (the
// figure to compare with).
void typeQueries(ui::SearchScreen& screen, ui::ManualTimerSource& timers, ui::QueryWorker* worker) {
  using namespace std::chrono_literals;
  std::vector<double> stalls, passes;
  double longestPass = 0;
  // Runs the main loop until `until`, timing every pass that did something.
  auto runUntil = [&](Clock::time_point until) {
    while (Clock::now() < until) {
      const auto p0 = Clock::now();
      if (g_main_context_iteration(nullptr, FALSE)) {
        const double pass = ms(Clock::now() - p0);
        passes.push_back(pass);
        longestPass = std::max(longestPass, pass);
      } else {
        g_usleep(200);
      }
    }
  };
  // One keystroke at `planned`: the wait for the main loop to be free, then its handling.
  auto keystroke = [&](Clock::time_point planned, const std::string& text) {
    runUntil(planned);
    screen.field().set_text(text);
    stalls.push_back(ms(Clock::now() - planned));
  };
  std::size_t keys = 0;
  auto next = Clock::now() + 100ms;
  for (int round = 0; round < 2; ++round) {
    for (const char* q : bench::kRealisticQueries) {
      const auto steps = prefixes(q);
      for (std::size_t i = 0; i < steps.size(); ++i) {
        keystroke(next, steps[i]);
        ++keys;
        next += 90ms;
        if (i == 1 && steps.size() > 2) {
          // A pause long enough for the search of the two letters to start; the third letter
          // comes while it may still run.
          runUntil(next);
          timers.advance(ui::Debouncer::kTypingPause);
          next += 5ms;
        }
      }
      runUntil(next);
      timers.advance(ui::Debouncer::kTypingPause);  // the pause after the word: its search
      next += 400ms;
      runUntil(next);
      screen.field().set_text("");
      screen.clearQuery();
      next += 50ms;
    }
  }
  runUntil(Clock::now() + 300ms);
  std::printf("typing %zu keystrokes of %zu queries (twice), queries %s:\n", keys, bench::kRealisticQueries.size(),
              worker ? "on the worker" : "on the main loop (--in-place)");
  std::printf("  keystroke stall (wait for the main loop + handling) p50 %.2f p95 %.2f max %.2f ms (target: every one <= 16 ms)\n",
              percentile(stalls, 50), percentile(stalls, 95), percentile(stalls, 100));
  std::printf("  main-loop passes: p95 %.2f ms, longest %.2f ms; superseded queries interrupted while running: %llu\n",
              percentile(passes, 95), longestPass,
              static_cast<unsigned long long>(worker ? worker->interruptedCount() : 0));
}

}  // namespace

int main(int argc, char** argv) {
  std::filesystem::path assets = NURVEL_BENCH_ASSETS_DIR;
  std::filesystem::path dbPath = assets / "db" / "nurvel.sqlite";
  int rounds = 5;
  bool sanad = false;
  bool csv = false;
  bool typing = false;
  bool inPlace = false;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--db") && i + 1 < argc) dbPath = argv[++i];
    else if (!std::strcmp(argv[i], "--rounds") && i + 1 < argc) rounds = std::atoi(argv[++i]);
    else if (!std::strcmp(argv[i], "--sanad")) sanad = true;
    else if (!std::strcmp(argv[i], "--csv")) csv = true;
    else if (!std::strcmp(argv[i], "--scroll-only")) rounds = -1;
    else if (!std::strcmp(argv[i], "--typing")) typing = true;
    else if (!std::strcmp(argv[i], "--in-place")) inPlace = true;
  }
  if (!bench::startGtk(argc, argv, assets)) return 1;
  AppSettings::Options options;
  options.showSanadInResults = sanad;
  bench::UiBenchEnv env(assets, dbPath, options);
  std::printf("database: %s (%.1f MB)\n", dbPath.c_str(), std::filesystem::file_size(dbPath) / 1048576.0);
  Gtk::Window& window = env.window;
  ui::Navigator& nav = env.nav;
  std::optional<ui::QueryWorker> worker;
  if (!inPlace) worker.emplace(dbPath);
  ui::UiContext ctx = env.context();
  ctx.queries = worker ? &*worker : nullptr;
  ui::FocusNode focus;
  ui::ManualTimerSource timers;
  auto page = std::make_unique<ui::Page>(ctx, "البحث");
  for (Gtk::Widget* c : page->body().get_children()) c->hide();
  // Owned by the page, as the shell owns its sections.
  auto& screen = *Gtk::make_managed<ui::SearchScreen>(ctx, focus, timers);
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

  if (typing) {
    typeQueries(screen, timers, worker ? &*worker : nullptr);
    nav.clear();
    return 0;
  }

  struct Sample {
    const char* kind;
    std::string text;
    std::size_t results;
    double search, build, frame, total, totalCpu, all, allCpu, gap;
    std::size_t built;
  };
  std::vector<Sample> samples;
  if (csv) std::printf("round,kind,query,results,search_ms,build_ms,layout_draw_ms,first_frame_ms,first_frame_cpu_ms,all_cards_ms,all_cards_cpu_ms\n");
  for (int round = 0; round < rounds + 1; ++round) {  // --scroll-only: rounds is -1  // round 0 warms the caches and is not counted
    for (const Query& q : kQueries) {
      screen.field().set_text(q.text);  // starts the pause on the manual clock
      waitForFrame();
      // The pause is long enough for the previous list to be torn down in the background.
      while (screen.resultList().retiredCount() > 0) g_main_context_iteration(nullptr, TRUE);
      settle();
      const auto t0 = Clock::now();
      const double c0 = cpuMs();
      timers.advance(ui::Debouncer::kTypingPause);  // the pause ends: search, then the cards are built
      waitForSearch(screen);  // on the worker: until its results are in and the cards in view built
      const auto t1 = Clock::now();
      const bool painted = waitForFrame();
      const auto t2 = Clock::now();
      const double c2 = cpuMs();
      if (!painted) std::fprintf(stderr, "no frame for %s\n", q.text);
      // Whatever the list still does after the first frame (cards near the view, tearing the
      // previous list down), until it has nothing left to do and the frame after it is drawn.
      // The longest single pass of the main loop meanwhile is how long a keystroke may wait.
      auto t3 = t2;
      double c3 = c2;
      gLongestGap = 0;
      gLastPaint = t2;
      double longestStall = 0;
      if (!screen.resultList().idle() || screen.resultList().retiredCount() > 0) {
        while (!screen.resultList().idle() || screen.resultList().retiredCount() > 0) {
          const auto i0 = Clock::now();
          g_main_context_iteration(nullptr, TRUE);
          longestStall = std::max(longestStall, ms(Clock::now() - i0));
        }
        waitForFrame();
        t3 = Clock::now();
        c3 = cpuMs();
      }
      Sample s{q.kind,     q.text,       screen.model().results().size(), ms(screen.model().lastSearchDuration()), 0,
               ms(t2 - t1), ms(t2 - t0), c2 - c0,      ms(t3 - t0), c3 - c0, longestStall, screen.cards().size()};
      s.build = ms(t1 - t0) - s.search;
      if (round > 0) {
        samples.push_back(s);
        if (csv)
          std::printf("%d,%s,%s,%zu,%.2f,%.2f,%.2f,%.2f,%.2f,%.2f,%.2f\n", round, s.kind, q.text, s.results, s.search,
                      s.build, s.frame, s.total, s.totalCpu, s.all, s.allCpu);
      }
      settle();
    }
  }

  auto report = [&](const char* kind) {
    std::vector<double> total, totalCpu, search, build, frame, all, allCpu, gap;
    std::size_t results = 0, built = 0;
    for (const auto& s : samples) {
      if (kind && std::strcmp(kind, s.kind) != 0) continue;
      total.push_back(s.total);
      totalCpu.push_back(s.totalCpu);
      search.push_back(s.search);
      build.push_back(s.build);
      frame.push_back(s.frame);
      all.push_back(s.all);
      allCpu.push_back(s.allCpu);
      gap.push_back(s.gap);
      results += s.results;
      built += s.built;
    }
    double searchSum = 0, totalSum = 0;
    for (double v : search) searchSum += v;
    for (double v : total) totalSum += v;
    std::printf("%-7s n=%-3zu results %4.1f, cards built %4.1f | first cards p50 %5.1f p95 %5.1f ms (cpu p50 %5.1f p95 %5.1f) | "
                "search p50 %4.1f p95 %4.1f | build p50 %4.1f | layout+draw p50 %5.1f | all work until idle p50 %6.1f p95 %6.1f "
                "(main-thread cpu p50 %6.1f p95 %6.1f) | longest main-loop pass after the first frame p50 %5.1f p95 %5.1f\n",
                kind ? kind : "all", total.size(), total.empty() ? 0.0 : double(results) / total.size(),
                total.empty() ? 0.0 : double(built) / total.size(), percentile(total, 50), percentile(total, 95),
                percentile(totalCpu, 50), percentile(totalCpu, 95), percentile(search, 50), percentile(search, 95),
                percentile(build, 50), percentile(frame, 50), percentile(all, 50), percentile(all, 95),
                percentile(allCpu, 50), percentile(allCpu, 95), percentile(gap, 50), percentile(gap, 95));
  };
  if (rounds >= 0) {
    std::printf("\nfrom the end of the typing pause (%d rounds, sanad %s, queries %s; ms):\n", rounds,
                sanad ? "shown" : "hidden", worker ? "on the worker" : "on the main loop");
    std::printf("targets: first cards p95 <= 50 ms, main-thread cpu per search p95 <= 60 ms, longest pass p95 <= 16 ms\n");
    report("common");
    report("rare");
    report("prefix");
    report(nullptr);
  }

  // Scrolling through 60 cards: one step per frame, as a wheel or kinetic scroll would.
  screen.field().set_text("الصلاة");
  timers.advance(ui::Debouncer::kTypingPause);
  waitForSearch(screen);
  waitForFrame();
  settle();
  auto adj = screen.scroller().get_vadjustment();
  while (!screen.resultList().idle()) g_main_context_iteration(nullptr, TRUE);
  waitForFrame();
  std::vector<double> frames, framesCpu;
  for (int pass = 0; pass < 2; ++pass) {
    const double top = adj->get_lower(), bottom = adj->get_upper() - adj->get_page_size();
    const double step = 45;
    for (double v = top + step; v <= bottom; v += step) {
      const auto t0 = Clock::now();
      const double c0 = cpuMs();
      adj->set_value(pass == 0 ? v : bottom - (v - top));
      waitForFrame();
      frames.push_back(ms(Clock::now() - t0));
      framesCpu.push_back(cpuMs() - c0);
    }
  }
  std::size_t over = std::count_if(frames.begin(), frames.end(), [](double f) { return f > 16.7; });
  std::printf("\nscrolling %zu cards (%.0f px) by 45 px a frame: %zu frames, frame time p50 %.1f p95 %.1f max %.1f ms "
              "(%zu over 16.7 ms); cpu per frame p50 %.1f p95 %.1f max %.1f ms\n",
              screen.cards().size(), adj->get_upper(), frames.size(), percentile(frames, 50), percentile(frames, 95),
              percentile(frames, 100), over, percentile(framesCpu, 50), percentile(framesCpu, 95),
              percentile(framesCpu, 100));
  nav.clear();
  return 0;
}
