// The printed editions (OpenITI layout) and what the build takes from them: the number each
// report holds, reports no other source has, and the babs.
#include <gtest/gtest.h>

#include <sstream>

#include "build_report.h"
#include "printed_edition.h"
#include "printed_sweep.h"

namespace nb = nurvel::builder;

namespace {

// Each text is a whole report, chain and words together, so a row holding one can be matched to a
// printed report by its text, whatever number the row carries.
const std::string kFaith = "حدثنا عبيد الله بن موسى قال أخبرنا حنظلة عن عكرمة بن خالد عن ابن عمر قال قال رسول الله بني الإسلام على خمس شهادة أن لا إله إلا الله";
const std::string kModesty = "حدثنا عبد الله بن يوسف أخبرنا مالك عن ابن شهاب عن سالم عن أبيه أن رسول الله مر على رجل من الأنصار وهو يعظ أخاه في الحياء فقال دعه فإن الحياء من الإيمان";
const std::string kAnger = "حدثني يحيى بن يوسف أخبرنا أبو بكر عن أبي حصين عن أبي صالح عن أبي هريرة أن رجلا قال للنبي أوصني قال لا تغضب فردد مرارا قال لا تغضب";
const std::string kWash = "حدثنا عبدان أخبرنا عبد الله أخبرنا هشام بن عروة عن أبيه عن عائشة قالت كان رسول الله إذا اغتسل من الجنابة غسل يديه وتوضأ وضوءه للصلاة";
const std::string kNight = "حدثنا موسى بن إسماعيل حدثنا همام عن قتادة عن أنس أن النبي كان يطوف على نسائه في الليلة الواحدة وله يومئذ تسع نسوة";
const std::string kSea = "حدثنا قتيبة حدثنا مالك عن صفوان بن سليم عن سعيد بن سلمة عن المغيرة بن أبي بردة أنه سمع أبا هريرة يقول سأل رجل رسول الله فقال إنا نركب البحر فقال هو الطهور ماؤه الحل ميتته";
// A follow-up that is a chain alone: it carries no printed report's words.
const std::string kChainAlone = "حدثنا محمد بن بشار حدثنا يحيى بن سعيد عن سفيان بهذا الإسناد نحوه";

// Builds a printed report whose whole text is one paragraph; kitab indexes the edition's kitabs
// list, and babSeq is the bab's running number, so two babs with one title can still differ.
nb::PrintedReport printed(const std::string& number, const std::string& text, int kitab = 0,
                          const std::string& bab = "", int babSeq = 0) {
  nb::PrintedReport r;
  r.number = number;
  r.kitab = kitab;
  r.bab = bab;
  r.babSeq = babSeq;
  r.paragraphs = {text};
  return r;
}

// Builds one of our rows with the whole text as matn and an empty sanad; bab stays unset when none
// is given, so the sweep counts the row as having no bab.
nb::HadithInput ours(const std::string& number, const std::string& text, const std::string& bab = "") {
  nb::HadithInput h;
  h.number = number;
  h.matn = text;
  if (!bab.empty()) h.bab = bab;
  return h;
}

// Flattens every book's rows, in order, into (number, text) pairs; a row the sweep split has its
// sanad and matn joined by one space, so it compares equal to the whole text it came from.
std::vector<std::pair<std::string, std::string>> numbersAndTexts(const std::vector<nb::BookInput>& books) {
  std::vector<std::pair<std::string, std::string>> out;
  for (const auto& b : books)
    for (const auto& h : b.hadiths) out.emplace_back(h.number, h.sanad.empty() ? h.matn : h.sanad + ' ' + h.matn);
  return out;
}

}  // namespace

