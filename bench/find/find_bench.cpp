// findHadiths against searchHadiths on the half-remembered queries, and what the tolerant tier
// and the parallels add to the file.
//
//   nurvel_find_bench [DATABASE] [ROUNDS]
//
// Each query runs ROUNDS times (default 30) through each of the two, interleaved, after one
// warming run. Printed: p50 and p95 of all calls of each, the p95 of the per-query ratio of
// medians, the worst query, and the pages of the new tables (dbstat).
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "bench_stats.h"
#include "data/nurvel_db.h"

namespace {

using Clock = std::chrono::steady_clock;

// Empty lines and lines starting with '#' are skipped, and only the text before the first tab is
// kept: "query\tnote" gives "query". An unreadable file throws, and main reports it and returns 1.
std::vector<std::string> readQueries(const char* path) {
  std::ifstream in(path);
  if (!in) throw std::runtime_error(std::string("cannot read ") + path);
  std::vector<std::string> out;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    out.push_back(line.substr(0, line.find('\t')));
  }
  return out;
}

// Runs f once and returns how long it took, in milliseconds.
template <typename F>
double timeMs(F&& f) {
  const auto start = Clock::now();
  f();
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Uses its own read-only connection and prints nothing when the file cannot be opened. The CASE
// folds every table whose name starts with an FTS table's name into one row, so each index is
// reported as a single size.
void printSizes(const std::string& path) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) return;
  sqlite3_stmt* st = nullptr;
  const char* sql =
      "SELECT CASE WHEN name LIKE 'hadiths_stem_fts%' THEN 'hadiths_stem_fts' "
      "WHEN name LIKE 'dictionary_stem_fts%' THEN 'dictionary_stem_fts' ELSE name END AS t, SUM(pgsize) "
      "FROM dbstat WHERE name LIKE 'hadiths_stem_fts%' OR name LIKE 'dictionary_stem_fts%' "
      "OR name IN ('hadith_parallels', 'common_stems') GROUP BY t ORDER BY t";
  // Preparing fails when SQLite was built without the dbstat table; that case is reported instead
  // of the sizes.
  if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK) {
    long long total = 0;
    std::printf("\nsize of the new tables (dbstat):\n");
    while (sqlite3_step(st) == SQLITE_ROW) {
      // Column 1 is SUM(pgsize), in bytes.
      const long long bytes = sqlite3_column_int64(st, 1);
      total += bytes;
      std::printf("  %-22s %8.2f MiB\n", reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), bytes / 1048576.0);
    }
    std::printf("  %-22s %8.2f MiB\n", "together", total / 1048576.0);
    sqlite3_finalize(st);
  } else {
    std::printf("\n(dbstat not available: %s)\n", sqlite3_errmsg(db));
  }
  sqlite3_close(db);
  // The error_code overload keeps a missing file from throwing.
  std::error_code ec;
  std::printf("  file                   %8.2f MiB\n", std::filesystem::file_size(path, ec) / 1048576.0);
}

}  // namespace

int main(int argc, char** argv) {
  try {
    const std::string path = argc > 1 ? argv[1] : NURVEL_FIND_DEFAULT_DB;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 30;
    auto db = nurvel::NurvelDatabase::openAtPath(path);
    const std::vector<std::string> queries = readQueries(NURVEL_FIND_QUERIES);

    std::vector<double> searchAll, findAll, ratios;
    double worstRatio = 0;
    std::string worstQuery;
    for (const std::string& q : queries) {
      // One untimed warming call of each function per query.
      db.searchHadiths(q);
      db.findHadiths(q);
      std::vector<double> s, f;
      // Alternating the two functions inside each round means any slow drift in the machine
      // affects both alike.
      for (int r = 0; r < rounds; ++r) {
        s.push_back(timeMs([&] { db.searchHadiths(q); }));
        f.push_back(timeMs([&] { db.findHadiths(q); }));
      }
      searchAll.insert(searchAll.end(), s.begin(), s.end());
      findAll.insert(findAll.end(), f.begin(), f.end());
      // The ratio of medians, with the search median floored at 0.001 ms so a zero median cannot
      // divide by zero; for example, find 2 ms over search 0.5 ms gives 4.
      const double ratio = nurvel::bench::percentile(f, 50) / std::max(nurvel::bench::percentile(s, 50), 1e-3);
      ratios.push_back(ratio);
      // The strict comparison keeps the first of several equal ratios.
      if (ratio > worstRatio) {
        worstRatio = ratio;
        worstQuery = q;
      }
    }
    using nurvel::bench::percentile;
    std::printf("%zu queries x %d rounds on %s\n", queries.size(), rounds, path.c_str());
    std::printf("searchHadiths  p50 %7.2f ms  p95 %7.2f ms  max %7.2f ms\n", percentile(searchAll, 50),
                percentile(searchAll, 95), percentile(searchAll, 100));
    std::printf("findHadiths    p50 %7.2f ms  p95 %7.2f ms  max %7.2f ms\n", percentile(findAll, 50),
                percentile(findAll, 95), percentile(findAll, 100));
    // Unlike the per-query ratios, this compares the p95 values taken across all calls.
    std::printf("p95 find / p95 search: %.2f\n", percentile(findAll, 95) / percentile(searchAll, 95));
    std::printf("per query, median find / median search: p50 %.2f  p95 %.2f  worst %.2f (%s)\n", percentile(ratios, 50),
                percentile(ratios, 95), worstRatio, worstQuery.c_str());
    printSizes(path);
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "nurvel_find_bench: %s\n", e.what());
    return 1;
  }
}
