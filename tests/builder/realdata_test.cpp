// Invariants of the real database. Uses the asset of the normal build when it is the full
// database; otherwise builds one when the source directory exists; otherwise skips.
#include <gtest/gtest.h>

#include <set>
#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "builder.h"
#include "core/arabic_norm.h"
#include "data/nurvel_db.h"
#include "sqlite_handle.h"
#include "text_util.h"
#ifdef NURVEL_TEST_WITH_APP
#include "ui/screens/search_model.h"
#endif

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
            "bukhari:صحيح البخاري muslim:صحيح مسلم riyad:رياض الصالحين abudawud:سنن أبي داود tirmidhi:جامع الترمذي "
            "nasai:سنن النسائي ibnmajah:سنن ابن ماجه malik:موطأ مالك");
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
  for (auto [id, least] : {std::pair{4, 5200}, {5, 4100}, {6, 5600}, {7, 4300}, {8, 1800}})
    EXPECT_GE(scalar(db(), "SELECT hadith_count FROM collections WHERE id = " + std::to_string(id)), least) << id;
  // Ibn Majah's muqaddima, only in the corpus, keeps its numbers 1-266.
  EXPECT_GE(scalar(db(), "SELECT COUNT(*) FROM hadiths WHERE collection_id = 7 AND CAST(hadith_number AS INTEGER) "
                         "BETWEEN 1 AND 266 AND hadith_number GLOB '[0-9]*' AND hadith_number NOT GLOB '*[^0-9]*'"),
            266);
  // Clean numbers in the documented forms: Bukhari "12" or "3667-3668", Muslim "36", "36.2",
  // "36 تابع" or "مقدمة 5", Riyad "12", the Sunan and the Muwatta "2516", "391.2" or "4607 تابع".
  EXPECT_EQ(scalar(db(), "SELECT COUNT(*) FROM hadiths WHERE hadith_number = '' OR hadith_number LIKE '%.0' OR "
                         "(collection_id = 1 AND (hadith_number GLOB '*[^0-9-]*' OR hadith_number GLOB '*-' OR "
                         "hadith_number GLOB '-*')) OR (collection_id = 3 AND hadith_number GLOB '*[^0-9]*') OR "
                         "(collection_id = 2 AND hadith_number GLOB '*[^0-9.]*' AND hadith_number NOT GLOB "
                         "'مقدمة [0-9]*' AND hadith_number NOT GLOB '[0-9]* تابع') OR (collection_id >= 4 AND "
                         "hadith_number GLOB '*[^0-9.]*' AND hadith_number NOT GLOB '[0-9]* تابع')"),
            0);
  // Named verdicts only where the collection is not its own verdict, and every class known.
  EXPECT_EQ(scalar(db(), "SELECT COUNT(*) FROM hadith_grades g JOIN hadiths h ON h.id = g.hadith_id WHERE h.collection_id < 4"), 0);
  EXPECT_EQ(scalar(db(), "SELECT COUNT(*) FROM hadith_grades WHERE grade_class NOT IN ('sahih','hasan','daif','mawdu','other')"), 0);
  EXPECT_GE(scalar(db(), "SELECT COUNT(DISTINCT hadith_id) FROM hadith_grades"), 20000);
  EXPECT_EQ(scalar(db(), "SELECT COUNT(*) FROM narrators n WHERE hadith_count_total != (SELECT COALESCE(SUM(hadith_count), 0) "
                         "FROM narrator_collection_counts c WHERE c.narrator_id = n.id)"),
            0);
  EXPECT_LT(fs::file_size(path_), 300u * 1024 * 1024);
}

