// NarratorDetailScreen: the narrator card (biography lines, the divider rule, the four count
// chips), the teacher and student chips (20 at most, in the list's order, opening their own
// pages), and the hadith filter chips with their presence rules and the cards they choose.
#include <gtest/gtest.h>

#include <gtkmm/scrolledwindow.h>
#include <gtkmm/separator.h>

#include "data/nurvel_db.h"
#include "data/schema.h"
#include "data/sqlite.h"
#include "isnad_ui_util.h"
#include "test_database.h"
#include "ui/screens/narrator_detail_screen.h"
#include "ui/widgets/hadith_card.h"
#include "ui_test_harness.h"

using namespace nurvel;
using namespace nurvel::ui;

namespace {

NarratorRecord narrator(NurvelDatabase& db, std::int64_t id) {
  auto n = db.getNarratorById(id);
  if (!n) throw std::runtime_error("fixture narrator missing");
  return *n;
}

NarratorDetailScreen& open(uitest::UiTestEnv& env, UiContext& ctx, const NarratorRecord& n) {
  env.nav().push(makeNarratorDetailScreen(ctx, n));
  uitest::settle(*env.nav().top());
  auto* page = dynamic_cast<NarratorDetailScreen*>(env.nav().top());
  if (!page) throw std::runtime_error("not a narrator page");
  return *page;
}

// Every card of the page, built.
std::vector<HadithCard*> cards(NarratorDetailScreen& page) {
  page.cardList().buildAll();
  auto out = page.builtHadithCards();
  EXPECT_EQ(out.size(), page.cardList().size());
  return out;
}

std::vector<std::string> texts(const std::vector<Chip*>& chips) {
  std::vector<std::string> out;
  for (auto* c : chips) out.push_back(c->text());
  return out;
}
std::vector<std::string> texts(const std::vector<Gtk::Label*>& labels) {
  std::vector<std::string> out;
  for (auto* l : labels) out.push_back(l->get_text());
  return out;
}

// A database of its own for what the shared fixture does not hold: a narrator with 35
// teachers (distinct occurrence counts, inserted in scrambled order) and no Muslim hadiths.
std::filesystem::path writeTeachersDatabase(const std::filesystem::path& dir) {
  const auto path = dir / "teachers.sqlite";
  auto db = sqlite::Connection::openReadWrite(path);
  db.exec("BEGIN;");
  db.exec(kSchemaSql);
  db.exec(
      "INSERT INTO collections VALUES (1, 'bukhari', 'صحيح البخاري', 'البخاري', 256, 1, 1, 1),"
      " (2, 'muslim', 'صحيح مسلم', 'مسلم', 261, 1, 0, 0), (3, 'riyad', 'رياض الصالحين', 'النووي', NULL, 2, 1, 1);"
      "INSERT INTO books VALUES (1, 1, 1, 'كتاب العلم', 1, '1', '1'), (2, 3, 1, 'باب', 1, '1', '1');"
      "INSERT INTO hadiths (id, collection_id, book_id, hadith_number, hadith_order, sanad_ar, matn_ar, has_tashkil,"
      " primary_companion_id, source_citation_ar, linked_sahih_hadith_id)"
      " VALUES (1, 1, 1, '1', 1, 'حدثنا', 'متن الحديث الأول', 0, NULL, NULL, NULL),"
      " (2, 3, 2, '1', 1, 'وعن', 'متن من رياض الصالحين', 0, NULL, NULL, 1);"
      "INSERT INTO narrators (id, external_id, name_ar, display_name_ar, laqab_ar, grade_tier, hadith_count_total,"
      " hadith_count_bukhari, hadith_count_muslim, hadith_count_riyad)"
      " VALUES (1, 'x1', 'الراوي ذو الشيوخ الكثيرين', 'ذو الشيوخ', 'اللقب', 'thiqah', 2, 1, 0, 1);"
      "INSERT INTO narrator_hadiths VALUES (1, 1, 1, NULL), (1, 2, 3, NULL);");
  // Teacher i has occurrence count (i * 13) % 35 + 1: all different, none in order.
  for (int i = 0; i < 35; ++i) {
    const int id = 100 + i;
    db.exec("INSERT INTO narrators (id, external_id, name_ar, display_name_ar, grade_tier) VALUES (" +
            std::to_string(id) + ", 't" + std::to_string(i) + "', 'شيخ " + std::to_string(i) + "', 'شيخ " +
            std::to_string(i) + "', 'saduq');");
    db.exec("INSERT INTO isnad_edges VALUES (" + std::to_string(id) + ", 1, " + std::to_string((i * 13) % 35 + 1) +
            ");");
  }
  db.exec(kIndexSql);
  db.exec("COMMIT;");
  return path;
}

// Scrolls the page until `w` is in view, then clicks it as a user would.
void clickInView(Gtk::Widget& w) {
  for (Gtk::Widget* p = w.get_parent(); p; p = p->get_parent()) {
    if (auto* sw = dynamic_cast<Gtk::ScrolledWindow*>(p)) {
      int x = 0, y = 0;
      // Relative to the visible part of the scrolled content.
      w.translate_coordinates(*sw, 0, 0, x, y);
      sw->get_vadjustment()->set_value(std::max(0.0, sw->get_vadjustment()->get_value() + y - 40));
      // A frame, so that the chip's window is where the click goes.
      uitest::pumpFor(std::chrono::milliseconds(100));
      break;
    }
  }
  uitest::click(w);
}

// The shared test database with `sql` run on a private copy.
std::filesystem::path fixtureWith(uitest::UiTestEnv& env, const std::string& sql) {
  const auto path = env.dir().path() / "changed.sqlite";
  fixture::writeTestDatabase(path);
  auto db = sqlite::Connection::openReadWrite(path);
  db.exec(sql);
  return path;
}

}  // namespace

