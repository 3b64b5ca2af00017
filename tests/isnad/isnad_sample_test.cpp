// The chains read by hand (isnad/hand_sample.cpp) against the trees the builder stored. Runs
// on the full database when it has been built from the real sources, and is skipped otherwise
// (a fresh clone builds only the sample database).
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "isnad/hand_sample.h"

namespace {

using nurvel::isnad::SampleScore;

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

// A database built from the real sources, with isnad trees; null otherwise.
sqlite3* fullDatabase(const Database& guard) {
  if (!guard) return nullptr;
  sqlite3* db = guard.get();
  sqlite3_stmt* s = nullptr;
  long bukhari = 0;
  if (sqlite3_prepare_v2(db, "SELECT COUNT(*) FROM hadiths WHERE collection_id=1", -1, &s, nullptr) == SQLITE_OK &&
      sqlite3_step(s) == SQLITE_ROW)
    bukhari = sqlite3_column_int64(s, 0);
  sqlite3_finalize(s);
  return bukhari >= 7000 ? db : nullptr;
}

void print(const char* what, const SampleScore& s) {
  std::cout << what << ": " << s.chains << " chains, " << s.named << " named narrators, " << s.right << " right, " << s.wrong
            << " wrong, " << (s.named - s.right - s.wrong) << " unresolved; precision " << s.precision() * 100
            << " %, coverage " << s.coverage() * 100 << " %; wrong: " << s.wrongList << "\n";
}

TEST(IsnadSample, HandCheckedChains) {
  Database guard = openSampleDatabase();
  sqlite3* db = fullDatabase(guard);
  if (!db) GTEST_SKIP() << "no full database at " << databasePath();
  SampleScore s = nurvel::isnad::scoreSample(db, nurvel::isnad::readingSample());
  if (!s.trees) GTEST_SKIP() << "no isnad trees";
  print("isnad sample", s);
  EXPECT_GE(s.chains, 40);
  // A wrong narrator is worse than an unresolved one: resolutions must be right.
  EXPECT_GE(s.precision(), 0.98) << s.wrongList;
  EXPECT_GE(s.coverage(), 0.75);
}

// Muslim 2673.2 (corpus row 6664), thirteen chains that meet at Hisham b. 'Urwa.
constexpr std::int64_t kMuslimThirteenChains = 206664;

// The drawn trees: a chain that does not reach the Prophet ﷺ never puts its top among the
// companions, "ح وحدثنا ... كلهم عن هشام" chains meet at Hisham, and no node (the Prophet least
// of all) is joined to nothing.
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
  long trees = 0, offLevel = 0, unjoined = 0;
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
      if (!prophet.empty() && n["l"].get<int>() <= 1 && n["t"] != "prophet" && n["t"] != "sahabi" && n["t"] != "gap" &&
          !underProphet.count(n["id"].get<std::string>())) {
        ++offLevel;
        details << " " << where << " " << n["lbl"].get<std::string>() << ";";
      }
    // Every node leads down to the compiler; a gap stands only where the tree says it is
    // incomplete.
    std::string compiler;
    bool gap = false;
    for (const auto& n : tree["nodes"]) {
      if (n["t"] == "compiler") compiler = n["id"].get<std::string>();
      gap = gap || n["t"] == "gap";
    }
    std::set<std::string> joined{compiler};
    for (bool grew = true; grew;) {
      grew = false;
      for (const auto& e : tree["edges"])
        if (joined.count(e["t"].get<std::string>()) && joined.insert(e["f"].get<std::string>()).second) grew = true;
    }
    if (joined.size() != tree["nodes"].size()) {
      ++unjoined;
      details << " " << where << " has a node joined to nothing;";
    }
    if (gap != tree.value("incomplete", false)) {
      ++unjoined;
      details << " " << where << " gap and \"incomplete\" disagree;";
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
  EXPECT_EQ(unjoined, 0) << details.str();
}

}  // namespace

// The random samples: every man resolved must be the right one (a wrong narrator misleads the
// reader), and most named men are resolved.
TEST(IsnadSample, RandomChainsReadByHand) {
  Database guard = openSampleDatabase();
  sqlite3* db = fullDatabase(guard);
  if (!db) GTEST_SKIP() << "no full database at " << databasePath();
  SampleScore first = nurvel::isnad::scoreSample(db, nurvel::isnad::firstRandomSample());
  SampleScore second = nurvel::isnad::scoreSample(db, nurvel::isnad::secondRandomSample());
  SampleScore third = nurvel::isnad::scoreSample(db, nurvel::isnad::thirdRandomSample());
  if (!first.trees) GTEST_SKIP() << "no isnad trees";
  print("first random isnad sample", first);
  print("second random isnad sample", second);
  print("third random isnad sample", third);
  EXPECT_LE(first.wrong, 1) << first.wrongList;
  EXPECT_GE(first.coverage(), 0.85);
  EXPECT_LE(second.wrong, 1) << second.wrongList;
  EXPECT_GE(second.coverage(), 0.85);
  EXPECT_GE(third.precision(), 0.99) << third.wrongList;
  EXPECT_GE(third.coverage(), 0.95);
}

