// The sanad parser on sanads in the sources' own style, with a small name lexicon.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "core/arabic_norm.h"
#include "isnad/isnad_parser.h"

namespace nurvel::isnad {
namespace {

// Answers whether a word is a known name part. The words are written in folded spelling, matching
// the expected chains below, for example "عايشه" and "موسي". Duplicates in the list collapse in
// the set. Both statics are built once, on the first call.
const NameLexicon& lexicon() {
  static const std::set<std::string> words = [] {
    std::set<std::string> s;
    for (const char* n : {"الحميدي", "سفيان", "الزهري", "عبدان", "عبد", "الله", "بشر", "محمد", "يونس", "معمر",
                          "عيينه", "عمرو", "هشام", "عروه", "عايشه", "هريره", "حيان", "نمير", "موسي", "عوانه",
                          "عباس", "شهاب", "علية", "الحارث", "عمر", "الخطاب", "خيثمه", "زهير", "حرب", "وكيع", "بكر", "عليه",
                          "اسماعيل", "ابراهيم", "المنهال", "كهمس", "بريده", "سعيد", "بن", "ابن", "ابو", "ابي",
                          "ام", "عبيد", "معاذ", "شيبه", "مالك", "يوسف", "المثني", "دينار", "انس", "قتاده", "شعبه",
                          "يحيي", "كريب", "ايوب", "حجر", "الرحمن", "سعد", "حميد", "رافع", "الرزاق", "الليث", "الزبير", "مسدد", "سليمان", "داود", "العتكي", "حماد", "زيد", "غيلان", "جرير", "برده", "جعفر", "الخطمي", "عمير", "يزيد", "عماره", "خزيمه", "فضيل", "قراد", "القطان", "بشار", "هشيم", "العزيز", "صهيب", "حبابه", "عجلان", "صفيه", "حكيم", "وداع", "سلمه", "احمد", "حنبل", "منصور", "سيرين", "مره", "العلاء", "سويد", "نصر", "المبارك", "حيوه", "شريح", "سالم", "الوليد", "قيس", "التجيبي", "الهيثم", "الخدري", "الحارث", "مسكين", "وهب", "عباس", "الفضل", "عيسي", "قتيبه", "يحيي", "نافع", "اسامه", "مسدد"})
      s.insert(n);
    return s;
  }();
  // The lambda refers to the static set, which outlives every call made through the returned
  // function.
  static const NameLexicon f = [](const std::string& w) { return words.count(w) > 0; };
  return f;
}

// Levels written as "a + b | c": '|' separates levels, '+' joint teachers, by folded label.
std::string shape(const Chain& c) {
  // Father and Grandfather mentions print as markers instead of their labels. Other labels pass
  // through normalizeArabic, so "هشام بن عروة، عن أبيه" shapes as "هشام بن عروه | <father>".
  std::string out;
  for (size_t L = 0; L < c.levels.size(); ++L) {
    if (L) out += " | ";
    for (size_t k = 0; k < c.levels[L].size(); ++k) {
      if (k) out += " + ";
      const Mention& m = c.levels[L][k];
      out += m.relation == Relation::Father ? "<father>" : m.relation == Relation::Grandfather ? "<grandfather>" : normalizeArabic(m.label);
    }
  }
  return out;
}

// One parser case: its name for failure messages, the sanad, the matn given as the parser's second
// input, and the expected shape of each chain in order.
struct Case {
  const char* name;
  const char* sanad;
  const char* matn;
  std::vector<std::string> chains;
};

// The whole list of chain shapes is compared, so an extra or missing chain fails the case just as
// a wrong name does.
TEST(IsnadParser, ChainsAsReadByHand) {
  const std::vector<Case> cases = {
      {"plain", "حَدَّثَنَا الْحُمَيْدِيُّ، قَالَ حَدَّثَنَا سُفْيَانُ، عَنِ الزُّهْرِيِّ،", "", {"الحميدي | سفيان | الزهري"}},
      {"tahwil", "حدثنا عبدان، قال أخبرنا عبد الله، عن الزهري، ح وحدثنا بشر بن محمد، قال أخبرنا عبد الله،", "",
       {"عبدان | عبد الله | الزهري", "بشر بن محمد | عبد الله"}},
      {"joint teachers", "حدثنا بشر بن محمد، أخبرنا يونس، ومعمر، عن الزهري", "", {"بشر بن محمد | يونس + معمر | الزهري"}},
      {"father", "حدثنا هشام بن عروة، عن أبيه، عن عائشة أم المؤمنين ـ رضى الله عنها ـ", "",
       {"هشام بن عروه | <father> | عايشه"}},
      {"my father", "حدثنا عبيد الله بن معاذ، حدثنا أبي، حدثنا كهمس", "", {"عبيد الله بن معاذ | <father> | كهمس"}},
      {"on the pulpit", "سمعت عمر بن الخطاب ـ رضى الله عنه ـ على المنبر قال", "", {"عمر بن الخطاب"}},
      {"apposition", "حدثني أبو خيثمة، زهير بن حرب حدثنا وكيع، عن كهمس", "", {"ابو خيثمه زهير بن حرب | وكيع | كهمس"}},
      // Commas the sources put inside a name, and descriptions after one.
      {"comma inside a name", "حدثنا وكيع، عن هشام بن عروة، عن أبيه، سمعت عبد، الله بن عمرو يقول", "",
       {"وكيع | هشام بن عروه | <father> | عبد الله بن عمرو"}},
      {"companion of", "حدثنا إسماعيل بن إبراهيم، عن هشام، صاحب الدستوائي عن يحيى، عن أنس", "",
       {"اسماعيل بن ابراهيم | هشام صاحب الدستوايي | يحيي | انس"}},
      {"restated speaker", "حدثنا أبو بكر بن أبي شيبة، وزهير بن حرب، جميعا عن ابن علية، قال زهير حدثنا إسماعيل بن إبراهيم،",
       "", {"ابو بكر بن ابي شيبه + زهير بن حرب | اسماعيل بن ابراهيم"}},
      {"comma inside a kunya", "حدثنا سفيان، عن عمرو، عن أبي، المنهال", "", {"سفيان | عمرو | ابي المنهال"}},
      {"chain goes on in the matn", "حدثنا موسى، قال حدثنا أبو عوانة،", "عن ابن عباس، في قوله تعالى",
       {"موسي | ابو عوانه | ابن عباس"}},
      {"narrative in the matn is not a chain", "حدثنا عبد الله بن يوسف، عن عائشة،", "أن الحارث بن هشام سأل رسول الله",
       {"عبد الله بن يوسف | عايشه"}},
      {"gloss", "حدثنا سفيان يعني ابن عيينة، عن عمرو", "", {"سفيان | عمرو"}},
      {"al-Bukhari's own voice", "قال أبوعبد الله وقال الليث حدثني يونس، عن ابن شهاب، أخبرني عروة بن الزبير، وكان من أكبر", "",
       {"الليث | يونس | ابن شهاب | عروه بن الزبير"}},
      {"commas inside names", "حدثنا يحيى بن أيوب، وابن، حجر قالوا حدثنا إسماعيل، عن محمد بن، بكر عن عبد الرحمن، بن سعد", "",
       {"يحيي بن ايوب + ابن حجر | اسماعيل | محمد بن بكر | عبد الرحمن بن سعد"}},
      {"the others' transmission word",
       "حدثنا يحيى بن يحيى، وأبو بكر بن أبي شيبة وأبو كريب واللفظ ليحيى قال يحيى أخبرنا وقال الآخرون، حدثنا وكيع، عن هشام", "",
       {"يحيي بن يحيي + ابو بكر بن ابي شيبه + ابو كريب | وكيع | هشام"}},
      {"a dual nisba after two teachers",
       "حدثنا محمد بن بشر، وعمرو بن عبيد الحمصيان، قالا حدثنا سفيان، عن الزهري", "",
       {"محمد بن بشر + عمرو بن عبيد | سفيان | الزهري"}},
      {"two teachers, the second with his nisba, then their common teacher",
       "حَدَّثَنَا مُسَدَّدٌ، وَسُلَيْمَانُ بْنُ دَاوُدَ الْعَتَكِيُّ، قَالاَ حَدَّثَنَا حَمَّادُ بْنُ زَيْدٍ، عَنْ غَيْلاَنَ بْنِ جَرِيرٍ، عَنْ أَبِي بُرْدَةَ", "",
       {"مسدد + سليمان بن داود العتكي | حماد بن زيد | غيلان بن جرير | ابي برده"}},
      {"the compiler names whose wording follows: the chain stays whole",
       "حدثنا مسدد، وسليمان بن داود العتكي، قالا حدثنا حماد بن زيد، عن غيلان بن جرير، عن أبي بردة، عن أبيه، قال",
       "مسدد قال أتينا رسول الله صلى الله عليه وسلم",
       {"مسدد + سليمان بن داود العتكي | حماد بن زيد | غيلان بن جرير | ابي برده | <father>"}},
      {"a teacher's remark on a man's name inside the chain",
       "حدثنا أبو بكر بن أبي شيبة، ومحمد بن بشار، قالا حدثنا يحيى بن سعيد القطان، عن أبي جعفر الخطمي، قال أبو بكر بن "
       "أبي شيبة واسمه عمير بن يزيد عن عمارة بن خزيمة، والحارث بن فضيل، عن عبد الرحمن بن أبي قراد، قال",
       "حججت مع النبي",
       {"ابو بكر بن ابي شيبه + محمد بن بشار | يحيي بن سعيد القطان | ابي جعفر الخطمي | عماره بن خزيمه + الحارث بن فضيل | "
        "عبد الرحمن بن ابي قراد"}},
      {"a teacher named again with another of his teachers goes on from him, never from the first",
       "حدثنا يحيى بن يحيى، أخبرنا حماد بن زيد، وقال، يحيى أيضا أخبرنا هشيم، كلاهما عن عبد العزيز بن صهيب، عن أنس", "",
       {"يحيي بن يحيي | هشيم | عبد العزيز بن صهيب | انس"}},
      {"a woman named as the daughter with ابنة",
       "حدثنا محمد بن يحيى، حدثنا أبو سلمة، حدثتنا حبابة ابنة عجلان، عن صفية بنت جرير، عن أم حكيم بنت وداع", "",
       {"محمد بن يحيي | ابو سلمه | حبابه ابنه عجلان | صفيه بنت جرير | ام حكيم بنت وداع"}},
      {"'once' is no narrator: Hushaym named again goes on from him",
       "حدثنا أحمد بن حنبل، حدثنا هشيم، عن منصور، عن ابن سيرين، قال أحمد قال مرة يعني هشيما عن بعض ولد العلاء", "",
       {"احمد بن حنبل | هشيم | بعض ولد العلاء"}},
      {"a teacher's doubt between two men goes on from him",
       "حدثنا سويد بن نصر، أخبرنا ابن المبارك، عن حيوة بن شريح، حدثني سالم بن غيلان، عن الوليد بن قيس التجيبي، "
       "عن أبي سعيد الخدري، قال سالم أو عن أبي الهيثم، عن أبي سعيد", "",
       {"سويد بن نصر | ابن المبارك | حيوه بن شريح | سالم بن غيلان | ابي الهيثم | ابي سعيد"}},
      {"'Abd before a transmission word",
       "حدثنا محمد بن رافع، وعبد بن حميد، قال عبد أخبرنا وقال ابن رافع، حدثنا عبد الرزاق، أخبرنا معمر", "",
       {"محمد بن رافع + عبد بن حميد | عبد الرزاق | معمر"}},
  };
  for (const Case& c : cases) {
    // The matn is passed as well, because some cases expect the chain to go on into it, or expect
    // a narrative there not to become a chain.
    ParsedSanad p = parseSanad(c.sanad, c.matn, lexicon());
    std::vector<std::string> got;
    for (const Chain& ch : p.chains) got.push_back(shape(ch));
    // All cases share one test, so the case name identifies the failure.
    EXPECT_EQ(got, c.chains) << c.name;
  }
}

// The alif of the accusative is dropped; "عمرا" is 'Amr, whose waw the accusative drops ('Umar
// never takes the alif).
TEST(IsnadParser, AccusativeNames) {
  // Each sanad has three levels, and the accusative name is the first mention of the third.
  const std::pair<const char*, const char*> cases[] = {{"حدثنا الحميدي، حدثنا سفيان، قال سمعت عمرا، قال", "عمرو"},
                                                       {"حدثنا الحميدي، حدثنا سفيان، قال سمعت سعدا، قال", "سعد"},
                                                       {"حدثنا الحميدي، حدثنا سفيان، قال سمعت كهمسا، قال", "كهمس"}};
  for (auto [sanad, name] : cases) {
    ParsedSanad p = parseSanad(sanad, "", lexicon());
    ASSERT_EQ(p.chains.size(), 1u) << sanad;
    ASSERT_EQ(p.chains[0].levels.size(), 3u) << sanad;
    // Checks the tokens rather than the label, so the spelling with the accusative alif dropped is
    // what gets tested.
    EXPECT_EQ(p.chains[0].levels[2][0].tokens, std::vector<std::string>{name}) << sanad;
  }
}

TEST(IsnadParser, GlossNamesTheManFully) {
  // The shape of this sanad ("سفيان | عمرو") leaves the gloss out of the label.
  ParsedSanad p = parseSanad("حدثنا سفيان يعني ابن عيينة، عن عمرو", "", lexicon());
  ASSERT_EQ(p.chains.size(), 1u);
  const Mention& m = p.chains[0].levels[0][0];
  // The gloss yields exactly one alternative form: the name with the glossed lineage, where "ابن"
  // appears as "بن".
  ASSERT_EQ(m.altForms.size(), 1u);
  EXPECT_EQ(m.altForms[0], (std::vector<std::string>{"سفيان", "بن", "عيينه"}));
}

// Three sanads: one that reaches the Prophet with each level's transmission word, one closed by
// "بهذا الإسناد مثله" and so marked as a follow-up, and one opening with "قال" that is marked
// suspended.
TEST(IsnadParser, ProphetFollowUpAndTransmissionWords) {
  ParsedSanad a = parseSanad("حدثنا محمد بن المثنى، حدثنا شعبة، عن قتادة، سمعت أنسا، عن النبي صلى الله عليه وسلم", "", lexicon());
  ASSERT_EQ(a.chains.size(), 1u);
  EXPECT_TRUE(a.chains[0].reachesProphet);
  EXPECT_EQ(a.chains[0].prophetVia, "عن");
  ASSERT_EQ(a.chains[0].levels.size(), 4u);
  // via holds the word that introduced that man: حدثنا at level 0, عن at level 2, سمعت at level 3;
  // level 1 is not checked.
  EXPECT_EQ(a.chains[0].levels[0][0].via, "حدثنا");
  EXPECT_EQ(a.chains[0].levels[2][0].via, "عن");
  EXPECT_EQ(a.chains[0].levels[3][0].via, "سمعت");

  ParsedSanad b = parseSanad("حدثنا محمد بن عبد الله بن نمير، حدثنا أبو حيان، بهذا الإسناد مثله", "", lexicon());
  ASSERT_EQ(b.chains.size(), 1u);
  EXPECT_TRUE(b.chains[0].followUp);
  EXPECT_FALSE(b.chains[0].reachesProphet);

  // Opens with "قال" and no transmission word, so the chain is marked suspended yet keeps both
  // men.
  ParsedSanad c = parseSanad("قال ابن شهاب وأخبرني أبو بكر", "", lexicon());
  ASSERT_EQ(c.chains.size(), 1u);
  EXPECT_TRUE(c.chains[0].suspended);
  EXPECT_EQ(shape(c.chains[0]), "ابن شهاب | ابو بكر");
}

// "ح وحدثنا ... كلاهما عن هشام": the man after the gathering word is where the chains opened
// before meet; "جميعا" inside a single chain only groups joint teachers.
TEST(IsnadParser, GatheringWordMarksTheMeetingMan) {
  // The first chain ends at وكيع. Only the second chain's third level, the man after كلاهما, is
  // marked as gathering.
  ParsedSanad p = parseSanad("حدثنا أبو بكر بن أبي شيبة، حدثنا وكيع، ح وحدثنا زهير بن حرب، حدثنا سفيان، كلاهما عن هشام بن عروة، عن أبيه",
                             "", lexicon());
  ASSERT_EQ(p.chains.size(), 2u);
  EXPECT_EQ(shape(p.chains[0]), "ابو بكر بن ابي شيبه | وكيع");
  EXPECT_EQ(shape(p.chains[1]), "زهير بن حرب | سفيان | هشام بن عروه | <father>");
  for (const Chain& c : p.chains)
    for (size_t L = 0; L < c.levels.size(); ++L)
      EXPECT_EQ(c.levels[L][0].gathers, &c == &p.chains[1] && L == 2) << shape(c) << " level " << L;

  // "قالا" after one man speaks for the tops of two chains; "كل هؤلاء" for all of them.
  for (const char* sanad : {"حدثنا أبو بكر بن أبي شيبة، حدثنا وكيع، ح وحدثنا زهير بن حرب، حدثنا سفيان، قالا حدثنا هشام بن عروة",
                            "حدثنا أبو بكر بن أبي شيبة، حدثنا وكيع، ح وحدثنا زهير بن حرب، حدثنا سفيان، كل هؤلاء عن هشام بن عروة"}) {
    // Checks both variants, "قالا" and "كل هؤلاء", for the same shape and the same gathering mark.
    ParsedSanad q = parseSanad(sanad, "", lexicon());
    ASSERT_EQ(q.chains.size(), 2u) << sanad;
    ASSERT_EQ(shape(q.chains[1]), "زهير بن حرب | سفيان | هشام بن عروه") << sanad;
    EXPECT_TRUE(q.chains[1].levels[2][0].gathers) << sanad;
  }
  // Here قالا follows two joint teachers of one chain, so سفيان is an ordinary level and is not
  // marked as meeting.
  ParsedSanad joint = parseSanad("حدثنا يحيى بن يحيى، حدثنا وكيع، ح وحدثنا أبو بكر بن أبي شيبة، وزهير بن حرب، قالا حدثنا سفيان", "",
                                 lexicon());
  ASSERT_EQ(joint.chains.size(), 2u);
  EXPECT_EQ(shape(joint.chains[1]), "ابو بكر بن ابي شيبه + زهير بن حرب | سفيان");
  EXPECT_FALSE(joint.chains[1].levels[1][0].gathers);

  // جميعا inside a single chain must leave every mention unmarked.
  ParsedSanad one = parseSanad("حدثنا أبو بكر بن أبي شيبة، وزهير بن حرب، جميعا عن وكيع، عن هشام", "", lexicon());
  ASSERT_EQ(one.chains.size(), 1u);
  for (const auto& lv : one.chains[0].levels)
    for (const Mention& m : lv) EXPECT_FALSE(m.gathers) << m.label;
}

// Neither empty text nor a chapter heading with no transmission word yields a chain.
TEST(IsnadParser, EmptyAndNonChainText) {
  EXPECT_TRUE(parseSanad("", "", lexicon()).chains.empty());
  EXPECT_TRUE(parseSanad("باب ما جاء في العلم", "", lexicon()).chains.empty());
}

}  // namespace
}  // namespace nurvel::isnad

