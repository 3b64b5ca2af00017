/*
 * Runs the narrator queries over a shared statement cache and turns rows into the records of
 * models.h. A name search runs in two stages. executeFts reads only the name columns of every
 * full-text match, ranks them with narratorNameRank, keeps the best kListLimit ids, and then
 * fetches those rows whole in ranked order. An empty expression falls back to a list ordered by
 * hadith count. Hadith lists and stored isnad trees are resolved against the narrator summaries
 * passed in at construction, which loadSummaries builds in one full scan.
 */
#include "data/narrator_queries.h"

#include <algorithm>

#include "core/arabic_norm.h"
#include "data/narrator_ranking.h"

namespace nurvel {

namespace {

// True when the expression carries the prefix marker, which narratorFtsExpression adds only to the
// last word; search uses it to decide whether a whole-word retry would be a different query.
bool hasPrefixTerm(const std::string& expression) { return expression.find('*') != std::string::npos; }

// Maps one narrators row read with SELECT * or n.*, each column looked up by name; NULL optional
// columns become nullopt.
NarratorRecord mapNarratorRow(const sqlite::Statement& row) {
  NarratorRecord r;
  r.id = row.getInt("id");
  row.getText("external_id");
  r.nameAr = row.getText("name_ar");
  r.displayNameAr = row.getText("display_name_ar");
  r.shuhraAr = row.getOptionalText("shuhra_ar");
  r.kunyaAr = row.getOptionalText("kunya_ar");
  r.nasabAr = row.getOptionalText("nasab_ar");
  r.laqabAr = row.getOptionalText("laqab_ar");
  r.tabaqaAr = row.getOptionalText("tabaqa_ar");
  row.getOptionalInt("tabaqa_rank");
  r.birthHijri = row.getOptionalText("birth_hijri");
  r.deathHijri = row.getOptionalText("death_hijri");
  row.getOptionalInt("death_hijri_num");
  r.cityAr = row.getOptionalText("city_ar");
  r.gradeAr = row.getOptionalText("grade_ar");
  r.gradeTier = row.getText("grade_tier");
  r.bioAr = row.getOptionalText("bio_ar");
  r.hadithCountTotal = row.getInt("hadith_count_total");
  r.hadithCountBukhari = row.getInt("hadith_count_bukhari");
  r.hadithCountMuslim = row.getInt("hadith_count_muslim");
  r.hadithCountRiyad = row.getInt("hadith_count_riyad");
  return r;
}

// Steps the statement to its end, so the list keeps the statement's row order (in executeFts, the
// ranked json_each order).
std::vector<NarratorRecord> readNarrators(sqlite::Statement& stmt) {
  std::vector<NarratorRecord> out;
  while (stmt.step()) out.push_back(mapNarratorRow(stmt));
  return out;
}

}  // namespace

// Builds the id-keyed summary map in one full scan; insert_or_assign means a repeated id keeps the
// last row read. NurvelDatabase::openAtPath calls it while opening, so a failure here is reported
// as an open failure.
NarratorSummaries NarratorQueries::loadSummaries(StatementCache& cache) {
  NarratorSummaries summaries;
  auto stmt = cache.prepare("SELECT id, display_name_ar, tabaqa_ar, death_hijri, grade_tier FROM narrators", false);
  while (stmt.step()) {
    NarratorSummary summary;
    summary.displayNameAr = stmt.getText("display_name_ar");
    summary.tabaqaAr = stmt.getOptionalText("tabaqa_ar");
    summary.deathHijri = stmt.getOptionalText("death_hijri");
    summary.gradeTier = stmt.getText("grade_tier");
    summaries.insert_or_assign(stmt.getInt("id"), std::move(summary));
  }
  return summaries;
}

std::vector<NarratorRecord> NarratorQueries::executeFts(const std::string& expression,
                                                        const std::optional<std::string>& gradeTier,
                                                        const std::string& query, bool prefix) {
  // Every match is ranked by its names first (a few columns each, even for a common word),
  // and only the rows shown are read whole.
  auto stmt = cache_.prepare(
      QueryText("SELECT n.id AS id, n.name_ar AS name_ar, n.display_name_ar AS display_name_ar, n.shuhra_ar AS shuhra_ar,"
                " n.kunya_ar AS kunya_ar, n.laqab_ar AS laqab_ar, n.hadith_count_total AS hadith_count_total"
                " FROM narrators_fts f JOIN narrators n ON n.id = f.rowid WHERE narrators_fts MATCH ?")
          .add("", expression)
          .addIf(gradeTier, " AND n.grade_tier = ?"));
  // The words are folded and split the same way narratorFtsExpression folds them, so the ranking
  // compares the words the index matched on. The last word is ranked as unfinished only on a
  // prefix pass and only with two or more UTF-16 units, the same length rule that adds the '*'.
  const std::vector<std::string> words = splitNormalizedTokens(normalizeArabic(query));
  const bool lastIsPrefix = prefix && !words.empty() && utf16Length(words.back()) >= 2;
  struct Hit {
    int rank;
    std::int64_t count;
    std::int64_t id;
  };
  std::vector<Hit> hits;
  while (stmt.step()) {
    NarratorNames names{stmt.getText("name_ar"), stmt.getText("display_name_ar"), stmt.getOptionalText("shuhra_ar"),
                        stmt.getOptionalText("kunya_ar"), stmt.getOptionalText("laqab_ar")};
    hits.push_back({narratorNameRank(words, lastIsPrefix, names), stmt.getInt("hadith_count_total"), stmt.getInt("id")});
  }
  // Lowest rank first (0 for an exact name, 4 for any other match), then more hadiths, then lower
  // id, so ties still come out in a fixed order. For example, (rank 2, 500 hadiths) sorts after
  // (rank 1, 10 hadiths).
  std::sort(hits.begin(), hits.end(), [](const Hit& a, const Hit& b) {
    if (a.rank != b.rank) return a.rank < b.rank;
    if (a.count != b.count) return a.count > b.count;
    return a.id < b.id;
  });
  // Truncation comes after sorting, so the 100 rows kept are the best ranked of all matches, not
  // the first the index returned.
  if (hits.size() > static_cast<std::size_t>(kListLimit)) hits.resize(static_cast<std::size_t>(kListLimit));
  if (hits.empty()) return {};
  // Builds a JSON array of the kept ids in ranked order: ids 7, 3, 12 give "[7,3,12]". A comma is
  // added once the string holds more than the opening bracket.
  std::string ids = "[";
  for (const Hit& h : hits) ids += (ids.size() > 1 ? "," : "") + std::to_string(h.id);
  ids += "]";
  // json_each yields each array element with key set to its index, so ORDER BY j.key returns the
  // full rows in ranked order, and one bound parameter carries any number of ids.
  auto rows = cache_.prepare(
      QueryText("SELECT n.* FROM json_each(?) j JOIN narrators n ON n.id = j.value ORDER BY j.key").add("", ids));
  return readNarrators(rows);
}

std::vector<NarratorRecord> NarratorQueries::search(const std::string& query,
                                                    const std::optional<std::string>& gradeTier) {
  // An empty tier string counts as no filter, so no grade_tier clause is added.
  const std::optional<std::string> tier = gradeTier && !gradeTier->empty() ? gradeTier : std::nullopt;
  const std::string first = narratorFtsExpression(query, true);
  if (!first.empty()) {
    auto rows = executeFts(first, tier, query, true);
    // When the prefix pass found nothing and did use a '*', the query runs once more with whole
    // words only. An expression without '*' would just repeat itself, so it gets no retry.
    if (rows.empty() && hasPrefixTerm(first)) {
      const std::string exact = narratorFtsExpression(query, false);
      if (!exact.empty()) rows = executeFts(exact, tier, query, false);
    }
    return rows;
  }
  // The query folded to nothing: list narrators by hadith count, highest first, with id as the
  // tie-break, at most kListLimit rows.
  auto stmt = cache_.prepare(QueryText("SELECT * FROM narrators")
                                 .addIf(tier, " WHERE grade_tier = ?")
                                 .add(" ORDER BY hadith_count_total DESC, id ASC LIMIT ?", kListLimit));
  return readNarrators(stmt);
}

std::optional<NarratorRecord> NarratorQueries::byId(std::int64_t id) {
  auto stmt = cache_.prepare(QueryText("SELECT * FROM narrators WHERE id = ? LIMIT 1").add("", id));
  // An unknown id yields no row and so nullopt.
  if (!stmt.step()) return std::nullopt;
  return mapNarratorRow(stmt);
}

// With a collection, its hadiths come in hadith order; without one, they come by collection id and
// then hadith order. At most kHadithLimit (80) rows are read from offset 0, each mapped with
// mapHadithRow against the narrator summaries.
std::vector<HadithRecord> NarratorQueries::hadiths(std::int64_t narratorId, std::optional<std::int64_t> collectionId) {
  constexpr std::int64_t kOffset = 0;
  auto stmt = cache_.prepare(
      QueryText(std::string(kHadithSelect) + ", nh.role AS narrator_role FROM narrator_hadiths nh JOIN hadiths h ON h.id = nh.hadith_id" +
                kHadithJoins)
          .add(" WHERE nh.narrator_id = ?", narratorId)
          .addEither(collectionId, " AND nh.collection_id = ? ORDER BY h.hadith_order ASC",
                     " ORDER BY nh.collection_id ASC, h.hadith_order ASC")
          .add(" LIMIT ? OFFSET ?", kHadithLimit, kOffset));
  std::vector<HadithRecord> out;
  while (stmt.step()) out.push_back(mapHadithRow(stmt, narrators_));
  return out;
}

std::optional<DhahabiVerdict> NarratorQueries::dhahabi(std::int64_t narratorId) {
  auto stmt = cache_.prepare(QueryText("SELECT kashif_number, verdict_ar, death_hijri, match_basis FROM narrator_kashif"
                                       " WHERE narrator_id = ? LIMIT 1")
                                 .add("", narratorId));
  // No matched al-Kashif entry gives nullopt; a NULL verdict stays absent rather than becoming
  // empty text.
  if (!stmt.step()) return std::nullopt;
  DhahabiVerdict d;
  d.kashifNumber = stmt.getInt("kashif_number");
  d.verdictAr = stmt.getOptionalText("verdict_ar");
  d.deathHijri = stmt.getOptionalInt("death_hijri");
  d.matchBasis = stmt.getText("match_basis");
  return d;
}

std::vector<NarratorCollectionCount> NarratorQueries::collectionCounts(std::int64_t narratorId) {
  auto read = [&](const char* sql) {
    auto stmt = cache_.prepare(QueryText(sql).add("", narratorId));
    std::vector<NarratorCollectionCount> out;
    while (stmt.step()) {
      NarratorCollectionCount n;
      n.collectionId = stmt.getInt("collection_id");
      n.collectionSlug = stmt.getText("slug");
      n.collectionTitleAr = stmt.getText("title_ar");
      n.hadithCount = stmt.getInt("hadith_count");
      out.push_back(std::move(n));
    }
    return out;
  };
  auto counts = read(
      "SELECT n.collection_id AS collection_id, c.slug AS slug, c.title_ar AS title_ar, n.hadith_count AS hadith_count"
      " FROM narrator_collection_counts n JOIN collections c ON c.id = n.collection_id"
      " WHERE n.narrator_id = ? AND n.hadith_count > 0 ORDER BY n.collection_id");
  // Only when the per-collection table gives no nonzero row does the fallback below run; a
  // narrator whose rows there are all zero also takes it.
  if (!counts.empty()) return counts;
  // Pairs the narrator with collections 1, 2 and 3 and takes the Bukhari, Muslim or Riyad column
  // by collection id. The outer query then drops zeros: counts 12, 0, 5 give entries for
  // collections 1 and 3 only.
  return read(
      "SELECT * FROM (SELECT c.id AS collection_id, c.slug AS slug, c.title_ar AS title_ar,"
      " CASE c.id WHEN 1 THEN n.hadith_count_bukhari WHEN 2 THEN n.hadith_count_muslim"
      " ELSE n.hadith_count_riyad END AS hadith_count"
      " FROM narrators n JOIN collections c ON c.id IN (1, 2, 3) WHERE n.id = ?) WHERE hadith_count > 0"
      " ORDER BY collection_id");
}

std::vector<NarratorRelation> NarratorQueries::relations(std::string_view sql, std::int64_t narratorId) {
  // Binds the narrator id and then kRelationLimit (40), so every SQL passed in must take exactly
  // those two parameters in that order.
  auto stmt = cache_.prepare(QueryText(std::string(sql)).add("", narratorId, kRelationLimit));
  std::vector<NarratorRelation> out;
  while (stmt.step()) {
    NarratorRelation r;
    r.id = stmt.getInt("id");
    r.displayNameAr = stmt.getText("display_name_ar");
    stmt.getText("grade_tier");
    stmt.getOptionalText("death_hijri");
    r.occurrenceCount = stmt.getInt("occurrence_count");
    out.push_back(std::move(r));
  }
  return out;
}

// Teachers are edges where this narrator is the student, ordered by shared chains and then by the
// teacher's hadith count.
std::vector<NarratorRelation> NarratorQueries::teachers(std::int64_t narratorId) {
  return relations(
      "SELECT n.id AS id, n.display_name_ar AS display_name_ar, n.grade_tier AS grade_tier, "
      "n.death_hijri AS death_hijri, e.occurrence_count AS occurrence_count "
      "FROM isnad_edges e JOIN narrators n ON n.id = e.teacher_id WHERE e.student_id = ? "
      "ORDER BY e.occurrence_count DESC, n.hadith_count_total DESC LIMIT ?",
      narratorId);
}

// Students are edges where this narrator is the teacher, in the same order as teachers.
std::vector<NarratorRelation> NarratorQueries::students(std::int64_t narratorId) {
  return relations(
      "SELECT n.id AS id, n.display_name_ar AS display_name_ar, n.grade_tier AS grade_tier, "
      "n.death_hijri AS death_hijri, e.occurrence_count AS occurrence_count "
      "FROM isnad_edges e JOIN narrators n ON n.id = e.student_id WHERE e.teacher_id = ? "
      "ORDER BY e.occurrence_count DESC, n.hadith_count_total DESC LIMIT ?",
      narratorId);
}

NarratorReach NarratorQueries::reach(std::int64_t narratorId) {
  // Counts over every edge, with no limit. COALESCE turns the NULL sum for a narrator with no
  // students into 0; should no row come back, the zero-initialised reach is returned.
  auto stmt = cache_.prepare(QueryText("SELECT COUNT(*) AS students, COALESCE(SUM(occurrence_count), 0) AS chains "
                                       "FROM isnad_edges WHERE teacher_id = ?")
                                 .add("", narratorId));
  NarratorReach reach;
  if (stmt.step()) {
    reach.studentCount = stmt.getInt("students");
    reach.chainCount = stmt.getInt("chains");
  }
  return reach;
}

std::optional<IsnadTree> NarratorQueries::isnadTree(std::int64_t hadithId) {
  auto stmt = cache_.prepare(
      QueryText("SELECT hadith_id, node_count, chain_count, max_depth, tree_json FROM hadith_isnad_trees "
                "WHERE hadith_id = ? LIMIT 1")
          .add("", hadithId));
  if (!stmt.step()) return std::nullopt;
  // The JSON is decoded first, naming known narrators from the summaries; the table columns then
  // overwrite hadithId and the three counts, so those come from the columns, not the JSON.
  IsnadTree tree = decodeIsnadTree(hadithId, stmt.getText("tree_json"), narrators_);
  tree.hadithId = stmt.getInt("hadith_id");
  tree.nodeCount = stmt.getInt("node_count");
  tree.chainCount = stmt.getInt("chain_count");
  tree.maxDepth = stmt.getInt("max_depth");
  return tree;
}

}  // namespace nurvel
