// The half-remembered hadith on the real database. The queries were written before the
// tolerant tier was tuned; the parallels are measured against the footnotes of al-Fahl's Riyad
// edition, which give the numbers of the same hadith in al-Bukhari and Muslim.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "build_report.h"
#include "core/arabic_norm.h"
#include "core/utf8.h"
#include "data/nurvel_db.h"
#include "data/ranked_lists.h"
#include "data/sqlite.h"
#include "riyad.h"
#include "text_util.h"

namespace fs = std::filesystem;

namespace nurvel {
namespace {

// Returns true only when the file exists, opens, and the collection with id 1 reports at least
// 7000 hadiths. Any exception thrown while opening or listing counts as not full, so a missing,
// damaged or small fixture database makes the whole suite skip rather than fail.
bool isFullDatabase(const fs::path& path) {
  std::error_code ec;
  if (!fs::exists(path, ec)) return false;
  try {
    auto db = NurvelDatabase::openAtPath(path);
    for (const CollectionInfo& c : db.getCollections()) {
      // Stops at the first collection with id 1, whether or not its count passes. When no
      // collection has id 1, control reaches the final false.
      if (c.id == 1) return c.hadithCount >= 7000;
    }
  } catch (const std::exception&) {
  }
  return false;
}

// Every test here runs against the full database. SetUp skips the test when the full database is
// absent; otherwise db_ holds the open database for the rest of the test.
class RealFind : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!isFullDatabase(NURVEL_DB_ASSET)) GTEST_SKIP() << "no full database at " << NURVEL_DB_ASSET;
    // The database is constructed in place from openAtPath's result. db_ stays empty only in a
    // skipped test, whose body never runs.
    db_.emplace(NurvelDatabase::openAtPath(NURVEL_DB_ASSET));
  }
  // The hadiths and the other places of the same report: their places and the places of
  // those (the pairs are stored where two texts share enough, which a short and a long
  // telling may not do directly).
  std::set<std::int64_t> withPlaces(const std::set<std::int64_t>& ids) {
    // Two rounds of expansion: the first adds the stored parallels of the given ids, the second
    // adds the parallels of those. With pairs A–B and B–C stored, {A} becomes {A, B, C}; a D
    // paired only with C is not reached. Each round iterates over a copy, because inserting into
    // the set being walked is not allowed.
    std::set<std::int64_t> all = ids;
    for (int step = 0; step < 2; ++step)
      for (std::int64_t id : std::set<std::int64_t>(all))
        for (const HadithParallel& p : db_->getHadithParallels(id)) all.insert(p.hadithId);
    return all;
  }
  // Empty until SetUp succeeds; every test dereferences it after SetUp has opened the database.
  std::optional<NurvelDatabase> db_;
};

// One line of a query file: the text to search, and the hadith ids of which any one counts as a
// hit.
struct Query {
  std::string text;
  std::set<std::int64_t> expected;
};

// Each data line must hold the text, a tab, then comma-separated ids. Blank lines and lines
// starting with '#' are skipped. A file that cannot be opened yields an empty vector, which the
// tests' size assertion then rejects.
std::vector<Query> readQueries(const char* path = NURVEL_FIND_QUERIES) {
  std::ifstream in(path);
  std::vector<Query> out;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    const auto tab = line.find('\t');
    Query q{line.substr(0, tab), {}};
    std::stringstream ids(line.substr(tab + 1));
    // For example, "100010,106306" gives the set {100010, 106306}. std::stoll throws on an id that
    // is not a number, which fails the test.
    for (std::string id; std::getline(ids, id, ',');) q.expected.insert(std::stoll(id));
    out.push_back(std::move(q));
  }
  return out;
}

