// The source parsers on small excerpts in the sources' formats, written here.
#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "build_report.h"
#include "csv_reader.h"
#include "lexicons.h"
#include "lk_corpus.h"
#include "riyad.h"
#include "taqrib.h"
#include "verdict_words.h"
#include "kashif.h"
#include "kashif_index.h"
#include "text_util.h"
#include "sqlite_handle.h"
#include "vocabulary.h"
#include "core/arabic_norm.h"

namespace nb = nurvel::builder;

namespace {

// Drains a CsvReader into a vector. When errors is given it gets one string per record, so
// errors[i] belongs to recs[i]. An empty string means that record read cleanly. A malformed record
// is still returned, with err filled in.
std::vector<nb::CsvRecord> readAll(const std::string& text, std::vector<std::string>* errors = nullptr) {
  nb::CsvReader r(text);
  std::vector<nb::CsvRecord> out;
  nb::CsvRecord rec;
  std::string err;
  // next returns false only at the end of input, not on a bad record. The tests below expect err
  // to be empty again for a good record that follows a bad one, although err is reused across
  // calls.
  while (r.next(rec, err)) {
    out.push_back(rec);
    if (errors) errors->push_back(err);
  }
  return out;
}

}  // namespace

// CRLF and bare LF both end a record. A doubled quote inside a quoted field becomes one quote, and
// a line break inside quotes stays in the field. The trailing "last,," gives three fields, the
// last two empty.
TEST(CsvReader, QuotedFieldsKeepCommasQuotesAndLineBreaks) {
  auto recs = readAll("a,b,c\r\n\"x, y\",\"he said \"\"hi\"\"\",\"line1\nline2\"\r\nlast,,\n");
  ASSERT_EQ(recs.size(), 3u);
  EXPECT_EQ(recs[1].fields, (std::vector<std::string>{"x, y", "he said \"hi\"", "line1\nline2"}));
  EXPECT_EQ(recs[1].line, 2u);
  EXPECT_EQ(recs[2].line, 4u);  // the embedded line break counts
  EXPECT_EQ(recs[2].fields, (std::vector<std::string>{"last", "", ""}));
}

// Three kinds of damage are fed in. A quote inside an unquoted field ("ba\"d"), text after a
// closing quote ("\"x\"y"), and a quote that is never closed at end of input. Each still yields a
// record, so five come back.
TEST(CsvReader, MalformedRecordsAreReportedAndDoNotSwallowTheNext) {
  std::vector<std::string> errors;
  auto recs = readAll("ok,1\nba\"d,2\n\"x\"y,3\nfine,4\n\"never closed,5\n", &errors);
  ASSERT_EQ(recs.size(), 5u);
  EXPECT_TRUE(errors[0].empty());
  EXPECT_NE(errors[1], "");
  EXPECT_NE(errors[2], "");
  // Record 3 reads cleanly with both fields intact. This shows the reader picked up at the next
  // line after each bad record instead of running on into it.
  EXPECT_TRUE(errors[3].empty());
  EXPECT_EQ(recs[3].fields, (std::vector<std::string>{"fine", "4"}));
  EXPECT_NE(errors[4].find("not closed"), std::string::npos);
}

// A trailing ".0" from a float export is dropped. Spaces around the dash of a range are removed,
// and outer spaces are trimmed. A real fraction such as "10.5" is kept, and empty input stays
// empty.
TEST(TextUtil, HadithNumbersBecomeCleanText) {
  const std::pair<const char*, const char*> cases[] = {
      {"1.0", "1"}, {"7563.0", "7563"}, {"3667-3668", "3667-3668"}, {"3667 - 3668", "3667-3668"},
      {" 93 ", "93"}, {"10.5", "10.5"}, {"", ""}};
  for (auto [in, want] : cases) EXPECT_EQ(nb::cleanHadithNumber(in), want) << in;
}

// parseArabicNumberWords reads folded number words from index 0. It returns the value and whether
// hundreds were named. Units come before tens: 6 + 40 = 46, and 2 + 20 + 100 = 122.
TEST(TextUtil, ArabicNumberWordsAsIbnHajarWritesYears) {
  struct Case {
    const char* folded;
    int value;
    bool hundreds;
  };
  // "خمس ومايتين" is 5 + 200 = 205 with hundreds. The tens word also reads with the article, as
  // 50. A string of digits such as "197" counts as already carrying its hundreds.
  const Case cases[] = {{"ست واربعين", 46, false}, {"احدي عشره", 11, false},   {"اثنتين وعشرين ومايه", 122, true},
                        {"خمس ومايتين", 205, true}, {"مايه", 100, true},        {"الخمسين", 50, false},
                        {"عشر", 10, false},         {"197", 197, true},         {"ثمان وتسعين", 98, false}};
  for (const Case& c : cases) {
    auto n = nb::parseArabicNumberWords(nb::splitSpaces(c.folded), 0);
    // ASSERT ends the test on the first phrase that fails to parse, because n is dereferenced on
    // the next lines.
    ASSERT_TRUE(n) << c.folded;
    EXPECT_EQ(n->value, c.value) << c.folded;
    EXPECT_EQ(n->hasHundreds, c.hundreds) << c.folded;
  }
  // The first word of this phrase is not a number word, so nothing is returned. The phrase is not
  // read as 20 by skipping that word.
  EXPECT_FALSE(nb::parseArabicNumberWords(nb::splitSpaces("بضع وعشرين"), 0));
}

TEST(TextUtil, MarkersAndSpaces) {
  // The ms and Page marker tokens are removed and leave double spaces behind, which collapseSpaces
  // then merges.
  EXPECT_EQ(nb::collapseSpaces(nb::stripOpenItiMarkers("قال ms012 حدثنا PageV01P077 عن")), "قال حدثنا عن");
  // The right-to-left marks, ordinary spaces, CR and LF between words all fold into a single
  // space.
  EXPECT_EQ(nb::collapseSpaces("a\u200f \u200f b\r\n c"), "a b c");
  EXPECT_TRUE(nb::hasTashkil("قَالَ"));
  EXPECT_FALSE(nb::hasTashkil("قال"));
}