TEST(NarratorDetailModel, Texts) {
  NarratorRecord n;
  n.hadithCountTotal = 12;
  n.hadithCountBukhari = 7;
  n.hadithCountMuslim = 0;
  n.hadithCountRiyad = 5;
  // One count per collection he stands in (none for Muslim), the Sunan by their short names,
  // a collection the program does not know by its title.
  const std::vector<NarratorCollectionCount> counts{
      {1, "bukhari", "صحيح البخاري", 7}, {3, "riyad", "رياض الصالحين", 5}, {4, "abudawud", "سنن أبي داود", 3},
      {8, "malik", "موطأ مالك", 2},      {9, "darimi", "سنن الدارمي", 1},  {6, "nasai", "سنن النسائي", 0}};
  EXPECT_EQ(NarratorDetailModel::countChipTexts(n, counts),
            (std::vector<std::string>{"المجموع: 12", "البخاري: 7", "رياض الصالحين: 5", "أبو داود: 3", "الموطأ: 2",
                                      "سنن الدارمي: 1"}));
  const auto chips = NarratorDetailModel::filterChips(n, counts, 3);
  ASSERT_EQ(chips.size(), 6u);
  EXPECT_EQ(chips[0].text, "الكل (12)");
  EXPECT_FALSE(chips[0].selected);
  EXPECT_EQ(chips[1].text, "البخاري (7)");
  EXPECT_EQ(chips[2].text, "رياض الصالحين (5)");
  EXPECT_TRUE(chips[2].selected);
  EXPECT_EQ(chips[3].text, "أبو داود (3)");
  EXPECT_EQ(chips[3].collection, 4);
  EXPECT_EQ(chips[4].text, "الموطأ (2)");
  EXPECT_TRUE(NarratorDetailModel::filterChips(n, counts, std::nullopt)[0].selected);
  EXPECT_EQ(NarratorDetailModel::relationChipText({4, "سفيان بن عيينة", 30}), "سفيان بن عيينة (30)");
  // The relations count the chains of every collection there is: the two Sahihs, or the Sunna's
  // books once the Sunan are in the database.
  CollectionInfo bukhari, riyad, abuDawud;
  bukhari.slug = "bukhari";
  riyad.slug = "riyad";
  abuDawud.slug = "abudawud";
  EXPECT_EQ(NarratorDetailModel::chainScope({bukhari, riyad}), "الصحيحين");
  EXPECT_EQ(NarratorDetailModel::teachersHeading(NarratorDetailModel::chainScope({bukhari, riyad})),
            "الشيوخ (روى عنهم في الصحيحين)");
  EXPECT_EQ(NarratorDetailModel::studentsHeading("الصحيحين", false), "التلاميذ (رووا عنه في الصحيحين)");
  EXPECT_EQ(NarratorDetailModel::studentsHeading("الصحيحين", true), "الصحابة الذين رووا عنه ﷺ في الصحيحين");
  EXPECT_EQ(NarratorDetailModel::reachLine({2, 460}, "الصحيحين"), "تنتهي إليه ﷺ 460 رواية في الصحيحين، يرويها عنه 2 من الصحابة");
  EXPECT_EQ(NarratorDetailModel::chainScope({bukhari, riyad, abuDawud}), "دواوين السنة");

  n.nameAr = "مالك بن أنس بن مالك الأصبحي";
  n.displayNameAr = "مالك بن أنس";
  EXPECT_EQ(NarratorDetailModel::knownName(n), "مالك بن أنس");
  n.shuhraAr = "إمام دار الهجرة";
  n.deathHijri = "179";
  n.cityAr = "المدينة";
  n.tabaqaAr = "السابعة";
  // Known by his shuhra, which leads the page and is no longer a field of its own.
  EXPECT_EQ(NarratorDetailModel::knownName(n), "إمام دار الهجرة");
  EXPECT_EQ(NarratorDetailModel::fullName(n), std::optional<std::string>("مالك بن أنس بن مالك الأصبحي"));
  const auto fields = NarratorDetailModel::bioFields(n);
  ASSERT_EQ(fields.size(), 3u);
  EXPECT_EQ(fields[0].label, "الطبقة");
  EXPECT_EQ(fields[1].label, "الوفاة");
  EXPECT_EQ(fields[2].label, "البلد");
  EXPECT_FALSE(NarratorDetailModel::bioText(n));
  EXPECT_FALSE(NarratorDetailModel::verdictLine(n));
  n.gradeAr = "رأس المتقنين وكبير المتثبتين";
  EXPECT_EQ(NarratorDetailModel::verdictLine(n), n.gradeAr);
  EXPECT_FALSE(NarratorDetailModel::bioText(n));  // the verdict is not repeated as a biography
  n.bioAr = n.gradeAr;
  EXPECT_FALSE(NarratorDetailModel::bioText(n));
  n.bioAr = "ترجمة";
  EXPECT_EQ(NarratorDetailModel::bioText(n), std::optional<std::string>("ترجمة"));
}

