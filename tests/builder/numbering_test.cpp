// Standard numbers by text alignment, the takhrij links of Riyad al-Salihin and the repair of
// the sanad/matn split, on short rows in the shape of the real ones.
#include <gtest/gtest.h>

#include <sstream>

#include "build_report.h"
#include "data/schema.h"
#include "lk_corpus.h"
#include "riyad.h"
#include "split_repair.h"
#include "sqlite_handle.h"
#include "standard_numbers.h"
#include "grades.h"
#include "sunan.h"
#include "text_align.h"

namespace nb = nurvel::builder;

namespace {

// Texts long enough to be told apart by their three-word runs.
const std::string kFaith = "حدثنا عبيد الله بن موسى قال أخبرنا حنظلة عن عكرمة بن خالد عن ابن عمر قال قال رسول الله بني الإسلام على خمس شهادة أن لا إله إلا الله";
const std::string kModesty = "حدثنا عبد الله بن يوسف أخبرنا مالك عن ابن شهاب عن سالم عن أبيه أن رسول الله مر على رجل من الأنصار وهو يعظ أخاه في الحياء فقال دعه فإن الحياء من الإيمان";
const std::string kAnger = "حدثني يحيى بن يوسف أخبرنا أبو بكر عن أبي حصين عن أبي صالح عن أبي هريرة أن رجلا قال للنبي أوصني قال لا تغضب فردد مرارا قال لا تغضب";
// kWashA and kWashB joined by a space make one edition text in the hole case below, so each alone
// matches only part of it.
const std::string kWashA = "حدثنا عبدان أخبرنا عبد الله أخبرنا هشام بن عروة عن أبيه عن عائشة قالت كان رسول الله إذا اغتسل من الجنابة غسل يديه وتوضأ وضوءه للصلاة";
const std::string kWashB = "وقالت كنت أغتسل أنا ورسول الله من إناء واحد نغرف منه جميعا ولا نبالي ما بقي فيه من الماء بعدنا";
// Its corpus row carries the range 3667-3668 while the edition gives it number 3.
const std::string kBlessing = "حدثنا إسماعيل حدثنا سليمان بن بلال عن هشام بن عروة أن رسول الله مات وأبو بكر بالسنح قال إسماعيل يعني بالعالية فقام عمر يقول والله ما مات رسول الله";
// kSeaWater and kNight stand at the same place in the "edition lacks" case with different texts,
// so corpus number 2 is kept rather than taken from the edition.
const std::string kSeaWater = "حدثنا قتيبة حدثنا مالك عن صفوان بن سليم عن سعيد بن سلمة عن المغيرة بن أبي بردة أنه سمع أبا هريرة يقول سأل رجل رسول الله فقال إنا نركب البحر فقال هو الطهور ماؤه الحل ميتته";
const std::string kNight = "حدثنا موسى بن إسماعيل حدثنا همام عن قتادة عن أنس أن النبي كان يطوف على نسائه في الليلة الواحدة وله يومئذ تسع نسوة";

// Only number, matn and file are set and the sanad stays empty, so these fixtures carry all their
// text in the matn.
nb::LkHadith row(const std::string& number, const std::string& text) {
  nb::LkHadith h;
  h.number = number;
  h.matn = text;
  h.file = "fixture.csv";
  return h;
}

// Flattens every book's rows in order, so an expectation checks both the numbers given and their
// order across books.
std::vector<std::string> numbersOf(const std::vector<nb::LkBook>& books) {
  std::vector<std::string> out;
  for (const auto& b : books)
    for (const auto& h : b.hadiths) out.push_back(h.number);
  return out;
}

}  // namespace

