#pragma once
// The verdicts of named scholars that the numbered editions of the Sunan and the Muwatta carry,
// in the edition's English words, rendered in the Arabic a student reads them in.
#include <string>

namespace nurvel::builder {

struct ScholarName {
  std::string arabic;  // as students name him: "الألباني"
  int order = 0;       // where his verdict stands among a hadith's verdicts; 0 leads
  bool known = false;  // false: an unknown name, kept in the source's spelling, listed last
};

// "Al-Albani" -> {"الألباني", 0}; an unknown name comes back as it is.
ScholarName scholarName(const std::string& sourceName);

struct GradeWords {
  std::string arabic;      // "إسناده حسن", "صحيح البخاري (1023) صحيح مسلم (894)"
  std::string gradeClass;  // "sahih", "hasan", "daif", "mawdu" or "other"
  bool complete = true;    // false when a word had no rendering and was kept as it stands
};

// Renders one verdict. Words without a known rendering are kept in the source's spelling
// (never guessed), and the result says so.
GradeWords translateGrade(const std::string& sourceGrade);

}  // namespace nurvel::builder
