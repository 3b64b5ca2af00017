#pragma once
// The words that tell Ibn Hajar's verdict apart from the name in a Taqrib entry, and the
// tier each verdict takes: data/taqrib_verdicts.tsv, compiled into the builder and checked
// when it is first used (a phrase not in folded form, an unknown kind or tier, a repeated
// row stops the build, naming the line).
#include <string>
#include <vector>

namespace nurvel::builder {

struct VerdictPhrase {
  std::vector<std::string> words;  // folded
  std::string tier;                // "" where the kind gives none
};

struct VerdictWords {
  std::vector<VerdictPhrase> grades;            // open the verdict, give its tier
  std::vector<VerdictPhrase> openers;           // open a verdict worded otherwise
  std::vector<VerdictPhrase> tiers;             // give a tier inside such a verdict
  std::vector<VerdictPhrase> thenOverrides;     // override the tier after the first verdict word
  std::vector<VerdictPhrase> companionMarks;    // tell a companion
  std::vector<VerdictPhrase> companionOpeners;  // open a companion's description
  std::vector<VerdictPhrase> keeps;             // begin like an opener but tell the name
  std::vector<std::string> notDeath;            // after a death word: someone else's death
  std::vector<std::string> nameLinks;           // carry a name on
};

// Parses the table's text; throws std::runtime_error "<label>:<line>: ..." on a bad row.
VerdictWords parseVerdictWords(const std::string& text, const std::string& label);

// The table the builder was compiled with.
const VerdictWords& verdictWords();

}  // namespace nurvel::builder
