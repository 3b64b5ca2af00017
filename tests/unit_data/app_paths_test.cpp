// The application-support directory lookup.
#include <gtest/gtest.h>

#include "core/app_paths.h"
#include "support.h"

namespace nurvel {
namespace {

namespace fs = std::filesystem;
using testsupport::TempDir;

TEST(ApplicationSupportDirectory, Rules) {
  TempDir dir;
  const std::string xdg = (dir / "xdg").string();
  const std::string home = (dir / "home").string();

  // XDG_DATA_HOME wins; the id directory is created.
  EXPECT_EQ(applicationSupportDirectory(xdg, home, "nurvel_runner"), dir / "xdg" / "org.sarvel.hadith");
  EXPECT_TRUE(fs::is_directory(dir / "xdg" / "org.sarvel.hadith"));

  // Unset or empty XDG_DATA_HOME: HOME/.local/share.
  EXPECT_EQ(applicationSupportDirectory(std::nullopt, home, "x"), dir / "home/.local/share/org.sarvel.hadith");
  EXPECT_EQ(applicationSupportDirectory(std::string(), home, "x"), dir / "home/.local/share/org.sarvel.hadith");

  // A directory named after the executable is used when the id directory does not exist.
  fs::create_directories(dir / "other" / "nurvel_runner");
  const std::string other = (dir / "other").string();
  EXPECT_EQ(applicationSupportDirectory(other, home, "nurvel_runner"), dir / "other" / "nurvel_runner");
  // ...but the id directory, once there, is preferred.
  fs::create_directories(dir / "other" / "org.sarvel.hadith");
  EXPECT_EQ(applicationSupportDirectory(other, home, "nurvel_runner"), dir / "other" / "org.sarvel.hadith");

  EXPECT_THROW(applicationSupportDirectory(std::nullopt, std::nullopt, "x"), std::runtime_error);
  EXPECT_THROW(applicationSupportDirectory(std::string(), std::string(), "x"), std::runtime_error);

  // A path that cannot be created fails with the path in the message.
  testsupport::writeFile(dir / "file", "not a directory");
  try {
    applicationSupportDirectory((dir / "file").string(), home, "x");
    ADD_FAILURE() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("org.sarvel.hadith"), std::string::npos) << e.what();
  }
  EXPECT_FALSE(runningExecutableName().empty());
}

}  // namespace
}  // namespace nurvel
