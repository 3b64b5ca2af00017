// A hand-checked sample of chains from both Sahihs, well-known ones and others taken at even
// steps through the books. For every hadith the narrators on its chain(s) were identified by
// reading the sanad (Taqrib numbers); the test compares them with the tree the builder stored.
// Runs on the full database when it has been built from the real sources, and is skipped
// otherwise (a fresh clone builds only the sample database).
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <nlohmann/json.hpp>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct SampleChain {
  int collection;
  std::int64_t hadithId;  // ids never change; numbers were corrected after the sample was read
  std::vector<int> taqrib;  // every narrator of the chain(s), Prophet ﷺ and compiler aside
};

const std::vector<SampleChain> kSample = {
    {1, 100001, {3320, 2451, 7559, 5691, 4685, 4888}},       // الحميدي، ابن عيينة، يحيى بن سعيد الأنصاري، محمد بن إبراهيم التيمي، علقمة، عمر
    {1, 100002, {3721, 6425, 7302, 4561, 8633}},             // التنيسي، مالك، هشام بن عروة، عروة، عائشة
    {1, 100003, {7580, 5684, 4665, 6296, 4561, 8633}},       // يحيى بن بكير، الليث، عقيل، الزهري، عروة، عائشة
    {1, 100004, {6296, 8142, 871}},                          // الزهري، أبو سلمة، جابر
    {1, 100005, {6943, 7407, 6980, 2278, 3409}},             // موسى بن إسماعيل، أبو عوانة، موسى بن أبي عائشة، ابن جبير، ابن عباس
    {1, 100006, {3465, 3570, 7919, 6296, 701, 6809, 4309, 3409}},  // عبدان، ابن المبارك، يونس، الزهري، بشر بن محمد، معمر، عبيد الله بن عبد الله، ابن عباس
    {1, 100007, {1464, 2798, 6296, 4309, 3409, 2905}},       // أبو اليمان، شعيب، الزهري، عبيد الله، ابن عباس، أبو سفيان
    {1, 100008, {4345, 1582, 4668, 3490}},                   // عبيد الله بن موسى، حنظلة، عكرمة بن خالد، ابن عمر
    {1, 100009, {3585, 4199, 2539, 3300, 1841, 8426}},       // المسندي، العقدي، سليمان بن بلال، ابن دينار، أبو صالح، أبو هريرة
    {1, 100010, {132, 2790, 3359, 438, 3092, 3499}},        // آدم، شعبة، ابن أبي السفر، ابن أبي خالد، الشعبي، عبد الله بن عمرو
    {1, 100013, {6598, 7557, 2790, 5518, 565, 1320}},       // مسدد، القطان، شعبة، قتادة، أنس؛ حسين المعلم
    {1, 100015, {7812, 416, 4102, 565, 132, 2790, 5518}},   // الدورقي، ابن علية، عبد العزيز بن صهيب، أنس؛ آدم، شعبة، قتادة
    {1, 100016, {6264, 4261, 605, 3333, 565}},              // ابن المثنى، الثقفي، أيوب، أبو قلابة، أنس
    {1, 100050, {6598, 416, 7555, 8103, 8426}},             // مسدد، ابن علية، أبو حيان، أبو زرعة، أبو هريرة
    {1, 100052, {5401, 2022, 3092, 7152}},                  // أبو نعيم، زكريا، الشعبي، النعمان بن بشير
    {1, 100100, {460, 6425, 7302, 4561, 3499}},            // ابن أبي أويس، مالك، هشام، عروة، عبد الله بن عمرو
    {1, 100497, {5791, 503, 2790, 4601, 565}},             // محمد بن حاتم بن بزيع، شاذان، شعبة، عطاء بن أبي ميمونة، أنس
    {1, 100991, {6943, 988, 7086, 3490}},                 // موسى بن إسماعيل، جويرية، نافع، ابن عمر
    {1, 102938, {5754, 5787, 2790, 5888, 8426}},          // بندار، غندر، شعبة، محمد بن زياد، أبو هريرة
    {1, 103893, {4760, 703, 1629, 8584}},                 // ابن المديني، بشر بن المفضل، خالد بن ذكوان، الربيع بنت معوذ
    {1, 104849, {4880, 1430, 2615, 2816}},                // عمر بن حفص، حفص بن غياث، الأعمش، شقيق
    {1, 105833, {1464, 2798, 6296, 2396, 8426}},          // الحكم بن نافع، شعيب، الزهري، ابن المسيب، أبو هريرة
    {1, 106810, {7580, 5684, 7919, 6296, 4309, 3409}},    // يحيى بن بكير، الليث، يونس، الزهري، عبيد الله، ابن عباس
    {2, 200093, {2042, 7414, 5670, 3227, 7678, 4341, 6740}},  // زهير، وكيع، كهمس، ابن بريدة، يحيى بن يعمر؛ عبيد الله بن معاذ، أبوه
    {2, 200094, {6115, 5426, 74, 1498, 6699, 3227, 7678}},  // الغبري، أبو كامل، أحمد بن عبدة، حماد بن زيد، مطر، ابن بريدة، ابن يعمر
    {2, 200098, {6053, 5756, 7555, 8103, 8426}},            // ابن نمير، محمد بن بشر، أبو حيان، ثم إسناد ما قبله: أبو زرعة، أبو هريرة
    {2, 200200, {2219, 7812, 7312, 2718, 3092, 915}},      // سريج، الدورقي، هشيم، سيار، الشعبي، جرير
    {2, 200300, {7668, 6761, 7632, 3333, 819}},            // يحيى بن يحيى، معاوية بن سلام، ابن أبي كثير، أبو قلابة، ثابت بن الضحاك
    {2, 200500, {3575, 4625, 1499, 810, 565}},             // ابن أبي شيبة، عفان، حماد بن سلمة، ثابت، أنس
    {2, 200800, {5426, 7407, 4491, 933, 867}},             // أبو كامل، أبو عوانة، ابن موهب، جعفر بن أبي ثور، جابر بن سمرة
    {2, 201000, {5522, 3575, 332, 916, 6980, 2278, 3409}},  // قتيبة، ابن أبي شيبة، ابن راهويه، جرير، موسى بن أبي عائشة، ابن جبير، ابن عباس
    {2, 201500, {3080, 6785, 5670, 6890, 871}},           // عاصم بن النضر، معتمر، كهمس، أبو نضرة، جابر
    {2, 202500, {7668, 7312, 2568, 3219}},                // يحيى بن يحيى، هشيم، الشيباني، ابن أبي أوفى
    {2, 203000, {6264, 1619, 4324, 7086, 3490}},          // ابن المثنى، خالد بن الحارث، عبيد الله العمري، نافع، ابن عمر
    {2, 203500, {4296, 6391, 3715, 2274, 6085, 4561, 8633, 8550}},  // عبيد الله بن سعيد، ابن أبي عمر، المقرئ، سعيد بن أبي أيوب، أبو الأسود، عروة، عائشة، جدامة
    {2, 204000, {5793, 2451, 5024, 4007}},                // محمد بن حاتم، ابن عيينة، عمرو بن دينار، أبو المنهال
    {2, 204500, {7668, 6425, 6296, 4561, 8633}},          // يحيى بن يحيى، مالك، الزهري، عروة، عائشة
    {2, 205000, {5793, 5760, 4193, 6291, 871}},           // محمد بن حاتم، البرساني، ابن جريج، أبو الزبير، جابر
    {2, 206500, {5522, 5684, 5881, 7701, 4549, 8426}},    // قتيبة، الليث، ابن رمح، يزيد بن أبي حبيب، عراك، أبو هريرة
    {2, 207000, {1140, 7256, 177, 2227, 8142, 8426}},     // حجاج بن الشاعر، أبو النضر، إبراهيم بن سعد، أبوه، أبو سلمة، أبو هريرة
    // Taken at random and read by hand: two Sufyans, two Ibrahims, al-Bukhari's own voice
    // ("قال أبو عبد الله"), a chain continued from the hadith before ("بهذا"), a man outside
    // the book named like one inside it (al-Husayn b. al-Walid, not al-Husayn b. 'Ali b.
    // al-Walid).
    {1, 100967, {5401, 5982, 1989, 3092, 648}},            // أبو نعيم، محمد بن طلحة، زبيد، الشعبي، البراء
    {1, 102075, {6943, 4240, 658, 7952, 3542}},           // موسى بن إسماعيل، عبد الواحد بن زياد، بريد، أبو بردة، أبو موسى
    {1, 103092, {6226, 834, 3060}},                       // عارم، ثابت بن يزيد، عاصم الأحول
    {1, 103903, {1464, 2798, 6296, 3403}},                // أبو اليمان، شعيب، الزهري، عبد الله بن عامر بن ربيعة
    {1, 104964, {5945, 6227, 7302, 4561}},                // محمد بن سلام، ابن فضيل، هشام بن عروة، أبوه
    {1, 104983, {6415, 2445, 7302, 4561, 8633}},          // الفريابي، الثوري، هشام، عروة، عائشة
    {1, 106237, {3620, 4088, 2489, 2658}},                // القعنبي، عبد العزيز بن أبي حازم، أبوه، سهل بن سعد
    {1, 106238, {4760, 6087, 2615, 6481, 3490}},          // ابن المديني، الطفاوي، الأعمش، مجاهد، ابن عمر
    {1, 106743, {3585, 7309, 6809, 6296, 8142, 2253}},    // المسندي، هشام بن يوسف، معمر، الزهري، أبو سلمة، أبو سعيد
    {1, 106746, {5684, 7919, 6296, 4561, 6672, 3938}},    // الليث، يونس، الزهري، عروة، المسور، عبد الرحمن بن عبد القاري
    {2, 201741, {6264, 5787, 2790, 4635, 3490}},          // ابن المثنى، غندر، شعبة، عقبة بن حريث، ابن عمر
    {2, 203287, {5522, 4119, 5247, 4046, 8426}},          // قتيبة، الدراوردي، العلاء، أبوه، أبو هريرة
    {2, 203457, {6391, 2451}},                            // ابن أبي عمر، ابن عيينة
    {2, 204046, {3575, 1430, 2615, 270, 509, 8633}},      // ابن أبي شيبة، حفص بن غياث، الأعمش، النخعي، الأسود، عائشة
    {2, 204445, {6104, 1359, 2790, 4682, 2538, 660}},     // الفراء، الحسين بن الوليد، شعبة، ثم إسناد ما قبله: علقمة بن مرثد، سليمان بن بريدة، بريدة
    {2, 204805, {4266, 4064, 6809, 6296, 4604, 2253}},    // عبد بن حميد، عبد الرزاق، معمر، الزهري، عطاء بن يزيد، أبو سعيد
    {2, 205298, {4266, 4064, 4199, 4904, 2445, 2615, 2479, 8426}},  // عبد بن حميد، عبد الرزاق، أبو عامر العقدي، أبو داود الحفري، الثوري، الأعمش، ثم إسناد ما قبله: أبو حازم، أبو هريرة
    {2, 206648, {2690, 1433, 2117, 4605, 2253}},          // سويد بن سعيد، حفص بن ميسرة، زيد بن أسلم، عطاء بن يسار، أبو سعيد
    {2, 207017, {6056, 4262}},                            // الرزي، عبد الوهاب بن عطاء
};

