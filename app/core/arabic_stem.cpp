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
    // Snowball keeps a final ة (folded ه) after the article and takes it off a bare word
    // ("النصيحه" is "نصيحه", "نصيحه" is "نصيح"): a query word is also asked for with the
    // article put on or taken off, so "الدين نصيحه" meets the text's "النصيحة".
    constexpr std::string_view kArticle = "\xD8\xA7\xD9\x84";  // ال
    const std::string other = word.starts_with(kArticle) ? word.substr(kArticle.size()) : std::string(kArticle) + word;
    if (utf16Length(other) >= 3) {
      for (std::string& key : stemKeys(other)) {
        if (std::find(keys.begin(), keys.end(), key) == keys.end()) keys.push_back(std::move(key));
      }
    }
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

std::vector<TextRun> buildStemHighlightedSpans(std::string_view text, const std::vector<std::string>& keys) {
  return markWords(text, [&](std::string_view word) { return !keys.empty() && wordMatchesStems(word, keys); });
}

std::vector<TextRun> buildQueryHighlightedSpans(std::string_view text, std::string_view query) {
  const std::vector<std::string> tokens = splitNormalizedTokens(normalizeArabic(query));
  std::vector<std::string> keys;
  for (const QueryStems& g : queryStems(query)) keys.insert(keys.end(), g.keys.begin(), g.keys.end());
  if (tokens.empty()) return buildHighlightedSpans(text, query);
  return markWords(text, [&](std::string_view word) {
    return spanForWord(word, tokens).highlighted || wordMatchesStems(word, keys);
  });
}

std::string passageAround(std::string_view text, std::string_view query, std::size_t maxUnits) {
  static constexpr std::string_view kEllipsis = "...";
  const std::vector<TextRun> runs = buildQueryHighlightedSpans(text, query);
  // Byte offsets of the run starts, and the first marked word.
  std::size_t offset = 0;
  std::size_t firstRun = runs.size();
  std::vector<std::size_t> starts;
  for (std::size_t i = 0; i < runs.size(); ++i) {
    starts.push_back(offset);
    if (firstRun == runs.size() && runs[i].highlighted) firstRun = i;
    offset += runs[i].text.size();
  }
  auto opening = [&]() {
    if (utf16Length(text) <= maxUnits) return std::string(text);
    return std::string(utf16Prefix(text, maxUnits)) + std::string(kEllipsis);
  };
  if (firstRun == runs.size()) return opening();
  // A few words of what leads up to the match stay in view.
  const std::size_t leadUnits = maxUnits / 5;
  std::size_t begin = firstRun;
  std::size_t lead = 0;
  while (begin > 0 && lead + utf16Length(runs[begin - 1].text) <= leadUnits) {
    lead += utf16Length(runs[begin - 1].text);
    --begin;
  }
  while (begin > 0 && begin < runs.size() && !runs[begin].text.empty() && isEcmaWhitespace(static_cast<unsigned char>(runs[begin].text[0]))) ++begin;
  if (begin == 0 || utf16Length(text.substr(0, starts[firstRun])) + utf16Length(runs[firstRun].text) <= maxUnits - leadUnits) {
    return opening();
  }
  const std::string_view rest = text.substr(starts[begin]);
  std::string out(kEllipsis);
  out += ' ';
  if (utf16Length(rest) <= maxUnits) return out + std::string(rest);
  // Cut after the last whole word that fits.
  std::string_view cut = utf16Prefix(rest, maxUnits);
  const std::size_t space = cut.find_last_of(" \n");
  if (space != std::string_view::npos && space > 0) cut = cut.substr(0, space);
  return out + std::string(cut) + " " + std::string(kEllipsis);
}

}  // namespace nurvel
