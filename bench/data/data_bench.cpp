// Data-layer benchmarks on a generated database the size of the real one. Each comparison is
// printed as a ratio after the runs:
//   - searchHadiths against the bare FTS5 statement for the same expression (target: at most 1.3x);
//   - searchHadiths against a LIKE scan over the matn (target: at least 50x faster);
//   - the worst two-letter prefix query (the prefix with the most indexed documents);
//   - normalizeArabic throughput on vocalised text;
//   - opening with the narrator-summary preload against a bare open.
// The database is generated once (under a minute) and reused; NURVEL_BENCH_DB overrides its path,
// and NURVEL_BENCH_REAL_DB measures an existing database (the built asset) instead.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <map>

#include "core/arabic_norm.h"
#include "data/nurvel_db.h"
#include "data/sqlite.h"
#include "large_database.h"

namespace {

using nurvel::NurvelDatabase;
namespace fs = std::filesystem;

// NURVEL_BENCH_REAL_DB: measure an existing database (such as the built asset) as it is.
const char* realDatabase() {
  const char* env = std::getenv("NURVEL_BENCH_REAL_DB");
  return env != nullptr && *env != '\0' ? env : nullptr;
}

fs::path databasePath() {
  if (const char* real = realDatabase()) return real;
  const char* env = std::getenv("NURVEL_BENCH_DB");
  return env != nullptr && *env != '\0' ? fs::path(env) : fs::path(NURVEL_BENCH_DEFAULT_DB);
}

NurvelDatabase& database() {
  static NurvelDatabase db = NurvelDatabase::openAtPath(databasePath());
  return db;
}

// The same statement searchHadiths runs at its core, without joins or record mapping, prepared
// once like the program's own statements.
std::size_t bareFts(const std::string& expression) {
  static nurvel::sqlite::Connection connection = nurvel::sqlite::Connection::openReadOnly(databasePath());
  static nurvel::sqlite::Statement query = connection.prepare(
      "SELECT rowid FROM hadiths_fts WHERE hadiths_fts MATCH ? ORDER BY bm25(hadiths_fts, 10.0, 1.0) LIMIT ?");
  query.reset();
  query.bindAll(expression, std::int64_t{60});
  std::size_t rows = 0;
  while (query.step()) ++rows;
  return rows;
}

// The prefix of two letters with the most indexed documents: the costliest thing a user can
// type after the second keystroke.
std::string worstTwoLetterPrefix() {
  auto connection = nurvel::sqlite::Connection::openReadOnly(databasePath());
  connection.exec("CREATE VIRTUAL TABLE temp.vocab USING fts5vocab(main, 'hadiths_fts', 'row');");
  auto stmt = connection.prepare(
      "SELECT substr(term, 1, 2) AS prefix, sum(doc) AS docs FROM temp.vocab WHERE length(term) >= 2 "
      "GROUP BY prefix ORDER BY docs DESC LIMIT 1");
  if (!stmt.step()) throw std::runtime_error("the benchmark database has an empty index");
  std::cout << "worst two-letter prefix: " << stmt.getText("prefix") << " (" << stmt.getInt("docs")
            << " document-term pairs)\n";
  return stmt.getText("prefix");
}

void searchHadiths(benchmark::State& state, const std::string& query) {
  auto& db = database();
  std::size_t rows = 0;
  for (auto _ : state) {
    auto result = db.searchHadiths(query);
    rows = result.size();
    benchmark::DoNotOptimize(result);
  }
  state.counters["rows"] = static_cast<double>(rows);
}

void searchHadithsIn(benchmark::State& state, const std::string& query) {
  auto& db = database();
  for (auto _ : state) benchmark::DoNotOptimize(db.searchHadiths(query, std::int64_t{2}));
}

void bareFtsStatement(benchmark::State& state, const std::string& query) {
  const std::string expression = nurvel::buildSafeFtsQuery(query, true);
  std::size_t rows = 0;
  for (auto _ : state) benchmark::DoNotOptimize(rows = bareFts(expression));
  state.counters["rows"] = static_cast<double>(rows);
}

void likeScan(benchmark::State& state, const std::string& word) {
  static nurvel::sqlite::Connection connection = nurvel::sqlite::Connection::openReadOnly(databasePath());
  std::size_t rows = 0;
  for (auto _ : state) {
    auto stmt = connection.prepare("SELECT id FROM hadiths WHERE matn_ar LIKE ?");
    stmt.bindAll("%" + word + "%");
    rows = 0;
    while (stmt.step()) ++rows;
    benchmark::DoNotOptimize(rows);
  }
  state.counters["rows"] = static_cast<double>(rows);
}

void normalizeVocalised(benchmark::State& state) {
  static const std::string text = nurvel::bench::vocalisedText(1 << 20, 99);
  for (auto _ : state) benchmark::DoNotOptimize(nurvel::normalizeArabic(text));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
}

void stripVocalised(benchmark::State& state) {
  static const std::string text = nurvel::bench::vocalisedText(1 << 20, 99);
  for (auto _ : state) benchmark::DoNotOptimize(nurvel::stripTashkil(text));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
}

void openWithPreload(benchmark::State& state) {
  std::size_t narrators = 0;
  for (auto _ : state) {
    auto db = NurvelDatabase::openAtPath(databasePath());
    narrators = db.narratorSummaries().size();
  }
  state.counters["narrators"] = static_cast<double>(narrators);
}

void bareOpen(benchmark::State& state) {
  for (auto _ : state) {
    auto connection = nurvel::sqlite::Connection::openReadOnly(databasePath());
    auto stmt = connection.prepare("SELECT count(*) AS n FROM sqlite_master");
    stmt.step();
    benchmark::DoNotOptimize(stmt.getInt("n"));
  }
}

// Prints the usual console table and keeps each benchmark's mean real time for the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& run : runs) {
      if (run.run_type != Run::RT_Iteration || run.error_occurred) continue;
      seconds_[run.benchmark_name()] = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
      auto bytes = run.counters.find("bytes_per_second");
      if (bytes != run.counters.end()) bytesPerSecond_[run.benchmark_name()] = bytes->second.value;
    }
    ConsoleReporter::ReportRuns(runs);
  }

  void addQuery(const std::string& name) { queries_.push_back(name); }

  void printRatios() const {
    std::printf("\nRatios\n");
    for (const auto& q : queries_) {
      ratio(("searchHadiths / bare FTS5 statement, " + q).c_str(), "searchHadiths/" + q, "bareFts/" + q,
            "at most 1.3x");
    }
    ratio("searchHadiths / bare FTS5 statement, worst_two_letter_prefix", "searchHadiths/worst_two_letter_prefix",
          "bareFts/worst_two_letter_prefix", "at most 1.3x");
    for (const auto& q : queries_) {
      ratio(("LIKE scan over the matn / searchHadiths, " + q).c_str(), "likeScan/" + q, "searchHadiths/" + q,
            "at least 50x");
    }
    ratio("open with narrator-summary preload / bare open", "openWithPreload", "bareOpen", "none");
    auto at = seconds_.find("searchHadiths/worst_two_letter_prefix");
    if (at != seconds_.end()) std::printf("  worst two-letter prefix query: %.2f ms\n", at->second * 1e3);
    auto open = seconds_.find("openWithPreload");
    if (open != seconds_.end()) std::printf("  opening with the preload: %.2f ms\n", open->second * 1e3);
    auto norm = bytesPerSecond_.find("normalizeArabic/vocalised");
    auto strip = bytesPerSecond_.find("stripTashkil/vocalised");
    if (norm != bytesPerSecond_.end()) {
      std::printf("  normalizeArabic on vocalised text: %.1f MB/s", norm->second / 1e6);
      if (strip != bytesPerSecond_.end()) std::printf(" (stripTashkil alone / normalizeArabic: %.2fx)", strip->second / norm->second);
      std::printf("\n");
    }
  }

 private:
  void ratio(const char* label, const std::string& numerator, const std::string& denominator,
             const char* target) const {
    auto a = seconds_.find(numerator);
    auto b = seconds_.find(denominator);
    if (a == seconds_.end() || b == seconds_.end() || b->second <= 0) return;
    std::printf("  %-62s %8.2fx  (%.3f ms / %.3f ms; target: %s)\n", label, a->second / b->second, a->second * 1e3,
                b->second * 1e3, target);
  }

  std::vector<std::string> queries_;
  std::map<std::string, double> seconds_;
  std::map<std::string, double> bytesPerSecond_;
};

}  // namespace

