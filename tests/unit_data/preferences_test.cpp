// The preferences file: typed values that survive a round trip, atomic rewrites, one read per
// process, and malformed files that fail loudly and are left as they are.
#include <gtest/gtest.h>

#include <cmath>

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

TEST(PreferencesStore, AFailedWriteKeepsTheValueAndReportsTheError) {
  TempDir dir;
  const auto file = dir / "prefs" / "prefs.json";
  PreferencesStore store(file);
  // The directory of the file is replaced by a plain file, so nothing can be written there.
  testsupport::writeFile(dir / "prefs", "in the way");
  EXPECT_THROW(store.setInt("k", 3), PreferencesWriteError);
  EXPECT_EQ(store.getInt("k"), 3);
  EXPECT_THROW(store.setDouble("nan", std::nan("")), std::invalid_argument);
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
