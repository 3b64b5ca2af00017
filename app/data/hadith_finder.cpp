#include "data/hadith_finder.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <unordered_set>

#include "core/arabic_norm.h"
#include "core/arabic_stem.h"

namespace nurvel {

namespace {

// The names and abbreviations a reference may open with, as written; compared folded. The
// one- and two-letter sigla are those of the takhrij books (Ibn Hajar's Taqrib among them):
// خ al-Bukhari, م Muslim, د Abu Dawud, ت al-Tirmidhi, ن or س al-Nasa'i, جه or ق Ibn Majah,
// ط the Muwatta.
struct CollectionName {
  const char* written;
  std::int64_t collectionId;
};
constexpr CollectionName kCollectionNames[] = {
    {"البخاري", 1},     {"بخاري", 1},     {"خ", 1},
    {"مسلم", 2},        {"م", 2},
    {"رياض الصالحين", 3}, {"رياض", 3},
    {"أبي داود", 4},    {"أبو داود", 4},  {"أبي داوود", 4}, {"أبو داوود", 4}, {"د", 4},
    {"الترمذي", 5},     {"ترمذي", 5},     {"ت", 5},
    {"النسائي", 6},     {"نسائي", 6},     {"المجتبى", 6},   {"ن", 6}, {"س", 6},
    {"ابن ماجه", 7},    {"ابن ماجة", 7},  {"جه", 7},        {"ق", 7},
    {"الموطأ", 8},      {"موطأ", 8},      {"موطأ مالك", 8}, {"مالك", 8}, {"ط", 8},
};

bool allDigits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The number a token spells ("36", "٣٦", "36.2", "٣٦٫٢", "(36)"), as ASCII, or empty.
std::string numberToken(std::string_view token) {
  auto isEdge = [](char c) { return c == '(' || c == ')' || c == '[' || c == ']' || c == ',' || c == ':' || c == '#'; };
  while (!token.empty() && isEdge(token.front())) token.remove_prefix(1);
  while (!token.empty() && isEdge(token.back())) token.remove_suffix(1);
  // The Latin full stop or the Arabic decimal separator (U+066B) before a sub-number.
  std::size_t dot = token.find('.');
  std::size_t dotLength = 1;
  if (dot == std::string_view::npos) {
    dot = token.find("\xD9\xAB");
    dotLength = 2;
  }
  const std::string whole = normalizeArabic(token.substr(0, dot));
  if (!allDigits(whole)) return {};
  if (dot == std::string_view::npos) return whole;
  const std::string sub = normalizeArabic(token.substr(dot + dotLength));
  if (!allDigits(sub)) return {};
  return whole + "." + sub;
}

}  // namespace

const char* matchKindName(MatchKind kind) {
  switch (kind) {
    case MatchKind::reference: return "reference";
    case MatchKind::exact: return "exact";
    case MatchKind::close: return "close";
  }
  return "exact";
}

std::optional<HadithReference> parseHadithReference(std::string_view query) {
  std::string text = trimEcmaWhitespace(query);
  // Any white space between the words (a pasted no-break space included) separates them.
  for (char& c : text) {
    if (c == '\t' || c == '\n' || c == '\r') c = ' ';
  }
  for (std::size_t pos = 0; (pos = text.find("\xC2\xA0", pos)) != std::string::npos;) text.replace(pos, 2, " ");
  const std::vector<std::string> tokens = splitNormalizedTokens(text);
  if (tokens.empty()) return std::nullopt;
  const std::string number = numberToken(tokens.back());
  if (number.empty()) return std::nullopt;
  if (tokens.size() == 1) return HadithReference{std::nullopt, number};

  std::string name;
  for (std::size_t i = 0; i + 1 < tokens.size(); ++i) {
    if (!name.empty()) name += ' ';
    name += tokens[i];
  }
  std::vector<std::string> words = splitNormalizedTokens(normalizeArabic(name));
  // "صحيح البخاري 24", "سنن أبي داود 4607", "جامع الترمذي 2516", "البخاري رقم 24", "مسلم حديث 36".
  for (const char* kind : {"صحيح", "سنن", "جامع"}) {
    if (words.size() > 1 && words.front() == normalizeArabic(kind)) words.erase(words.begin());
  }
  if (!words.empty() && (words.back() == "رقم" || words.back() == "حديث")) words.pop_back();
  std::string folded;
  for (const std::string& w : words) folded += (folded.empty() ? "" : " ") + w;
  for (const CollectionName& c : kCollectionNames) {
    if (folded == normalizeArabic(c.written)) return HadithReference{c.collectionId, number};
  }
  return std::nullopt;
}

bool isAgreedUpon(std::int64_t collectionId, const std::vector<HadithParallel>& parallels) {
  bool bukhari = collectionId == 1;
  bool muslim = collectionId == 2;
  for (const HadithParallel& p : parallels) {
    bukhari = bukhari || p.collectionId == 1;
    muslim = muslim || p.collectionId == 2;
  }
  return bukhari && muslim;
}

std::optional<HadithRecord> HadithFinder::byReferenceNumber(std::int64_t collectionId, const std::string& number) {
  if (auto exact = hadiths_.byCollectionAndNumber(collectionId, number)) return exact;
  if (number.find('.') != std::string::npos) return std::nullopt;
  // Two numbers printed as one hadith ("3667-3668") are found by either.
  auto stmt = cache_.prepare(
      QueryText(std::string(kHadithSelect) + " FROM hadiths h" + kHadithJoins)
          .add(" WHERE h.collection_id = ? AND (h.hadith_number LIKE ? OR h.hadith_number LIKE ?)"
               " ORDER BY h.hadith_order LIMIT 1",
               collectionId, number + "-%", "%-" + number));
  if (!stmt.step()) return std::nullopt;
  return mapHadithRow(stmt, narrators_);
}

std::vector<HadithRecord> HadithFinder::referenced(const HadithReference& reference,
                                                   std::optional<std::int64_t> collectionId,
                                                   const std::optional<std::string>& gradeClass) {
  std::vector<std::int64_t> collections;
  if (reference.collectionId) {
    collections.push_back(*reference.collectionId);
  } else if (collectionId) {
    collections.push_back(*collectionId);
  } else {
    for (const CollectionInfo& c : hadiths_.collections()) collections.push_back(c.id);
  }
  std::vector<HadithRecord> out;
  for (std::int64_t c : collections) {
    auto found = byReferenceNumber(c, reference.number);
    if (!found) continue;
    // The hadith a reference names is shown whatever its grade; a bare number is a search
    // through the chosen hadiths like any other.
    if (!reference.collectionId && gradeClass && (!found->leadGrade || found->leadGrade->gradeClass != *gradeClass)) {
      continue;
    }
    out.push_back(std::move(*found));
  }
  return out;
}

std::vector<std::string> HadithFinder::commonStems(const std::vector<std::string>& keys) {
  if (keys.empty()) return {};
  std::string placeholders;
  for (std::size_t i = 0; i < keys.size(); ++i) placeholders += i == 0 ? "?" : ",?";
  QueryText query("SELECT stem FROM common_stems WHERE stem IN (" + placeholders + ")");
  for (const std::string& key : keys) query.add("", key);
  auto stmt = cache_.prepare(query);
  std::vector<std::string> out;
  while (stmt.step()) out.push_back(stmt.getText("stem"));
  return out;
}

std::vector<FoundHadith> HadithFinder::closeMatches(const std::string& query, std::optional<std::int64_t> collectionId,
                                                    const std::vector<std::int64_t>& skip,
                                                    const std::optional<std::string>& gradeClass) {
  std::vector<QueryStems> groups = queryStems(query);
  if (groups.empty()) return {};
  if (groups.size() > kMaxCloseWords) groups.resize(kMaxCloseWords);

  // A word is left out when one of its keys is common ("واذا" is "و" + "اذا"); the rest must
  // be covered. A query of common words only keeps them all.
  std::vector<std::string> all;
  for (const QueryStems& g : groups) all.insert(all.end(), g.keys.begin(), g.keys.end());
  const std::vector<std::string> common = commonStems(all);
  std::vector<const QueryStems*> telling;
  for (const QueryStems& g : groups) {
    const bool isCommon = std::any_of(g.keys.begin(), g.keys.end(), [&](const std::string& k) {
      return std::find(common.begin(), common.end(), k) != common.end();
    });
    if (!isCommon) telling.push_back(&g);
  }
  if (telling.empty()) {
    for (const QueryStems& g : groups) telling.push_back(&g);
  }

  // Which hadiths hold each word: one look-up per word in the stem index; the words each hadith
  // covers are counted here. (One full-text expression asking for most of the words costs tens
  // of times more: the index cannot count the words a row holds, only list the rows.)
  const std::unordered_set<std::int64_t> skipped(skip.begin(), skip.end());
  struct Candidate {
    std::int64_t id;
    int words;
    double score;
  };
  std::unordered_map<std::int64_t, std::size_t> slot;  // id -> index in pool
  std::vector<Candidate> pool;
  std::vector<std::string> keys;
  const double total = static_cast<double>(hadithCount());
  std::vector<std::int64_t> rows;
  for (const QueryStems* g : telling) {
    keys.insert(keys.end(), g->keys.begin(), g->keys.end());
    auto stmt = cache_.prepare(
        QueryText("SELECT f.rowid AS id FROM hadiths_stem_fts f")
            .addIf(gradeClass,
                   " JOIN hadith_grades g ON g.hadith_id = f.rowid AND g.scholar_order = 0 AND g.grade_class = ?")
            .addEither(collectionId, " JOIN hadiths h ON h.id = f.rowid WHERE h.collection_id = ? AND", " WHERE")
            .add(" hadiths_stem_fts MATCH ?", stemGroupExpression(*g)));
    rows.clear();
    while (stmt.step()) rows.push_back(stmt.getInt("id"));
    // BM25's inverse document frequency of the word.
    const double df = static_cast<double>(rows.size());
    const double idf = std::log((total - df + 0.5) / (df + 0.5) + 1.0);
    for (std::int64_t id : rows) {
      if (skipped.count(id) != 0) continue;
      auto [it, added] = slot.emplace(id, pool.size());
      if (added) pool.push_back({id, 0, 0.0});
      Candidate& c = pool[it->second];
      ++c.words;
      c.score += idf;
    }
  }
  const int n = static_cast<int>(telling.size());
  const int least = n <= 2 ? 1 : (n + 1) / 2;
  pool.erase(std::remove_if(pool.begin(), pool.end(), [&](const Candidate& c) { return c.words < least; }),
             pool.end());
  auto better = [](const Candidate& a, const Candidate& b) {
    if (a.words != b.words) return a.words > b.words;
    if (a.score != b.score) return a.score > b.score;
    return a.id < b.id;
  };
  // The rarer words first, then BM25 proper (each word counted once: the shorter the matn the
  // more a word weighs) among the best few.
  const std::size_t kept = std::min(pool.size(), static_cast<std::size_t>(kCloseLimit) * 4);
  std::partial_sort(pool.begin(), pool.begin() + static_cast<std::ptrdiff_t>(kept), pool.end(), better);
  pool.resize(kept);
  if (pool.empty()) return {};
  // Lists of ids are bound as one JSON array, so each statement is prepared once, whatever the
  // length of the list.
  auto idArray = [&pool]() {
    std::string out = "[";
    for (const Candidate& c : pool) out += (out.size() > 1 ? "," : "") + std::to_string(c.id);
    return out + "]";
  };
  std::unordered_map<std::int64_t, double> length;
  double lengthSum = 0;
  {
    auto stmt = cache_.prepare(QueryText("SELECT id, length(matn_ar) AS len FROM hadiths")
                                   .add(" WHERE id IN (SELECT value FROM json_each(?))", idArray()));
    while (stmt.step()) {
      const double len = static_cast<double>(stmt.getInt("len"));
      length[stmt.getInt("id")] = len;
      lengthSum += len;
    }
  }
  const double average = length.empty() ? 1.0 : std::max(1.0, lengthSum / static_cast<double>(length.size()));
  constexpr double k1 = 1.2;
  constexpr double b = 0.75;
  for (Candidate& c : pool) {
    const double norm = (k1 + 1.0) / (1.0 + k1 * (1.0 - b + b * length[c.id] / average));
    c.score *= norm;
  }
  std::sort(pool.begin(), pool.end(), better);
  if (pool.size() > static_cast<std::size_t>(kCloseLimit)) pool.resize(kCloseLimit);

  std::unordered_map<std::int64_t, HadithRecord> records;
  {
    auto stmt = cache_.prepare(QueryText(std::string(kHadithSelect) + " FROM hadiths h" + kHadithJoins)
                                   .add(" WHERE h.id IN (SELECT value FROM json_each(?))", idArray()));
    while (stmt.step()) {
      HadithRecord r = mapHadithRow(stmt, narrators_);
      const std::int64_t id = r.id;
      records.emplace(id, std::move(r));
    }
  }
  std::vector<FoundHadith> out;
  for (const Candidate& c : pool) {
    auto it = records.find(c.id);
    if (it == records.end()) continue;
    FoundHadith found;
    found.hadith = std::move(it->second);
    found.kind = MatchKind::close;
    found.coveredWords = c.words;
    found.queryWords = n;
    found.matchedKeys = keys;
    out.push_back(std::move(found));
  }
  return out;
}

std::int64_t HadithFinder::hadithCount() {
  // The collections' own totals: a row each, where counting the hadiths would read them all.
  auto stmt = cache_.prepare("SELECT COALESCE(SUM(hadith_count), 0) AS n FROM collections");
  return stmt.step() ? std::max<std::int64_t>(stmt.getInt("n"), 1) : 1;
}

std::vector<FoundHadith> HadithFinder::find(const std::string& query, std::optional<std::int64_t> collectionId,
                                           const std::optional<std::string>& gradeClass) {
  std::vector<FoundHadith> out;
  std::vector<std::int64_t> taken;
  auto add = [&](HadithRecord record, MatchKind kind) {
    if (std::find(taken.begin(), taken.end(), record.id) != taken.end()) return;
    taken.push_back(record.id);
    FoundHadith found;
    found.hadith = std::move(record);
    found.kind = kind;
    out.push_back(std::move(found));
  };
  if (auto reference = parseHadithReference(query)) {
    for (HadithRecord& r : referenced(*reference, collectionId, gradeClass)) add(std::move(r), MatchKind::reference);
  }
  const std::vector<HadithRecord> exact = hadiths_.search(query, collectionId, gradeClass);
  for (const HadithRecord& r : exact) add(r, MatchKind::exact);
  // A full page of exact results already holds everything the looser tier would add first.
  if (exact.size() < static_cast<std::size_t>(HadithQueries::kSearchLimit)) {
    for (FoundHadith& f : closeMatches(query, collectionId, taken, gradeClass)) out.push_back(std::move(f));
  }
  return out;
}

std::vector<HadithParallel> HadithFinder::parallels(std::int64_t hadithId) {
  auto stmt = cache_.prepare(
      QueryText("SELECT p.parallel_id AS parallel_id, h.collection_id AS collection_id, c.slug AS collection_slug, "
                "h.hadith_number AS hadith_number, p.shared_runs AS shared_runs FROM hadith_parallels p "
                "JOIN hadiths h ON h.id = p.parallel_id JOIN collections c ON c.id = h.collection_id")
          .add(" WHERE p.hadith_id = ? ORDER BY h.collection_id, h.hadith_order", hadithId));
  std::vector<HadithParallel> out;
  while (stmt.step()) {
    HadithParallel p;
    p.hadithId = stmt.getInt("parallel_id");
    p.collectionId = stmt.getInt("collection_id");
    p.collectionSlug = stmt.getText("collection_slug");
    p.hadithNumber = stmt.getText("hadith_number");
    p.sharedRuns = stmt.getInt("shared_runs");
    out.push_back(std::move(p));
  }
  return out;
}

}  // namespace nurvel
