// Resident memory over a long day of searching: 1,000 searches typed into the real search
// section of the home shell (queries on the worker, as in the program), each one's results
// shown and drawn before the next, on the real database in a real window (run under Xvfb:
// run.sh). The figures are the resident set after 100 and after 1,000 searches (freed heap
// handed back to the system first, so only memory still held counts); the target is that the
// second is within 10 MB of the first.
//
// Usage: search_memory_bench [--db FILE] [--searches N] [--csv]
#include <gtk/gtk.h>
#include <malloc.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../ui_bench_env.h"
#include "ui/home_shell.h"
#include "ui/query_worker.h"
#include "ui/screens/search_screen.h"

using namespace nurvel;

namespace {

int gPaints = 0;
void onAfterPaint(GdkFrameClock*, gpointer) { ++gPaints; }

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

long residentKiB() {
  malloc_trim(0);
  std::ifstream statm("/proc/self/statm");
  long size = 0, resident = 0;
  statm >> size >> resident;
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// Words a reader looks for, and pairs of them: a different text at every search of a cycle.
std::vector<std::string> queries() {
  const std::vector<std::string> words = {
      "الصلاة", "الصيام", "الزكاة", "الحج",   "الجهاد", "النية",  "الإيمان", "الإسلام", "البيع",  "النكاح",
      "الطلاق", "الصدقة", "الدعاء", "الوضوء", "الغسل",  "القرآن", "العلم",   "الجنة",   "النار",  "القيامة",
      "رمضان",  "المسجد", "الأذان", "الجمعة", "العيد",  "الكذب",  "الصدق",   "الرحمة",  "الصبر",  "الشكر"};
  std::vector<std::string> out = words;
  for (std::size_t i = 0; i < words.size(); ++i) {
    for (std::size_t j = 0; j < words.size(); ++j) {
      if (i != j) out.push_back(words[i] + " " + words[j]);
    }
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  std::filesystem::path assets = NURVEL_BENCH_ASSETS_DIR;
  std::filesystem::path dbPath = assets / "db" / "nurvel.sqlite";
  int searches = 1000;
  bool csv = false;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--db") && i + 1 < argc) dbPath = argv[++i];
    else if (!std::strcmp(argv[i], "--searches") && i + 1 < argc) searches = std::atoi(argv[++i]);
    else if (!std::strcmp(argv[i], "--csv")) csv = true;
  }
  if (searches < 100) searches = 100;
  if (!bench::startGtk(argc, argv, assets)) return 1;
  bench::UiBenchEnv env(assets, dbPath);
  ui::QueryWorker worker(dbPath);
  ui::UiContext ctx = env.context();
  ctx.queries = &worker;
  auto shell = std::make_unique<ui::HomeShell>(ctx);
  auto& search = dynamic_cast<ui::SearchScreen&>(shell->sectionWidget(0));
  env.nav.push(std::move(shell));
  env.nav.show();
  env.window.show();
  g_signal_connect(gtk_widget_get_frame_clock(GTK_WIDGET(env.window.gobj())), "after-paint", G_CALLBACK(onAfterPaint),
                   nullptr);
  for (int i = 0; i < 20 && env.window.get_allocated_width() != 1280; ++i) waitForFrame();
  waitForFrame();
  settle();

  const std::vector<std::string> texts = queries();
  const long start = residentKiB();
  long atHundred = 0;
  std::size_t shownCards = 0;
  const auto t0 = std::chrono::steady_clock::now();
  if (csv) std::printf("searches,rss_kib\n");
  for (int n = 1; n <= searches; ++n) {
    search.field().set_text(texts[static_cast<std::size_t>(n - 1) % texts.size()]);
    search.field().activate();
    while (search.model().searching()) g_main_context_iteration(nullptr, TRUE);
    waitForFrame();
    waitForFrame();
    settle();
    shownCards += search.cards().size();
    if (n == 100) atHundred = residentKiB();
    if (csv && n % 50 == 0) std::printf("%d,%ld\n", n, residentKiB());
  }
  // The last list's replaced cards go in the background: let them.
  for (int i = 0; i < 20 && !search.resultList().idle(); ++i) waitForFrame();
  settle();
  const long atEnd = residentKiB();
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  std::printf("database: %s\n", dbPath.c_str());
  std::printf("searches: %d in %.1f s, %zu cards shown in all\n", searches, seconds, shownCards);
  std::printf("resident memory: start %.1f MB, after 100 searches %.1f MB, after %d %.1f MB\n", start / 1024.0,
              atHundred / 1024.0, searches, atEnd / 1024.0);
  std::printf("growth from search 100 to %d: %.2f MB (target: within 10 MB)\n", searches,
              (atEnd - atHundred) / 1024.0);
  env.nav.clear();
  return 0;
}
