// Opening the database: the read-only open and its errors, the narrator-summary preload, and
// the first-run copy of the database asset into the application-support directory.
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

TEST(OpenAtPath, FillsTheNarratorSummaries) {
  auto db = testsupport::openFixture();
  const auto& summaries = db.narratorSummaries();
  EXPECT_EQ(summaries.size(), 135u);
  const NarratorSummary& umar = summaries.at(1);
  EXPECT_EQ(umar.displayNameAr, "عمر بن الخطاب");
  EXPECT_EQ(umar.gradeTier, "sahabi");
  EXPECT_EQ(umar.tabaqaAr, "الصحابة");
  EXPECT_EQ(umar.deathHijri, "23");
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
  // An empty file is a valid empty database to SQLite: it simply has no narrators table.
  expectOpenFails(dir / "empty.sqlite", {"no such table: narrators"});
  expectOpenFails(dir.path(), {});
}

TEST(OpenAtPath, FileNamesAreNeverUris) {
  TempDir dir;
  // With URI names, "file:x.sqlite?mode=rwc" would create x.sqlite; as a plain name it is just
  // a missing file.
  const fs::path previous = fs::current_path();
  fs::current_path(dir.path());
  try {
    NurvelDatabase::openAtPath("file:x.sqlite?mode=rwc");
    ADD_FAILURE() << "a URI name was opened";
  } catch (const sqlite::Error&) {
  }
  fs::copy_file(testsupport::fixturePath(), dir / "file:copy.sqlite");
  EXPECT_NO_THROW(NurvelDatabase::openAtPath("file:copy.sqlite"));
  fs::current_path(previous);
  EXPECT_FALSE(fs::exists(dir / "x.sqlite"));
}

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
    const auto path = c.loosen ? testsupport::mutatedFixture(dir, c.sql, {"narrators"})
                               : testsupport::mutatedFixture(dir, c.sql);
    expectOpenFails(path, {c.fragment});
  }
}

TEST(OpenAtPath, MissingTablesShowInTheFirstQueryThatUsesThem) {
  TempDir dir;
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
    EXPECT_EQ(e.code() & 0xFF, 8 /* SQLITE_READONLY */) << e.what();
  }
}

TEST(OpenAtPath, DisposeClosesAndLaterQueriesFail) {
  auto db = testsupport::openFixture();
  db.dispose();
  EXPECT_FALSE(db.isOpen());
  EXPECT_THROW(db.getCollections(), std::logic_error);
  EXPECT_NO_THROW(db.dispose());
  NurvelDatabase other = testsupport::openFixture();
  NurvelDatabase moved = std::move(other);
  EXPECT_EQ(moved.getCollections().size(), 3u);
}

// ---- first-run copy ----

class OpenFromAssets : public ::testing::Test {
 protected:
  void SetUp() override {
    assetDb_ = fixture::writeTestAssets(assets_.path());
    assetBytes_ = testsupport::readFile(assetDb_);
  }

  NurvelDatabase open() {
    progress_.clear();
    return NurvelDatabase::openFromAssets(DirectoryAssetBundle(assets_.path()), support(),
                                          [this](const std::string& text) { progress_.push_back(text); });
  }
  fs::path support() const { return home_ / "support"; }
  fs::path workingCopy() const { return support() / "nurvel_v2.sqlite"; }

  // The fixture padded with zeros to `size` bytes: SQLite reads the page count from the header,
  // so it still opens.
  void writePaddedWorkingCopy(std::uintmax_t size) {
    fs::create_directories(support());
    fs::copy_file(assetDb_, workingCopy(), fs::copy_options::overwrite_existing);
    fs::resize_file(workingCopy(), size);
  }

  TempDir assets_;
  TempDir home_;
  fs::path assetDb_;
  std::string assetBytes_;
  std::vector<std::string> progress_;
};

const std::vector<std::string> kFirstRun = {NurvelDatabase::kPreparingText, NurvelDatabase::kOpeningText};
const std::vector<std::string> kLaterRun = {NurvelDatabase::kOpeningText};

