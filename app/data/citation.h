#pragma once
// The one way a hadith is cited when it leaves the program: the copy buttons of the card and
// of the hadith page, the reference line on the hadith page and `nurvel-query cite` all use
// these functions, so a student pastes the same text from wherever the hadith was copied.
#include <string>
#include <vector>

#include "data/models.h"

namespace nurvel {

struct CitationOptions {
  // Put the full chain before the text (the copy menu's "with the sanad" entry).
  bool includeSanad = false;
};

// "رواه البخاري في صحيحه، كتاب …، باب …، رقم …، عن <companion>" in the order a scholar writes
// it; the parts the record lacks (bab, companion) are left out, never left empty.
std::string citationReference(const HadithRecord& record);

// The text (matn in guillemets, or the chain when the row has no matn of its own), the
// reference line, for Riyad al-Salihin al-Nawawi's own takhrij line, and where scholars graded
// the hadith their verdicts ("قال الألباني: صحيح، وقال …"); lines joined by "\n".
// "قال <scholar>: <verdict>" for each verdict, joined by "، و" ("وفي طبعة …: <verdict>" for what an
// edition prints, "كذا في طبعة …"); empty for none.
std::string verdictsLine(const std::vector<HadithGrade>& grades);

// `grades`: the named verdicts to cite, in their order; when empty, the record's lead verdict.
std::string formatCitation(const HadithRecord& record, CitationOptions options = {},
                           const std::vector<HadithGrade>& grades = {});

}  // namespace nurvel
