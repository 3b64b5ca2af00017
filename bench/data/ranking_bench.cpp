// Hadith search at sixteen times the present number of hadiths (a generated database of
// 264,880 hadiths, written once and reused): thirty realistic queries through searchHadiths,
// and for the queries whose last word has one or two letters the cost of ranking every match
// (what such a query costs when it is ranked in full). Then how long a superseded query takes
// to stop once its interrupt check says so. Targets: p95 over the thirty queries <= 50 ms.
//
// Usage: nurvel_ranking_bench [--db FILE] [--runs N]
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "../bench_stats.h"
#include "core/arabic_norm.h"
#include "data/nurvel_db.h"
#include "data/ranked_lists.h"
#include "data/sqlite.h"
#include "large_database.h"
#include "realistic_queries.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using nurvel::bench::percentile;

namespace {

// Elapsed time in milliseconds on the steady clock, so changes to the wall clock cannot distort a
// timing.
double msSince(Clock::time_point t0) { return std::chrono::duration<double, std::milli>(Clock::now() - t0).count(); }

// The present number of hadiths; the generated database holds 16 times this, 16 × 16555 = 264,880.
constexpr std::size_t kPresentHadiths = 16555;

}  // namespace

int main(int argc, char** argv) {
  fs::path path = NURVEL_BENCH_16X_DB;
  int runs = 5;
  for (int i = 1; i < argc; ++i) {
    // A flag with no value after it is ignored, and a --runs value below one (or unreadable, which
    // atoi turns into 0) becomes one.
    if (!std::strcmp(argv[i], "--db") && i + 1 < argc) path = argv[++i];
    else if (!std::strcmp(argv[i], "--runs") && i + 1 < argc) runs = std::max(1, std::atoi(argv[++i]));
  }
  nurvel::bench::LargeDatabaseSize size;
  size.hadiths = 16 * kPresentHadiths;
  const auto g0 = Clock::now();
  // The file is generated only when ensureLargeDatabase says so, and only then is the time
  // printed, in seconds.
  if (nurvel::bench::ensureLargeDatabase(path, size)) std::printf("generated %s in %.0f s\n", path.c_str(), msSince(g0) / 1e3);
  auto db = nurvel::NurvelDatabase::openAtPath(path);
  // A second, read-only connection runs the full ranking directly, so its cost is measured apart
  // from searchHadiths.
  auto raw = nurvel::sqlite::Connection::openReadOnly(path);
  // Every match is ranked by the same expression the search uses, with rowid breaking ties, so
  // both lists have a fixed order and can be compared position by position.
  auto fullRank = raw.prepare(std::string("SELECT rowid AS rid FROM hadiths_fts WHERE hadiths_fts MATCH ? ORDER BY ") +
                              nurvel::kHadithRankExpr + ", rowid LIMIT 60");
  std::printf("database: %s (%.0f MB)\n", path.c_str(), fs::file_size(path) / 1048576.0);

  // The entries of all follow the order of kRealisticQueries, which the search for the costliest
  // query relies on; the other four split the search medians and the full-ranking medians by the
  // length of the last word.
  std::vector<double> all, shortOnes, fullOnes, fullShort, fullLong;
  int identical = 0, compared = 0;
  // Two untimed passes, so the timed runs do not pay for the first reads of the file.
  for (int warm = 0; warm < 2; ++warm) {
    for (const char* q : nurvel::bench::kRealisticQueries) db.searchHadiths(q);
  }
  std::printf("%-16s %8s %10s %14s\n", "query", "results", "search ms", "all ranked ms");
  for (const char* q : nurvel::bench::kRealisticQueries) {
    std::vector<double> times;
    std::vector<std::int64_t> found;
    for (int r = 0; r < runs; ++r) {
      const auto t0 = Clock::now();
      const auto rows = db.searchHadiths(q);
      times.push_back(msSince(t0));
      // Only the last run's ids are kept for the comparison.
      found.clear();
      for (const auto& h : rows) found.push_back(h.id);
    }
    const double t = percentile(times, 50);
    all.push_back(t);
    // The last word is the text after the expression's last space (the whole expression when there
    // is none), with a trailing '*' dropped. For "قال رس" it is "رس", two UTF-16 units, so the
    // query counts as short.
    const std::string expression = nurvel::buildSafeFtsQuery(q, true);
    const std::size_t space = expression.rfind(' ');
    std::string last = expression.substr(space == std::string::npos ? 0 : space + 1);
    if (!last.empty() && last.back() == '*') last.pop_back();
    const bool isShort = nurvel::utf16Length(last) < nurvel::HadithQueries::kFullRankingMinLetters;
    // What ranking every match costs, and (from the third letter on) whether the search
    // returned exactly its result.
    std::vector<double> rankedTimes;
    std::vector<std::int64_t> ranked;
    for (int r = 0; r < runs; ++r) {
      ranked.clear();
      const auto t0 = Clock::now();
      // Resetting the prepared statement lets each run reuse it; the timing covers binding and
      // stepping through every row.
      fullRank.reset();
      fullRank.bindAll(expression);
      while (fullRank.step()) ranked.push_back(fullRank.getInt("rid"));
      rankedTimes.push_back(msSince(t0));
    }
    const double rankedMs = percentile(rankedTimes, 50);
    (isShort ? shortOnes : fullOnes).push_back(t);
    (isShort ? fullShort : fullLong).push_back(rankedMs);
    // Only queries with a last word of three letters or more are compared, because short ones rank
    // just the first candidates. A query with no matches is not counted, since two empty lists
    // would match.
    if (!isShort && !ranked.empty()) {
      ++compared;
      identical += ranked == found;
    }
    std::printf("%-16s %8zu %10.2f %14.2f%s\n", q, found.size(), t, rankedMs,
                !isShort && !ranked.empty() && ranked != found ? "  DIFFERENT" : "");
  }
  std::printf("\n30 queries at %zu hadiths, median of %d runs each: p50 %.1f ms, p95 %.1f ms, max %.1f ms (target: p95 <= 50 ms)\n",
              size.hadiths, runs, percentile(all, 50), percentile(all, 95), percentile(all, 100));
  std::printf("  last word of three letters or more (served from the ranked lists where listed): p50 %.1f, max %.1f ms;"
              " ranking every match: p50 %.1f, max %.1f ms; the same hadiths in the same order: %d of %d\n",
              percentile(fullOnes, 50), percentile(fullOnes, 100), percentile(fullLong, 50), percentile(fullLong, 100),
              identical, compared);
  std::printf("  last word of one or two letters (the first %lld matches ranked): p50 %.1f, max %.1f ms; ranking every "
              "match instead: p50 %.1f, max %.1f ms\n",
              static_cast<long long>(nurvel::HadithQueries::kShortQueryCandidates), percentile(shortOnes, 50),
              percentile(shortOnes, 100), percentile(fullShort, 50), percentile(fullShort, 100));

  // A superseded query: the check starts answering true while the costliest query runs.
  const char* costliest = nullptr;
  // Starting at -1 makes the first query the costliest even at 0 ms; on ties the earliest query is
  // kept.
  double worst = -1;
  for (std::size_t i = 0; i < all.size(); ++i) {
    if (all[i] > worst) worst = all[i], costliest = nurvel::bench::kRealisticQueries[i];
  }
  std::vector<double> stops;
  for (int r = 0; r < 10; ++r) {
    std::atomic<bool> stop{false};
    std::atomic<std::int64_t> stopAt{0};
    // The check reads this trial's flag. It is replaced in every trial and cleared after the loop,
    // so the database never keeps a lambda whose captured locals are gone.
    db.setInterruptCheck([&]() { return stop.load(); });
    std::thread trigger([&]() {
      // worst × 300 µs is 0.3 of the query's full time; for 30 ms that is 9 ms.
      std::this_thread::sleep_for(std::chrono::microseconds(static_cast<int>(worst * 300)));
      // The time is stored before the flag is set, so the measured delay starts no later than the
      // moment the check can first answer true.
      stopAt = Clock::now().time_since_epoch().count();
      stop = true;
    });
    bool interrupted = false;
    // An interrupted search shows up as a thrown sqlite::Error; a search that finishes before the
    // flag is set is not counted.
    try {
      db.searchHadiths(costliest);
    } catch (const nurvel::sqlite::Error&) {
      interrupted = true;
    }
    const auto end = Clock::now().time_since_epoch().count();
    // Joining first ensures stopAt has been written before it is read.
    trigger.join();
    if (interrupted) stops.push_back((end - stopAt.load()) / 1e6);
  }
  db.setInterruptCheck({});
  std::printf("interrupting \"%s\" (%.1f ms in full) a third of the way: stopped %zu of 10 times, %.2f ms (p50) / %.2f ms "
              "(max) after the check said so\n",
              costliest, worst, stops.size(), percentile(stops, 50), percentile(stops, 100));
  return 0;
}
