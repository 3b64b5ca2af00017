/*
 * Ranks a narrator's names against the typed words and builds the full-text expression the search
 * runs. Both sides fold with normalizeArabic and split with splitNormalizedTokens, and both treat
 * a word with and without the article as one, so what the index matches and how it is ranked
 * agree.
 */
#include "data/narrator_ranking.h"

#include <algorithm>

#include "core/arabic_norm.h"

namespace nurvel {
namespace {

constexpr std::string_view kArticle = "ال";

// The word without the article, when what is left is still a word of two letters or more.
std::string_view bare(std::string_view w) {
  // The article is stripped only when at least two UTF-16 units remain, so a bare article, or an
  // article with one letter after it, keeps its full form.
  if (w.starts_with(kArticle) && utf16Length(w.substr(kArticle.size())) >= 2) return w.substr(kArticle.size());
  return w;
}

bool sameWord(std::string_view typed, std::string_view name, bool prefix) {
  if (typed == name || bare(typed) == bare(name)) return true;
  return prefix && (name.starts_with(typed) || bare(name).starts_with(bare(typed)));
}

std::vector<std::string> wordsOf(const std::string& text) { return splitNormalizedTokens(normalizeArabic(text)); }

int rankIn(const std::vector<std::string>& q, bool lastIsPrefix, const std::vector<std::string>& f) {
  constexpr int kNone = 4;
  // The field needs at least as many words as the query, and its first word must match the first
  // typed word; otherwise the rank is 4.
  if (q.empty() || f.size() < q.size() || !sameWord(q[0], f[0], lastIsPrefix && q.size() == 1)) return kNone;
  bool whole = true, prefix = true;
  // Goes position by position. whole stays true while every word matches fully; prefix holds while
  // each word matches and only the last may be unfinished. The loop stops at the first position
  // that fails even as a prefix.
  for (std::size_t i = 0; i < q.size() && prefix; ++i) {
    whole = whole && sameWord(q[i], f[i], false);
    prefix = sameWord(q[i], f[i], lastIsPrefix && i + 1 == q.size());
  }
  if (prefix && whole) return f.size() == q.size() ? 0 : 1;
  if (prefix) return 2;
  // The first word, then the others in order further on.
  std::size_t at = 1;
  for (std::size_t i = 1; i < q.size(); ++i) {
    while (at < f.size() && !sameWord(q[i], f[at], lastIsPrefix && i + 1 == q.size())) ++at;
    if (at == f.size()) return kNone;
    ++at;
  }
  return 3;
}

}  // namespace

int narratorNameRank(const std::vector<std::string>& q, bool lastIsPrefix, const NarratorNames& n) {
  // Lowest rank over the five names; empty or absent names are skipped, so with none left the
  // result is 4.
  int best = 4;
  for (const std::optional<std::string>& field :
       {std::optional<std::string>(n.nameAr), std::optional<std::string>(n.displayNameAr), n.shuhraAr, n.kunyaAr, n.laqabAr}) {
    if (!field || field->empty()) continue;
    best = std::min(best, rankIn(q, lastIsPrefix, wordsOf(*field)));
  }
  return best;
}

std::string narratorFtsExpression(const std::string& query, bool allowPrefix) {
  const std::string normalized = normalizeArabic(query);
  if (normalized.empty()) return {};
  std::vector<std::string> words = splitNormalizedTokens(normalized);
  if (words.empty()) return {};
  // As for hadiths: a repeated word adds nothing but another pass over its matches.
  std::vector<std::string> kept;
  for (const auto& w : words)
    if (std::find(kept.begin(), kept.end(), w) == kept.end() && kept.size() < kMaxFtsQueryWords) kept.push_back(w);
  // Only a last typed word that is also the last word kept, not dropped as a repeat or over
  // kMaxFtsQueryWords, and has two or more letters gets the '*'.
  const bool prefix = allowPrefix && kept.back() == words.back() && utf16Length(kept.back()) >= 2;
  std::string out;
  for (std::size_t i = 0; i < kept.size(); ++i) {
    const std::string& w = kept[i];
    const bool star = prefix && i + 1 == kept.size();
    // The other form drops the article if the word has one and adds it otherwise: الليث gives
    // (الليث OR ليث), and ليث gives (ليث OR الليث). With a prefix, both forms get the '*'.
    std::string other = bare(w) != std::string_view(w) ? std::string(bare(w)) : std::string(kArticle) + w;
    // Groups in parentheses join only with an explicit AND.
    if (!out.empty()) out += " AND ";
    out += "(" + w + (star ? "*" : "") + " OR " + other + (star ? "*" : "") + ")";
  }
  return out;
}

}  // namespace nurvel