// Each case lists what analyseTaqribEntry should fill. Where an optional is absent it is compared
// as "" or 0, so 0 here means no tabaqa or no death year.
TEST(Taqrib, EntriesSplitIntoNameGradeTabaqaDeathAndSigla) {
  struct Case {
    const char* text;
    const char* name;
    const char* display;
    const char* kunya;
    const char* grade;
    const char* tier;
    int tabaqa;
    int death;  // 0: none
    const char* sigla;
  };
  // First case traced. The name runs up to the grade "صدوق". The display name keeps the first
  // name, the father and the nisba, and drops the grandfather, the kunya and the residence. "من
  // العاشرة" gives tabaqa 10, and "ست وأربعين" (46, no hundreds) becomes 246. In the other cases a
  // death year without hundreds gets +100 at tabaqa 5 or 7 (120, 174). At tabaqa 1 and 2 it stays
  // as written (13, 63). At tabaqa 3 it depends on the year: 94 stays, 17 becomes 117.
  const Case cases[] = {
      {"زيد بن عمرو بن خالد الكوفي أبو علي نزيل بغداد صدوق من العاشرة مات سنة ست وأربعين خ م د",
       "زيد بن عمرو بن خالد الكوفي أبو علي نزيل بغداد", "زيد بن عمرو الكوفي", "أبو علي", "صدوق", "saduq", 10, 246,
       "خ م د"},
      // A vocalisation note inside the name is dropped; the century comes from tabaqa 5.
      {"سالم بن نوح العطار بضم المهملة وتشديد الطاء البصري ثقة ثبت من الخامسة مات سنة عشرين ع",
       "سالم بن نوح العطار البصري", "سالم بن نوح العطار", "", "ثقة ثبت", "thiqah", 5, 120, "ع"},
      {"رجل من أهل الشام مجهول من الرابعة تمييز", "رجل من أهل الشام", "رجل", "", "مجهول", "weak", 4, 0, ""},
      {"عبد الله بن فلان الهذلي مجهول الحال من السادسة د", "عبد الله بن فلان الهذلي", "عبد الله بن فلان الهذلي", "",
       "مجهول الحال", "unknown", 6, 0, "د"},
      {"خالد بن سعد مقبول من كبار الثالثة بخ", "خالد بن سعد", "خالد بن سعد", "", "مقبول", "unknown", 3, 0, "بخ"},
      // A companion of the first tabaqa without the word "صحابي": the death year needs no century.
      // His description stands in place of the grade and is not part of the name.
      {"عمرو بن فلان القرشي خليفة رسول الله صلى الله عليه وسلم مات سنة ثلاث عشرة ع", "عمرو بن فلان القرشي",
       "عمرو بن فلان القرشي", "", "خليفة رسول الله صلى الله عليه وسلم", "sahabi", 1, 13, "ع"},
      {"زيد بن فلان الأنصاري أبو سعد له ولأبيه صحبة مات سنة أربع وستين ع", "زيد بن فلان الأنصاري أبو سعد",
       "زيد بن فلان الأنصاري", "أبو سعد", "له ولأبيه صحبة", "sahabi", 1, 64, "ع"},
      // The tens named after the last alternative belong to all of them.
      {"أبو فلان الدوسي صحابي مات سنة سبع وقيل ثمان وخمسين ع", "أبو فلان الدوسي", "أبو فلان الدوسي", "أبو فلان",
       "صحابي", "sahabi", 1, 57, "ع"},
      // "من الصحابة" in the description with no grade: a companion all the same.
      {"عبد الله بن فلان بن هاشم ولد قبل الهجرة بثلاث سنين مات سنة ثمان وستين وهو أحد المكثرين من الصحابة ع",
       "عبد الله بن فلان بن هاشم", "عبد الله بن فلان", "", "ولد قبل الهجرة بثلاث سنين", "sahabi", 1, 68, "ع"},
      // The companions he met are not his tabaqa; "عبيد الله" is one name, not a name and a nisba.
      {"عبد الله بن عبيد الله بن فلان التيمي المدني أدرك ثلاثين من الصحابة ثقة فقيه من الثالثة مات سنة سبع عشرة ع",
       "عبد الله بن عبيد الله بن فلان التيمي المدني أدرك ثلاثين من الصحابة", "عبد الله بن عبيد الله التيمي", "",
       "ثقة فقيه", "thiqah", 3, 117, "ع"},
      {"عبد بغير إضافة بن حميد بن نصر الكشي بمهملة أبو محمد ثقة حافظ من الحادية عشرة مات سنة تسع وأربعين خت م ت",
       "عبد بن حميد بن نصر الكشي أبو محمد", "عبد بن حميد الكشي", "أبو محمد", "ثقة حافظ", "thiqah", 11, 249, "خت م ت"},
      {"عمرو بن فلان الهمداني أبو ميسرة الكوفي ثقة عابد مخضرم مات سنة ثلاث وستين ع", "عمرو بن فلان الهمداني أبو ميسرة الكوفي",
       "عمرو بن فلان الهمداني", "أبو ميسرة", "ثقة عابد مخضرم", "thiqah", 2, 63, "ع"},
      // At the edges of the centuries the tabaqa alone does not tell the century.
      {"عروة بن فلان الأسدي ثقة فقيه مشهور من الثالثة مات سنة أربع وتسعين ع", "عروة بن فلان الأسدي", "عروة بن فلان الأسدي",
       "", "ثقة فقيه مشهور", "thiqah", 3, 94, "ع"},
      {"عبد الله بن فلان الهمداني ثقة صاحب حديث من أهل السنة من كبار التاسعة مات سنة تسع وتسعين ع", "",
       "عبد الله بن فلان الهمداني", "", "ثقة صاحب حديث من أهل السنة", "thiqah", 9, 199, "ع"},
      {"حصين بن فلان السلمي أبو الهذيل الكوفي ثقة تغير حفظه في الآخر من الخامسة مات سنة ست وثلاثين ع وممن يقال له حصين بن فلان أيضا سبعة",
       "حصين بن فلان السلمي أبو الهذيل الكوفي", "حصين بن فلان السلمي", "أبو الهذيل", "ثقة تغير حفظه في الآخر", "thiqah", 5, 136, "ع"},
      // Born in the Prophet's lifetime and heard the great companions: not one of them, but of
      // the great Successors.
      {"عائذ الله بن فلان أبو إدريس الخولاني ولد في حياة النبي صلى الله عليه وسلم يوم حنين وسمع من كبار الصحابة ومات سنة ثمانين ع",
       "عائذ الله بن فلان أبو إدريس الخولاني", "عائذ الله بن فلان", "أبو إدريس",
       "ولد في حياة النبي صلى الله عليه وسلم يوم حنين وسمع من كبار الصحابة", "unknown", 2, 80, "ع"},
      {"محمد بن فلان بن عبيد الله بن شهاب القرشي الزهري أبو بكر الفقيه الحافظ متفق على جلالته وإتقانه وهو من رؤوس الطبقة الرابعة مات سنة خمس وعشرين ع",
       "محمد بن فلان بن عبيد الله بن شهاب القرشي الزهري أبو بكر", "محمد بن فلان القرشي", "أبو بكر",
       "الفقيه الحافظ متفق على جلالته وإتقانه", "thiqah", 4, 125, "ع"},
      // The verdict as Ibn Hajar wrote it, with the qualifier he puts after the tabaqa.
      {"عبد الله بن فلان بفتح اللام وكسر بن عقبة الحضرمي صدوق من السابعة خلط بعد احتراق كتبه مات سنة أربع وسبعين م د",
       "عبد الله بن فلان بن عقبة الحضرمي", "عبد الله بن فلان الحضرمي", "", "صدوق خلط بعد احتراق كتبه", "saduq", 7, 174,
       "م د"},
      // A descriptive opening is not a grade: the tier follows "صدوق".
      {"محمد بن فلان المطلبي إمام المغازي صدوق يدلس من صغار الخامسة مات سنة خمسين ومائة خت م 4",
       "محمد بن فلان المطلبي", "محمد بن فلان المطلبي", "", "إمام المغازي صدوق يدلس", "saduq", 5, 150, "خت م 4"},
      // Praise in the plural is a grade, and not part of the name.
      {"سعيد بن فلان المخزومي أحد العلماء الأثبات الفقهاء الكبار من كبار الثانية مات بعد التسعين ع",
       "سعيد بن فلان المخزومي", "سعيد بن فلان المخزومي", "", "أحد العلماء الأثبات الفقهاء الكبار", "thiqah", 2, 90, "ع"},
      // Companionship from Ibn Hajar's cues.
      {"سلمة بن فلان الأسلمي أبو مسلم شهد بيعة الرضوان مات سنة أربع وسبعين ع", "سلمة بن فلان الأسلمي أبو مسلم",
       "سلمة بن فلان الأسلمي", "أبو مسلم", "شهد بيعة الرضوان", "sahabi", 1, 74, "ع"},
      {"عبد الله بن فلان الأسدي أبو خبيب بالمعجمة مصغرا كان أول مولود في الإسلام بالمدينة وولي الخلافة تسع سنين إلى أن قتل سنة ثلاث وسبعين ع",
       "عبد الله بن فلان الأسدي أبو خبيب", "عبد الله بن فلان الأسدي", "أبو خبيب",
       "كان أول مولود في الإسلام بالمدينة وولي الخلافة تسع سنين", "sahabi", 1, 73, "ع"},
      // Spelling notes go as whole phrases, however they are built.
      {"عمر بن فلان بن رزاح براء ثم زاي خفيفة بن عدي القرشي ثقة من الثالثة ع", "عمر بن فلان بن رزاح بن عدي القرشي",
       "عمر بن فلان القرشي", "", "ثقة", "thiqah", 3, 0, "ع"},
      {"حريش بوزن الذي قبله لكن آخره معجمة بن فلان بصري مقبول من السادسة د", "حريش بن فلان بصري", "حريش بن فلان", "",
       "مقبول", "unknown", 6, 0, "د"},
      // A verdict reported from another critic, or worded otherwise, is the verdict and not part
      // of the name; only the usual words tell a tier.
      {"زياد بن فلان الجزري وثقه العجلي من السادسة ق", "زياد بن فلان الجزري", "زياد بن فلان الجزري", "",
       "وثقه العجلي", "unknown", 6, 0, "ق"},
      {"أبان بن فلان القرشي مولاهم وثقه الأئمة ووهم بن حزم فجهله من الخامسة مات سنة بضع عشرة خت 4",
       "أبان بن فلان القرشي مولاهم", "أبان بن فلان القرشي", "", "وثقه الأئمة ووهم بن حزم فجهله", "thiqah", 5, 0, "خت 4"},
      {"عبد الله بن فلان الهذلي ووثقه العجلي وجماعة وهو من كبار الثانية مات بعد السبعين ع", "عبد الله بن فلان الهذلي",
       "عبد الله بن فلان الهذلي", "", "ووثقه العجلي وجماعة", "unknown", 2, 70, "ع"},
      {"حفصة بنت فلان المخزومية لا تعرف من السادسة د", "حفصة بنت فلان المخزومية", "حفصة بنت فلان المخزومية", "",
       "لا تعرف", "unknown", 6, 0, "د"},
      {"عبيد بن فلان الليثي أبو عاصم المكي مجمع على ثقته مات قبل ابن عمر ع", "عبيد بن فلان الليثي أبو عاصم المكي",
       "عبيد بن فلان الليثي", "أبو عاصم", "مجمع على ثقته", "thiqah", 0, 0, "ع"},
      {"محمد بن فلان المدني كذبه أبو زرعة من الثامنة ت", "محمد بن فلان المدني", "محمد بن فلان المدني", "",
       "كذبه أبو زرعة", "weak", 8, 0, "ت"},
      // "أبي بن" is Ubayy with his father, not a kunya cut short.
      {"أبي بن فلان بن قيس الأنصاري أبو المنذر صحابي مات سنة تسع عشرة ع", "أبي بن فلان بن قيس الأنصاري أبو المنذر",
       "أبي بن فلان الأنصاري", "أبو المنذر", "صحابي", "sahabi", 1, 19, "ع"},
  };
  // Every field is checked for each case. SCOPED_TRACE puts the entry text into any failure
  // message.
  for (const Case& c : cases) {
    nb::TaqribEntry e;
    e.text = c.text;
    nb::analyseTaqribEntry(e);
    SCOPED_TRACE(c.text);
    // An empty expected name means that case does not check nameAr at all.
    if (*c.name) EXPECT_EQ(e.nameAr, c.name);
    EXPECT_EQ(e.displayNameAr, c.display);
    // value_or("") makes an absent kunya and an empty one compare the same, so these checks cannot
    // tell the two apart.
    EXPECT_EQ(e.kunyaAr.value_or(""), c.kunya);
    EXPECT_EQ(e.gradeAr.value_or(""), c.grade);
    EXPECT_EQ(e.gradeTier, c.tier);
    EXPECT_EQ(e.tabaqaRank.value_or(0), c.tabaqa);
    EXPECT_EQ(e.deathHijriNum.value_or(0), c.death);
    EXPECT_EQ(e.sigla, c.sigla);
  }
}

