#pragma once
// Shared helpers of the data tests: private temporary directories and the fixture database.
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "data/nurvel_db.h"
#include "data/sqlite.h"
#include "test_database.h"

namespace nurvel::testsupport {

// A fresh directory, removed with everything in it when the object goes away.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "nurvel-data-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

// A directory where writes fail as they do on a real system: a small tmpfs mounted read-only
// or filled to the last byte. Mounting needs privileges; without them a read-only directory
// falls back to its permission bits (which root ignores, so then the test is skipped), and a
// full one is not available. `usable()` says whether the case can be tried.
class FailingDirectory {
 public:
  enum class Kind { readOnly, full };
  FailingDirectory(Kind kind, const std::function<void(const std::filesystem::path&)>& prepare) {
    dir_ = root_ / "mnt";
    std::filesystem::create_directories(dir_);
    if (::mount("nurvel-test", dir_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=64k,mode=0755") == 0) {
      mounted_ = true;
      prepare(dir_);
      if (kind == Kind::readOnly) {
        usable_ = ::mount(nullptr, dir_.c_str(), nullptr, MS_REMOUNT | MS_RDONLY | MS_NOSUID | MS_NODEV, nullptr) == 0;
      } else {
        // Fill every block; a few bytes may remain in the last one, so keep writing until ENOSPC.
        const std::string filler = (dir_ / "filler").string();
        FILE* f = std::fopen(filler.c_str(), "wb");
        std::string block(4096, 'f');
        while (f != nullptr && std::fwrite(block.data(), 1, block.size(), f) == block.size() && std::fflush(f) == 0) {
        }
        if (f != nullptr) std::fclose(f);
        usable_ = true;
      }
    } else if (kind == Kind::readOnly && ::geteuid() != 0) {
      prepare(dir_);
      usable_ = ::chmod(dir_.c_str(), 0555) == 0;
    }
  }
  ~FailingDirectory() {
    if (mounted_) ::umount2(dir_.c_str(), MNT_DETACH);
    ::chmod(dir_.c_str(), 0755);
  }
  FailingDirectory(const FailingDirectory&) = delete;
  FailingDirectory& operator=(const FailingDirectory&) = delete;
  bool usable() const { return usable_; }
  const std::filesystem::path& path() const { return dir_; }

 private:
  TempDir root_;
  std::filesystem::path dir_;
  bool mounted_ = false;
  bool usable_ = false;
};

// The fixture database, written once per test process and opened read-only by the tests.
inline const std::filesystem::path& fixturePath() {
  static TempDir dir;
  static const std::filesystem::path path = [] {
    auto p = dir / "fixture.sqlite";
    fixture::writeTestDatabase(p);
    return p;
  }();
  return path;
}

inline NurvelDatabase openFixture() { return NurvelDatabase::openAtPath(fixturePath()); }

// Query tests on the fixture, able to count the statements one query runs.
class FixtureQueryTest : public ::testing::Test {
 protected:
  NurvelDatabase db_ = openFixture();
  // Statements run by the query under test alone.
  template <typename F>
  std::uint64_t statementsOf(F&& query) {
    const auto before = db_.statementsRun();
    query();
    return db_.statementsRun() - before;
  }
};

// A private copy of the fixture changed by `sql`, run on a writable connection. Tables named in
// `loosen` are first rebuilt without their NOT NULL constraints, so the SQL can store NULLs and
// values of other types where the real schema would refuse them.
inline std::filesystem::path mutatedFixture(const TempDir& dir, const std::string& sql,
                                            std::initializer_list<const char*> loosen = {}) {
  const auto path = dir / "mutated.sqlite";
  std::filesystem::remove(path);
  std::filesystem::copy_file(fixturePath(), path);
  auto db = sqlite::Connection::openReadWrite(path);
  for (const char* table : loosen) {
    const std::string t = table;
    db.exec("CREATE TABLE " + t + "_loose AS SELECT * FROM " + t + "; DROP TABLE " + t + "; ALTER TABLE " + t +
            "_loose RENAME TO " + t + ";");
  }
  db.exec(sql);
  return path;
}

inline std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void writeFile(const std::filesystem::path& path, const std::string& bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

}  // namespace nurvel::testsupport
