#pragma once
// The lexicon queries; every operation takes an optional dictionary filter.
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "core/arabic_norm.h"
#include "data/models.h"
#include "data/statement_cache.h"

namespace nurvel {

// The 28 letters of the lexicon alphabet, in index order.
const std::vector<std::string>& canonicalDictionaryLetters();

class DictionaryQueries {
 public:
  static constexpr std::int64_t kPageSize = 60;
  static constexpr std::int64_t kSearchLimit = 60;
  // Fewer full-text results than this try the query again without light prefixes.
  static constexpr std::size_t kPrefixFallbackThreshold = 3;

  explicit DictionaryQueries(StatementCache& cache) : cache_(cache) {}

  std::vector<DictionaryInfo> dictionaries();
  std::vector<DictionaryLetterCount> letters(std::optional<std::int64_t> dictionaryId);
  std::vector<DictionaryEntry> entriesByLetter(const std::string& letter, std::optional<std::int64_t> dictionaryId,
                                               std::int64_t offset);
  std::vector<DictionaryEntry> search(const std::string& query, std::optional<std::int64_t> dictionaryId);

 private:
  // The entries of the roots the query's words can be built on.
  void executeRoots(const std::string& query, std::optional<std::int64_t> dictionaryId,
                    std::vector<DictionaryEntry>& into, std::unordered_set<std::int64_t>& seen);
  void executeFts(const std::string& expression, std::optional<std::int64_t> dictionaryId,
                  std::vector<DictionaryEntry>& into, std::unordered_set<std::int64_t>& seen);

  StatementCache& cache_;
};

}  // namespace nurvel