// Ibn Hajar's words that are not a name, wherever he puts them: a verdict worded otherwise,
// a description in its place, a companion's description, a verdict after the tabaqa, and the
// conclusions that decide the tier.
TEST(Taqrib, VerdictsApartFromTheName) {
  struct Case {
    const char* text;
    const char* name;
    const char* grade;
    const char* tier;
  };
  // Here nameAr is always checked exactly. The grade keeps the wording as written, even when it
  // comes after the tabaqa, as in "من صغار العاشرة صدوق". The tier follows the conclusion: "فسقط
  // حديثه" or "فترك" makes it weak although "صدوق" comes first. Another critic's "متروك" that is
  // then rejected leaves the tier at saduq.
  const Case cases[] = {
      {"سالم بن فلان العدوي أبو عمر المدني أحد الفقهاء السبعة وكان ثبتا عابدا من كبار الثالثة مات سنة ست ع",
       "سالم بن فلان العدوي أبو عمر المدني", "أحد الفقهاء السبعة وكان ثبتا عابدا", "thiqah"},
      {"محمد بن فلان الجعفي أبو عبد الله البخاري جبل الحفظ وإمام الدنيا في فقه الحديث من الحادية عشرة ت س",
       "محمد بن فلان الجعفي أبو عبد الله البخاري", "جبل الحفظ وإمام الدنيا في فقه الحديث", "thiqah"},
      // "كان صدوقا ... فسقط حديثه", "صدوق ... فترك": the conclusion decides.
      {"سفيان بن فلان الرؤاسي الكوفي كان صدوقا إلا أنه ابتلي بوراقه فسقط حديثه من العاشرة ت ق",
       "سفيان بن فلان الرؤاسي الكوفي", "كان صدوقا إلا أنه ابتلي بوراقه فسقط حديثه", "weak"},
      {"الليث بن فلان صدوق اختلط جدا ولم يتميز حديثه فترك من السادسة مات سنة ثمان وأربعين خت م 4",
       "الليث بن فلان", "صدوق اختلط جدا ولم يتميز حديثه فترك", "weak"},
      // Another critic's "متروك", rejected, overrides nothing.
      {"عبد المجيد بن فلان صدوق يخطىء وكان مرجئا أفرط بن حبان فقال متروك من التاسعة م 4", "عبد المجيد بن فلان",
       "صدوق يخطىء وكان مرجئا أفرط بن حبان فقال متروك", "saduq"},
      {"عبد الرحمن بن فلان أبو عثمان النهدي مشهور بكنيته مخضرم من كبار الثانية ع",
       "عبد الرحمن بن فلان أبو عثمان النهدي مشهور بكنيته", "مخضرم", "unknown"},
      {"محمد بن فلان البجلي الكوفي من صغار العاشرة صدوق مات سنة اثنتين وأربعين م د", "محمد بن فلان البجلي الكوفي", "صدوق",
       "saduq"},
      // "توفي أبوه": another's death, not the end of the entry.
      {"شعيب بن فلان الدمشقي توفي أبوه وهو حمل فسمي باسمه صدوق من الحادية عشرة س",
       "شعيب بن فلان الدمشقي توفي أبوه وهو حمل فسمي باسمه", "صدوق", "saduq"},
      {"يحيى بن فلان البجلي الرازي رمي بالوضع من الثامنة ق", "يحيى بن فلان البجلي الرازي", "رمي بالوضع", "weak"},
      // Companions: what Ibn Hajar says of them, with or without a glued "و".
      {"عمران بن فلان الخزاعي أبو نجيد أسلم عام خيبر وصحب وكان فاضلا مات سنة اثنتين وخمسين ع",
       "عمران بن فلان الخزاعي أبو نجيد", "أسلم عام خيبر وصحب وكان فاضلا", "sahabi"},
      {"خباب بن فلان التميمي أبو عبد الله من السابقين إلى الإسلام وشهد بدرا ومات سنة سبع وثلاثين ع",
       "خباب بن فلان التميمي أبو عبد الله", "من السابقين إلى الإسلام وشهد بدرا", "sahabi"},
      {"سلمان الفارسي أبو عبد الله أصله من أصبهان أول مشاهده الخندق مات سنة أربع وثلاثين ع", "سلمان الفارسي أبو عبد الله",
       "أصله من أصبهان أول مشاهده الخندق", "sahabi"},
      {"أم سليم بنت فلان الأنصارية والدة أنس بن مالك اشتهرت بكنيتها وكانت من الصحابيات الفاضلات ماتت في خلافة عثمان خ م",
       "أم سليم بنت فلان الأنصارية والدة أنس بن مالك", "اشتهرت بكنيتها وكانت من الصحابيات الفاضلات", "sahabi"},
      {"الربيع بنت فلان الأنصارية النجارية من صغار الصحابة ع", "الربيع بنت فلان الأنصارية النجارية", "من صغار الصحابة",
       "sahabi"},
      // An opener right after a word that carries the name on is the name ("بن شقيق").
      {"عبد الله بن شقيق العقيلي ثقة فيه نصب من الثالثة مات سنة ثمان ومائة بخ م 4", "عبد الله بن شقيق العقيلي",
       "ثقة فيه نصب", "thiqah"},
      // Nothing said: no verdict, and none made up.
      {"محمد بن فلان أبو الحسن الكسائي المروزي نزيل بغداد ثم مكة من العاشرة مات سنة ست وعشرين خ",
       "محمد بن فلان أبو الحسن الكسائي المروزي نزيل بغداد ثم مكة", "", "unknown"},
  };
  // Only the name, the grade and the tier are compared in this table. The other fields are covered
  // by the table above.
  for (const Case& c : cases) {
    nb::TaqribEntry e;
    e.text = c.text;
    nb::analyseTaqribEntry(e);
    SCOPED_TRACE(c.text);
    EXPECT_EQ(e.nameAr, c.name);
    EXPECT_EQ(e.gradeAr.value_or(""), c.grade);
    EXPECT_EQ(e.gradeTier, c.tier);
  }
}