// Each case builds one book numbered 1 from corpus rows and an edition list, applies the Bukhari
// numbering and compares the resulting numbers in row order; the log is printed on failure to show
// how rows were matched.
TEST(StandardNumbers, BukhariRowsTakeTheEditionsNumbers) {
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> corpus;  // corpus number, text
    std::vector<std::pair<std::string, std::string>> edition;
    std::vector<std::string> expected;
  };
  // Worked expectations: the drifted 12, 13, 14 become 8, 9, 10 by text. The stray 3440 between 1
  // and 3 becomes 2. The two rows whose texts join into edition 3 take 2 and 3, using the empty 2
  // beside it. The range 3667-3668 ends up as "2-3". The kModesty row becomes 4 because the
  // edition moved that text to the end.
  const std::vector<Case> cases = {
      {"a book whose corpus numbers drift by four",
       {{"12", kFaith}, {"13", kModesty}, {"14", kAnger}},
       {{"8", kFaith}, {"9", kModesty}, {"10", kAnger}},
       {"8", "9", "10"}},
      {"a lone typo of the corpus is mended by the text, the neighbours keep theirs",
       {{"1", kFaith}, {"3440", kModesty}, {"3", kAnger}},
       {{"1", kFaith}, {"2", kModesty}, {"3", kAnger}},
       {"1", "2", "3"}},
      {"two corpus rows inside one edition text take the hole beside it",
       {{"1", kFaith}, {"2", kWashA}, {"3", kWashB}, {"4", kAnger}},
       {{"1", kFaith}, {"2", ""}, {"3", kWashA + " " + kWashB}, {"4", kAnger}},
       {"1", "2", "3", "4"}},
      {"a corpus range keeps the numbers it covers, on the side its own number says",
       {{"1", kFaith}, {"3667-3668", kBlessing}, {"3670", kAnger}},
       {{"1", kFaith}, {"2", ""}, {"3", kBlessing}, {"4", kAnger}},
       {"1", "2-3", "4"}},
      {"a row the edition lacks keeps its corpus number",
       {{"1", kFaith}, {"2", kSeaWater}, {"3", kAnger}},
       {{"1", kFaith}, {"2", kNight}, {"3", kAnger}},
       {"1", "2", "3"}},
      {"a moved hadith is found out of order when its text is the same",
       {{"1", kFaith}, {"2", kModesty}, {"3", kAnger}, {"4", kNight}},
       {{"1", kFaith}, {"2", kAnger}, {"3", kNight}, {"4", kModesty}},
       {"1", "4", "2", "3"}},
  };
  // A fresh log and report per case keep one case's messages out of another's failure output.
  for (const Case& c : cases) {
    std::vector<nb::LkBook> books(1);
    books[0].number = 1;
    for (const auto& [n, t] : c.corpus) books[0].hadiths.push_back(row(n, t));
    std::vector<nb::ReferenceRow> ref;
    for (const auto& [n, t] : c.edition) ref.push_back({n, t});
    std::ostringstream log;
    nb::BuildReport report(log);
    nb::applyStandardNumbers(books, ref, nb::NumberKind::Bukhari, report);
    EXPECT_EQ(numbersOf(books), c.expected) << c.what << "\n" << log.str();
  }
}

// From these cases: a ".01" suffix is dropped, ".02" is written ".2", and "8.10" stays unchanged.
TEST(StandardNumbers, MuslimTakesAbdAlBaqisNumbersAndLabelsTheRest) {
  EXPECT_EQ(nb::abdAlBaqiLabel("36.01"), "36");
  EXPECT_EQ(nb::abdAlBaqiLabel("139.02"), "139.2");
  EXPECT_EQ(nb::abdAlBaqiLabel("1907"), "1907");
  EXPECT_EQ(nb::abdAlBaqiLabel("8.10"), "8.10");

  std::vector<nb::LkBook> books(2);
  // Book 0 gets no edition numbers: in the expected list its rows keep their corpus numbers 1 and
  // 2 behind the introduction prefix.
  books[0].number = 0;  // the introduction
  books[0].hadiths = {row("1", kNight), row("2", kSeaWater)};
  books[1].number = 1;
  // Corpus running numbers; the third row is a chain the numbered edition does not have.
  books[1].hadiths = {row("93", kFaith), row("94", kModesty), row("95", kBlessing), row("96", kAnger)};
  // Three edition texts for four corpus rows. kBlessing has no counterpart, so it is labelled "36
  // تابع" after the 36.2 before it, and the log must count one unaligned row.
  std::vector<nb::ReferenceRow> ref = {{"36", kFaith}, {"36.2", kModesty}, {"37", kAnger}};
  std::ostringstream log;
  nb::BuildReport report(log);
  nb::applyStandardNumbers(books, ref, nb::NumberKind::Muslim, report);
  EXPECT_EQ(numbersOf(books), (std::vector<std::string>{"مقدمة 1", "مقدمة 2", "36", "36.2", "36 تابع", "37"}));
  EXPECT_NE(log.str().find("rows left unaligned: 1"), std::string::npos) << log.str();
}