// Only the assertion on hit gates this test: some result among the first five findHadiths results
// must be in the widened expected set. The other counters compare the exact search, the first
// result, and the first result's parallels, and are printed only.
TEST_F(RealFind, HalfRememberedQueriesFindTheirHadithAmongTheFirstFive) {
  const std::vector<Query> queries = readQueries();
  ASSERT_GE(queries.size(), 40u);
  int inFive = 0, first = 0, firstOrItsPlaces = 0, exactInFive = 0;
  // Taken by value, so expected can be widened without touching queries.
  for (Query q : queries) {
    // The same report in the Sunan and the Muwatta is a find too: its card leads to the Sahihs.
    q.expected = withPlaces(q.expected);
    const auto found = db_->findHadiths(q.text);
    std::vector<std::int64_t> top;
    // At most the first five ids, or fewer when found is shorter.
    for (std::size_t i = 0; i < found.size() && i < 5; ++i) top.push_back(found[i].hadith.id);
    const bool hit = std::any_of(top.begin(), top.end(), [&](std::int64_t id) { return q.expected.count(id) != 0; });
    EXPECT_TRUE(hit) << q.text;
    inFive += hit;
    // A query with no results adds nothing to the later counters, including the exact-search count
    // below.
    if (found.empty()) continue;
    const bool firstHit = q.expected.count(found[0].hadith.id) != 0;
    first += firstHit;
    bool viaPlaces = firstHit;
    // viaPlaces is true when the first result, or any hadith paired with it in one step, is
    // expected.
    for (const HadithParallel& p : db_->getHadithParallels(found[0].hadith.id)) viaPlaces |= q.expected.count(p.hadithId) != 0;
    firstOrItsPlaces += viaPlaces;
    std::vector<std::int64_t> exact;
    for (const auto& f : db_->searchHadiths(q.text)) exact.push_back(f.id);
    // The min keeps the end iterator inside exact when the exact search returns fewer than five.
    exactInFive += std::any_of(exact.begin(), exact.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(5, exact.size())),
                               [&](std::int64_t id) { return q.expected.count(id) != 0; });
  }
  // These numbers are reported, not asserted.
  std::printf("half-remembered queries: %zu\n  searchHadiths, hadith among the first five: %d\n"
              "  findHadiths, hadith among the first five: %d\n  findHadiths, hadith first: %d\n"
              "  findHadiths, hadith first or among the places chipped on the first card: %d\n",
              queries.size(), exactInFive, inFive, first, firstOrItsPlaces);
}

// Measures how often a query with one slip in its wording still finds its hadith among the first
// five results.
TEST_F(RealFind, OneSlipInTheWordsStillFindsTheHadithAmongTheFirstFive) {
  const std::vector<Query> queries = readQueries(NURVEL_ONE_SLIP_QUERIES);
  ASSERT_GE(queries.size(), 40u);
  int inFive = 0;
  std::string missed;
  for (Query q : queries) {
    q.expected = withPlaces(q.expected);
    const auto found = db_->findHadiths(q.text);
    bool hit = false;
    for (std::size_t i = 0; i < found.size() && i < 5; ++i) hit = hit || q.expected.count(found[i].hadith.id) != 0;
    inFive += hit;
    // Each miss is added on its own indented line of the printed summary.
    if (!hit) missed += "\n  " + q.text;
  }
  std::printf("one-slip queries: %zu, hadith among the first five: %d%s\n", queries.size(), inFive, missed.c_str());
  // Requires at least 90 % in integer arithmetic: with 40 queries, inFive * 10 >= 360, so at least
  // 36 must hit.
  EXPECT_GE(inFive * 10, static_cast<int>(queries.size()) * 9);
}

// Five phrase queries must find one of their hadiths among the first five results. Four reference
// forms must put a reference match first: abbreviation and number, full name and number, and
// Arabic-Indic digits alone.
TEST_F(RealFind, TheIssuesFiveQueriesAndReferences) {
  struct Case {
    const char* query;
    std::set<std::int64_t> ids;  // the report in al-Bukhari and Muslim
  };
  // Each id set is widened with withPlaces before matching, so a parallel in another collection
  // also counts.
  const Case cases[] = {{"المسلم من سلم الناس من لسانه", {100010, 106306, 200161}},
                        {"من يرد الله به خير يفقهه في الدين", {100071, 103039, 107103, 202333}},
                        {"صلوا كما رايتموني اصلي", {100626, 105841, 107040}},
                        {"كلكم راع وكلكم مسؤول عن رعيته", {100884, 105048, 106937, 102504, 102507, 102364, 204646}},
                        // al-Nasa'i 5006 holds the words alone, too short to be paired with the others.
                        {"الحياء شعبة", {100009, 200151, 200152, 604940}}};
  // The cases are checked one by one against the first five results of each query.
  for (const Case& c : cases) {
    const auto found = db_->findHadiths(c.query);
    const std::set<std::int64_t> ids = withPlaces(c.ids);
    bool hit = false;
    for (std::size_t i = 0; i < found.size() && i < 5; ++i) hit = hit || ids.count(found[i].hadith.id) != 0;
    EXPECT_TRUE(hit) << c.query;
  }
  for (const char* query : {"خ 6018", "البخاري 24", "مسلم 1907", "٢٤"}) {
    const auto found = db_->findHadiths(query);
    ASSERT_FALSE(found.empty()) << query;
    EXPECT_EQ(found[0].kind, MatchKind::reference) << query;
  }
  // The loop above has already asserted that this query returns something, so at(0) finds an
  // element.
  EXPECT_EQ(db_->findHadiths("خ 6018").at(0).hadith.hadithNumber, "6018");
}

