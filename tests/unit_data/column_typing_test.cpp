// Strict column typing: a NULL or mistyped value in a column a query requires fails that
// query with an error naming the column, and no record is built with a default instead.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "data/nurvel_db.h"
#include "support.h"

namespace nurvel {
namespace {

using testsupport::TempDir;

// Each case pairs one mutation of the fixture with a query that reads the mutated row, and the
// column that query must report.
struct Case {
  const char* name;
  const char* table;  // rebuilt without NOT NULL constraints before `sql` runs
  const char* sql;
  // The return value is thrown away; the only thing checked is whether the call throws.
  std::function<void(NurvelDatabase&)> query;
  // The error must carry this name in double quotes. It can be a result alias instead of the
  // table's column: a NULL collections.slug read through a hadith row is reported as
  // collection_slug.
  const char* column;  // as named in the error
};

TEST(ColumnTyping, RequiredColumnsFailTheQueryNamingTheColumn) {
  // The values cover NULL, blob, text and real where an integer or text is required. Several cases
  // mutate one table and fail a query on another, so the row a query joins in is checked as
  // strictly as its main table.
  const std::vector<Case> cases = {
      {"NULL matn", "hadiths", "UPDATE hadiths SET matn_ar = NULL WHERE id = 1", [](auto& db) { db.getHadithById(1); }, "matn_ar"},
      {"blob sanad", "hadiths", "UPDATE hadiths SET sanad_ar = X'00' WHERE id = 1", [](auto& db) { db.getHadithById(1); }, "sanad_ar"},
      {"text has_tashkil", "hadiths", "UPDATE hadiths SET has_tashkil = 'yes' WHERE id = 1", [](auto& db) { db.getHadithById(1); }, "has_tashkil"},
      {"real hadith_order", "hadiths", "UPDATE hadiths SET hadith_order = 2.5 WHERE id = 1", [](auto& db) { db.getHadithById(1); }, "hadith_order"},
      {"NULL hadith number", "hadiths", "UPDATE hadiths SET hadith_number = NULL WHERE id = 1", [](auto& db) { db.getHadithById(1); }, "hadith_number"},
      {"blob citation", "hadiths", "UPDATE hadiths SET source_citation_ar = X'01' WHERE id = 1", [](auto& db) { db.getHadithById(1); }, "source_citation_ar"},
      {"text companion id", "hadiths", "UPDATE hadiths SET primary_companion_id = 'one' WHERE id = 1", [](auto& db) { db.getHadithById(1); }, "primary_companion_id"},
      {"text linked id", "hadiths", "UPDATE hadiths SET linked_sahih_hadith_id = 'x' WHERE id = 5", [](auto& db) { db.getHadithById(5); }, "linked_sahih_hadith_id"},
      {"NULL slug in a hadith row", "collections", "UPDATE collections SET slug = NULL WHERE id = 1", [](auto& db) { db.getHadithById(1); }, "collection_slug"},
      {"NULL slug in collections", "collections", "UPDATE collections SET slug = NULL WHERE id = 3", [](auto& db) { db.getCollections(); }, "slug"},
      {"text has_full_isnad", "collections", "UPDATE collections SET has_full_isnad = 'yes' WHERE id = 2", [](auto& db) { db.getCollections(); }, "has_full_isnad"},
      {"NULL book title in a search", "books", "UPDATE books SET title_ar = NULL WHERE id = 5", [](auto& db) { db.searchHadiths("الصلاة"); }, "book_title_ar"},
      {"NULL book hadith count", "books", "UPDATE books SET hadith_count = NULL WHERE id = 1", [](auto& db) { db.getBooks(1); }, "hadith_count"},
      {"blob first number", "books", "UPDATE books SET first_hadith_number = X'31' WHERE id = 1", [](auto& db) { db.getBooks(1); }, "first_hadith_number"},
      {"NULL external id", "narrators", "UPDATE narrators SET external_id = NULL WHERE id = 5", [](auto& db) { db.getNarratorById(5); }, "external_id"},
      {"text tabaqa rank", "narrators", "UPDATE narrators SET tabaqa_rank = 'x' WHERE id = 5", [](auto& db) { db.getNarratorById(5); }, "tabaqa_rank"},
      {"text death year number", "narrators", "UPDATE narrators SET death_hijri_num = 'x' WHERE id = 5", [](auto& db) { db.searchNarrators(""); }, "death_hijri_num"},
      {"NULL count", "narrators", "UPDATE narrators SET hadith_count_muslim = NULL WHERE id = 5", [](auto& db) { db.searchNarrators("مالك"); }, "hadith_count_muslim"},
      {"NULL occurrence count", "isnad_edges", "UPDATE isnad_edges SET occurrence_count = NULL WHERE student_id = 3", [](auto& db) { db.getNarratorTeachers(3); }, "occurrence_count"},
      {"blob role", "narrator_hadiths", "UPDATE narrator_hadiths SET role = X'00' WHERE narrator_id = 17", [](auto& db) { db.getNarratorHadiths(17); }, "narrator_role"},
      {"text node count", "hadith_isnad_trees", "UPDATE hadith_isnad_trees SET node_count = 'six' WHERE hadith_id = 1", [](auto& db) { db.getIsnadTree(1); }, "node_count"},
      {"blob tree", "hadith_isnad_trees", "UPDATE hadith_isnad_trees SET tree_json = X'7B7D' WHERE hadith_id = 2", [](auto& db) { db.getIsnadTree(2); }, "tree_json"},
      {"NULL entry order", "dictionary_entries", "UPDATE dictionary_entries SET entry_order = NULL WHERE id = 1", [](auto& db) { db.searchDictionary("كتاب"); }, "entry_order"},
      {"NULL letter", "dictionary_entries", "UPDATE dictionary_entries SET letter_ar = NULL WHERE id = 1", [](auto& db) { db.getDictionaryLetters(); }, "letter_ar"},
      {"blob root", "dictionary_entries", "UPDATE dictionary_entries SET root_ar = X'00' WHERE id = 101", [](auto& db) { db.getDictionaryEntriesByLetter("ق", 1, 0); }, "root_ar"},
      {"NULL description", "dictionaries", "UPDATE dictionaries SET description_ar = NULL WHERE id = 2", [](auto& db) { db.getDictionaries(); }, "description_ar"},
  };
  // Each case gets its own directory and a fresh mutated copy, so no mutation carries over into a
  // later case.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    // The fixture copy in dir has c.table loosened and c.sql applied, and the database is opened
    // on that file.
    auto db = NurvelDatabase::openAtPath(testsupport::mutatedFixture(dir, c.sql, {c.table}));
    try {
      c.query(db);
      // Reaching this line means a record was built from the bad value.
      ADD_FAILURE() << "no error";
    } catch (const sqlite::Error& e) {
      const std::string message = e.what();
      // The surrounding quotes make the match exact: "\"slug\"" is not found inside
      // "\"collection_slug\"". Exceptions other than sqlite::Error are not caught here, and gtest
      // reports them as failures.
      EXPECT_NE(message.find(std::string("\"") + c.column + "\""), std::string::npos) << message;
    }
  }
}

TEST(ColumnTyping, AFailedQueryLeavesTheConnectionUsable) {
  // Statements are kept and reused; one abandoned by an error must be ready for the next call.
  TempDir dir;
  // Row 101 is in the prayer book, so both the book listing and the by-id lookup meet the NULL
  // matn.
  auto db = NurvelDatabase::openAtPath(
      testsupport::mutatedFixture(dir, "UPDATE hadiths SET matn_ar = NULL WHERE id = 101", {"hadiths"}));
  // Three rounds reuse each statement after it has already failed more than once. A statement left
  // mid-step would show up in the second or third round.
  for (int round = 0; round < 3; ++round) {
    EXPECT_THROW(db.getHadithsByBook(fixture::kPrayerBook, 0), sqlite::Error);
    // The same book query with 1 as its second argument returns 60 rows without meeting row 101.
    EXPECT_EQ(db.getHadithsByBook(fixture::kPrayerBook, 1).size(), 60u);
    EXPECT_THROW(db.getHadithById(101), sqlite::Error);
    // Row 102 goes through the same by-id query that just failed on 101.
    EXPECT_EQ(db.getHadithById(102)->id, 102);
  }
}

// Columns that may be NULL come back as empty optionals instead of failing the query, unlike the
// cases above.
TEST(ColumnTyping, NullableColumnsAcceptNull) {
  TempDir dir;
  // No table is loosened, so these updates depend on the schema already allowing NULL in these
  // columns. The collections and dictionaries updates have no WHERE, so every row is changed and
  // index 0 is enough to check.
  auto db = NurvelDatabase::openAtPath(testsupport::mutatedFixture(
      dir,
      "UPDATE narrators SET tabaqa_rank = NULL, death_hijri_num = NULL, shuhra_ar = NULL WHERE id = 5;"
      "UPDATE collections SET author_death_hijri = NULL;"
      "UPDATE dictionaries SET author_death_hijri = NULL;"));
  EXPECT_FALSE(db.getNarratorById(5)->shuhraAr);
  EXPECT_FALSE(db.getCollections()[0].authorDeathHijri);
  EXPECT_FALSE(db.getDictionaries()[0].authorDeathHijri);
}

}  // namespace
}  // namespace nurvel
