#pragma once
// al-Tirmidhi's own words in his Jami'. After most reports he speaks himself: the verdict
// ("هذا حديث حسن صحيح"), the other companions who carry the report ("وفي الباب عن …"), the
// practice of the scholars ("والعمل على هذا"), remarks on the narrators. The sources run these
// words on into the matn, keep them in a separate column, or drop them; the printed edition
// keeps them all. They are his, not the Prophet's: the page shows them under the matn, never
// inside the quoted report, and his verdict leads the hadith's verdicts.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "build_report.h"
#include "stage_types.h"

namespace nurvel::builder {

struct SeparatedWords {
  std::string report;   // the matn up to where he starts to speak
  std::string comment;  // his words, as they stand; empty when the text has none
};

// Cuts a matn where his words begin: "قال أبو عيسى", "وفي الباب", "والعمل على هذا", a verdict
// ("هذا حديث …", "حديث جابر حديث حسن"), his weighing of two ways ("وحديث جابر … أصح"). A text
// that is his words from the start leaves an empty report.
SeparatedWords separateCompilerWords(const std::string& matn);

// His first verdict on the report in his words: "[هذا] حديث" followed by verdict words
// (حسن، صحيح، غريب، مرسل …); a verdict on another companion's report ("حديث جابر … حديث حسن")
// counts when no "هذا حديث" comes first.
std::optional<CompilerVerdict> findCompilerVerdict(const std::string& comment);

// The printed Jami' (OpenITI mARkdown, Arabic-Indic numbers): number -> the whole text of the
// hadith, page and milestone marks and the edition's matn marks removed. Empty when the file
// cannot be read.
std::map<std::string, std::string> loadPrintedJami(const std::string& path);

// Moves his words out of each matn of the Jami' into the hadith's comment and finds his verdict:
// in the row's own text and the corpus' comment column first, then in the numbered edition's
// text of the same number (`editionTexts`), then in the printed edition (`printed`) when its text
// of that number is the same report. Counts and every printed verdict not found go to the report.
void attachCompilerWords(std::vector<BookInput>& books, const std::map<std::string, std::string>& editionTexts,
                         const std::map<std::string, std::string>& printed, BuildReport& report);

}  // namespace nurvel::builder
