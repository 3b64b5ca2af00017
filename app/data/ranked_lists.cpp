/*
 * Fills hadith_ranked_lists with the top-ranked hadiths of every search that matches too many
 * hadiths to rank while typing. writeLists first reads each indexed term and its hadith count
 * through a temporary fts5vocab table. It sums those counts per prefix to find prefixes that could
 * reach minMatches, then ranks each such prefix search with ListWriter::list. ListWriter holds the
 * sorted hadith ids, maps each match to its collection, and writes one list for all collections
 * (scope 0) and one per collection with enough matches. Pairs of a frequent word and a frequent
 * prefix are checked cheaply with bitsets before ranking, and writeRankedLists wraps the whole run
 * in a savepoint.
 */
#include "data/ranked_lists.h"

#include <sqlite3.h>

#include <algorithm>
#include <bit>
#include <map>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/utf8.h"
#include "data/hadith_queries.h"

namespace nurvel {
namespace {

// Owns one prepared statement for its lifetime. A failed prepare or step throws std::runtime_error
// carrying the connection's SQLite message; step returns true for each row and false once the
// statement is done.
class Stmt {
 public:
  Stmt(sqlite3* db, const std::string& sql) : db_(db) {
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt_, nullptr) != SQLITE_OK) fail();
  }
  ~Stmt() { sqlite3_finalize(stmt_); }
  Stmt(const Stmt&) = delete;
  Stmt& operator=(const Stmt&) = delete;

  Stmt& text(int i, const std::string& v) {
    // SQLITE_TRANSIENT makes SQLite copy the bytes, so the bound string need not outlive the call;
    // the byte length is passed, so no terminator is needed.
    sqlite3_bind_text(stmt_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
    return *this;
  }
  Stmt& integer(int i, std::int64_t v) {
    sqlite3_bind_int64(stmt_, i, v);
    return *this;
  }
  bool step() {
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc != SQLITE_DONE) fail();
    return false;
  }
  // Both calls are needed before reuse: reset rewinds the statement, and clearing the bindings
  // keeps a value from one expression from leaking into the next.
  void reset() {
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
  }
  std::int64_t integerAt(int i) const { return sqlite3_column_int64(stmt_, i); }
  double realAt(int i) const { return sqlite3_column_double(stmt_, i); }
  // A NULL column gives an empty string. The byte count is read after the text pointer, so it
  // matches the text that was just converted.
  std::string textAt(int i) const {
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, i));
    return p ? std::string(p, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, i))) : std::string();
  }

 private:
  [[noreturn]] void fail() { throw std::runtime_error(std::string("ranked lists: ") + sqlite3_errmsg(db_)); }
  sqlite3* db_;
  sqlite3_stmt* stmt_ = nullptr;
};

// Runs one or more semicolon-separated statements with no result rows. SQLite's error message is
// copied before it is freed with sqlite3_free.
void exec(sqlite3* db, const std::string& sql) {
  char* message = nullptr;
  if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
    std::string text = message ? message : "unknown error";
    sqlite3_free(message);
    throw std::runtime_error("ranked lists: " + text);
  }
}

struct Match {
  double score;
  std::int64_t rowid;
};

// SQLite sorts the search's REAL scores the same way, and the rowid breaks their ties.
bool ranksBefore(const Match& a, const Match& b) {
  // Ascending order puts the best match first, because fts5's bm25 gives better matches
  // numerically smaller (more negative) values.
  return a.score < b.score || (a.score == b.score && a.rowid < b.rowid);
}

// Which hadiths a search matches, one bit per hadith in rowid order.
using DocSet = std::vector<std::uint64_t>;

// Both sets must have the same length, which holds because members sizes every set from the same
// ids_. For example, words 0b1011 and 0b0110 share only 0b0010, giving 1.
std::int64_t commonCount(const DocSet& a, const DocSet& b) {
  std::int64_t n = 0;
  for (std::size_t i = 0; i < a.size(); ++i) n += std::popcount(a[i] & b[i]);
  return n;
}

// Prepares its three statements once and reuses them for every expression. The constructor loads
// ids_ and collections_ as parallel arrays, which collectionOf and members search by binary
// search.
class ListWriter {
 public:
  ListWriter(sqlite3* db, const RankedListLimits& limits)
      : db_(db),
        limits_(limits),
        rank_(db, std::string("SELECT rowid, ") + kHadithRankExpr + " FROM hadiths_fts WHERE hadiths_fts MATCH ?"),
        members_(db, "SELECT rowid FROM hadiths_fts WHERE hadiths_fts MATCH ?"),
        insert_(db, "INSERT INTO hadith_ranked_lists (phrase, collection_id, position, hadith_id) VALUES (?, ?, ?, ?)") {
    // ORDER BY id keeps ids_ sorted, which lower_bound requires. Bit i of a DocSet then stands for
    // ids_[i].
    Stmt all(db, "SELECT id, collection_id FROM hadiths ORDER BY id");
    while (all.step()) {
      ids_.push_back(all.integerAt(0));
      collections_.push_back(all.integerAt(1));
    }
  }

