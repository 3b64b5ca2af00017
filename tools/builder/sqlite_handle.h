#pragma once
// Minimal RAII over the SQLite C API for the builder and its isnad stage: one connection,
// prepared statements that are reset after each step, and scoped transactions. Errors throw
// with SQLite's message and the statement.
#include <sqlite3.h>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace nurvel::builder {

// Runs statements that return no rows; throws with SQLite's message.
void execSql(sqlite3* db, const std::string& sql);

class SqliteDb {
 public:
  enum class Mode { Create, ReadOnly };
  // ReadOnly opens a source file that must exist and is never written.
  explicit SqliteDb(const std::string& path, Mode mode = Mode::Create);
  ~SqliteDb();
  SqliteDb(const SqliteDb&) = delete;
  SqliteDb& operator=(const SqliteDb&) = delete;

  void exec(const std::string& sql);
  sqlite3* handle() const { return db_; }
  void close();

 private:
  sqlite3* db_ = nullptr;
};

class SqliteStmt {
 public:
  SqliteStmt(sqlite3* db, std::string_view sql);
  ~SqliteStmt();
  SqliteStmt(const SqliteStmt&) = delete;
  SqliteStmt& operator=(const SqliteStmt&) = delete;

  SqliteStmt& bind(int index, std::int64_t value);
  SqliteStmt& bind(int index, int value) { return bind(index, static_cast<std::int64_t>(value)); }
  SqliteStmt& bind(int index, std::string_view value);
  SqliteStmt& bind(int index, const std::string& value) { return bind(index, std::string_view(value)); }
  SqliteStmt& bind(int index, const char* value) { return bind(index, std::string_view(value)); }
  SqliteStmt& bindNull(int index);
  template <typename T>
  SqliteStmt& bind(int index, const std::optional<T>& value) {
    return value ? bind(index, *value) : bindNull(index);
  }

  // Steps once; true when a row is available.
  bool step();
  // Runs a statement that returns no rows, then resets it for the next use.
  void run();
  void reset();

  std::int64_t columnInt(int i) const { return sqlite3_column_int64(stmt_, i); }
  double columnDouble(int i) const { return sqlite3_column_double(stmt_, i); }
  std::string columnText(int i) const;
  bool columnIsNull(int i) const { return sqlite3_column_type(stmt_, i) == SQLITE_NULL; }

 private:
  sqlite3* db_;
  sqlite3_stmt* stmt_ = nullptr;
};

// All or nothing: a savepoint opened here is released by commit() and rolled back when the
// scope is left without it (an exception on the way). Nests inside an open transaction.
class SqliteTransaction {
 public:
  SqliteTransaction(sqlite3* db, std::string name);
  ~SqliteTransaction();
  SqliteTransaction(const SqliteTransaction&) = delete;
  SqliteTransaction& operator=(const SqliteTransaction&) = delete;
  void commit();

 private:
  sqlite3* db_;
  std::string name_;
  bool done_ = false;
};

}  // namespace nurvel::builder