TEST_F(RealData, EachVerdictStandsUnderWhoGaveIt) {
  // al-Tirmidhi's own verdict leads on his Jami', and his words stay out of the matn.
  for (auto [number, verdict] : {std::pair{"2516", "حسن صحيح"}, {"221", "حسن"}, {"9", "حسن غريب"}})
    EXPECT_EQ(text(db(), std::string("SELECT g.scholar_ar || ': ' || g.grade_ar FROM hadith_grades g JOIN hadiths h ON "
                                     "h.id = g.hadith_id WHERE h.collection_id = 5 AND g.scholar_order = 0 AND "
                                     "h.hadith_number = '") + number + "'"),
              std::string("الترمذي: ") + verdict)
        << number;
  EXPECT_GE(scalar(db(), "SELECT COUNT(*) FROM hadith_grades WHERE scholar_ar = 'الترمذي'"), 3300);
  for (const char* words : {"%ابن لهيعة ضعيف%", "%قال أبو عيسى%", "%وفي الباب عن%"})
    EXPECT_EQ(scalar(db(), std::string("SELECT COUNT(*) FROM hadiths WHERE collection_id = 5 AND "
                                       "replace(replace(replace(replace(replace(matn_ar, 'َ', ''), 'ُ', ''), 'ِ', ''), "
                                       "'ْ', ''), 'ّ', '') LIKE '") + words + "'"),
              0)
        << words;
  EXPECT_GE(scalar(db(), "SELECT COUNT(*) FROM hadith_comments c JOIN hadiths h ON h.id = c.hadith_id WHERE "
                         "h.collection_id = 5"),
            3800);
  // No edition's label repeats al-Albani's verdict on the same hadith as another scholar's.
  EXPECT_EQ(scalar(db(), "SELECT COUNT(*) FROM hadith_grades e JOIN hadith_grades a ON a.hadith_id = e.hadith_id AND "
                         "a.scholar_ar = 'الألباني' WHERE e.scholar_ar != 'الألباني' AND e.grade_source = a.grade_source "
                         "AND e.scholar_source IN ('Ahmad Muhammad Shakir', 'Muhammad Muhyi Al-Din Abdul Hamid', "
                         "'Abu Ghuddah', 'Muhammad Fouad Abd al-Baqi')"),
            0);
  EXPECT_EQ(scalar(db(), "SELECT COUNT(*) FROM hadith_grades WHERE scholar_ar IN ('أحمد شاكر', "
                         "'محمد محيي الدين عبد الحميد', 'عبد الفتاح أبو غدة', 'محمد فؤاد عبد الباقي')"),
            0);
}

TEST_F(RealData, BrokenTextsAreMended) {
  EXPECT_EQ(scalar(db(), "SELECT COUNT(*) FROM hadiths WHERE sanad_ar || matn_ar GLOB '*[A-Za-z]*' OR "
                         "instr(sanad_ar || matn_ar, char(65533)) > 0"),
            0);
  // Muslim's "وَابْنُ، بَشَّارٍ": the comma that cut the name is gone; "حدثني أبي، عن" keeps its own.
  EXPECT_EQ(scalar(db(), "SELECT COUNT(*) FROM hadiths WHERE sanad_ar LIKE '%وَابْنُ، بَشَّارٍ%'"), 0);
  EXPECT_GE(scalar(db(), "SELECT COUNT(*) FROM hadiths WHERE sanad_ar LIKE '%أَبِي، عَنْ%'"), 100);
  EXPECT_EQ(scalar(db(), "SELECT COUNT(*) FROM hadiths WHERE collection_id = 1 AND hadith_number = '1553' AND matn_ar "
                         "LIKE 'كَانَ ابْنُ عُمَرَ ـ رضى الله عنهما ـ إِذَا%'"),
            1);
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
                       "f.rowid WHERE hadiths_fts MATCH 'انما الاعمال بالنيات' AND h.collection_id IN (1, 2) "
                       "ORDER BY bm25(hadiths_fts, 10.0, 1.0) "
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
  // A hadith al-Nawawi attributes to the Sunan links to the Sunan hadith carrying it or to
  // nothing, never to a Sahih hadith that shares a few phrases.
  for (auto [riyad, wrong] : {std::pair{"483", 1}, {"1422", 2}, {"1708", 1}})
    EXPECT_NE(scalar(db(), std::string("SELECT COALESCE(MAX(l.collection_id), 0) FROM hadiths r JOIN hadiths l ON l.id = "
                                       "r.linked_sahih_hadith_id WHERE r.collection_id = 3 AND r.hadith_number = '") +
                               riyad + "'"),
              wrong)
        << "Riyad " << riyad;
  EXPECT_EQ(text(db(), "SELECT l.collection_id || ':' || l.hadith_number FROM hadiths r JOIN hadiths l ON l.id = "
                       "r.linked_sahih_hadith_id WHERE r.collection_id = 3 AND r.hadith_number = '1422'"),
            "4:1522");
}

