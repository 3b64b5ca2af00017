// The resolver on a small narrator index of our own: no source data needed. Each sanad is
// read as the builder reads it and every man on it must come out as the Taqrib number a
// reader of the chain gives him.
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/arabic_norm.h"
#include "isnad/isnad_parser.h"
#include "isnad/isnad_resolver.h"
#include "isnad/namesake_rules.h"
#include "isnad/narrator_index.h"

namespace nurvel::isnad {
namespace {

// One narrator of the test's own index: his Taqrib number, his name as the index shows it, his
// tabaqa and his death year, 0 where none is given.
struct Man {
  int taqrib;
  const char* name;
  int rank;  // tabaqa; 1 the companions
  int death;
};

// Namesakes on purpose: two Salims, two 'Ata's, two Hishams, two Sufyans.
const Man kMen[] = {
    {3721, "عبد الله بن يوسف التنيسي", 10, 218},
    {3320, "عبد الله بن الزبير بن عيسى القرشي الأسدي الحميدي", 10, 219},
    {6425, "مالك بن أنس بن مالك بن أبي عامر الأصبحي", 7, 179},
    {7086, "نافع أبو عبد الله المدني مولى بن عمر", 3, 117},
    {6296, "محمد بن مسلم بن عبيد الله بن عبد الله بن شهاب القرشي الزهري", 4, 125},
    {2176, "سالم بن عبد الله بن عمر بن الخطاب القرشي العدوي", 3, 106},
    {2270, "سالم بن أبي الجعد رافع الغطفاني", 3, 97},
    {3490, "عبد الله بن عمر بن الخطاب العدوي", 1, 73},
    {4888, "عمر بن الخطاب بن نفيل القرشي العدوي", 1, 23},
    {7302, "هشام بن عروة بن الزبير بن العوام الأسدي", 5, 145},
    {7299, "هشام بن أبي عبد الله سنبر الدستوائي", 7, 154},
    {4561, "عروة بن الزبير بن العوام الأسدي", 3, 94},
    {8633, "عائشة بنت أبي بكر الصديق", 1, 57},
    {2451, "سفيان بن عيينة بن أبي عمران الهلالي", 8, 198},
    {2445, "سفيان بن سعيد بن مسروق الثوري", 7, 161},
    {5024, "عمرو بن دينار المكي الجمحي", 4, 126},
    {4591, "عطاء بن أبي رباح القرشي المكي", 3, 114},
    {4605, "عطاء بن يسار الهلالي المدني", 3, 94},
    {3409, "عبد الله بن عباس بن عبد المطلب الهاشمي", 1, 68},
    // Two families whose chains run "عن أبيه عن جده", with the wrong grandfather and
    // namesake fathers at hand.
    {5050, "عمرو بن شعيب بن محمد بن عبد الله بن عمرو بن العاص", 5, 118},
    {2806, "شعيب بن محمد بن عبد الله بن عمرو بن العاص", 3, 0},
    {6037, "محمد بن عبد الله بن عمرو بن العاص السهمي الطائفي", 3, 0},
    {3499, "عبد الله بن عمرو بن العاص بن وائل بن هاشم السهمي", 1, 63},
    {772, "بهز بن حكيم بن معاوية القشيري أبو عبد الملك", 6, 0},
    {1478, "حكيم بن معاوية بن حيدة القشيري والد بهز", 3, 0},
    {1479, "حكيم بن معاوية الزيادي البصري", 10, 0},
    {1480, "حكيم بن معاوية النميري", 2, 0},
    {6755, "معاوية بن حيدة بن معاوية بن كعب القشيري", 1, 0},
};

// One sanad and the Taqrib numbers its first chain must resolve to, level by level; a 0 stands for
// a level expected to stay unresolved (see the last case of the namesake test).
struct Case {
  const char* what;
  const char* sanad;
  std::vector<int> men;  // Taqrib numbers from the compiler's teacher up
};

TEST(IsnadResolver, ChainsAsScholarsReadThem) {
  NarratorIndex index;
  for (const Man& m : kMen) {
    NarratorEntry e;
    // The entry id is kept 100 above the Taqrib number so the two cannot be confused, and addForm
    // below must use the same offset to reach the right entry.
    e.id = 100 + m.taqrib;
    e.taqrib = m.taqrib;
    e.display = m.name;
    // Rank 1 is read as a companion, e.g. 'A'isha (rank 1) becomes "sahabi", anyone else "thiqah".
    e.tier = m.rank == 1 ? "sahabi" : "thiqah";
    e.rank = m.rank;
    e.death = m.death;
    // Every man is marked as appearing in both of these collections.
    e.inBukhari = e.inMuslim = true;
    // The father is taken from the man's own name string, which is what the "عن أبيه" cases lean
    // on.
    e.fatherOf = fatherNamedIn(m.name);
    index.add(std::move(e));
  }
  // Forms are added only once every entry exists, then finish() is called before any lookup, the
  // parser's lexicon included.
  for (const Man& m : kMen) index.addForm(100 + m.taqrib, splitNormalizedTokens(normalizeArabic(m.name)));
  index.finish();
  TahdhibLinks links;
  // The links are finished against the finished index before the resolver takes both.
  links.finish(index);
  Resolver resolver(index, links);

  const std::vector<Case> cases = {
      {"plain", "حدثنا عبد الله بن يوسف، أخبرنا مالك، عن نافع، عن عبد الله بن عمر", {3721, 6425, 7086, 3490}},
      {"al-Zuhri's Salim and his father", "حدثنا عبد الله بن يوسف، أخبرنا مالك، عن الزهري، عن سالم، عن أبيه",
       {3721, 6425, 6296, 2176, 3490}},
      {"the son under his father", "حدثنا عبد الله بن يوسف، أخبرنا مالك، عن سالم، عن ابن عمر",
       {3721, 6425, 2176, 3490}},
      {"Hisham from his father", "حدثنا عبد الله بن يوسف، أخبرنا مالك، عن هشام بن عروة، عن أبيه، عن عائشة",
       {3721, 6425, 7302, 4561, 8633}},
      {"al-Humaydi's Sufyan, 'Amr's 'Ata'", "حدثنا الحميدي، حدثنا سفيان، حدثنا عمرو، عن عطاء، عن ابن عباس",
       {3320, 2451, 5024, 4591, 3409}},
      {"'Amr b. Shu'ayb's grandfather is Shu'ayb's", "حدثنا الحميدي، حدثنا سفيان، عن عمرو بن شعيب، عن أبيه، عن جده",
       {3320, 2451, 5050, 2806, 3499}},
      {"Bahz's father and grandfather as written", "حدثنا الحميدي، حدثنا سفيان، عن بهز بن حكيم، عن أبيه، عن جده",
       {3320, 2451, 772, 1478, 6755}},
  };
  // The parser asks this lambda whether a word is a name word, so splitting a sanad into men
  // depends on the finished index.
  auto lexicon = [&](const std::string& w) { return index.isNameWord(w); };
  std::vector<HadithWork> work;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    HadithWork h;
    h.hadithId = static_cast<std::int64_t>(i + 1);
    h.collection = 1;
    // Each sanad is parsed alone; all are then resolved together in one resolveAll call.
    h.parsed = parseSanad(cases[i].sanad, "", lexicon);
    work.push_back(std::move(h));
  }
  resolver.resolveAll(work);
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].what);
    // ASSERT ends the whole test at the first sanad with no chain, so front() below is never read
    // on an empty vector.
    ASSERT_FALSE(work[i].chains.empty());
    std::vector<int> got;
    // Only the first chain and the first candidate at each level are compared; a negative narrator
    // is written as 0, e.g. an unresolved middle man gives {3320, 0, ...}.
    for (const auto& level : work[i].chains.front().levels)
      got.push_back(level.front().narrator >= 0 ? index.at(level.front().narrator).taqrib : 0);
    EXPECT_EQ(got, cases[i].men);
  }

  // Riyad al-Salihin names only the companion, here through the family's chain.
  const std::pair<const char*, int> leadIns[] = {
      {"وعن عمرو بن شعيب، عن أبيه، عن جده رضي الله عنه، قال", 3499},
      {"وعن بهز بن حكيم، عن أبيه، عن جده رضي الله عنه، قال", 6755},
  };
  // The lead-in names only the family chain; the expected man is the family's companion, e.g. 'Amr
  // b. Shu'ayb's "جده" must give 3499 and not Muhammad 6037.
  for (const auto& [text, companion] : leadIns) {
    SCOPED_TRACE(text);
    ResolvedMention r = resolver.resolveCompanionLeadIn(text, lexicon);
    // Checked before index.at, so a negative narrator is never looked up.
    ASSERT_GE(r.narrator, 0);
    EXPECT_EQ(index.at(r.narrator).taqrib, companion);
  }
}

}  // namespace
}  // namespace nurvel::isnad

