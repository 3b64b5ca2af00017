#include "lexicons.h"

namespace nurvel::builder {

void loadLexicons(const std::string& dataDir, SqliteDb& db, BuildReport& report) {}

}  // namespace nurvel::builder