// Numbers students cite, checked against the hadith each one means (read in the standard
// editions): the text found under the number must carry the words.
TEST_F(RealData, StandardNumbersFindTheHadithTheyMean) {
  struct Case {
    int collection;
    const char* number;
    const char* words;  // folded, as the full-text index holds them
  };
  const Case cases[] = {
      {1, "1", "انما الاعمال بالنيات"},
      {1, "6116", "لا تغضب"},
      {1, "6112", "اللقطه"},
      {1, "4141", "الافك"},
      {1, "2439", "براعي غنم"},
      {1, "5780", "ذي ناب من السبع"},
      {1, "7563", "كلمتان حبيبتان الي الرحمن"},
      {2, "8", "الاسلام"},
      {2, "36", "الحياء من الايمان"},
      {2, "145", "بدا الاسلام غريبا"},
      {2, "1907", "انما الاعمال بالنيه"},
      {2, "2564", "التقوي ها هنا"},
      {4, "1", "ابعد"},
      {4, "4607", "بسنتي وسنه الخلفاء"},
      {5, "1987", "اتق الله حيثما كنت"},
      {5, "2516", "احفظ الله يحفظك"},
      {5, "2616", "راس الامر"},
      {6, "1", "من نومه"},
      {7, "224", "طلب العلم فريضه"},  // the muqaddima, numbered by the corpus alone
      {7, "4102", "ازهد في الدنيا"},
      {8, "1", "اخر الصلاه"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(scalar(db(), "SELECT COUNT(*) FROM hadiths h JOIN hadiths_fts f ON f.rowid = h.id WHERE h.collection_id = " +
                               std::to_string(c.collection) + " AND h.hadith_number = '" + c.number +
                               "' AND hadiths_fts MATCH '\"" + c.words + "\"'"),
              1)
        << c.collection << ":" << c.number;
  // كتاب العمرة sits between the books around it, not at 7811-7842.
  EXPECT_EQ(text(db(), "SELECT first_hadith_number || '-' || last_hadith_number FROM books WHERE collection_id = 1 AND "
                       "title_ar = 'كتاب العمرة'"),
            "1773-1805");
  // Riyad links land on the same hadith, not on a neighbour of a drifted number.
  for (auto [riyad, bukhari] : {std::pair{"48", "6116"}, std::pair{"1", "1"}, std::pair{"1435", "7405"}})
    EXPECT_EQ(text(db(), std::string("SELECT l.hadith_number FROM hadiths r JOIN hadiths l ON l.id = "
                                     "r.linked_sahih_hadith_id WHERE r.collection_id = 3 AND r.hadith_number = '") +
                             riyad + "'"),
              bukhari)
        << "Riyad " << riyad;
  // Every hadith of the three collections has its bab, but for the rows the corpus opens a
  // book with before any heading.
  EXPECT_EQ(scalar(db(), "SELECT COUNT(*) FROM hadiths WHERE collection_id = 3 AND bab_ar IS NULL"), 0);
  EXPECT_EQ(text(db(), "SELECT bab_ar FROM hadiths WHERE collection_id = 3 AND hadith_number = '308'"),
            "باب حق الجار والوصية بِهِ");
  // No matn opens with a chain that goes on to a narrator ("حدثنا فلان", "سمعت فلان يحدث").
  EXPECT_LT(scalar(db(), "SELECT COUNT(*) FROM hadiths WHERE collection_id IN (1, 2) AND (matn_ar LIKE 'حَدَّثَنَا %' "
                         "OR matn_ar LIKE 'وَحَدَّثَنَا %')"),
            20);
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

namespace {

// The first words of a name as the two books write them, compared loosely: folded, without
// footnote digits and punctuation, the article of the first name dropped.
std::vector<std::string> openingWords(const std::string& s, std::size_t n) {
  std::string clean;
  for (char c : s) clean.push_back((c >= '0' && c <= '9') || c == ':' || c == '[' || c == ']' || c == ',' || c == '.' || c == '"' ? ' ' : c);
  std::vector<std::string> out;
  std::istringstream in(nurvel::normalizeArabic(clean));
  for (std::string w; out.size() < n && in >> w;) out.push_back(w == "ابن" ? "بن" : w);
  if (!out.empty() && out[0].rfind("ال", 0) == 0 && out[0].size() > 8) out[0] = out[0].substr(4);
  return out;
}

// One letter added, dropped or changed: the editions' slips in an ancestor's name.
bool nearlySame(const std::string& a, const std::string& b) {
  std::u32string x = nb::codePointsOf(a), y = nb::codePointsOf(b);
  if (x.size() == y.size()) {
    int d = 0;
    for (std::size_t i = 0; i < x.size(); ++i) d += x[i] != y[i];
    return d <= 2;
  }
  if (x.size() + 1 == y.size()) std::swap(x, y);
  if (y.size() + 1 != x.size()) return false;
  std::size_t i = 0;
  while (i < y.size() && x[i] == y[i]) ++i;
  return x.substr(i + 1) == y.substr(i);
}

}  // namespace

// The most cited narrators show their own biography: it opens with their name (never a
// namesake's), and the hundred most cited all have one.
TEST_F(RealData, TheMostCitedNarratorsShowTheirOwnBiography) {
  nb::SqliteStmt st(db(), "SELECT external_id, name_ar, bio_ar FROM narrators WHERE external_id LIKE 'taqrib:%'"
                          " ORDER BY hadith_count_total DESC LIMIT 300");
  int rank = 0, without = 0;
  std::ostringstream wrong;
  while (st.step()) {
    ++rank;
    if (st.columnIsNull(2)) {
      if (rank <= 100) ++without;
      continue;
    }
    // The nasab down to the grandfather must agree as far as both give it; from the
    // grandfather on the Taqrib may skip a generation the Tahdhib names.
    auto name = openingWords(st.columnText(1), 6), bio = openingWords(st.columnText(2), 12);
    bool same = !name.empty() && !bio.empty() && name[0] == bio[0];
    for (std::size_t k = 1; same && k < std::min<std::size_t>(6, std::min(name.size(), bio.size())); ++k) {
      if (name[k] == bio[k]) continue;
      if (name[k - 1] != "بن" || bio[k - 1] != "بن") break;  // past the nasab: nisbas differ freely
      if (nearlySame(name[k], bio[k])) continue;
      same = k >= 4 && std::find(bio.begin(), bio.end(), name[k]) != bio.end();
    }
    if (!same) wrong << " " << st.columnText(0);
  }
  EXPECT_EQ(wrong.str(), "");
  EXPECT_EQ(without, 0);
}

// Men the join used to give a namesake's life, and a biography that ran into the next entries.
TEST_F(RealData, FamousNarratorsHaveTheirBiographyAndIbnHajarsVerdict) {
  const std::pair<int, const char*> bios[] = {
      {3490, "عبد الله بن عمر بن الخطاب"}, {3967, "عبد الرحمن بن عمرو بن أبي عمرو"}, {4033, "عبد الرحمن بن هرمز"},
      {3542, "عبد الله بن قيس بن سليم"},   {4193, "عبد الملك بن عبد العزيز بن جريج"}, {8426, "أبو هريرة"},
      {6296, "محمد بن مسلم بن عبيد الله"}, {8633, "عائشة بنت أبي بكر"}};
  for (auto [n, opening] : bios)
    EXPECT_EQ(scalar(db(), "SELECT instr(bio_ar, '" + std::string(opening) + "') FROM narrators WHERE external_id = 'taqrib:" +
                               std::to_string(n) + "'"),
              1)
        << n;
  EXPECT_EQ(scalar(db(), "SELECT instr(bio_ar, 'قتادة\" بن الفضيل') + instr(bio_ar, 'قتادة بن الفضيل') FROM narrators"
                         " WHERE external_id = 'taqrib:5518'"),
            0);
  const std::tuple<int, const char*, const char*> verdicts[] = {
      {2396, "thiqah", "أحد العلماء الأثبات الفقهاء الكبار"}, {5725, "saduq", "إمام المغازي صدوق يدلس"},
      {3563, "saduq", "صدوق خلط بعد احتراق كتبه"},          {2503, "sahabi", "شهد بيعة الرضوان"},
      {3319, "sahabi", "كان أول مولود في الإسلام"}};
  for (auto [n, tier, opening] : verdicts) {
    std::string where = " FROM narrators WHERE external_id = 'taqrib:" + std::to_string(n) + "'";
    EXPECT_EQ(text(db(), "SELECT grade_tier" + where), tier) << n;
    EXPECT_EQ(text(db(), "SELECT instr(grade_ar, '" + std::string(opening) + "')" + where), "1") << n;
  }
}

// Every narrator of the chains shows what Ibn Hajar says of him, apart from his name: the men
// and companions whose words were once glued to the name line, the compilers with theirs, and
// none without a verdict but those Ibn Hajar gives none.
TEST_F(RealData, EveryNarratorWithHadithsHasIbnHajarsVerdict) {
  const std::tuple<int, const char*, const char*> verdicts[] = {
      {5727, "thiqah", "جبل الحفظ وإمام الدنيا"},   {2176, "thiqah", "أحد الفقهاء السبعة وكان ثبتا"},
      {2456, "weak", "كان صدوقا"},                   {4017, "unknown", "مخضرم"},
      {5685, "weak", "صدوق اختلط جدا ولم يتميز حديثه فترك"},
      {5150, "sahabi", "أسلم عام خيبر"},             {1861, "sahabi", "أول مشاهده أحد"},
      {1698, "sahabi", "من السابقين إلى الإسلام"},   {2477, "sahabi", "أصله من أصبهان"},
      {8737, "sahabi", "اشتهرت بكنيتها"}};
  for (auto [n, tier, opening] : verdicts) {
    std::string where = " FROM narrators WHERE external_id = 'taqrib:" + std::to_string(n) + "'";
    EXPECT_EQ(text(db(), "SELECT grade_tier" + where), tier) << n;
    EXPECT_EQ(text(db(), "SELECT instr(grade_ar, '" + std::string(opening) + "')" + where), "1") << n;
    EXPECT_EQ(text(db(), "SELECT instr(name_ar, '" + std::string(opening) + "')" + where), "0") << n;
  }
  EXPECT_EQ(text(db(), "SELECT grade_tier || ' ' || substr(grade_ar, 1, 9) FROM narrators WHERE id = 2"), "compiler جبل الحفظ");
  EXPECT_EQ(text(db(), "SELECT grade_tier || ' ' || substr(grade_ar, 1, 8) FROM narrators WHERE id = 3"), "compiler ثقة حافظ");
  // The men of the chains Ibn Hajar gives no verdict (name, nisba, tabaqa and death only).
  const std::set<std::string> noVerdict = {"taqrib:6318", "taqrib:3611", "taqrib:1814", "taqrib:1845", "taqrib:3513",
                                           "taqrib:830",  "taqrib:8305", "taqrib:1449", "taqrib:4892", "taqrib:6405",
                                           "taqrib:8273", "taqrib:8716", "taqrib:8821"};
  nb::SqliteStmt st(db(), "SELECT external_id, name_ar FROM narrators WHERE hadith_count_total > 0 AND"
                          " coalesce(grade_ar, '') = '' AND grade_tier NOT IN ('prophet', 'compiler')");
  while (st.step()) EXPECT_TRUE(noVerdict.count(st.columnText(0))) << st.columnText(0) << " " << st.columnText(1);
}

// al-Dhahabi beside Ibn Hajar: al-Kashif's entries matched to the Taqrib for at least 5,000
// men, by name, sigla and death year together; a man matched twice or an entry used twice
// would put one critic's words under another man.
TEST_F(RealData, KashifVerdictsStandBesideIbnHajars) {
  EXPECT_GE(scalar(db(), "SELECT COUNT(*) FROM narrator_kashif"), 5000);
  EXPECT_EQ(scalar(db(), "SELECT COUNT(*) - COUNT(DISTINCT kashif_number) FROM narrator_kashif"), 0);
  EXPECT_EQ(scalar(db(), "SELECT COUNT(*) FROM narrator_kashif k LEFT JOIN narrators n ON n.id = k.narrator_id"
                         " WHERE n.id IS NULL"),
            0);
  // Where both books give a death year they agree.
  EXPECT_EQ(scalar(db(), "SELECT COUNT(*) FROM narrator_kashif k JOIN narrators n ON n.id = k.narrator_id"
                         " WHERE k.death_hijri IS NOT NULL AND n.death_hijri_num IS NOT NULL"
                         " AND abs(k.death_hijri - n.death_hijri_num) > 1"),
            0);
  // Ahmad b. Salih al-Misri (Taqrib 48): "ثبت" in al-Dhahabi's words, died 248.
  EXPECT_EQ(text(db(), "SELECT death_hijri FROM narrator_kashif WHERE narrator_id = 148"), "248");
  EXPECT_NE(text(db(), "SELECT instr(verdict_ar, 'ثبت') FROM narrator_kashif WHERE narrator_id = 148"), "0");
}

// The Muwatta is Malik's book: his page counts every report of it.
TEST_F(RealData, MaliksPageCountsTheMuwatta) {
  EXPECT_EQ(scalar(db(), "SELECT hadith_count FROM narrator_collection_counts WHERE narrator_id = 6525 AND collection_id = 8"),
            scalar(db(), "SELECT COUNT(*) FROM hadiths WHERE collection_id = 8"));
}

// The names students search by find the man they mean first, and trees and lists show him by
// that name.
TEST_F(RealData, KnownNamesFindTheirManFirst) {
  const std::pair<const char*, int> cases[] = {{"ابن عمر", 3490},   {"ابن عباس", 3409}, {"الزهري", 6296},
                                               {"ابن عيينة", 2451}, {"أبو هريرة", 8426}, {"غندر", 5787},
                                               {"ابن شهاب", 6296},  {"الأعمش", 2615}};
  for (auto [query, taqrib] : cases) {
    std::string match;
    std::istringstream in(nurvel::normalizeArabic(query));
    for (std::string w; in >> w;) match += (match.empty() ? "\"" : " \"") + w + "\"*";
    EXPECT_EQ(text(db(), "SELECT n.external_id FROM narrators_fts f JOIN narrators n ON n.id = f.rowid WHERE narrators_fts"
                         " MATCH '" + match + "' ORDER BY n.hadith_count_total DESC LIMIT 1"),
              "taqrib:" + std::to_string(taqrib))
        << query;
#ifdef NURVEL_TEST_WITH_APP
    // ... and so does the narrator search the program runs.
    auto found = nurvel::NurvelDatabase::openAtPath(path_).searchNarrators(query, std::nullopt);
    ASSERT_FALSE(found.empty()) << query;
    EXPECT_EQ(text(db(), "SELECT external_id FROM narrators WHERE id = " + std::to_string(found.front().id)),
              "taqrib:" + std::to_string(taqrib))
        << query;
#endif
  }
  EXPECT_EQ(text(db(), "SELECT display_name_ar FROM narrators WHERE external_id = 'taqrib:6296'"), "الزهري");
  EXPECT_EQ(text(db(), "SELECT shuhra_ar FROM narrators WHERE external_id = 'taqrib:5787'"), "غندر");
  EXPECT_EQ(text(db(), "SELECT substr(name_ar, 1, 7) FROM narrators WHERE external_id = 'taqrib:6296'"), "محمد بن");
}

// Ibn Hajar's "المعروف بـ" / "يعرف بـ" give names, whole: not a quality or a place, not the
// man's own name cut off from its laqab, not a fragment.
TEST_F(RealData, KnownNamesFromIbnHajarAreNames) {
  const std::pair<int, const char*> cases[] = {
      {5648, "كعب الأحبار"},  {1911, "ربيعة الرأي"}, {3588, "ابن أبي عتيق"}, {2202, "ابن أخت النمر"},
      {7645, "يحيى البكاء"}, {1581, "حنظلة الكاتب"}, {29, ""},            {592, ""},
      {610, ""}};
  for (auto [taqrib, known] : cases)
    EXPECT_EQ(text(db(), "SELECT coalesce(shuhra_ar, '') FROM narrators WHERE external_id = 'taqrib:" +
                             std::to_string(taqrib) + "'"),
              known)
        << taqrib;
  EXPECT_EQ(text(db(), "SELECT count(*) FROM narrators WHERE length(shuhra_ar) < 3 OR shuhra_ar LIKE '% أبي' OR "
                       "shuhra_ar LIKE '% ابن' OR shuhra_ar LIKE '% أخت'"),
            "0");
}

TEST_F(RealData, IsMarkedFullAndAnswersTheWelcomeExamples) {
  auto db = nurvel::NurvelDatabase::openAtPath(path_);
  EXPECT_FALSE(db.isSample());
#ifdef NURVEL_TEST_WITH_APP
  for (const char* example : nurvel::ui::searchExamples(false))
    EXPECT_FALSE(db.searchHadiths(example).empty()) << "nothing found for the example " << example;
#endif
}

// The printed editions settle which report a number holds where our two sources disagreed
// (a follow-up chain under the number, neighbours swapped or rotated, a bab title filed as a
// report), add what neither source has, and give every collection its babs.
TEST_F(RealData, PrintedEditionsSettleNumbersAndGiveBabs) {
  struct Case {
    int collection;
    const char* number;
    const char* words;  // folded, from the printed report of that number
  };
  const Case cases[] = {
      {5, "1209", "قبيصه عن سفيان عن ابي حمزه"},  {5, "1302", "حماد بن زيد عن ايوب عن نافع"},
      {5, "1492", "ابو الاحوص عن سعيد بن مسروق"}, {5, "1498", "يزيد بن هارون اخبرنا شريك"},
      {5, "1554", "احمد بن عبده الضبي"},          {5, "1561", "ابن ابي الزناد عن ابيه"},
      {5, "1618", "عفان حدثنا حماد بن سلمه"},     {5, "1757", "يزيد بن هارون عن عباد"},
      {5, "1771", "شعبه عن يزيد الرشك"},          {5, "2521", "سعيد بن ابي ايوب"},
      {5, "2851", "عيسي بن عثمان بن عيسي الرملي"}, {5, "2852", "يونس بن جبير"},
      {4, "749", "شريك عن يزيد بن ابي زياد"},     {4, "750", "نحو حديث شريك"},
      {6, "1369", "يحيي بن سعيد عن محمد بن عمرو"}, {7, "2688", "محمد بن عبد الملك بن ابي الشوارب"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(scalar(db(), "SELECT COUNT(*) FROM hadiths h JOIN hadiths_fts f ON f.rowid = h.id WHERE h.collection_id = " +
                               std::to_string(c.collection) + " AND h.hadith_number = '" + c.number +
                               "' AND hadiths_fts MATCH '\"" + c.words + "\"'"),
              1)
        << c.collection << ":" << c.number;
  // al-Nasa'i's كتاب المزارعة, which neither numbered source has, stands in its own book.
  EXPECT_EQ(scalar(db(), "SELECT COUNT(*) FROM hadiths h JOIN books b ON b.id = h.book_id WHERE h.collection_id = 6 "
                         "AND b.title_ar = 'كتاب المزارعة' AND CAST(h.hadith_number AS INTEGER) BETWEEN 3857 AND 3938 "
                         "AND h.hadith_number GLOB '[0-9]*' AND h.hadith_number NOT GLOB '*[^0-9]*' AND h.matn_ar <> ''"),
            82);
  // At most 2 % of any Sunan or the Muwatta without a bab.
  for (int collection = 4; collection <= 8; ++collection)
    EXPECT_LE(scalar(db(), "SELECT 1000 * SUM(bab_ar IS NULL OR bab_ar = '') / COUNT(*) FROM hadiths WHERE collection_id = " +
                               std::to_string(collection)),
              20)
        << collection;
}

// The sanad/matn boundary of the Sunan and the Muwatta on rows that broke it: never inside a
// name or a formula, the last narrator in the sanad, the Muwatta's lead-in with its man.
TEST_F(RealData, SunanSanadEndsWithItsLastNarratorWhole) {
  struct Case {
    int collection;
    const char* number;
    const char* sanadWords;  // folded
  };
  const Case cases[] = {
      {4, "1514", "لابي بكر الصديق"},       {6, "1156", "ابي هريره رضي الله عنه"},
      {6, "5131", "عن زينب الثقفيه"},        {4, "601", "عن ابن شهاب عن انس بن مالك"},
      {8, "379", "ان عبد الله بن عمر"},      {8, "1399", "عن ام سلمه زوج النبي"},
      {4, "473", "سمع ابا هريره يقول"},      {4, "309", "عن عكرمه قال"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(scalar(db(), "SELECT COUNT(*) FROM hadiths h JOIN hadiths_fts f ON f.rowid = h.id WHERE h.collection_id = " +
                               std::to_string(c.collection) + " AND h.hadith_number = '" + c.number +
                               "' AND hadiths_fts MATCH 'sanad : \"" + c.sanadWords + "\"'"),
              1)
        << c.collection << ":" << c.number;
  // The report itself stays out of the sanad (Abu Dawud 309: "كانت أم حبيبة تستحاض").
  EXPECT_EQ(scalar(db(), "SELECT COUNT(*) FROM hadiths h JOIN hadiths_fts f ON f.rowid = h.id WHERE h.collection_id = 4 "
                         "AND h.hadith_number = '309' AND hadiths_fts MATCH 'matn : \"كانت ام حبيبه تستحاض\"'"),
            1);
}