namespace nurvel::isnad {
namespace {

// Parses rules from a string, passing "rules.tsv" as the file name that the error messages below
// must begin with.
std::vector<NamesakeRule> rulesFrom(const std::string& text) {
  std::istringstream in(text);
  return parseNamesakeRules(in, "rules.tsv");
}

// A rule that cannot be read stops the build with its line, never resolves half-right.
TEST(NamesakeRules, MalformedRulesAreRefused) {
  // A malformed rule text and a piece its error message must contain.
  struct Bad {
    const char* text;
    const char* says;
  };
  // In order: four fields instead of five, an unknown kind, a non-numeric number, a blank name, a
  // man as his own teacher, an empty reason, and one folded name given two different men.
  for (const Bad& b : {Bad{"student\t2615\tأبو صالح\t1841", "5 tab-separated"}, Bad{"pupil\t2615\tأبو صالح\t1841\twhy", "kind"},
                       Bad{"student\t26a5\tأبو صالح\t1841\twhy", "26a5"}, Bad{"student\t2615\t \t1841\twhy", "empty"},
                       Bad{"teacher\t1841\tذكوان\t1841\twhy", "his own teacher"},
                       Bad{"student\t2615\tأبو صالح\t1841\t", "why"},
                       Bad{"student\t2615\tأبي صالح\t1841\twhy\nstudent\t2615\tأبو صالح\t634\twhy", "already means taqrib:1841 (line 1)"}}) {
    try {
      rulesFrom(b.text);
      // Reached only if no error was thrown, so an accepted bad rule still fails the test.
      ADD_FAILURE() << "accepted: " << b.text;
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find(b.says), std::string::npos) << e.what();
      // rfind at position 0 checks that the message starts with "rules.tsv:".
      EXPECT_EQ(std::string(e.what()).rfind("rules.tsv:", 0), 0u) << e.what();
    }
  }
  // Folded as the parser folds mentions; a repeated rule with the same meaning is one rule.
  std::vector<NamesakeRule> ok = rulesFrom("# comment\n\nstudent\t2615\tأبي صالح\t1841\twhy\nstudent\t2615\tأبو صالح\t1841\twhy\n");
  ASSERT_EQ(ok.size(), 1u);
  EXPECT_EQ(ok[0].said, "ابو صالح");
  EXPECT_EQ(ok[0].line, 3);
}

// Same shape as Man, for the namesake test's own index.
struct RuleMan {
  int taqrib;
  const char* name;
  int rank;
  int death;
};

// The namesake classes of the rules file, each read through a small sanad with the wrong man
// at hand: the rules of the repository's own file decide them.
TEST(IsnadResolver, NamesakeRulesOfTheRepositoryDecide) {
  // Namesakes are put side by side: two Abu Salihs, two Thabits, two Layths, two Hajjajs and two
  // Salims, besides the men of each chain.
  const RuleMan men[] = {
      {3320, "عبد الله بن الزبير بن عيسى القرشي الأسدي الحميدي", 10, 219},
      {2445, "سفيان بن سعيد بن مسروق الثوري", 7, 161},
      {7414, "وكيع بن الجراح بن مليح الرؤاسي", 9, 196},
      {2615, "سليمان بن مهران الأسدي الكاهلي الأعمش", 5, 147},
      {1841, "ذكوان أبو صالح السمان الزيات المدني", 3, 101},
      {634, "باذام أبو صالح مولى أم هانئ", 3, 0},
      {8426, "أبو هريرة الدوسي", 1, 57},
      {4625, "عفان بن مسلم بن عبد الله الباهلي الصفار", 10, 219},
      {1499, "حماد بن سلمة بن دينار البصري", 8, 167},
      {810, "ثابت بن أسلم البناني أبو محمد البصري", 4, 127},
      {834, "ثابت بن يزيد الأحول أبو زيد البصري", 7, 169},
      {565, "أنس بن مالك بن النضر الأنصاري", 1, 92},
      {5685, "الليث بن أبي سليم بن زنيم القرشي", 6, 148},
      {5684, "الليث بن سعد بن عبد الرحمن الفهمي", 7, 175},
      {7926, "أبو الأحوص مولى بني ليث أو غفار", 3, 0},
      {6481, "مجاهد بن جبر أبو الحجاج المخزومي المكي", 3, 101},
      {3409, "عبد الله بن عباس بن عبد المطلب الهاشمي", 1, 68},
      {1119, "حجاج بن أرطاة بن ثور بن هبيرة النخعي", 7, 145},
      {1125, "حجاج بن دينار الواسطي", 7, 0},
      {1453, "الحكم بن عتيبة أبو محمد الكندي الكوفي", 5, 113},
      {4041, "عبد الرحمن بن أبي ليلى الأنصاري", 2, 83},
      {5026, "عمرو بن أبي سلمة التنيسي", 10, 213},
      {8694, "هند بنت أبي أمية المخزومية أم سلمة", 1, 62},
      {6296, "محمد بن مسلم بن عبيد الله بن عبد الله بن شهاب القرشي الزهري", 4, 125},
      {2176, "سالم بن عبد الله بن عمر بن الخطاب القرشي العدوي", 3, 106},
      {2270, "سالم بن أبي الجعد رافع الغطفاني", 3, 97},
      {8115, "أبو الجعد الضمري", 1, 0},
      {3490, "عبد الله بن عمر بن الخطاب العدوي", 1, 73},
  };
  NarratorIndex index;
  for (const RuleMan& m : men) {
    NarratorEntry e;
    e.id = 100 + m.taqrib;
    e.taqrib = m.taqrib;
    e.display = m.name;
    e.tier = m.rank == 1 ? "sahabi" : "thiqah";
    e.rank = m.rank;
    e.death = m.death;
    // All six collection flags are set, since the work items below use collection 5.
    e.inBukhari = e.inMuslim = e.inAbuDawud = e.inTirmidhi = e.inNasai = e.inIbnMajah = true;
    e.fatherOf = fatherNamedIn(m.name);
    index.add(std::move(e));
  }
  for (const RuleMan& m : men) index.addForm(100 + m.taqrib, splitNormalizedTokens(normalizeArabic(m.name)));
  index.finish();
  TahdhibLinks links;
  links.finish(index);
  Resolver resolver(index, links);
  // The repository's rules file is loaded; the parser throws on a malformed rule rather than
  // loading part of the file.
  resolver.addNamesakeRules(loadNamesakeRules(NURVEL_NAMESAKE_RULES_FILE));

  // In the last case 'Amr b. Abi Salama (d. 213) cannot have heard Umm Salama (d. 62), so both
  // levels after al-Humaydi are expected as 0.
  const std::vector<Case> cases = {
      {"al-A'mash's Abu Salih is Dhakwan", "حدثنا الحميدي، حدثنا سفيان، عن الأعمش، عن أبي صالح، عن أبي هريرة",
       {3320, 2445, 2615, 1841, 8426}},
      {"Hammad b. Salama's Thabit is al-Bunani", "حدثنا عفان، حدثنا حماد بن سلمة، عن ثابت، عن أنس", {4625, 1499, 810, 565}},
      {"al-Thawri's Layth is Ibn Abi Sulaym", "حدثنا وكيع، عن سفيان، عن ليث، عن مجاهد، عن ابن عباس",
       {7414, 2445, 5685, 6481, 3409}},
      {"al-Hajjaj from al-Hakam is Ibn Artat", "حدثنا وكيع، عن الحجاج، عن الحكم، عن عبد الرحمن بن أبي ليلى",
       {7414, 1119, 1453, 4041}},
      {"Salim's father is Ibn 'Umar", "حدثنا الحميدي، حدثنا سفيان، عن الزهري، عن سالم، عن أبيه", {3320, 2445, 6296, 2176, 3490}},
      {"nobody hears a woman dead a lifetime before him", "حدثنا الحميدي، عن عمرو بن أبي سلمة، عن أم سلمة", {3320, 0, 0}},
  };
  auto lexicon = [&](const std::string& w) { return index.isNameWord(w); };
  std::vector<HadithWork> work;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    HadithWork h;
    h.hadithId = static_cast<std::int64_t>(i + 1);
    // Collection 5, unlike collection 1 in the first test.
    h.collection = 5;
    h.parsed = parseSanad(cases[i].sanad, "", lexicon);
    work.push_back(std::move(h));
  }
  resolver.resolveAll(work);
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].what);
    ASSERT_FALSE(work[i].chains.empty());
    std::vector<int> got;
    // Compared exactly as in the first test: first chain, first candidate, 0 for unresolved.
    for (const auto& level : work[i].chains.front().levels)
      got.push_back(level.front().narrator >= 0 ? index.at(level.front().narrator).taqrib : 0);
    EXPECT_EQ(got, cases[i].men);
  }
}

}  // namespace
}  // namespace nurvel::isnad