// The table of verdict words is checked when it is read: a row that could never match, or
// that the rules could not use, stops the build with its line.
TEST(Taqrib, VerdictTableRefusesBadRows) {
  // The built-in table has more than 50 grade phrases. The sample shows the accepted layout:
  // tab-separated kind, phrase and tier, with "#" lines and blank lines ignored.
  EXPECT_GT(nb::verdictWords().grades.size(), 50u);
  EXPECT_NO_THROW(nb::parseVerdictWords("# note\n\ngrade\tثقه\tthiqah\nopener\tوثقه\n", "t.tsv"));
  const std::pair<const char*, const char*> bad[] = {
      {"grade\tثقة\tthiqah\n", "t.tsv:1: phrase not in folded form"},
      {"grade\tثقه\tthiqah\ngrade\tثقه\tthiqah\n", "t.tsv:2: repeated row"},
      {"grade\tثقه\n", "t.tsv:1: this kind needs a tier"},
      {"opener\tوثقه\tweak\ngrade\tثقه\tthiqah\n", "t.tsv:1: this kind takes no tier"},
      {"grade\tثقه\tstrong\n", "t.tsv:1: unknown tier"},
      {"grades\tثقه\tthiqah\n", "t.tsv:1: unknown kind"},
      {"notdeath\tابوه قبله\ngrade\tثقه\tthiqah\n", "t.tsv:1: this kind is one word"},
      {"opener\tوثقه\n", "t.tsv: no grade phrases"},
  };
  for (auto [text, message] : bad) {
    try {
      nb::parseVerdictWords(text, "t.tsv");
      ADD_FAILURE() << "accepted: " << text;
    } catch (const std::runtime_error& e) {
      // rfind(message, 0) == 0 checks that the message starts with the expected text, so extra
      // detail after it is allowed.
      EXPECT_EQ(std::string(e.what()).rfind(message, 0), 0u) << e.what();
    }
  }
}

// al-Kashif's entries in its own layout (written here): the name, "عن" and the teachers,
// "وعنه" and the students, al-Dhahabi's words wherever he puts them, the death in digits and
// the sigla; a page break inside an entry and a cross reference between entries.
TEST(Kashif, EntriesSplitIntoNameTeachersStudentsWordsDeathAndSigla) {
  // "###" lines open entries, "#" lines carry text and "~~" lines continue it. The entry with "$$$
  // *" and "[= 3]" is a cross reference, and the "$$" entry is a woman's. Entry 2 is split across
  // lines and has a page marker between "وعنه" and the first student.
  const std::string text =
      "# الكاشف\n"
      "### $ 1 -\n"
      "# أحمد بن فلان الموصلي أبو علي، عن شريك، وحماد بن زيد، وطبقتهما، وعنه أبو داود، والبغوي، وخلق، وثق، مات. 236 د.\n"
      "### $ 2 -\n"
      "# أحمد بن فلان المصري، الحافظ، سمع ابن عيينة،\n"
      "~~وابن وهب، وعنه PageV01P195\n"
      "# البخاري، وأبو داود، كتب عن ابن وهب خمسين ألف حديث، قال صالح جزرة: كان رجلا جامعا،\n"
      "~~مات 248. قلت: هو ثبت في الحديث. خ د.\n"
      "### $$$ * -\n"
      "# أحمد بن فلان، هو غيره. [= 3]\n"
      "### $$ 6943 -\n"
      "# آمنة بنت فلان، عن عائشة، وعنها ابنها. د ت.\n";
  std::ostringstream out;
  nb::BuildReport report(out);
  const auto entries = nb::parseKashif(text, "kashif.txt", report);
  // Four heads give three entries. The cross reference is not returned as an entry.
  ASSERT_EQ(entries.size(), 3u);
  const auto& a = entries[0];
  EXPECT_EQ(a.number, 1);
  EXPECT_EQ(a.nameAr, "أحمد بن فلان الموصلي أبو علي");
  // The collective words that close each list ("وطبقتهما", "وخلق") are not names and are left out,
  // so each list has two members.
  EXPECT_EQ(a.teachers, (std::vector<std::string>{"شريك", "حماد بن زيد"}));
  EXPECT_EQ(a.students, (std::vector<std::string>{"أبو داود", "البغوي"}));
  EXPECT_EQ(a.verdictAr.value_or(""), "وثق");
  // The death year comes from the digits after "مات", and the sigla are the letters at the very
  // end.
  EXPECT_EQ(a.deathHijri.value_or(0), 236);
  EXPECT_EQ(a.sigla, "د");
  const auto& b = entries[1];
  // "الحافظ" comes before "سمع", which opens the teachers just as "عن" does, so it stays in the
  // name. The line break and the page marker do not split the student list.
  EXPECT_EQ(b.nameAr, "أحمد بن فلان المصري، الحافظ");
  EXPECT_EQ(b.teachers, (std::vector<std::string>{"ابن عيينة", "ابن وهب"}));
  EXPECT_EQ(b.students, (std::vector<std::string>{"البخاري", "أبو داود"}));
  // The verdict collects the comments after the students and the "قلت" remark after the death.
  // "مات 248" is taken out as the death year.
  EXPECT_EQ(b.verdictAr.value_or(""), "كتب عن ابن وهب خمسين ألف حديث، قال صالح جزرة: كان رجلا جامعا، قلت: هو ثبت في الحديث");
  EXPECT_EQ(b.deathHijri.value_or(0), 248);
  EXPECT_EQ(b.sigla, "خ د");
  EXPECT_TRUE(entries[2].female);
  EXPECT_EQ(entries[2].students, (std::vector<std::string>{"ابنها"}));
  // An entry with no such words gets no verdict at all, rather than an empty one.
  EXPECT_FALSE(entries[2].verdictAr);
}

