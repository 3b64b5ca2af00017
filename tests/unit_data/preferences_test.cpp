// The preferences file: typed values that survive a round trip, atomic rewrites, one read per
// process, and malformed files that fail loudly and are left as they are.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iostream>

#include <sys/stat.h>

#include "core/preferences_store.h"
#include "support.h"

namespace nurvel {
namespace {

namespace fs = std::filesystem;
using testsupport::TempDir;

TEST(PreferencesStore, ValuesKeepTheirTypesAcrossProcesses) {
  TempDir dir;
  const auto file = dir / "prefs.json";
  {
    PreferencesStore store(file);
    store.setDouble("d", 22.0);
    store.setInt("i", 22);
    store.setBool("b", true);
    store.setString("s", "نص عربي \"مقتبس\"");
    store.setStringList("l", {"12", "", "سبعة"});
    store.setStringList("empty", {});
    store.setInt("big", INT64_MIN);
  }
  PreferencesStore reread(file);
  EXPECT_EQ(reread.getDouble("d"), 22.0);
  EXPECT_EQ(reread.getInt("i"), 22);
  EXPECT_EQ(reread.getBool("b"), true);
  EXPECT_EQ(reread.getString("s"), "نص عربي \"مقتبس\"");
  EXPECT_EQ(reread.getStringList("l"), (std::vector<std::string>{"12", "", "سبعة"}));
  EXPECT_EQ(reread.getStringList("empty"), std::vector<std::string>{});
  EXPECT_EQ(reread.getInt("big"), INT64_MIN);
  EXPECT_FALSE(reread.getInt("missing"));
  // A double stays a double and an integer an integer: asking for the other type is an error.
  EXPECT_THROW(reread.getInt("d"), PreferencesTypeError);
  EXPECT_THROW(reread.getDouble("i"), PreferencesTypeError);
  EXPECT_THROW(reread.getString("l"), PreferencesTypeError);
  EXPECT_THROW(reread.getBool("s"), PreferencesTypeError);
  // Arabic is stored as UTF-8, not escaped.
  EXPECT_NE(testsupport::readFile(file).find("نص عربي"), std::string::npos);
}

TEST(PreferencesStore, MissingFileIsAnEmptyStoreAndNothingIsWrittenUntilAChange) {
  TempDir dir;
  const auto file = dir / "sub" / "prefs.json";
  PreferencesStore store(file);
  EXPECT_FALSE(store.contains("x"));
  EXPECT_FALSE(fs::exists(file));
  store.setBool("x", false);
  EXPECT_TRUE(fs::exists(file));
}

TEST(PreferencesStore, MalformedFilesFailAndAreLeftUntouched) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"{\"nurvel_font_size\": 22.0", "malformed"},
      {"", "malformed"},
      {"[1, 2]", "top level is not an object"},
      {"{\"a\": {\"nested\": 1}}", "\"a\""},
      {"{\"a\": null}", "\"a\""},
      {"{\"nurvel_bookmarks\": [\"1\", 2]}", "non-text item"},
      {"{\"n\": 18446744073709551615}", "out of range"},
      {"\xff\xfe{}", "malformed"},
  };
  for (const auto& [content, fragment] : cases) {
    SCOPED_TRACE(content);
    TempDir dir;
    const auto file = dir / "prefs.json";
    testsupport::writeFile(file, content);
    try {
      PreferencesStore store(file);
      ADD_FAILURE() << "no error";
    } catch (const PreferencesReadError& e) {
      const std::string message = e.what();
      EXPECT_NE(message.find(fragment), std::string::npos) << message;
      EXPECT_NE(message.find(file.string()), std::string::npos) << message;
    }
    EXPECT_THROW(PreferencesStore::obtain(file), PreferencesReadError);
    EXPECT_EQ(testsupport::readFile(file), content);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
  }
}

TEST(PreferencesStore, ReadOncePerProcessButAFailedReadIsNotRemembered) {
  TempDir dir;
  const auto file = dir / "prefs.json";
  testsupport::writeFile(file, "{broken");
  EXPECT_THROW(PreferencesStore::obtain(file), PreferencesReadError);
  testsupport::writeFile(file, "{\"nurvel_show_sanad\": true}");
  const auto first = PreferencesStore::obtain(file);
  EXPECT_EQ(first->getBool("nurvel_show_sanad"), true);
  // Later changes on disk are not seen: the in-memory copy is shared.
  testsupport::writeFile(file, "{\"nurvel_show_sanad\": false}");
  const auto second = PreferencesStore::obtain(file);
  EXPECT_EQ(first.get(), second.get());
  EXPECT_EQ(second->getBool("nurvel_show_sanad"), true);
}

