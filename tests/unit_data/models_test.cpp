// Records and label tables.
#include <gtest/gtest.h>

#include "data/models.h"

namespace nurvel {
namespace {

// Tier lookup is exact: the rows show that "Thiqah", "THIQAH", "thiqah " and the empty string all
// get the same label and colour as "unknown", so callers must pass stored tiers unchanged.
TEST(GradeTiers, LabelsAndColours) {
  struct Case {
    const char* tier;
    const char* label;
    std::uint32_t color;
  };
  const std::vector<Case> cases = {
      {"prophet", "النبي ﷺ", 0xFF0D4F3C},  {"compiler", "المصنف", 0xFF1F4E78}, {"sahabi", "صحابي", 0xFF7C3AED},
      {"thiqah", "ثقة", 0xFF15803D},       {"saduq", "صدوق", 0xFFD97706},     {"weak", "ضعيف", 0xFFDC2626},
      {"unresolved", "لم يُعرَّف", 0xFF94A3B8}, {"unknown", "غير محدد", 0xFF6B7280}, {"Thiqah", "غير محدد", 0xFF6B7280}, {"THIQAH", "غير محدد", 0xFF6B7280},
      {"thiqah ", "غير محدد", 0xFF6B7280}, {"", "غير محدد", 0xFF6B7280},
  };
  for (const auto& c : cases) {
    // One loop checks every row, so the trace names the tier of whichever row fails.
    SCOPED_TRACE(c.tier);
    EXPECT_EQ(gradeTierLabelAr(c.tier), c.label);
    EXPECT_EQ(gradeTierColor(c.tier), c.color);
  }
}

// Every code goes to both tables, and a code that a table does not know comes back unchanged:
// "sharh" keeps "sharh" as its language label, "ar" keeps "ar" as its category, and "fiqh", "AR"
// and "" pass through both.
TEST(CatalogLabels, KnownCodesAndEverythingElse) {
  struct Case {
    const char* code;
    const char* language;
    const char* category;
  };
  const std::vector<Case> cases = {
      {"ar", "العربية", "ar"},
      {"fr", "الفرنسية", "fr"},
      {"en", "الإنجليزية", "en"},
      {"ar-fr", "عربي / فرنسي", "ar-fr"},
      {"ar-en", "عربي / إنجليزي", "ar-en"},
      {"multilingual", "متعدد اللغات", "multilingual"},
      {"AR", "AR", "AR"},
      {"hadith_collection", "hadith_collection", "متون الحديث"},
      {"sharh", "sharh", "الشروح"},
      {"sira", "sira", "السيرة والشمائل"},
      {"translation", "translation", "التراجم"},
      {"rijal", "rijal", "علم الرجال"},
      {"mustalah", "mustalah", "مصطلح الحديث"},
      {"fiqh", "fiqh", "fiqh"},
      {"", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(catalogLanguageLabelAr(c.code), c.language);
    EXPECT_EQ(catalogCategoryLabelAr(c.code), c.category);
  }
}

TEST(HadithRecord, FormattedReference) {
  HadithRecord h;
  h.collectionTitleAr = "صحيح البخاري";
  h.hadithNumber = "1";
  h.bookTitleAr = "كتاب بدء الوحي";
  // The reference joins the collection title, a spaced dash and the number phrase, then puts the
  // book title in parentheses; the next line checks the dash again, spelled as explicit bytes.
  EXPECT_EQ(h.formattedReference(), "صحيح البخاري \u2014 حديث رقم 1 (كتاب بدء الوحي)");
  EXPECT_NE(h.formattedReference().find(" \xE2\x80\x94 "), std::string::npos);
}

}  // namespace
}  // namespace nurvel
