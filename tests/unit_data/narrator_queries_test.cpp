// Narrator queries and the isnad tree reader on the fixture database.
#include <gtest/gtest.h>

#include <string>

#include "data/nurvel_db.h"
#include "support.h"

namespace nurvel {
namespace {

using testsupport::TempDir;

// Reduces records to their ids in order, so one comparison checks both which records came back and
// their order; it needs only an `id` member.
template <typename T>
std::vector<std::int64_t> idsOf(const std::vector<T>& records) {
  std::vector<std::int64_t> ids;
  for (const auto& r : records) ids.push_back(r.id);
  return ids;
}

// Tests in this suite read `db_` from the shared fixture base, so the ids and counts below are
// those of the fixture database.
class NarratorQueries : public testsupport::FixtureQueryTest {};

TEST_F(NarratorQueries, WithoutSearchableTextTheMostProlificComeFirst) {
  const auto all = db_.searchNarrators("");
  // The empty search returns exactly 100 narrators; ASSERT stops here so the pairwise loop never
  // runs on a short list.
  ASSERT_EQ(all.size(), 100u);
  for (std::size_t i = 1; i < all.size(); ++i) {
    const auto& a = all[i - 1];
    const auto& b = all[i];
    // Each adjacent pair must be ordered by total hadith count, highest first, with ties broken by
    // ascending id.
    EXPECT_TRUE(a.hadithCountTotal > b.hadithCountTotal || (a.hadithCountTotal == b.hadithCountTotal && a.id < b.id))
        << a.id << " before " << b.id;
  }
  // Narrator 8 leads with 9000 hadiths; the same id is the prophet node of the tree read below.
  EXPECT_EQ(all[0].id, 8);  // 9000 hadiths
  // Text that normalizes to nothing behaves exactly like no text, and so does an empty tier.
  for (const char* query : {"abc", "؟!،", "   "}) {
    SCOPED_TRACE(query);
    // Latin letters, Arabic punctuation and spaces all normalize to nothing, so each must give the
    // same ids, in the same order, as the empty search.
    EXPECT_EQ(idsOf(db_.searchNarrators(query)), idsOf(all));
  }
  // An empty tier string counts as no filter, unlike "THIQAH" below, which matches no stored tier
  // because the comparison is exact.
  EXPECT_EQ(idsOf(db_.searchNarrators("", std::string())), idsOf(all));
}

TEST_F(NarratorQueries, TierFilter) {
  const auto thiqah = db_.searchNarrators("", std::string("thiqah"));
  EXPECT_EQ(thiqah.size(), 66u);  // 6 named and 60 generated
  for (const auto& n : thiqah) EXPECT_EQ(n.gradeTier, "thiqah");
  EXPECT_TRUE(db_.searchNarrators("", std::string("THIQAH")).empty());
  // Text and tier combine: 'عمر' alone finds 1, 12 and 4, and the sahabi filter drops 4 while
  // keeping the name-based order.
  EXPECT_EQ(idsOf(db_.searchNarrators("عمر", std::string("sahabi"))), (std::vector<std::int64_t>{1, 12}));
}

TEST_F(NarratorQueries, SearchPutsTheNameTypedFirst) {
  // عمر is 'Umar's name, the start of 'Imran's, and only the grandfather of Sufyan b. 'Uyayna
  // (b. Abi 'Imran): in that order, whatever their hadith counts (2000 for Sufyan).
  EXPECT_EQ(idsOf(db_.searchNarrators("عمر")), (std::vector<std::int64_t>{1, 12, 4}));
  // With or without the article.
  EXPECT_EQ(idsOf(db_.searchNarrators("الحميدي")), (std::vector<std::int64_t>{3}));
  EXPECT_EQ(idsOf(db_.searchNarrators("حميدي")), (std::vector<std::int64_t>{3}));
  // Kunya and other names are searchable too.
  EXPECT_EQ(idsOf(db_.searchNarrators("أبو حفص")), (std::vector<std::int64_t>{1}));
}

TEST_F(NarratorQueries, SearchStatementCounts) {
  struct Case {
    const char* query;
    std::uint64_t statements;
  };
  // A search with matches reads their names, then the rows shown.
  for (const Case c : {Case{"", 1}, Case{"xyz", 1}, Case{"ب", 1}, Case{"زززز", 2}, Case{"عمر", 2}}) {
    SCOPED_TRACE(c.query);
    // Empty or fully stripped text and the single letter cost one statement each, while "زززز" and
    // "عمر" cost two.
    EXPECT_EQ(statementsOf([&] { db_.searchNarrators(c.query); }), c.statements);
  }
}

TEST_F(NarratorQueries, NarratorById) {
  const auto umar = db_.getNarratorById(fixture::kUmar);
  ASSERT_TRUE(umar);
  EXPECT_EQ(umar->nameAr, "عمر بن الخطاب بن نفيل العدوي");
  EXPECT_EQ(umar->kunyaAr, "أبو حفص");
  EXPECT_EQ(umar->laqabAr, "الفاروق");
  // A missing birth year is an empty optional, and the death year is held as text, "23", not as a
  // number.
  EXPECT_FALSE(umar->birthHijri);
  EXPECT_EQ(umar->deathHijri, "23");
  EXPECT_EQ(umar->hadithCountTotal, 500);
  EXPECT_EQ(umar->hadithCountRiyad, 20);
  // An unknown id gives an empty result rather than an error.
  EXPECT_FALSE(db_.getNarratorById(999));
  const auto odd = db_.getNarratorById(14);
  // Id 14 stores the tier capitalized; the record keeps it as stored, and the label table,
  // matching exactly, gives it the fallback label.
  EXPECT_EQ(odd->gradeTier, "Thiqah");
  EXPECT_EQ(gradeTierLabelAr(odd->gradeTier), "غير محدد");
}

TEST_F(NarratorQueries, NarratorHadiths) {
  // 90 Bukhari and 11 Muslim hadiths: the first 80 are all Bukhari, in reading order.
  const auto first = db_.getNarratorHadiths(fixture::kAbuHurayra);
  // Without a collection the result holds 80 of his 101 hadiths, all of them Bukhari, because
  // reading order puts that collection first.
  ASSERT_EQ(first.size(), 80u);
  for (const auto& h : first) EXPECT_EQ(h.collectionId, fixture::kBukhari);
  // Reading order is not id order: the first two are 30 and 101.
  EXPECT_EQ(first.front().id, 30);
  EXPECT_EQ(first[1].id, 101);

  // With a collection the list holds only that collection's hadiths, here all 11, starting at id
  // 6.
  const auto muslim = db_.getNarratorHadiths(fixture::kAbuHurayra, fixture::kMuslim);
  ASSERT_EQ(muslim.size(), 11u);
  EXPECT_EQ(muslim.front().id, 6);
  for (const auto& h : muslim) EXPECT_EQ(h.collectionId, fixture::kMuslim);
  // A collection in which the narrator has none gives an empty list, not an error.
  EXPECT_TRUE(db_.getNarratorHadiths(fixture::kAbuHurayra, fixture::kRiyad).empty());
  // NULL roles are accepted.
  EXPECT_EQ(idsOf(db_.getNarratorHadiths(17)), (std::vector<std::int64_t>{1}));
}

TEST_F(NarratorQueries, CountsPerCollection) {
  // Flattens each count to a tuple so whole lists compare at once, and gtest prints both sides on
  // a mismatch.
  auto counts = [](const std::vector<NarratorCollectionCount>& list) {
    std::vector<std::tuple<std::int64_t, std::string, std::int64_t>> out;
    for (const auto& c : list) out.emplace_back(c.collectionId, c.collectionSlug, c.hadithCount);
    return out;
  };
  using Row = std::tuple<std::int64_t, std::string, std::int64_t>;
  // Imran ibn Husayn stands in all five collections of the fixture.
  EXPECT_EQ(counts(db_.getNarratorCollectionCounts(12)),
            (std::vector<Row>{{1, "bukhari", 10}, {2, "muslim", 12}, {3, "riyad", 3}, {4, "abudawud", 7}, {5, "tirmidhi", 9}}));
  // Collections without any are left out; a narrator in none has no row.
  EXPECT_EQ(counts(db_.getNarratorCollectionCounts(fixture::kHumaydi)), (std::vector<Row>{{1, "bukhari", 75}}));
  EXPECT_TRUE(db_.getNarratorCollectionCounts(14).empty());
  // Rows carry the Arabic title too; index 3 is the fourth collection by id, Abu Dawud.
  EXPECT_EQ(db_.getNarratorCollectionCounts(12).at(3).collectionTitleAr, "سنن أبي داود");

  // A database whose table has no row for a narrator gives his three old columns.
  TempDir dir;
  // Deleting narrator 12's rows from a copy of the fixture forces the fallback: the result is then
  // Bukhari 10, Muslim 12 and Riyad 3, and Abu Dawud and Tirmidhi, present above, are gone.
  auto old = NurvelDatabase::openAtPath(
      testsupport::mutatedFixture(dir, "DELETE FROM narrator_collection_counts WHERE narrator_id = 12;"));
  EXPECT_EQ(counts(old.getNarratorCollectionCounts(12)),
            (std::vector<Row>{{1, "bukhari", 10}, {2, "muslim", 12}, {3, "riyad", 3}}));
  // The fallback still leaves out collections with no hadiths, so narrator 14 has no row there
  // either.
  EXPECT_TRUE(old.getNarratorCollectionCounts(14).empty());
}

TEST_F(NarratorQueries, TeachersAndStudents) {
  // Occurrence count first, then the teacher's hadith count.
  const auto teachers = db_.getNarratorTeachers(fixture::kHumaydi);
  // Sufyan (4) comes first with 9 occurrences, ahead of 2 and 1.
  EXPECT_EQ(idsOf(teachers), (std::vector<std::int64_t>{4, 2, 1}));
  EXPECT_EQ(teachers[0].displayNameAr, "سفيان بن عيينة");
  EXPECT_EQ(teachers[0].occurrenceCount, 9);

  const auto students = db_.getNarratorStudents(fixture::kAbuHurayra);
  // Abu Hurayra has exactly 40 students here, ids 1000 to 1039, and the first has 100 occurrences.
  ASSERT_EQ(students.size(), 40u);
  EXPECT_EQ(students.front().id, 1000);
  EXPECT_EQ(students.front().occurrenceCount, 100);
  EXPECT_EQ(students.back().id, 1039);
  // His only teacher is narrator 8, the one with the most hadiths.
  EXPECT_EQ(idsOf(db_.getNarratorTeachers(fixture::kAbuHurayra)), (std::vector<std::int64_t>{8}));
  EXPECT_TRUE(db_.getNarratorStudents(999).empty());
}

// ---- isnad trees ----

TEST_F(NarratorQueries, TreeReadsEveryRule) {
  const auto tree = db_.getIsnadTree(fixture::kHadithNiyyat);
  ASSERT_TRUE(tree);
  EXPECT_EQ(tree->hadithId, 1);
  // The three counts come from the row, not from the parsed nodes: the tree read in the next test
  // has no nodes, yet it keeps nodeCount 5.
  EXPECT_EQ(tree->nodeCount, 6);
  EXPECT_EQ(tree->chainCount, 1);
  EXPECT_EQ(tree->maxDepth, 5);

  // Mirrors each node's fields under their short names; nid is optional because a node may have
  // none.
  struct NodeCase {
    const char* id;
    std::optional<std::int64_t> nid;
    const char* lbl;
    const char* t;
    std::int64_t l;
    double x;
    double y;
  };
  const std::vector<NodeCase> nodes = {
      {"a", 8, "النبي ﷺ", "prophet", 0, 0.5, 0.0},                  // cache wins over "lbl"/"t"
      {"b", 1, "عمر بن الخطاب", "sahabi", 1, 0.5, 0.2},              // "nid" 1.0
      {"c", 17, "علقمة بن وقاص", "thiqah", 2, 0.5, 0.4},             // "nid" 17.9 truncated
      {"d", 4040, "راو غير معروف", "saduq", 3, 0.25, 0.6},          // unknown narrator keeps its own
      {"e", std::nullopt, "", "unknown", 4, 0.75, 0.8},             // nothing but its place
      {"f", std::nullopt, "البخاري", "compiler", 5, 0.5, 1.0},      // "nid" null
  };
  // Nodes keep the order they have in the JSON, so the i-th expected row is matched with the i-th
  // node.
  ASSERT_EQ(tree->nodes.size(), nodes.size());
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    SCOPED_TRACE(nodes[i].id);
    const auto& n = tree->nodes[i];
    EXPECT_EQ(n.id, nodes[i].id);
    // An optional compares directly: a present id must be equal, and an absent one must be absent.
    EXPECT_EQ(n.nid, nodes[i].nid);
    EXPECT_EQ(n.lbl, nodes[i].lbl);
    EXPECT_EQ(n.t, nodes[i].t);
    EXPECT_EQ(n.l, nodes[i].l);
    // DOUBLE_EQ accepts values within four ULPs, so coordinates parsed from text, such as 0.2,
    // match the literals.
    EXPECT_DOUBLE_EQ(n.x, nodes[i].x);
    EXPECT_DOUBLE_EQ(n.y, nodes[i].y);
  }
  // All six stored edges come back in order.
  ASSERT_EQ(tree->edges.size(), 6u);
  EXPECT_EQ(tree->edges[0].r, "سمعت");
  EXPECT_EQ(tree->edges[1].r, "");  // no "r"
  EXPECT_EQ(tree->edges[2].r, "");  // "r" null
  EXPECT_EQ(tree->edges[5].t, "zz");  // an edge to a missing node stays
}

TEST_F(NarratorQueries, TreesWithoutNodesOrEdges) {
  // A "{}" tree is valid: missing "nodes" and "edges" members read as empty lists, not as errors.
  const auto empty = db_.getIsnadTree(fixture::kHadithNoCompanion);  // "{}"
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->nodes.empty());
  EXPECT_TRUE(empty->edges.empty());
  EXPECT_EQ(empty->nodeCount, 5);
  EXPECT_EQ(empty->chainCount, 2);
  EXPECT_EQ(empty->maxDepth, 4);

