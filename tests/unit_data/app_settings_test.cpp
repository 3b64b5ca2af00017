// AppSettings over a real preferences file: loading with clamping and parsing, the writers,
// change notification before writing, and load failures.
#include <gtest/gtest.h>

#include <cmath>

#include "core/app_settings.h"
#include "support.h"

namespace nurvel {
namespace {

namespace fs = std::filesystem;
using testsupport::TempDir;

// Each test gets a fresh temporary directory; file() names a preferences file in it that exists
// only if loadFrom wrote it or a writer persisted a change.
class AppSettingsTest : public ::testing::Test {
 protected:
  fs::path file() const { return dir_ / "prefs.json"; }
  // Writes the JSON text verbatim before loading, so a test can later compare the file byte for
  // byte with the same text and show that loading wrote nothing back.
  std::unique_ptr<AppSettings> loadFrom(const std::string& json) {
    testsupport::writeFile(file(), json);
    return AppSettings::load(std::make_shared<PreferencesStore>(file()));
  }
  // The store's file does not exist yet, so every setting takes its default, and
  // fs::exists(file()) later shows whether any writer touched the disk.
  std::unique_ptr<AppSettings> loadEmpty() { return AppSettings::load(std::make_shared<PreferencesStore>(file())); }
  // A second, independent store on the same path, so checks read what was persisted rather than
  // the instance's memory.
  PreferencesStore onDisk() const { return PreferencesStore(file()); }

