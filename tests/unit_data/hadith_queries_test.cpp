// Hadith, collection and book queries on the fixture database.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <numeric>
#include <random>
#include <set>

#include "core/arabic_norm.h"
#include "data/nurvel_db.h"
#include "data/ranked_lists.h"
#include "support.h"

namespace nurvel {
namespace {

std::vector<std::int64_t> idsOf(const std::vector<HadithRecord>& records) {
  std::vector<std::int64_t> ids;
  for (const auto& r : records) ids.push_back(r.id);
  return ids;
}

class HadithQueries : public testsupport::FixtureQueryTest {};

TEST_F(HadithQueries, SearchStatementCounts) {
  struct Case {
    const char* query;
    std::optional<std::int64_t> collection;
    std::uint64_t statements;
    std::size_t results;
  };
  const std::vector<Case> cases = {
      {"", std::nullopt, 0, 0},
      {"hello world", std::nullopt, 0, 0},          // Latin only: nothing searchable
      {"!!! ... ؟،", std::nullopt, 0, 0},            // punctuation only
      {"َ ُ ّ", std::nullopt, 0, 0},                 // diacritics only
      {"ب", std::nullopt, 1, 0},                     // one letter: no star, no retry
      {"زززز", std::nullopt, 2, 0},                  // prefix finds nothing: one exact retry
      {"زززز", fixture::kMuslim, 2, 0},
      {"الاعمال", std::nullopt, 1, 2},
      {"إِنَّمَا الأَعْمَالُ", std::nullopt, 1, 2},  // vocalised query, folded like the index
      {"الصلاة", std::nullopt, 1, 60},               // 101 matches, capped
      {"الصلاة", fixture::kMuslim, 1, 10},
      // Only in the hadith whose book row is missing: each of the two attempts ranks it first,
      // sees the missing row and runs the plain joined form, which drops it.
      {"يتيم", std::nullopt, 4, 0},
      {"يتيم", fixture::kBukhari, 2, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.query);
    std::vector<HadithRecord> result;
    EXPECT_EQ(statementsOf([&] { result = db_.searchHadiths(c.query, c.collection); }), c.statements);
    EXPECT_EQ(result.size(), c.results);
  }
}

TEST_F(HadithQueries, SearchFiltersByCollectionOrMixesThem) {
  const auto filtered = db_.searchHadiths("الصلاه", fixture::kMuslim);
  ASSERT_FALSE(filtered.empty());
  for (const auto& h : filtered) EXPECT_EQ(h.collectionId, fixture::kMuslim);

  std::set<std::int64_t> collections;
  for (const auto& h : db_.searchHadiths("الاعمال")) collections.insert(h.collectionId);
  EXPECT_EQ(collections, (std::set<std::int64_t>{fixture::kBukhari, fixture::kRiyad}));
}

TEST_F(HadithQueries, RankingBeforeJoiningGivesThePlainJoinedResult) {
  // The search ranks inside the index and joins only the best 60; the result must be the one
  // of the plain statement that joins every match first.
  auto raw = sqlite::Connection::openReadOnly(testsupport::fixturePath());
  for (const char* query : {"الاعمال", "الله", "رسول الله", "عن", "حدثنا", "الصلاه", "كتاب", "يتيم"}) {
    SCOPED_TRACE(query);
    auto plain = raw.prepare(
        "SELECT h.id AS id FROM hadiths_fts f JOIN hadiths h ON h.id = f.rowid JOIN collections c ON c.id = "
        "h.collection_id JOIN books b ON b.id = h.book_id WHERE hadiths_fts MATCH ? "
        "ORDER BY bm25(hadiths_fts, 10.0, 1.0) LIMIT 60");
    plain.bindAll(buildSafeFtsQuery(query, true));
    std::multiset<std::int64_t> expected;
    while (plain.step()) expected.insert(plain.getInt("id"));
    const auto found = idsOf(db_.searchHadiths(query));
    if (expected.empty()) continue;  // the retry may run; covered elsewhere
    EXPECT_EQ(std::multiset<std::int64_t>(found.begin(), found.end()), expected);
  }
}

TEST(HadithSearchRanking, MatchesWithoutTheirRowsNeverShowNorShrinkTheResult) {
  testsupport::TempDir dir;
  auto db = NurvelDatabase::openAtPath(testsupport::mutatedFixture(dir, "DELETE FROM books WHERE id = 3;"));
  const auto prayer = db.searchHadiths("الصلاة");
  EXPECT_EQ(prayer.size(), 60u);  // 91 Bukhari matches remain
  for (const auto& h : prayer) EXPECT_NE(h.collectionId, fixture::kMuslim);
  EXPECT_TRUE(db.searchHadiths("كفارة").empty());
}

TEST_F(HadithQueries, TheMatnWeighsTenTimesTheSanad) {
  // الزبير is in the matn of hadith 40 and only in the sanad of hadith 1.
  EXPECT_EQ(idsOf(db_.searchHadiths("الزبير")), (std::vector<std::int64_t>{40, 1}));
}

TEST_F(HadithQueries, RecordsCarryCompanionAndOptionalFields) {
  const auto niyyat = db_.getHadithById(fixture::kHadithNiyyat);
  ASSERT_TRUE(niyyat);
  EXPECT_EQ(niyyat->collectionSlug, "bukhari");
  EXPECT_EQ(niyyat->collectionTitleAr, "صحيح البخاري");
  EXPECT_EQ(niyyat->bookTitleAr, "كتاب بدء الوحي");
  EXPECT_EQ(niyyat->hadithNumber, "1");
  EXPECT_EQ(niyyat->primaryCompanionId, 1);
  EXPECT_EQ(niyyat->primaryCompanionNameAr, "عمر بن الخطاب");
  EXPECT_FALSE(niyyat->sourceCitationAr);
  EXPECT_FALSE(niyyat->linkedSahihHadithId);

  const auto none = db_.getHadithById(fixture::kHadithNoCompanion);
  EXPECT_FALSE(none->primaryCompanionId);
  EXPECT_FALSE(none->primaryCompanionNameAr);
  EXPECT_EQ(none->sourceCitationAr, "صحيح البخاري ٢");

  // An id without a narrator row keeps the id and has no name, without error.
  const auto unknown = db_.getHadithById(fixture::kHadithUnknownCompanion);
  EXPECT_EQ(unknown->primaryCompanionId, 999);
  EXPECT_FALSE(unknown->primaryCompanionNameAr);

  EXPECT_EQ(db_.getHadithById(5)->linkedSahihHadithId, 1);
}

TEST_F(HadithQueries, LookUpsThatFindNothing) {
  EXPECT_FALSE(db_.getHadithById(123456));
  EXPECT_FALSE(db_.getHadithById(fixture::kHadithMissingBook));  // inner join on books
  EXPECT_FALSE(db_.getHadithByCollectionAndNumber(fixture::kBukhari, "77"));
}

TEST_F(HadithQueries, ByCollectionAndNumber) {
  struct Case {
    std::int64_t collection;
    const char* number;
    std::optional<std::int64_t> id;
    std::uint64_t statements;
  };
  const std::vector<Case> cases = {
      {1, "8", 3, 1},
      {1, "  8 ", 3, 1},
      {1, "\t8\n", 3, 1},
      {1, "\u00a08\u3000", 3, 1},  // no-break and ideographic spaces are whitespace too
      {1, "   ", std::nullopt, 0},
      {1, "", std::nullopt, 0},
      {2, "07", 6, 1},
      {2, "7", std::nullopt, 1},  // compared as text: the leading zero matters
      {2, "8", std::nullopt, 1},  // 8 is a Bukhari number
      {1, "8'; DROP TABLE hadiths; --", std::nullopt, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.number);
    std::optional<HadithRecord> found;
    EXPECT_EQ(statementsOf([&] { found = db_.getHadithByCollectionAndNumber(c.collection, c.number); }), c.statements);
    EXPECT_EQ(found ? std::optional<std::int64_t>(found->id) : std::nullopt, c.id);
  }
}

TEST_F(HadithQueries, BookPages) {
  struct Case {
    std::int64_t offset;
    std::size_t count;
    std::int64_t firstId;
  };
  for (const Case c : {Case{0, 60, 101}, Case{60, 30, 161}, Case{89, 1, 190}, Case{90, 0, 0}, Case{1000, 0, 0}}) {
    SCOPED_TRACE(c.offset);
    const auto page = db_.getHadithsByBook(fixture::kPrayerBook, c.offset);
    ASSERT_EQ(page.size(), c.count);
    for (std::size_t i = 0; i < page.size(); ++i) EXPECT_EQ(page[i].id, c.firstId + static_cast<std::int64_t>(i));
  }
  EXPECT_EQ(idsOf(db_.getHadithsByBook(1, 0)), (std::vector<std::int64_t>{1, 2}));
  EXPECT_TRUE(db_.getHadithsByBook(99, 0).empty());  // the book without a row
}

TEST_F(HadithQueries, ByIdsOrdersByCollectionThenReadingOrderOnce) {
  EXPECT_EQ(idsOf(db_.getHadithsByIds({30, 5, 30})), (std::vector<std::int64_t>{30, 5}));
  EXPECT_EQ(idsOf(db_.getHadithsByIds({5, 999999, 201, 2, 1})), (std::vector<std::int64_t>{1, 2, 201, 5}));
  EXPECT_EQ(statementsOf([&] { EXPECT_TRUE(db_.getHadithsByIds({}).empty()); }), 0u);
  EXPECT_TRUE(db_.getHadithsByIds({fixture::kHadithMissingBook}).empty());
}

TEST_F(HadithQueries, ByIdsTakesAnyNumberOfIds) {
  // Far more ids than one statement may bind: every real hadith among 70,000 ids, shuffled,
  // repeated, mixed with ids that have no row.
  std::vector<std::int64_t> ids(70000);
  std::iota(ids.begin(), ids.end(), -1000);
  ids.insert(ids.end(), {30, 5, 30, 1});
  std::shuffle(ids.begin(), ids.end(), std::mt19937(7));

  std::vector<HadithRecord> all;
  const auto statements = statementsOf([&] { all = db_.getHadithsByIds(ids); });
  EXPECT_GE(statements, 2u);

  // Every joinable hadith once, in the order one statement would give.
  std::map<std::int64_t, std::pair<std::int64_t, std::int64_t>> keys;
  auto raw = sqlite::Connection::openReadOnly(testsupport::fixturePath());
  auto stmt = raw.prepare(
      "SELECT h.id AS id, h.collection_id AS c, h.hadith_order AS o FROM hadiths h "
      "JOIN books b ON b.id = h.book_id JOIN collections c ON c.id = h.collection_id");
  while (stmt.step()) keys[stmt.getInt("id")] = {stmt.getInt("c"), stmt.getInt("o")};
  ASSERT_EQ(all.size(), keys.size());
  std::set<std::int64_t> seen;
  for (std::size_t i = 0; i < all.size(); ++i) {
    EXPECT_TRUE(seen.insert(all[i].id).second) << all[i].id;
    ASSERT_TRUE(keys.count(all[i].id));
    if (i > 0) {
      EXPECT_LE(keys[all[i - 1].id], keys[all[i].id]) << i;
    }
  }
}

TEST_F(HadithQueries, AdjacentHadithFollowsTheCollectionsReadingOrder) {
  struct Case {
    std::int64_t from;
    int step;
    std::optional<std::int64_t> to;
  };
  const std::vector<Case> cases = {
      {1, +1, 2},   {2, -1, 1},   {1, -1, std::nullopt},  // the first hadith has nothing before it
      {2, +1, 3},                                          // across the end of a book
      {30, +1, 101}, {101, -1, 30},                         // into the next book and back
      {4, +1, 6},   {6, +1, 201},                          // Muslim: its own order, not Bukhari's
      {40, +1, std::nullopt},                               // the last of its collection
      {424242, +1, std::nullopt},                           // an unknown id
      {5, 0, 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.from) + " step " + std::to_string(c.step));
    const auto found = db_.getAdjacentHadith(c.from, c.step);
    EXPECT_EQ(found ? std::optional<std::int64_t>(found->id) : std::nullopt, c.to);
  }
}

TEST_F(HadithQueries, CollectionsAndBooks) {
  const auto collections = db_.getCollections();
  ASSERT_EQ(collections.size(), 5u);
  EXPECT_EQ(collections[0].id, 1);
  EXPECT_TRUE(collections[0].hasFullIsnad);
  EXPECT_EQ(collections[0].authorDeathHijri, 256);
  EXPECT_EQ(collections[0].bookCount, 3);
  EXPECT_FALSE(collections[2].hasFullIsnad);  // stored as 2
  EXPECT_FALSE(collections[2].authorDeathHijri);
  // Slugs, and which collections have named verdicts (the search's grade filter needs it).
  std::vector<std::pair<std::string, bool>> graded;
  for (const auto& c : collections) graded.emplace_back(c.slug, c.hasGrades);
  EXPECT_EQ(graded, (std::vector<std::pair<std::string, bool>>{
                        {"bukhari", false}, {"muslim", false}, {"riyad", false}, {"abudawud", true}, {"tirmidhi", true}}));

  const auto books = db_.getBooks(fixture::kBukhari);
  ASSERT_EQ(books.size(), 3u);
  EXPECT_EQ(books[0].bookNumber, 1);
  EXPECT_EQ(books[2].id, fixture::kPrayerBook);
  EXPECT_EQ(books[2].firstHadithNumber, "1001");
  const auto riyad = db_.getBooks(fixture::kRiyad);
  ASSERT_EQ(riyad.size(), 1u);
  EXPECT_FALSE(riyad[0].firstHadithNumber);
  EXPECT_FALSE(riyad[0].lastHadithNumber);
  EXPECT_TRUE(db_.getBooks(42).empty());
}


// The lists written with the database stand for ranking every match: a search served from them
// returns what the full statement returns, in the same order, in every scope; a listed hadith
// whose row is gone sends the search the ordinary way.
class RankedLists : public ::testing::Test {
 protected:
  static std::vector<std::int64_t> fullRanking(const sqlite::Connection& db, const std::string& query,
                                               std::optional<std::int64_t> collection) {
    auto stmt = db.prepare(std::string("SELECT h.id AS id FROM hadiths_fts f JOIN hadiths h ON h.id = f.rowid"
                                       " JOIN collections c ON c.id = h.collection_id JOIN books b ON b.id = h.book_id"
                                       " WHERE hadiths_fts MATCH ?1 AND (?2 IS NULL OR h.collection_id = ?2)"
                                       " ORDER BY ") +
                           kHadithRankExpr + ", h.id LIMIT 60");
    stmt.bindAll(buildSafeFtsQuery(query, true), collection);
    std::vector<std::int64_t> ids;
    while (stmt.step()) ids.push_back(stmt.getInt("id"));
    return ids;
  }
  static std::int64_t listedRows(const sqlite::Connection& db, const std::string& query, std::int64_t scope) {
    auto stmt = db.prepare("SELECT count(*) AS n FROM hadith_ranked_lists WHERE phrase = ? AND collection_id = ?");
    stmt.bindAll(buildSafeFtsQuery(query, true), scope);
    return stmt.step() ? stmt.getInt("n") : 0;
  }
  // Lists for anything matching three hadiths, so the small fixture has single words, pairs
  // and per-collection lists, some of them shorter than a page.
  static RankedListStats writeLists(const std::filesystem::path& path) {
    auto db = sqlite::Connection::openReadWrite(path);
    RankedListLimits limits;
    limits.minMatches = 3;
    limits.minPairMatches = 3;
    return writeRankedLists(db.handle(), limits);
  }
  testsupport::TempDir dir_;
};

TEST_F(RankedLists, ServedSearchesRankAsEveryMatchRanked) {
  const auto path = testsupport::mutatedFixture(dir_, "SELECT 1;");
  const RankedListStats stats = writeLists(path);
  EXPECT_GT(stats.lastWords, 0u);
  EXPECT_GT(stats.pairs, 0u);
  auto raw = sqlite::Connection::openReadOnly(path);
  auto db = NurvelDatabase::openAtPath(path);
  struct Case {
    const char* query;
    std::optional<std::int64_t> collection;
  };
  const std::vector<Case> cases = {
      {"الصلاة", std::nullopt}, {"الصلاة", fixture::kBukhari}, {"الصلاة", fixture::kMuslim},
      {"الصل", std::nullopt},   {"رسول الله", std::nullopt},     {"رسول الله", fixture::kBukhari},
      {"حدثنا", std::nullopt},   {"عن", fixture::kRiyad},         {"قال رسول", std::nullopt},
  };
  int listed = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.query) + " in " + std::to_string(c.collection.value_or(0)));
    const auto expected = fullRanking(raw, c.query, c.collection);
    listed += listedRows(raw, c.query, c.collection.value_or(0)) > 0;
    EXPECT_EQ(idsOf(db.searchHadiths(c.query, c.collection)), expected);
  }
  EXPECT_GE(listed, 6);  // most cases are served from a list, not all by the ordinary way
}

