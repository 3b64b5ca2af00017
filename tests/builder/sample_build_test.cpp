// The whole build on the repository's own sample sources: the database a fresh clone gets.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "builder.h"
#include "data/nurvel_db.h"
#include "sqlite_handle.h"
#include "text_util.h"
#ifdef NURVEL_TEST_WITH_APP
#include "ui/screens/search_model.h"
#endif

namespace fs = std::filesystem;
namespace nb = nurvel::builder;

namespace {

// Each instance owns a new directory under the system temp path. The name uses the process id plus
// a per-process counter, so two instances in one test, or tests in separate processes, never share
// a path. The constructor first removes anything left at that path by an earlier run, and the
// destructor deletes the directory with everything the test wrote.
class TempDir {
 public:
  TempDir() {
    path_ = fs::temp_directory_path() / ("nurvel_builder_test_" + std::to_string(::getpid()) + "_" +
                                         std::to_string(counter_++));
    fs::remove_all(path_);
    fs::create_directories(path_);
  }
  ~TempDir() { fs::remove_all(path_); }
  const fs::path& path() const { return path_; }

 private:
  // Shared by every instance and bumped on each construction, so instances made in one process get
  // distinct names.
  static inline int counter_ = 0;
  fs::path path_;
};

// Runs the whole builder over the sample data with the sample flag set. The report stream gathers
// what the builder reports and is copied out only when the caller passes a string. The raw bytes
// of the finished file are returned so the determinism test can compare two builds.
std::string buildSample(const fs::path& out, std::string* reportText = nullptr) {
  nb::BuildOptions opt;
  opt.dataDir = NURVEL_SAMPLE_DATA_DIR;
  opt.outputPath = out.string();
  opt.sample = true;
  std::ostringstream report;
  nb::buildDatabase(opt, report);
  if (reportText) *reportText = report.str();
  return nb::readFile(out.string());
}

// Gives the first column of the first row as an integer, or -1 when the query returns no row, so a
// missing row fails an expected 0 instead of passing it.
long long scalar(sqlite3* db, const std::string& sql) {
  nb::SqliteStmt st(db, sql);
  return st.step() ? st.columnInt(0) : -1;
}

std::string text(sqlite3* db, const std::string& sql) {
  nb::SqliteStmt st(db, sql);
  return st.step() ? st.columnText(0) : std::string("<none>");
}

}  // namespace

