// Whose words and whose verdict: al-Tirmidhi's own words kept apart from the report, and the
// verdicts the numbered editions file under the editors of the printed books.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "text_mending.h"
#include "tirmidhi_words.h"
#include "verdict_attribution.h"

namespace nb = nurvel::builder;

// Each case gives a raw matn and the expected split into the report before the compiler's words
// and the comment from where they begin. An empty expected string means that side comes out empty.
// The cases differ in the phrase that opens his words: "قال أبو عيسى", "وفي الباب", a "حديث X …
// حديث" verdict, "والعمل على هذا", or a second companion's "وحديث".
TEST(CompilerWords, HisWordsAreCutFromTheReport) {
  struct Case {
    const char* matn;
    const char* report;
    const char* comment;
  };
  const Case cases[] = {
      {"قَالَ لاَ تُقْبَلُ صَلاَةٌ بِغَيْرِ طُهُورٍ قَالَ أَبُو عِيسَى هَذَا الْحَدِيثُ أَصَحُّ شَيْءٍ",
       "قَالَ لاَ تُقْبَلُ صَلاَةٌ بِغَيْرِ طُهُورٍ", "قَالَ أَبُو عِيسَى هَذَا الْحَدِيثُ أَصَحُّ شَيْءٍ"},
      // "وفي الباب" before the verdict; the verdict on another companion's report.
      {"فَرَأَيْتُهُ قَبْلَ أَنْ يُقْبَضَ بِعَامٍ يَسْتَقْبِلُهَا وَفِي الْبَابِ عَنْ أَبِي قَتَادَةَ",
       "فَرَأَيْتُهُ قَبْلَ أَنْ يُقْبَضَ بِعَامٍ يَسْتَقْبِلُهَا", "وَفِي الْبَابِ عَنْ أَبِي قَتَادَةَ"},
      {"نهى أن نستقبل القبلة ببول حديث جابر في هذا الباب حديث حسن غريب", "نهى أن نستقبل القبلة ببول",
       "حديث جابر في هذا الباب حديث حسن غريب"},
      {"مفتاح الصلاة الطهور والعمل على هذا عند أهل العلم", "مفتاح الصلاة الطهور", "والعمل على هذا عند أهل العلم"},
      // A report that quotes "حديث" without a verdict after it stays whole.
      {"فقال حديث سمعته من رسول الله", "فقال حديث سمعته من رسول الله", ""},
      // A row that is his words from the start has no report of its own.
      {"هذا حديث حسن", "", "هذا حديث حسن"},
      {"أنه رأى النبي يبول وحديث جابر عن النبي أصح من حديث ابن لهيعة", "أنه رأى النبي يبول",
       "وحديث جابر عن النبي أصح من حديث ابن لهيعة"},
  };
  // Streaming the matn into each expectation names the failing row, since all rows share one test.
  for (const Case& c : cases) {
    nb::SeparatedWords s = nb::separateCompilerWords(c.matn);
    EXPECT_EQ(s.report, c.report) << c.matn;
    EXPECT_EQ(s.comment, c.comment) << c.matn;
  }
}