TEST_F(RankedLists, SearchesReadTheirListOnlyWhereItHolds) {
  const auto path = testsupport::mutatedFixture(dir_, "SELECT 1;");
  writeLists(path);
  const std::string phrase = buildSafeFtsQuery("الصلاة", true);
  {
    // Turned upside down, the list shows that the search reads it.
    auto rw = sqlite::Connection::openReadWrite(path);
    rw.exec("UPDATE hadith_ranked_lists SET position = -position WHERE phrase = '" + phrase + "'");
  }
  auto raw = sqlite::Connection::openReadOnly(path);
  auto db = NurvelDatabase::openAtPath(path);
  auto ranked = fullRanking(raw, "الصلاة", std::nullopt);
  ASSERT_EQ(ranked.size(), 60u);
  auto listed = idsOf(db.searchHadiths("الصلاة"));
  ASSERT_EQ(listed.size(), 60u);
  EXPECT_EQ(std::vector<std::int64_t>(listed.rbegin(), listed.rend()), ranked);
  // The search section asks the finder, which must read the same list.
  std::vector<std::int64_t> found;
  for (const FoundHadith& f : db.findHadiths("الصلاة")) found.push_back(f.hadith.id);
  EXPECT_EQ(found, listed);

  // A listed hadith without its row: the ordinary search, which leaves that match out.
  testsupport::TempDir other;
  const auto damaged = testsupport::mutatedFixture(other, "DELETE FROM hadiths WHERE id = " + std::to_string(ranked[0]) + ";");
  writeLists(damaged);  // the index still holds the deleted hadith, so its list names it
  auto broken = NurvelDatabase::openAtPath(damaged);
  const auto shown = idsOf(broken.searchHadiths("الصلاة"));
  EXPECT_EQ(shown.size(), 60u);
  EXPECT_EQ(std::count(shown.begin(), shown.end(), ranked[0]), 0);
}
}  // namespace
}  // namespace nurvel

