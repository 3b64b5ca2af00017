#include "data/statement_cache.h"

#include <stdexcept>

namespace nurvel {

sqlite::Statement StatementCache::prepare(std::string_view sql, bool reuse) {
  if (!connection_.isOpen()) throw std::logic_error("The database is closed");
  // Preparing costs as much as running a small search; every query text is prepared once.
  auto it = reuse ? statements_.find(std::string(sql)) : statements_.end();
  if (reuse && it == statements_.end()) it = statements_.emplace(std::string(sql), connection_.prepare(sql)).first;
  ++statementsRun_;
  if (it == statements_.end() || it->second.isBusy()) {
    // One-off texts, or the same text still being read further up.
    auto fresh = connection_.prepare(sql);
    return fresh;
  }
  return it->second.borrow();
}

sqlite::Statement StatementCache::prepare(const QueryText& query) {
  auto stmt = prepare(query.sql());
  int index = 0;
  for (const QueryText::Value& value : query.values()) {
    if (value.isText) {
      stmt.bind(++index, value.text);
    } else {
      stmt.bind(++index, value.number);
    }
  }
  return stmt;
}

void StatementCache::close() noexcept {
  statements_.clear();
  connection_.close();
}

}  // namespace nurvel