// The copy of an Arabic text a Persian or Urdu keyboard types: farsi yeh, keheh, the ezafe heh
// for teh marbuta, Persian digits.
std::string persianCopy(const std::string& text) {
  // Decodes one code point at a time and re-encodes it, substituting as it goes; for example the
  // digit '3' becomes 0x06F0 + 3. Yeh and alef maqsura both map to the same code point, and every
  // other code point passes unchanged.
  std::string out;
  for (std::size_t pos = 0; pos < text.size();) {
    const Utf8Char d = decodeUtf8(text, pos);
    pos += d.length;
    char32_t cp = d.cp;
    if (cp == U'ي' || cp == U'ى') cp = 0x06CC;
    else if (cp == U'ك') cp = 0x06A9;
    else if (cp == U'ة') cp = 0x06C0;
    else if (cp >= U'0' && cp <= U'9') cp = 0x06F0 + (cp - U'0');
    appendUtf8(out, cp);
  }
  return out;
}

// The copy a PDF gives: every letter in its isolated presentation form, lam-alef as the ligature.
std::string presentationCopy(const std::string& text) {
  // Letters missing from this table, such as diacritics, digits and spaces, pass through
  // unchanged.
  static const std::map<char32_t, char32_t> kForms = {
      {U'ء', 0xFE80}, {U'آ', 0xFE81}, {U'أ', 0xFE83}, {U'ؤ', 0xFE85}, {U'إ', 0xFE87}, {U'ئ', 0xFE89},
      {U'ا', 0xFE8D}, {U'ب', 0xFE8F}, {U'ة', 0xFE93}, {U'ت', 0xFE95}, {U'ث', 0xFE99}, {U'ج', 0xFE9D},
      {U'ح', 0xFEA1}, {U'خ', 0xFEA5}, {U'د', 0xFEA9}, {U'ذ', 0xFEAB}, {U'ر', 0xFEAD}, {U'ز', 0xFEAF},
      {U'س', 0xFEB1}, {U'ش', 0xFEB5}, {U'ص', 0xFEB9}, {U'ض', 0xFEBD}, {U'ط', 0xFEC1}, {U'ظ', 0xFEC5},
      {U'ع', 0xFEC9}, {U'غ', 0xFECD}, {U'ف', 0xFED1}, {U'ق', 0xFED5}, {U'ك', 0xFED9}, {U'ل', 0xFEDD},
      {U'م', 0xFEE1}, {U'ن', 0xFEE5}, {U'ه', 0xFEE9}, {U'و', 0xFEED}, {U'ى', 0xFEEF}, {U'ي', 0xFEF1}};
  std::string out;
  for (std::size_t pos = 0; pos < text.size();) {
    const Utf8Char d = decodeUtf8(text, pos);
    pos += d.length;
    // Peeks at the next code point: a lam followed by a plain alef becomes the single code point
    // 0xFEFB, and the alef is then skipped. Alef with hamza is not joined.
    if (d.cp == U'ل' && pos < text.size() && decodeUtf8(text, pos).cp == U'ا') {
      appendUtf8(out, 0xFEFB);
      pos += decodeUtf8(text, pos).length;
      continue;
    }
    auto it = kForms.find(d.cp);
    appendUtf8(out, it == kForms.end() ? d.cp : it->second);
  }
  return out;
}

