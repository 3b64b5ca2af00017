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
#include "text_align.h"

namespace nb = nurvel::builder;

namespace {

// Texts long enough to be told apart by their three-word runs.
const std::string kFaith = "حدثنا عبيد الله بن موسى قال أخبرنا حنظلة عن عكرمة بن خالد عن ابن عمر قال قال رسول الله بني الإسلام على خمس شهادة أن لا إله إلا الله";
const std::string kModesty = "حدثنا عبد الله بن يوسف أخبرنا مالك عن ابن شهاب عن سالم عن أبيه أن رسول الله مر على رجل من الأنصار وهو يعظ أخاه في الحياء فقال دعه فإن الحياء من الإيمان";
const std::string kAnger = "حدثني يحيى بن يوسف أخبرنا أبو بكر عن أبي حصين عن أبي صالح عن أبي هريرة أن رجلا قال للنبي أوصني قال لا تغضب فردد مرارا قال لا تغضب";
const std::string kWashA = "حدثنا عبدان أخبرنا عبد الله أخبرنا هشام بن عروة عن أبيه عن عائشة قالت كان رسول الله إذا اغتسل من الجنابة غسل يديه وتوضأ وضوءه للصلاة";
const std::string kWashB = "وقالت كنت أغتسل أنا ورسول الله من إناء واحد نغرف منه جميعا ولا نبالي ما بقي فيه من الماء بعدنا";
const std::string kBlessing = "حدثنا إسماعيل حدثنا سليمان بن بلال عن هشام بن عروة أن رسول الله مات وأبو بكر بالسنح قال إسماعيل يعني بالعالية فقام عمر يقول والله ما مات رسول الله";
const std::string kSeaWater = "حدثنا قتيبة حدثنا مالك عن صفوان بن سليم عن سعيد بن سلمة عن المغيرة بن أبي بردة أنه سمع أبا هريرة يقول سأل رجل رسول الله فقال إنا نركب البحر فقال هو الطهور ماؤه الحل ميتته";
const std::string kNight = "حدثنا موسى بن إسماعيل حدثنا همام عن قتادة عن أنس أن النبي كان يطوف على نسائه في الليلة الواحدة وله يومئذ تسع نسوة";

nb::LkHadith row(const std::string& number, const std::string& text) {
  nb::LkHadith h;
  h.number = number;
  h.matn = text;
  h.file = "fixture.csv";
  return h;
}

std::vector<std::string> numbersOf(const std::vector<nb::LkBook>& books) {
  std::vector<std::string> out;
  for (const auto& b : books)
    for (const auto& h : b.hadiths) out.push_back(h.number);
  return out;
}

}  // namespace

TEST(StandardNumbers, BukhariRowsTakeTheEditionsNumbers) {
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> corpus;  // corpus number, text
    std::vector<std::pair<std::string, std::string>> edition;
    std::vector<std::string> expected;
  };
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

TEST(StandardNumbers, MuslimTakesAbdAlBaqisNumbersAndLabelsTheRest) {
  EXPECT_EQ(nb::abdAlBaqiLabel("36.01"), "36");
  EXPECT_EQ(nb::abdAlBaqiLabel("139.02"), "139.2");
  EXPECT_EQ(nb::abdAlBaqiLabel("1907"), "1907");
  EXPECT_EQ(nb::abdAlBaqiLabel("8.10"), "8.10");

  std::vector<nb::LkBook> books(2);
  books[0].number = 0;  // the introduction
  books[0].hadiths = {row("1", kNight), row("2", kSeaWater)};
  books[1].number = 1;
  // Corpus running numbers; the third row is a chain the numbered edition does not have.
  books[1].hadiths = {row("93", kFaith), row("94", kModesty), row("95", kBlessing), row("96", kAnger)};
  std::vector<nb::ReferenceRow> ref = {{"36", kFaith}, {"36.2", kModesty}, {"37", kAnger}};
  std::ostringstream log;
  nb::BuildReport report(log);
  nb::applyStandardNumbers(books, ref, nb::NumberKind::Muslim, report);
  EXPECT_EQ(numbersOf(books), (std::vector<std::string>{"مقدمة 1", "مقدمة 2", "36", "36.2", "36 تابع", "37"}));
  EXPECT_NE(log.str().find("rows left unaligned: 1"), std::string::npos) << log.str();
}

TEST(TextAlign, HolesAreTakenOnlyByPosition) {
  auto t = [](const std::string& s) { return nb::makeAlignText(s); };
  // The row between two matched neighbours takes the one hole between them.
  std::vector<nb::AlignText> rows = {t("الف باء جيم دال هاء"), t("واو زاي حاء طاء ياء"), t("كاف لام ميم نون سين")};
  std::vector<nb::AlignText> targets = {t("الف باء جيم دال هاء"), t(""), t("كاف لام ميم نون سين")};
  nb::Alignment a = nb::alignTexts(rows, targets);
  EXPECT_EQ(a.target, (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(a.method[1], nb::AlignMethod::Gap);
}

TEST(RiyadLinks, TakhrijNumbersAreCheckedAgainstTheText) {
  nb::SqliteDb db(":memory:");
  db.exec(nurvel::kSchemaSql);
  nb::SqliteStmt ins(db.handle(),
                     "INSERT INTO hadiths(id, collection_id, book_id, hadith_number, hadith_order, sanad_ar, matn_ar,"
                     " has_tashkil) VALUES (?,?,1,?,?,'',?,0)");
  ins.bind(1, 100001).bind(2, 1).bind(3, "6115").bind(4, 1).bind(5, "مر النبي على رجل وهو يعاتب في الحياء يقول إنك لتستحيي حتى كأنه يقول قد أضر بك فقال دعه فإن الحياء من الإيمان").run();
  ins.bind(1, 100002).bind(2, 1).bind(3, "6116").bind(4, 2).bind(5, "أن رجلا قال للنبي أوصني قال لا تغضب فردد مرارا قال لا تغضب").run();
  ins.bind(1, 200001).bind(2, 2).bind(3, "1907").bind(4, 1).bind(5, "قال رسول الله إنما الأعمال بالنية وإنما لامرئ ما نوى فمن كانت هجرته إلى الله ورسوله فهجرته إلى الله ورسوله").run();
  ins.bind(1, 300001).bind(2, 3).bind(3, "48").bind(4, 1).bind(5, "x").run();
  ins.bind(1, 300002).bind(2, 3).bind(3, "1").bind(4, 2).bind(5, "x").run();
  ins.bind(1, 300003).bind(2, 3).bind(3, "99").bind(4, 3).bind(5, "x").run();

  std::vector<nb::BookInput> books(1);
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
  nb::SqliteStmt q(db.handle(), "SELECT COALESCE(linked_sahih_hadith_id, 0) FROM hadiths WHERE id = ?");
  auto link = [&](std::int64_t id) {
    q.bind(1, id);
    std::int64_t v = q.step() ? q.columnInt(0) : -1;
    q.reset();
    return v;
  };
  EXPECT_EQ(link(300001), 100002) << log.str();
  EXPECT_EQ(link(300002), 200001) << log.str();
  EXPECT_EQ(link(300003), 0) << log.str();
  EXPECT_EQ(nb::muslimNumbersFromFootnotes("(2) أخرجه: البخاري 1/ 2 (1)، ومسلم 6/ 48 (1907) (155) و (156)."),
            std::vector<std::string>{"1907"});
}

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
