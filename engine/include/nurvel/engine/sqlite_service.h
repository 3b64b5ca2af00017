#pragma once

#include <string>

#include "nurvel/engine/service.h"

namespace nurvel::engine {

inline constexpr const char* kSqliteService = "sqlite";

// Published by the SQLite library plug-in once it has checked that the SQLite library loaded in
// this process opens databases and has FTS5 compiled in (it creates an FTS5 table in memory).
class SqliteService : public Service {
 public:
  // True when the check passed.
  virtual bool usable() const = 0;
  // Why the check failed ("" when usable()).
  virtual std::string error() const = 0;
  // sqlite3_libversion() of the library in use.
  virtual std::string libraryVersion() const = 0;
  // Throws std::runtime_error carrying error() when the library is not usable, so that a caller
  // inside a start-up stage reports it like any other failure of that stage.
  virtual void ensureUsable() const = 0;
};

}  // namespace nurvel::engine