// Each query is searched as typed and then as both copies. Each copy must lead with the same
// hadith as the Arabic text.
TEST_F(RealFind, OtherKeyboardsAndPastedPdfTextFindWhatArabicLettersFind) {
  const char* queries[] = {"لا يؤمن أحدكم",       "الدين النصيحة",       "كلكم راع وكلكم مسؤول",
                           "الكلمة الطيبة صدقة",  "خيركم من تعلم القرآن", "كن في الدنيا كأنك غريب",
                           "من كان يؤمن بالله",    "إنما الأعمال بالنيات", "لا يدخل الجنة قاطع رحم",
                           "يسروا ولا تعسروا"};
  for (const char* q : queries) {
    const auto arabic = db_->findHadiths(q);
    ASSERT_FALSE(arabic.empty()) << q;
    for (const std::string& copy : {persianCopy(q), presentationCopy(q)}) {
      // Guards against a copy that changed nothing, which would make the comparison below vacuous.
      ASSERT_NE(copy, q);
      const auto found = db_->findHadiths(copy);
      ASSERT_FALSE(found.empty()) << copy;
      EXPECT_EQ(found[0].hadith.id, arabic[0].hadith.id) << copy;
    }
  }
}

// A number the edition lacks gives exactly two nearby results. missingReferenceLine must name them
// in the order they were returned.
TEST_F(RealFind, ANumberTheEditionLacksIsSaidWithItsNeighbours) {
  // The edition gives al-Bukhari 849 no text.
  const auto found = db_->findHadiths("البخاري 849");
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0].kind, MatchKind::nearby);
  EXPECT_EQ(missingReferenceLine("البخاري 849", found),
            "ليس في صحيح البخاري حديث برقم 849؛ أقرب الأرقام إليه: " + found[0].hadith.hadithNumber + "، " +
                found[1].hadith.hadithNumber);
  // A number inside a range printed as one hadith is that hadith.
  const auto inRange = db_->findHadiths("البخاري 6074");
  ASSERT_FALSE(inRange.empty());
  EXPECT_EQ(inRange[0].kind, MatchKind::reference);
  EXPECT_EQ(inRange[0].hadith.hadithNumber, "6073-6075");
  // The follow-up a card shows is looked up as it is shown.
  const auto followUp = db_->findHadiths("مسلم 2564 تابع");
  ASSERT_FALSE(followUp.empty());
  EXPECT_EQ(followUp[0].kind, MatchKind::reference);
  EXPECT_EQ(followUp[0].hadith.hadithNumber, "2564 تابع");
  // A leading "رواه" before the reference still gives exactly one result.
  EXPECT_EQ(db_->findHadiths("رواه الترمذي 2459").size(), 1u);
}

// "مسلم 1/ 47 (45)": Muslim's numbers in the editor's takhrij.
std::vector<std::string> muslimNumbersFromFootnotes(const std::string& footnotes) {
  // Strips tashkil first, then looks at each "مسلم " directly followed by an ASCII digit. From
  // there it scans up to the nearest stop word (another compiler or a newline) and collects each
  // all-digit number in parentheses. For "مسلم 1/ 47 (45)" it yields "45"; volume and page are not
  // in parentheses, so they are ignored.
  std::vector<std::string> numbers;
  const std::string t = stripTashkil(footnotes);
  static const std::string kMuslim = "مسلم ";
  static const char* kStops[] = {"البخاري", "أبو داود", "الترمذي", "النسائي", "ابن ماجه", "أحمد", "مالك", "\n"};
  for (std::size_t pos = 0; (pos = t.find(kMuslim, pos)) != std::string::npos;) {
    std::size_t i = pos + kMuslim.size();
    // pos moves past the match before any continue, so the search cannot stop on the same
    // occurrence twice.
    pos = i;
    if (i >= t.size() || t[i] < '0' || t[i] > '9') continue;
    std::size_t end = t.size();
    // end is the earliest stop after i. find returns npos for an absent stop, which exceeds any
    // size, so an absent stop never lowers end.
    for (const char* s : kStops) end = std::min(end, t.find(s, i));
    for (std::size_t k = i; k < end; ++k) {
      if (t[k] != '(') continue;
      std::size_t j = k + 1;
      std::string n;
      while (j < end && t[j] >= '0' && t[j] <= '9') n.push_back(t[j++]);
      // The closing parenthesis must follow the digits directly: "(45)" counts, while "()" and
      // "(45 م)" do not.
      if (!n.empty() && j < end && t[j] == ')') numbers.push_back(n);
    }
  }
  return numbers;
}

