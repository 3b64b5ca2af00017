// Standard numbers no row carries after the alignment: a stray row that stands in the gap,
// and reports the numbered edition has that the corpus lacks.
#include <gtest/gtest.h>

#include <sstream>

#include "build_report.h"
#include "standard_number_gaps.h"

namespace nb = nurvel::builder;

namespace {

nb::LkHadith row(const std::string& number, const std::string& text) {
  nb::LkHadith h;
  h.number = number;
  h.matn = text;
  h.bab = "باب";
  return h;
}

std::vector<std::string> numbersOf(const std::vector<nb::LkBook>& books) {
  std::vector<std::string> out;
  for (const auto& b : books)
    for (const auto& h : b.hadiths) out.push_back(h.number);
  return out;
}

}  // namespace

TEST(StandardNumberGaps, AGapBetweenTwoRowsIsTakenByTheRowThatStandsInItOrFollowsIt) {
  std::vector<nb::LkBook> books(1);
  books[0].hadiths = {row("1", "أ"), row("2", "ب"), row("2", "قصة أخرى"), row("6", "و"), row("7-8-9", "ز"),
                      row("7 تابع", "ح"), row("10", "ي"), row("12", "ك ثم ل")};
  // The edition lists 3-5 without text (or not at all), and 11 without text: it joins 11 to 12.
  const std::vector<nb::ReferenceRow> reference = {{"1", "أ"}, {"2", "ب"}, {"5", ""}, {"6", "و"}, {"9", "ز"},
                                                   {"10", "ي"}, {"11", ""}, {"12", "ك ثم ل"}};
  std::ostringstream log;
  nb::BuildReport report(log);
  const nb::NumberGaps gaps = nb::fillStandardNumberGaps(books, reference, nb::NumberKind::Bukhari, report);
  EXPECT_EQ(numbersOf(books), (std::vector<std::string>{"1", "2", "3-5", "6", "7-9", "7 تابع", "10", "11-12"}))
      << log.str();
  EXPECT_EQ(gaps.before, 4);
  EXPECT_EQ(gaps.after, 0);
}

TEST(StandardNumberGaps, AReportOnlyTheNumberedEditionHasIsAddedAfterTheOneBeforeIt) {
  std::vector<nb::LkBook> books(2);
  books[0].number = 0;  // Muslim's introduction carries no standard number
  books[0].hadiths = {row("مقدمة 1", "مقدمة")};
  books[1].number = 1;
  books[1].hadiths = {row("8", "أ"), row("9", "ب"), row("9.2", "ب٢"), row("9 تابع", "ب٣"), row("11", "د")};
  const std::vector<nb::ReferenceRow> reference = {
      {"8", "أ"},
      {"9", "ب"},
      {"10", "حدثنا قتيبة بن سعيد حدثنا عبد العزيز عن العلاء عن أبيه عن أبي هريرة قال قال رسول الله الدنيا سجن المؤمن"},
      {"10.2", "وحدثنا يحيى بن يحيى عن العلاء بهذا الإسناد مثله"},
      {"11", "د"},
      {"12", ""}};
  std::ostringstream log;
  nb::BuildReport report(log);
  const nb::NumberGaps gaps = nb::fillStandardNumberGaps(books, reference, nb::NumberKind::Muslim, report);
  EXPECT_EQ(numbersOf(books),
            (std::vector<std::string>{"مقدمة 1", "8", "9", "9.2", "9 تابع", "10", "10.2", "11"}))
      << log.str();
  const nb::LkHadith& added = books[1].hadiths[4];
  EXPECT_NE(added.sanad.find("عن أبي هريرة"), std::string::npos);
  EXPECT_NE(added.matn.find("الدنيا سجن المؤمن"), std::string::npos);
  EXPECT_EQ(added.bab, "باب");
  // A number neither source has a text for stays listed, never filled with a guess.
  EXPECT_EQ(gaps.left, (std::vector<long>{12}));
}
