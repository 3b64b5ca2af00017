/*
 * Derives display values from hadith records and short codes: which hadith's isnad tree to show, a
 * record's printed reference, and Arabic labels and colours for narrator tiers, collection slugs,
 * catalogue languages and categories. Each lookup is a linear scan of a small constant table, and
 * each has its own fallback for an unknown code. No state is kept beyond those constant tables.
 */
#include "data/models.h"

#include <array>
#include <utility>

namespace nurvel {

// The linked sahih hadith's tree wins over the record's own, the rule the has_tree column in
// kHadithSelect also follows. For example, hadith 5 linked to 12 with hasTree set gives 12;
// unlinked, it gives 5.
std::optional<std::int64_t> treeHadithIdFor(const HadithRecord& record) {
  if (!record.hasTree) return std::nullopt;
  return record.linkedSahihHadithId.value_or(record.id);
}

std::string HadithRecord::formattedReference() const {
  return collectionTitleAr + " — حديث رقم " + hadithNumber + " (" + bookTitleAr + ")";
}

namespace {

struct TierRow {
  const char* key;
  const char* label;
  std::uint32_t color;
};

constexpr std::array<TierRow, 7> kTiers{{
    {"prophet", "النبي ﷺ", 0xFF0D4F3Cu},
    {"compiler", "المصنف", 0xFF1F4E78u},
    {"sahabi", "صحابي", 0xFF7C3AEDu},
    {"thiqah", "ثقة", 0xFF15803Du},
    {"saduq", "صدوق", 0xFFD97706u},
    {"weak", "ضعيف", 0xFFDC2626u},
    // A name in a chain the program could not tie to any narrator: not a verdict at all, so it
    // must not look like the undetermined one of a man Ibn Hajar left without a verdict.
    {"unresolved", "لم يُعرَّف", 0xFF94A3B8u},
}};
// A tier matching none of the seven rows in kTiers gets this label and colour from
// gradeTierLabelAr and gradeTierColor.
constexpr const char* kUndeterminedLabel = "غير محدد";
constexpr std::uint32_t kUndeterminedColor = 0xFF6B7280u;

const TierRow* findTier(const std::string& tier) {
  for (const auto& row : kTiers) {
    if (tier == row.key) return &row;
  }
  return nullptr;
}

using LabelTable = std::array<std::pair<const char*, const char*>, 6>;

constexpr LabelTable kLanguageLabels{{
    {"ar", "العربية"},
    {"fr", "الفرنسية"},
    {"en", "الإنجليزية"},
    {"ar-fr", "عربي / فرنسي"},
    {"ar-en", "عربي / إنجليزي"},
    {"multilingual", "متعدد اللغات"},
}};

constexpr LabelTable kCategoryLabels{{
    {"hadith_collection", "متون الحديث"},
    {"sharh", "الشروح"},
    {"sira", "السيرة والشمائل"},
    {"translation", "التراجم"},
    {"rijal", "علم الرجال"},
    {"mustalah", "مصطلح الحديث"},
}};

// An unmatched code comes back unchanged, so an unknown language or category shows as its code,
// never blank.
std::string lookUpLabel(const LabelTable& table, const std::string& code) {
  for (const auto& [key, label] : table) {
    if (code == key) return label;
  }
  return code;
}

}  // namespace

std::string gradeTierLabelAr(const std::string& tier) {
  const TierRow* row = findTier(tier);
  return row != nullptr ? row->label : kUndeterminedLabel;
}

std::uint32_t gradeTierColor(const std::string& tier) {
  const TierRow* row = findTier(tier);
  return row != nullptr ? row->color : kUndeterminedColor;
}

// A slug missing from the table falls back to the collection's stored Arabic title.
std::string collectionShortName(const std::string& slug, const std::string& titleAr) {
  static constexpr std::pair<const char*, const char*> kNames[] = {
      {"bukhari", "البخاري"},  {"muslim", "مسلم"},    {"riyad", "رياض الصالحين"}, {"abudawud", "أبو داود"},
      {"tirmidhi", "الترمذي"}, {"nasai", "النسائي"}, {"ibnmajah", "ابن ماجه"},    {"malik", "الموطأ"},
  };
  for (const auto& [key, name] : kNames) {
    if (slug == key) return name;
  }
  return titleAr;
}

// The function-local static is built on the first call, and the returned reference stays valid for
// the rest of the program.
const std::vector<GradeClassInfo>& filterableGradeClasses() {
  static const std::vector<GradeClassInfo> classes{
      {"sahih", "صحيح"}, {"hasan", "حسن"}, {"daif", "ضعيف"}, {"mawdu", "موضوع"}};
  return classes;
}

std::string catalogLanguageLabelAr(const std::string& code) { return lookUpLabel(kLanguageLabels, code); }

std::string catalogCategoryLabelAr(const std::string& code) { return lookUpLabel(kCategoryLabels, code); }

}  // namespace nurvel
