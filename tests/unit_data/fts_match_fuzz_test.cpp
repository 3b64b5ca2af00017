// No typed text can make a full-text MATCH fail: random text from every corner of Unicode
// (FTS5 syntax characters, keywords, diacritics, Persian letters, astral characters, invalid
// UTF-8) goes through buildSafeFtsQuery and then into a real MATCH on the FTS5 tables.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "core/arabic_norm.h"
#include "data/nurvel_db.h"
#include "support.h"

namespace nurvel {
namespace {

// Appends cp as one to four UTF-8 bytes chosen by its range; for example U+0628 gives
// 0xC0|(0x628>>6) = 0xD8, then 0x80|(0x628&0x3F) = 0xA8. No bytes are validated here, so callers
// decide whether a surrogate may be encoded.
void appendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// Generates fuzz input from a seeded mt19937, so the same seed always yields the same sequence of
// strings.
class RandomText {
 public:
  explicit RandomText(unsigned seed) : rng_(seed) {}

  std::string next() {
    std::string out;
    // The bound is inclusive, so 0 pieces can occur and empty input is exercised as well.
    const int pieces = pick(0, 24);
    for (int i = 0; i < pieces; ++i) piece(out);
    return out;
  }

 private:
  int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
  // Goes through int, which holds every value up to 0x10FFFF.
  char32_t range(char32_t lo, char32_t hi) { return static_cast<char32_t>(pick(static_cast<int>(lo), static_cast<int>(hi))); }

  void piece(std::string& out) {
    static const char* const kSyntax[] = {"\"", "*", "(", ")", "^", ":", "-", "+", "{", "}", "[", "]", ",", ".",
                                          "'", "AND", "OR", "NOT", "NEAR", "NEAR/2", "matn:", "sanad:", "\\", "%", "_", "?",
                                          "-- ", "/*", ";", "\x1f", "\x01"};
    static const char32_t kSpaces[] = {0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x20, 0xA0, 0x1680, 0x2000, 0x2005, 0x200A,
                                       0x2028, 0x2029, 0x202F, 0x205F, 0x3000, 0xFEFF, 0x85, 0x180E, 0x200B};
    // There are twelve equally likely choices. Cases 0 to 2 give Arabic letters a quarter of the
    // pieces, and 11 falls to the default of ASCII digits.
    switch (pick(0, 11)) {
      case 0:
      case 1:
      case 2: appendUtf8(out, range(0x0621, 0x064A)); break;  // Arabic letters
      case 3: appendUtf8(out, range(0x064B, 0x065F)); break;  // diacritics
      case 4: {
        static const char32_t kOdd[] = {0x0640, 0x0670, 0x0671, 0x06A9, 0x06CC, 0x06F5, 0x0665, 0xFDFA,
                                        0x060C, 0x061B, 0x061F, 0x06D6, 0x06ED, 0x0622, 0x0629, 0x0649};
        // The index range 0..15 covers exactly the sixteen entries of kOdd.
        appendUtf8(out, kOdd[pick(0, 15)]);
        break;
      }
      case 5:
        // There is a 1 in 31 chance of a NUL; otherwise one of the 31 kSyntax entries (indices
        // 0..30) is appended.
        if (pick(0, 30) == 0) {
          // push_back is needed because appending the literal "\0" through operator+= would stop
          // at the NUL and add nothing.
          out.push_back('\0');  // an embedded NUL
        } else {
          out += kSyntax[pick(0, 30)];
        }
        break;
      // The index range 0..19 matches the twenty entries of kSpaces.
      case 6: appendUtf8(out, kSpaces[pick(0, 19)]); break;
      case 7: appendUtf8(out, range(0x20, 0x7E)); break;
      case 8: {
        char32_t cp = range(0x80, 0xFFFD);
        // Surrogate code points are not scalar values, so they become U+FFFD and this case stays
        // valid UTF-8; case 10 supplies the invalid bytes.
        if (cp >= 0xD800 && cp <= 0xDFFF) cp = 0xFFFD;
        appendUtf8(out, cp);
        break;
      }
      case 9: appendUtf8(out, range(0x10000, 0x10FFFF)); break;
      case 10: {
        // Invalid UTF-8: stray continuation bytes, truncated sequences, bytes never used.
        static const char* const kBad[] = {"\x80", "\xBF", "\xC3", "\xE0\x80", "\xED\xA0\x80", "\xF4\x90\x80\x80",
                                           "\xFF", "\xFE", "\xC0\xAF", "\xD8"};
        // The index range 0..9 matches the ten entries of kBad.
        out += kBad[pick(0, 9)];
        break;
      }
      default: appendUtf8(out, range('0', '9')); break;
    }
  }