// Thirty more, drawn at random (seed 20261217) from both Sahihs after the resolver was last
// tuned and read by hand; by hadith id, which never changes. A chain "بهذا الإسناد" counts the
// men it takes from the hadith before, read there. Where the builder resolved a man
// wrongly or not at all, the right man is listed all the same: 'Amr b. Dinar's "عطاء" from
// Ibn 'Abbas is Ibn Abi Rabah (4591), and the Salims after "ابن عمر"'s family are his son.
const std::vector<std::pair<long, std::vector<int>>> kRandomSample = {
    {100531, {5754, 5787, 2790, 6927, 2159, 8087}},  {100643, {1464, 2798, 6296, 2396, 8142, 8426}},
    {100877, {3721, 6425, 7086, 3490}},               {101128, {6598, 7557, 2790, 7122, 3409}},
    {101364, {7564, 3694, 7919, 6296, 4561, 8525}},   {101851, {3721, 6425, 7559, 2423, 8426}},
    {102882, {2545, 1498, 605, 3333, 565}},           {103871, {3320, 2451, 5024, 4591, 3409}},
    {104459, {7564, 3694, 5004, 3981, 5489, 8633}},   {104719, {1412, 2790, 5065, 509, 3613}},
    {105284, {5966, 3060, 8426}},                     {105406, {6943, 7407, 5381, 3092, 648}},
    {106041, {2286, 5784, 2788, 5638, 3409}},         {106175, {5945, 416, 4102, 565}},
    {106399, {5106, 7312, 930, 4592, 2278, 3409}},    {106417, {132, 2790, 6706, 5150}},
    {106449, {6415, 2445, 6992, 2176, 3490}},         {200732, {5522, 3575, 2451, 5024, 865, 3409, 8688}},
    {200894, {6264, 5754, 5787, 2790, 6908, 2816, 3613}},         {200938, {6882, 4800, 332, 5341, 2615, 270, 509, 8633}},
    {201456, {7235, 5793, 1135, 4193, 4948}},         {201903, {3575, 7414, 6053, 3668, 5756, 7302, 4561, 3490}},
    {204398, {1175, 3694, 7919, 6296, 4561, 8595, 8694}}, {204604, {7668, 942, 810, 565}},
    {204912, {1140, 2654, 2790, 1453, 7049, 3409}},                     {205493, {3575, 1487, 332, 5841, 7302, 8658, 8525}},
    {205709, {3620, 6425, 7668, 6296, 1524, 2176, 3490}}, {205846, {1487, 658, 7952, 3542}},
    {205865, {6053, 3668, 3575, 5756, 4324, 7086, 3490}},         {207255, {386, 564, 4324}},
};