int main(int argc, char** argv) {
  const fs::path path = databasePath();
  const auto start = std::chrono::steady_clock::now();
  const bool generated = realDatabase() == nullptr && nurvel::bench::ensureLargeDatabase(path);
  const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::cout << "benchmark database: " << path << (generated ? " (generated in " : " (reused, checked in ") << took
            << " s, " << fs::file_size(path) / (1024 * 1024) << " MiB)\n";

  // Queries from frequent to rare. A LIKE scan cannot rank, so it reads every matn whatever
  // the query; the comparison uses the first word of each query.
  struct Query {
    const char* name;
    std::string text;
    std::string likeWord;
  };
  // The generated vocabulary's rare words are not in a real database; a word of one well-known
  // hadith stands in there.
  const std::string rare = realDatabase() != nullptr ? "ينكحها" : nurvel::bench::vocabularyWord(3000);
  const std::vector<Query> queries = {
      {"frequent_word", "الصلاة", "الصلاة"},
      {"two_words", "الأعمال بالنيات", "الأعمال"},
      {"three_frequent_words", "قال رسول الله", "قال"},
      {"rare_word", rare, rare},
  };
  const std::string prefix = worstTwoLetterPrefix();

  using benchmark::kMillisecond;
  for (const auto& q : queries) {
    benchmark::RegisterBenchmark(("searchHadiths/" + std::string(q.name)).c_str(), searchHadiths, q.text)->Unit(kMillisecond);
    benchmark::RegisterBenchmark(("bareFts/" + std::string(q.name)).c_str(), bareFtsStatement, q.text)->Unit(kMillisecond);
    benchmark::RegisterBenchmark(("likeScan/" + std::string(q.name)).c_str(), likeScan, q.likeWord)->Unit(kMillisecond);
  }
  benchmark::RegisterBenchmark("searchHadiths/worst_two_letter_prefix", searchHadiths, prefix)->Unit(kMillisecond);
  benchmark::RegisterBenchmark("bareFts/worst_two_letter_prefix", bareFtsStatement, prefix)->Unit(kMillisecond);
  benchmark::RegisterBenchmark("searchHadiths/frequent_word_in_collection_2", searchHadithsIn, queries[0].text)
      ->Unit(kMillisecond);
  benchmark::RegisterBenchmark("normalizeArabic/vocalised", normalizeVocalised)->Unit(kMillisecond);
  benchmark::RegisterBenchmark("stripTashkil/vocalised", stripVocalised)->Unit(kMillisecond);
  benchmark::RegisterBenchmark("openWithPreload", openWithPreload)->Unit(kMillisecond);
  benchmark::RegisterBenchmark("bareOpen", bareOpen)->Unit(kMillisecond);
  RatioReporter reporter;
  for (const auto& q : queries) reporter.addQuery(q.name);

  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.printRatios();
  benchmark::Shutdown();
  return 0;
}
