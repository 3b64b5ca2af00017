/*
 * Places a hadith's verdicts for its page: the source's (scholar, grade) pairs are ordered by
 * scholar, al-Tirmidhi's own verdict leads when found, edition verdicts repeating al-Albani's
 * words and Bashar 'Awwad's repeating al-Tirmidhi's are folded away, other edition verdicts are
 * relabelled, and one verdict is kept per label, each step counted in the caller's tally.
 */
#include "verdict_attribution.h"

#include <algorithm>
#include <set>

#include "core/arabic_norm.h"
#include "grades.h"
#include "text_util.h"

namespace nurvel::builder {
namespace {

constexpr const char* kAlbani = "الألباني";
constexpr const char* kBashar = "بشار عواد معروف";
constexpr const char* kShakir = "أحمد شاكر";
constexpr const char* kTirmidhi = "الترمذي";
// Ahmad Shakir edited the first two volumes of al-Tirmidhi (hadiths 1-616); the edition that
// bears his name was completed by 'Abd al-Baqi (volume 3) and Ibrahim 'Atwa (4-5).
constexpr long kShakirLastNumber = 616;

// The editors under whose names the numbered editions file verdicts they print.
bool isEditionLabel(const std::string& scholarAr) {
  static const std::set<std::string> kEditors = {kShakir, "محمد محيي الدين عبد الحميد", "عبد الفتاح أبو غدة",
                                                 "محمد فؤاد عبد الباقي"};
  return kEditors.count(scholarAr) > 0;
}

// Grades match only when both their folded form and their raw text with spaces collapsed agree, so
// a difference in spacing alone still counts as the same words.
std::string sameWords(const std::string& grade) { return normalizeArabic(collapseSpaces(grade)) + "|" + collapseSpaces(grade); }

// Reads the digits that open a hadith number, stopping at the first other character: "617" gives
// 617, "12ب" gives 12, and a number without leading digits gives 0.
long leadingNumber(const std::string& label) {
  long n = 0;
  for (char c : label) {
    if (c < '0' || c > '9') break;
    n = n * 10 + (c - '0');
  }
  return n;
}

}  // namespace

std::string editionLabel(const std::string& scholarAr, int collectionId, const std::string& number) {
  if (scholarAr == kShakir && collectionId == 5 && leadingNumber(number) > kShakirLastNumber)
    return "كذا في تكملة طبعة أحمد شاكر";
  return "كذا في طبعة " + scholarAr;
}

std::vector<PlacedVerdict> placeVerdicts(int collectionId, const std::string& number,
                                         const std::vector<std::pair<std::string, std::string>>& grades,
                                         const std::optional<CompilerVerdict>& compiler, VerdictTally& tally) {
  std::vector<std::pair<std::string, std::string>> ordered = grades;
  // The stable sort keeps source order among scholars of equal order, which decides which verdict
  // the one-per-label check below keeps.
  std::stable_sort(ordered.begin(), ordered.end(), [](const auto& a, const auto& b) {
    return scholarName(a.first).order < scholarName(b.first).order;
  });
  std::optional<std::string> albani;
  for (const auto& [scholar, grade] : ordered)
    if (scholarName(scholar).arabic == kAlbani) albani = sameWords(grade);

  std::vector<PlacedVerdict> out;
  std::set<std::string> seen;
  if (compiler) {
    out.push_back({kTirmidhi, "", compiler->words, compiler->sentence, compiler->gradeClass});
    seen.insert(kTirmidhi);
    ++tally.after[kTirmidhi];
  }
  for (const auto& [scholar, grade] : ordered) {
    const ScholarName sn = scholarName(scholar);
    ++tally.before[sn.arabic];
    if (!sn.known) ++tally.untranslated["scholar " + scholar];
    GradeWords w = translateGrade(grade);
    std::string label = sn.arabic;
    if (isEditionLabel(sn.arabic)) {
      if (albani && *albani == sameWords(grade)) {
        ++tally.folded["into al-Albani's: " + sn.arabic];
        continue;
      }
      label = editionLabel(sn.arabic, collectionId, number);
    } else if (sn.arabic == kBashar && compiler &&
               normalizeArabic(w.arabic) == normalizeArabic(compiler->words)) {
      // His edition prints al-Tirmidhi's own verdict; it is already there under his name.
      ++tally.folded["into al-Tirmidhi's: " + sn.arabic];
      continue;
    }
    // A later verdict whose label is already placed is dropped, including one filed under
    // al-Tirmidhi once his own verdict leads.
    if (!seen.insert(label).second) continue;
    if (!w.complete) ++tally.untranslated[grade];
    out.push_back({label, scholar, w.arabic, grade, w.gradeClass});
    ++tally.after[label];
  }
  return out;
}

}  // namespace nurvel::builder
