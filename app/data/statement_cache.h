#pragma once
// The read-only connection and the statements prepared on it, shared by the query groups.
// Queries are a small fixed set of texts, each prepared once and kept for the life of the
// connection; a query with optional filters is written as a QueryText, which keeps each
// filter's SQL and its bound value together so no caller repeats the present/absent branches.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "data/sqlite.h"

namespace nurvel {

// SQL text built piece by piece with its positional parameters in the same order.
class QueryText {
 public:
  // One bound value: a number, or text when `isText`.
  struct Value {
    bool isText = false;
    std::int64_t number = 0;
    std::string text;
  };

  explicit QueryText(std::string sql) : sql_(std::move(sql)) {}

  // Appends `sql` and binds `args` to the placeholders it holds.
  template <typename... Args>
  QueryText& add(std::string_view sql, const Args&... args) {
    sql_ += sql;
    (values_.push_back(value(args)), ...);
    return *this;
  }
  // Appends `sql`, which holds one placeholder, only when `value` is present, and binds it.
  template <typename T>
  QueryText& addIf(const std::optional<T>& value, std::string_view sql) {
    if (value) add(sql, *value);
    return *this;
  }
  // Appends `present` with the value bound, or `absent` (no placeholder) when there is none.
  template <typename T>
  QueryText& addEither(const std::optional<T>& value, std::string_view present, std::string_view absent) {
    if (value) return add(present, *value);
    return add(absent);
  }

  const std::string& sql() const { return sql_; }
  const std::vector<Value>& values() const { return values_; }

 private:
  static Value value(std::int64_t number) { return {false, number, {}}; }
  static Value value(std::string_view text) { return {true, 0, std::string(text)}; }
  std::string sql_;
  std::vector<Value> values_;
};

class StatementCache {
 public:
  explicit StatementCache(sqlite::Connection connection) : connection_(std::move(connection)) {}
  StatementCache(StatementCache&&) noexcept = default;
  StatementCache& operator=(StatementCache&&) noexcept = default;

  // The statement for `sql`, prepared once and handed out again later; `reuse` false prepares a
  // one-off statement (IN lists of any length). Throws std::logic_error once closed.
  sqlite::Statement prepare(std::string_view sql, bool reuse = true);
  // The cached statement for the query's text with its values bound.
  sqlite::Statement prepare(const QueryText& query);

  // Finalizes the statements, then closes the connection. Safe to call twice.
  void close() noexcept;
  bool isOpen() const { return connection_.isOpen(); }
  const sqlite::Connection& connection() const { return connection_; }
  std::uint64_t statementsRun() const { return statementsRun_; }

 private:
  sqlite::Connection connection_;
  // Declared after the connection, so the statements are finalized before it closes.
  std::unordered_map<std::string, sqlite::Statement> statements_;
  std::uint64_t statementsRun_ = 0;
};

}  // namespace nurvel