// The input mixes the layouts the parser reads: "### $" and "### |" kitab headings, one- to
// three-bar bab headings, "~~" and "# " continuation lines, numbers on a heading or on a text
// line, and page and milestone marks scattered inside the words.
TEST(PrintedEdition, ReadsTheKitabsBabsAndNumbersOfEachLayout) {
  const std::string text =
      "######OpenITI#\n#META# 000.SortField :: x\n#META#Header#End#\n"
      "### $ 1 - كتاب الطهارة\n# PageV01P001\n"
      "### | باب ما جاء في\n~~ماء البحر\n"
      "### | 1 - \n# حدثنا قتيبة حدثنا مالك ms012 عن صفوان،\n~~عن أبي هريرة قال: «هو الطهور PageV01P002 ماؤه»0\n"
      "### | [ص: 32]\n# قال أبو داود: وهذا [ص: 33] لفظه\n"
      "### || \n### || نوع آخر \n# من الغسل</span>\n# PageV01P003\n"
      "### ||| ٢٣ - \n# حدثنا هناد قال:\n# @MATN@ «لا تغضب»\n# هذا حديث حسن صحيح\n"
      "### | كتاب الصلاة\n# كلام قبل أول حديث فيه\n~~لا يتبع شيئا\n"
      "### || باب وقوت الصلاة\n# 1 - \n# وحدثني يحيى عن مالك\n";
  const nb::PrintedEdition ed = nb::parsePrintedEdition(text);
  ASSERT_EQ(ed.kitabs, (std::vector<std::string>{"كتاب الطهارة", "كتاب الصلاة"}));
  // Only three reports come out: the words under كتاب الصلاة before its first numbered line open
  // no report of their own.
  ASSERT_EQ(ed.reports.size(), 3u);

  const nb::PrintedReport& sea = ed.reports[0];
  EXPECT_EQ(sea.number, "1");
  EXPECT_EQ(sea.kitab, 0);
  EXPECT_EQ(sea.bab, "باب ما جاء في ماء البحر");
  // Page and milestone marks go; the text after a page heading stays with its report; the
  // export's stray "0" after the last word goes.
  EXPECT_EQ(sea.paragraphs, (std::vector<std::string>{"حدثنا قتيبة حدثنا مالك عن صفوان، عن أبي هريرة قال: «هو الطهور ماؤه»",
                                                       "قال أبو داود: وهذا لفظه"}));
  // -1 means no "@MATN@" mark was found in this report.
  EXPECT_EQ(sea.matnParagraph, -1);

  // Arabic-Indic digits; a bab heading broken over a text line; the matn mark.
  const nb::PrintedReport& anger = ed.reports[1];
  EXPECT_EQ(anger.number, "23");
  EXPECT_EQ(anger.bab, "نوع آخر من الغسل");
  EXPECT_NE(anger.babSeq, sea.babSeq);
  // The mark stood on the second "# " line, so the matn starts at paragraph 1; text() joins the
  // paragraphs with single spaces and leaves the mark out.
  EXPECT_EQ(anger.matnParagraph, 1);
  EXPECT_EQ(anger.text(), "حدثنا هناد قال: «لا تغضب» هذا حديث حسن صحيح");

  // The Muwatta numbers its reports on a text line, afresh in each kitab.
  const nb::PrintedReport& muwatta = ed.reports[2];
  EXPECT_EQ(muwatta.number, "1");
  EXPECT_EQ(muwatta.kitab, 1);
  EXPECT_EQ(muwatta.bab, "باب وقوت الصلاة");
  EXPECT_EQ(muwatta.text(), "وحدثني يحيى عن مالك");
}

// The path must appear in the message; FAIL catches the case where the read returns instead of
// throwing.
TEST(PrintedEdition, AnUnreadableFileIsAnErrorNamingIt) {
  try {
    nb::readPrintedEdition("/nonexistent/printed.txt");
    FAIL() << "no error";
  } catch (const std::exception& e) {
    EXPECT_NE(std::string(e.what()).find("/nonexistent/printed.txt"), std::string::npos);
  }
}

TEST(PrintedSweep, EachNumberGoesToTheRowThatCarriesItsPrintedText) {
  nb::PrintedEdition ed;
  ed.kitabs = {"كتاب الإيمان"};
  ed.reports = {printed("1", kFaith), printed("2", kModesty), printed("3", kAnger), printed("4", kWash),
                printed("5", kNight)};
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> rows;
    std::vector<std::pair<std::string, std::string>> expected;
  };
  // In the third case the row numbered "2" holds a bare chain and printed report 2 sits under "2
  // تابع", so the chain is refiled as a follow-up of 1 and the report takes 2; the fourth case
  // gives the same result when both rows share the number "2".
  const std::vector<Case> cases = {
      {"rows that agree, and a part of a report under its own sub-number, stay",
       {{"1", kFaith}, {"2", kModesty}, {"2.2", kModesty.substr(0, kModesty.size() / 2)}, {"3", kAnger}},
       {{"1", kFaith}, {"2", kModesty}, {"2.2", kModesty.substr(0, kModesty.size() / 2)}, {"3", kAnger}}},
      {"three neighbours rotated by one take their numbers back, and keep their places",
       {{"1", kFaith}, {"2", kAnger}, {"3", kWash}, {"4", kModesty}, {"5", kNight}},
       {{"1", kFaith}, {"3", kAnger}, {"4", kWash}, {"2", kModesty}, {"5", kNight}}},
      {"the number holds the chain of the report before it and its report is filed as a follow-up",
       {{"1", kFaith}, {"2", kChainAlone}, {"2 تابع", kModesty}, {"3", kAnger}},
       {{"1", kFaith}, {"1 تابع", kChainAlone}, {"2", kModesty}, {"3", kAnger}}},
      {"two rows under one number: the lookup's first one is the report",
       {{"1", kFaith}, {"2", kChainAlone}, {"2", kModesty}, {"3", kAnger}},
       {{"1", kFaith}, {"1 تابع", kChainAlone}, {"2", kModesty}, {"3", kAnger}}},
  };
  for (const Case& c : cases) {
    // The printed edition as far as the case goes (a number past it would be added as missing).
    nb::PrintedEdition upTo = ed;
    // Reports are numbered 1 to n here, so resizing to the last expected number drops later
    // reports; for a case ending at "3", reports 4 and 5 would otherwise be added as missing rows.
    upTo.reports.resize(std::stoul(c.expected.back().first));
    std::vector<nb::BookInput> books(1);
    books[0].bookNumber = 1;
    for (const auto& [n, t] : c.rows) books[0].hadiths.push_back(ours(n, t));
    std::ostringstream log;
    nb::BuildReport report(log);
    // The empty braces pass default sweep options; the log goes into the failure message to show
    // what the sweep did.
    nb::applyPrintedEdition(books, upTo, "fixture", {}, report);
    EXPECT_EQ(numbersAndTexts(books), c.expected) << c.what << "\n" << log.str();
  }
}

