#pragma once
// What the source stages hand to the writer: books in reading order, each with its
// hadiths in reading order.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace nurvel::builder {

// A compiler's verdict on his own report, in his words (al-Tirmidhi's "هذا حديث حسن صحيح").
struct CompilerVerdict {
  std::string sentence;    // his words as they stand: "هذا حديث حسن صحيح"
  std::string words;       // the verdict itself, without diacritics: "حسن صحيح"
  std::string gradeClass;  // "sahih", "hasan", "daif" or "other" ("غريب" alone says no grade)
};

struct HadithInput {
  std::int64_t id = 0;  // set when the row is written
  std::string number;
  std::string sanad;
  std::string matn;
  std::optional<std::string> citation;
  std::optional<std::string> bab;  // the chapter heading the hadith stands under
  std::string file;  // source position, for the report
  std::size_t line = 0;
  // Riyad only: the Sahih numbers of the editor's takhrij, and whether Muslim is named.
  std::vector<std::string> bukhariNumbers;
  std::vector<std::string> muslimNumbers;  // 'Abd al-Baqi's
  bool citesMuslim = false;
  // The Sunan and the Muwatta: verdicts of named scholars, (scholar, verdict) in the
  // numbered edition's words.
  std::vector<std::pair<std::string, std::string>> grades;
  // al-Tirmidhi's own words after the report, kept apart from the matn, and his verdict in them.
  std::optional<std::string> comment;
  std::optional<CompilerVerdict> compilerVerdict;
};

struct BookInput {
  int bookNumber = 0;
  std::string titleAr;
  std::vector<HadithInput> hadiths;
};

}  // namespace nurvel::builder
