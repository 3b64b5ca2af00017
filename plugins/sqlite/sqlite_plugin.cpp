/*
 * Probes the linked SQLite library once, when the service is built, and keeps the outcome as a
 * service for the engine. checkSqlite opens an in-memory database and runs an FTS5 create, insert
 * and bm25 query. It returns an empty string on success, or a message naming the failure.
 * SqliteServiceImpl stores that string, so usable, error and ensureUsable all read the same
 * verdict without probing again.
 */
#include "sqlite/sqlite_plugin.h"

#include <sqlite3.h>

#include <stdexcept>
#include <string>

namespace nurvel::plugins {

namespace {

// The database asset relies on FTS5 (its three full-text tables and bm25); a library built
// without it would only fail at the first search, so the check is made once, up front.
std::string checkSqlite() {
  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  if (rc != SQLITE_OK) {
    // A failed open may or may not hand back a handle; with one, its message is more specific, and
    // without one the result code is turned into generic text.
    std::string why = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    sqlite3_close(db);
    return "SQLite cannot open a database: " + why;
  }
  char* err = nullptr;
  rc = sqlite3_exec(db,
                    "CREATE VIRTUAL TABLE probe USING fts5(body);"
                    "INSERT INTO probe(body) VALUES ('a b');"
                    "SELECT bm25(probe) FROM probe WHERE probe MATCH 'a';",
                    nullptr, nullptr, &err);
  std::string result;
  if (rc != SQLITE_OK) {
    result = std::string("SQLite ") + sqlite3_libversion() + " has no usable FTS5: " +
             (err ? err : sqlite3_errstr(rc));
  }
  sqlite3_free(err);
  sqlite3_close(db);
  return result;
}

class SqliteServiceImpl final : public engine::SqliteService {
 public:
  // The probe runs in the constructor, so its verdict is fixed for the service's lifetime; an
  // empty error_ means usable.
  SqliteServiceImpl() : error_(checkSqlite()) {}
  bool usable() const override { return error_.empty(); }
  std::string error() const override { return error_; }
  std::string libraryVersion() const override { return sqlite3_libversion(); }
  void ensureUsable() const override {
    if (!error_.empty()) throw std::runtime_error(error_);
  }

 private:
  std::string error_;
};

}  // namespace

std::shared_ptr<engine::SqliteService> createSqliteService() {
  return std::make_shared<SqliteServiceImpl>();
}

}  // namespace nurvel::plugins

extern "C" void nurvel_sqlite_plugin_register_with_registrar(nurvel::engine::PluginRegistrar* registrar) {
  auto service = nurvel::plugins::createSqliteService();
  registrar->addService(nurvel::engine::kSqliteService, std::move(service));
}
