#pragma once
// The one definition of when two Arabic words count as the same: searching, filtering and
// highlighting all go through these functions. Lengths are counted in UTF-16 code units,
// the way the rest of the program counts text.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nurvel {

// Removes diacritics (tashkil, Quranic marks) and tatweel; everything else stays as it was.
std::string stripTashkil(std::string_view text);

// Folds text to its comparable form: diacritics and tatweel removed, alef/yeh/waw/teh marbuta
// variants folded, Arabic-Indic digits as ASCII, every other character a separator; tokens
// joined by one space, no leading or trailing space. Idempotent.
std::string normalizeArabic(std::string_view text);

// normalizeArabic with one difference: hamza on waw or yeh folds into the bare hamza (ء), not
// into waw or yeh. The input of the stem index (core/arabic_stem.h).
std::string foldArabicKeepingHamza(std::string_view text);

// The most distinct words one full-text expression holds. Each word costs a pass over its
// list of matches; twelve words pin any hadith down, and the worst case (pasted pages of the
// most common words) stays within a fraction of a frame budget per keystroke pause.
inline constexpr std::size_t kMaxFtsQueryWords = 12;

// An FTS5 MATCH expression of plain terms (implicit AND), the last one a prefix term when
// allowPrefix is set and it has at least two letters. Empty when nothing is searchable.
// Repeated words are kept once and only the first kMaxFtsQueryWords distinct words are used
// (the last typed word is then cut too, so no term is a prefix).
// Tokens only ever hold Arabic letters and ASCII digits, so typed text can never inject
// FTS5 syntax.
std::string buildSafeFtsQuery(std::string_view text, bool allowPrefix);

// One run of display text; concatenating the runs gives back the input byte for byte.
struct TextRun {
  std::string text;
  bool highlighted = false;
  friend bool operator==(const TextRun&, const TextRun&) = default;
};

// Splits display text into words and whitespace runs, marking the words that match the
// query. Toolkit-free: screens turn the runs into styled text.
std::vector<TextRun> buildHighlightedSpans(std::string_view text, std::string_view query);

// Splits display text into words and whitespace runs as buildHighlightedSpans does, marking
// the words for which `matches` is true.
std::vector<TextRun> markWords(std::string_view text, const std::function<bool(std::string_view)>& matches);

// The highlight decision for one display word (text between whitespace runs).
TextRun spanForWord(std::string_view word, const std::vector<std::string>& queryTokens);

// Splits a normalized string on single spaces, dropping empty pieces.
std::vector<std::string> splitNormalizedTokens(std::string_view normalized);

// Length of UTF-8 text in UTF-16 code units (invalid bytes count as one unit each).
std::size_t utf16Length(std::string_view text);

// The longest prefix of `text` that is at most `maxUnits` UTF-16 code units long and never
// cuts a character in two.
std::string_view utf16Prefix(std::string_view text, std::size_t maxUnits);

// True for the characters that ECMAScript's \s matches.
bool isEcmaWhitespace(char32_t cp);

// `text` without the leading and trailing whitespace that isEcmaWhitespace names, so a number
// pasted with a no-break space around it still compares equal.
std::string trimEcmaWhitespace(std::string_view text);

// Takes light Arabic prefixes (articles such as "وال", one-letter conjunctions and
// prepositions) off the words of a query, so a lexicon search for "والكتاب" also finds "كتاب".
// Absent when no word changed or the text normalizes to nothing.
std::optional<std::string> stripLightArabicPrefixes(std::string_view text);

}  // namespace nurvel
