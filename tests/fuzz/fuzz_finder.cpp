// What a reader types into the search field: the reference parser, the folding and the whole
// finder on the test database give results or nothing; no text makes a query fail.
#include <cstdlib>
#include <filesystem>
#include <optional>

#include <unistd.h>

#include "core/arabic_norm.h"
#include "data/hadith_finder.h"
#include "data/nurvel_db.h"
#include "fuzz_driver.h"
#include "test_database.h"

const char* const kFuzzTargetName = "finder";

namespace {

nurvel::NurvelDatabase& database() {
  static std::filesystem::path dir;
  static nurvel::NurvelDatabase db = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "nurvel-fuzz-finder-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) std::abort();
    dir = pattern;
    std::atexit([] { std::filesystem::remove_all(dir); });
    nurvel::fixture::writeTestDatabase(dir / "test.sqlite");
    return nurvel::NurvelDatabase::openAtPath(dir / "test.sqlite");
  }();
  return db;
}

}  // namespace

void fuzzOne(const std::string& input) {
  (void)nurvel::parseHadithReference(input);
  (void)nurvel::normalizeArabic(input);
  (void)nurvel::buildSafeFtsQuery(input, true);
  auto& db = database();
  (void)db.findHadiths(input, std::nullopt, std::nullopt);
  // A filter by collection and grade takes the other paths of the finder.
  (void)db.findHadiths(input, std::int64_t{4}, std::string("sahih"));
}
