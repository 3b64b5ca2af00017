#pragma once
// Holds a collection's rows against its printed edition (printed_edition.h), the arbiter of
// which report a number holds and the source of the bab headings.
//
// - Numbers (the Sunan, whose printed numbers are the standard ones): every printed number is
//   compared with the row that carries it, by folded text. Where they disagree and a row near
//   it carries that number's text (a follow-up row "N تابع" holding the report itself, two
//   neighbours swapped or rotated), the labels move to the text, the rows keep their reading
//   order; a row left without its
//   number is filed as a follow-up of the row before it. A printed number no row carries is
//   added from the printed text (unvocalised, split by its chain), in its own kitab when the
//   rows around it belong to others.
// - Babs: each row takes the bab of the printed report it matches (by number where the
//   numbers agree, else by text); within one printed bab a heading the corpus already gives
//   (vocalised) is kept for all its rows, so one bab never shows two headings.
// Every decision is listed in the build report.
#include <string>
#include <vector>

#include "build_report.h"
#include "printed_edition.h"
#include "stage_types.h"

namespace nurvel::builder {

struct PrintedSweepOptions {
  // The printed numbers are the ones our rows carry (the Sunan). The Muwatta's printed
  // numbering restarts in every kitab and is not the one cited: babs only.
  bool numbers = true;
};

struct PrintedSweepCounts {
  long rows = 0;
  long withoutBabBefore = 0, withoutBabAfter = 0;
  long printedNumbers = 0;
  long agreeBefore = 0, agreeAfter = 0;  // printed numbers whose row carries their text
  long relabelled = 0, added = 0;
};

PrintedSweepCounts applyPrintedEdition(std::vector<BookInput>& books, const PrintedEdition& edition,
                                       const std::string& name, const PrintedSweepOptions& options,
                                       BuildReport& report);

}  // namespace nurvel::builder
