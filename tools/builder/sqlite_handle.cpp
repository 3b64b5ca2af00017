/*
 * Wraps the SQLite C API. SqliteDb owns a connection, while SqliteStmt and SqliteTransaction
 * borrow its raw handle for a prepared statement and a named savepoint. Each checked failure
 * becomes a std::runtime_error carrying SQLite's message and at most 200 bytes of the SQL.
 */
#include "sqlite_handle.h"

namespace nurvel::builder {

SqliteDb::SqliteDb(const std::string& path, Mode mode) {
  const int flags = mode == Mode::ReadOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
  int rc = sqlite3_open_v2(path.c_str(), &db_, flags, nullptr);
  if (rc != SQLITE_OK) {
    // sqlite3_open_v2 may hand back a handle even when it fails; its message is more specific than
    // the bare code's text, and the handle must still be closed.
    std::string msg = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
    sqlite3_close(db_);
    db_ = nullptr;
    throw std::runtime_error(std::string(mode == Mode::ReadOnly ? "cannot open " : "cannot create ") + path + ": " + msg);
  }
  sqlite3_extended_result_codes(db_, 1);
}

SqliteDb::~SqliteDb() { close(); }

void SqliteDb::close() {
  // Nulling the pointer makes close() idempotent, so the destructor's later call does nothing.
  if (db_) sqlite3_close_v2(db_);
  db_ = nullptr;
}

void execSql(sqlite3* db, const std::string& sql) {
  char* err = nullptr;
  if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
    std::string msg = err ? err : "unknown error";
    sqlite3_free(err);
    throw std::runtime_error("SQL failed: " + msg + " in: " + sql.substr(0, 200));
  }
}

void SqliteDb::exec(const std::string& sql) { execSql(db_, sql); }

SqliteTransaction::SqliteTransaction(sqlite3* db, std::string name) : db_(db), name_(std::move(name)) {
  execSql(db_, "SAVEPOINT " + name_);
}

SqliteTransaction::~SqliteTransaction() {
  // Errors here are ignored because a destructor must not throw. ROLLBACK TO undoes the changes
  // but leaves the savepoint open, so RELEASE is needed to pop it.
  if (!done_) sqlite3_exec(db_, ("ROLLBACK TO " + name_ + "; RELEASE " + name_).c_str(), nullptr, nullptr, nullptr);
}

void SqliteTransaction::commit() {
  execSql(db_, "RELEASE " + name_);
  done_ = true;
}

SqliteStmt::SqliteStmt(sqlite3* db, std::string_view sql) : db_(db) {
  // Only the first statement in `sql` is prepared; any text after it is ignored.
  if (sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &stmt_, nullptr) != SQLITE_OK)
    throw std::runtime_error(std::string("cannot prepare: ") + sqlite3_errmsg(db) + " in: " +
                             std::string(sql.substr(0, 200)));
}

SqliteStmt::~SqliteStmt() { sqlite3_finalize(stmt_); }

SqliteStmt& SqliteStmt::bind(int index, std::int64_t value) {
  sqlite3_bind_int64(stmt_, index, value);
  return *this;
}

SqliteStmt& SqliteStmt::bind(int index, std::string_view value) {
  // SQLITE_TRANSIENT makes SQLite copy the bytes, so the view may end as soon as bind returns.
  sqlite3_bind_text(stmt_, index, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
  return *this;
}

SqliteStmt& SqliteStmt::bindNull(int index) {
  sqlite3_bind_null(stmt_, index);
  return *this;
}

bool SqliteStmt::step() {
  int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  throw std::runtime_error(std::string("SQL step failed: ") + sqlite3_errmsg(db_) + " in: " +
                           std::string(sqlite3_sql(stmt_)).substr(0, 200));
}

void SqliteStmt::run() {
  // The step result is not checked, so a statement that yields a row is simply reset.
  step();
  reset();
}

void SqliteStmt::reset() {
  sqlite3_reset(stmt_);
  // Clearing the bindings keeps a later use from picking up a stale value at an index it does not
  // rebind.
  sqlite3_clear_bindings(stmt_);
}

std::string SqliteStmt::columnText(int i) const {
  const unsigned char* t = sqlite3_column_text(stmt_, i);
  // A NULL column reads as an empty string, the same as empty text; columnIsNull tells them apart.
  return t ? std::string(reinterpret_cast<const char*>(t), sqlite3_column_bytes(stmt_, i)) : std::string();
}

}  // namespace nurvel::builder