// Rows 1, 4 and 6 agree before the sweep, and 2, 3 and 5 are added, so 3 + 3 = 6 agree after.
// Kitab 1 (كتاب المزارعة) has no book of ours, so one is inserted between the other two.
TEST(PrintedSweep, ANumberNoRowCarriesIsAddedFromThePrintedTextInItsKitab) {
  nb::PrintedEdition ed;
  ed.kitabs = {"كتاب الطهارة", "كتاب المزارعة", "كتاب الصلاة"};
  ed.reports = {printed("1", kFaith, 0), printed("2", kModesty, 1), printed("3", kAnger, 1),
                printed("4", kWash, 2), printed("5", kSea, 2), printed("6", kNight, 2)};
  std::vector<nb::BookInput> books(2);
  books[0].bookNumber = 1;
  books[0].titleAr = "كتاب الطهارة";
  books[0].hadiths = {ours("1", kFaith)};
  books[1].bookNumber = 2;
  books[1].titleAr = "كتاب الصلاة";
  books[1].hadiths = {ours("4", kWash), ours("6", kNight)};
  std::ostringstream log;
  nb::BuildReport report(log);
  const nb::PrintedSweepCounts counts = nb::applyPrintedEdition(books, ed, "fixture", {}, report);
  EXPECT_EQ(counts.added, 3);
  EXPECT_EQ(counts.agreeBefore, 3);
  EXPECT_EQ(counts.agreeAfter, 6);

  ASSERT_EQ(books.size(), 3u) << log.str();
  EXPECT_EQ(books[1].titleAr, "كتاب المزارعة");
  EXPECT_EQ(books[1].bookNumber, 2);
  // Book numbers follow the books' order, so the former second book is renumbered from 2 to 3.
  EXPECT_EQ(books[2].bookNumber, 3);  // the books after it move up by one
  ASSERT_EQ(books[1].hadiths.size(), 2u);
  // Split at the end of its chain, like every whole text.
  const nb::HadithInput& added = books[1].hadiths[1];
  EXPECT_EQ(added.number, "3");
  EXPECT_EQ(added.sanad + ' ' + added.matn, kAnger);
  EXPECT_NE(added.sanad.find("عن أبي هريرة"), std::string::npos);
  EXPECT_NE(added.matn.find("رجلا قال للنبي أوصني"), std::string::npos);
  EXPECT_EQ(added.matn.find("أبي صالح"), std::string::npos);
  // Within a kitab our rows have, in its place.
  std::vector<std::string> prayer;
  for (const auto& h : books[2].hadiths) prayer.push_back(h.number);
  // Report 5 is placed between our rows 4 and 6, following the printed order.
  EXPECT_EQ(prayer, (std::vector<std::string>{"4", "5", "6"}));
}

