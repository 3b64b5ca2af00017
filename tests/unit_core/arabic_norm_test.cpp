/*
 * Tests the Arabic text helpers through what they return: the folding done by normalizeArabic,
 * tashkil stripping, the building of safe full-text queries, search-term highlighting, and UTF-16
 * counting and cutting. Hand-written cases pin exact outputs, and utf8 builds inputs from code
 * points so that marks, odd spaces and broken bytes can be written out. A seeded random run then
 * checks, over arbitrary text, the invariants callers rely on, using joinRuns to prove that
 * highlighting never loses or reorders bytes.
 */
#include "core/arabic_norm.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

using namespace nurvel;

namespace {

// Encodes a code point as one to four UTF-8 bytes, chosen by range. For example, 0x0627 gives 0xC0
// | (0x0627 >> 6) = 0xD8, then 0x80 | 0x27 = 0xA7. Surrogates are not checked, so callers must
// avoid passing them.
std::string utf8(char32_t cp) {
  std::string out;
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
  return out;
}

// The result equals the input text only if the runs kept every byte in order.
std::string joinRuns(const std::vector<TextRun>& runs) {
  std::string s;
  for (const auto& r : runs) s += r.text;
  return s;
}

}  // namespace

TEST(NormalizeArabic, FoldsAsReadersExpect) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"إِنَّمَا الأَعْمَالُ بِالنِّيَّاتِ", "انما الاعمال بالنيات"},
      {"الصلاة", "الصلاه"},
      {"قـــال", "قال"},
      {"١٢٣", "123"},
      {"مسألة", "مساله"},
      {"سُئِلَ", "سيل"},
      {"المؤمن", "المومن"},
      {"حتّى", "حتي"},
      {"ٱلْحَمْدُ", "الحمد"},
      {"أبو هريرة، قال:", "ابو هريره قال"},
      {"رَسُولُ اللَّهِ" + utf8(0xFDFA), "رسول الله"},
      {"Hello world 123 صحيح", "123 صحيح"},
      {"Only Latin", ""},
      {" \t\n" + utf8(0x3000) + utf8(0xA0), ""},
      {"", ""},
      // A combining hamza or madda on a plain alef is a mark, removed before folding.
      {"ا" + utf8(0x0654) + "حمد", "احمد"},
      // Persian digits and letters are not folded: they separate.
      {"باب" + utf8(0x06F1) + "كتاب", "باب كتاب"},
      {"ء", "ء"},
      // Malformed UTF-8 bytes separate words and never crash.
      {"قال\xff\xfe" "رسول", "قال رسول"},
  };
  // Each input also goes through normalizeArabic twice, because normalizing already normalized
  // text must change nothing.
  for (const auto& [input, expected] : cases) {
    EXPECT_EQ(normalizeArabic(input), expected) << input;
    EXPECT_EQ(normalizeArabic(normalizeArabic(input)), expected) << "idempotent: " << input;
  }
}

// stripTashkil only removes marks and tatweel: hamza letters, punctuation and the honorific
// ligature stay as typed.
TEST(StripTashkil, RemovesMarksAndKeepsPunctuation) {
  EXPECT_EQ(stripTashkil(""), "");
  EXPECT_EQ(stripTashkil("قَالَ: «إِنَّمَا»"), "قال: «إنما»");
  EXPECT_EQ(stripTashkil("قـــال"), "قال");
  EXPECT_EQ(stripTashkil("مُحَمَّدٌ ﷺ"), "محمد ﷺ");
}

TEST(BuildSafeFtsQuery, BuildsPlainTermsWithOnePrefix) {
  struct Case {
    std::string text;
    bool prefix;
    std::string expected;
  };
  // Latin words (OR, AND, NOT and NEAR among them), quotes, brackets, minus signs, colons and
  // stars are dropped. A one-letter last word gets no star, while a two-letter one does.
  const std::vector<Case> cases = {
      {"صلاة", true, "صلاه*"},
      {"صلاة", false, "صلاه"},
      {"قال رسول الله", true, "قال رسول الله*"},
      {"في ب", true, "في ب"},
      {"Latin only", true, ""},
      {"", true, ""},
      {"\"قال\" (رسول) -الله* : NEAR", true, "قال رسول الله*"},
      {"قال OR رسول AND NOT", true, "قال رسول*"},
      {"١٢", true, "12*"},
  };
  for (const auto& c : cases) EXPECT_EQ(buildSafeFtsQuery(c.text, c.prefix), c.expected) << c.text;
}

