// The working copy of the database asset: copied on a first run with a progress figure, kept
// while it is sound and current, replaced when it is outdated or damaged, never written
// through a link, and copied once when two instances start together.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "core/asset_bundle.h"
#include "data/asset_installer.h"
#include "data/nurvel_db.h"
#include "support.h"

namespace nurvel {
namespace {

namespace fs = std::filesystem;
using testsupport::TempDir;

void overwriteAt(const fs::path& path, std::uintmax_t offset, const std::string& bytes) {
  std::fstream file(path, std::ios::binary | std::ios::in | std::ios::out);
  file.seekp(static_cast<std::streamoff>(offset));
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

class AssetInstallerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    assetDb_ = fixture::writeTestAssets(assets_.path());
    assetBytes_ = testsupport::readFile(assetDb_);
  }

  NurvelDatabase open(bool replace = false) {
    progress_.clear();
    return NurvelDatabase::openFromAssets(bundle_, support(), [this](const std::string& text) { progress_.push_back(text); },
                                          replace);
  }
  fs::path support() const { return home_ / "support"; }
  fs::path workingCopy() const { return support() / "nurvel_v2.sqlite"; }
  void installSoundCopy() {
    fs::create_directories(support());
    fs::copy_file(assetDb_, workingCopy(), fs::copy_options::overwrite_existing);
  }
  bool copied() const { return !progress_.empty() && progress_.front() == AssetInstaller::kPreparingText; }
  std::vector<std::string> namesInSupport() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(support())) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  TempDir assets_;
  TempDir home_;
  DirectoryAssetBundle bundle_{assets_.path()};
  fs::path assetDb_;
  std::string assetBytes_;
  std::vector<std::string> progress_;
};

TEST_F(AssetInstallerTest, FirstRunStreamsTheAssetWithAProgressFigure) {
  auto db = open();
  ASSERT_GE(progress_.size(), 3u);
  EXPECT_EQ(progress_.front(), "جاري تجهيز قاعدة بيانات الحديث الشريف لأول مرة...");
  EXPECT_EQ(progress_.back(), "جاري فتح الفهارس...");
  EXPECT_EQ(progress_[progress_.size() - 2], "جاري تجهيز قاعدة بيانات الحديث الشريف لأول مرة... 100 %");
  // Every figure in between grows.
  int last = -1;
  for (std::size_t i = 1; i + 1 < progress_.size(); ++i) {
    const std::string prefix = std::string(AssetInstaller::kPreparingText) + " ";
    ASSERT_EQ(progress_[i].rfind(prefix, 0), 0u) << progress_[i];
    const int percent = std::stoi(progress_[i].substr(prefix.size()));
    EXPECT_GT(percent, last);
    last = percent;
  }
  EXPECT_EQ(testsupport::readFile(workingCopy()), assetBytes_);
  // The lock file stays; no temporary file does.
  EXPECT_EQ(namesInSupport(), (std::vector<std::string>{"nurvel_v2.sqlite", "nurvel_v2.sqlite.lock"}));
  EXPECT_EQ(db.getCollections().size(), 5u);
}

TEST_F(AssetInstallerTest, TheBuilderStampIsTheContentVersion) {
  const auto stamped = readContentVersion(assetDb_);
  ASSERT_TRUE(stamped.has_value());
  EXPECT_NE(*stamped, 0u);
  EXPECT_EQ(*stamped, computeContentVersion(assetDb_));
  // Stamping again changes only the header, so the version stays.
  EXPECT_EQ(stampContentVersion(assetDb_), *stamped);
}

