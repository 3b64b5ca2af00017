#pragma once
// nurvel-build-db: builds the read-only hadith database from the public source texts.
#include <ostream>
#include <string>

namespace nurvel::builder {

struct BuildOptions {
  std::string dataDir;     // directory laid out like ../shared/data
  std::string outputPath;  // the database file to produce
  // A sample build (our own small fixtures) has no minimum sizes to meet.
  bool sample = false;
  // Keeps the isnad stage's work tables (sigla, name forms, Tahdhib lists) in the output, so
  // that nurvel-isnad-stage can rerun or explain the stage on that file. Not for shipping.
  bool keepWorkTables = false;
  // The reviewed table of the names students know narrators by; empty for none.
  std::string knownNamesPath;
  // The reviewed table of commas inside names and corrupted texts to mend; empty for none.
  std::string textMendingPath;
};

// Builds the database into outputPath + ".tmp" and renames it into place only when every
// stage succeeded. Throws std::runtime_error with a readable message on failure (a source
// that cannot be read, a collection far below its expected size, an SQL error); the
// previous output file is then left untouched.
void buildDatabase(const BuildOptions& options, std::ostream& report);

}  // namespace nurvel::builder
