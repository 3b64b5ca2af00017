#include "riyad.h"

namespace nurvel::builder {

std::vector<BookInput> loadRiyadBooks(const std::string& dataDir, BuildReport& report) { return {}; }

void linkRiyad(SqliteDb& db, const std::vector<BookInput>& books, BuildReport& report) {}

}  // namespace nurvel::builder
