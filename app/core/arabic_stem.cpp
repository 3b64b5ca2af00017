#include "core/arabic_stem.h"

#include <libstemmer.h>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <unordered_set>

#include "core/arabic_norm.h"

namespace nurvel {
namespace {

struct StemmerDeleter {
  void operator()(sb_stemmer* s) const { sb_stemmer_delete(s); }
};

// A Snowball stemmer keeps its work buffer inside, so each thread has its own.
sb_stemmer& stemmer() {
  thread_local std::unique_ptr<sb_stemmer, StemmerDeleter> instance(sb_stemmer_new("arabic", "UTF_8"));
  if (!instance) throw std::runtime_error("The Snowball Arabic stemmer is not available");
  return *instance;
}

std::string snowball(std::string_view word) {
  const sb_symbol* out =
      sb_stemmer_stem(&stemmer(), reinterpret_cast<const sb_symbol*>(word.data()), static_cast<int>(word.size()));
  if (out == nullptr) throw std::bad_alloc();
  return std::string(reinterpret_cast<const char*>(out), static_cast<std::size_t>(sb_stemmer_length(&stemmer())));
}

// Two-byte UTF-8 of waw (U+0648) and feh (U+0641).
constexpr std::string_view kWaw = "\xD9\x88";
constexpr std::string_view kFeh = "\xD9\x81";

}  // namespace

std::vector<std::string> stemKeys(std::string_view word) {
  std::vector<std::string> keys;
  if (word.empty()) return keys;
  std::string plain = snowball(word);
  // Snowball never empties a word, but an empty key would break the full-text expression.
  keys.push_back(plain.empty() ? std::string(word) : std::move(plain));
  if ((word.starts_with(kWaw) || word.starts_with(kFeh)) && utf16Length(word) >= 4) {
    std::string rest = snowball(word.substr(kWaw.size()));
    if (!rest.empty() && rest != keys.front()) keys.push_back(std::move(rest));
  }
  return keys;
}

std::string stemIndexText(std::string_view text) {
  std::string out;
  for (const std::string& word : splitNormalizedTokens(foldArabicKeepingHamza(text))) {
    for (const std::string& key : stemKeys(word)) {
      if (!out.empty()) out.push_back(' ');
      out += key;
    }
  }
  return out;
}

std::vector<QueryStems> queryStems(std::string_view query) {
  std::vector<QueryStems> groups;
  std::unordered_set<std::string> seen;
  for (std::string& word : splitNormalizedTokens(foldArabicKeepingHamza(query))) {
    if (!seen.insert(word).second) continue;
    std::vector<std::string> keys = stemKeys(word);
    groups.push_back({std::move(word), std::move(keys)});
  }
  return groups;
}

std::string stemGroupExpression(const QueryStems& group) {
  if (group.keys.size() == 1) return group.keys.front();
  std::string out = "(";
  for (std::size_t i = 0; i < group.keys.size(); ++i) {
    if (i > 0) out += " OR ";
    out += group.keys[i];
  }
  return out + ")";
}

bool wordMatchesStems(std::string_view word, const std::vector<std::string>& keys) {
  for (const std::string& part : splitNormalizedTokens(foldArabicKeepingHamza(word))) {
    for (const std::string& key : stemKeys(part)) {
      if (std::find(keys.begin(), keys.end(), key) != keys.end()) return true;
    }
  }
  return false;
}

}  // namespace nurvel
