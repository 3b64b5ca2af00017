// Resident memory while the five sections of the home shell are switched, on the real database
// in a real window (run under Xvfb: run.sh). One round trip visits every section once and comes
// back to the search section, each switch followed by the frame that shows it. The figure is
// the growth of the resident set from round trip 10 to round trip 300 (freed heap handed back
// to the system first, so only memory still held counts), and the growth per round trip.
//
// Usage: section_switch_bench [--db FILE] [--rounds N] [--csv] [--only K] [--no-trim] [--query TEXT]
// (--only K: round trips between the search section and section K alone, to find which one grows;
// --query TEXT: the search section shows the results of TEXT, searched before the first trip)
#include <gtk/gtk.h>
#include <malloc.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "../ui_bench_env.h"
#include "ui/home_shell.h"
#include "ui/screens/search_screen.h"

using namespace nurvel;

namespace {

int gPaints = 0;

void onAfterPaint(GdkFrameClock*, gpointer) { ++gPaints; }

// Runs the main loop until the frame clock has painted once more (or a second has passed).
void waitForFrame() {
  const int start = gPaints;
  bool timedOut = false;
  const guint timeout = g_timeout_add(1000, +[](gpointer flag) {
    *static_cast<bool*>(flag) = true;
    return G_SOURCE_REMOVE;
  }, &timedOut);
  while (gPaints == start && !timedOut) g_main_context_iteration(nullptr, TRUE);
  if (!timedOut) g_source_remove(timeout);
}

void settle() {
  while (g_main_context_pending(nullptr)) g_main_context_iteration(nullptr, FALSE);
}

bool gTrim = true;

// Resident set in KiB, after the allocator has returned what it can (unless --no-trim).
long residentKiB() {
  if (gTrim) malloc_trim(0);
  std::ifstream statm("/proc/self/statm");
  long size = 0, resident = 0;
  statm >> size >> resident;
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

}  // namespace

int main(int argc, char** argv) {
  std::filesystem::path assets = NURVEL_BENCH_ASSETS_DIR;
  std::filesystem::path dbPath = assets / "db" / "nurvel.sqlite";
  int rounds = 300;
  bool csv = false;
  int only = -1;
  std::string query;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--only") && i + 1 < argc) only = std::atoi(argv[++i]);
    else if (!std::strcmp(argv[i], "--no-trim")) gTrim = false;
    else if (!std::strcmp(argv[i], "--query") && i + 1 < argc) query = argv[++i];
    if (!std::strcmp(argv[i], "--db") && i + 1 < argc) dbPath = argv[++i];
    else if (!std::strcmp(argv[i], "--rounds") && i + 1 < argc) rounds = std::atoi(argv[++i]);
    else if (!std::strcmp(argv[i], "--csv")) csv = true;
  }
  if (rounds < 20) rounds = 20;
  if (!bench::startGtk(argc, argv, assets)) return 1;
  bench::UiBenchEnv env(assets, dbPath);
  Gtk::Window& window = env.window;
  ui::Navigator& nav = env.nav;
  ui::UiContext ctx = env.context();
  auto shell = std::make_unique<ui::HomeShell>(ctx);
  ui::HomeShell& home = *shell;
  nav.push(std::move(shell));
  nav.show();
  window.show();
  g_signal_connect(gtk_widget_get_frame_clock(GTK_WIDGET(window.gobj())), "after-paint", G_CALLBACK(onAfterPaint),
                   nullptr);
  for (int i = 0; i < 20 && window.get_allocated_width() != 1280; ++i) waitForFrame();
  waitForFrame();
  settle();

  if (!query.empty()) {
    auto& search = dynamic_cast<ui::SearchScreen&>(home.sectionWidget(0));
    search.field().set_text(query);
    search.field().activate();
    for (int i = 0; i < 10; ++i) waitForFrame();
    settle();
    std::printf("search section: %zu results for %s\n", search.model().results().size(), query.c_str());
  }
  const long start = residentKiB();
  long atTen = 0;
  const auto t0 = std::chrono::steady_clock::now();
  if (csv) std::printf("round,rss_kib\n");
  for (int round = 1; round <= rounds; ++round) {
    for (int s = 1; s <= ui::HomeShell::kSectionCount; ++s) {
      if (only >= 0 && s % ui::HomeShell::kSectionCount != 0 && s != only) continue;
      home.selectSection(s % ui::HomeShell::kSectionCount);
      waitForFrame();
    }
    settle();
    if (round == 10) atTen = residentKiB();
    if (csv && (round % 10 == 0)) std::printf("%d,%ld\n", round, residentKiB());
  }
  const long atEnd = residentKiB();
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  std::printf("database: %s\n", dbPath.c_str());
  std::printf("section switches: %d round trips of %d switches in %.1f s\n", rounds, ui::HomeShell::kSectionCount,
              seconds);
  std::printf("resident memory: start %.1f MB, after 10 round trips %.1f MB, after %d %.1f MB\n", start / 1024.0,
              atTen / 1024.0, rounds, atEnd / 1024.0);
  std::printf("growth from round trip 10 to %d: %.2f MB (%.1f KB per round trip; target: within 1 MB)\n", rounds,
              (atEnd - atTen) / 1024.0, double(atEnd - atTen) / (rounds - 10));
  nav.clear();
  return 0;
}