// The match to the Taqrib: the nasab as far as al-Kashif gives it, then the sigla and the death
// year; books that share no siglum, or deaths years apart, rule a man out; a tie matches nobody.
TEST(Kashif, EntriesMatchTheTaqribByNameSiglaAndDeath) {
  // Builds a KashifEntry with only the fields the matcher reads.
  auto entry = [](int n, const char* name, const char* sigla, std::optional<int> death) {
    nb::KashifEntry e;
    e.number = n;
    e.nameAr = name;
    e.sigla = sigla;
    e.deathHijri = death;
    return e;
  };
  // The expected outcomes are as follows. Entry 1 agrees with 148 on everything. Entry 2 can only
  // be 149, because 148's sigla share no siglum with "س". Entry 3's nasab is the start of 2485's
  // longer name. Entry 4 fits 2486 and 2487 equally, which is a tie. Entry 5 died 60 years apart
  // from 5100.
  const std::vector<nb::KashifEntry> kashif = {
      entry(1, "أحمد بن صالح أبو جعفر بن الطبري، المصري", "خ د", 248),  // both agree
      entry(2, "أحمد بن صالح", "س", std::nullopt),                      // the other Ahmad b. Salih
      entry(3, "سعيد بن محمد بن جبير", "د س", std::nullopt),            // name and sigla
      entry(4, "سعيد بن محمد", "ق", std::nullopt),                      // two namesakes, nothing decides
      entry(5, "عمرو بن فلان", "خ", 150),                               // died decades apart
  };
  const std::vector<nb::KashifCandidate> taqrib = {
      {148, "أحمد بن صالح المصري أبو جعفر بن الطبري", "خ د", 248, 0},
      {149, "أحمد بن صالح المكي", "س", std::nullopt, 1},
      {2485, "سعيد بن محمد بن جبير بن مطعم النوفلي", "د س", std::nullopt, 2},
      {2486, "سعيد بن محمد الثقفي", "ق", std::nullopt, 3},
      {2487, "سعيد بن محمد الجرمي", "ق", std::nullopt, 4},
      {5100, "عمرو بن فلان البصري", "خ", 210, 5},
  };
  const auto matches = nb::matchKashif(kashif, taqrib);
  std::map<int, std::pair<std::int64_t, std::string>> got;
  // m.entry is an index into kashif and is used here to look up the entry number. got maps that
  // number to the narrator id and the matching basis as text.
  for (const auto& m : matches) got[kashif[m.entry].number] = {m.narratorId, nb::kashifMatchBasisName(m.basis)};
  EXPECT_EQ(got.size(), 3u);
  EXPECT_EQ(got[1], std::make_pair(std::int64_t{148}, std::string("name, sigla and death year")));
  EXPECT_EQ(got[2], std::make_pair(std::int64_t{149}, std::string("name and sigla")));
  EXPECT_EQ(got[3], std::make_pair(std::int64_t{2485}, std::string("name and sigla")));
  // count is used here because got[4] would insert an empty pair and change the map.
  EXPECT_FALSE(got.count(4));
  EXPECT_FALSE(got.count(5));
}

// "X روى عن Y" from al-Kashif, either way round, by any name the man goes by.
TEST(Kashif, IndexTellsWhoReportsFromWhom) {
  // addNames registers each id's folded names. addLinks adds one entry's teachers and then its
  // students. reportsFrom(a, b) asks whether a reports from b.
  nb::KashifIndex index;
  index.addNames(100, {"سفيان بن عيينه بن ابي عمران", "بن عيينه"});
  index.addNames(200, {"الحميدي", "عبد الله بن الزبير الحميدي"});
  index.addNames(300, {"حماد بن زيد بن درهم الازدي"});
  index.addLinks(200, {"ابن عيينه"}, {});
  index.addLinks(300, {}, {"عبد الله بن الزبير"});
  // The teacher is written "ابن عيينه" but 100 is registered as "بن عيينه", and the test still
  // expects a match.
  EXPECT_TRUE(index.reportsFrom(200, 100));   // al-Humaydi's entry names Ibn 'Uyayna
  EXPECT_FALSE(index.reportsFrom(100, 200));  // not the other way
  // Hammad's student "عبد الله بن الزبير" is a shorter form of a name registered for 200. Being
  // named as a student makes 200 report from 300.
  EXPECT_TRUE(index.reportsFrom(200, 300));   // Hammad's entry names al-Humaydi among his students
  EXPECT_FALSE(index.reportsFrom(100, 300));
}

// Every word list and name table is compared with folded text: an entry in another form
// ("ممالة" for "مماله", "الأثبات" for "الاثبات") could never match.
TEST(Vocabulary, EveryEntryIsInFoldedForm) {
  // foldedEntries yields pairs of list name and entry. Each entry must be non-empty and unchanged
  // by normalizeArabic, which makes folding it a no-op.
  const auto entries = nb::vocab::foldedEntries();
  ASSERT_GT(entries.size(), 700u);
  for (const auto& [list, entry] : entries) {
    SCOPED_TRACE(list);
    EXPECT_FALSE(entry.empty());
    EXPECT_EQ(nurvel::normalizeArabic(entry), entry);
  }
  EXPECT_NO_THROW(nb::vocab::requireFolded());
}

TEST(Vocabulary, ListsFindTheirEntries) {
  // contains compares exactly, so only the folded spelling is found. The two sigla lists differ on
  // "تمييز".
  EXPECT_TRUE(nb::vocab::noteVocabulary().contains("مماله"));
  EXPECT_FALSE(nb::vocab::noteVocabulary().contains("ممالة"));
  EXPECT_TRUE(nb::vocab::joinWords().contains("كلاهما"));
  EXPECT_TRUE(nb::vocab::taqribSigla().contains("خت"));
  EXPECT_FALSE(nb::vocab::taqribSigla().contains("تمييز"));
  EXPECT_TRUE(nb::vocab::tahdhibSigla().contains("تمييز"));
}