  TempDir dir_;
};

TEST_F(AppSettingsTest, Defaults) {
  auto s = loadEmpty();
  EXPECT_EQ(s->fontSize(), 22);
  EXPECT_EQ(s->themeMode(), AppThemeMode::warmPaper);
  EXPECT_FALSE(s->showSanadInResults());
  EXPECT_TRUE(s->bookmarkedHadithIds().empty());
  EXPECT_FALSE(fs::exists(file()));

  // A default-constructed instance has no store and starts from the same defaults as a load from a
  // missing file.
  AppSettings bare;
  EXPECT_EQ(bare.fontSize(), 22);
  bare.toggleBookmark(3);  // no store: nothing persisted, no error
  EXPECT_TRUE(bare.isBookmarked(3));
  // Options are normalised like loaded values: font size 99.0 is clamped to the upper bound 34,
  // and the repeated 4 in {4, 4, 2} is dropped, keeping first-seen order, giving {4, 2}.
  AppSettings clamped(AppSettings::Options{.fontSize = 99.0, .bookmarkedIds = std::vector<std::int64_t>{4, 4, 2}});
  EXPECT_EQ(clamped.fontSize(), 34);
  EXPECT_EQ(clamped.bookmarkedHadithIds(), (std::vector<std::int64_t>{4, 2}));
}

TEST_F(AppSettingsTest, LoadClampsAndParses) {
  struct Case {
    const char* json;
    double fontSize;
    AppThemeMode mode;
    bool sanad;
    std::vector<std::int64_t> bookmarks;
  };
  // Theme integers outside the stored range clamp to its nearest end (7 gives dark, -3 warmPaper);
  // font sizes clamp into 16..34 but keep fractions such as 23.5; bookmark strings that are not a
  // whole decimal int64 ("x", "", "1.5", "3 ", or a value past INT64_MAX) are skipped, and a
  // repeated id keeps only its first place.
  const std::vector<Case> cases = {
      {"{\"nurvel_theme_mode\": 7}", 22, AppThemeMode::dark, false, {}},
      {"{\"nurvel_theme_mode\": -3}", 22, AppThemeMode::warmPaper, false, {}},
      {"{\"nurvel_theme_mode\": 1}", 22, AppThemeMode::light, false, {}},
      {"{\"nurvel_font_size\": 40.0}", 34, AppThemeMode::warmPaper, false, {}},
      {"{\"nurvel_font_size\": 10.0}", 16, AppThemeMode::warmPaper, false, {}},
      {"{\"nurvel_font_size\": 23.5}", 23.5, AppThemeMode::warmPaper, false, {}},
      {"{\"nurvel_show_sanad\": true}", 22, AppThemeMode::warmPaper, true, {}},
      {"{\"nurvel_bookmarks\": [\"12\", \"x\", \"\", \"12\", \"7\"]}", 22, AppThemeMode::warmPaper, false, {12, 7}},
      {"{\"nurvel_bookmarks\": [\"-4\", \"9223372036854775807\", \"99999999999999999999\", \"1.5\", \"3 \"]}", 22,
       AppThemeMode::warmPaper, false, {-4, INT64_MAX}},
  };
  // Each case rewrites the file and loads afresh; keys absent from the document keep their
  // defaults.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    auto s = loadFrom(c.json);
    EXPECT_EQ(s->fontSize(), c.fontSize);
    EXPECT_EQ(s->themeMode(), c.mode);
    EXPECT_EQ(s->showSanadInResults(), c.sanad);
    EXPECT_EQ(s->bookmarkedHadithIds(), c.bookmarks);
    // Clamped values are not written back.
    EXPECT_EQ(testsupport::readFile(file()), c.json);
  }
}

TEST_F(AppSettingsTest, AWrongTypeUnderOneOfTheKeysFailsTheLoad) {
  // Each document puts a JSON type the setting refuses under a known key: font size must be a
  // floating-point number, so the integer 22 fails too; theme mode must be an integer, the sanad
  // flag a boolean and bookmarks a list.
  for (const char* json : {"{\"nurvel_font_size\": \"22\"}", "{\"nurvel_font_size\": 22}",
                           "{\"nurvel_theme_mode\": 1.0}", "{\"nurvel_theme_mode\": \"dark\"}",
                           "{\"nurvel_show_sanad\": 1}", "{\"nurvel_bookmarks\": \"12\"}"}) {
    SCOPED_TRACE(json);
    try {
      loadFrom(json);
      ADD_FAILURE() << "loaded";
    } catch (const PreferencesTypeError& e) {
      // The error message has to name the offending key.
      EXPECT_NE(std::string(e.what()).find("nurvel_"), std::string::npos) << e.what();
    }
    // Even a failed load leaves the file exactly as written.
    EXPECT_EQ(testsupport::readFile(file()), json);
  }
  // Other keys may hold anything the store supports.
  EXPECT_NO_THROW(loadFrom("{\"nurvel_books_catalog_cache_v1\": 5}"));
}

TEST_F(AppSettingsTest, AMalformedFileFailsTheLoadAndIsNotOverwritten) {
  testsupport::writeFile(file(), "{\"nurvel_font_size\": 2");
  // A truncated JSON document fails with PreferencesReadError, and the file keeps its broken text
  // instead of being reset to defaults.
  EXPECT_THROW(AppSettings::load(PreferencesStore::obtain(file())), PreferencesReadError);
  EXPECT_EQ(testsupport::readFile(file()), "{\"nurvel_font_size\": 2");
}

TEST_F(AppSettingsTest, WritersNotifyBeforeWriting) {
  auto s = loadEmpty();
  std::vector<std::string> seenOnDisk;
  s->addListener([&] { seenOnDisk.push_back(fs::exists(file()) ? testsupport::readFile(file()) : "<none>"); });
  s->setThemeMode(AppThemeMode::dark);
  ASSERT_EQ(seenOnDisk.size(), 1u);
  EXPECT_EQ(seenOnDisk[0], "<none>");  // the listener ran before the write
  EXPECT_EQ(onDisk().getInt("nurvel_theme_mode"), 2);
  s->setFontSize(30);
  // The second notification sees the theme written by the first setter, but not yet the font size.
  EXPECT_EQ(seenOnDisk[1].find("nurvel_font_size"), std::string::npos);
  EXPECT_EQ(onDisk().getDouble("nurvel_font_size"), 30.0);
}

// Setting a value equal to the current one, or a NaN font size, changes nothing, so no listener
// runs and no file is created.
TEST_F(AppSettingsTest, UnchangedValuesNeitherNotifyNorWrite) {
  auto s = loadEmpty();
  int calls = 0;
  s->addListener([&] { ++calls; });
  s->setThemeMode(AppThemeMode::warmPaper);
  s->setShowSanadInResults(false);
  s->setFontSize(22);
  s->setFontSize(std::nan(""));
  EXPECT_EQ(calls, 0);
  EXPECT_FALSE(fs::exists(file()));
}

TEST_F(AppSettingsTest, FontSteps) {
  auto s = loadFrom("{\"nurvel_font_size\": 23.0}");
  int calls = 0;
  s->addListener([&] { ++calls; });
  std::vector<double> sizes;
  for (int i = 0; i < 7; ++i) {
    s->increaseFont();
    sizes.push_back(s->fontSize());
  }
  // Off the grid it moves by 2 until the bound clamps it; at 34 nothing happens.
  EXPECT_EQ(sizes, (std::vector<double>{25, 27, 29, 31, 33, 34, 34}));
  // Seven presses notify six times, because the last press finds 34 already reached and does
  // nothing.
  EXPECT_EQ(calls, 6);
  s->setFontSize(16);
  calls = 0;
  // At the lower bound 16, decreasing is likewise a silent no-op.
  s->decreaseFont();
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(s->fontSize(), 16);
  s->setFontSize(100);
  EXPECT_EQ(onDisk().getDouble("nurvel_font_size"), 34.0);
}

TEST_F(AppSettingsTest, ThemeCycle) {
  auto s = loadEmpty();
  std::vector<AppThemeMode> modes;
  // From the default warmPaper, the cycle goes light, dark, warmPaper and around again; light is
  // stored as the integer 1.
  for (int i = 0; i < 4; ++i) {
    s->cycleThemeMode();
    modes.push_back(s->themeMode());
  }
  EXPECT_EQ(modes, (std::vector<AppThemeMode>{AppThemeMode::light, AppThemeMode::dark, AppThemeMode::warmPaper,
                                              AppThemeMode::light}));
  EXPECT_EQ(onDisk().getInt("nurvel_theme_mode"), 1);
}

TEST_F(AppSettingsTest, Bookmarks) {
  // Bookmarks are stored as a list of decimal strings in toggle order.
  auto s = loadFrom("{\"nurvel_bookmarks\": [\"5\", \"9\"]}");
  int calls = 0;
  s->addListener([&] { ++calls; });
  s->toggleBookmark(5);  // present: removed
  EXPECT_FALSE(s->isBookmarked(5));
  s->toggleBookmark(5);  // added again, at the end
  EXPECT_EQ(s->bookmarkedHadithIds(), (std::vector<std::int64_t>{9, 5}));
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(onDisk().getStringList("nurvel_bookmarks"), (std::vector<std::string>{"9", "5"}));
  // Negative ids are accepted and survive the round trip through strings and a reload.
  s->toggleBookmark(-7);
  EXPECT_EQ(onDisk().getStringList("nurvel_bookmarks"), (std::vector<std::string>{"9", "5", "-7"}));
  auto reloaded = AppSettings::load(std::make_shared<PreferencesStore>(file()));
  EXPECT_EQ(reloaded->bookmarkedHadithIds(), (std::vector<std::int64_t>{9, 5, -7}));
}

// A failed write shows the change, then puts back what the file holds (notifying both times)
// and reports the error, so the caller can tell the user.
TEST_F(AppSettingsTest, AFailedWriteRevertsToTheStoredValueAndReports) {
  const auto nested = dir_ / "d" / "prefs.json";
  auto s = AppSettings::load(std::make_shared<PreferencesStore>(nested));
  // A regular file named d now stands where the store's parent directory would be created, so
  // every write fails.
  testsupport::writeFile(dir_ / "d", "blocks the directory");
  int calls = 0;
  bool shownDuringWrite = false;
  s->addListener([&] {
    // Captures the in-memory value only on the first notification, the one sent before the failed
    // write.
    if (++calls == 1) shownDuringWrite = s->showSanadInResults();
  });
  EXPECT_THROW(s->setShowSanadInResults(true), PreferencesWriteError);
  EXPECT_TRUE(shownDuringWrite);
  EXPECT_FALSE(s->showSanadInResults());
  // Two notifications: one showing the change, one after the value reverted.
  EXPECT_EQ(calls, 2);
  // Each other writer reverts the same way: the bookmark is absent again, the font stays at 22 and
  // the theme at warmPaper.
  EXPECT_THROW(s->toggleBookmark(12), PreferencesWriteError);
  EXPECT_FALSE(s->isBookmarked(12));
  EXPECT_THROW(s->increaseFont(), PreferencesWriteError);
  EXPECT_EQ(s->fontSize(), 22);
  EXPECT_THROW(s->cycleThemeMode(), PreferencesWriteError);
  EXPECT_EQ(s->themeMode(), AppThemeMode::warmPaper);
}

// The case that lost bookmarks: A bookmarks, B (started before) changes the font, B toggles a
// bookmark of its own; nothing either did is lost, and each shows the other's changes after
// its next write.
TEST_F(AppSettingsTest, TwoRunningInstancesKeepEachOthersChanges) {
  auto a = AppSettings::load(std::make_shared<PreferencesStore>(file()));
  auto b = AppSettings::load(std::make_shared<PreferencesStore>(file()));
  a->toggleBookmark(5);
  int notifiedB = 0;
  b->addListener([&] { ++notifiedB; });
  // B's write takes in A's bookmark already on disk instead of overwriting it, and raises B's font
  // from 22 to 24.
  b->increaseFont();
  EXPECT_EQ(b->bookmarkedHadithIds(), (std::vector<std::int64_t>{5}));
  EXPECT_EQ(notifiedB, 2);  // its own change, then A's bookmark taken in
  b->toggleBookmark(9);
  a->toggleBookmark(5);  // A removes its bookmark; B's stays
  // A's own write likewise takes in B's bookmark 9 and font 24, so A ends with only 9.
  EXPECT_EQ(a->bookmarkedHadithIds(), (std::vector<std::int64_t>{9}));
  EXPECT_EQ(a->fontSize(), 24);
  auto reloaded = AppSettings::load(std::make_shared<PreferencesStore>(file()));
  EXPECT_EQ(reloaded->bookmarkedHadithIds(), (std::vector<std::int64_t>{9}));
  EXPECT_EQ(reloaded->fontSize(), 24);
}

TEST_F(AppSettingsTest, Listeners) {
  auto s = loadEmpty();
  int a = 0;
  int b = 0;
  const auto idA = s->addListener([&] { ++a; });
  AppSettings::ListenerId idB = 0;
  // idB is captured by reference and assigned once addListener returns, so the listener reads its
  // real id when it runs.
  idB = s->addListener([&] {
    ++b;
    s->removeListener(idB);  // a listener may remove itself while being notified
  });
  s->toggleBookmark(1);
  s->toggleBookmark(1);
  EXPECT_EQ(a, 2);
  EXPECT_EQ(b, 1);
  s->removeListener(idA);
  {
    int c = 0;
    // Subscription registers the listener on construction and removes it when the scope ends.
    AppSettings::Subscription sub(*s, [&] { ++c; });
    s->toggleBookmark(2);
    EXPECT_EQ(c, 1);
  }
  s->toggleBookmark(2);  // the subscription is gone; nothing dangles
  EXPECT_EQ(a, 2);
}

}  // namespace
}  // namespace nurvel
