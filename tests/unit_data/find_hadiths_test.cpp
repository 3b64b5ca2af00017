// The half-remembered hadith on the fixture: references, the tolerant tier after the exact
// results, and the other places of a report.
#include <algorithm>
#include <set>

#include "core/arabic_stem.h"
#include "support.h"

namespace nurvel {
namespace {

using testsupport::FixtureQueryTest;

std::vector<std::int64_t> ids(const std::vector<FoundHadith>& found) {
  std::vector<std::int64_t> out;
  for (const auto& f : found) out.push_back(f.hadith.id);
  return out;
}

std::vector<MatchKind> kinds(const std::vector<FoundHadith>& found) {
  std::vector<MatchKind> out;
  for (const auto& f : found) out.push_back(f.kind);
  return out;
}

TEST(HadithReference, ReadsCollectionNamesAbbreviationsAndBothDigitSets) {
  struct Case {
    const char* query;
    std::optional<HadithReference> expected;
  };
  const Case cases[] = {
      {"مسلم 1907", HadithReference{2, "1907"}},
      {"خ ٦٠١٨", HadithReference{1, "6018"}},
      {"البخاري 24", HadithReference{1, "24"}},
      {"بخاري 24", HadithReference{1, "24"}},
      {"صحيح البخاري رقم 24", HadithReference{1, "24"}},
      {"م 36.2", HadithReference{2, "36.2"}},
      {"مسلم ٣٦٫٢", HadithReference{2, "36.2"}},
      {"رياض الصالحين 12", HadithReference{3, "12"}},
      {"رياض ١٢", HadithReference{3, "12"}},
      {"  ٢٤\u00a0", HadithReference{std::nullopt, "24"}},
      {"(36)", HadithReference{std::nullopt, "36"}},
      // Not references: a name alone, a word that names no collection, the number first,
      // numbers that are no hadith numbers.
      {"مسلم", std::nullopt},
      {"الحديث 24", std::nullopt},
      {"24 خ", std::nullopt},
      {"36.", std::nullopt},
      {"1.2.3", std::nullopt},
      {"من سلم 24", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(parseHadithReference(c.query), c.expected) << c.query;
}

class FindHadiths : public FixtureQueryTest {};

TEST_F(FindHadiths, AReferenceComesFirstMarkedAsSuch) {
  auto found = db_.findHadiths("البخاري 8");
  ASSERT_FALSE(found.empty());
  EXPECT_EQ(found[0].hadith.id, 3);
  EXPECT_EQ(found[0].kind, MatchKind::reference);
  EXPECT_EQ(ids(db_.findHadiths("مسلم ٣٥")).front(), 9);
  // The named collection wins over the filter: the reader typed it.
  EXPECT_EQ(ids(db_.findHadiths("مسلم 35", 1)).front(), 9);
}

TEST_F(FindHadiths, ABareNumberFindsThatNumberInEveryCollection) {
  // Bukhari 1 and Riyad 1 (Muslim has no "1"), then the texts that hold the digit.
  auto found = db_.findHadiths("1");
  ASSERT_GE(found.size(), 3u);
  EXPECT_EQ(found[0].hadith.id, 1);
  EXPECT_EQ(found[1].hadith.id, 5);
  EXPECT_EQ(found[0].kind, MatchKind::reference);
  EXPECT_EQ(found[1].kind, MatchKind::reference);
  EXPECT_EQ(found[2].kind, MatchKind::exact);
  EXPECT_EQ(db_.findHadiths("1", 3).at(0).hadith.id, 5);
  // Stored numbers are compared as text: "7" is not Muslim's "07".
  for (const auto& f : db_.findHadiths("مسلم 7")) EXPECT_NE(f.kind, MatchKind::reference);
  EXPECT_EQ(db_.findHadiths("مسلم 07").at(0).hadith.id, 6);
}

TEST_F(FindHadiths, ExactResultsAreThoseOfSearchHadithsInTheirOrder) {
  for (const char* query : {"إنما الأعمال", "الصلاة", "الإيمان", "حدثنا"}) {
    std::vector<std::int64_t> exact;
    for (const auto& r : db_.searchHadiths(query)) exact.push_back(r.id);
    std::vector<std::int64_t> found;
    for (const auto& f : db_.findHadiths(query)) {
      if (f.kind == MatchKind::exact) found.push_back(f.hadith.id);
    }
    EXPECT_EQ(found, exact) << query;
  }
}

TEST_F(FindHadiths, CloseMatchesMeetOtherFormsOfTheWords) {
  struct Case {
    const char* query;
    std::vector<std::int64_t> close;  // in rank order
  };
  const Case cases[] = {
      // The article missing before a word the text has with و ("والحياء").
      {"الحياء شعبة", {30, 9}},
      // A singular where the text has a plural.
      {"إنما الأعمال بالنية", {5, 1}},
      // A conjunction the text does not have.
      // Then the hadith holding two of its four words.
      {"وشهادة ان لا اله", {3, 9}},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(db_.searchHadiths(c.query).empty()) << c.query;
    auto found = db_.findHadiths(c.query);
    EXPECT_EQ(ids(found), c.close) << c.query;
    for (const auto& f : found) EXPECT_EQ(f.kind, MatchKind::close) << c.query;
  }
}

TEST_F(FindHadiths, MostWordsAfterAllWordsAndNoHadithTwice) {
  // Hadith 4 holds الطهور, الميزان and الإيمان; 30 and 9 hold الحياء and الإيمان; the hadiths
  // holding one of the four words are not close enough.
  auto found = db_.findHadiths("الطهور الحياء الميزان الايمان");
  ASSERT_EQ(found.size(), 3u);
  EXPECT_EQ(found[0].hadith.id, 4);
  EXPECT_EQ(found[0].coveredWords, 3);
  EXPECT_EQ(found[0].queryWords, 4);
  EXPECT_EQ(std::set<std::int64_t>({found[1].hadith.id, found[2].hadith.id}), (std::set<std::int64_t>{30, 9}));
  EXPECT_EQ(found[1].coveredWords, 2);
  auto all = ids(db_.findHadiths("الإيمان"));
  std::vector<std::int64_t> sorted = all;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end());
}

TEST_F(FindHadiths, CommonWordsNeedNotBeCovered) {
  // "من" and "في" are common stems in the fixture: "الطهور من في" is a close match of hadith
  // 4, which holds neither.
  EXPECT_EQ(ids(db_.findHadiths("الطهور من في")), (std::vector<std::int64_t>{4}));
}

TEST_F(FindHadiths, TheCollectionFilterHoldsForCloseMatches) {
  EXPECT_EQ(ids(db_.findHadiths("الحياء شعبة", 2)), (std::vector<std::int64_t>{9}));
  EXPECT_EQ(ids(db_.findHadiths("الحياء شعبة", 3)), (std::vector<std::int64_t>{}));
}

TEST_F(FindHadiths, NothingSearchableFindsNothing) {
  for (const char* query : {"", "   ", "!!", "a b c", "\"OR\" NEAR("}) {
    EXPECT_TRUE(db_.findHadiths(query).empty()) << query;
  }
}

TEST_F(FindHadiths, CloseMatchesCarryTheStemsToHighlight) {
  auto found = db_.findHadiths("الحياء شعبة");
  ASSERT_FALSE(found.empty());
  const auto runs = buildStemHighlightedSpans(found[0].hadith.matnAr, found[0].matchedKeys);
  std::vector<std::string> marked;
  for (const auto& r : runs) {
    if (r.highlighted) marked.push_back(r.text);
  }
  EXPECT_EQ(marked, (std::vector<std::string>{"شعبة", "والحياء", "شعبة"}));
}

TEST_F(FindHadiths, ParallelsListTheOtherPlacesBothWays) {
  auto places = db_.getHadithParallels(30);
  ASSERT_EQ(places.size(), 1u);
  EXPECT_EQ(places[0].hadithId, 9);
  EXPECT_EQ(places[0].collectionSlug, "muslim");
  EXPECT_EQ(places[0].hadithNumber, "35");
  EXPECT_TRUE(isAgreedUpon(1, places));
  EXPECT_EQ(db_.getHadithParallels(9).at(0).hadithId, 30);
  // Bukhari 1 and its Riyad copy: not in both Sahihs.
  auto riyad = db_.getHadithParallels(1);
  ASSERT_EQ(riyad.size(), 1u);
  EXPECT_FALSE(isAgreedUpon(1, riyad));
  EXPECT_TRUE(db_.getHadithParallels(2).empty());
  EXPECT_TRUE(db_.getHadithParallels(123456).empty());
}

}  // namespace
}  // namespace nurvel
