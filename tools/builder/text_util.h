#pragma once
// Text helpers shared by the source parsers. All strings are UTF-8.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nurvel::builder {

// Whitespace runs (ASCII whitespace, no-break space, the bidi marks U+200E/U+200F that the
// corpus scatters around quotations) become one space; leading and trailing space goes.
std::string collapseSpaces(std::string_view text);

std::vector<std::string> splitSpaces(std::string_view text);
std::string joinWords(const std::vector<std::string>& words, std::size_t from, std::size_t to);

bool startsWith(std::string_view s, std::string_view prefix);
bool endsWith(std::string_view s, std::string_view suffix);

// Removes OpenITI milestones ("ms0123") and page markers ("PageV01P228") wherever they
// stand, glued to a word or not.
std::string stripOpenItiMarkers(std::string_view text);

// Removes every <...> tag, keeping the text between tags.
std::string stripTags(std::string_view text);

// "1.0" -> "1", "3667 - 3668" -> "3667-3668"; anything else is trimmed and kept.
std::string cleanHadithNumber(std::string_view raw);

// True when the text carries Arabic short vowels or other harakat.
bool hasTashkil(std::string_view text);

// Counts Unicode code points (for reports and length limits).
std::size_t codePoints(std::string_view text);

// The code points of a UTF-8 text, for comparing names letter by letter.
std::u32string codePointsOf(std::string_view text);

// Reads a number written in Arabic words as Ibn Hajar writes years ("ست وأربعين",
// "إحدى عشرة", "خمس ومائتين", "الخمسين") or in digits. `words` are folded
// (normalizeArabic) tokens starting at the number; `used` receives how many were consumed.
struct ArabicNumber {
  int value = 0;
  bool hasHundreds = false;  // the text named the century itself
};
std::optional<ArabicNumber> parseArabicNumberWords(const std::vector<std::string>& words,
                                                   std::size_t start, std::size_t* used = nullptr);

// Reads a whole file; throws std::runtime_error with the path when it cannot.
std::string readFile(const std::string& path);

// The lines of a text, without their line ends (the OpenArabic exports use CRLF).
std::vector<std::string_view> splitLines(const std::string& text);

// The editor's footnotes in the Shamela exports: after a footnote rule, one
// <span class="footnote"> that may run over several lines and hold nested spans.
class FootnoteBlock {
 public:
  // True when the line belongs to a footnote block (the rule line included). `text` then
  // receives the raw footnote text on that line, up to where the block closes.
  bool consume(std::string_view line, std::string_view* text = nullptr);

 private:
  bool inside_ = false;
  int depth_ = 0;
};

// Page rules, page markers, comments and the starred editorial lines of the exports.
bool isShamelaNoiseLine(std::string_view line);

}  // namespace nurvel::builder
