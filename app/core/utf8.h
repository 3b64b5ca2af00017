#pragma once
// The program's one UTF-8 decoder and encoder. Text is kept as UTF-8 everywhere; code that
// looks at characters (folding, trimming, counting) walks it with decodeUtf8.
#include <cstddef>
#include <string>
#include <string_view>

namespace nurvel {

// One decoded character: its code point and how many bytes it spans.
struct Utf8Char {
  char32_t cp;
  std::size_t length;
};

// Decodes the character that starts at byte `pos` (< text.size()). A malformed, overlong,
// surrogate or truncated sequence yields U+FFFD over one byte, so a walk with this function
// consumes every byte exactly once and never loops or reads past the end.
Utf8Char decodeUtf8(std::string_view text, std::size_t pos);

// Appends the UTF-8 form of `cp`.
void appendUtf8(std::string& out, char32_t cp);

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF, nothing truncated.
bool isValidUtf8(std::string_view text);

}  // namespace nurvel