TEST(NarratorDetailModel, BiographyLeadIsItsFirstParagraph) {
  const std::string sentence = "روى عن جماعة من أهل المدينة وروى عنه خلق كثير من أهل العلم بالحديث";  // 120 bytes or so
  std::string oneBlock;
  for (int i = 0; i < 6; ++i) oneBlock += sentence + (i == 2 ? ". " : "، ");
  struct Case {
    const char* name;
    std::string bio;
    std::string lead;
    bool truncated;
  };
  const std::vector<Case> cases = {
      {"short: whole", "ثقة ثبت.", "ثقة ثبت.", false},
      {"paragraphs: the first", "الفقرة الأولى.\nالفقرة الثانية.", "الفقرة الأولى.", true},
      {"one block: to the first full stop past the first lines", oneBlock,
       oneBlock.substr(0, oneBlock.find(". ") + 1) + " …", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto lead = NarratorDetailModel::bioLead(c.bio);
    EXPECT_EQ(lead.text, c.lead);
    EXPECT_EQ(lead.truncated, c.truncated);
  }
  // A block without any full stop is cut at a space before the limit, never inside a letter.
  std::string noStop;
  while (noStop.size() < 3000) noStop += "كلمة ";
  const auto lead = NarratorDetailModel::bioLead(noStop);
  EXPECT_TRUE(lead.truncated);
  EXPECT_LT(lead.text.size(), 1000u);
  EXPECT_TRUE(g_utf8_validate(lead.text.c_str(), -1, nullptr));
}

TEST(NarratorDetailScreen, BiographyCollapsedUntilAskedFor) {
  uitest::UiTestEnv env;
  const std::string bio = "الفقرة الأولى من الترجمة.\nالفقرة الثانية.\nالفقرة الثالثة.";
  const auto path = fixtureWith(env, "UPDATE narrators SET bio_ar = '" + bio + "' WHERE id = 3;");
  NurvelDatabase db = NurvelDatabase::openAtPath(path);
  UiContext ctx{db, env.settings(), env.ctx().catalog, env.registry(), env.nav()};
  auto& page = open(env, ctx, *db.getNarratorById(3));
  ASSERT_NE(page.bioTextLabel(), nullptr);
  EXPECT_EQ(page.bioTextLabel()->get_text(), "الفقرة الأولى من الترجمة.");
  ASSERT_NE(page.bioToggle(), nullptr);
  EXPECT_EQ(page.bioToggle()->get_label(), "عرض الترجمة كاملة");
  page.bioToggle()->clicked();
  EXPECT_EQ(page.bioTextLabel()->get_text(), bio);
  page.bioToggle()->clicked();
  EXPECT_EQ(page.bioTextLabel()->get_text(), "الفقرة الأولى من الترجمة.");
  // The verdict stays above, word for word.
  ASSERT_NE(page.verdictLabel(), nullptr);
  EXPECT_EQ(page.verdictLabel()->get_text(), "قال ابن حجر: ثقة حافظ فقيه");
  env.nav().pop();
  uitest::pump();
}

// Two classical critics side by side: al-Dhahabi's words in al-Kashif under Ibn Hajar's, and
// no line at all for a man no entry of al-Kashif was matched to.
TEST(NarratorDetailScreen, AlDhahabiStandsBesideIbnHajar) {
  uitest::UiTestEnv env;
  {
    auto& page = open(env, env.ctx(), narrator(env.db(), fixture::kHumaydi));
    EXPECT_EQ(page.dhahabiLabel(), nullptr);
    env.nav().pop();
    uitest::pump();
  }
  {
    const auto path = fixtureWith(env, "INSERT INTO narrator_kashif(narrator_id, kashif_number, verdict_ar, death_hijri,"
                                       " match_basis) VALUES (3, 2750, 'الحافظ، ثقة إمام', 219, 'name, sigla and death year');");
    NurvelDatabase db = NurvelDatabase::openAtPath(path);
    UiContext ctx{db, env.settings(), env.ctx().catalog, env.registry(), env.nav()};
    auto& page = open(env, ctx, *db.getNarratorById(3));
    ASSERT_NE(page.verdictLabel(), nullptr);
    EXPECT_EQ(page.verdictLabel()->get_text(), "قال ابن حجر: ثقة حافظ فقيه");
    ASSERT_NE(page.dhahabiLabel(), nullptr);
    EXPECT_EQ(page.dhahabiLabel()->get_text(), "وقال الذهبي في الكاشف: الحافظ، ثقة إمام");
    env.nav().pop();
    uitest::pump();
  }
  // An entry that names only his teachers and students: al-Dhahabi gives no verdict, and says so.
  const auto silent = fixtureWith(env, "INSERT INTO narrator_kashif(narrator_id, kashif_number, verdict_ar, death_hijri,"
                                       " match_basis) VALUES (3, 2750, NULL, NULL, 'name and sigla');");
  NurvelDatabase db2 = NurvelDatabase::openAtPath(silent);
  UiContext ctx2{db2, env.settings(), env.ctx().catalog, env.registry(), env.nav()};
  auto& quiet = open(env, ctx2, *db2.getNarratorById(3));
  ASSERT_NE(quiet.dhahabiLabel(), nullptr);
  EXPECT_EQ(quiet.dhahabiLabel()->get_text(), "وذكره الذهبي في الكاشف ولم يحكم عليه");
  env.nav().pop();
  uitest::pump();
}

TEST(NarratorDetailScreen, TheProphetsPageCountsTheReportsEndingWithHim) {
  uitest::UiTestEnv env;
  auto& page = open(env, env.ctx(), narrator(env.db(), 8));
  EXPECT_EQ(page.title(), "النبي ﷺ");
  ASSERT_NE(page.reachLabel(), nullptr);
  // The fixture holds two of the Sunan: the chains counted are those of the Sunna's books.
  EXPECT_EQ(page.reachLabel()->get_text(), "تنتهي إليه ﷺ 460 رواية في دواوين السنة، يرويها عنه 2 من الصحابة");
  EXPECT_TRUE(page.countChips().empty());
  EXPECT_TRUE(page.filterChips().empty());
  EXPECT_EQ(uitest::findLabel(page, "الأحاديث التي رواها"), nullptr);
  EXPECT_NE(uitest::findLabel(page, "الصحابة الذين رووا عنه ﷺ في دواوين السنة"), nullptr);
  EXPECT_EQ(texts(page.studentChips()), (std::vector<std::string>{"أبو هريرة (400)", "عمر بن الخطاب (60)"}));
}

TEST(NarratorDetailScreen, CardOfANarratorWithoutMuslimHadiths) {
  uitest::UiTestEnv env;
  // Al-Humaydi: no Muslim hadiths, no shuhra and no laqab, a grade but no biography.
  auto& page = open(env, env.ctx(), narrator(env.db(), fixture::kHumaydi));
  EXPECT_EQ(page.title(), "الحميدي");
  EXPECT_EQ(texts(page.countChips()), (std::vector<std::string>{"المجموع: 120", "البخاري: 75"}));
  EXPECT_EQ(texts(page.filterChips()), (std::vector<std::string>{"الكل (120)", "البخاري (75)"}));
  EXPECT_TRUE(page.filterChips()[0]->selected());
  EXPECT_EQ(texts(page.bioFieldLabels()),
            (std::vector<std::string>{"الطبقة: العاشرة", "الوفاة: 219", "الكنية: أبو بكر", "النسب: القرشي الأسدي",
                                      "البلد: مكة"}));
  // Ibn Hajar's verdict leads, word for word; there is no biography to show.
  ASSERT_NE(page.verdictLabel(), nullptr);
  EXPECT_EQ(page.verdictLabel()->get_text(), "قال ابن حجر: ثقة حافظ فقيه");
  EXPECT_EQ(page.bioTextLabel(), nullptr);
  ASSERT_NE(page.fullNameLabel(), nullptr);
  EXPECT_EQ(page.fullNameLabel()->get_text(), "عبد الله بن الزبير الحميدي");
  EXPECT_NE(uitest::findLabel(page, "ثقة"), nullptr) << "the tier badge";
  // Sufyan (9), then the two tied at 5: Abu Hurayra before Umar by their hadith counts.
  EXPECT_EQ(texts(page.teacherChips()),
            (std::vector<std::string>{"سفيان بن عيينة (9)", "أبو هريرة (5)", "عمر بن الخطاب (5)"}));
  EXPECT_FALSE(page.studentsShown());
  EXPECT_EQ(uitest::findLabel(page, "التلاميذ (رووا عنه في دواوين السنة)"), nullptr);
  EXPECT_NE(uitest::findLabel(page, "الشيوخ (روى عنهم في دواوين السنة)"), nullptr);
  EXPECT_NE(uitest::findLabel(page, "الأحاديث التي رواها"), nullptr);
  ASSERT_EQ(cards(page).size(), 1u);
  EXPECT_EQ(cards(page)[0]->record().id, fixture::kHadithNiyyat);
}

TEST(NarratorDetailScreen, NoDividerWithoutBiographyOrGrade) {
  uitest::UiTestEnv env;
  auto& page = open(env, env.ctx(), narrator(env.db(), 14));
  EXPECT_EQ(page.bioTextLabel(), nullptr);
  EXPECT_EQ(uitest::findAll<Gtk::Separator>(page).size(), 0u);
  EXPECT_TRUE(page.bioFieldLabels().empty());
  // No hadiths: the heading and the all chip stay over an empty list.
  EXPECT_EQ(texts(page.filterChips()), (std::vector<std::string>{"الكل (1)"}));
  EXPECT_TRUE(cards(page).empty());
  EXPECT_NE(uitest::findLabel(page, "الأحاديث التي رواها"), nullptr);
  EXPECT_FALSE(page.teachersShown());
  EXPECT_FALSE(page.studentsShown());
}

TEST(NarratorDetailScreen, ProlificNarratorFiltersByCollection) {
  uitest::UiTestEnv env;
  auto& page = open(env, env.ctx(), narrator(env.db(), fixture::kAbuHurayra));
  EXPECT_EQ(texts(page.filterChips()),
            (std::vector<std::string>{"الكل (5000)", "البخاري (400)", "مسلم (380)", "رياض الصالحين (150)"}));
  // 45 students, 20 chips, highest counts first.
  ASSERT_EQ(page.studentChips().size(), 20u);
  EXPECT_EQ(page.studentChips().front()->text(), "راوي الاختبار 0 (100)");
  EXPECT_EQ(page.studentChips().back()->text(), "راوي الاختبار 19 (81)");
  // 80 cards, all of the lowest collection id first.
  ASSERT_EQ(cards(page).size(), 80u);
  for (auto* c : cards(page)) EXPECT_EQ(c->record().collectionId, 1);

  clickInView(*page.filterChips()[2]);  // مسلم
  uitest::pump();
  EXPECT_EQ(page.model().collectionFilter(), std::optional<std::int64_t>(2));
  EXPECT_TRUE(page.filterChips()[2]->selected());
  EXPECT_FALSE(page.filterChips()[0]->selected());
  ASSERT_EQ(cards(page).size(), 11u);  // ten generated and "07"
  for (auto* c : cards(page)) EXPECT_EQ(c->record().collectionId, 2);
  // The all chip still shows the row's total, not the length of the list.
  EXPECT_EQ(page.filterChips()[0]->text(), "الكل (5000)");

  clickInView(*page.filterChips()[0]);
  uitest::pump();
  EXPECT_EQ(cards(page).size(), 80u);
  EXPECT_TRUE(page.filterChips()[0]->selected());
}

TEST(NarratorDetailScreen, CountsAndFiltersForEveryCollectionHeStandsIn) {
  uitest::UiTestEnv env;
  // Imran ibn Husayn: in the two Sahihs, Riyad al-Salihin, Abu Dawud and al-Tirmidhi.
  auto& page = open(env, env.ctx(), narrator(env.db(), 12));
  EXPECT_EQ(texts(page.countChips()), (std::vector<std::string>{"المجموع: 900", "البخاري: 10", "مسلم: 12",
                                                                "رياض الصالحين: 3", "أبو داود: 7", "الترمذي: 9"}));
  EXPECT_EQ(texts(page.filterChips()), (std::vector<std::string>{"الكل (900)", "البخاري (10)", "مسلم (12)",
                                                                 "رياض الصالحين (3)", "أبو داود (7)", "الترمذي (9)"}));
  clickInView(*page.filterChips()[5]);
  uitest::pump();
  EXPECT_EQ(page.model().collectionFilter(), std::optional<std::int64_t>(fixture::kTirmidhi));
  EXPECT_TRUE(page.filterChips()[5]->selected());
}

TEST(NarratorDetailScreen, TeacherChipOpensItsPageAndBackKeepsTheFilter) {
  uitest::UiTestEnv env;
  auto& page = open(env, env.ctx(), narrator(env.db(), fixture::kHumaydi));
  clickInView(*page.filterChips()[1]);
  uitest::pump();
  const std::size_t depth = env.nav().depth();
  uitest::click(*page.teacherChips()[0]);  // Sufyan
  uitest::pump();
  ASSERT_EQ(env.nav().depth(), depth + 1);
  auto* teacher = dynamic_cast<NarratorDetailScreen*>(env.nav().top());
  ASSERT_NE(teacher, nullptr);
  EXPECT_EQ(teacher->title(), "سفيان بن عيينة");
  env.nav().pop();
  uitest::pump();
  EXPECT_EQ(env.nav().top(), &page);
  EXPECT_EQ(page.model().collectionFilter(), std::optional<std::int64_t>(1));
  EXPECT_TRUE(page.filterChips()[1]->selected());

  // A relation whose narrator row is missing opens nothing.
  page.openNarrator(4040);
  uitest::pump();
  EXPECT_EQ(env.nav().depth(), depth);
}

TEST(NarratorDetailScreen, ThirtyFiveTeachersShowTwenty) {
  uitest::UiTestEnv env;
  NurvelDatabase db = NurvelDatabase::openAtPath(writeTeachersDatabase(env.dir().path()));
  UiContext ctx{db, env.settings(), env.ctx().catalog, env.registry(), env.nav()};
  auto& page = open(env, ctx, *db.getNarratorById(1));
  ASSERT_EQ(page.teacherChips().size(), 20u);
  for (int i = 0; i < 20; ++i) {
    // Counts 35, 34, ... 16, each the chip of the teacher that holds it.
    EXPECT_TRUE(page.teacherChips()[i]->text().raw().ends_with("(" + std::to_string(35 - i) + ")")) << i;
  }
  EXPECT_EQ(page.model().teachers().size(), 35u);
  // No Muslim hadiths: neither a Muslim filter chip nor a Muslim count; no laqab skipped. (This
  // database has no per-collection table rows: the counts come from the narrator's columns.)
  EXPECT_EQ(texts(page.filterChips()), (std::vector<std::string>{"الكل (2)", "البخاري (1)", "رياض الصالحين (1)"}));
  EXPECT_EQ(texts(page.countChips()), (std::vector<std::string>{"المجموع: 2", "البخاري: 1", "رياض الصالحين: 1"}));
  EXPECT_EQ(texts(page.bioFieldLabels()), (std::vector<std::string>{"اللقب: اللقب"}));
  EXPECT_EQ(page.bioTextLabel(), nullptr);
  ASSERT_EQ(cards(page).size(), 2u);
  clickInView(*page.filterChips()[2]);
  uitest::pump();
  ASSERT_EQ(cards(page).size(), 1u);
  EXPECT_EQ(cards(page)[0]->record().collectionId, 3);
  env.nav().pop();
  uitest::pump();
  uitest::pumpFor(std::chrono::milliseconds(10));
}