// Repeated words are kept once and at most kMaxFtsQueryWords distinct words are kept; the
// prefix star stays on the last typed word only when that word survives.
TEST(BuildSafeFtsQuery, DropsRepeatsAndCapsTheWordCount) {
  std::string many;
  std::string firstTwelve;
  // Twenty distinct words, each followed by a space. The 12-word cap removes the last typed word,
  // so the star is lost.
  for (int i = 1; i <= 20; ++i) {
    const std::string word = "كلمه" + std::to_string(i);
    many += word + " ";
    if (i <= 12) firstTwelve += (i > 1 ? " " : "") + word;
  }
  std::string pasted;
  for (int i = 0; i < 2000; ++i) pasted += "الله ";
  std::string formula;
  for (int i = 0; i < 20; ++i) formula += "قال رسول الله صلى الله عليه وسلم ";
  struct Case {
    std::string text;
    bool prefix;
    std::string expected;
  };
  // A last word that only repeats an earlier word gets no star; in formula, صلى folds to صلي and
  // the second الله of each phrase is a repeat.
  const std::vector<Case> cases = {
      {"الله الله الله", true, "الله"},
      {"قال الله رسول الله", true, "قال الله رسول"},
      {"قال رسول الله", true, "قال رسول الله*"},
      {"الله قال الله قا", true, "الله قال قا*"},
      {pasted, true, "الله"},
      {formula, true, "قال رسول الله صلي عليه وسلم"},
      {many, true, firstTwelve},
      {many, false, firstTwelve},
      {firstTwelve, true, firstTwelve + "*"},
  };
  ASSERT_EQ(kMaxFtsQueryWords, 12u);
  for (const auto& c : cases) EXPECT_EQ(buildSafeFtsQuery(c.text, c.prefix), c.expected) << c.text.substr(0, 80);
  // Highlighting keeps each word once too, and marks the same words.
  const std::string text = "قال رسول الله صلى الله عليه وسلم: الأعمال بالنيات";
  // pasted ends with a space, so الاعم is its last token and the prefix, just as in the short
  // query.
  EXPECT_EQ(buildHighlightedSpans(text, pasted + "الاعم"), buildHighlightedSpans(text, "الله الاعم"));
  EXPECT_EQ(buildHighlightedSpans(text, formula), buildHighlightedSpans(text, "قال رسول صلى الله عليه وسلم"));
}

TEST(BuildHighlightedSpans, MarksWholeWordsAndKeepsTheText) {
  EXPECT_TRUE(buildHighlightedSpans("", "الله").empty());

  const auto whole = buildHighlightedSpans("قال رسول الله", "Latin");
  ASSERT_EQ(whole.size(), 1u);
  EXPECT_EQ(whole[0], (TextRun{"قال رسول الله", false}));

  const auto runs = buildHighlightedSpans("قال رسول الله، صلى الله عليه وسلم", "الله");
  // Words sit at even indexes and single spaces at odd ones; punctuation stays inside its word's
  // run, so the comma is highlighted with الله.
  ASSERT_EQ(runs.size(), 13u);
  std::vector<std::string> highlighted;
  for (std::size_t i = 0; i < runs.size(); ++i) {
    if (i % 2 == 1) {
      EXPECT_EQ(runs[i], (TextRun{" ", false}));
    }
    if (runs[i].highlighted) highlighted.push_back(runs[i].text);
  }
  EXPECT_EQ(highlighted, (std::vector<std::string>{"الله،", "الله"}));

  // Query words are folded before matching, so الاعمال marks الأعمال, and the last token بالني
  // marks بالنيات as a prefix.
  const auto prefix = buildHighlightedSpans("إنما الأعمال بالنيات", "الاعمال بالني");
  ASSERT_EQ(prefix.size(), 5u);
  EXPECT_FALSE(prefix[0].highlighted);
  EXPECT_TRUE(prefix[2].highlighted);
  EXPECT_TRUE(prefix[4].highlighted);

  // A one-letter last token marks nothing, in line with the query builder refusing to star a
  // single letter.
  for (const auto& r : buildHighlightedSpans("إنما الأعمال بالنيات", "ب")) EXPECT_FALSE(r.highlighted);

  // Only the last token matches as a prefix; earlier tokens must match whole words.
  const auto order = buildHighlightedSpans("بالنيات الاعمال", "بالني الاعمال");
  EXPECT_FALSE(order[0].highlighted);
  EXPECT_TRUE(order[2].highlighted);

  // Parts of a word joined by punctuation match on their own.
  const auto joined = buildHighlightedSpans("عمر-عثمان", "عثمان");
  ASSERT_EQ(joined.size(), 1u);
  EXPECT_TRUE(joined[0].highlighted);

  // Whitespace runs are kept whole, tabs and ideographic spaces included.
  const std::string text = "قال\t\t" + utf8(0x3000) + "الله\n";
  const auto ws = buildHighlightedSpans(text, "الله");
  ASSERT_EQ(ws.size(), 4u);
  EXPECT_EQ(ws[1].text, "\t\t" + utf8(0x3000));
  EXPECT_TRUE(ws[2].highlighted);
}

