#include "data/hadith_queries.h"

#include <algorithm>
#include <tuple>
#include <unordered_set>

#include "core/arabic_norm.h"
#include "data/ranked_lists.h"

namespace nurvel {

const char* const kHadithSelect =
    "SELECT h.id AS id, h.collection_id AS collection_id, c.slug AS collection_slug, "
    "c.title_ar AS collection_title_ar, h.book_id AS book_id, b.title_ar AS book_title_ar, "
    "h.hadith_number AS hadith_number, h.hadith_order AS hadith_order, h.sanad_ar AS sanad_ar, "
    "h.matn_ar AS matn_ar, h.has_tashkil AS has_tashkil, h.primary_companion_id AS primary_companion_id, "
    "h.source_citation_ar AS source_citation_ar, h.linked_sahih_hadith_id AS linked_sahih_hadith_id, "
    "h.bab_ar AS bab_ar, g.scholar_ar AS grade_scholar_ar, g.scholar_source AS grade_scholar_source, "
    "g.grade_ar AS grade_ar, g.grade_source AS grade_source, g.grade_class AS grade_class, "
    // treeHadithIdFor's rule: the linked sahih hadith's tree, else the hadith's own where its
    // collection keeps full chains. One primary-key probe per row; no tree is decoded here.
    "EXISTS (SELECT 1 FROM hadith_isnad_trees t WHERE t.hadith_id = CASE"
    " WHEN h.linked_sahih_hadith_id IS NOT NULL THEN h.linked_sahih_hadith_id"
    " WHEN c.has_full_isnad = 1 THEN h.id END) AS has_tree";

// The lead verdict comes with the row: one primary-key look-up per hadith, where a query per
// card would cost a statement for each.
const char* const kHadithJoins =
    " JOIN collections c ON c.id = h.collection_id JOIN books b ON b.id = h.book_id"
    " LEFT JOIN hadith_grades g ON g.hadith_id = h.id AND g.scholar_order = 0";

namespace {

// SQLite's own default cap on bound parameters; a few distributions raise it, but an IN list
// that long is already far beyond any real bookmark list, so chunking at this size keeps the
// behaviour the same everywhere.
constexpr int kMaxIdsPerStatement = 32766;

bool endsWithStar(const std::string& expression) { return !expression.empty() && expression.back() == '*'; }

// For a list of hadith ids (a ranked subquery, a stored list) as r: whether each one's hadith,
// collection and book rows were all found, and the outer joins that tell it.
constexpr const char* kJoinedComplete =
    ", (h.id IS NOT NULL AND c.id IS NOT NULL AND b.id IS NOT NULL) AS joined_complete";
std::string outerJoinsOn(const char* idColumn) {
  return std::string(" LEFT JOIN hadiths h ON h.id = ") + idColumn +
         " LEFT JOIN collections c ON c.id = h.collection_id LEFT JOIN books b ON b.id = h.book_id"
         " LEFT JOIN hadith_grades g ON g.hadith_id = h.id AND g.scholar_order = 0";
}

}  // namespace

HadithRecord mapHadithRow(const sqlite::Statement& row, const NarratorSummaries& narrators) {
  HadithRecord r;
  r.primaryCompanionId = row.getOptionalInt("primary_companion_id");
  if (r.primaryCompanionId) {
    auto it = narrators.find(*r.primaryCompanionId);
    if (it != narrators.end()) r.primaryCompanionNameAr = it->second.displayNameAr;
  }
  r.id = row.getInt("id");
  r.collectionId = row.getInt("collection_id");
  r.collectionSlug = row.getText("collection_slug");
  r.collectionTitleAr = row.getText("collection_title_ar");
  row.getInt("book_id");
  r.bookTitleAr = row.getText("book_title_ar");
  r.hadithNumber = row.getText("hadith_number");
  row.getInt("hadith_order");
  r.sanadAr = row.getText("sanad_ar");
  r.matnAr = row.getText("matn_ar");
  row.getInt("has_tashkil");
  r.sourceCitationAr = row.getOptionalText("source_citation_ar");
  r.linkedSahihHadithId = row.getOptionalInt("linked_sahih_hadith_id");
  r.babAr = row.getOptionalText("bab_ar");
  if (auto scholar = row.getOptionalText("grade_scholar_ar")) {
    HadithGrade grade;
    grade.scholarAr = std::move(*scholar);
    grade.scholarSource = row.getOptionalText("grade_scholar_source").value_or("");
    grade.gradeAr = row.getOptionalText("grade_ar").value_or("");
    grade.gradeSource = row.getOptionalText("grade_source").value_or("");
    grade.gradeClass = row.getOptionalText("grade_class").value_or("");
    r.leadGrade = std::move(grade);
  }
  r.hasTree = row.getInt("has_tree") != 0;
  if (row.hasColumn("narrator_role")) row.getOptionalText("narrator_role");
  return r;
}

std::vector<HadithRecord> HadithQueries::readAll(sqlite::Statement& stmt) const {
  std::vector<HadithRecord> out;
  while (stmt.step()) out.push_back(mapHadithRow(stmt, narrators_));
  return out;
}

std::vector<HadithRecord> HadithQueries::executeFts(const std::string& expression,
                                                    std::optional<std::int64_t> collectionId,
                                                    const std::optional<std::string>& gradeClass) {
  if (!gradeClass) {
    if (auto listed = fromRankedList(expression, collectionId.value_or(0))) return std::move(*listed);
  }
  if (rankedWithinCandidates(expression)) return executeShortFts(expression, collectionId, gradeClass);
  // Without a collection filter the 60 best matches are ranked inside the full-text index
  // first and only those are joined with their hadith, collection and book rows. Joining every
  // match before ranking (the plain form below) reads the whole row of each of thousands of
  // matches for a frequent word and costs two to four times as much. The outer joins show
  // whether a ranked match lacks one of its rows; the plain form never returns such a match, so
  // in that case (a damaged database only) the plain form is run to give exactly its result.
  // A filter must apply before the 60 are taken: the collection filter needs the hadith rows,
  // so it takes the plain form; the grade filter joins only the small verdict rows inside.
  if (!collectionId) {
    auto ranked = cache_.prepare(
        QueryText(std::string(kHadithSelect) + kJoinedComplete + " FROM (SELECT f.rowid AS rid, " + kHadithRankExpr +
                  " AS score FROM hadiths_fts f")
            .addIf(gradeClass,
                   " JOIN hadith_grades y ON y.hadith_id = f.rowid AND y.scholar_order = 0 AND y.grade_class = ?")
            .add(" WHERE hadiths_fts MATCH ? ORDER BY score, rid LIMIT ?) r" + outerJoinsOn("r.rid") +
                     " ORDER BY r.score, r.rid",
                 expression, kSearchLimit));
    if (auto rows = readComplete(ranked)) return std::move(*rows);
  }
  auto stmt = cache_.prepare(QueryText(std::string(kHadithSelect) + " FROM hadiths_fts f JOIN hadiths h ON h.id = f.rowid" +
                                       kHadithJoins + " WHERE hadiths_fts MATCH ?")
                                 .add("", expression)
                                 .addIf(collectionId, " AND h.collection_id = ?")
                                 .addIf(gradeClass, " AND g.grade_class = ?")
                                 .add(std::string(" ORDER BY ") + kHadithRankExpr + ", h.id LIMIT ?", kSearchLimit));
  return readAll(stmt);
}

bool HadithQueries::rankedWithinCandidates(const std::string& expression) {
  const std::size_t space = expression.rfind(' ');
  std::string last = expression.substr(space == std::string::npos ? 0 : space + 1);
  if (endsWithStar(last)) last.pop_back();
  return utf16Length(last) < kFullRankingMinLetters;
}

std::vector<HadithRecord> HadithQueries::executeShortFts(const std::string& expression,
                                                         std::optional<std::int64_t> collectionId,
                                                         const std::optional<std::string>& gradeClass) {
  // A last word of one or two letters is what the field holds while a word is being typed;
  // as a prefix it matches most hadiths, and ranking every match costs in proportion to the
  // collection (a second per keystroke at sixteen times the present size). Such a query ranks
  // the first matches in the index's order, a bounded set, so it costs the same at any size;
  // from the third letter on every match is ranked again.
  auto stmt = cache_.prepare(
      QueryText(std::string(kHadithSelect) +
                " FROM (SELECT rid, score FROM (SELECT f.rowid AS rid, " + kHadithRankExpr + " AS score"
                " FROM hadiths_fts f")
          .add(collectionId ? " JOIN hadiths x ON x.id = f.rowid" : "")
          .add(gradeClass ? " JOIN hadith_grades y ON y.hadith_id = f.rowid AND y.scholar_order = 0" : "")
          .add(" WHERE hadiths_fts MATCH ?", expression)
          .addIf(collectionId, " AND x.collection_id = ?")
          .addIf(gradeClass, " AND y.grade_class = ?")
          .add(" LIMIT ?) ORDER BY score, rid LIMIT ?) r JOIN hadiths h ON h.id = r.rid", kShortQueryCandidates, kSearchLimit)
          .add(std::string(kHadithJoins) + " ORDER BY r.score, r.rid"));
  return readAll(stmt);
}

std::optional<std::vector<HadithRecord>> HadithQueries::fromRankedList(const std::string& expression,
                                                                      std::int64_t scope) {
  if (!rankedLists_) return std::nullopt;
  // The list was ranked by the same statement over the same index when the file was built, so
  // it is what ranking every match would return now. A hadith row missing under it (a damaged
  // file) sends the search the ordinary way, which leaves such a match out.
  auto stmt = cache_.prepare(
      QueryText(std::string(kHadithSelect) + kJoinedComplete + " FROM hadith_ranked_lists r" +
                outerJoinsOn("r.hadith_id"))
          .add(" WHERE r.phrase = ? AND r.collection_id = ? ORDER BY r.position LIMIT ?", expression, scope,
               kSearchLimit));
  auto rows = readComplete(stmt);
  if (rows && rows->empty()) return std::nullopt;
  return rows;
}

std::optional<std::vector<HadithRecord>> HadithQueries::readComplete(sqlite::Statement& stmt) const {
  std::vector<HadithRecord> out;
  while (stmt.step()) {
    if (stmt.getInt("joined_complete") == 0) return std::nullopt;
    out.push_back(mapHadithRow(stmt, narrators_));
  }
  return out;
}

std::vector<HadithRecord> HadithQueries::search(const std::string& query, std::optional<std::int64_t> collectionId,
                                                const std::optional<std::string>& gradeClass) {
  const std::string first = buildSafeFtsQuery(query, true);
  if (first.empty()) return {};
  auto rows = executeFts(first, collectionId, gradeClass);
  if (rows.empty() && endsWithStar(first)) {
    const std::string exact = buildSafeFtsQuery(query, false);
    if (!exact.empty()) rows = executeFts(exact, collectionId, gradeClass);
  }
  return rows;
}

std::vector<HadithRecord> HadithQueries::byBook(std::int64_t bookId, std::int64_t offset) {
  auto stmt = cache_.prepare(QueryText(std::string(kHadithSelect) + " FROM hadiths h" + kHadithJoins)
                                 .add(" WHERE h.book_id = ? ORDER BY h.hadith_order ASC LIMIT ? OFFSET ?", bookId,
                                      kBookPageSize, offset));
  return readAll(stmt);
}

std::optional<HadithRecord> HadithQueries::byId(std::int64_t id) {
  auto stmt = cache_.prepare(
      QueryText(std::string(kHadithSelect) + " FROM hadiths h" + kHadithJoins).add(" WHERE h.id = ? LIMIT 1", id));
  if (!stmt.step()) return std::nullopt;
  return mapHadithRow(stmt, narrators_);
}

std::optional<HadithRecord> HadithQueries::adjacent(std::int64_t id, int step) {
  if (step == 0) return byId(id);
  // Reading order runs across the books of a collection, so the neighbour of a book's last
  // hadith is the first one of the next book.
  const bool forward = step > 0;
  auto stmt = cache_.prepare(
      QueryText(std::string(kHadithSelect) + " FROM hadiths h" + kHadithJoins)
          .add(" JOIN hadiths cur ON cur.id = ? WHERE h.collection_id = cur.collection_id AND h.hadith_order ", id)
          .add(forward ? "> cur.hadith_order ORDER BY h.hadith_order ASC" : "< cur.hadith_order ORDER BY h.hadith_order DESC")
          .add(" LIMIT 1"));
  if (!stmt.step()) return std::nullopt;
  return mapHadithRow(stmt, narrators_);
}

std::int64_t HadithQueries::countWithWord(const std::string& word) {
  const std::string folded = normalizeArabic(word);
  // One word only, quoted: FTS5 syntax in the text can never reach the statement.
  if (folded.empty() || folded.find(' ') != std::string::npos) return 0;
  auto stmt = cache_.prepare(
      QueryText("SELECT count(*) AS n FROM hadiths_fts WHERE hadiths_fts MATCH ?").add("", "matn : \"" + folded + "\""));
  return stmt.step() ? stmt.getInt("n") : 0;
}

std::optional<HadithRecord> HadithQueries::byCollectionAndNumber(std::int64_t collectionId, const std::string& number) {
  const std::string trimmed = trimEcmaWhitespace(number);
  if (trimmed.empty()) return std::nullopt;
  auto stmt = cache_.prepare(QueryText(std::string(kHadithSelect) + " FROM hadiths h" + kHadithJoins)
                                 .add(" WHERE h.collection_id = ? AND h.hadith_number = ? LIMIT 1", collectionId,
                                      trimmed));
  if (!stmt.step()) return std::nullopt;
  return mapHadithRow(stmt, narrators_);
}

std::vector<HadithRecord> HadithQueries::byIds(const std::vector<std::int64_t>& ids) {
  if (ids.empty()) return {};
  const std::size_t chunk = static_cast<std::size_t>(
      std::min(cache_.isOpen() ? cache_.connection().maxBoundParameters() : kMaxIdsPerStatement, kMaxIdsPerStatement));
  // A repeated id matches its row once anyway; dropping repeats only keeps the IN lists short.
  std::vector<std::int64_t> unique;
  unique.reserve(ids.size());
  std::unordered_set<std::int64_t> seen;
  for (std::int64_t id : ids) {
    if (seen.insert(id).second) unique.push_back(id);
  }
  struct Keyed {
    std::int64_t collectionId;
    std::int64_t order;
    HadithRecord record;
  };
  std::vector<Keyed> rows;
  for (std::size_t start = 0; start < unique.size(); start += chunk) {
    const std::size_t count = std::min(chunk, unique.size() - start);
    std::string placeholders;
    placeholders.reserve(count * 2);
    for (std::size_t i = 0; i < count; ++i) placeholders += i == 0 ? "?" : ",?";
    auto stmt = cache_.prepare(std::string(kHadithSelect) + " FROM hadiths h" + kHadithJoins + " WHERE h.id IN (" +
                                   placeholders + ") ORDER BY h.collection_id, h.hadith_order",
                               false);
    for (std::size_t i = 0; i < count; ++i) stmt.bind(static_cast<int>(i + 1), unique[start + i]);
    while (stmt.step()) {
      HadithRecord record = mapHadithRow(stmt, narrators_);
      rows.push_back({record.collectionId, stmt.getInt("hadith_order"), std::move(record)});
    }
  }
  // Lists longer than one statement can take are read in pieces; merging them on the same keys
  // gives the order one statement would have given.
  if (unique.size() > chunk) {
    std::stable_sort(rows.begin(), rows.end(), [](const Keyed& a, const Keyed& b) {
      return std::tie(a.collectionId, a.order) < std::tie(b.collectionId, b.order);
    });
  }
  std::vector<HadithRecord> out;
  out.reserve(rows.size());
  for (auto& row : rows) out.push_back(std::move(row.record));
  return out;
}

std::vector<BookInfo> HadithQueries::books(std::int64_t collectionId) {
  auto stmt = cache_.prepare(
      QueryText("SELECT id, collection_id, book_number, title_ar, hadith_count, first_hadith_number, last_hadith_number "
                "FROM books")
          .add(" WHERE collection_id = ? ORDER BY book_number ASC", collectionId));
  std::vector<BookInfo> out;
  while (stmt.step()) {
    BookInfo b;
    b.id = stmt.getInt("id");
    stmt.getInt("collection_id");
    b.bookNumber = stmt.getInt("book_number");
    b.titleAr = stmt.getText("title_ar");
    b.hadithCount = stmt.getInt("hadith_count");
    b.firstHadithNumber = stmt.getOptionalText("first_hadith_number");
    b.lastHadithNumber = stmt.getOptionalText("last_hadith_number");
    out.push_back(std::move(b));
  }
  return out;
}

std::vector<CollectionInfo> HadithQueries::collections() {
  // A collection without verdicts (al-Bukhari) is read to its end once here; one with them
  // stops at its first graded hadith.
  auto stmt = cache_.prepare(
      "SELECT c.*, EXISTS (SELECT 1 FROM hadiths h JOIN hadith_grades g ON g.hadith_id = h.id"
      " WHERE h.collection_id = c.id) AS has_grades FROM collections c ORDER BY c.id ASC");
  std::vector<CollectionInfo> out;
  while (stmt.step()) {
    CollectionInfo c;
    c.id = stmt.getInt("id");
    c.slug = stmt.getText("slug");
    c.hasGrades = stmt.getInt("has_grades") != 0;
    c.titleAr = stmt.getText("title_ar");
    c.authorAr = stmt.getText("author_ar");
    c.authorDeathHijri = stmt.getOptionalInt("author_death_hijri");
    c.hasFullIsnad = stmt.getInt("has_full_isnad") == 1;
    c.hadithCount = stmt.getInt("hadith_count");
    c.bookCount = stmt.getInt("book_count");
    out.push_back(std::move(c));
  }
  return out;
}

std::vector<HadithGrade> HadithQueries::grades(std::int64_t hadithId) {
  auto stmt = cache_.prepare(
      QueryText("SELECT scholar_order, scholar_ar, scholar_source, grade_ar, grade_source, grade_class"
                " FROM hadith_grades")
          .add(" WHERE hadith_id = ? ORDER BY scholar_order ASC", hadithId));
  std::vector<HadithGrade> out;
  while (stmt.step()) {
    HadithGrade g;
    g.scholarOrder = stmt.getInt("scholar_order");
    g.scholarAr = stmt.getText("scholar_ar");
    g.scholarSource = stmt.getText("scholar_source");
    g.gradeAr = stmt.getText("grade_ar");
    g.gradeSource = stmt.getText("grade_source");
    g.gradeClass = stmt.getText("grade_class");
    out.push_back(std::move(g));
  }
  return out;
}

std::optional<HadithComment> HadithQueries::comment(std::int64_t hadithId) {
  auto stmt = cache_.prepare(
      QueryText("SELECT author_ar, comment_ar FROM hadith_comments").add(" WHERE hadith_id = ?", hadithId));
  if (!stmt.step()) return std::nullopt;
  return HadithComment{stmt.getText("author_ar"), stmt.getText("comment_ar")};
}

}  // namespace nurvel