// The expected sentence shows how findCompilerVerdict normalises its input. The first case,
// written with diacritics and opening with "قال أبو عيسى", comes back bare as "هذا حديث حسن صحيح".
// The grade words map to a class: "حسن صحيح" gives sahih, "حسن" and "حسن غريب" give hasan, "غريب"
// alone gives other, and "منكر" gives daif.
TEST(CompilerWords, HisVerdictIsFoundInHisWords) {
  struct Case {
    const char* comment;
    const char* sentence;  // empty: no verdict
    const char* words;
    const char* gradeClass;
  };
  const Case cases[] = {
      {"قَالَ أَبُو عِيسَى هَذَا حَدِيثٌ حَسَنٌ صَحِيحٌ ‏.‏", "هذا حديث حسن صحيح", "حسن صحيح", "sahih"},
      {"وفي الباب عن علي حديث عثمان حديث حسن وقد روي موقوفا", "حديث عثمان حديث حسن", "حسن", "hasan"},
      // "هذا حديث …" is his verdict on this report, before one on another companion's.
      {"حديث جابر حديث صحيح وهذا حديث غريب", "وهذا حديث غريب", "غريب", "other"},
      {"هذا حديث حسن غريب لا نعرفه إلا من هذا الوجه", "هذا حديث حسن غريب", "حسن غريب", "hasan"},
      {"هذا حديث منكر", "هذا حديث منكر", "منكر", "daif"},
      {"وفي الباب عن أنس وعائشة", "", "", ""},
      {"هذا الحديث أصح شيء في هذا الباب", "", "", ""},
  };
  for (const Case& c : cases) {
    auto v = nb::findCompilerVerdict(c.comment);
    // A C string is empty when its first character is the terminator, so this marks the rows where
    // no verdict may be found.
    if (!*c.sentence) {
      EXPECT_FALSE(v) << c.comment;
      continue;
    }
    // ASSERT rather than EXPECT, so the dereferences below never run on an empty result.
    ASSERT_TRUE(v) << c.comment;
    EXPECT_EQ(v->sentence, c.sentence);
    EXPECT_EQ(v->words, c.words);
    EXPECT_EQ(v->gradeClass, c.gradeClass);
  }
}

// The file imitates the edition's marked-up text. "###" lines with one or two bars are headings
// and make no entry. A "### |||" line opens an entry whose Arabic-Indic number becomes the ASCII
// key ("٩" gives "9"), and "ms0250" after it is ignored. "#" and "~~" lines are joined into its
// text, with "@MATN@", the page marker and surplus spaces dropped. Hence exactly 2 entries.
TEST(CompilerWords, ThePrintedEditionIsReadByItsNumbers) {
  const auto path = std::filesystem::temp_directory_path() / "verdicts_test_jami.txt";
  {
    std::ofstream f(path);
    f << "######OpenITI#\n### | كتاب الطهارة\n### || باب ما جاء\n### ||| ٩ - \n"
         "# حدثنا محمد بن بشار، عن جابر بن عبد الله، \n~~قال:  \n# @MATN@ «نهى النبي صلى الله عليه وسلم» ، \n"
         "# حديث جابر في هذا الباب حديث حسن غريب PageV01P015  \n\n### ||| ٧٢٨ ms0250 - \n# هذا حديث حسن صحيح\n";
  }
  auto printed = nb::loadPrintedJami(path.string());
  // Removed before the assertions, so a failing check does not leave the file behind.
  std::filesystem::remove(path);
  ASSERT_EQ(printed.size(), 2u);
  EXPECT_EQ(printed["9"],
            "حدثنا محمد بن بشار، عن جابر بن عبد الله، قال: «نهى النبي صلى الله عليه وسلم» ، حديث جابر في هذا "
            "الباب حديث حسن غريب");
  EXPECT_EQ(printed["728"], "هذا حديث حسن صحيح");
  // A file that cannot be opened yields an empty map instead of an error.
  EXPECT_TRUE(nb::loadPrintedJami("/nonexistent/jami.txt").empty());
}