// What the present working copy looks like, and whether the next start replaces it.
TEST_F(AssetInstallerTest, TheWorkingCopyIsReplacedWhenOutdatedOrDamaged) {
  struct Case {
    const char* name;
    std::function<void()> damage;
    bool replaced;
  };
  const fs::path outside = home_ / "outside.sqlite";
  const std::vector<Case> cases = {
      {"a sound copy of the same version", [] {}, false},
      {"missing", [&] { fs::remove(workingCopy()); }, true},
      {"cut to half its length", [&] { fs::resize_file(workingCopy(), assetBytes_.size() / 2); }, true},
      {"cut to 1 MiB (the old rule kept it)", [&] { fs::resize_file(workingCopy(), 1048576); }, true},
      {"padded beyond the asset", [&] { fs::resize_file(workingCopy(), assetBytes_.size() + 4096); }, true},
      {"an older content version", [&] { overwriteAt(workingCopy(), 60, std::string("\x00\x00\x00\x07", 4)); }, true},
      {"no SQLite header", [&] { overwriteAt(workingCopy(), 0, std::string(16, 'x')); }, true},
      {"its first page overwritten", [&] { overwriteAt(workingCopy(), 100, std::string(3996, '\xA5')); }, true},
      {"marked damaged by an earlier run", [&] { AssetInstaller::markDamaged(support()); }, true},
      {"a link to another file",
       [&] {
         fs::copy_file(assetDb_, outside, fs::copy_options::overwrite_existing);
         fs::remove(workingCopy());
         fs::create_symlink(outside, workingCopy());
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    installSoundCopy();
    c.damage();
    AssetInstaller installer(bundle_, support());
    EXPECT_EQ(installer.replacementReason().has_value(), c.replaced);
    auto db = open();
    EXPECT_EQ(copied(), c.replaced);
    EXPECT_EQ(progress_.back(), AssetInstaller::kOpeningText);
    EXPECT_FALSE(fs::is_symlink(workingCopy()));
    EXPECT_EQ(testsupport::readFile(workingCopy()), assetBytes_);
    EXPECT_FALSE(fs::exists(support() / AssetInstaller::kDamagedMarkName));
    EXPECT_EQ(db.getHadithById(1)->id, 1);
  }
  // The link's target was never written.
  EXPECT_EQ(testsupport::readFile(outside), assetBytes_);
}

TEST_F(AssetInstallerTest, AnUpdatedAssetReachesAnExistingCopy) {
  installSoundCopy();
  open();
  EXPECT_FALSE(copied());
  // A new build of other content: same size, another stamp.
  {
    auto db = sqlite::Connection::openReadWrite(assetDb_);
    db.exec("UPDATE collections SET title_ar = 'صحيح البخاري المحدث' WHERE id = 1");
  }
  stampContentVersion(assetDb_);
  ASSERT_NE(readContentVersion(assetDb_), readContentVersion(workingCopy()));
  auto db = open();
  EXPECT_TRUE(copied());
  EXPECT_EQ(db.getCollections().front().titleAr, "صحيح البخاري المحدث");
}

TEST_F(AssetInstallerTest, RepairReplacesASoundLookingCopy) {
  installSoundCopy();
  open(true);
  EXPECT_TRUE(copied());
  EXPECT_EQ(testsupport::readFile(workingCopy()), assetBytes_);
}

TEST_F(AssetInstallerTest, LeftoverTemporaryFilesAndLinksAreRemovedWithoutFollowingThem) {
  fs::create_directories(support());
  const fs::path target = home_ / "precious.txt";
  testsupport::writeFile(target, "keep me");
  // The old fixed temporary name as a link: the copy once wrote through it.
  fs::create_symlink(target, support() / "nurvel_v2.sqlite.tmp");
  testsupport::writeFile(support() / "nurvel_v2.sqlite.tmp.k1ll3d00", std::string(4096, 'z'));
  fs::create_symlink(target, support() / "nurvel_v2.sqlite.tmp.planted0");
  open();
  EXPECT_EQ(testsupport::readFile(target), "keep me");
  EXPECT_EQ(namesInSupport(), (std::vector<std::string>{"nurvel_v2.sqlite", "nurvel_v2.sqlite.lock"}));
  EXPECT_EQ(testsupport::readFile(workingCopy()), assetBytes_);
}

// A support directory where nothing may be written (made immutable, which holds even for the
// superuser the tests may run as): a sound copy without a lock file is used as it is; one that
// needs replacing is an error that says both things.
TEST_F(AssetInstallerTest, AReadOnlyDirectoryWithASoundCopyNeedsNoLockFile) {
  installSoundCopy();
  struct Immutable {
    fs::path dir;
    bool on = false;
    explicit Immutable(fs::path d) : dir(std::move(d)) {
      on = std::system(("chattr +i '" + dir.string() + "' 2>/dev/null").c_str()) == 0;
    }
    ~Immutable() {
      if (on) std::system(("chattr -i '" + dir.string() + "'").c_str());
    }
  };
  {
    Immutable readOnly(support());
    if (!readOnly.on) GTEST_SKIP() << "the file system cannot make a directory immutable";
    auto db = open();
    EXPECT_FALSE(copied());
    EXPECT_EQ(db.getHadithById(1)->id, 1);
    db.dispose();
    try {
      open(true);
      ADD_FAILURE() << "no error";
    } catch (const AssetInstallError& e) {
      EXPECT_NE(std::string(e.what()).find("lock file"), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find("fresh copy"), std::string::npos) << e.what();
    }
  }
  EXPECT_EQ(namesInSupport(), (std::vector<std::string>{"nurvel_v2.sqlite"}));
}

TEST_F(AssetInstallerTest, AMissingAssetLeavesTheWorkingCopyUntouched) {
  fs::create_directories(support());
  testsupport::writeFile(workingCopy(), "short copy");
  fs::remove(assetDb_);
  try {
    open();
    ADD_FAILURE() << "no error";
  } catch (const AssetError& e) {
    EXPECT_NE(std::string(e.what()).find("assets/db/nurvel.sqlite"), std::string::npos) << e.what();
  }
  EXPECT_EQ(testsupport::readFile(workingCopy()), "short copy");
}

TEST_F(AssetInstallerTest, AMissingAssetKeepsASoundCopyInUse) {
  installSoundCopy();
  fs::remove(assetDb_);
  auto db = open();
  EXPECT_FALSE(copied());
  EXPECT_EQ(db.getHadithById(1)->id, 1);
  // Unless a run found that copy damaged: then there is nothing sound to open.
  db.dispose();
  AssetInstaller::markDamaged(support());
  EXPECT_THROW(open(), AssetError);
  EXPECT_EQ(testsupport::readFile(workingCopy()), assetBytes_);
}

TEST_F(AssetInstallerTest, AnAssetThatIsNoDatabaseFailsWhenOpened) {
  testsupport::writeFile(assetDb_, std::string(2 * 1048576, 'n'));
  try {
    open();
    ADD_FAILURE() << "no error";
  } catch (const sqlite::Error& e) {
    EXPECT_NE(std::string(e.what()).find("opening the database"), std::string::npos) << e.what();
  }
}

TEST_F(AssetInstallerTest, TheObsoleteCopyIsDeletedWheneverFound) {
  installSoundCopy();
  testsupport::writeFile(support() / "nurvel_v1.sqlite", "old generation");
  open();
  EXPECT_FALSE(fs::exists(support() / "nurvel_v1.sqlite"));
  EXPECT_FALSE(copied());
}

// Two instances starting together: the lock lets one copy while the other waits, which then
// finds a sound copy and opens it as it is.
TEST_F(AssetInstallerTest, TwoStartingInstancesCopyOnce) {
  std::atomic<int> copies{0};
  std::atomic<int> failures{0};
  auto start = [&] {
    try {
      auto db = NurvelDatabase::openFromAssets(bundle_, support(), [&](const std::string& text) {
        if (text == AssetInstaller::kPreparingText) ++copies;
      });
      if (db.getHadithById(1)->id != 1) ++failures;
    } catch (...) {
      ++failures;
    }
  };
  for (int round = 0; round < 5; ++round) {
    fs::remove_all(support());
    copies = 0;
    std::thread a(start), b(start);
    a.join();
    b.join();
    EXPECT_EQ(copies.load(), 1);
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(testsupport::readFile(workingCopy()), assetBytes_);
  }
}

}  // namespace
}  // namespace nurvel