  // Ranks every match of `expression` (the match expression exactly as a search writes it) and
  // writes the lists of the scopes where it matches enough hadiths. Returns the number of
  // matches; an expression the index cannot parse matches nothing.
  std::int64_t list(const std::string& expression) {
    std::vector<Match> matches;
    // An expression the index cannot parse fails inside step and is counted as no matches. Errors
    // from members_ and insert_ are not caught here and propagate to the caller.
    try {
      rank_.text(1, expression);
      while (rank_.step()) matches.push_back({rank_.realAt(1), rank_.integerAt(0)});
      rank_.reset();
    } catch (const std::runtime_error&) {
      rank_.reset();
      return 0;
    }
    // std::map visits scopes in ascending collection id. A rowid that is missing from hadiths, or
    // has a collection id of 0 or less, goes only into scope 0.
    std::map<std::int64_t, std::vector<Match>> scopes;
    for (const Match& m : matches) {
      const std::int64_t collection = collectionOf(m.rowid);
      if (collection > 0) scopes[collection].push_back(m);
    }
    // Scope 0 takes every match and is added after the per-collection copies are made; its size is
    // the total that list returns.
    scopes[0] = std::move(matches);
    const auto total = static_cast<std::int64_t>(scopes[0].size());
    for (auto& [scope, list] : scopes) {
      // For example, with minMatches 4000, a search with 5000 matches in all and 3000 in
      // collection 2 gets a scope-0 list but none for collection 2.
      if (static_cast<std::int64_t>(list.size()) < limits_.minMatches) continue;
      const std::size_t n = std::min(limits_.listLength, list.size());
      // Only the first n places are put in order. With listLength 60 and 5000 matches, just the
      // best 60 are sorted before being written at positions 0 to 59.
      std::partial_sort(list.begin(), list.begin() + static_cast<std::ptrdiff_t>(n), list.end(), ranksBefore);
      for (std::size_t i = 0; i < n; ++i) {
        insert_.text(1, expression).integer(2, scope).integer(3, static_cast<std::int64_t>(i)).integer(4, list[i].rowid);
        insert_.step();
        insert_.reset();
      }
      ++stats_.lists;
      stats_.rows += n;
    }
    return total;
  }

  DocSet members(const std::string& expression) {
    // One 64-bit word per 64 hadiths, rounded up; for example, 130 hadiths take (130+63)/64 = 3
    // words.
    DocSet set((ids_.size() + 63) / 64, 0);
    members_.text(1, expression);
    while (members_.step()) {
      // A rowid absent from hadiths has no bit and is skipped.
      const auto it = std::lower_bound(ids_.begin(), ids_.end(), members_.integerAt(0));
      if (it == ids_.end() || *it != members_.integerAt(0)) continue;
      const auto i = static_cast<std::size_t>(it - ids_.begin());
      // For example, index 70 sets bit 70 % 64 = 6 of word 70 / 64 = 1.
      set[i / 64] |= std::uint64_t{1} << (i % 64);
    }
    members_.reset();
    return set;
  }

  RankedListStats& stats() { return stats_; }

 private:
  // Returns 0 for a rowid that hadiths does not hold, so such a match counts only in scope 0.
  std::int64_t collectionOf(std::int64_t rowid) const {
    const auto it = std::lower_bound(ids_.begin(), ids_.end(), rowid);
    return it != ids_.end() && *it == rowid ? collections_[static_cast<std::size_t>(it - ids_.begin())] : 0;
  }

  sqlite3* db_;
  RankedListLimits limits_;
  Stmt rank_;
  Stmt members_;
  Stmt insert_;
  std::vector<std::int64_t> ids_;
  std::vector<std::int64_t> collections_;
  RankedListStats stats_;
};

struct Term {
  std::string text;
  std::int64_t count;
};

// The most frequent first, ties in a fixed order so every build writes the same pairs.
void byCountDescending(std::vector<Term>& terms) {
  std::sort(terms.begin(), terms.end(),
            [](const Term& a, const Term& b) { return a.count != b.count ? a.count > b.count : a.text < b.text; });
}