// The name after "المعروف بـ" / "يعرف بـ" is taken whole, and only when it is a name.
TEST(Taqrib, KnownNameFromIbnHajarsWords) {
  // The name after "المعروف ب" is taken whether the "ب" is glued on or spaced off. With "بابن"
  // only the "ب" is removed. The last three cases get no known name: one uses "المشهور ب", and two
  // use "ويعرف ب" followed by a place or a full nasab.
  const std::pair<const char*, const char*> cases[] = {
      {"كعب بن فلان الحميري أبو إسحاق المعروف بكعب الأحبار ثقة من الثانية ع", "كعب الأحبار"},
      {"ربيعة بن فلان التيمي المعروف ب ربيعة الرأي ثقة فقيه من الخامسة ع", "ربيعة الرأي"},
      {"عبد الله بن فلان بن أبي بكر المعروف بابن أبي عتيق صدوق من الثالثة خ", "ابن أبي عتيق"},
      {"محمد بن فلان البصري المعروف بغندر ثقة من التاسعة ع", "غندر"},
      {"إياس بن فلان المزني القاضي المشهور بالذكاء ثقة من الخامسة خت م", ""},
      {"أحمد بن فلان الطريثيثي ويعرف بدار أم سلمة ثقة حافظ من الحادية عشرة س", ""},
      {"أيوب بن فلان الأنصاري ويعرف بأيوب بن فلان بن أبي أيوب فيه لين من الرابعة م", ""},
  };
  for (auto [text, known] : cases) {
    nb::TaqribEntry e;
    e.text = text;
    nb::analyseTaqribEntry(e);
    EXPECT_EQ(e.shuhraAr.value_or(""), known) << text;
  }
}

// A stage writes all or nothing: rows written in a transaction that is left by an exception
// are gone, committed ones stay, and a nested one rolls back alone.
TEST(SqliteLayer, TransactionRollsBackOnError) {
  // ":memory:" gives a private database that disappears with db.
  nb::SqliteDb db(":memory:");
  db.exec("CREATE TABLE t (v INTEGER)");
  // Each call prepares a fresh statement, and one step reads the single row of COUNT(*).
  auto count = [&] {
    nb::SqliteStmt s(db.handle(), "SELECT COUNT(*) FROM t");
    s.step();
    return s.columnInt(0);
  };
  // The transaction is left through the exception without commit, so the inserted row must not
  // survive.
  EXPECT_THROW(
      {
        nb::SqliteTransaction tx(db.handle(), "failing");
        db.exec("INSERT INTO t VALUES (1)");
        throw std::runtime_error("source file unreadable");
      },
      std::runtime_error);
  EXPECT_EQ(count(), 0);
  {
    // The inner transaction is left by an exception, which drops row 3 only. The outer one is then
    // committed explicitly and keeps row 2, so the count is 1.
    nb::SqliteTransaction outer(db.handle(), "outer");
    db.exec("INSERT INTO t VALUES (2)");
    try {
      nb::SqliteTransaction inner(db.handle(), "inner");
      db.exec("INSERT INTO t VALUES (3)");
      throw std::runtime_error("bad row");
    } catch (const std::runtime_error&) {
    }
    // Without this commit the outer scope would end like the first block, and the first block
    // keeps nothing.
    outer.commit();
  }
  EXPECT_EQ(count(), 1);
}

// "مجهول" alone is weak, while "مجهول الحال" and "مستور" are unknown. "يقال له صحبة" is only a
// report of companionship and stays unknown. A feminine "صحابية" followed by more words is still
// sahabi. Empty input gives unknown.
TEST(Taqrib, GradeTierMapping) {
  const std::pair<const char*, const char*> cases[] = {
      {"صحابي", "sahabi"},      {"صحابية لها حديث", "sahabi"}, {"ثقة ثبت", "thiqah"},
      {"ثقة حافظ فقيه", "thiqah"}, {"صدوق يهم", "saduq"},        {"لا بأس به", "saduq"},
      {"ضعيف", "weak"},         {"متروك", "weak"},            {"منكر الحديث", "weak"},
      {"مجهول", "weak"},        {"مجهول الحال", "unknown"},    {"مقبول", "unknown"},
      {"مستور", "unknown"},     {"يقال له صحبة", "unknown"},   {"", "unknown"}};
  for (auto [grade, tier] : cases) EXPECT_EQ(nb::gradeTierFor(grade), tier) << grade;
}

// The META header and the "### |" letter heading are not entries. Entry 1's "~~" continuation
// completes "من العاشرة", which gives 46 + 200 = 246. The ms and Page markers are removed so that
// only "خ" remains as sigla. "$$$" opens an alias, and "$$" marks a woman.
TEST(Taqrib, FileHeadsContinuationsAliasesAndMalformedHeads) {
  const std::string text =
      "#META#Header#End#\n"
      "### | ( حرف الألف\n"
      "### $ 1 زيد بن عمرو الكوفي صدوق من\n"
      "~~العاشرة ms001 مات سنة ست وأربعين خ PageV01P010\n"
      "### $$$ أبو زيد هو زيد بن عمرو\n"
      "### $ رجل بلا رقم\n"
      "~~ثقة\n"
      "### $$ 8600 هند بنت فلان صحابية د\n";
  std::ostringstream out;
  nb::BuildReport report(out);
  nb::TaqribFile f = nb::parseTaqrib(text, "taqrib.txt", report);
  ASSERT_EQ(f.entries.size(), 2u);
  EXPECT_EQ(f.entries[0].number, 1);
  EXPECT_EQ(f.entries[0].deathHijriNum.value_or(0), 246);
  EXPECT_EQ(f.entries[0].sigla, "خ");
  EXPECT_FALSE(f.entries[0].female);
  EXPECT_EQ(f.entries[1].number, 8600);
  EXPECT_TRUE(f.entries[1].female);
  EXPECT_EQ(f.entries[1].gradeTier, "sahabi");
  ASSERT_EQ(f.aliases.size(), 1u);
  EXPECT_EQ(report.skippedCount(), 1u);
  EXPECT_NE(out.str().find("taqrib.txt:6"), std::string::npos);
}

TEST(LkCorpus, RowsBecomeHadithsAndBadRowsAreReportedWithTheirLine) {
  const std::string text =
      "Chapter_Number,Chapter_English,Chapter_Arabic,Section_Number,Section_English,Section_Arabic,Hadith_number,"
      "English_Hadith,English_Isnad,English_Matn,Arabic_Hadith,Arabic_Isnad,Arabic_Matn,Arabic_Comment,English_Grade,"
      "Arabic_Grade\n"
      "3.0,Knowledge,كتاب العلم,1.0,x,باب,59.0,e,e,e,\"حَدَّثَنَا فُلاَنٌ، قَالَ\",\"حَدَّثَنَا فُلاَنٌ،\",\"قَالَ:\n"
      "سطر ثان\",nan,Sahih,صحيح\n"
      "3.0,Knowledge,كتاب العلم,nan,nan,nan,60 - 61,e,e,e,x,\"حَدَّثَنَا آخَرُ بِهَذَا الإِسْنَادِ\",nan,nan,Sahih,صحيح\n"
      "3.0,Knowledge,كتاب العلم,nan,nan,nan,nan,e,e,e,x,a,b,nan,Sahih,صحيح\n"
      "3.0,Knowledge,كتاب العلم,nan,nan,nan,62,e,e,e,x,nan,nan,nan,Sahih,صحيح\n"
      "3.0,Knowledge,كتاب العلم,too,few\n";
  std::ostringstream out;
  nb::BuildReport report(out);
  nb::LkBook b = nb::parseLkBookCsv(text, "Bukhari/Chapter3.csv", report);
  // The book number and title come from the Chapter columns: "3.0" becomes 3.
  EXPECT_EQ(b.number, 3);
  EXPECT_EQ(b.titleAr, "كتاب العلم");
  ASSERT_EQ(b.hadiths.size(), 2u);
  EXPECT_EQ(b.hadiths[0].number, "59");
  // The line break inside the quoted Arabic_Matn becomes a single space.
  EXPECT_EQ(b.hadiths[0].matn, "قَالَ: سطر ثان");
  EXPECT_EQ(b.hadiths[1].number, "60-61");
  EXPECT_EQ(b.hadiths[1].matn, "");  // a follow-up chain keeps its row
  EXPECT_EQ(report.skippedCount(), 3u);
  EXPECT_NE(out.str().find("Bukhari/Chapter3.csv:5"), std::string::npos);
  EXPECT_NE(out.str().find("Bukhari/Chapter3.csv:7"), std::string::npos);
}

