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
      // The Sunan and the Muwatta by name and by the takhrij sigla.
      {"د 4607", HadithReference{4, "4607"}},
      {"أبو داود ٤٦٠٧", HadithReference{4, "4607"}},
      {"سنن أبي داود رقم 4607", HadithReference{4, "4607"}},
      {"ت 2516", HadithReference{5, "2516"}},
      {"جامع الترمذي 391.2", HadithReference{5, "391.2"}},
      {"ن 1", HadithReference{6, "1"}},
      {"س 1", HadithReference{6, "1"}},
      {"سنن النسائي 1", HadithReference{6, "1"}},
      {"جه 224", HadithReference{7, "224"}},
      {"ق 224", HadithReference{7, "224"}},
      {"ابن ماجة 224", HadithReference{7, "224"}},
      {"ط 5", HadithReference{8, "5"}},
      {"موطأ مالك 5", HadithReference{8, "5"}},
      {"الموطأ ٥", HadithReference{8, "5"}},
      {"  ٢٤\u00a0", HadithReference{std::nullopt, "24"}},
      {"(36)", HadithReference{std::nullopt, "36"}},
      // Words that name no collection around a number leave a bare number.
      {"سنن 4607", HadithReference{std::nullopt, "4607"}},
      {"الحديث 24", HadithReference{std::nullopt, "24"}},
      {"36.", HadithReference{std::nullopt, "36"}},
      // Not references: a name alone, numbers that are no hadith numbers, other words.
      {"مسلم", std::nullopt},
      {"1.2.3", std::nullopt},
      {"من سلم 24", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(parseHadithReference(c.query), c.expected) << c.query;
}

