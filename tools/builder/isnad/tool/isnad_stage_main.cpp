// Runs the isnad stage on an existing database file, for working on the parser and resolver
// without rebuilding everything else.
#include <sqlite3.h>

#include <iostream>
#include <string>
#include <vector>

#include "isnad/isnad_stage.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << "usage: nurvel-isnad-stage DATABASE [--explain HADITH_ID... | --lead TEXT...]\n";
    return 2;
  }
  sqlite3* db = nullptr;
  // Opened read-write without create, so a missing path fails instead of making an empty database.
  if (sqlite3_open_v2(argv[1], &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
    std::cerr << "cannot open " << argv[1] << ": " << (db ? sqlite3_errmsg(db) : "out of memory") << "\n";
    // The handle may be non-null even on failure, and sqlite3_close accepts null, so it is closed
    // either way.
    sqlite3_close(db);
    return 1;
  }
  int rc = 0;
  try {
    if (argc > 2 && std::string(argv[2]) == "--explain") {
      std::vector<std::int64_t> ids;
      // A non-numeric id makes std::stoll throw, which the catch below turns into exit code 1.
      for (int i = 3; i < argc; ++i) ids.push_back(std::stoll(argv[i]));
      nurvel::isnad::explainHadiths(db, ids, std::cout);
    } else if (argc > 2 && std::string(argv[2]) == "--lead") {
      // Each argument after "--lead" is passed as one lead-in text.
      nurvel::isnad::explainLeadIns(db, std::vector<std::string>(argv + 3, argv + argc), std::cout);
    } else {
      nurvel::isnad::buildIsnadTables(db, std::cout);
    }
  } catch (const std::exception& e) {
    std::cerr << e.what() << "\n";
    rc = 1;
  }
  sqlite3_close(db);
  return rc;
}
