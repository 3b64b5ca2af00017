// The citation text a student pastes, on rows shaped as the real collections store them.
#include <gtest/gtest.h>

#include "data/citation.h"

namespace nurvel {
namespace {

// Builds a record holding only the fields the citation reads; takhrij is absent unless given.
HadithRecord row(std::int64_t collection, const char* title, const char* book, std::optional<std::string> bab,
                 const char* number, const char* sanad, const char* matn, std::optional<std::string> companion,
                 std::optional<std::string> takhrij = std::nullopt) {
  HadithRecord h;
  h.collectionId = collection;
  h.collectionTitleAr = title;
  h.bookTitleAr = book;
  h.babAr = std::move(bab);
  h.hadithNumber = number;
  h.sanadAr = sanad;
  h.matnAr = matn;
  h.primaryCompanionNameAr = std::move(companion);
  h.sourceCitationAr = std::move(takhrij);
  return h;
}

// Across these cases, a trailing colon on the bab is dropped, and the bab gets its heading word
// unless it already starts with it. The number 36.2 is cited as 36, while "مقدمة 1" is kept whole.
// A companion name starting with أبو turns into أبي after عن. A collection 3 matn that carries its
// own guillemets is not wrapped again, and its takhrij becomes a closing line. A blank matn is
// replaced by the chain, without guillemets.
TEST(Citation, EachCollectionInTheScholarlyOrder) {
  struct Case {
    const char* name;
    HadithRecord record;
    const char* expected;
  };
  // The expected texts show the shape: the matn in guillemets, then a source line giving
  // collection, book, bab, number and companion separated by Arabic commas, with empty or blank
  // parts left out.
  const std::vector<Case> cases = {
      {"Bukhari 1, bab ends with a colon",
       row(1, "صحيح البخاري", "كتاب بدء الوحى", "كَيْفَ كَانَ بَدْءُ الْوَحْيِ إِلَى رَسُولِ اللَّهِ صلى الله عليه وسلم:", "1",
           "حَدَّثَنَا الْحُمَيْدِيُّ", "سَمِعْتُ رَسُولَ اللَّهِ صلى الله عليه وسلم يَقُولُ إِنَّمَا الأَعْمَالُ بِالنِّيَّاتِ",
           "عمر بن الخطاب"),
       "«سَمِعْتُ رَسُولَ اللَّهِ صلى الله عليه وسلم يَقُولُ إِنَّمَا الأَعْمَالُ بِالنِّيَّاتِ»\n"
       "رواه البخاري في صحيحه، كتاب بدء الوحى، باب كَيْفَ كَانَ بَدْءُ الْوَحْيِ إِلَى رَسُولِ اللَّهِ صلى الله عليه وسلم، رقم 1، "
       "عن عمر بن الخطاب"},
      {"Muslim follow-up number, bab already headed, أبو after عن",
       row(2, "صحيح مسلم", "كتاب الإيمان", "باب بَيَانِ الإِيمَانِ", "36.2", "وَحَدَّثَنَا", "الإِيمَانُ بِضْعٌ وَسَبْعُونَ",
           "أبو هريرة الدوسي"),
       "«الإِيمَانُ بِضْعٌ وَسَبْعُونَ»\nرواه مسلم في صحيحه، كتاب الإيمان، باب بَيَانِ الإِيمَانِ، رقم 36، عن أبي هريرة الدوسي"},
      {"Muslim introduction: the number names its own series, no bab, no companion",
       row(2, "صحيح مسلم", "المقدمة", std::nullopt, "مقدمة 1", "وَحَدَّثَنَا أَبُو بَكْرِ", "لاَ تَكْذِبُوا عَلَىَّ", std::nullopt),
       "«لاَ تَكْذِبُوا عَلَىَّ»\nرواه مسلم في صحيحه، المقدمة، مقدمة 1"},
      {"Riyad: its own guillemets are not doubled, al-Nawawi's takhrij word for word",
       row(3, "رياض الصالحين", "كتاب الأدب", "باب حق الجار والوصية به", "308", "",
           "وعنه: أن رَسُول الله - صلى الله عليه وسلم - قَالَ: «مَنْ كَانَ يُؤْمِنُ بالله وَاليَومِ الآخرِ، فَلاَ يُؤْذِ جَارَهُ».",
           "أبو هريرة الدوسي", "مُتَّفَقٌ عَلَيهِ"),
       "وعنه: أن رَسُول الله - صلى الله عليه وسلم - قَالَ: «مَنْ كَانَ يُؤْمِنُ بالله وَاليَومِ الآخرِ، فَلاَ يُؤْذِ جَارَهُ».\n"
       "أورده النووي في رياض الصالحين، كتاب الأدب، باب حق الجار والوصية به، رقم 308، عن أبي هريرة الدوسي\n"
       "قال النووي: مُتَّفَقٌ عَلَيهِ"},
      {"Bukhari row with an empty matn copies its chain",
       row(1, "صحيح البخاري", "كتاب التوحيد", std::nullopt, "7813",
           "حَدَّثَنَا عَمْرُو بْنُ عَلِيٍّ، حَدَّثَنَا أَبُو عَاصِمٍ، قَالَ عِكْرِمَةُ بْنُ خَالِدٍ سَأَلْتُ ابْنَ عُمَرَ مِثْلَهُ .", "  ",
           std::nullopt),
       "حَدَّثَنَا عَمْرُو بْنُ عَلِيٍّ، حَدَّثَنَا أَبُو عَاصِمٍ، قَالَ عِكْرِمَةُ بْنُ خَالِدٍ سَأَلْتُ ابْنَ عُمَرَ مِثْلَهُ .\n"
       "رواه البخاري في صحيحه، كتاب التوحيد، رقم 7813"},
      {"empty bab and blank companion are left out, not left empty",
       row(1, "صحيح البخاري", "كتاب العلم", "", "59", "حدثنا", "متن", " "),
       "«متن»\nرواه البخاري في صحيحه، كتاب العلم، رقم 59"},
  };
  // Only the record matters here; options and grades keep their defaults.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(formatCitation(c.record), c.expected);
  }
}

// Builds a grade whose class defaults to "sahih"; only the scholar and the grade words appear in
// the expected texts.
HadithGrade verdict(const char* scholar, const char* grade, const char* cls = "sahih") {
  HadithGrade g;
  g.scholarAr = scholar;
  g.gradeAr = grade;
  g.gradeClass = cls;
  return g;
}

// The first verdict is introduced with قال and the scholar, and later ones are joined with وقال.
// Without a grade list, the record's leadGrade is cited. A verdict whose words are blank is
// dropped. A scholar field starting with كذا في is rendered as what that edition prints. The
// trailing word in "1209 تابع" is left out of the cited number.
TEST(Citation, TheSunanAndTheMuwattaWithTheirVerdicts) {
  struct Case {
    const char* name;
    HadithRecord record;
    std::vector<HadithGrade> grades;
    const char* expected;
  };
  // Each collection id from 4 to 8 gets its own source-line wording, as the expected texts show.
  HadithRecord abuDawud = row(4, "سنن أبي داود", "كتاب السنة", "باب في لزوم السنة", "4607", "حدثنا أحمد",
                              "فعليكم بسنتي", "العرباض بن سارية");
  HadithRecord tirmidhi = row(5, "جامع الترمذي", "أبواب صفة القيامة", "باب منه", "2516", "حدثنا أحمد", "احفظ الله يحفظك",
                              std::nullopt);
  // Only this record carries a lead grade, and it is used in the case that passes no list.
  tirmidhi.leadGrade = verdict("الألباني", "صحيح");
  const std::vector<Case> cases = {
      {"Abu Dawud, every verdict in its order", abuDawud,
       {verdict("الألباني", "صحيح"), verdict("شعيب الأرناؤوط", "إسناده صحيح")},
       "«فعليكم بسنتي»\nرواه أبو داود في سننه، كتاب السنة، باب في لزوم السنة، رقم 4607، عن العرباض بن سارية\n"
       "قال الألباني: صحيح، وقال شعيب الأرناؤوط: إسناده صحيح"},
      {"al-Tirmidhi: without a list the record's lead verdict is cited", tirmidhi, {},
       "«احفظ الله يحفظك»\nرواه الترمذي في جامعه، أبواب صفة القيامة، باب منه، رقم 2516\nقال الألباني: صحيح"},
      {"al-Nasa'i, ungraded: no verdict line",
       row(6, "سنن النسائي", "كتاب الطهارة", std::nullopt, "1", "أخبرنا قتيبة", "إذا استيقظ أحدكم", std::nullopt), {},
       "«إذا استيقظ أحدكم»\nرواه النسائي في سننه، كتاب الطهارة، رقم 1"},
      {"Ibn Majah's muqaddima number names its series; a verdict without words is left out",
       row(7, "سنن ابن ماجه", "المقدمة", std::nullopt, "224", "حدثنا هشام", "طلب العلم فريضة على كل مسلم",
           "أنس بن مالك"),
       {verdict("الألباني", "صحيح"), verdict("البوصيري", " ")},
       "«طلب العلم فريضة على كل مسلم»\nرواه ابن ماجه في سننه، المقدمة، رقم 224، عن أنس بن مالك\nقال الألباني: صحيح"},
      {"al-Tirmidhi's own verdict leads; what an edition prints is cited as the edition's; a follow-up row "
       "is cited under the number the book prints",
       row(5, "جامع الترمذي", "أبواب النكاح", std::nullopt, "1209 تابع", "حدثنا هناد", "نحوه", std::nullopt),
       {verdict("الترمذي", "حسن صحيح"), verdict("الألباني", "صحيح"), verdict("كذا في طبعة أحمد شاكر", "حسن")},
       "«نحوه»\nرواه الترمذي في جامعه، أبواب النكاح، رقم 1209\n"
       "قال الترمذي: حسن صحيح، وقال الألباني: صحيح، وفي طبعة أحمد شاكر: حسن"},
      {"the Muwatta",
       row(8, "موطأ مالك", "كتاب وقوت الصلاة", std::nullopt, "5", "حدثني يحيى عن مالك", "أن رسول الله صلى", std::nullopt), {},
       "«أن رسول الله صلى»\nرواه مالك في الموطأ، كتاب وقوت الصلاة، رقم 5"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Options stay at their defaults; the grades come from the case.
    EXPECT_EQ(formatCitation(c.record, {}, c.grades), c.expected);
  }
  // An empty grade list yields an empty string.
  EXPECT_EQ(verdictsLine({}), "");
}

TEST(Citation, FullSanadOptionPutsTheChainFirst) {
  const HadithRecord h = row(1, "صحيح البخاري", "كتاب بدء الوحى", std::nullopt, "2", "حَدَّثَنَا عَبْدُ اللَّهِ بْنُ يُوسُفَ، عَنْ عَائِشَةَ ",
                             "أَنَّ الْحَارِثَ بْنَ هِشَامٍ سَأَلَ", "عائشة بنت أبي بكر الصديق");
  // With includeSanad, the chain comes first on its own line, with its trailing space trimmed,
  // ahead of the quoted matn.
  EXPECT_EQ(formatCitation(h, {.includeSanad = true}),
            "حَدَّثَنَا عَبْدُ اللَّهِ بْنُ يُوسُفَ، عَنْ عَائِشَةَ\n«أَنَّ الْحَارِثَ بْنَ هِشَامٍ سَأَلَ»\n"
            "رواه البخاري في صحيحه، كتاب بدء الوحى، رقم 2، عن عائشة بنت أبي بكر الصديق");
  // A Riyad row without a chain gives the same text with or without the option.
  const HadithRecord riyad = row(3, "رياض الصالحين", "كتاب الأدب", std::nullopt, "309", "", "«خير الأصحاب»", std::nullopt);
  EXPECT_EQ(formatCitation(riyad, {.includeSanad = true}), formatCitation(riyad));
  // The matn already has guillemets, so none are added.
  EXPECT_EQ(formatCitation(riyad), "«خير الأصحاب»\nأورده النووي في رياض الصالحين، كتاب الأدب، رقم 309");
}

}  // namespace
}  // namespace nurvel
