#pragma once
// Stems for the tolerant search tier: Snowball's Arabic stemmer (libstemmer) on text folded by
// foldArabicKeepingHamza. A word is stored under one or two stem keys and a query word asks for
// any of its keys, so a clitic, the article, a plural or a case ending typed differently from
// the text still meets it ("والحياء" and "الحياء", "خيرا" and "خير", "صلوا" and "وصلوا").
#include <string>
#include <string_view>
#include <vector>

#include "core/arabic_norm.h"

namespace nurvel {

// The stem keys of one folded word: the Snowball stem, and when the word opens with the
// conjunction و or ف (four letters or more), also the stem of the rest, because Snowball
// keeps a و before an alef ("والحياء") and takes a suffix before the prefix ("وصلوا" → "وصل").
// Distinct, the plain stem first.
std::vector<std::string> stemKeys(std::string_view foldedWord);

// Every key of every word of `text`, space-separated: the text stored in the stem indexes.
std::string stemIndexText(std::string_view text);

// One group per distinct word of the query, in order: the keys of that word, and those of the
// word with the article put on or taken off (the stemmer treats a final ة differently after it).
struct QueryStems {
  std::string word;               // the folded word
  std::vector<std::string> keys;  // its stem keys
};
std::vector<QueryStems> queryStems(std::string_view query);

// The full-text expression asking for any key of the group: "(a OR b)" or "a".
std::string stemGroupExpression(const QueryStems& group);

// True when one of the keys of the display word `word` is among `keys`.
bool wordMatchesStems(std::string_view word, const std::vector<std::string>& keys);

// Display text split as buildHighlightedSpans splits it, the words holding one of `keys` marked.
std::vector<TextRun> buildStemHighlightedSpans(std::string_view text, const std::vector<std::string>& keys);

// The words of the query marked in `text` as buildHighlightedSpans marks them, and also the
// words that share a stem with a query word ("المعازف" in a text that says "بالمعازف").
std::vector<TextRun> buildQueryHighlightedSpans(std::string_view text, std::string_view query);

// At most `maxUnits` UTF-16 units of `text` around the first word the query marks (as
// buildQueryHighlightedSpans marks it), cut between words, with "..." where text was left out
// at either end. The text's opening when no word is marked or the first one is near the start.
std::string passageAround(std::string_view text, std::string_view query, std::size_t maxUnits);

}  // namespace nurvel
