// The database file as the builder ships it: what merging each full-text index into one
// segment ("optimize") gains, and what opening costs against a bare open.
//
// Optimize: the hadith index is rebuilt in a scratch file the way the builder fills it (row by
// row in one transaction), thirty realistic queries are timed on it, then the index is
// optimized in a copy and the same queries are timed on both, alternately (best of 15 runs
// each, robust to a busy machine). Printed: segments, file size, and the median
// and largest per-query ratio before/after.
//
// Opening: NurvelDatabase::openAtPath (which preloads every narrator's summary) against a bare
// open of the same file that reads only the schema, and the preload's per-row cost, measured
// two ways: building the summary map from values in memory, and the whole preload loop over
// the same rows in an in-memory table. Target: opening <= 1.5 x (bare open + rows x per-row
// cost).
//
// Usage: nurvel_index_bench [database]   (default: the built asset)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <unordered_map>
#include <vector>

#include "../bench_stats.h"
#include "core/arabic_norm.h"
#include "data/models.h"
#include "data/nurvel_db.h"
#include "data/sqlite.h"
#include "realistic_queries.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using nurvel::bench::percentile;

namespace {

double msSince(Clock::time_point t0) { return std::chrono::duration<double, std::milli>(Clock::now() - t0).count(); }

// The search statement's ranked core for every query on two files, run alternately so that
// both see the same machine load; each query's best time of `reps` runs on each file.
void timeQueries(const nurvel::sqlite::Connection& a, const nurvel::sqlite::Connection& b, int reps,
                 std::vector<double>& bestA, std::vector<double>& bestB) {
  const char* sql = "SELECT rowid AS rid FROM hadiths_fts WHERE hadiths_fts MATCH ? ORDER BY bm25(hadiths_fts, 10.0, 1.0) LIMIT 60";
  auto sa = a.prepare(sql);
  auto sb = b.prepare(sql);
  auto once = [](nurvel::sqlite::Statement& stmt, const std::string& expression) {
    const auto t0 = Clock::now();
    stmt.reset();
    stmt.bindAll(expression);
    while (stmt.step()) {
    }
    return msSince(t0);
  };
  bestA.clear();
  bestB.clear();
  for (const char* q : nurvel::bench::kRealisticQueries) {
    const std::string expression = nurvel::buildSafeFtsQuery(q, true);
    double ta = 1e9, tb = 1e9;
    for (int r = 0; r < reps; ++r) {
      ta = std::min(ta, once(sa, expression));
      tb = std::min(tb, once(sb, expression));
    }
    bestA.push_back(ta);
    bestB.push_back(tb);
  }
}

long long scalar(const nurvel::sqlite::Connection& db, const std::string& sql) {
  auto stmt = db.prepare(sql);
  stmt.step();
  return stmt.getInt("n");
}

void optimizeRatio(const fs::path& asset) {
  const fs::path scratch = fs::temp_directory_path() / "nurvel_index_bench.sqlite";
  fs::remove(scratch);
  {
    auto db = nurvel::sqlite::Connection::openReadWrite(scratch);
    db.exec("PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF; PRAGMA page_size = 4096;");
    db.exec(
        "CREATE VIRTUAL TABLE hadiths_fts USING fts5(matn, sanad, content='', prefix='2 3', "
        "tokenize='unicode61 remove_diacritics 0');");
    auto source = nurvel::sqlite::Connection::openReadOnly(asset);
    auto rows = source.prepare("SELECT id, matn_ar, sanad_ar FROM hadiths ORDER BY id");
    auto insert = db.prepare("INSERT INTO hadiths_fts(rowid, matn, sanad) VALUES (?, ?, ?)");
    db.exec("BEGIN");
    while (rows.step()) {
      insert.bindAll(rows.getInt("id"), nurvel::normalizeArabic(rows.getText("matn_ar")),
                     nurvel::normalizeArabic(rows.getText("sanad_ar")));
      insert.run();
      insert.reset();
    }
    db.exec("COMMIT");
  }
  constexpr int kReps = 15;
  auto segments = [](const nurvel::sqlite::Connection& db) {
    // The structure record's segment count is not exposed; the number of distinct segment ids
    // among the index's leaves is.
    return scalar(db, "SELECT count(DISTINCT (id >> 37)) AS n FROM hadiths_fts_data WHERE id > 10");
  };
  const fs::path optimized = fs::temp_directory_path() / "nurvel_index_bench_optimized.sqlite";
  fs::copy_file(scratch, optimized, fs::copy_options::overwrite_existing);
  {
    auto db = nurvel::sqlite::Connection::openReadWrite(optimized);
    db.exec("INSERT INTO hadiths_fts(hadiths_fts) VALUES('optimize'); VACUUM;");
  }
  const std::uintmax_t sizeBefore = fs::file_size(scratch), sizeAfter = fs::file_size(optimized);
  std::vector<double> before, after;
  long long segBefore = 0, segAfter = 0;
  {
    auto a = nurvel::sqlite::Connection::openReadOnly(scratch);
    auto b = nurvel::sqlite::Connection::openReadOnly(optimized);
    segBefore = segments(a);
    segAfter = segments(b);
    timeQueries(a, b, 2, before, after);  // warms the page cache
    timeQueries(a, b, kReps, before, after);
  }
  fs::remove(scratch);
  fs::remove(optimized);
  std::vector<double> ratios;
  for (std::size_t i = 0; i < before.size(); ++i) ratios.push_back(before[i] / std::max(after[i], 1e-6));
  std::printf("hadith index, filled row by row: %lld segments, %.1f MB; optimized: %lld segment(s), %.1f MB\n",
              segBefore, sizeBefore / 1048576.0, segAfter, sizeAfter / 1048576.0);
  std::printf("  %zu queries, best of %d runs each: before p50 %.3f ms, after p50 %.3f ms\n", ratios.size(), kReps,
              percentile(before, 50), percentile(after, 50));
  std::printf("  query time before / after optimize: median %.2fx, largest %.2fx, smallest %.2fx\n",
              percentile(ratios, 50), percentile(ratios, 100), percentile(ratios, 0));
}

void openingCost(const fs::path& asset) {
  constexpr int kRuns = 100;
  std::vector<double> open, bare;
  std::size_t rows = 0;
  for (int i = 0; i < kRuns + 2; ++i) {
    auto t0 = Clock::now();
    {
      auto db = nurvel::NurvelDatabase::openAtPath(asset);
      rows = db.narratorSummaries().size();
    }
    if (i >= 2) open.push_back(msSince(t0));
    t0 = Clock::now();
    {
      auto db = nurvel::sqlite::Connection::openReadOnly(asset);
      scalar(db, "SELECT count(*) AS n FROM sqlite_master");
    }
    if (i >= 2) bare.push_back(msSince(t0));
  }
  // The preload's own work per row: the summary built from values already in memory.
  std::vector<std::tuple<std::int64_t, std::string, std::string, std::string, std::string>> values;
  {
    auto db = nurvel::sqlite::Connection::openReadOnly(asset);
    auto stmt = db.prepare("SELECT id, display_name_ar, tabaqa_ar, death_hijri, grade_tier FROM narrators");
    while (stmt.step()) {
      values.emplace_back(stmt.getInt("id"), stmt.getText("display_name_ar"),
                          stmt.getOptionalText("tabaqa_ar").value_or(""),
                          stmt.getOptionalText("death_hijri").value_or(""), stmt.getText("grade_tier"));
    }
  }
  // Two per-row costs: building the summary from values in memory (the map alone), and the
  // whole preload loop (statement step, five reads by name, the map) over the same rows held in
  // an in-memory table, which leaves out only the file.
  std::vector<double> perRow, perRowLoop;
  auto memory = nurvel::sqlite::Connection::openReadWrite(":memory:");
  memory.exec("CREATE TABLE narrators (id INTEGER PRIMARY KEY, display_name_ar TEXT, tabaqa_ar TEXT, death_hijri TEXT, grade_tier TEXT)");
  {
    auto insert = memory.prepare("INSERT INTO narrators VALUES (?, ?, ?, ?, ?)");
    for (const auto& [id, name, tabaqa, death, tier] : values) {
      insert.bindAll(id, name, tabaqa, death, tier);
      insert.run();
      insert.reset();
    }
  }
  for (int i = 0; i < kRuns; ++i) {
    auto t0 = Clock::now();
    {
      std::unordered_map<std::int64_t, nurvel::NarratorSummary> map;
      for (const auto& [id, name, tabaqa, death, tier] : values) {
        nurvel::NarratorSummary s;
        s.displayNameAr = name;
        s.tabaqaAr = tabaqa;
        s.deathHijri = death;
        s.gradeTier = tier;
        map.insert_or_assign(id, std::move(s));
      }
    }
    perRow.push_back(msSince(t0) / std::max<std::size_t>(values.size(), 1));
    t0 = Clock::now();
    {
      std::unordered_map<std::int64_t, nurvel::NarratorSummary> map;
      auto stmt = memory.prepare("SELECT id, display_name_ar, tabaqa_ar, death_hijri, grade_tier FROM narrators");
      while (stmt.step()) {
        nurvel::NarratorSummary s;
        s.displayNameAr = stmt.getText("display_name_ar");
        s.tabaqaAr = stmt.getOptionalText("tabaqa_ar");
        s.deathHijri = stmt.getOptionalText("death_hijri");
        s.gradeTier = stmt.getText("grade_tier");
        map.insert_or_assign(stmt.getInt("id"), std::move(s));
      }
    }
    perRowLoop.push_back(msSince(t0) / std::max<std::size_t>(values.size(), 1));
  }
  {
    auto db = nurvel::sqlite::Connection::openReadOnly(asset);
    auto plan = db.prepare(
        "EXPLAIN QUERY PLAN SELECT id, display_name_ar, tabaqa_ar, death_hijri, grade_tier FROM narrators");
    while (plan.step()) std::printf("preload plan: %s\n", plan.getText("detail").c_str());
  }
  const double open0 = percentile(open, 0), bare0 = percentile(bare, 0);
  std::printf("opening (best of %d): with the preload of %zu summaries %.2f ms (median %.2f), bare open %.2f ms\n",
              kRuns, rows, open0, percentile(open, 50), bare0);
  for (const auto& [label, cost] : {std::pair{"the summary map alone", percentile(perRow, 0)},
                                    std::pair{"the whole preload loop, rows in memory", percentile(perRowLoop, 0)}}) {
    const double budget = bare0 + rows * cost;
    std::printf("  per-row cost of %s: %.3f us; opening / (bare open + rows x per-row cost) = %.2f ms / %.2f ms = "
                "%.2fx (target: at most 1.5x)\n",
                label, cost * 1e3, open0, budget, open0 / budget);
  }
}

}  // namespace

int main(int argc, char** argv) {
  const fs::path asset = argc > 1 ? fs::path(argv[1]) : fs::path(NURVEL_BENCH_ASSET_DB);
  std::printf("database: %s (%.1f MB)\n", asset.c_str(), fs::file_size(asset) / 1048576.0);
  openingCost(asset);
  optimizeRatio(asset);
  return 0;
}