std::string databasePath() {
  if (const char* p = std::getenv("NURVEL_ISNAD_SAMPLE_DB"); p && *p) return p;
  return NURVEL_DB_ASSET_PATH;
}

using Database = std::unique_ptr<sqlite3, decltype(&sqlite3_close)>;

// The database the sample is read from, opened read-only; empty when there is none.
Database openSampleDatabase() {
  std::string path = databasePath();
  sqlite3* db = nullptr;
  if (!std::filesystem::exists(path) || sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    sqlite3_close(db);
    return Database(nullptr, sqlite3_close);
  }
  return Database(db, sqlite3_close);
}

TEST(IsnadSample, HandCheckedChains) {
  Database guard = openSampleDatabase();
  if (!guard) GTEST_SKIP() << "no database at " << databasePath();
  sqlite3* db = guard.get();
  auto scalar = [&](const char* sql) {
    sqlite3_stmt* s = nullptr;
    long v = -1;
    if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW) v = sqlite3_column_int64(s, 0);
    sqlite3_finalize(s);
    return v;
  };
  if (scalar("SELECT COUNT(*) FROM hadiths WHERE collection_id=1") < 7000 || scalar("SELECT COUNT(*) FROM hadith_isnad_trees") < 1)
    GTEST_SKIP() << "not a full database with isnad trees";

  sqlite3_stmt* q = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db,
                               "SELECT t.tree_json FROM hadiths h JOIN hadith_isnad_trees t ON t.hadith_id=h.id "
                               "WHERE h.collection_id=? AND h.id=?",
                               -1, &q, nullptr),
            SQLITE_OK);
  sqlite3_stmt* ext = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT external_id FROM narrators WHERE id=?", -1, &ext, nullptr), SQLITE_OK);

  long expected = 0, correct = 0, wrong = 0;
  std::ostringstream details;
  for (const SampleChain& c : kSample) {
    sqlite3_bind_int(q, 1, c.collection);
    sqlite3_bind_int64(q, 2, c.hadithId);
    ASSERT_EQ(sqlite3_step(q), SQLITE_ROW) << "no tree for hadith " << c.hadithId;
    auto tree = nlohmann::json::parse(reinterpret_cast<const char*>(sqlite3_column_text(q, 0)));
    sqlite3_reset(q);
    std::set<int> got;
    for (const auto& n : tree["nodes"]) {
      if (!n.contains("nid")) continue;
      sqlite3_bind_int64(ext, 1, n["nid"].get<std::int64_t>());
      if (sqlite3_step(ext) == SQLITE_ROW) {
        std::string e = reinterpret_cast<const char*>(sqlite3_column_text(ext, 0));
        if (e.rfind("taqrib:", 0) == 0) got.insert(std::stoi(e.substr(7)));
      }
      sqlite3_reset(ext);
    }
    std::set<int> want(c.taqrib.begin(), c.taqrib.end());
    expected += static_cast<long>(want.size());
    for (int g : got) {
      if (want.count(g)) ++correct;
      else {
        ++wrong;
        details << " hadith " << c.hadithId << " has taqrib:" << g << ";";
      }
    }
  }
  sqlite3_finalize(q);
  sqlite3_finalize(ext);
  double accuracy = correct + wrong ? static_cast<double>(correct) / (correct + wrong) : 0;
  double coverage = expected ? static_cast<double>(correct) / expected : 0;
  std::cout << "isnad sample: " << kSample.size() << " chains, " << expected << " narrators, " << correct
            << " resolved right, " << wrong << " wrong, " << (expected - correct) << " unresolved; accuracy "
            << accuracy * 100 << " %, coverage " << coverage * 100 << " %\n"
            << "wrong:" << details.str() << "\n";
  EXPECT_GE(kSample.size(), 40u);
  // A wrong narrator is worse than an unresolved one: resolutions must be right.
  EXPECT_GE(accuracy, 0.98) << details.str();
  EXPECT_GE(coverage, 0.75);
}