// placeVerdicts takes a collection id, an entry number, the (scholar, grade) pairs, an optional
// compiler verdict and a tally that collects what was folded. English grades come out in Arabic,
// so "Sahih" becomes "صحيح" and "Daif" becomes "ضعيف".
TEST(VerdictAttribution, EditionLabelsNeverPoseAsAnotherScholar) {
  nb::VerdictTally tally;
  // Flattens each placed verdict to "scholar: grade", so a whole result compares in one
  // expectation.
  auto labels = [](const std::vector<nb::PlacedVerdict>& v) {
    std::vector<std::string> out;
    for (const auto& p : v) out.push_back(p.scholarAr + ": " + p.gradeAr);
    return out;
  };
  // Identical to al-Albani's: folded into his.
  EXPECT_EQ(labels(nb::placeVerdicts(6, "1", {{"Abu Ghuddah", "Sahih"}, {"Al-Albani", "Sahih"}}, std::nullopt, tally)),
            (std::vector<std::string>{"الألباني: صحيح"}));
  // Different, or al-Albani absent: the edition prints it, whose it is the source cannot say.
  EXPECT_EQ(labels(nb::placeVerdicts(7, "2", {{"Al-Albani", "Daif"}, {"Muhammad Fouad Abd al-Baqi", "Sahih"}},
                                     std::nullopt, tally)),
            (std::vector<std::string>{"الألباني: ضعيف", "كذا في طبعة محمد فؤاد عبد الباقي: صحيح"}));
  // With only an edition's grade present it is still labelled by the edition and not by the
  // scholar.
  EXPECT_EQ(labels(nb::placeVerdicts(4, "3", {{"Muhammad Muhyi Al-Din Abdul Hamid", "Hasan"}}, std::nullopt, tally)),
            (std::vector<std::string>{"كذا في طبعة محمد محيي الدين عبد الحميد: حسن"}));
  // Shakir edited al-Tirmidhi's first two volumes only.
  EXPECT_EQ(nb::editionLabel("أحمد شاكر", 5, "616"), "كذا في طبعة أحمد شاكر");
  EXPECT_EQ(nb::editionLabel("أحمد شاكر", 5, "2516"), "كذا في تكملة طبعة أحمد شاكر");
  // The tally is shared by the calls above, and only the first call folded anything, so the count
  // is 1.
  EXPECT_EQ(tally.folded["into al-Albani's: عبد الفتاح أبو غدة"], 1);
}

// Shakir's "Sahih" is folded into al-Albani's identical grade, as in the test above. Bashar's
// "Hasan Sahih" equals the compiler's words "حسن صحيح" and so is dropped as a copy. That leaves
// three entries: the compiler's own verdict first, then al-Albani's, then Zubair's.
TEST(VerdictAttribution, AlTirmidhisOwnVerdictLeadsAndTakesBasharsCopyOfIt) {
  nb::VerdictTally tally;
  const nb::CompilerVerdict his{"هذا حديث حسن صحيح", "حسن صحيح", "sahih"};
  auto placed = nb::placeVerdicts(
      5, "2516",
      {{"Ahmad Muhammad Shakir", "Sahih"}, {"Al-Albani", "Sahih"}, {"Bashar Awad Maarouf", "Hasan Sahih"},
       {"Zubair Ali Zai", "Isnaad Hasan"}},
      his, tally);
  ASSERT_EQ(placed.size(), 3u);
  EXPECT_EQ(placed[0].scholarAr, "الترمذي");
  EXPECT_EQ(placed[0].gradeAr, "حسن صحيح");
  EXPECT_EQ(placed[0].gradeSource, "هذا حديث حسن صحيح");
  EXPECT_EQ(placed[1].scholarAr, "الألباني");
  EXPECT_EQ(placed[2].scholarAr, "زبير علي زئي");
  // Bashar's verdict that is not al-Tirmidhi's stays his.
  placed = nb::placeVerdicts(5, "10", {{"Bashar Awad Maarouf", "Daif"}}, his, tally);
  ASSERT_EQ(placed.size(), 2u);
  EXPECT_EQ(placed[1].scholarAr, "بشار عواد معروف");
}