namespace nurvel {
namespace {

class HadithQueryInterrupt : public testsupport::FixtureQueryTest {};

// A check that says "stop" ends the statement with SQLite's interrupt error, whatever runs;
// cleared, the same connection answers as before.
TEST_F(HadithQueryInterrupt, CheckStopsTheRunningStatement) {
  const auto before = db_.searchHadiths("الصلاة");
  ASSERT_FALSE(before.empty());
  int asked = 0;
  db_.setInterruptCheck([&asked]() { return ++asked > 0; });
  try {
    db_.searchHadiths("الصلاة");
    ADD_FAILURE() << "the search ran to its end";
  } catch (const sqlite::Error& e) {
    EXPECT_EQ(e.code() & 0xff, 9 /* SQLITE_INTERRUPT */) << e.what();
  }
  EXPECT_GT(asked, 0);
  db_.setInterruptCheck({});
  EXPECT_EQ(idsOf(db_.searchHadiths("الصلاة")), idsOf(before));
}


// A last word of one or two letters ranks the first matches of the index only; where they are
// all of the matches (the fixture is far below the bound) the order is bm25's over every match.
TEST_F(HadithQueryInterrupt, ShortLastWordRanksLikeFullRankingBelowTheBound) {
  auto raw = sqlite::Connection::openReadOnly(testsupport::fixturePath());
  auto full = raw.prepare(
      "SELECT h.id AS id FROM hadiths_fts f JOIN hadiths h ON h.id = f.rowid JOIN books b ON b.id = h.book_id "
      "WHERE hadiths_fts MATCH ? ORDER BY bm25(hadiths_fts, 10.0, 1.0) LIMIT 60");
  for (const char* q : {"ال", "صل", "قال ال", "و", "الصلاة ا"}) {
    SCOPED_TRACE(q);
    full.reset();
    full.bindAll(buildSafeFtsQuery(q, true));
    std::vector<std::int64_t> expected;
    while (full.step()) expected.push_back(full.getInt("id"));
    if (expected.empty()) continue;  // the exact retry decides then, as for any query
    EXPECT_EQ(idsOf(db_.searchHadiths(q)), expected);
  }
}

}  // namespace
}  // namespace nurvel
