// Invariants of the real database. Uses the asset of the normal build when it is the full
// database; otherwise builds one when the source directory exists; otherwise skips.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <sstream>

#include "builder.h"
#include "sqlite_handle.h"

namespace fs = std::filesystem;
namespace nb = nurvel::builder;

namespace {

long long scalar(sqlite3* db, const std::string& sql) {
  nb::SqliteStmt st(db, sql);
  return st.step() ? st.columnInt(0) : -1;
}

std::string text(sqlite3* db, const std::string& sql) {
  nb::SqliteStmt st(db, sql);
  return st.step() ? st.columnText(0) : std::string("<none>");
}

bool isFullDatabase(const fs::path& p) {
  std::error_code ec;
  if (!fs::exists(p, ec)) return false;
  try {
    nb::SqliteDb db(p.string());
    return scalar(db.handle(), "SELECT COUNT(*) FROM hadiths WHERE collection_id = 1") >= 7000;
  } catch (const std::exception&) {
    return false;
  }
}

class RealData : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    fs::path asset = NURVEL_DB_ASSET;
    if (isFullDatabase(asset)) {
      path_ = asset;
      return;
    }
    std::error_code ec;
    if (!fs::is_directory(NURVEL_DATA_DIR, ec)) return;
    path_ = fs::temp_directory_path() / ("nurvel_realdata_" + std::to_string(::getpid()) + ".sqlite");
    built_ = true;
    nb::BuildOptions opt;
    opt.dataDir = NURVEL_DATA_DIR;
    opt.outputPath = path_.string();
    std::ostringstream report;
    nb::buildDatabase(opt, report);
  }
  static void TearDownTestSuite() {
    if (built_) fs::remove(path_);
  }
  void SetUp() override {
    if (path_.empty()) GTEST_SKIP() << "no source data directory at " << NURVEL_DATA_DIR;
    db_ = std::make_unique<nb::SqliteDb>(path_.string());
  }
  sqlite3* db() { return db_->handle(); }

  static inline fs::path path_;
  static inline bool built_ = false;
  std::unique_ptr<nb::SqliteDb> db_;
};

}  // namespace

TEST_F(RealData, CollectionsAndCounts) {
  EXPECT_EQ(text(db(), "SELECT group_concat(slug || ':' || title_ar, ' ') FROM (SELECT * FROM collections ORDER BY id)"),
            "bukhari:صحيح البخاري muslim:صحيح مسلم riyad:رياض الصالحين");
  EXPECT_GE(scalar(db(), "SELECT hadith_count FROM collections WHERE id = 1"), 7300);
  EXPECT_EQ(scalar(db(), "SELECT book_count FROM collections WHERE id = 1"), 97);
  EXPECT_GE(scalar(db(), "SELECT hadith_count FROM collections WHERE id = 2"), 7300);
  EXPECT_EQ(scalar(db(), "SELECT book_count FROM collections WHERE id = 2"), 57);
  EXPECT_EQ(scalar(db(), "SELECT hadith_count FROM collections WHERE id = 3"), 1896);
  EXPECT_EQ(scalar(db(), "SELECT book_count FROM collections WHERE id = 3"), 19);
  EXPECT_EQ(scalar(db(), "SELECT COUNT(*) FROM collections c WHERE hadith_count != (SELECT COUNT(*) FROM hadiths h "
                         "WHERE h.collection_id = c.id)"),
            0);
  EXPECT_GE(scalar(db(), "SELECT COUNT(*) FROM narrators"), 8800);
  EXPECT_GE(scalar(db(), "SELECT entry_count FROM dictionaries WHERE slug = 'nihaya'"), 4200);
  EXPECT_GE(scalar(db(), "SELECT entry_count FROM dictionaries WHERE slug = 'mughith'"), 2400);
  // Clean numbers: no spreadsheet floats.
  EXPECT_EQ(scalar(db(), "SELECT COUNT(*) FROM hadiths WHERE hadith_number LIKE '%.0' OR hadith_number LIKE '% %'"), 0);
  EXPECT_LT(fs::file_size(path_), 150u * 1024 * 1024);
}

TEST_F(RealData, EveryFtsRowJoinsItsTable) {
  for (auto [fts, table] : {std::pair{"hadiths_fts", "hadiths"}, std::pair{"narrators_fts", "narrators"},
                            std::pair{"dictionary_fts", "dictionary_entries"}}) {
    std::string f(fts), t(table);
    EXPECT_EQ(scalar(db(), "SELECT COUNT(*) FROM " + f + " WHERE rowid NOT IN (SELECT id FROM " + t + ")"), 0) << f;
    EXPECT_EQ(scalar(db(), "SELECT COUNT(*) FROM " + f), scalar(db(), "SELECT COUNT(*) FROM " + t)) << f;
  }
}