// splitRiyadHadith separates the lead-in before the speech verb, the matn from that verb on, and
// the citation after the quotation without its final period. In the last case there is no lead-in,
// so the matn starts at the ordinal word and there is no citation.
TEST(Riyad, HadithSplitsIntoLeadInMatnAndCitation) {
  struct Case {
    const char* text;
    const char* sanad;
    const char* matnStart;
    const char* citation;
  };
  const Case cases[] = {
      {"وعن أبي هريرة - رضي الله عنه - قَالَ: قَالَ رسول الله: «الدين النصيحة». رواه مسلم.", "وعن أبي هريرة - رضي الله عنه",
       "قَالَ:", "رواه مسلم"},
      {"وعن عائشة رضي الله عنها، قالت: «كلام». مُتَّفَقٌ عَلَيهِ. هذَا لَفْظُ البخاري.\nوَمَعناهُ: شرح.",
       "وعن عائشة رضي الله عنها", "قالت:", "مُتَّفَقٌ عَلَيهِ. هذَا لَفْظُ البخاري"},
      // A second version introduced by "ورواه" stays in the text; the citation is the first.
      {"وعن جابر رضي الله عنه، قال: «أ». رواه مسلم.\nورواه البخاري عن أنس قال: «ب».", "وعن جابر رضي الله عنه", "قال:",
       "رواه مسلم"},
      {"السادس: عن فلان قال: «نص»", "", "السادس:", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    nb::RiyadParts p = nb::splitRiyadHadith(c.text);
    EXPECT_EQ(p.sanad, c.sanad);
    EXPECT_TRUE(nb::startsWith(p.matn, c.matnStart)) << p.matn;
    EXPECT_EQ(p.citation.value_or(""), c.citation);
    // Every case also checks that the citation is removed from the matn and not left in it.
    EXPECT_EQ(p.matn.find("رواه مسلم"), std::string::npos);
  }
  // A second version that starts with "ورواه" on a new line stays in the matn.
  nb::RiyadParts p = nb::splitRiyadHadith(cases[2].text);
  EXPECT_NE(p.matn.find("ورواه البخاري"), std::string::npos);
}

TEST(Riyad, BukhariNumbersOnlyFromTheSahih) {
  // Only the parenthesised number after Bukhari's volume/page is taken, and Muslim's "(2884)" is
  // ignored. When another work is named after البخاري, nothing is taken. A vocalised spelling
  // still counts, and both references joined by "و" are returned in order.
  EXPECT_EQ(nb::bukhariNumbersFromFootnotes("(2) أخرجه: البخاري 3/ 86 (2118)، ومسلم 8/ 168 (2884)."),
            (std::vector<std::string>{"2118"}));
  EXPECT_EQ(nb::bukhariNumbersFromFootnotes("(1) أخرجه: البخاري في الأدب المفرد (123)، والترمذي (55)."),
            std::vector<std::string>{});
  EXPECT_EQ(nb::bukhariNumbersFromFootnotes("(1) أخرجه: مسلم 1/ 2 (3).\nوأخرجه: البُخَارِيّ 4/ 31 (2838) و5/ 2 (2839)"),
            (std::vector<std::string>{"2838", "2839"}));
  EXPECT_TRUE(nb::footnotesCiteMuslim("(1) أخرجه: مسلم 8/ 11 (2564)"));
  EXPECT_FALSE(nb::footnotesCiteMuslim("(1) أخرجه: البخاري 1/ 2 (1)"));
}

TEST(Riyad, FahlTextDropsFootnotesMarkersPageMarksAndBabVerses) {
  // Red numbered spans open items, and items made of a bab title give no hadith. The verse lines
  // under a title are dropped. The footnote block, from footnote-hr to its closing span, is moved
  // out with its "(1)" and "(2)" markers. The page lines "*1*9*", "##COM##", "=====" and "#### NEW
  // PAGE ####" are removed, and so is the "[ص: 10]" span.
  const std::string text =
      "<span class=\"red\">1 - </span>front matter, not a hadith\n"
      "<span class=\"red\">1 - </span><span class=\"title\">باب الصبر</span>\n"
      "قَالَ اللهُ تَعَالَى: {آية}\n"
      "<span class=\"red\">1 - </span>وعن أنس - رضي الله عنه - قال: «نص (1) أول\n"
      "<span class=\"footnote-hr\"> </span><span class=\"footnote\">\n"
      "(1) شرح فيه <span class=\"red\">...</span> بقية.\n"
      "(2) أخرجه: البخاري 1/ 2 (7).</span>\n"
      "*1*9*\n"
      "##COM## الحديث: 1\n"
      "=====\n"
      "#### NEW PAGE ####\n"
      "يتم <span class=\"title\">[ص: 10]</span> هنا». متفق عليه. (2)\n"
      "<span class=\"red\">3 - </span>رقم خارج التسلسل\n"
      "<span class=\"red\">2 - </span><span class=\"title\">باب الحياء</span>\n"
      "{آية أخرى}\n"
      "<span class=\"red\">2 - </span>وعن عائشة رضي الله عنها قالت: «ثان».\n";
  std::ostringstream out;
  nb::BuildReport report(out);
  auto hs = nb::parseFahlRiyad(text, "fahl.txt", report);
  ASSERT_EQ(hs.size(), 2u);
  // The hadith's text continues across the page break and is joined with a newline.
  EXPECT_EQ(hs[0].text, "وعن أنس - رضي الله عنه - قال: «نص أول\nيتم هنا». متفق عليه.");
  EXPECT_EQ(nb::bukhariNumbersFromFootnotes(hs[0].footnotes), std::vector<std::string>{"7"});
  EXPECT_EQ(hs[1].text, "وعن عائشة رضي الله عنها قالت: «ثان».");
  // One item among the red-numbered ones is reported as skipped.
  EXPECT_EQ(report.skippedCount(), 1u);
}

TEST(Riyad, KitabStartsAreCheckedAgainstTheVocalisedText) {
  // A "### |" heading opens a kitab, and the first one is the author's introduction. "1/4-"
  // carries two numbers, and the second, 4, is what parseRiyadKitabs records as firstNumber.
  const std::string tagged =
      "### | [مقدمة المؤلف]\n"
      "### || 1- باب\n"
      "### ||| 1/1- \n# وعن عمر قال الاعمال بالنيات\n"
      "### ||| 2/2- \n# وعن انس قال يسروا ولا تعسروا\n"
      "### | كتاب الأدب\n"
      "### ||| 1/4- \n# وعن ابي هريرة ان رسول الله قال الحياء من الايمان\n";
  std::ostringstream out;
  nb::BuildReport report(out);
  auto kitabs = nb::parseRiyadKitabs(tagged, "tagged.txt", report);
  ASSERT_EQ(kitabs.size(), 2u);
  EXPECT_EQ(kitabs[1].titleAr, "كتاب الأدب");
  EXPECT_EQ(kitabs[1].firstNumber, 4);  // as typed
  std::vector<nb::FahlHadith> fahl(4);
  fahl[0].text = "وعن عمر قال الأعمال بالنيات";
  fahl[1].text = "وعن أنس قال يسروا ولا تعسروا";
  fahl[2].text = "وعن أبي هريرة أن رسول الله قال الحياء من الإيمان";
  fahl[3].text = "وعن غيره قال كلام آخر";
  // alignRiyadKitabs compares the first hadith of each kitab with the vocalised texts despite
  // hamza spellings such as "ابي" and "أبي". It finds that fahl[2], hadith 3 counting from 1,
  // matches, so firstNumber goes from 4 to 3.
  nb::alignRiyadKitabs(kitabs, fahl, "tagged.txt", report);
  EXPECT_EQ(kitabs[0].firstNumber, 1);
  EXPECT_EQ(kitabs[1].firstNumber, 3);
}

TEST(Lexicons, NihayaTakesOnlyRootTitlesAsHeadwords) {
  // "حرف" and "باب" titles are not headwords, even in parentheses. A parenthesised root title
  // opens an entry. A title without parentheses ("إبِلٍٍ م") is treated as text of the current
  // entry.
  const std::string text =
      "<span class=\"title\">حرف الهمزة</span>\n"
      "<span class=\"title\">بَابُ الْهَمْزَةِ مَعَ الْبَاءِ</span>\n"
      "<span class=\"title\">(أَبَدَ)</span>\n"
      "فِيهِ «أَوَابِدُ» الوحش «1» .\n"
      "<span class=\"footnote-hr\"> </span><span class=\"footnote\">\n"
      "(1) حاشية <span class=\"red\">x</span> طويلة.</span>\n"
      "*1*13*\n"
      "=====\n"
      "<span class=\"title\">إبِلٍٍ م</span> تتمة\n"
      "<span class=\"title\">(بَابُ الْهَمْزَةِ مَعَ التَّاءِ)</span>\n"
      "<span class=\"title\">(وَجَدَ)</span>\n"
      "<span class=\"title\">(بَرَقَ)</span>\n";
  std::ostringstream out;
  nb::BuildReport report(out);
  auto es = nb::parseNihaya(text, "nihaya.txt", report);
  ASSERT_EQ(es.size(), 1u);
  // rootAr is the headword without vowel marks, and letterAr is its first letter.
  EXPECT_EQ(es[0].headwordAr, "أَبَدَ");
  EXPECT_EQ(es[0].rootAr, "أبد");
  EXPECT_EQ(es[0].letterAr, "أ");
  // The footnote reference "«1»" is removed but the space before "." is kept. The footnote block
  // and page marks are dropped, and the untitled line joins with a newline.
  EXPECT_EQ(es[0].definitionAr, "فِيهِ «أَوَابِدُ» الوحش .\nإبِلٍٍ م تتمة");
  // The last two root titles are followed by nothing, so each is skipped and reported.
  EXPECT_EQ(report.skippedCount(), 2u);  // two roots without definition
}

TEST(Lexicons, EditorsMarksAndBrokenQuotationsAreCleaned) {
  // al-Mughith: footnote references, and "#" after a page marker, which opens a paragraph
  // only when " - " follows.
  const std::string mughith =
      "### ||| AUTO (أبل)\n"
      "# * أبيل الأبيلين عيسى ابن مريما * (¬4) PageV01P017 # - في بعض أحاديث الاستسقاء: \"فألف (¬1) الله\".\n"
      "# فإنى لما طالعت كتاب الغريبين لأبي عبيد PageV01P003 # الهروى، (¬12)\n";
  std::ostringstream out;
  nb::BuildReport report(out);
  auto m = nb::parseMughith(mughith, "mughith.txt", report);
  ASSERT_EQ(m.size(), 1u);
  EXPECT_EQ(m[0].definitionAr,
            "* أبيل الأبيلين عيسى ابن مريما *\nفي بعض أحاديث الاستسقاء: \"فألف الله\".\n"
            "فإنى لما طالعت كتاب الغريبين لأبي عبيد الهروى،");
  // al-Nihaya: a closing guillemet that the export put at the head of the next line.
  const std::string nihaya =
      "<span class=\"title\">(بَسَقَ)</span>\n"
      "فِي حَدِيثِ قطْبة «حتى قرأ وَالنَّخْلَ باسِقاتٍ\n"
      "» البَاسِق: المُرْتَفع.\n"
      "»\n"
      "وَمِنْهُ «بَوَاسِقَهَا» أَيْ فروعها.\n";
  auto n = nb::parseNihaya(nihaya, "nihaya.txt", report);
  ASSERT_EQ(n.size(), 1u);
  EXPECT_EQ(n[0].definitionAr, "فِي حَدِيثِ قطْبة «حتى قرأ وَالنَّخْلَ باسِقاتٍ» البَاسِق: المُرْتَفع.\n"
                               "وَمِنْهُ «بَوَاسِقَهَا» أَيْ فروعها.");
}

TEST(Lexicons, MughithEntriesAndLetters) {
  // A "### ||| AUTO (root)" head opens an entry, and the leading " - " of its first line is
  // dropped. A "~~" line continues with a space, and a new "#" line starts a paragraph with a
  // newline. The head with no parenthesised root is skipped and counted.
  const std::string text =
      "#META#Header#End#\n"
      "### | AUTO كتاب الهمزة\n"
      "### ||| AUTO (أبر)\n"
      "#  - في حديث: نص ms001\n"
      "~~تتمة PageV01P002\n"
      "# فقرة ثانية\n"
      "### ||| AUTO عنوان بلا جذر\n"
      "### ||| AUTO (وجد)\n"
      "# شرح\n";
  std::ostringstream out;
  nb::BuildReport report(out);
  auto es = nb::parseMughith(text, "mughith.txt", report);
  ASSERT_EQ(es.size(), 2u);
  EXPECT_EQ(es[0].definitionAr, "في حديث: نص تتمة\nفقرة ثانية");
  // The letter comes from the root itself, since no heading for that letter appears in the text.
  EXPECT_EQ(es[1].letterAr, "و");
  EXPECT_EQ(es[1].definitionAr, "شرح");
  EXPECT_EQ(report.skippedCount(), 1u);
  // Hamza forms such as "إ", "آ" and "ء" all give "أ", and vowel marks are ignored. Text with no
  // Arabic letter gives an empty letter.
  const std::pair<const char*, const char*> letters[] = {
      {"إبل", "أ"}, {"آدم", "أ"}, {"ءوب", "أ"}, {"بَرَرَ", "ب"}, {"يمن", "ي"}, {"x", ""}};
  for (auto [root, letter] : letters) EXPECT_EQ(nb::canonicalLetterOf(root), letter) << root;
}
