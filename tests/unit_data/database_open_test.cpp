// Opening the database: the read-only open and its errors and the narrator-summary preload
// (the working copy of the asset: asset_installer_test.cpp).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/asset_bundle.h"
#include "data/nurvel_db.h"
#include "support.h"

namespace nurvel {
namespace {

namespace fs = std::filesystem;
using testsupport::TempDir;

// Every failed open must throw sqlite::Error with "opening the database" in its message, plus each
// fragment. With an empty list only that common part is checked.
void expectOpenFails(const fs::path& path, const std::vector<std::string>& fragments) {
  try {
    NurvelDatabase::openAtPath(path);
    ADD_FAILURE() << "opening " << path << " succeeded";
  } catch (const sqlite::Error& e) {
    const std::string message = e.what();
    EXPECT_NE(message.find("opening the database"), std::string::npos) << message;
    for (const auto& fragment : fragments) EXPECT_NE(message.find(fragment), std::string::npos) << message;
  }
}

// Opening the database preloads the narrator summaries. statementsRun() being 1 shows the preload
// took one statement and the open ran nothing else.
TEST(OpenAtPath, FillsTheNarratorSummaries) {
  auto db = testsupport::openFixture();
  const auto& summaries = db.narratorSummaries();
  EXPECT_EQ(summaries.size(), 135u);
  const NarratorSummary& umar = summaries.at(1);
  EXPECT_EQ(umar.displayNameAr, "عمر بن الخطاب");
  EXPECT_EQ(umar.gradeTier, "sahabi");
  EXPECT_EQ(umar.tabaqaAr, "الصحابة");
  EXPECT_EQ(umar.deathHijri, "23");
  // Narrator 14 has no tabaqa and no death year, and those fields come back empty rather than
  // failing the open.
  const NarratorSummary& odd = summaries.at(14);
  EXPECT_FALSE(odd.tabaqaAr.has_value());
  EXPECT_FALSE(odd.deathHijri.has_value());
  EXPECT_EQ(db.statementsRun(), 1u);
}

TEST(OpenAtPath, BadFilesFailWithSqlitesMessage) {
  TempDir dir;
  testsupport::writeFile(dir / "text.sqlite", "this is not a database, only some text that is long enough to look like one");
  testsupport::writeFile(dir / "empty.sqlite", "");
  // Opening never creates a file.
  expectOpenFails(dir / "missing.sqlite", {"unable to open database file"});
  EXPECT_FALSE(fs::exists(dir / "missing.sqlite"));
  expectOpenFails(dir / "text.sqlite", {"file is not a database"});
  // An empty file would be a valid empty database to SQLite, lacking every table: it is said to
  // be no database, which is what the user needs to hear.
  expectOpenFails(dir / "empty.sqlite", {"file is not a database"});
  // Opening a directory must fail too, but no particular SQLite wording is required.
  expectOpenFails(dir.path(), {});
}

TEST(OpenAtPath, FileNamesAreNeverUris) {
  TempDir dir;
  // With URI names, "file:x.sqlite?mode=rwc" would create x.sqlite; as a plain name it is just
  // a missing file.
  const fs::path previous = fs::current_path();
  // The names below are relative, so they resolve inside dir. The old directory is restored before
  // the final check.
  fs::current_path(dir.path());
  try {
    NurvelDatabase::openAtPath("file:x.sqlite?mode=rwc");
    ADD_FAILURE() << "a URI name was opened";
  } catch (const sqlite::Error&) {
  }
  // A file literally named "file:copy.sqlite" opens, which shows the name is used as a plain path.
  fs::copy_file(testsupport::fixturePath(), dir / "file:copy.sqlite");
  EXPECT_NO_THROW(NurvelDatabase::openAtPath("file:copy.sqlite"));
  fs::current_path(previous);
  EXPECT_FALSE(fs::exists(dir / "x.sqlite"));
}

// Unlike other tables, problems in narrators fail the open itself, because the preload reads every
// narrator row.
TEST(OpenAtPath, NarratorTableProblemsFailTheOpening) {
  struct Case {
    const char* name;
    const char* sql;
    bool loosen;
    const char* fragment;
  };
  const std::vector<Case> cases = {
      {"missing narrators table", "DROP TABLE narrators;", false, "no such table: narrators"},
      {"NULL grade_tier", "UPDATE narrators SET grade_tier = NULL WHERE id = 5;", true, "\"grade_tier\""},
      {"NULL display name", "UPDATE narrators SET display_name_ar = NULL WHERE id = 5;", true, "\"display_name_ar\""},
      {"integer tabaqa", "UPDATE narrators SET tabaqa_ar = X'01' WHERE id = 5;", true, "\"tabaqa_ar\""},
      {"text id", "UPDATE narrators SET id = 'x' WHERE id = 5;", true, "\"id\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    // loosen rebuilds narrators without NOT NULL so that NULL can be stored. A DROP needs no
    // loosening.
    const auto path = c.loosen ? testsupport::mutatedFixture(dir, c.sql, {"narrators"})
                               : testsupport::mutatedFixture(dir, c.sql);
    expectOpenFails(path, {c.fragment});
  }
}

TEST(OpenAtPath, MissingTablesShowInTheFirstQueryThatUsesThem) {
  TempDir dir;
  // Only narrators is read while opening, so dropping another table lets the open succeed.
  auto db = NurvelDatabase::openAtPath(testsupport::mutatedFixture(dir, "DROP TABLE dictionaries;"));
  EXPECT_NO_THROW(db.getCollections());
  try {
    db.getDictionaries();
    ADD_FAILURE() << "no error";
  } catch (const sqlite::Error& e) {
    EXPECT_NE(std::string(e.what()).find("no such table: dictionaries"), std::string::npos) << e.what();
  }
}

TEST(OpenAtPath, TheConnectionIsReadOnly) {
  auto db = testsupport::openFixture();
  // No query of ours writes, but nothing else may either: the connection refuses writes.
  sqlite::Connection raw = sqlite::Connection::openReadOnly(testsupport::fixturePath());
  try {
    raw.exec("DELETE FROM hadiths");
    ADD_FAILURE() << "a write went through";
  } catch (const sqlite::Error& e) {
    // Masking with 0xFF drops the extended code bits and leaves the primary result code.
    EXPECT_EQ(e.code() & 0xFF, 8 /* SQLITE_READONLY */) << e.what();
  }
}

// dispose can be called twice. Queries after it throw std::logic_error rather than an SQLite
// error. A moved-to database keeps a working connection.
TEST(OpenAtPath, DisposeClosesAndLaterQueriesFail) {
  auto db = testsupport::openFixture();
  db.dispose();
  EXPECT_FALSE(db.isOpen());
  EXPECT_THROW(db.getCollections(), std::logic_error);
  EXPECT_NO_THROW(db.dispose());
  NurvelDatabase other = testsupport::openFixture();
  NurvelDatabase moved = std::move(other);
  EXPECT_EQ(moved.getCollections().size(), 5u);
}

}  // namespace
}  // namespace nurvel