// References as books, notes and students print them; written before the reader of
// references was extended to them.
TEST(HadithReference, EveryPrintedFormOfAReference) {
  struct Case {
    const char* query;
    std::optional<std::int64_t> collection;  // none: a bare number; -1: no reference
    const char* number;
  };
  constexpr std::int64_t kNot = -1;
  const Case cases[] = {
      // The siglum or the name glued to the number.
      {"خ6018", 1, "6018"},
      {"م2564", 2, "2564"},
      {"ت2516", 5, "2516"},
      {"د4607", 4, "4607"},
      {"ن5711", 6, "5711"},
      {"جه224", 7, "224"},
      {"ط5", 8, "5"},
      {"الترمذي2516", 5, "2516"},
      {"البخاري6018", 1, "6018"},
      {"مسلم2564", 2, "2564"},
      {"خ٦٠١٨", 1, "6018"},
      {"(خ 6018)", 1, "6018"},
      {"[م: 2564]", 2, "2564"},
      {"البخاري (6018)", 1, "6018"},
      {"البخاري: 6018", 1, "6018"},
      {"البخاري، ٦٠١٨", 1, "6018"},
      {"البخاري رقم: 6018", 1, "6018"},
      // What stands before the name.
      {"رواه الترمذي 2459", 5, "2459"},
      {"رواه البخاري 6018", 1, "6018"},
      {"رواه مسلم برقم 2564", 2, "2564"},
      {"أخرجه البخاري 6018", 1, "6018"},
      {"اخرجه مسلم 2564", 2, "2564"},
      {"أخرجه أبو داود في سننه 4607", 4, "4607"},
      {"أخرجه مسلم في صحيحه 2564", 2, "2564"},
      {"رواه ابن ماجه 224", 7, "224"},
      {"رواه النسائي في المجتبى 5711", 6, "5711"},
      {"رواه مالك في الموطأ 5", 8, "5"},
      // "حديث رقم", "برقم", "ح", "رقم", "حديث".
      {"البخاري حديث رقم 6018", 1, "6018"},
      {"سنن النسائي حديث رقم 5711", 6, "5711"},
      {"مسلم برقم 2564", 2, "2564"},
      {"مسلم برقم ٢٥٦٤", 2, "2564"},
      {"البخاري ح 6018", 1, "6018"},
      {"البخاري ح6018", 1, "6018"},
      {"خ ح 6018", 1, "6018"},
      {"صحيح مسلم حديث 2564", 2, "2564"},
      {"الترمذي رقم 2516", 5, "2516"},
      {"سنن الترمذي برقم 2516", 5, "2516"},
      {"جامع الترمذي حديث رقم ٢٥١٦", 5, "2516"},
      {"ح 24", std::nullopt, "24"},
      {"رقم 24", std::nullopt, "24"},
      {"حديث رقم 24", std::nullopt, "24"},
      {"برقم ٢٤", std::nullopt, "24"},
      // The number first.
      {"6018 البخاري", 1, "6018"},
      {"2516 الترمذي", 5, "2516"},
      {"24 خ", 1, "24"},
      {"2564 مسلم", 2, "2564"},
      {"٤٦٠٧ أبو داود", 4, "4607"},
      // Arabic-Indic and Persian digits.
      {"الترمذي ٢٥١٦", 5, "2516"},
      {"الترمذی ۲۵۱۶", 5, "2516"},
      {"مسلم ۲۵۶۴", 2, "2564"},
      {"۲۴", std::nullopt, "24"},
      {"ابن ماجه ۲۲۴", 7, "224"},
      // Follow-up chains and sub-numbers.
      {"مسلم 2564 تابع", 2, "2564 تابع"},
      {"م 2564 تابع", 2, "2564 تابع"},
      {"د 4607 تابع", 4, "4607 تابع"},
      {"مسلم 36.2", 2, "36.2"},
      {"مسلم ٣٦٫٢", 2, "36.2"},
      {"مسلم 36b", 2, "36.2"},
      {"مسلم 36c", 2, "36.3"},
      {"مسلم 36a", 2, "36"},
      {"الترمذي 391.2", 5, "391.2"},
      {"البخاري 3667-3668", 1, "3667"},
      {"مسلم مقدمة 5", 2, "مقدمة 5"},
      // Names written as one word, or cut short.
      {"ابوداود 4607", 4, "4607"},
      {"ابوداوود 4607", 4, "4607"},
      {"ابي داود 4607", 4, "4607"},
      {"أبي داوود 4607", 4, "4607"},
      {"داود 4607", 4, "4607"},
      {"رواه داود 4607", 4, "4607"},
      {"ابنماجه 224", 7, "224"},
      {"ابنماجة 224", 7, "224"},
      {"ابن ماجة 224", 7, "224"},
      {"ماجه 224", 7, "224"},
      {"النسائى 5711", 6, "5711"},
      {"النساي 5711", 6, "5711"},
      {"ترمذي 2516", 5, "2516"},
      {"موطأ 5", 8, "5"},
      {"موطا مالك 5", 8, "5"},
      {"الموطا 5", 8, "5"},
      {"صحيح البخارى 6018", 1, "6018"},
      {"رياض الصالحين ١٢", 3, "12"},
      {"الرياض 12", 3, "12"},
      // Not references: two numbers, other words with a number, a name without a number.
      {"البخاري 6018 2564", kNot, ""},
      {"من صام رمضان 3", kNot, ""},
      {"ثلاث 3 مرات", kNot, ""},
      {"رواه البخاري ومسلم", kNot, ""},
      {"متفق عليه", kNot, ""},
  };
  for (const Case& c : cases) {
    const std::optional<HadithReference> got = parseHadithReference(c.query);
    if (c.collection == kNot) {
      EXPECT_EQ(got, std::nullopt) << c.query;
      continue;
    }
    const HadithReference want{c.collection, c.number};
    EXPECT_EQ(got, want) << c.query;
  }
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

TEST_F(FindHadiths, ASlipInTheSpellingIsMendedFromTheTextsOwnWords) {
  struct Case {
    const char* query;
    const char* line;
  };
  // Bukhari 1 and its quotation in Riyad 1.
  const std::set<std::int64_t> meant{1, 5};
  const Case cases[] = {
      // A confusable letter (ت for ط), a letter dropped, two swapped.
      {"إنما الأعمال بالنياط", "هل تقصد: انما الاعمال بالنيات"},
      {"انما الاعمل بالنيات", "هل تقصد: انما الاعمال بالنيات"},
      {"انما الاعمال بالنيتا", "هل تقصد: انما الاعمال بالنيات"},
  };
  for (const Case& c : cases) {
    const auto found = db_.findHadiths(c.query);
    ASSERT_GE(found.size(), 2u) << c.query;
    EXPECT_EQ(std::set<std::int64_t>({found[0].hadith.id, found[1].hadith.id}), meant) << c.query;
    EXPECT_EQ(found[0].kind, MatchKind::corrected) << c.query;
    EXPECT_EQ(didYouMeanLine(found), c.line) << c.query;
  }
  // Words spelled as the texts spell them are never "mended".
  for (const auto& f : db_.findHadiths("إنما الأعمال بالنيات")) EXPECT_NE(f.kind, MatchKind::corrected);
  EXPECT_EQ(didYouMeanLine(db_.findHadiths("الحياء شعبة")), "");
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

TEST_F(FindHadiths, TheSunanByTheirReferences) {
  struct Case {
    const char* query;
    std::int64_t id;
  };
  const Case cases[] = {
      {"د 4607", 300}, {"أبو داود 4609", 302}, {"ت 2516", 311}, {"الترمذي 391.2", 310}, {"جامع الترمذي ٢٦٧٦", 313},
  };
  for (const Case& c : cases) {
    auto found = db_.findHadiths(c.query);
    ASSERT_FALSE(found.empty()) << c.query;
    EXPECT_EQ(found[0].hadith.id, c.id) << c.query;
    EXPECT_EQ(found[0].kind, MatchKind::reference) << c.query;
  }
  // A collection the database lacks (al-Nasa'i here) finds nothing, and nothing breaks.
  for (const auto& f : db_.findHadiths("ن 1")) EXPECT_NE(f.kind, MatchKind::reference);
}

TEST_F(FindHadiths, TheGradeFilterReadsTheLeadVerdict) {
  struct Case {
    const char* query;
    std::optional<std::int64_t> collection;
    std::optional<std::string> grade;
    std::vector<std::int64_t> expected;
  };
  const Case cases[] = {
      {"بسنتي", std::nullopt, std::nullopt, {300, 313}},
      {"بسنتي", std::nullopt, "sahih", {300, 313}},
      {"بسنتي", fixture::kTirmidhi, "sahih", {313}},
      {"بسنتي", std::nullopt, "daif", {}},
      {"أريكته", std::nullopt, "daif", {301}},
      {"أريكته", std::nullopt, "hasan", {}},
      {"فليفتتح صلاته", std::nullopt, "hasan", {310}},
      {"فولة", std::nullopt, "mawdu", {312}},
      // al-Tirmidhi's own "حسن صحيح" is not the lead verdict: the filter reads al-Albani's.
      {"احفظ الله", std::nullopt, "sahih", {311}},
      // A hadith no scholar graded passes no grade filter; without one it is found.
      {"دعا الى هدى", std::nullopt, "sahih", {}},
      {"دعا الى هدى", std::nullopt, std::nullopt, {302}},
      // Close matches keep to the grade too ("أحفظ" is another form of "احفظ").
      {"أحفظ الله", std::nullopt, "daif", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.query) + " / " + c.grade.value_or("any"));
    auto found = db_.findHadiths(c.query, c.collection, c.grade);
    std::set<std::int64_t> got;
    for (const auto& f : found) got.insert(f.hadith.id);
    EXPECT_EQ(got, std::set<std::int64_t>(c.expected.begin(), c.expected.end()));
  }
  // A reference that names its collection shows its hadith whatever the filter; a bare number
  // is a search like any other and keeps to it.
  EXPECT_EQ(db_.findHadiths("د 4608", std::nullopt, "sahih").at(0).hadith.id, 301);
  for (const auto& f : db_.findHadiths("4608", std::nullopt, "sahih")) EXPECT_NE(f.hadith.id, 301);
  EXPECT_EQ(db_.findHadiths("4608", std::nullopt, "daif").at(0).hadith.id, 301);
}

TEST_F(FindHadiths, RecordsCarryTheirLeadVerdict) {
  const auto found = db_.findHadiths("بسنتي");
  ASSERT_FALSE(found.empty());
  for (const auto& f : found) {
    ASSERT_TRUE(f.hadith.leadGrade) << f.hadith.id;
    EXPECT_EQ(f.hadith.leadGrade->scholarAr, "الألباني");
    EXPECT_EQ(f.hadith.leadGrade->gradeAr, "صحيح");
    EXPECT_EQ(f.hadith.leadGrade->gradeClass, "sahih");
  }
  // Every query that reads hadith rows brings it, and none for al-Bukhari or an ungraded one.
  EXPECT_EQ(db_.getHadithById(301)->leadGrade->gradeClass, "daif");
  EXPECT_EQ(db_.getHadithByCollectionAndNumber(fixture::kTirmidhi, "391.2")->leadGrade->gradeSource, "Hasan");
  EXPECT_EQ(db_.getHadithsByIds({312}).at(0).leadGrade->gradeAr, "موضوع");
  EXPECT_FALSE(db_.getHadithById(fixture::kHadithNiyyat)->leadGrade);
  EXPECT_FALSE(db_.getHadithById(302)->leadGrade);
  for (const auto& h : db_.searchHadiths("الصلاة")) EXPECT_FALSE(h.leadGrade) << h.id;
}

TEST_F(FindHadiths, AllTheVerdictsOfAHadithInTheirOrder) {
  const auto grades = db_.getHadithGrades(fixture::kHadithSunna);
  ASSERT_EQ(grades.size(), 2u);
  EXPECT_EQ(grades[0].scholarOrder, 0);
  EXPECT_EQ(grades[0].scholarAr, "الألباني");
  EXPECT_EQ(grades[1].scholarAr, "شعيب الأرناؤوط");
  EXPECT_EQ(grades[1].gradeAr, "إسناده صحيح");
  EXPECT_EQ(grades[1].scholarSource, "Shuaib Al Arnaut");
  EXPECT_EQ(grades[1].gradeSource, "Isnaad Sahih");
  EXPECT_EQ(db_.getHadithGrades(311).at(1).gradeClass, "other");
  EXPECT_TRUE(db_.getHadithGrades(fixture::kHadithNiyyat).empty());
  EXPECT_TRUE(db_.getHadithGrades(123456).empty());
}

TEST_F(FindHadiths, ParallelsAcrossTheSunan) {
  auto places = db_.getHadithParallels(fixture::kHadithSunna);
  ASSERT_EQ(places.size(), 1u);
  EXPECT_EQ(places[0].hadithId, 313);
  EXPECT_EQ(places[0].collectionId, fixture::kTirmidhi);
  EXPECT_EQ(places[0].collectionSlug, "tirmidhi");
  EXPECT_FALSE(isAgreedUpon(fixture::kAbuDawud, places));
  EXPECT_EQ(db_.getHadithParallels(313).at(0).hadithId, fixture::kHadithSunna);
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