// Runs in a fixed order: empty the table, gather terms and prefix bounds, rank the prefix
// searches, then rank the pairs. The returned stats are the writer's counters.
RankedListStats writeLists(sqlite3* db, const RankedListLimits& limits) {
  // Emptying first keeps a rerun from colliding with the (phrase, collection_id, position) primary
  // key.
  exec(db, "DELETE FROM hadith_ranked_lists");
  // The fts5vocab 'row' table gives one row per term, where doc is the number of hadiths that hold
  // the term. Any leftover table from an earlier run is dropped first.
  exec(db, "DROP TABLE IF EXISTS temp.nurvel_hadith_terms;"
           " CREATE VIRTUAL TABLE temp.nurvel_hadith_terms USING fts5vocab(main, hadiths_fts, row)");
  std::vector<Term> words;
  std::unordered_map<std::string, std::int64_t> prefixBound;
  {
    Stmt terms(db, "SELECT term, doc FROM temp.nurvel_hadith_terms");
    while (terms.step()) {
      Term t{terms.textAt(0), terms.integerAt(1)};
      // A prefix matches at most the hadiths of all the words it begins; only prefixes of the
      // length that a search ranks in full count.
      std::size_t pos = 0;
      std::size_t units = 0;
      while (pos < t.text.size()) {
        const Utf8Char c = decodeUtf8(t.text, pos);
        pos += c.length;
        units += c.cp > 0xFFFF ? 2 : 1;
        // Lengths are counted in UTF-16 units, so a code point above 0xFFFF counts as two. Each
        // prefix long enough gets the term's count added, so the sum is an upper bound: two terms
        // with counts 3000 and 2500 give their shared prefix 5500, even if fewer hadiths hold
        // either term.
        if (units >= HadithQueries::kFullRankingMinLetters) prefixBound[t.text.substr(0, pos)] += t.count;
      }
      words.push_back(std::move(t));
    }
  }
  exec(db, "DROP TABLE temp.nurvel_hadith_terms");

  ListWriter writer(db, limits);
  std::vector<std::string> candidates;
  // Because the bound is never below the real match count, no prefix that could reach minMatches
  // is left out here.
  for (const auto& [prefix, bound] : prefixBound) {
    if (bound >= limits.minMatches) candidates.push_back(prefix);
  }
  // Sorting fixes the order of the writes, since unordered_map iteration order is not fixed.
  std::sort(candidates.begin(), candidates.end());
  std::vector<Term> lastWords;
  for (const std::string& prefix : candidates) {
    // n is the real match count over all collections. Only prefixes whose count reaches minMatches
    // become last-word candidates, and they carry that real count into the pair step.
    const std::int64_t n = writer.list(prefix + "*");
    if (n >= limits.minMatches) {
      ++writer.stats().lastWords;
      lastWords.push_back({prefix, n});
    }
  }

  // A word and a word being typed after it; both must be frequent for many hadiths to hold both.
  byCountDescending(words);
  byCountDescending(lastWords);
  std::vector<std::pair<std::string, DocSet>> firsts;
  for (const Term& w : words) {
    // words is sorted with the most frequent first, so the first word under minPairMatches ends
    // the loop: no later word can qualify. The cap is pairFirstWords.
    if (firsts.size() >= limits.pairFirstWords || w.count < limits.minPairMatches) break;
    firsts.emplace_back(w.text, writer.members(w.text));
  }
  std::vector<std::pair<std::string, DocSet>> lasts;
  for (const Term& w : lastWords) {
    if (lasts.size() >= limits.pairLastWords || w.count < limits.minPairMatches) break;
    // A last word's set uses the prefix form, so it matches what the pair search's trailing "*"
    // matches.
    lasts.emplace_back(w.text, writer.members(w.text + "*"));
  }
  for (const auto& [first, firstSet] : firsts) {
    for (const auto& [last, lastSet] : lasts) {
      // A search drops a last word that repeats the one before it.
      if (last == first) continue;
      // The bitset intersection is a cheap bound that skips ranking pairs whose hadiths overlap
      // too little.
      if (commonCount(firstSet, lastSet) < limits.minPairMatches) continue;
      // A pair counts only when its ranked match count reaches minMatches; list still writes any
      // per-collection lists that qualify on their own.
      if (writer.list(first + " " + last + "*") >= limits.minMatches) ++writer.stats().pairs;
    }
  }
  return writer.stats();
}

}  // namespace

// Both the savepoint and its release go through exec, so a failure to open or commit it throws as
// well.
RankedListStats writeRankedLists(sqlite3* db, const RankedListLimits& limits) {
  // One transaction (nested in the caller's, if any): thousands of rows, and none of them if
  // anything fails.
  exec(db, "SAVEPOINT ranked_lists");
  try {
    RankedListStats stats = writeLists(db, limits);
    exec(db, "RELEASE ranked_lists");
    return stats;
  } catch (...) {
    // ROLLBACK TO undoes every row written since the savepoint, and RELEASE then removes the
    // savepoint. This cleanup's own result is ignored, so the original exception is the one
    // rethrown.
    sqlite3_exec(db, "ROLLBACK TO ranked_lists; RELEASE ranked_lists", nullptr, nullptr, nullptr);
    throw;
  }
}

}  // namespace nurvel