TEST(PreferencesStore, WritesReplaceTheFileAtomically) {
  TempDir dir;
  const auto file = dir / "prefs.json";
  PreferencesStore store(file);
  store.setString("k", "one");
  const auto inodeBefore = [&] {
    struct stat st {};
    ::stat(file.c_str(), &st);
    return st.st_ino;
  }();
  store.setString("k", "two");
  struct stat st {};
  ::stat(file.c_str(), &st);
  // A new file took the old one's name (rename), rather than the old file being rewritten in place.
  EXPECT_NE(st.st_ino, inodeBefore);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // No temporary file is left behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
  EXPECT_EQ(PreferencesStore(file).getString("k"), "two");
}

TEST(PreferencesStore, AFailedWriteKeepsWhatTheFileHoldsAndReportsTheError) {
  TempDir dir;
  const auto file = dir / "prefs" / "prefs.json";
  PreferencesStore store(file);
  // The directory of the file is replaced by a plain file, so nothing can be written there.
  testsupport::writeFile(dir / "prefs", "in the way");
  EXPECT_THROW(store.setInt("k", 3), PreferencesWriteError);
  EXPECT_FALSE(store.getInt("k").has_value());
  EXPECT_THROW(store.setDouble("nan", std::nan("")), std::invalid_argument);
}

// A directory that takes no writes: read-only, or with no space left. The file keeps its
// content, no temporary file stays, and memory keeps the stored value.
TEST(PreferencesStore, WritesIntoAReadOnlyOrFullDirectoryFailCleanly) {
  for (auto kind : {testsupport::FailingDirectory::Kind::readOnly, testsupport::FailingDirectory::Kind::full}) {
    SCOPED_TRACE(kind == testsupport::FailingDirectory::Kind::readOnly ? "read-only" : "full");
    testsupport::FailingDirectory dir(kind, [](const fs::path& d) {
      testsupport::writeFile(d / "prefs.json", "{\"k\": 1}\n");
    });
    if (!dir.usable()) {
      std::cout << "[ SKIPPED CASE ] this machine cannot make such a directory here\n";
      continue;
    }
    const auto file = dir.path() / "prefs.json";
    PreferencesStore store(file);
    EXPECT_THROW(store.setInt("k", std::int64_t{1} << 40), PreferencesWriteError);
    EXPECT_EQ(store.getInt("k"), 1);
    EXPECT_EQ(testsupport::readFile(file), "{\"k\": 1}\n");
    for (const auto& entry : fs::directory_iterator(dir.path())) {
      EXPECT_TRUE(entry.path().filename() == "prefs.json" || entry.path().filename() == "filler") << entry.path();
    }
  }
}

// Two running instances, each with its own store on the same file: neither erases what the
// other stored, and each takes the other's values when it writes.
TEST(PreferencesStore, TwoStoresWritingTheSameFileKeepEachOthersValues) {
  TempDir dir;
  const auto file = dir / "prefs.json";
  PreferencesStore a(file);
  PreferencesStore b(file);
  a.setStringList("nurvel_bookmarks", {"5"});
  b.setDouble("nurvel_font_size", 26);
  EXPECT_EQ(b.getStringList("nurvel_bookmarks"), (std::vector<std::string>{"5"}));
  a.setInt("nurvel_theme_mode", 2);
  EXPECT_EQ(a.getDouble("nurvel_font_size"), 26);
  b.remove("nurvel_theme_mode");
  PreferencesStore reread(file);
  EXPECT_EQ(reread.getStringList("nurvel_bookmarks"), (std::vector<std::string>{"5"}));
  EXPECT_EQ(reread.getDouble("nurvel_font_size"), 26);
  EXPECT_FALSE(reread.contains("nurvel_theme_mode"));
}

TEST(PreferencesStore, StaleTemporaryFilesAreRemovedWhenRead) {
  TempDir dir;
  const auto file = dir / "prefs.json";
  testsupport::writeFile(file, "{}");
  for (const char* name : {".prefs.json.a1B2c3", ".prefs.json.zzzzzz", ".prefs.json.QwErTy"}) {
    testsupport::writeFile(dir / name, "{\"half\":");
  }
  testsupport::writeFile(dir / "other.txt", "kept");
  testsupport::writeFile(dir / ".prefs.json.longer-name", "kept");
  PreferencesStore store(file);
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir.path())) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{".prefs.json.longer-name", "other.txt", "prefs.json"}));
}

TEST(PreferencesStore, RemoveDeletesTheKey) {
  TempDir dir;
  const auto file = dir / "prefs.json";
  PreferencesStore store(file);
  store.setInt("a", 1);
  store.setInt("b", 2);
  store.remove("a");
  PreferencesStore reread(file);
  EXPECT_FALSE(reread.contains("a"));
  EXPECT_EQ(reread.getInt("b"), 2);
}

}  // namespace
}  // namespace nurvel
