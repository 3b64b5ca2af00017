/*
 * Wraps the SQLite C API in move-only handles that turn every failing result code into an Error
 * carrying SQLite's message and code. A Connection is opened through openWithFlags and hands out
 * Statements, each holding the raw statement, its connection and a column-name map built once at
 * preparation and shared with every borrowed view. The expected order is prepare, bind, step until
 * it returns false, then reset or destroy. An owning Statement finalizes on destruction, while a
 * borrowed one only resets and clears bindings so the owner can hand it out again. Typed getters
 * check the current row's storage type before reading, and isDamage sorts result codes by their
 * primary part.
 */
#include "data/sqlite.h"

#include <sqlite3.h>

namespace nurvel::sqlite {

namespace {

// The connection's own message is preferred because it can be more specific; with no handle the
// generic text for the code is used. Either way, code 14 ends in " (code 14)".
std::string describe(sqlite3* db, int code) {
  std::string message = db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(code);
  return message + " (code " + std::to_string(code) + ")";
}

// SQLite in this distribution is built to treat "file:" names as URIs on every open, whatever
// the flags say. A relative path that happens to start with "file:" is made explicit with "./"
// so that it is always taken as a plain file name.
std::string plainFileName(const std::filesystem::path& path) {
  std::string name = path.string();
  // A prefix test: "file:a.db" becomes "./file:a.db", while "data/file:a.db" is left unchanged.
  if (name.rfind("file:", 0) == 0) name = "./" + name;
  return name;
}

Connection openWithFlags(const std::filesystem::path& path, int flags, const char* what) {
  sqlite3* db = nullptr;
  const int rc = sqlite3_open_v2(plainFileName(path).c_str(), &db, flags, nullptr);
  if (rc != SQLITE_OK) {
    std::string message = std::string("Error ") + what + " \"" + path.string() + "\": " + describe(db, rc);
    sqlite3_close_v2(db);  // a failed open may still hand back a handle, which must be released
    throw Error(message, rc);
  }
  // Extended codes are switched on so that Error::code and isDamage see values such as
  // SQLITE_IOERR_READ rather than only the primary code.
  sqlite3_extended_result_codes(db, 1);
  return Connection::adopt(db);
}

const char* typeName(int type) {
  switch (type) {
    case SQLITE_INTEGER: return "an integer";
    case SQLITE_FLOAT: return "a real number";
    case SQLITE_TEXT: return "text";
    case SQLITE_BLOB: return "a blob";
    // Covers SQLITE_NULL and any other value.
    default: return "NULL";
  }
}

}  // namespace

bool isDamage(int code) {
  // An extended code keeps its primary code in the low 8 bits. For example, SQLITE_IOERR_READ is
  // 266, and 266 & 0xFF is 10, which is SQLITE_IOERR, so it counts as damage.
  const int primary = code & 0xFF;
  return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB || primary == SQLITE_IOERR;
}

Connection Connection::openReadOnly(const std::filesystem::path& path) {
  return openWithFlags(path, SQLITE_OPEN_READONLY, "opening the database");
}

Connection Connection::openReadWrite(const std::filesystem::path& path) {
  return openWithFlags(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, "opening the database");
}

Connection& Connection::operator=(Connection&& other) noexcept {
  // Without the self-check, close() would release the handle and then take back the nullptr it had
  // just set.
  if (this != &other) {
    close();
    db_ = std::exchange(other.db_, nullptr);
  }
  return *this;
}

void Connection::close() noexcept {
  if (db_ != nullptr) {
    // close_v2 defers the real close until every statement is finalized, so a statement that
    // outlives its connection object can never leave a dangling handle.
    sqlite3_close_v2(db_);
    db_ = nullptr;
  }
}

Statement Connection::prepare(std::string_view sql) const {
  if (db_ == nullptr) throw std::logic_error("the database is closed");
  sqlite3_stmt* stmt = nullptr;
  // The explicit length lets the view be used without a terminating NUL. Only the first statement
  // is compiled, because the tail pointer is not requested.
  const int rc = sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &stmt, nullptr);
  if (rc != SQLITE_OK) {
    sqlite3_finalize(stmt);
    throw Error("Error preparing a statement: " + describe(db_, rc), rc);
  }
  // Empty or comment-only text prepares with SQLITE_OK but yields no statement.
  if (stmt == nullptr) throw Error("Error preparing a statement: the SQL text holds no statement", SQLITE_MISUSE);
  return Statement(stmt, db_);
}

void Connection::exec(const std::string& sql) const {
  if (db_ == nullptr) throw std::logic_error("the database is closed");
  char* message = nullptr;
  // Runs every statement in the text in turn. The error text is allocated by SQLite and is freed
  // before the throw.
  const int rc = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &message);
  if (rc != SQLITE_OK) {
    std::string text = message != nullptr ? message : sqlite3_errstr(rc);
    sqlite3_free(message);
    throw Error("Error running SQL: " + text + " (code " + std::to_string(rc) + ")", rc);
  }
}

int Connection::maxBoundParameters() const {
  if (db_ == nullptr) throw std::logic_error("the database is closed");
  // Passing -1 reads the limit without changing it.
  return sqlite3_limit(db_, SQLITE_LIMIT_VARIABLE_NUMBER, -1);
}