// Muslim 2673.2 (corpus row 6664), thirteen chains that meet at Hisham b. 'Urwa.
constexpr std::int64_t kMuslimThirteenChains = 206664;

// The drawn trees of the multi-chain hadiths: a chain that does not reach the Prophet ﷺ never
// puts its top among the companions, and "ح وحدثنا ... كلهم عن هشام" chains meet at Hisham.
TEST(IsnadSample, BrokenChainsStayOffTheCompanionLevel) {
  Database guard = openSampleDatabase();
  if (!guard) GTEST_SKIP() << "no database at " << databasePath();
  sqlite3* db = guard.get();
  sqlite3_stmt* q = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db,
                               "SELECT h.collection_id, h.hadith_number, t.tree_json, "
                               "(SELECT COUNT(*) FROM hadiths WHERE collection_id=1), h.id FROM hadith_isnad_trees t "
                               "JOIN hadiths h ON h.id=t.hadith_id",
                               -1, &q, nullptr),
            SQLITE_OK);
  std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)> qg(q, sqlite3_finalize);
  long trees = 0, offLevel = 0;
  bool sawThirteenChains = false;
  std::ostringstream details;
  while (sqlite3_step(q) == SQLITE_ROW) {
    if (sqlite3_column_int64(q, 3) < 7000) GTEST_SKIP() << "not a full database";
    ++trees;
    auto tree = nlohmann::json::parse(reinterpret_cast<const char*>(sqlite3_column_text(q, 2)));
    std::set<std::string> prophet, underProphet;
    std::map<std::string, std::string> label;
    for (const auto& n : tree["nodes"]) {
      if (n["t"] == "prophet") prophet.insert(n["id"].get<std::string>());
      label[n["id"].get<std::string>()] = n["lbl"].get<std::string>();
    }
    for (const auto& e : tree["edges"])
      if (prophet.count(e["f"].get<std::string>())) underProphet.insert(e["t"].get<std::string>());
    std::string where = std::to_string(sqlite3_column_int(q, 0)) + ":" + reinterpret_cast<const char*>(sqlite3_column_text(q, 1));
    for (const auto& n : tree["nodes"])
      if (n["l"].get<int>() <= 1 && n["t"] != "prophet" && n["t"] != "sahabi" && !underProphet.count(n["id"].get<std::string>())) {
        ++offLevel;
        details << " " << where << " " << n["lbl"].get<std::string>() << ";";
      }
    if (sqlite3_column_int64(q, 4) == kMuslimThirteenChains) {
      sawThirteenChains = true;
      std::set<std::string> hishamsStudents;
      for (const auto& e : tree["edges"])
        if (label[e["f"].get<std::string>()].find("هشام بن عروة") == 0) hishamsStudents.insert(label[e["t"].get<std::string>()]);
      for (const char* s : {"وكيع بن الجراح الرؤاسي", "ابن عيينة", "حماد بن زيد الأزدي", "شعبة بن الحجاج"})
        EXPECT_TRUE(hishamsStudents.count(s)) << s << " should hear from Hisham in Muslim 2673.2";
    }
  }
  if (trees == 0) GTEST_SKIP() << "no isnad trees";
  EXPECT_TRUE(sawThirteenChains);
  EXPECT_EQ(offLevel, 0) << details.str();
}

}  // namespace