// Reports 1 and 2 share a printed bab. Row 1 already carries a vowelled corpus heading for it, so
// row 2 takes that heading, not the bare printed title. Reports 3 and 4 both come out as "نوع
// آخر", although their babSeq differs.
TEST(PrintedSweep, BabsComeFromThePrintedBabKeepingTheCorpusHeadingOfIt) {
  nb::PrintedEdition ed;
  ed.kitabs = {"كتاب الطهارة"};
  ed.reports = {printed("1", kFaith, 0, "باب الطهور", 1), printed("2", kModesty, 0, "باب الطهور", 1),
                printed("3", kAnger, 0, "نوع آخر", 2), printed("4", kWash, 0, "نوع آخر", 3)};
  std::vector<nb::BookInput> books(1);
  books[0].bookNumber = 1;
  books[0].hadiths = {ours("1", kFaith, "بَابُ الطُّهُورِ"), ours("2", kModesty), ours("3", kAnger),
                      ours("3 تابع", kChainAlone), ours("4", kWash),
                      ours("5", "باب ما جاء في الغسل")};  // a heading filed as a report
  // The babs must come out the same whether the sweep matches by number or by text alone.
  for (bool byNumber : {true, false}) {  // the Sunan, and the Muwatta whose printed numbers are not ours
    std::vector<nb::BookInput> b = books;
    std::ostringstream log;
    nb::BuildReport report(log);
    nb::PrintedSweepOptions options;
    options.numbers = byNumber;
    const nb::PrintedSweepCounts counts = nb::applyPrintedEdition(b, ed, "fixture", options, report);
    std::vector<std::string> babs;
    // There are five babs for six rows: the row that only held a bab title is gone after the
    // sweep.
    for (const auto& h : b[0].hadiths) babs.push_back(h.bab.value_or(""));
    // A follow-up that matches no printed text stands in the bab of the row before it.
    EXPECT_EQ(babs, (std::vector<std::string>{"بَابُ الطُّهُورِ", "بَابُ الطُّهُورِ", "نوع آخر", "نوع آخر", "نوع آخر"}))
        << log.str();
    // Five of the six rows start without a bab (only row 1 has one), and none is left without one.
    EXPECT_EQ(counts.withoutBabBefore, 5);
    EXPECT_EQ(counts.withoutBabAfter, 0);
  }
}

// Each case gives a sanad whose first link may be missing, the printed text of the report, and the
// sanad expected after the sweep.
TEST(PrintedSweep, ASanadThatLostTheCompilersTeacherTakesHimFromThePrintedText) {
  struct Case {
    const char* sanad;
    const char* printedText;
    const char* sanadAfter;
  };
  const Case cases[] = {
      {"يزيد بن هارون، أنبأنا جرير بن حازم، عن قتادة، عن أنس،",
       "حدثنا أبو بكر بن أبي شيبة قال: حدثنا يزيد بن هارون قال: أنبأنا جرير بن حازم، عن قتادة، عن أنس، قال: كان شعر رسول الله رجلا",
       "حدثنا أبو بكر بن أبي شيبة قال: حدثنا يزيد بن هارون، أنبأنا جرير بن حازم، عن قتادة، عن أنس،"},
      {"حدثنا الوليد بن مسلم، حدثنا الأوزاعي، حدثني عمير بن هانئ،",
       "حدثنا محمد بن عبد العزيز بن أبي رزمة قال: حدثنا الوليد بن مسلم قال: حدثنا الأوزاعي قال: حدثني عمير بن هانئ قال: من تعار من الليل فقال لا إله إلا الله وحده لا شريك له",
       "حدثنا محمد بن عبد العزيز بن أبي رزمة قال: حدثنا الوليد بن مسلم، حدثنا الأوزاعي، حدثني عمير بن هانئ،"},
      // The same words inside a longer name are no dropped teacher.
      {"حدثنا نصر بن علي الجهضمي، حدثنا نوح بن قيس، عن أخيه،",
       "حدثنا علي بن نصر بن علي الجهضمي قال: حدثنا نوح بن قيس، عن أخيه، قال: نهى رسول الله عن الحرير والذهب للرجال",
       "حدثنا نصر بن علي الجهضمي، حدثنا نوح بن قيس، عن أخيه،"},
  };
  for (const Case& c : cases) {
    nb::PrintedEdition ed;
    ed.kitabs = {"كتاب"};
    ed.reports = {printed("1", c.printedText)};
    std::vector<nb::BookInput> books(1);
    // The report itself, as the printed text has it after the chain.
    const std::string printedText = c.printedText;
    // The row's matn is what follows the last "قال: " of the printed text; in the first case that
    // is "كان شعر رسول الله رجلا".
    nb::HadithInput h = ours("1", printedText.substr(printedText.rfind("قال: ") + std::string("قال: ").size()));
    h.sanad = c.sanad;
    books[0].hadiths = {h};
    std::ostringstream log;
    nb::BuildReport report(log);
    nb::applyPrintedEdition(books, ed, "fixture", {}, report);
    // In the third case the row's first man, نصر بن علي الجهضمي, lies inside the printed first
    // man's longer name, so the sanad stays unchanged.
    EXPECT_EQ(books[0].hadiths[0].sanad, c.sanadAfter) << log.str();
  }
}
