#pragma once
// What a reader types or pastes, made ready for the folding of core/arabic_norm.h. Every field
// that searches (hadiths, lexicons, narrators, the history's searches) passes its text through
// here first, so a query typed on a Persian or Urdu keyboard, or pasted from a PDF in
// presentation forms, finds what the same words typed on an Arabic keyboard find.
#include <string>
#include <string_view>

namespace nurvel {

// The text in Unicode NFKC (presentation forms and ligatures become plain letters: "ﻻ" is
// "لا", "ﻳﺆﻣﻦ" is "يؤمن"); the Persian and Urdu letters an Arabic word is typed with in those
// keyboards as their Arabic counterparts (ی → ي, ک → ك, ە ہ ھ → ه, ۃ → ة, ۰…۹ → 0…9); the
// invisible joiners, direction marks and tatweel removed; the next-line control, which
// ECMAScript does not count as white space, a space. Bytes that are not UTF-8 are dropped.
// Idempotent; everything else (the white space, the tashkil) stays as it was.
std::string mapTypedText(std::string_view text);

// mapTypedText, then the white space around the text removed (inner white space is kept).
std::string cleanTypedText(std::string_view text);

}  // namespace nurvel
