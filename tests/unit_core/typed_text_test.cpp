// What a reader types or pastes, as every field takes it before the folding.
#include <gtest/gtest.h>

#include "core/arabic_norm.h"
#include "core/typed_text.h"

namespace nurvel {
namespace {

TEST(TypedText, OtherKeyboardsAndPresentationFormsFoldLikeArabicLetters) {
  struct Case {
    const char* typed;
    const char* arabic;
  };
  const Case cases[] = {
      // Persian and Urdu keyboards: farsi yeh, keheh, heh goal, ae, teh marbuta goal, digits.
      {"لا یؤمن أحدکم", "لا يؤمن أحدكم"},
      {"الدین النصیحہ", "الدين النصيحه"},
      {"کلمۃ طیبۃ", "كلمة طيبة"},
      {"رحمە الله", "رحمه الله"},
      {"ھذا", "هذا"},
      {"حدیث ۲۵۱۶", "حديث 2516"},
      // Presentation forms pasted from a PDF, the lam-alef ligature among them.
      {"ﻻ ﻳﺆﻣﻦ ﺃﺣﺪﻛﻢ", "لا يؤمن أحدكم"},
      {"ﺍﻟﺪﻳﻦ ﺍﻟﻨﺼﻴﺤﺔ", "الدين النصيحة"},
      // Joiners, direction marks, the soft hyphen and tatweel inside a word.
      {"الن\u200cصيحة", "النصيحة"},
      {"ال\u200dدين", "الدين"},
      {"\u200fالدين\u200e", "الدين"},
      {"الـــدين", "الدين"},
      {"الد\u00adين", "الدين"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(normalizeArabic(mapTypedText(c.typed)), normalizeArabic(c.arabic)) << c.typed;
    EXPECT_EQ(mapTypedText(mapTypedText(c.typed)), mapTypedText(c.typed)) << c.typed;
  }
  // A yeh the Persian keyboard typed before a hamza above composes as the Arabic one does.
  EXPECT_EQ(mapTypedText("\u06CC\u0654"), "\u0626");
}

TEST(TypedText, KeepsWhatItDoesNotMapAndDropsBrokenBytes) {
  // Tashkil and inner white space stay for the folding to decide.
  EXPECT_EQ(mapTypedText("إِنَّمَا  الأَعْمَالُ"), "إِنَّمَا  الأَعْمَالُ");
  EXPECT_EQ(mapTypedText("abc \xFF\xFEالدين\xC3"), "abc الدين");
  EXPECT_EQ(mapTypedText(""), "");
  // Letters of their own in Persian are no slip for an Arabic letter.
  EXPECT_EQ(mapTypedText("گ چ پ ژ"), "گ چ پ ژ");
  // One white space: what ECMAScript trims, and the next-line control a pasted text ends with.
  EXPECT_EQ(cleanTypedText("\u00a0\u3000 الصلاة\u0085\u2028"), "الصلاة");
  EXPECT_EQ(cleanTypedText("لا  يؤمن"), "لا  يؤمن");
}

}  // namespace
}  // namespace nurvel