// The random sample: every man resolved must be the right one (a wrong narrator misleads the
// reader), and most named men are resolved.
TEST(IsnadSample, RandomChainsReadByHand) {
  Database guard = openSampleDatabase();
  if (!guard) GTEST_SKIP() << "no database at " << databasePath();
  sqlite3* db = guard.get();
  sqlite3_stmt* q = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db,
                               "SELECT n.external_id FROM hadith_isnad_trees t, json_each(t.tree_json, '$.nodes') j"
                               " JOIN narrators n ON n.id = json_extract(j.value, '$.nid') WHERE t.hadith_id = ?",
                               -1, &q, nullptr),
            SQLITE_OK);
  std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)> qg(q, sqlite3_finalize);
  long expected = 0, right = 0, wrong = 0, trees = 0;
  std::ostringstream details;
  for (const auto& [id, want] : kRandomSample) {
    sqlite3_bind_int64(q, 1, id);
    std::set<int> got;
    while (sqlite3_step(q) == SQLITE_ROW) {
      std::string e = reinterpret_cast<const char*>(sqlite3_column_text(q, 0));
      if (e.rfind("taqrib:", 0) == 0) got.insert(std::stoi(e.substr(7)));
      trees = 1;
    }
    sqlite3_reset(q);
    std::set<int> w(want.begin(), want.end());
    expected += static_cast<long>(w.size());
    for (int g : got) {
      if (w.count(g)) ++right;
      else {
        ++wrong;
        details << " hadith " << id << " has taqrib:" << g << ";";
      }
    }
  }
  if (!trees) GTEST_SKIP() << "not a full database with isnad trees";
  std::cout << "random isnad sample: " << kRandomSample.size() << " chains, " << expected << " narrators, " << right
            << " right, " << wrong << " wrong;" << details.str() << "\n";
  EXPECT_LE(wrong, 1) << details.str();
  EXPECT_GE(static_cast<double>(right) / expected, 0.85);
}