  std::mt19937 rng_;
};

// What an expression may hold: Arabic letters of the folded alphabet, ASCII digits, single
// spaces between terms, and one star at the very end.
bool isWellFormedExpression(const std::string& expression) {
  // An empty expression means nothing was searchable, and the caller skips MATCH for it.
  if (expression.empty()) return true;
  std::string body = expression;
  // Only one trailing star is stripped, so a second star, or one elsewhere, fails the find below.
  if (body.back() == '*') body.pop_back();
  if (body.empty() || body.front() == ' ' || body.back() == ' ') return false;
  if (body.find("  ") != std::string::npos || body.find('*') != std::string::npos) return false;
  for (std::size_t i = 0; i < body.size();) {
    const auto c = static_cast<unsigned char>(body[i]);
    if (c == ' ' || (c >= '0' && c <= '9')) {
      ++i;
      continue;
    }
    // Only two-byte sequences led by 0xD8 or 0xD9 are accepted, which is U+0600 to U+067F; any
    // other byte rejects the expression.
    if (c != 0xD8 && c != 0xD9) return false;
    if (i + 1 >= body.size()) return false;
    // Decodes the pair, e.g. D8 A8 gives (0x18<<6)|0x28 = 0x0628.
    const char32_t cp = ((c & 0x1F) << 6) | (static_cast<unsigned char>(body[i + 1]) & 0x3F);
    if (cp < 0x0621 || cp > 0x064A) return false;
    // These letters are inside the accepted range but must not survive folding, so finding one
    // fails the check.
    for (char32_t folded : {0x0622, 0x0623, 0x0624, 0x0625, 0x0626, 0x0629, 0x0640, 0x0649}) {
      if (cp == folded) return false;
    }
    i += 2;
  }
  return true;
}

TEST(FtsMatchFuzz, BuiltExpressionsAlwaysMatchWithoutError) {
  auto db = sqlite::Connection::openReadOnly(testsupport::fixturePath());
  auto hadiths = db.prepare("SELECT count(*) AS n FROM hadiths_fts WHERE hadiths_fts MATCH ?");
  auto narrators = db.prepare("SELECT count(*) AS n FROM narrators_fts WHERE narrators_fts MATCH ?");
  auto entries = db.prepare("SELECT count(*) AS n FROM dictionary_fts WHERE dictionary_fts MATCH ?");
  sqlite::Statement* tables[] = {&hadiths, &narrators, &entries};

  // The fixed seed makes any failing input reproducible.
  RandomText text(20240611);
  int nonEmpty = 0;
  for (int i = 0; i < 30000; ++i) {
    const std::string input = text.next();
    for (bool allowPrefix : {true, false}) {
      const std::string expression = buildSafeFtsQuery(input, allowPrefix);
      ASSERT_TRUE(isWellFormedExpression(expression)) << "input: " << input << "\nexpression: " << expression;
      if (expression.empty()) continue;
      ++nonEmpty;
      // Both prefix variants of one input go to the same table, and consecutive inputs rotate
      // through the three tables.
      sqlite::Statement& stmt = *tables[i % 3];
      // Reset clears the previous step before the new value is bound.
      stmt.reset();
      stmt.bind(1, expression);
      try {
        // count(*) always yields one row, so step() returns false or throws only when MATCH itself
        // fails.
        ASSERT_TRUE(stmt.step());
      } catch (const sqlite::Error& e) {
        FAIL() << e.what() << "\ninput: " << input << "\nexpression: " << expression;
      }
    }
  }
  // The generator must actually exercise MATCH, not only produce unsearchable text.
  EXPECT_GT(nonEmpty, 20000);
}

// Goes through the public search methods instead of raw statements, alternating the optional
// filters: collection 1 on even i, and the "thiqah" filter on every third i.
TEST(FtsMatchFuzz, TheSearchOperationsNeverFailOnTypedText) {
  auto db = testsupport::openFixture();
  RandomText text(99);
  for (int i = 0; i < 1500; ++i) {
    const std::string input = text.next();
    SCOPED_TRACE(input);
    ASSERT_NO_THROW(db.searchHadiths(input, i % 2 == 0 ? std::optional<std::int64_t>(1) : std::nullopt));
    ASSERT_NO_THROW(db.searchNarrators(input, i % 3 == 0 ? std::optional<std::string>("thiqah") : std::nullopt));
    ASSERT_NO_THROW(db.searchDictionary(input, i % 2 == 0 ? std::optional<std::int64_t>(1) : std::nullopt));
  }
}

}  // namespace
}  // namespace nurvel
