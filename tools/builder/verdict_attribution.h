#pragma once
// Whose verdict a verdict is. The numbered editions file some verdicts under the editors of
// the printed books (Ahmad Shakir, Abu Ghudda, 'Abd al-Baqi, Muhyi al-Din 'Abd al-Hamid); those
// agree word for word with al-Albani's on nearly every hadith, because they are al-Albani's
// verdicts as the digital editions of those books print them. Shown as another scholar, one
// verdict would read as two scholars agreeing. So: a verdict identical to al-Albani's on the
// same hadith is folded into his; any other keeps the honest label "كذا في طبعة …" (the edition
// prints it; whose it is, the source cannot say). In al-Tirmidhi's Jami' his own verdict leads,
// and Bashar 'Awwad's verdict that repeats al-Tirmidhi's own words is folded into his.
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tirmidhi_words.h"

namespace nurvel::builder {

struct PlacedVerdict {
  std::string scholarAr;
  std::string scholarSource;
  std::string gradeAr;
  std::string gradeSource;
  std::string gradeClass;
};

// How many verdicts each label carried in the source and how many it carries once placed.
struct VerdictTally {
  std::map<std::string, long> before;  // by the Arabic name the source's label maps to
  std::map<std::string, long> after;   // by the label written
  std::map<std::string, long> folded;  // "into al-Albani's: أحمد شاكر" -> count
  std::map<std::string, long> untranslated;
};

// The label of an edition's verdict that is not al-Albani's word for word. `number` is the
// hadith's number, which tells Ahmad Shakir's own two volumes of al-Tirmidhi from the rest.
std::string editionLabel(const std::string& scholarAr, int collectionId, const std::string& number);

// A hadith's verdicts in the order its page lists them, one per label.
std::vector<PlacedVerdict> placeVerdicts(int collectionId, const std::string& number,
                                         const std::vector<std::pair<std::string, std::string>>& grades,
                                         const std::optional<CompilerVerdict>& compiler, VerdictTally& tally);

}  // namespace nurvel::builder
