#pragma once
// Mends the corpus' sanad/matn split where the chain runs on into the matn.
//
// The corpus ends a sanad with the last narrator's lead-in ("… عن عائشة قالت") and starts
// the matn with the report itself. Where its splitter cut too early, the matn opens with
// more chain ("سمعت قتادة يحدث عن أنس قال …", "حدثني أبو سفيان أن …") or the sanad ends on a
// bare "عن" with the narrator in the matn. Those words move back to the sanad. A matn that is
// nothing but a chain (a follow-up "… بهذا الإسناد مثله") moves whole, leaving the matn empty.
// A companion who heard the Prophet ("سمعت رسول الله يقول") is the report, not chain.
#include <string>

namespace nurvel::builder {

struct SplitRepair {
  bool changed = false;
  std::string sanad;
  std::string matn;
};

SplitRepair repairSanadMatnSplit(const std::string& sanad, const std::string& matn);

}  // namespace nurvel::builder
