// Recently opened hadiths and recent searches in the real preferences file: newest first,
// capped, deduplicated, cleared, and a mistyped or foreign value read as no entry.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>

#include "core/app_settings.h"
#include "core/preferences_store.h"
#include "core/reading_history.h"
#include "support.h"

namespace nurvel {
namespace {

using testsupport::TempDir;

TEST(ReadingHistory, NewestFirstCappedAndKeptInTheFile) {
  TempDir dir;
  const auto file = dir / "prefs.json";
  {
    ReadingHistory h(std::make_shared<PreferencesStore>(file));
    for (std::int64_t id = 1; id <= 35; ++id) h.recordHadith(id);
    h.recordHadith(20);  // opened again: moves to the front, not twice in the list
    for (int i = 0; i < 25; ++i) h.recordSearch("بحث " + std::to_string(i));
    h.recordSearch("  الأعمال بالنيات ");
    h.recordSearch("الاعمال  بالنيّات");  // the same search typed differently replaces it
    h.recordSearch("   ");
  }
  ReadingHistory again(std::make_shared<PreferencesStore>(file));
  const auto& ids = again.recentHadithIds();
  ASSERT_EQ(ids.size(), ReadingHistory::kMaxHadiths);
  EXPECT_EQ(ids[0], 20);
  EXPECT_EQ(ids[1], 35);
  EXPECT_EQ(ids.back(), 6);  // 1..5 fell off the end
  EXPECT_EQ(std::count(ids.begin(), ids.end(), 20), 1);
  const auto& searches = again.recentSearches();
  ASSERT_EQ(searches.size(), ReadingHistory::kMaxSearches);
  EXPECT_EQ(searches[0], "الاعمال  بالنيّات");
  EXPECT_EQ(searches[1], "بحث 24");
  EXPECT_EQ(std::count(searches.begin(), searches.end(), "الأعمال بالنيات"), 0);

  again.clear();
  EXPECT_TRUE(again.recentHadithIds().empty());
  PreferencesStore reread(file);
  EXPECT_FALSE(reread.contains(ReadingHistory::kHadithsKey));
  EXPECT_FALSE(reread.contains(ReadingHistory::kSearchesKey));
}

TEST(ReadingHistory, ForeignValuesReadAsNoEntry) {
  TempDir dir;
  const auto file = dir / "prefs.json";
  {
    PreferencesStore store(file);
    store.setStringList(ReadingHistory::kHadithsKey, {"12", "x", "-3", "12", "7 ", "", "99999999999999999999", "8"});
    store.setInt(ReadingHistory::kSearchesKey, 4);  // another type altogether
    store.setDouble("nurvel_font_size", 24);
  }
  auto prefs = std::make_shared<PreferencesStore>(file);
  ReadingHistory h(prefs);
  EXPECT_EQ(h.recentHadithIds(), (std::vector<std::int64_t>{12, 8}));
  EXPECT_TRUE(h.recentSearches().empty());
  h.recordSearch("صلاة");
  EXPECT_EQ(prefs->getStringList(ReadingHistory::kSearchesKey), (std::vector<std::string>{"صلاة"}));
  // The settings beside the history are left as they were.
  EXPECT_EQ(PreferencesStore(file).getDouble("nurvel_font_size"), 24.0);
}

// Two windows of the program are two processes, each with the file read once at its start: what
// each adds to the history and the bookmarks, turn about, survives the other's writes.
TEST(ReadingHistory, TwoProcessesAddingLoseNothing) {
  TempDir dir;
  const auto file = dir / "prefs.json";
  PreferencesStore(file).setDouble("nurvel_font_size", 22);
  constexpr int kEach = 8;
  auto runWindow = [&](int base) -> pid_t {
    const pid_t pid = ::fork();
    if (pid != 0) return pid;
    int status = 0;
    try {
      auto prefs = std::make_shared<PreferencesStore>(file);
      auto settings = AppSettings::load(prefs);
      for (int i = 0; i < kEach; ++i) {
        ReadingHistory(prefs).recordSearch("بحث " + std::to_string(base + i));
        ReadingHistory(prefs).recordHadith(base + i);
        settings->toggleBookmark(base + i);
        ::usleep(1000);
      }
    } catch (...) {
      status = 1;
    }
    ::_exit(status);
  };
  const pid_t a = runWindow(100);
  const pid_t b = runWindow(200);
  for (pid_t pid : {a, b}) {
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  auto prefs = std::make_shared<PreferencesStore>(file);
  ReadingHistory history(prefs);
  auto settings = AppSettings::load(prefs);
  for (int base : {100, 200}) {
    for (int i = 0; i < kEach; ++i) {
      const std::int64_t id = base + i;
      const auto& ids = history.recentHadithIds();
      const auto& searches = history.recentSearches();
      EXPECT_NE(std::find(ids.begin(), ids.end(), id), ids.end()) << id;
      EXPECT_NE(std::find(searches.begin(), searches.end(), "بحث " + std::to_string(id)), searches.end()) << id;
      EXPECT_TRUE(settings->isBookmarked(id)) << id;
    }
  }
  EXPECT_EQ(history.recentHadithIds().size(), 2u * kEach);
  EXPECT_EQ(settings->fontSize(), 22);
}

}  // namespace
}  // namespace nurvel