// The first and last rows anchor the alignment. The middle row shares no word with any target, so
// only its place between them can send it to the empty target 1, and method records that it came
// by Gap.
TEST(TextAlign, HolesAreTakenOnlyByPosition) {
  auto t = [](const std::string& s) { return nb::makeAlignText(s); };
  // The row between two matched neighbours takes the one hole between them.
  std::vector<nb::AlignText> rows = {t("الف باء جيم دال هاء"), t("واو زاي حاء طاء ياء"), t("كاف لام ميم نون سين")};
  std::vector<nb::AlignText> targets = {t("الف باء جيم دال هاء"), t(""), t("كاف لام ميم نون سين")};
  nb::Alignment a = nb::alignTexts(rows, targets);
  EXPECT_EQ(a.target, (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(a.method[1], nb::AlignMethod::Gap);
}

// The real schema in an in-memory database gets two rows in collection 1 (numbers 6115 and 6116),
// one in collection 2 (1907) and three in collection 3, whose links are read back.
TEST(RiyadLinks, TakhrijNumbersAreCheckedAgainstTheText) {
  nb::SqliteDb db(":memory:");
  db.exec(nurvel::kSchemaSql);
  // book_id, sanad_ar and has_tashkil are fixed in the statement, so each row binds only id,
  // collection, number, order and matn.
  nb::SqliteStmt ins(db.handle(),
                     "INSERT INTO hadiths(id, collection_id, book_id, hadith_number, hadith_order, sanad_ar, matn_ar,"
                     " has_tashkil) VALUES (?,?,1,?,?,'',?,0)");
  ins.bind(1, 100001).bind(2, 1).bind(3, "6115").bind(4, 1).bind(5, "مر النبي على رجل وهو يعاتب في الحياء يقول إنك لتستحيي حتى كأنه يقول قد أضر بك فقال دعه فإن الحياء من الإيمان").run();
  ins.bind(1, 100002).bind(2, 1).bind(3, "6116").bind(4, 2).bind(5, "أن رجلا قال للنبي أوصني قال لا تغضب فردد مرارا قال لا تغضب").run();
  ins.bind(1, 200001).bind(2, 2).bind(3, "1907").bind(4, 1).bind(5, "قال رسول الله إنما الأعمال بالنية وإنما لامرئ ما نوى فمن كانت هجرته إلى الله ورسوله فهجرته إلى الله ورسوله").run();
  // The collection 3 rows give linkRiyad rows to write links into. The texts it compares come from
  // the BookInput entries below, whose ids match these.
  ins.bind(1, 300001).bind(2, 3).bind(3, "48").bind(4, 1).bind(5, "x").run();
  ins.bind(1, 300002).bind(2, 3).bind(3, "1").bind(4, 2).bind(5, "x").run();
  ins.bind(1, 300003).bind(2, 3).bind(3, "99").bind(4, 3).bind(5, "x").run();

  std::vector<nb::BookInput> books(1);
  // Builds an entry whose number is its id written as text, with its footnote numbers given
  // separately for each collection.
  auto riyad = [](std::int64_t id, std::string matn, std::vector<std::string> bukhari, std::vector<std::string> muslim) {
    nb::HadithInput h;
    h.id = id;
    h.number = std::to_string(id);
    h.matn = std::move(matn);
    h.bukhariNumbers = std::move(bukhari);
    h.muslimNumbers = std::move(muslim);
    return h;
  };
  // The footnote points one hadith off (a drifted number): the text finds the right one.
  books[0].hadiths.push_back(riyad(300001, "أنَّ رَجُلًا قَالَ للنبي أوصني قال لا تغضب فردد مرارا قال لا تغضب", {"6115"}, {}));
  // Muslim by 'Abd al-Baqi's number, confirmed by the text.
  books[0].hadiths.push_back(riyad(300002, "إنما الأعمال بالنيات وإنما لكل امرئ ما نوى فمن كانت هجرته إلى الله ورسوله فهجرته إلى الله ورسوله", {}, {"1907"}));
  // A number whose hadith carries nothing of the text, and no other hadith carries it either.
  books[0].hadiths.push_back(riyad(300003, "من صام رمضان إيمانا واحتسابا غفر له ما تقدم من ذنبه", {"6116"}, {}));
  std::ostringstream log;
  nb::BuildReport report(log);
  nb::linkRiyad(db, books, report);
  // COALESCE turns a missing link into 0 and a missing row gives -1, so the three outcomes stay
  // apart.
  nb::SqliteStmt q(db.handle(), "SELECT COALESCE(linked_sahih_hadith_id, 0) FROM hadiths WHERE id = ?");
  auto link = [&](std::int64_t id) {
    q.bind(1, id);
    std::int64_t v = q.step() ? q.columnInt(0) : -1;
    // Resetting lets the same statement be bound again for the next id.
    q.reset();
    return v;
  };
  // 300001 names 6115, but its text, though carrying tashkil, matches 6116's, so it links to
  // 100002. 300002 matches 1907 despite small differences in wording. 300003's text is in no row,
  // so it stays unlinked.
  EXPECT_EQ(link(300001), 100002) << log.str();
  EXPECT_EQ(link(300002), 200001) << log.str();
  EXPECT_EQ(link(300003), 0) << log.str();
  // From a footnote naming both collections, only 1907 from the Muslim part is taken; the Bukhari
  // part's numbers and the bracketed (155) and (156) are left out.
  EXPECT_EQ(nb::muslimNumbersFromFootnotes("(2) أخرجه: البخاري 1/ 2 (1)، ومسلم 6/ 48 (1907) (155) و (156)."),
            std::vector<std::string>{"1907"});
}

// Each case gives a sanad and matn as a source split them. An empty expectSanad means the split
// must stay as it is; otherwise chain words that ran into the matn move back, and what remains,
// possibly nothing, stays matn.
TEST(SplitRepair, ChainWordsGoBackToTheSanad) {
  struct Case {
    const char* what;
    std::string sanad, matn, expectSanad, expectMatn;
  };
  const std::vector<Case> cases = {
      {"a chain that runs on into the matn",
       "حدثنا محمد بن المثنى حدثنا محمد بن جعفر حدثنا شعبة قال",
       "سمعت قتادة يحدث عن أنس قال قال رسول الله ثلاث من كن فيه وجد حلاوة الإيمان",
       "حدثنا محمد بن المثنى حدثنا محمد بن جعفر حدثنا شعبة قال سمعت قتادة يحدث عن أنس قال",
       "قال رسول الله ثلاث من كن فيه وجد حلاوة الإيمان"},
      {"a sanad that stops on a bare 'عن'",
       "حدثنا ابن شهاب عن عروة عن",
       "عائشة قالت دخل علي رسول الله وعندي رجل",
       "حدثنا ابن شهاب عن عروة عن عائشة قالت",
       "دخل علي رسول الله وعندي رجل"},
      {"a sanad that stops on 'عن' before a companion who opens the report",
       "حدثنا الزهري عن عطاء بن يزيد الليثي عن",
       "أبي أيوب الأنصاري أن رسول الله قال لا يحل لمسلم أن يهجر أخاه",
       "حدثنا الزهري عن عطاء بن يزيد الليثي عن أبي أيوب الأنصاري",
       "أن رسول الله قال لا يحل لمسلم أن يهجر أخاه"},
      {"a follow-up chain keeps what it adds as matn",
       "حدثنا محمد بن المثنى",
       "حدثنا عبد الوهاب حدثنا داود بهذا الإسناد نحو حديث ابن علية وزاد قالت ولو كان كاتما شيئا",
       "حدثنا محمد بن المثنى حدثنا عبد الوهاب حدثنا داود بهذا الإسناد نحو حديث ابن علية",
       "وزاد قالت ولو كان كاتما شيئا"},
      {"a row that is only a follow-up chain",
       "حدثنا أبو بكر بن أبي شيبة",
       "حدثنا أبو معاوية عن الأعمش بهذا الإسناد مثله",
       "حدثنا أبو بكر بن أبي شيبة حدثنا أبو معاوية عن الأعمش بهذا الإسناد مثله",
       ""},
      {"several chains after 'قرأت على', gathered on one man and his chain",
       "وحدثنا يحيى بن يحيى قال",
       "قرأت على مالك ح وحدثنا أبو بكر بن أبي شيبة عن ابن عيينة ح وحدثني حرملة أخبرنا ابن وهب كلهم عن الزهري بإسناد الليث ومعنى حديثه",
       "وحدثنا يحيى بن يحيى قال قرأت على مالك ح وحدثنا أبو بكر بن أبي شيبة عن ابن عيينة ح وحدثني حرملة أخبرنا ابن وهب كلهم عن الزهري بإسناد الليث ومعنى حديثه",
       ""},
      {"a cut inside a name",
       "حدثنا خالد بن معدان قال حدثني عبد الرحمن بن عمرو وحجر بن حجر قالا أتينا العرباض بن",
       "سارية وهو ممن نزل فيه فسلمنا",
       "حدثنا خالد بن معدان قال حدثني عبد الرحمن بن عمرو وحجر بن حجر قالا أتينا العرباض بن سارية",
       "وهو ممن نزل فيه فسلمنا"},
      {"a cut after two joining words",
       "حدثنا سفيان عن عبد الله بن أبي",
       "نجيح عن مجاهد قال",
       "حدثنا سفيان عن عبد الله بن أبي نجيح عن مجاهد قال",
       ""},
      {"'my father' ends a sanad, the report follows",
       "حدثنا هشام قال أخبرني أبي",
       "قالت عائشة ابن أختي ما ترك النبي السجدتين",
       "", ""},
      {"a companion quoting the Prophet directly",
       "حدثنا أبو اليمان عن أبي هريرة قال",
       "سمعت رسول الله يقول والله إني لأستغفر الله",
       "", ""},
      {"a story, not a chain",
       "حدثنا يحيى عن عمر بن الخطاب قال",
       "سمعت هشام بن حكيم يقرأ سورة الفرقان في حياة رسول الله",
       "", ""},
  };
  for (const Case& c : cases) {
    nb::SplitRepair r = nb::repairSanadMatnSplit(c.sanad, c.matn);
    // An empty expectation means no change may be reported and the matn must come back exactly as
    // given; the sanad is printed only to explain a failure.
    if (c.expectSanad.empty()) {
      EXPECT_FALSE(r.changed) << c.what << ": " << r.sanad << " | " << r.matn;
      EXPECT_EQ(r.matn, c.matn) << c.what;
    } else {
      EXPECT_TRUE(r.changed) << c.what;
      EXPECT_EQ(r.sanad, c.expectSanad) << c.what;
      EXPECT_EQ(r.matn, c.expectMatn) << c.what;
    }
  }
}

// Each English grade must give its Arabic wording, a class and a completeness flag. "Shadh, Sahih"
// is classed daif though it contains Sahih, and complete is false when a word had no rendering.
TEST(Sunan, VerdictsReadInArabicAndSortedIntoClasses) {
  struct Case {
    const char* source;
    const char* arabic;
    const char* gradeClass;
    bool complete;
  };
  const std::vector<Case> cases = {
      {"Sahih", "صحيح", "sahih", true},
      {"Hasan Sahih", "حسن صحيح", "sahih", true},
      {"Isnaad Hasan", "إسناده حسن", "hasan", true},
      {"Daif Isnaad", "ضعيف الإسناد", "daif", true},
      {"Very Daif", "ضعيف جدا", "daif", true},
      {"Sahih Lighairihi", "صحيح لغيره", "sahih", true},
      {"Maudu", "موضوع", "mawdu", true},
      {"Sahih - Agreed Upon", "صحيح، متفق عليه", "sahih", true},
      {"Sahih Bukhari (1023) Sahih Muslim (894)", "صحيح البخاري (1023) صحيح مسلم (894)", "sahih", true},
      {"Shadh, Sahih", "شاذ، صحيح", "daif", true},
      {"Mauquf", "موقوف", "other", true},
      // A word with no rendering stays as the source wrote it, never guessed.
      {"Sahih Muslim (342 Mukhtasar)", "صحيح مسلم (342 Mukhtasar)", "sahih", false},
  };
  for (const Case& c : cases) {
    nb::GradeWords w = nb::translateGrade(c.source);
    EXPECT_EQ(w.arabic, c.arabic) << c.source;
    EXPECT_EQ(w.gradeClass, c.gradeClass) << c.source;
    EXPECT_EQ(w.complete, c.complete) << c.source;
  }
  // scholarName gives an Arabic name and an order: Al-Albani comes at order 0, Zubair Ali Zai
  // before Abu Ghuddah, and an unlisted name is marked not known.
  EXPECT_EQ(nb::scholarName("Al-Albani").arabic, "الألباني");
  EXPECT_EQ(nb::scholarName("Al-Albani").order, 0);
  EXPECT_LT(nb::scholarName("Zubair Ali Zai").order, nb::scholarName("Abu Ghuddah").order);
  EXPECT_FALSE(nb::scholarName("Someone Else").known);
}

// The split point differs by text. In the third case the sanad ends on "أن". A report opening with
// a saying of Malik has no chain, so its sanad is empty and the whole text is matn.
TEST(Sunan, WholeTextsSplitAtTheEndOfTheirChain) {
  struct Case {
    const char* text;
    const char* sanad;
    const char* matn;
  };
  const std::vector<Case> cases = {
      // As the corpus splits: the companion's name ends the sanad, "أن النبي …" opens the matn.
      {"حدثنا مسدد حدثنا عيسى بن يونس عن جابر بن عبد الله أن النبي كان إذا أراد البراز انطلق",
       "حدثنا مسدد حدثنا عيسى بن يونس عن جابر بن عبد الله", "أن النبي كان إذا أراد البراز انطلق"},
      // The Muwatta names its transmitter once and then leaves him out.
      {"وحدثني عن مالك عن نافع عن ابن عمر أنه قال لا يصلين أحدكم",
       "وحدثني عن مالك عن نافع عن ابن عمر أنه قال", "لا يصلين أحدكم"},
      {"قال حدثني يحيى بن يحيى الليثي عن مالك عن ابن شهاب أن عمر أخر الصلاة يوما",
       "قال حدثني يحيى بن يحيى الليثي عن مالك عن ابن شهاب أن", "عمر أخر الصلاة يوما"},
      {"قال مالك بلغني أن عمر كتب إلى عماله", "", "قال مالك بلغني أن عمر كتب إلى عماله"},
  };
  for (const Case& c : cases) {
    auto [sanad, matn] = nb::splitWholeText(c.text);
    EXPECT_EQ(sanad, c.sanad) << c.text;
    EXPECT_EQ(matn, c.matn) << c.text;
  }
  // A whole number is written without a fraction, and 391.2 keeps its one decimal digit.
  EXPECT_EQ(nb::editionNumberLabel(2516), "2516");
  EXPECT_EQ(nb::editionNumberLabel(391.2), "391.2");
}

// One corpus book is merged with a numbered edition covering 3 to 7; every one of the six corpus
// rows and the one edition-only row must come out, numbered 1 to 7.
TEST(Sunan, CorpusAndNumberedEditionMergeWithoutLosingARow) {
  // Distinct texts, long enough for three-word runs.
  auto text = [](int i) {
    static const char* const words[] = {"الصلاة", "الزكاة", "الصيام", "الحج", "الجهاد", "البيوع", "النكاح",
                                        "الطلاق", "الأدب", "العلم", "الزهد", "الفتن"};
    // Every word carries the index i, so texts for different indices share no word while the same
    // index always yields the same text; the word index (i*5+k*7)%12 varies the wording.
    std::string t = "حدثنا قتيبة" + std::to_string(i) + " عن نافع" + std::to_string(i) + " قال";
    for (int k = 0; k < 8; ++k) t += std::string(" ") + words[(i * 5 + k * 7) % 12] + std::to_string(i);
    return t;
  };
  nb::SunanReference ref;
  ref.sectionTitles[1] = "كتاب الطهارة";
  // Numbers 3..7: 4 is listed without text, 7 only the edition has.
  for (int n = 3; n <= 7; ++n) {
    nb::SunanReferenceRow r;
    r.number = std::to_string(n);
    r.text = n == 4 ? "" : text(n);
    r.section = 1;
    // Every edition row carries the same two grades, so a grade count of 2 shows a row took its
    // edition entry.
    r.grades = {{"Zubair Ali Zai", "Isnaad Hasan"}, {"Al-Albani", "Sahih"}};
    ref.rows.push_back(r);
  }
  // The edition starts at 3, so corpus rows 1 and 2 fall before it.
  ref.firstNumber = 3;
  std::vector<nb::LkBook> corpus(1);
  corpus[0].number = 1;
  corpus[0].titleAr = "كتاب الطهارة";
  // Splits each text after the first " قال", so the sanad ends with that word and the matn starts
  // after the following space; row 7, from the edition only, is expected to get this same sanad
  // for text(7).
  auto row = [&](const std::string& corpusNumber, const std::string& t) {
    nb::LkHadith h;
    h.number = corpusNumber;
    std::size_t cut = t.find(" قال") + std::string(" قال").size();
    h.sanad = t.substr(0, cut);
    h.matn = t.substr(cut + 1);
    h.bab = "باب الوضوء";
    h.file = "fixture";
    corpus[0].hadiths.push_back(h);
  };
  row("1", text(5));    // before the edition's first number: the corpus numbers it, even
                        // where a repeat of its text stands under a later number
  row("2", text(102));
  // Row 2 carries text 102, found in no edition row and placed before firstNumber, so it keeps its
  // corpus number 2.
  row("3", text(3));
  row("4", text(104));  // the text of the number the edition lists without text
  row("5", text(5));
  row("6", text(6));
  std::ostringstream log;
  nb::BuildReport report(log);
  std::vector<nb::BookInput> books = nb::mergeSunan(corpus, ref, "Fixture", report);
  ASSERT_EQ(books.size(), 1u) << log.str();
  std::vector<std::string> numbers;
  for (const nb::HadithInput& h : books[0].hadiths) numbers.push_back(h.number);
  // Seven numbers from six corpus rows: number 7 is the row added from the edition.
  EXPECT_EQ(numbers, (std::vector<std::string>{"1", "2", "3", "4", "5", "6", "7"})) << log.str();
  const nb::HadithInput& editionOnly = books[0].hadiths.back();
  EXPECT_EQ(editionOnly.sanad, "حدثنا قتيبة7 عن نافع7 قال");
  EXPECT_EQ(editionOnly.grades.size(), 2u);
  // Row 1 lies before the edition's first number, so it gets no grades although its text repeats
  // edition row 5. Row 3, at index 2, matches edition 3 and takes both grades.
  EXPECT_TRUE(books[0].hadiths[0].grades.empty());
  EXPECT_EQ(books[0].hadiths[2].grades.size(), 2u);
}
