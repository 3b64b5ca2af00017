#pragma once
// Puts the sanad/matn boundary of a Sunan or Muwatta row where the chain ends, after the
// general repair (split_repair.h) has run:
// - never inside a name or a formula: the rest of a name cut at the boundary goes back to the
//   sanad ("عن مولى لأبي" | "بكر" -> "… لأبي بكر", "طلحة بن عبيد" | "الله", "عن زينب" |
//   "الثقفية،", "رضى الله" | "عنه");
// - the last narrator, the companion, ends the sanad: a matn that opens with more chain ("عن
//   ابن شهاب، عن أنس بن مالك، أن …", "سمع أبا هريرة، يقول …", "حدثني رجل من أصحاب النبي صلى
//   الله عليه وسلم أن …") gives it back, and a Muwatta lead-in cut after "أن" ("عن نافع، أن" |
//   "عبد الله بن عمر، كان …") takes the man named after it;
// - the report is not in the sanad: a sanad that runs on past its last narrator's "قال" or
//   "أنه" into the report ("… عن عكرمة، قال كانت أم حبيبة" | "تستحاض") gives the report back,
//   and a row whose whole text stands in the sanad is split afresh.
// The word lists are in split_boundary.cpp, next to the rules that use them.
#include <string>

#include "split_repair.h"

namespace nurvel::builder {

// `leadIns`: the Muwatta, whose reports open "عن نافع، أن عبد الله بن عمر، كان …"; in the
// Sunan the man named after "أن" is mostly the report's subject ("عن أبيه، أن ماعزا، أتى").
SplitRepair mendChainBoundary(const std::string& sanad, const std::string& matn, bool leadIns);

}  // namespace nurvel::builder
