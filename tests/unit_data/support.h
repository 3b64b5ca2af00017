#pragma once
// Shared helpers of the data tests: private temporary directories and the fixture database.
#include <cstdlib>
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
