#pragma once
// A thin RAII layer over the SQLite C API: a connection, prepared statements that are always
// finalized, positional binding, and strictly typed column access by result name. A NULL or
// mistyped value in a required column raises an error naming the column, because the database
// asset is trusted and such a value means the file is not what the program expects.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <functional>
#include <memory>
#include <unordered_map>
#include <utility>

struct sqlite3;
struct sqlite3_stmt;

namespace nurvel::sqlite {

// An error reported by SQLite, or a column that does not hold what the reader requires.
class Error : public std::runtime_error {
 public:
  explicit Error(const std::string& message, int code = 0) : std::runtime_error(message), code_(code) {}
  int code() const { return code_; }  // the extended result code, 0 for column errors

 private:
  int code_;
};

// True for the result codes that mean the file itself is damaged (not a database, malformed
// pages, pages that cannot be read back): the cure is a fresh copy of the file.
bool isDamage(int code);

class Statement;

class Connection {
 public:
  Connection() = default;
  // Read-only, never creates the file, no URI file names, extended result codes on. On failure
  // the half-opened handle is closed and an Error containing "opening the database" and
  // SQLite's message is raised.
  static Connection openReadOnly(const std::filesystem::path& path);
  // Read-write, creating the file when needed (test fixtures and the builder only).
  static Connection openReadWrite(const std::filesystem::path& path);
  // Takes ownership of an open handle.
  static Connection adopt(sqlite3* db) { return Connection(db); }

  Connection(Connection&& other) noexcept : db_(std::exchange(other.db_, nullptr)) {}
  Connection& operator=(Connection&& other) noexcept;
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  ~Connection() { close(); }

  void close() noexcept;
  bool isOpen() const { return db_ != nullptr; }
  sqlite3* handle() const { return db_; }

  Statement prepare(std::string_view sql) const;
  // Runs one or more statements without results (schema, pragmas, transactions).
  void exec(const std::string& sql) const;
  // The current limit on bound parameters per statement.
  int maxBoundParameters() const;

 private:
  explicit Connection(sqlite3* db) : db_(db) {}
  sqlite3* db_ = nullptr;
};

// A prepared statement. Columns are looked up by result name (column name or alias).
class Statement {
 public:
  Statement(Statement&& other) noexcept
      : stmt_(std::exchange(other.stmt_, nullptr)),
        db_(other.db_),
        owned_(other.owned_),
        columns_(std::move(other.columns_)) {}
  Statement& operator=(Statement&&) = delete;
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  ~Statement();

  // Positional parameters, 1-based.
  Statement& bind(int index, std::int64_t value);
  Statement& bind(int index, int value) { return bind(index, static_cast<std::int64_t>(value)); }
  Statement& bind(int index, double value);
  Statement& bind(int index, std::string_view value);
  Statement& bind(int index, const std::string& value) { return bind(index, std::string_view(value)); }
  Statement& bind(int index, const char* value) { return bind(index, std::string_view(value)); }
  Statement& bindNull(int index);
  template <typename T>
  Statement& bind(int index, const std::optional<T>& value) {
    return value ? bind(index, *value) : bindNull(index);
  }
  // Binds all arguments to parameters 1, 2, ...
  template <typename... Args>
  Statement& bindAll(const Args&... args) {
    int index = 0;
    (bind(++index, args), ...);
    return *this;
  }

  // Advances to the next row; false when done. Throws Error on failure.
  bool step();
  // Runs a statement without results to completion.
  void run();
  void reset();

  bool hasColumn(std::string_view name) const;

  // A second handle on the same prepared statement that does not own it: when it goes away it
  // resets the statement and clears its bindings instead of finalizing it, so the owner can
  // hand the statement out again (a statement cache).
  Statement borrow() const;
  // True between the first step and the reset: the statement is being read.
  bool isBusy() const;

  // Typed reads of the current row. Required reads throw when the column is missing, NULL or of
  // another storage type; optional reads accept NULL.
  std::int64_t getInt(std::string_view name) const;
  std::optional<std::int64_t> getOptionalInt(std::string_view name) const;
  double getDouble(std::string_view name) const;
  std::string getText(std::string_view name) const;
  std::optional<std::string> getOptionalText(std::string_view name) const;

 private:
  friend class Connection;
  // Looked up with string_view keys without building a std::string per read.
  struct NameHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view name) const noexcept { return std::hash<std::string_view>{}(name); }
  };
  using ColumnMap = std::unordered_map<std::string, int, NameHash, std::equal_to<>>;

  Statement(sqlite3_stmt* stmt, sqlite3* db);
  Statement(sqlite3_stmt* stmt, sqlite3* db, std::shared_ptr<const ColumnMap> columns)
      : stmt_(stmt), db_(db), columns_(std::move(columns)) {}
  int indexOf(std::string_view name) const;
  int typeAt(int index) const;

  sqlite3_stmt* stmt_ = nullptr;
  sqlite3* db_ = nullptr;
  bool owned_ = true;
  std::shared_ptr<const ColumnMap> columns_;
};

}  // namespace nurvel::sqlite