// The output sits in a "db" directory that does not exist yet, so the build must create parent
// directories. The missing ".tmp" sibling afterwards shows the temporary output was renamed away
// rather than left behind.
TEST(SampleBuild, MakesAConsistentDatabase) {
  TempDir dir;
  fs::path out = dir.path() / "db" / "nurvel.sqlite";
  std::string report;
  buildSample(out, &report);
  ASSERT_TRUE(fs::exists(out));
  EXPECT_FALSE(fs::exists(out.string() + ".tmp"));
  nb::SqliteDb db(out.string());
  sqlite3* h = db.handle();

  EXPECT_EQ(text(h, "SELECT group_concat(id || ':' || slug || ':' || title_ar || ':' || has_full_isnad, ' ') FROM "
                    "(SELECT * FROM collections ORDER BY id)"),
            "1:bukhari:صحيح البخاري:1 2:muslim:صحيح مسلم:1 3:riyad:رياض الصالحين:0");
  // Counts are computed, not assumed.
  EXPECT_EQ(scalar(h, "SELECT COUNT(*) FROM collections c WHERE hadith_count != (SELECT COUNT(*) FROM hadiths h "
                      "WHERE h.collection_id = c.id) OR book_count != (SELECT COUNT(*) FROM books b WHERE "
                      "b.collection_id = c.id)"),
            0);
  // Per-book counts are checked against the rows the same way, so a count that drifts from the
  // inserted hadiths gives a nonzero result.
  EXPECT_EQ(scalar(h, "SELECT COUNT(*) FROM books b WHERE hadith_count != (SELECT COUNT(*) FROM hadiths h WHERE "
                      "h.book_id = b.id)"),
            0);
  // The last number of the first Bukhari book is the text "3-4", so hadith numbers are stored as
  // strings and a compound number keeps its form.
  EXPECT_EQ(text(h, "SELECT first_hadith_number || '..' || last_hadith_number FROM books WHERE collection_id = 1 "
                    "ORDER BY book_number LIMIT 1"),
            "1..3-4");
  // The follow-up chain without a matn keeps its row.
  EXPECT_EQ(scalar(h, "SELECT COUNT(*) FROM hadiths WHERE collection_id = 2 AND matn_ar = ''"), 1);

  // Every FTS row belongs to a row of its table, and every row is indexed.
  for (auto [fts, table] : {std::pair{"hadiths_fts", "hadiths"}, std::pair{"narrators_fts", "narrators"},
                            std::pair{"dictionary_fts", "dictionary_entries"}}) {
    // The pair holds string literals, which must become std::string before they can be joined into
    // the query with "+".
    std::string f(fts), t(table);
    // An FTS rowid must equal the id of its source row; the joins below depend on this.
    EXPECT_EQ(scalar(h, "SELECT COUNT(*) FROM " + f + " WHERE rowid NOT IN (SELECT id FROM " + t + ")"), 0) << f;
    EXPECT_EQ(scalar(h, "SELECT COUNT(*) FROM " + f), scalar(h, "SELECT COUNT(*) FROM " + t)) << f;
  }
  // With bm25 weights of 10 and 1, a hit in the first indexed column counts ten times a hit in the
  // second, and hadith 1 of collection 1 must rank first.
  EXPECT_EQ(text(h, "SELECT h.collection_id || ':' || h.hadith_number FROM hadiths_fts f JOIN hadiths h ON h.id = "
                    "f.rowid WHERE hadiths_fts MATCH 'انما الاعمال بالنيات' ORDER BY bm25(hadiths_fts, 10.0, 1.0) "
                    "LIMIT 1"),
            "1:1");
  // Short prefixes use the prefix index.
  EXPECT_GE(scalar(h, "SELECT COUNT(*) FROM hadiths_fts WHERE hadiths_fts MATCH 'يس*'"), 2);
  // The query is written with a plain alef while the expected root carries a hamza, so this match
  // needs the index to fold the two spellings together.
  EXPECT_EQ(text(h, "SELECT d.root_ar FROM dictionary_fts f JOIN dictionary_entries d ON d.id = f.rowid "
                    "WHERE dictionary_fts MATCH 'ابد' ORDER BY bm25(dictionary_fts, 15.0, 12.0, 1.0) LIMIT 1"),
            "أبد");
  // FTS5 requires both words of the query, and exactly one narrator may match, so a duplicated
  // narrator row also fails here.
  EXPECT_EQ(scalar(h, "SELECT COUNT(*) FROM narrators_fts WHERE narrators_fts MATCH 'ابو حمزه'"), 1);

  // Riyad: lead-in as sanad, takhrij as citation, Bukhari link by the footnote number.
  EXPECT_EQ(text(h, "SELECT sanad_ar || '|' || source_citation_ar FROM hadiths WHERE collection_id = 3 AND "
                    "hadith_number = '1'"),
            "وعن عمرَ بنِ الخطابِ - رضي الله عنه|مُتَّفَقٌ عَلَيهِ");
  // Riyad hadith 2 must point at the row id of Bukhari hadith 2, found through its footnote
  // number.
  EXPECT_EQ(scalar(h, "SELECT linked_sahih_hadith_id FROM hadiths WHERE collection_id = 3 AND hadith_number = '2'"),
            scalar(h, "SELECT id FROM hadiths WHERE collection_id = 1 AND hadith_number = '2'"));
  // None of these markers may remain in a Riyad matn: the numbered footnote, the bracketed
  // reference, the takhrij wording and curly braces.
  EXPECT_EQ(scalar(h, "SELECT COUNT(*) FROM hadiths WHERE collection_id = 3 AND (matn_ar LIKE '%(1)%' OR matn_ar "
                      "LIKE '%[ص:%' OR matn_ar LIKE '%أخرجه%' OR matn_ar LIKE '%{%')"),
            0);

  // Narrators: the fixed persons and the grade tiers.
  EXPECT_EQ(text(h, "SELECT grade_tier FROM narrators WHERE id = 1"), "prophet");
  // The sample must tier exactly three narrators as compilers.
  EXPECT_EQ(scalar(h, "SELECT COUNT(*) FROM narrators WHERE grade_tier = 'compiler'"), 3);
  // Any tier outside these seven values is counted, so a new tier has to be added to this list as
  // well.
  EXPECT_EQ(scalar(h, "SELECT COUNT(*) FROM narrators WHERE grade_tier NOT IN ('prophet','compiler','sahabi',"
                      "'thiqah','saduq','weak','unknown')"),
            0);
  // Narrator 103 is expected with a source-prefixed external id, a numeric death year and an
  // Arabic grade.
  EXPECT_EQ(text(h, "SELECT external_id || '|' || death_hijri_num || '|' || grade_ar FROM narrators WHERE id = 103"),
            "taqrib:3|234|ثقة ثبت");

  // The isnad helper tables are gone, the credits are in.
  EXPECT_EQ(scalar(h, "SELECT COUNT(*) FROM sqlite_master WHERE name IN ('narrator_sigla','narrator_names',"
                      "'narrator_tahdhib')"),
            0);
  // A lower bound, so more credit rows can be added without changing the test.
  EXPECT_GE(scalar(h, "SELECT COUNT(*) FROM sources"), 5);

  // The deliberate faults of the fixtures are reported with file and line.
  EXPECT_NE(report.find("TaqribTahdhib.JK000121-ara1.completed.txt:"), std::string::npos);
  EXPECT_NE(report.find("lexicon heading without a root in parentheses"), std::string::npos);
}

