#pragma once
// Which man a short name means, told by who says it or by whom he reports from: the rules
// scholars read chains by ("الأعمش عن أبي صالح" is Dhakwan al-Samman, "الحجاج عن الحكم" is
// Ibn Artat). They live in a data file of the repository (namesakes.tsv), one rule a line,
// checked when loaded, so that each can be read, tested and argued over by itself.
#include <istream>
#include <string>
#include <vector>

namespace nurvel::isnad {

struct NamesakeRule {
  enum class Kind {
    Student,  // the student who says the name (his Taqrib number) means `meant` by it
    Teacher,  // said of a man who reports from this teacher (his Taqrib number), it means `meant`
  };
  Kind kind = Kind::Student;
  int anchor = 0;      // Taqrib number of the student, or of the teacher above
  std::string said;    // the name as the chain says it, folded ("ابو صالح", "بن نمير")
  int meant = 0;       // Taqrib number of the man meant
  int line = 0;        // where the rule stands in its file
};

// Reads rules from lines "kind<TAB>anchor<TAB>said<TAB>meant<TAB>why", kind "student" or
// "teacher"; '#' lines and blank lines aside. A malformed rule, or two rules that give one
// name two meanings, throws std::runtime_error naming `source` and the line.
std::vector<NamesakeRule> parseNamesakeRules(std::istream& in, const std::string& source);
std::vector<NamesakeRule> loadNamesakeRules(const std::string& path);

}  // namespace nurvel::isnad
