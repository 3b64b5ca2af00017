// How the narrator search orders its matches: the name that answers the words typed first,
// with or without the article, the hadith count only between equals.
#include <gtest/gtest.h>

#include "core/arabic_norm.h"
#include "data/narrator_ranking.h"

namespace nurvel {
namespace {

int rankOf(const char* query, const NarratorNames& names, bool prefix = true) {
  const auto words = splitNormalizedTokens(normalizeArabic(query));
  return narratorNameRank(words, prefix && !words.empty() && utf16Length(words.back()) >= 2, names);
}

TEST(NarratorRanking, TheNameThatAnswersTheWordsComesFirst) {
  const NarratorNames hisham{"هشام بن عمار بن نصير السلمي", "هشام بن عمار السلمي", std::nullopt, std::nullopt, std::nullopt};
  const NarratorNames abd{"عبد بن حميد بن نصر الكشي", "عبد بن حميد الكشي", std::nullopt, std::string("أبو محمد"), std::nullopt};
  const NarratorNames malik{"مالك بن أنس بن مالك بن أبي عامر الأصبحي", "مالك بن أنس", std::nullopt,
                            std::string("أبو عبد الله"), std::nullopt};
  const NarratorNames anas{"أنس بن مالك بن النضر الأنصاري الخزرجي", "أنس بن مالك", std::nullopt, std::string("أبو حمزة"),
                           std::nullopt};
  const NarratorNames hajjaj{"حجاج بن أرطاة بن ثور بن هبيرة النخعي", "حجاج بن أرطاة", std::nullopt, std::nullopt, std::nullopt};
  const NarratorNames layth{"الليث بن أبي سليم بن زنيم", "ليث بن أبي سليم", std::nullopt, std::nullopt, std::nullopt};
  const NarratorNames harith{"الحارث بن عبد الله الأعور الهمداني", "الحارث بن عبد الله الأعور", std::nullopt,
                             std::string("أبو زهير"), std::nullopt};
  const NarratorNames nephew{"بن أخي الحارث الأعور", "بن أخي الحارث", std::nullopt, std::nullopt, std::nullopt};
  const NarratorNames umar{"عمر بن الخطاب بن نفيل العدوي", "عمر بن الخطاب", std::nullopt, std::nullopt, std::nullopt};
  const NarratorNames imran{"عمران بن حصين الخزاعي", "عمران بن حصين", std::nullopt, std::nullopt, std::nullopt};
  struct Case {
    const char* query;
    const NarratorNames* names;
    int rank;
  };
  const Case cases[] = {
      {"هشام بن عمار", &hisham, 1},        {"هشام بن عمار", &abd, 4},
      {"مالك بن أنس", &malik, 0},          {"مالك بن أنس", &anas, 4},
      // With or without the article, both ways.
      {"الحجاج بن أرطاة", &hajjaj, 0},     {"ليث بن أبي سليم", &layth, 0},
      {"الحارث الأعور", &harith, 3},       {"الحارث الأعور", &nephew, 4},
      // A whole word before a word only begun.
      {"عمر", &umar, 1},                   {"عمر", &imran, 2},
      {"أبو محمد", &abd, 0},               {"عبد بن حم", &abd, 2},
  };
  for (const Case& c : cases) EXPECT_EQ(rankOf(c.query, *c.names), c.rank) << c.query << " / " << c.names->nameAr;
  // Typed to the end ("عمر" searched again without the prefix), "عمران" no longer starts with it.
  EXPECT_EQ(rankOf("عمر", imran, false), 4);
}

TEST(NarratorRanking, ExpressionTakesEachWordWithOrWithoutTheArticle) {
  EXPECT_EQ(narratorFtsExpression("الحجاج بن أرطاة", true), "(الحجاج OR حجاج) AND (بن OR البن) AND (ارطاه* OR الارطاه*)");
  EXPECT_EQ(narratorFtsExpression("ليث", false), "(ليث OR الليث)");
  // One letter is no prefix; a repeated word counts once; nothing left gives nothing.
  EXPECT_EQ(narratorFtsExpression("هناد ه", true), "(هناد OR الهناد) AND (ه OR اله)");
  EXPECT_EQ(narratorFtsExpression("مالك مالك", true), "(مالك* OR المالك*)");
  EXPECT_EQ(narratorFtsExpression("\" OR * ( ) abc", true), "");
}

}  // namespace
}  // namespace nurvel
