// Lexicon queries on the fixture database: the ranked search with its retries and prefix
// fallback, the letter index and the letter pages.
#include <gtest/gtest.h>

#include <algorithm>

#include "data/nurvel_db.h"
#include "support.h"

namespace nurvel {
namespace {

std::vector<std::int64_t> idsOf(const std::vector<DictionaryEntry>& records) {
  std::vector<std::int64_t> ids;
  for (const auto& r : records) ids.push_back(r.id);
  return ids;
}

class DictionaryQueries : public testsupport::FixtureQueryTest {};

TEST(StripLightArabicPrefixes, Table) {
  struct Case {
    const char* text;
    std::optional<std::string> stripped;
  };
  const std::vector<Case> cases = {
      {"والكتاب", "كتاب"},
      {"للصلاة", "صلاه"},         // "لل" comes before "ال"
      {"وصلى", "صلي"},            // no article, 4 letters: one letter off
      {"بالخير", "خير"},
      {"فالعلم", "علم"},
      {"كالبرق", "برق"},
      {"الكتاب ولد", "كتاب ولد"},  // one changed word is enough
      {"ولد", std::nullopt},       // 3 letters
      {"الم", std::nullopt},       // the article would leave one letter
      {"الام", "ام"},              // leaves exactly two
      {"تمرة الم", "مره الم"},
      {"تمر الم", std::nullopt},  // 3 letters: no one-letter prefix taken
      {"ولد الم", std::nullopt},
      {"", std::nullopt},
      {"hello ...", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(stripLightArabicPrefixes(c.text), c.stripped);
  }
}

TEST_F(DictionaryQueries, SearchStatementCountsAndResults) {
  struct Case {
    const char* query;
    std::optional<std::int64_t> dictionary;
    std::uint64_t statements;
    std::vector<std::int64_t> ids;  // empty: not checked beyond the count
    std::size_t count;
  };
  const std::vector<Case> cases = {
      {"", std::nullopt, 0, {}, 0},
      {"...؟", std::nullopt, 0, {}, 0},
      {"abc", std::nullopt, 0, {}, 0},
      {"ُ ّ", std::nullopt, 0, {}, 0},
      // One letter: no star, so no exact retry; nothing to strip.
      {"ب", std::nullopt, 1, {}, 0},
      // Three or more found, then the entries of the roots it can be built on: no fallback.
      {"خير", std::nullopt, 2, {}, 3},
      // Nothing for the prefix, nothing for the exact retry, no root entry, then the stripped
      // word.
      {"والكتاب", std::nullopt, 4, {}, 2},
      {"والكتاب", 2, 4, {2}, 1},
      // Unknown word: prefix, exact retry, roots, then a stripped form that also finds nothing.
      {"والزززز", std::nullopt, 4, {}, 0},
      // Unknown word with nothing to strip: the two statements and the roots.
      {"زززز", std::nullopt, 3, {}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.query);
    std::vector<DictionaryEntry> found;
    EXPECT_EQ(statementsOf([&] { found = db_.searchDictionary(c.query, c.dictionary); }), c.statements);
    EXPECT_EQ(found.size(), c.count);
    if (!c.ids.empty()) {
      EXPECT_EQ(idsOf(found), c.ids);
    }
  }
}

TEST_F(DictionaryQueries, TwoFindingsRunTheFallbackAndAppendItsNewRows) {
  std::vector<DictionaryEntry> found;
  EXPECT_EQ(statementsOf([&] { found = db_.searchDictionary("بالخير"); }), 2u);
  const auto ids = idsOf(found);
  ASSERT_EQ(ids.size(), 5u);
  // The first query's two rows first, then the fallback's three new ones.
  EXPECT_EQ(std::vector<std::int64_t>(ids.begin(), ids.begin() + 2).size(), 2u);
  EXPECT_TRUE(std::is_permutation(ids.begin(), ids.begin() + 2, std::vector<std::int64_t>{8, 9}.begin()));
  EXPECT_TRUE(std::is_permutation(ids.begin() + 2, ids.end(), std::vector<std::int64_t>{5, 6, 7}.begin()));
}

TEST_F(DictionaryQueries, ARowFoundTwiceKeepsItsFirstPlace) {
  // الخير finds entry 7 ("الكثير الخير"); the fallback خير finds 5, 6 and 7 again.
  const auto ids = idsOf(db_.searchDictionary("الخير"));
  ASSERT_EQ(ids.size(), 3u);
  EXPECT_EQ(ids[0], 7);
  EXPECT_TRUE(std::is_permutation(ids.begin() + 1, ids.end(), std::vector<std::int64_t>{5, 6}.begin()));
}

TEST_F(DictionaryQueries, TheFilterHoldsForEveryQuery) {
  const auto found = db_.searchDictionary("بالخير", 2);
  EXPECT_EQ(idsOf(found), (std::vector<std::int64_t>{9, 7}));
  for (const auto& e : found) EXPECT_EQ(e.dictionarySlug, "mashariq");
}

TEST_F(DictionaryQueries, EntriesCarryTheirLexicon) {
  const auto found = db_.searchDictionary("كتاب", 1);
  ASSERT_EQ(found.size(), 1u);
  const auto& e = found[0];
  EXPECT_EQ(e.id, 1);
  EXPECT_EQ(e.dictionarySlug, "nihaya");
  EXPECT_EQ(e.dictionaryTitleAr, "النهاية في غريب الحديث والأثر");
  EXPECT_EQ(e.letterAr, "ك");
  EXPECT_EQ(e.headwordAr, "كِتَاب");
  EXPECT_EQ(e.rootAr, "كتب");
  EXPECT_FALSE(db_.searchDictionary("بالخير", 1)[0].rootAr);
}

TEST_F(DictionaryQueries, SearchIsCappedAtSixty) {
  EXPECT_EQ(db_.searchDictionary("قول").size(), 60u);
}

TEST_F(DictionaryQueries, LetterIndexOrder) {
  auto letters = [](const std::vector<DictionaryLetterCount>& counts) {
    std::vector<std::pair<std::string, std::int64_t>> out;
    for (const auto& c : counts) out.emplace_back(c.letter, c.count);
    return out;
  };
  using L = std::vector<std::pair<std::string, std::int64_t>>;
  // Canonical letters in alphabet order, then the others (hamza, bare alef) in query order.
  EXPECT_EQ(letters(db_.getDictionaryLetters()),
            (L{{"أ", 1}, {"ب", 2}, {"ح", 2}, {"خ", 3}, {"ص", 2}, {"ق", 71}, {"ك", 2}, {"ء", 1}, {"ا", 1}}));
  EXPECT_EQ(letters(db_.getDictionaryLetters(3)), (L{{"أ", 1}, {"ح", 1}, {"ق", 1}}));
  EXPECT_EQ(letters(db_.getDictionaryLetters(2)), (L{{"ب", 1}, {"خ", 1}, {"ص", 1}, {"ك", 1}}));
  EXPECT_TRUE(db_.getDictionaryLetters(42).empty());
  EXPECT_EQ(canonicalDictionaryLetters().size(), 28u);
}

TEST_F(DictionaryQueries, LetterPages) {
  struct Case {
    std::optional<std::int64_t> dictionary;
    std::int64_t offset;
    std::size_t count;
    std::int64_t firstId;
  };
  for (const Case c : {Case{1, 0, 60, 101}, Case{1, 60, 10, 161}, Case{1, 70, 0, 0}, Case{std::nullopt, 60, 11, 161},
                       Case{3, 0, 1, 15}}) {
    SCOPED_TRACE(c.offset);
    const auto page = db_.getDictionaryEntriesByLetter("ق", c.dictionary, c.offset);
    ASSERT_EQ(page.size(), c.count);
    if (c.count > 0) {
      EXPECT_EQ(page[0].id, c.firstId);
    }
  }
  // Without a filter the entries of the lower lexicon id come first.
  EXPECT_EQ(db_.getDictionaryEntriesByLetter("ق", std::nullopt, 60).back().id, 15);
  EXPECT_EQ(idsOf(db_.getDictionaryEntriesByLetter("ك", std::nullopt, 0)), (std::vector<std::int64_t>{1, 2}));
  EXPECT_TRUE(db_.getDictionaryEntriesByLetter("ظ", std::nullopt, 0).empty());
}

TEST_F(DictionaryQueries, Dictionaries) {
  const auto all = db_.getDictionaries();
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[0].slug, "nihaya");
  EXPECT_EQ(all[0].authorDeathHijri, 606);
  EXPECT_EQ(all[0].entryCount, 78);
  EXPECT_FALSE(all[2].authorDeathHijri);
}

TEST_F(DictionaryQueries, AWordFindsTheEntryOfItsRoot) {
  // "الكتابة" is no headword and no definition holds it: its root كتب is found by leaving out
  // the article and the feminine ending, which are augment letters.
  EXPECT_EQ(idsOf(db_.searchDictionary("الكتابة", 1)), (std::vector<std::int64_t>{1}));
  // Leaving out a letter that is no augment letter gives no root: "حربج" is not حرج.
  EXPECT_TRUE(db_.searchDictionary("حربج").empty());
}

}  // namespace
}  // namespace nurvel