Statement::Statement(sqlite3_stmt* stmt, sqlite3* db) : stmt_(stmt), db_(db) {
  auto columns = std::make_shared<ColumnMap>();
  // With "SELECT a, b AS a", the name "a" maps to index 0.
  const int count = sqlite3_column_count(stmt_);
  for (int i = 0; i < count; ++i) {
    // The first column of a name wins, as with any by-name reader.
    columns->emplace(sqlite3_column_name(stmt_, i), i);
  }
  columns_ = std::move(columns);
}

Statement::~Statement() {
  if (stmt_ == nullptr) return;
  // Finalizing an owned statement releases it. A borrowed view instead leaves the statement
  // prepared, at its start and with no bindings, ready for the next borrow.
  if (owned_) {
    sqlite3_finalize(stmt_);
  } else {
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
  }
}

bool Statement::isBusy() const { return sqlite3_stmt_busy(stmt_) != 0; }

Statement Statement::borrow() const {
  // The three-argument constructor leaves owned_ true, so it is cleared here. The column map is
  // shared rather than rebuilt.
  Statement view(stmt_, db_, columns_);
  view.owned_ = false;
  return view;
}

namespace {
void checkBind(sqlite3* db, int rc, int index) {
  if (rc != SQLITE_OK) throw Error("Error binding parameter " + std::to_string(index) + ": " + describe(db, rc), rc);
}
}  // namespace

Statement& Statement::bind(int index, std::int64_t value) {
  checkBind(db_, sqlite3_bind_int64(stmt_, index, value), index);
  return *this;
}

Statement& Statement::bind(int index, double value) {
  checkBind(db_, sqlite3_bind_double(stmt_, index, value), index);
  return *this;
}

Statement& Statement::bind(int index, std::string_view value) {
  // SQLITE_TRANSIENT makes SQLite copy the bytes, so the caller's buffer may go away right after
  // binding.
  checkBind(db_, sqlite3_bind_text64(stmt_, index, value.data(), value.size(), SQLITE_TRANSIENT, SQLITE_UTF8), index);
  return *this;
}

Statement& Statement::bindNull(int index) {
  checkBind(db_, sqlite3_bind_null(stmt_, index), index);
  return *this;
}

bool Statement::step() {
  const int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  // Any code other than ROW or DONE, such as SQLITE_BUSY, raises an Error carrying that code.
  throw Error("Error running a statement: " + describe(db_, rc), rc);
}

void Statement::run() {
  // Each row produced is stepped past and discarded.
  while (step()) {
  }
}

void Statement::reset() {
  sqlite3_reset(stmt_);
  sqlite3_clear_bindings(stmt_);
}

bool Statement::hasColumn(std::string_view name) const { return columns_->find(name) != columns_->end(); }

int Statement::indexOf(std::string_view name) const {
  auto it = columns_->find(name);
  // Column errors carry code 0, which keeps them apart from SQLite failures.
  if (it == columns_->end()) throw Error("The result has no column \"" + std::string(name) + "\"");
  return it->second;
}

int Statement::typeAt(int index) const { return sqlite3_column_type(stmt_, index); }

namespace {
[[noreturn]] void wrongType(std::string_view name, int found, const char* expected) {
  throw Error("Column \"" + std::string(name) + "\" holds " + typeName(found) + " where " + expected +
              " is required");
}
}  // namespace

std::int64_t Statement::getInt(std::string_view name) const {
  const int index = indexOf(name);
  const int type = typeAt(index);
  if (type != SQLITE_INTEGER) wrongType(name, type, "an integer");
  // The check is strict: a REAL 1.0 is rejected rather than truncated.
  return sqlite3_column_int64(stmt_, index);
}

std::optional<std::int64_t> Statement::getOptionalInt(std::string_view name) const {
  const int index = indexOf(name);
  const int type = typeAt(index);
  if (type == SQLITE_NULL) return std::nullopt;
  if (type != SQLITE_INTEGER) wrongType(name, type, "an integer or NULL");
  return sqlite3_column_int64(stmt_, index);
}

double Statement::getDouble(std::string_view name) const {
  const int index = indexOf(name);
  const int type = typeAt(index);
  // An integer is accepted and widened, so a stored 3 reads as 3.0.
  if (type != SQLITE_FLOAT && type != SQLITE_INTEGER) wrongType(name, type, "a number");
  return sqlite3_column_double(stmt_, index);
}

std::string Statement::getText(std::string_view name) const {
  const int index = indexOf(name);
  const int type = typeAt(index);
  if (type != SQLITE_TEXT) wrongType(name, type, "text");
  // The text is fetched before its byte count so that the length matches the UTF-8 form. Copying
  // by length keeps any embedded NUL bytes.
  const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, index));
  return std::string(data, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, index)));
}

std::optional<std::string> Statement::getOptionalText(std::string_view name) const {
  const int index = indexOf(name);
  const int type = typeAt(index);
  if (type == SQLITE_NULL) return std::nullopt;
  if (type != SQLITE_TEXT) wrongType(name, type, "text or NULL");
  const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, index));
  return std::string(data, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, index)));
}

}  // namespace nurvel::sqlite