TEST_F(OpenFromAssets, FirstRunCopiesTheAssetAndReportsBothTexts) {
  auto db = open();
  EXPECT_EQ(progress_, kFirstRun);
  EXPECT_EQ(std::string(NurvelDatabase::kPreparingText), "جاري تجهيز قاعدة بيانات الحديث الشريف لأول مرة...");
  EXPECT_EQ(std::string(NurvelDatabase::kOpeningText), "جاري فتح الفهارس...");
  EXPECT_EQ(testsupport::readFile(workingCopy()), assetBytes_);
  EXPECT_FALSE(fs::exists(fs::path(workingCopy().string() + ".tmp")));
  EXPECT_EQ(db.getCollections().size(), 3u);
}

TEST_F(OpenFromAssets, TheOneMebibyteRule) {
  struct Case {
    std::uintmax_t size;
    bool copied;
  };
  for (const Case c : {Case{1048576, false}, Case{1048575, true}, Case{1048577, false}, Case{0, true}}) {
    SCOPED_TRACE(c.size);
    if (c.copied) {
      // Below the threshold the content does not matter: it is replaced.
      fs::create_directories(support());
      testsupport::writeFile(workingCopy(), std::string(c.size, 'x'));
    } else {
      writePaddedWorkingCopy(c.size);
    }
    auto db = open();
    EXPECT_EQ(progress_, c.copied ? kFirstRun : kLaterRun);
    EXPECT_EQ(fs::file_size(workingCopy()), c.copied ? assetBytes_.size() : c.size);
    EXPECT_EQ(db.getHadithById(1)->id, 1);
  }
}

TEST_F(OpenFromAssets, ALaterRunOpensTheCopyWithoutCopying) {
  writePaddedWorkingCopy(2 * 1048576);
  open();
  EXPECT_EQ(progress_, kLaterRun);
}

TEST_F(OpenFromAssets, TheObsoleteCopyIsDeletedWheneverFound) {
  writePaddedWorkingCopy(1048576);
  testsupport::writeFile(support() / "nurvel_v1.sqlite", "old generation");
  open();
  EXPECT_FALSE(fs::exists(support() / "nurvel_v1.sqlite"));
  EXPECT_EQ(progress_, kLaterRun);
  EXPECT_EQ(fs::file_size(workingCopy()), 1048576u);
}

TEST_F(OpenFromAssets, AMissingSupportDirectoryIsCreated) {
  EXPECT_FALSE(fs::exists(support()));
  open();
  EXPECT_TRUE(fs::is_directory(support()));
}

TEST_F(OpenFromAssets, ALeftoverTemporaryFileIsOverwritten) {
  fs::create_directories(support());
  testsupport::writeFile(fs::path(workingCopy().string() + ".tmp"), std::string(3 * 1048576, 'z'));
  open();
  EXPECT_EQ(testsupport::readFile(workingCopy()), assetBytes_);
  EXPECT_FALSE(fs::exists(fs::path(workingCopy().string() + ".tmp")));
}

TEST_F(OpenFromAssets, AnUnreadableAssetLeavesTheWorkingCopyUntouched) {
  fs::create_directories(support());
  testsupport::writeFile(workingCopy(), "short copy");
  fs::remove(assetDb_);
  try {
    open();
    ADD_FAILURE() << "no error";
  } catch (const AssetError& e) {
    EXPECT_NE(std::string(e.what()).find("assets/db/nurvel.sqlite"), std::string::npos) << e.what();
  }
  EXPECT_EQ(progress_, std::vector<std::string>{NurvelDatabase::kPreparingText});
  EXPECT_EQ(testsupport::readFile(workingCopy()), "short copy");
}

TEST_F(OpenFromAssets, AnAssetThatIsNoDatabaseFailsWhenOpened) {
  testsupport::writeFile(assetDb_, "not a database at all");
  try {
    open();
    ADD_FAILURE() << "no error";
  } catch (const sqlite::Error& e) {
    EXPECT_NE(std::string(e.what()).find("opening the database"), std::string::npos) << e.what();
  }
}

}  // namespace
}  // namespace nurvel