namespace nurvel::isnad {
namespace {

// Words between two links that are no narrator: the chain goes on past them to the end of the
// sanad; a remark of the compiler's own ("قال أبو داود") ends it. Where the parser still loses
// the sanad, the chain says it was cut short.
TEST(IsnadParser, RemarksInsideTheChainDoNotCutIt) {
  // Adds, for each case, the expected cutShort flag of the first chain.
  struct Remark {
    const char* name;
    const char* sanad;
    std::vector<std::string> chains;
    bool cutShort;
  };
  // Every case but "lost" expects the chain to go on past the remark. "lost" expects it to stop at
  // حماد and be marked cut short.
  const std::vector<Remark> cases = {
      {"reading to him", "أخبرنا الحارث بن مسكين، قراءة عليه وأنا أسمع، عن ابن وهب، عن يونس، عن ابن شهاب",
       {"الحارث بن مسكين | ابن وهب | يونس | ابن شهاب"}, false},
      {"others unnamed", "حدثنا عباس، وغير، واحد، قالوا حدثنا عبد الله بن يزيد، عن سعيد", {"عباس | عبد الله بن يزيد | سعيد"}, false},
      {"he wrote to me", "حدثنا محمد بن رافع، كتب إلي وقرأته عليه، قال حدثنا عبد الرزاق، عن معمر",
       {"محمد بن رافع | عبد الرزاق | معمر"}, false},
      {"trusted", "حدثنا وكيع، حدثنا حماد بن زيد، وكان ثقة عن أيوب، عن أنس", {"وكيع | حماد بن زيد | ايوب | انس"}, false},
      {"his nisba", "حدثنا يوسف بن عيسى، مروزي قال حدثنا الفضل بن موسى، عن سالم", {"يوسف بن عيسي | الفضل بن موسي | سالم"}, false},
      {"joined name", "حدثنا عبيد بن إسماعيل، حدثنا أبو أسامة، عن عبيدالله، عن نافع", {"عبيد بن اسماعيل | ابو اسامه | عبيد الله | نافع"}, false},
      {"the compiler's remark", "حدثنا قتيبة بن سعيد، حدثنا الليث، عن يحيى، قال أبو داود وهذا لفظ قتيبة", {"قتيبه بن سعيد | الليث | يحيي"},
       false},
      {"lost", "حدثنا مسدد، حدثنا حماد، فقص القصة بطولها كما رواها الناس وزادوا فيها وبعد ذلك كله عن أنس", {"مسدد | حماد"}, true},
  };
  for (const Remark& c : cases) {
    ParsedSanad p = parseSanad(c.sanad, "", lexicon());
    std::vector<std::string> got;
    for (const Chain& ch : p.chains) got.push_back(shape(ch));
    EXPECT_EQ(got, c.chains) << c.name;
    // Asserted first, so that front() below has a chain to read.
    ASSERT_FALSE(p.chains.empty()) << c.name;
    // Only the first chain's flag is checked.
    EXPECT_EQ(p.chains.front().cutShort, c.cutShort) << c.name;
  }
}

}  // namespace
}  // namespace nurvel::isnad
