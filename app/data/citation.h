#pragma once
// The one way a hadith is cited when it leaves the program: the copy buttons of the card and
// of the hadith page, the reference line on the hadith page and `nurvel-query cite` all use
// these functions, so a student pastes the same text from wherever the hadith was copied.
#include <string>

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
// reference line and, for Riyad al-Salihin, al-Nawawi's own takhrij line; lines joined by "\n".
std::string formatCitation(const HadithRecord& record, CitationOptions options = {});

}  // namespace nurvel