  // Hadith 5 stores null nodes, which read as empty, while its one edge is still kept.
  const auto nullNodes = db_.getIsnadTree(5);
  ASSERT_TRUE(nullNodes);
  EXPECT_TRUE(nullNodes->nodes.empty());
  EXPECT_EQ(nullNodes->edges.size(), 1u);

  // Hadith 3 has no tree: the call returns an empty result after one statement.
  EXPECT_EQ(statementsOf([&] { EXPECT_FALSE(db_.getIsnadTree(3)); }), 1u);
}

// Each broken JSON is stored under its own hadith id, 9000 plus its index, in one copy of the
// fixture and then read back; every read must throw IsnadTreeFormatError naming both the fault and
// the hadith.
TEST(IsnadTreeFormat, BrokenTreesFailWithWhatIsWrong) {
  struct Case {
    const char* json;
    const char* fragment;
  };
  // A valid node to build broken variants from.
  const std::vector<Case> cases = {
      {"{\"nodes\": [", "not valid JSON"},
      {"", "not valid JSON"},
      {"[]", "not a JSON object"},
      {"\"text\"", "not a JSON object"},
      {"{\"nodes\": {}}", "\"nodes\" is not an array"},
      {"{\"edges\": 3}", "\"edges\" is not an array"},
      {"{\"nodes\": [5]}", "node 0 is not an object"},
      {"{\"nodes\": [{\"l\": 0, \"x\": 0, \"y\": 0}]}", "node 0 has no \"id\" member"},
      {"{\"nodes\": [{\"id\": 7, \"l\": 0, \"x\": 0, \"y\": 0}]}", "\"id\" is not a string"},
      {"{\"nodes\": [{\"id\": \"a\", \"x\": 0, \"y\": 0}]}", "has no \"l\" member"},
      {"{\"nodes\": [{\"id\": \"a\", \"l\": \"3\", \"x\": 0, \"y\": 0}]}", "\"l\" is not a number"},
      {"{\"nodes\": [{\"id\": \"a\", \"l\": 0, \"y\": 0}]}", "has no \"x\" member"},
      {"{\"nodes\": [{\"id\": \"a\", \"l\": 0, \"x\": null, \"y\": 0}]}", "has no \"x\" member"},
      {"{\"nodes\": [{\"id\": \"a\", \"l\": 0, \"x\": 0}]}", "has no \"y\" member"},
      {"{\"nodes\": [{\"id\": \"a\", \"l\": 0, \"x\": 0, \"y\": true}]}", "\"y\" is not a number"},
      {"{\"nodes\": [{\"id\": \"a\", \"nid\": \"12\", \"l\": 0, \"x\": 0, \"y\": 0}]}", "\"nid\" is not a number"},
      {"{\"nodes\": [{\"id\": \"a\", \"nid\": 1e300, \"l\": 0, \"x\": 0, \"y\": 0}]}", "\"nid\" is out of range"},
      {"{\"nodes\": [{\"id\": \"a\", \"lbl\": 5, \"l\": 0, \"x\": 0, \"y\": 0}]}", "\"lbl\" is not a string"},
      {"{\"nodes\": [{\"id\": \"a\", \"t\": [], \"l\": 0, \"x\": 0, \"y\": 0}]}", "\"t\" is not a string"},
      {"{\"nodes\": [{\"id\": \"a\", \"l\": 0, \"x\": 0, \"y\": 0}, 1]}", "node 1 is not an object"},
      {"{\"edges\": [\"a\"]}", "edge 0 is not an object"},
      {"{\"edges\": [{\"t\": \"b\"}]}", "edge 0 has no \"f\" member"},
      {"{\"edges\": [{\"f\": \"a\", \"t\": 2}]}", "\"t\" is not a string"},
      {"{\"edges\": [{\"f\": \"a\"}]}", "has no \"t\" member"},
      {"{\"edges\": [{\"f\": \"a\", \"t\": \"b\", \"r\": 1}]}", "\"r\" is not a string"},
      // Numbers past a double's range: the JSON library refuses them with an exception of its own.
      {"{\"nodes\": [{\"id\": \"a\", \"l\": 0, \"x\": 1e309, \"y\": 0}]}", "not valid JSON"},
      {"{\"nodes\": [{\"id\": \"a\", \"l\": 0, \"x\": 0, \"y\": -1e400}]}", "not valid JSON"},
      {"{\"nodes\": [{\"id\": \"a\", \"nid\": 1e400, \"l\": 0, \"x\": 0, \"y\": 0}]}", "not valid JSON"},
  };
  TempDir dir;
  // The tree table is emptied first, so it holds only the rows inserted here.
  std::string sql = "DELETE FROM hadith_isnad_trees;";
  for (std::size_t i = 0; i < cases.size(); ++i) {
    std::string json = cases[i].json;
    std::string quoted;
    // Doubles each single quote so the JSON stays one SQL string literal; for example, a'b goes in
    // as a''b.
    for (char ch : json) quoted += ch == '\'' ? std::string("''") : std::string(1, ch);
    // The three 1s fill the columns between the hadith id and the JSON.
    sql += "INSERT INTO hadith_isnad_trees VALUES (" + std::to_string(9000 + i) + ", 1, 1, 1, '" + quoted + "');";
  }
  auto db = NurvelDatabase::openAtPath(testsupport::mutatedFixture(dir, sql));
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].json);
    try {
      // A call that returns counts as a failure; any other exception type escapes the try and
      // fails the test as well.
      db.getIsnadTree(static_cast<std::int64_t>(9000 + i));
      ADD_FAILURE() << "no error";
    } catch (const IsnadTreeFormatError& e) {
      const std::string message = e.what();
      EXPECT_NE(message.find(cases[i].fragment), std::string::npos) << message;
      // The message must name the hadith, for example "hadith 9002" for the third case.
      EXPECT_NE(message.find("hadith " + std::to_string(9000 + i)), std::string::npos) << message;
    }
  }
}

TEST(IsnadTreeFormat, StoredLabelsOfKnownNarratorsAreNotRead) {
  // With a cached narrator, "lbl" and "t" are not read, so odd types there do no harm.
  TempDir dir;
  // Narrator 12 is known, so his cached name and tier replace the number in "lbl" and the false in
  // "t".
  auto db = NurvelDatabase::openAtPath(testsupport::mutatedFixture(
      dir,
      "INSERT INTO hadith_isnad_trees VALUES (9100, 1, 1, 0, "
      "'{\"nodes\": [{\"id\": \"a\", \"nid\": 12, \"lbl\": 5, \"t\": false, \"l\": 0, \"x\": 0, \"y\": 0}]}');"));
  const auto tree = db.getIsnadTree(9100);
  ASSERT_TRUE(tree);
  EXPECT_EQ(tree->nodes[0].lbl, "عمران بن حصين");
  EXPECT_EQ(tree->nodes[0].t, "sahabi");
}

}  // namespace
}  // namespace nurvel