// Skips when the Riyad source file is absent. Parses the file, and for each hadith whose footnotes
// give numbers in both Sahihs, finds it in collection 3 by its number. It then compares the stored
// parallels in collections 1 and 2 with the footnote numbers resolved to ids.
TEST_F(RealFind, ParallelsAgainstTheTakhrijOfRiyad) {
  const fs::path fahl = fs::path(NURVEL_DATA_DIR) / "openarabic-0700ah/0676Nawawi.RiyadSalihin.Shamela0002348-ara1.txt";
  if (!fs::exists(fahl)) GTEST_SKIP() << "no Riyad source at " << fahl;
  // The build report's output is captured here and never printed.
  std::ostringstream sink;
  builder::BuildReport report(sink);
  const auto hadiths = builder::parseFahlRiyad(builder::readFile(fahl.string()), fahl.string(), report);

  // Per side: pairs named by the footnote and found, named and missed, found and not named.
  struct Tally {
    // named and resolved are both raised by the same count of resolved ids. found counts stored
    // parallels in that side's collection that the footnote names; extra counts those it does not
    // name.
    long named = 0, found = 0, extra = 0, resolved = 0;
  } bukhari, muslim;
  long agreedNamed = 0, agreedShown = 0;
  for (const auto& h : hadiths) {
    const std::vector<std::string> b = builder::bukhariNumbersFromFootnotes(h.footnotes);
    const std::vector<std::string> m = muslimNumbersFromFootnotes(h.footnotes);
    // Only hadiths naming both sides are compared, so agreedNamed counts exactly those.
    if (b.empty() || m.empty()) continue;
    const auto riyad = db_->getHadithByCollectionAndNumber(3, std::to_string(h.number));
    // Footnoted hadiths the database lacks are skipped without counting.
    if (!riyad) continue;
    const auto places = db_->getHadithParallels(riyad->id);
    auto tally = [&](Tally& t, std::int64_t collection, const std::vector<std::string>& numbers) {
      std::set<std::int64_t> named;
      for (const std::string& n : numbers) {
        // Numbers the database lacks drop out, and duplicate numbers collapse in the set.
        if (auto hit = db_->getHadithByCollectionAndNumber(collection, n)) named.insert(hit->id);
      }
      t.resolved += static_cast<long>(named.size());
      for (const HadithParallel& p : places) {
        if (p.collectionId != collection) continue;
        if (named.count(p.hadithId) != 0) ++t.found;
        else ++t.extra;
      }
      t.named += static_cast<long>(named.size());
    };
    tally(bukhari, 1, b);
    tally(muslim, 2, m);
    ++agreedNamed;
    // isAgreedUpon decides, from collection 3 and the stored places, whether the card shows the
    // hadith as agreed upon.
    agreedShown += isAgreedUpon(3, places) ? 1 : 0;
  }
  auto line = [](const char* side, const Tally& t) {
    // Both percentages fall back to 0 when their denominator is zero.
    std::printf("  %s: places named %ld, found %ld (recall %.1f %%), other places found %ld (precision %.1f %%)\n",
                side, t.named, t.found, t.named ? 100.0 * t.found / t.named : 0.0, t.extra,
                t.found + t.extra ? 100.0 * t.found / (t.found + t.extra) : 0.0);
  };
  std::printf("Riyad hadiths whose takhrij names al-Bukhari and Muslim: %ld\n", agreedNamed);
  line("al-Bukhari", bukhari);
  line("Muslim", muslim);
  std::printf("  shown as agreed upon (a place in each Sahih): %ld (%.1f %%)\n", agreedShown,
              agreedNamed ? 100.0 * agreedShown / agreedNamed : 0.0);
  // More than 300 compared hadiths are required before the 90 % ratio below is trusted.
  ASSERT_GT(agreedNamed, 300);
  EXPECT_GE(static_cast<double>(agreedShown), 0.9 * static_cast<double>(agreedNamed));
}