// The Sunan and the Muwatta, twenty random chains each, scored collection by collection: a
// collection's own ways of naming men must not hide behind another's good figures.
TEST(IsnadSample, SunanChainsReadByHand) {
  Database guard = openSampleDatabase();
  sqlite3* db = fullDatabase(guard);
  if (!db) GTEST_SKIP() << "no full database at " << databasePath();
  // Abu Dawud's chains are the hardest to read (joint teachers with a dual nisba, "الحمصيان";
  // names the Taqrib writes without the article, "الأفلت"), and the Muwatta names many a man
  // only as the one whose deed it reports: their coverage is lower.
  struct Collection {
    int id;
    const char* name;
    double coverage;
  };
  for (const Collection& c : {Collection{4, "Abu Dawud", 0.75}, Collection{5, "al-Tirmidhi", 0.85},
                              Collection{6, "al-Nasa'i", 0.85}, Collection{7, "Ibn Majah", 0.85},
                              Collection{8, "the Muwatta", 0.75}}) {
    SampleScore s = nurvel::isnad::scoreSample(db, nurvel::isnad::ofCollection(nurvel::isnad::sunanRandomSample(), c.id));
    if (!s.trees) GTEST_SKIP() << "no isnad trees";
    print((std::string("random isnad sample, ") + c.name).c_str(), s);
    EXPECT_EQ(s.chains, 20) << c.name;
    EXPECT_LE(s.wrong, 1) << c.name << ": " << s.wrongList;
    EXPECT_GE(s.coverage(), c.coverage) << c.name;
  }
}

// The frozen sample (tests/isnad/fixtures), read by hand before the last round of resolver
// changes and never tuned on: collection by collection, because a collection's own ways of
// naming men must not hide behind another's good figures.
TEST(IsnadSample, FrozenSampleCollectionByCollection) {
  std::vector<nurvel::isnad::HandChain> sample = nurvel::isnad::loadHandSample(NURVEL_FROZEN_SAMPLE_FILE);
  ASSERT_GE(sample.size(), 150u);
  Database guard = openSampleDatabase();
  sqlite3* db = fullDatabase(guard);
  if (!db) GTEST_SKIP() << "no full database at " << databasePath();
  if (!nurvel::isnad::scoreSample(db, sample).trees) GTEST_SKIP() << "no isnad trees";
  // Floors a point under the figures measured after the namesake rules, so that a change
  // elsewhere that loses men shows here; the aim is 95 % in every collection and 99.5 %.
  struct Floor {
    int id;
    const char* name;
    double coverage;
  };
  long right = 0, wrong = 0;
  for (const Floor& f : {Floor{1, "Bukhari", 0.89}, Floor{2, "Muslim", 0.91}, Floor{3, "Riyad", 0.75},
                         Floor{4, "Abu Dawud", 0.87}, Floor{5, "al-Tirmidhi", 0.90}, Floor{6, "al-Nasa'i", 0.87},
                         Floor{7, "Ibn Majah", 0.93}, Floor{8, "the Muwatta", 0.70}}) {
    SampleScore s = nurvel::isnad::scoreSample(db, nurvel::isnad::ofCollection(sample, f.id));
    print((std::string("frozen sample, ") + f.name).c_str(), s);
    EXPECT_GE(s.coverage(), f.coverage) << f.name;
    right += s.right;
    wrong += s.wrong;
  }
  // Seven wrong men in 682 (four of them al-Nasa'i's namesakes the rules do not reach yet).
  EXPECT_GE(static_cast<double>(right) / (right + wrong), 0.985);
}

// A sample file with a slip in it is refused with its line, never scored as a gap.
TEST(IsnadSample, MalformedSampleLineIsRefused) {
  struct Case {
    const char* line;
    const char* says;
  };
  for (const Case& c : {Case{"1\t100001\t3320 24x1\tالحميدي", "24x1"}, Case{"9\t100001\t3320\tx", "collection"},
                        Case{"1\t100001 3320\tx", "4 tab-separated"}, Case{"a\t100001\t3320\tx", "numbers"}}) {
    std::filesystem::path p = std::filesystem::temp_directory_path() / "nurvel_bad_sample.tsv";
    {
      std::ofstream out(p);
      out << "# a comment\n1\t100002\t3721\tok\n" << c.line << "\n";
    }
    try {
      nurvel::isnad::loadHandSample(p.string());
      ADD_FAILURE() << "accepted: " << c.line;
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find(":3: "), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
    }
    std::filesystem::remove(p);
  }
}