// removeCommasInsideNames edits the text in place and returns how many commas it removed. A comma
// goes when the word before it is a name part, unless the word after it is in commaStays.
TEST(TextMending, CommasInsideNamesGoAndTheRealOnesStay) {
  nb::TextMending m;
  // The set words carry no diacritics and use a bare alif, yet they match "وَأَبَا" and
  // "أَخْبَرَنَا", so matching must strip diacritics and fold hamza forms.
  for (const char* w : {"ابن", "وابن", "وابا", "ابي", "عبد"}) m.nameParts.insert(w);
  for (const char* w : {"عن", "حدثنا", "اخبرنا"}) m.commaStays.insert(w);
  struct Case {
    const char* in;
    const char* out;
    int removed;
  };
  const Case cases[] = {
      {"حَدَّثَنَا مُحَمَّدُ بْنُ الْمُثَنَّى، وَابْنُ، بَشَّارٍ قَالاَ", "حَدَّثَنَا مُحَمَّدُ بْنُ الْمُثَنَّى، وَابْنُ بَشَّارٍ قَالاَ", 1},
      {"سَمِعْتُ أَبَا هُرَيْرَةَ، وَأَبَا، سَعِيدٍ", "سَمِعْتُ أَبَا هُرَيْرَةَ، وَأَبَا سَعِيدٍ", 1},
      // "my father", then the chain goes on; "عبد" as a whole name before a transmission word.
      {"حَدَّثَنِي أَبِي، عَنْ جَدِّي", "حَدَّثَنِي أَبِي، عَنْ جَدِّي", 0},
      {"حَدَّثَنَا عَبْدُ، أَخْبَرَنَا", "حَدَّثَنَا عَبْدُ، أَخْبَرَنَا", 0},
      {"عَنْ عَبْدِ، اللَّهِ", "عَنْ عَبْدِ اللَّهِ", 1},
  };
  for (const Case& c : cases) {
    std::string t = c.in;
    EXPECT_EQ(nb::removeCommasInsideNames(t, m), c.removed) << c.in;
    EXPECT_EQ(t, c.out);
  }
}

// Lines are tab-separated. "#" opens a comment, "name-part" and "comma-stays" take one word each,
// and "mend" takes a collection id, a number, the text to find and its replacement.
TEST(TextMending, TheDataFileIsReadAndItsFaultsNamed) {
  const auto path = std::filesystem::temp_directory_path() / "verdicts_test_mending.tsv";
  // The temporary stream truncates the file and closes it at the end of the statement, so each
  // write fully replaces what the next read sees.
  auto write = [&](const char* text) { std::ofstream(path) << text; };
  write("# comment\nname-part\tابن\ncomma-stays\tعن\nmend\t1\t1553\tv الله\tرضى الله\n");
  nb::TextMending m = nb::readTextMending(path.string());
  EXPECT_EQ(m.nameParts.count("ابن"), 1u);
  EXPECT_EQ(m.commaStays.count("عن"), 1u);
  ASSERT_EQ(m.mends.size(), 1u);
  EXPECT_EQ(m.mends[0].collectionId, 1);
  EXPECT_EQ(m.mends[0].to, "رضى الله");
  // The four faults are a non-numeric collection id, a mend with too few fields, a name-part
  // without a word and an unknown keyword. Each must throw with the line number ":1:" in its
  // message.
  for (const char* bad : {"mend\tone\t1\ta\tb\n", "mend\t1\t2\n", "name-part\n", "replace\tx\n"}) {
    write(bad);
    try {
      nb::readTextMending(path.string());
      // Reached only when the read did not throw.
      ADD_FAILURE() << bad;
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find(":1:"), std::string::npos) << e.what();
    }
  }
  std::filesystem::remove(path);
  // The shipped file reads.
  EXPECT_FALSE(nb::readTextMending(NURVEL_TEXT_MENDING_FILE).mends.empty());
  // An excerpt comes back only for text carrying the stray Latin "v" seen in the mend line above;
  // text without it gives an empty string.
  EXPECT_EQ(nb::corruptedExcerpt("نص سليم"), "");
  EXPECT_EQ(nb::corruptedExcerpt("كان v الله عنهما"), "كان v الله عنهما");
}