// The common searches are served from the lists written with the database; on the real file
// they must return what ranking every match returns, word being typed by word being typed, in
// all collections and in one.
TEST_F(RealFind, ListedSearchesReturnWhatRankingEveryMatchReturns) {
  // Opens the file directly and ranks every full-text match with the same rank expression, then
  // id, capped at 60 rows. searchHadiths must return exactly that list. The test also counts how
  // many phrase and collection pairs have precomputed rows.
  auto raw = sqlite::Connection::openReadOnly(NURVEL_DB_ASSET);
  // A NULL ?2 means all collections. The id tiebreak makes the order deterministic, so the
  // comparison can be exact.
  auto full = raw.prepare(std::string("SELECT h.id AS id FROM hadiths_fts f JOIN hadiths h ON h.id = f.rowid"
                                      " JOIN collections c ON c.id = h.collection_id JOIN books b ON b.id = h.book_id"
                                      " WHERE hadiths_fts MATCH ?1 AND (?2 IS NULL OR h.collection_id = ?2) ORDER BY ") +
                          kHadithRankExpr + ", h.id LIMIT 60");
  // For the all-collections scope, collection_id is looked up as 0 (see value_or at the bind
  // below).
  auto listed = raw.prepare("SELECT count(*) AS n FROM hadith_ranked_lists WHERE phrase = ? AND collection_id = ?");
  int served = 0;
  int cases = 0;
  // Ten queries times three scopes (all collections, collection 1, collection 5) make 30 cases.
  for (const char* q : {"الل", "الله", "رسول الل", "رسول الله", "قال", "حدثنا", "الصلاة", "الناس", "عن ابي", "صلى الله"}) {
    for (std::optional<std::int64_t> collection : {std::optional<std::int64_t>{}, std::optional<std::int64_t>{1},
                                                   std::optional<std::int64_t>{5}}) {
      SCOPED_TRACE(std::string(q) + " in " + std::to_string(collection.value_or(0)));
      const std::string expression = buildSafeFtsQuery(q, true);
      // Both statements are reused across iterations, so each is reset before its parameters are
      // bound again.
      full.reset();
      full.bindAll(expression, collection);
      std::vector<std::int64_t> expected;
      while (full.step()) expected.push_back(full.getInt("id"));
      listed.reset();
      listed.bindAll(expression, collection.value_or(0));
      // A case counts as served when the list table holds at least one row for its expression and
      // scope.
      served += listed.step() && listed.getInt("n") > 0;
      ++cases;
      std::vector<std::int64_t> found;
      for (const HadithRecord& h : db_->searchHadiths(q, collection)) found.push_back(h.id);
      // Compares ids in order and the length too, so searchHadiths must also stop at the same 60
      // rows.
      EXPECT_EQ(found, expected);
    }
  }
  // Integer division: with 30 cases, at least 15 must have lists.
  EXPECT_GE(served, cases / 2) << "the common searches should have lists";
}

// Narrators as students look them up: the man whose name answers the words first, whatever
// his hadith count; the article or its absence in the words typed does not matter.
TEST_F(RealFind, NarratorSearchFindsTheManNamedFirst) {
  // Each case pairs a typed name with the external id of the narrator expected first.
  const std::pair<const char*, const char*> cases[] = {
      {"الحجاج بن أرطاة", "taqrib:1119"}, {"مالك بن أنس", "taqrib:6425"},     {"ليث بن أبي سليم", "taqrib:5685"},
      {"هشام بن عمار", "taqrib:7303"},    {"عمرو بن شعيب", "taqrib:5050"},    {"الحارث الأعور", "taqrib:1029"},
  };
  for (auto [query, externalId] : cases) {
    const auto rows = db_->searchNarrators(query);
    ASSERT_FALSE(rows.empty()) << query;
    // The expected row id is 100 plus the number after the seven characters of "taqrib:"; for
    // example "taqrib:1119" gives 1219.
    EXPECT_EQ(rows[0].id, 100 + std::stoll(std::string(externalId).substr(7))) << query << ": " << rows[0].nameAr;
    // No returned row may display the bare word "بن" as its name.
    for (const auto& r : rows) EXPECT_NE(r.displayNameAr, "بن") << query;
  }
}

}  // namespace

}  // namespace nurvel