TEST_F(RealData, KnownHadithIsFoundFirst) {
  EXPECT_EQ(text(db(), "SELECT h.collection_id || ':' || h.hadith_number FROM hadiths_fts f JOIN hadiths h ON h.id = "
                       "f.rowid WHERE hadiths_fts MATCH 'انما الاعمال بالنيات' ORDER BY bm25(hadiths_fts, 10.0, 1.0) "
                       "LIMIT 1"),
            "1:1");
  // Riyad's first hadith is linked to it through the takhrij footnote.
  EXPECT_EQ(text(db(), "SELECT l.hadith_number FROM hadiths r JOIN hadiths l ON l.id = r.linked_sahih_hadith_id "
                       "WHERE r.collection_id = 3 AND r.hadith_number = '1'"),
            "1");
  EXPECT_GE(scalar(db(), "SELECT COUNT(*) FROM hadiths r JOIN hadiths l ON l.id = r.linked_sahih_hadith_id WHERE "
                         "r.collection_id = 3 AND l.collection_id = 1"),
            800);
  // Where only Muslim is named, the link is made by the text: the Muslim hadith found must
  // share the opening words of the Prophet's speech ("ثلاثه لا يكلمهم الله يوم القيامه").
  EXPECT_GE(scalar(db(), "SELECT COUNT(*) FROM hadiths r JOIN hadiths l ON l.id = r.linked_sahih_hadith_id WHERE "
                         "r.collection_id = 3 AND l.collection_id = 2"),
            200);
  EXPECT_EQ(scalar(db(), "SELECT COUNT(*) FROM hadiths r JOIN hadiths l ON l.id = r.linked_sahih_hadith_id WHERE "
                         "r.collection_id = 3 AND l.collection_id NOT IN (1, 2)"),
            0);
}

TEST_F(RealData, RiyadTextIsCleanOfTheEditionsApparatus) {
  // ("[ص: 86]" may remain: it is a verse reference to Surat Sad, not a page mark.)
  EXPECT_EQ(scalar(db(), "SELECT COUNT(*) FROM hadiths WHERE collection_id = 3 AND (matn_ar LIKE '%(1)%' OR matn_ar "
                         "LIKE '%(2)%' OR matn_ar LIKE '%أخرجه:%' OR matn_ar LIKE '%<span%' OR matn_ar LIKE '%*1*%')"),
            0);
  EXPECT_GE(scalar(db(), "SELECT COUNT(*) FROM hadiths WHERE collection_id = 3 AND source_citation_ar IS NOT NULL"),
            1700);
}

TEST_F(RealData, NarratorsHaveTiersTabaqatAndDeaths) {
  EXPECT_EQ(scalar(db(), "SELECT COUNT(*) FROM narrators WHERE grade_tier NOT IN ('prophet','compiler','sahabi',"
                         "'thiqah','saduq','weak','unknown')"),
            0);
  EXPECT_EQ(scalar(db(), "SELECT COUNT(*) FROM narrators WHERE grade_tier = 'prophet'"), 1);
  EXPECT_GE(scalar(db(), "SELECT COUNT(*) FROM narrators WHERE grade_tier = 'sahabi'"), 600);
  EXPECT_GE(scalar(db(), "SELECT COUNT(*) FROM narrators WHERE grade_tier = 'thiqah'"), 2000);
  EXPECT_GE(scalar(db(), "SELECT COUNT(*) FROM narrators WHERE tabaqa_rank BETWEEN 1 AND 12"), 7800);
  // 'A'isha (Taqrib 8633) died in 57; a death year always falls in the first nine centuries.
  EXPECT_EQ(scalar(db(), "SELECT death_hijri_num FROM narrators WHERE external_id = 'taqrib:8633'"), 57);
  EXPECT_EQ(text(db(), "SELECT grade_tier FROM narrators WHERE external_id = 'taqrib:8633'"), "sahabi");
  EXPECT_EQ(scalar(db(), "SELECT COUNT(*) FROM narrators WHERE death_hijri_num < 1 OR death_hijri_num > 900"), 0);
  EXPECT_EQ(scalar(db(), "SELECT COUNT(*) FROM narrators_fts WHERE narrators_fts MATCH 'ابو هريره'") >= 1, true);
}