// The same sample is built twice into different files and the bytes are compared. Sizes are
// compared first so a mismatch gives a short message, and EXPECT_TRUE keeps gtest from printing
// both whole files.
TEST(SampleBuild, IsDeterministic) {
  TempDir dir;
  std::string a = buildSample(dir.path() / "a.sqlite");
  std::string b = buildSample(dir.path() / "b.sqlite");
  EXPECT_EQ(a.size(), b.size());
  EXPECT_TRUE(a == b);
}

TEST(SampleBuild, ABrokenSourceFailsAndLeavesThePreviousFileAlone) {
  TempDir dir;
  // A copy of the sample without Muslim's books.
  fs::path data = dir.path() / "data";
  fs::copy(NURVEL_SAMPLE_DATA_DIR, data, fs::copy_options::recursive);
  // Muslim's folder is swapped for an empty one, so the collection is still there but has no
  // hadiths.
  fs::remove_all(data / "lk-hadith-corpus" / "Muslim");
  fs::create_directories(data / "lk-hadith-corpus" / "Muslim");
  fs::path out = dir.path() / "nurvel.sqlite";
  {
    // The inner scope closes the stream, so the placeholder content is on disk before the build
    // starts.
    std::ofstream previous(out);
    previous << "previous database";
  }
  nb::BuildOptions opt;
  opt.dataDir = data.string();
  opt.outputPath = out.string();
  opt.sample = true;
  std::ostringstream report;
  try {
    nb::buildDatabase(opt, report);
    // Reached only when buildDatabase returns normally.
    FAIL() << "a collection without hadiths must fail the build";
  } catch (const std::runtime_error& e) {
    // The error message must name the failing collection.
    EXPECT_NE(std::string(e.what()).find("Sahih Muslim"), std::string::npos) << e.what();
  }
  // The old file keeps its exact content and no temporary file is left behind.
  EXPECT_EQ(nb::readFile(out.string()), "previous database");
  EXPECT_FALSE(fs::exists(out.string() + ".tmp"));
}

// The program tells the user when they have the sample: the builder marks it, the database
// reads the mark, and the welcome card's examples are searches the sample answers.
TEST(SampleBuild, IsMarkedAsTheSample) {
  TempDir dir;
  fs::path out = dir.path() / "nurvel.sqlite";
  buildSample(out);
  {
    // The scope closes this connection before the built file is copied below.
    auto db = nurvel::NurvelDatabase::openAtPath(out);
    EXPECT_TRUE(db.isSample());
#ifdef NURVEL_TEST_WITH_APP
    // In app builds, every example the welcome card shows for the sample must find at least one
    // hadith.
    for (const char* example : nurvel::ui::searchExamples(true))
      EXPECT_FALSE(db.searchHadiths(example).empty()) << "the sample finds nothing for the example " << example;
#endif
  }
  // A change made to a copy of the sample, and whether the changed copy should still read as the
  // sample.
  struct Case {
    const char* change;
    bool sample;
  } cases[] = {
      {"UPDATE build_info SET value = 'full' WHERE key = 'edition'", false},
      {"DELETE FROM build_info", false},
      {"DROP TABLE build_info", false},  // a file built before the mark existed
  };
  // Each case starts from a fresh copy that overwrites the last case's copy, so the changes never
  // stack.
  for (const auto& c : cases) {
    fs::path copy = dir.path() / "copy.sqlite";
    fs::copy_file(out, copy, fs::copy_options::overwrite_existing);
    // The temporary connection is destroyed at the end of the statement, so the change is closed
    // out before the copy is reopened.
    nb::SqliteDb(copy.string()).exec(c.change);
    EXPECT_EQ(nurvel::NurvelDatabase::openAtPath(copy).isSample(), c.sample) << c.change;
  }
}