TEST(Utf16, CountsAndCutsInCodeUnits) {
  EXPECT_EQ(utf16Length("صلاه"), 4u);
  // U+1F600 lies above U+FFFF, so it needs a surrogate pair and counts as 2; in s it takes units 2
  // and 3.
  EXPECT_EQ(utf16Length(utf8(0x1F600)), 2u);
  const std::string s = "ab" + utf8(0x1F600) + "c";
  EXPECT_EQ(utf16Prefix(s, 3), "ab");  // never cuts the surrogate pair
  EXPECT_EQ(utf16Prefix(s, 4), "ab" + utf8(0x1F600));
  EXPECT_EQ(utf16Prefix("قال", 2), "قا");
}

// Random text over all of Unicode (and broken bytes): the invariants every caller relies on.
TEST(ArabicNormProperties, HoldForArbitraryInput) {
  std::mt19937 rng(20261217);
  // The overlapping ranges bias the draw towards Arabic letters, marks and presentation forms,
  // while the last range reaches every non-ASCII code point.
  const std::vector<std::pair<char32_t, char32_t>> ranges = {
      {0x20, 0x7E}, {0x0600, 0x06FF}, {0x0621, 0x064A}, {0x064B, 0x0670}, {0xFB50, 0xFDFF},
      {0xFE70, 0xFEFF}, {0x2000, 0x206F}, {0x80, 0x10FFFF}};
  for (int iteration = 0; iteration < 20000; ++iteration) {
    std::string text;
    const int len = static_cast<int>(rng() % 24);
    for (int i = 0; i < len; ++i) {
      if (rng() % 50 == 0) {
        text.push_back(static_cast<char>(0x80 + rng() % 0x80));  // stray byte
        continue;
      }
      const auto& r = ranges[rng() % ranges.size()];
      char32_t cp = r.first + rng() % (r.second - r.first + 1);
      // utf8 would encode a surrogate as invalid UTF-8, so it is replaced with an alef.
      if (cp >= 0xD800 && cp <= 0xDFFF) cp = 0x0627;
      text += utf8(cp);
    }
    const std::string n = normalizeArabic(text);
    ASSERT_EQ(normalizeArabic(n), n);
    ASSERT_TRUE(n.empty() || (n.front() != ' ' && n.back() != ' '));
    ASSERT_EQ(n.find("  "), std::string::npos);

    const std::string q = buildSafeFtsQuery(text, true);
    // 0xD8 and 0xD9 lead the two-byte sequences for U+0600 to U+06BF, and 0x80 to 0xBF are their
    // continuation bytes, so any other lead byte means a non-Arabic character got into the query.
    for (std::size_t i = 0; i < q.size(); ++i) {
      const unsigned char c = static_cast<unsigned char>(q[i]);
      // Only Arabic letters (2-byte sequences D8/D9 xx), ASCII digits, spaces and the one star.
      const bool ok = (c >= '0' && c <= '9') || c == ' ' || c == 0xD8 || c == 0xD9 ||
                      (c >= 0x80 && c <= 0xBF) || (c == '*' && i + 1 == q.size());
      ASSERT_TRUE(ok) << "unexpected byte in " << q;
    }
    // Odd iterations use the first half of the text's bytes as the query, which may end inside a
    // character, so broken queries are covered too.
    const std::string query = iteration % 2 ? text.substr(0, text.size() / 2) : "قال";
    ASSERT_EQ(joinRuns(buildHighlightedSpans(text, query)), text);
  }
}
