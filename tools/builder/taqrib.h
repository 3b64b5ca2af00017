#pragma once
// Ibn Hajar's Taqrib al-Tahdhib: one numbered entry per narrator, a single run of text that
// holds, in this order, the name (with kunya, nisbas, laqab and vocalisation notes), the
// grade in Ibn Hajar's words, the tabaqa ("من العاشرة"), the death ("مات سنة ست وأربعين")
// and the book sigla ("خ م د ت س ق"). This file splits an entry by rule.
#include <optional>
#include <string>
#include <vector>

#include "build_report.h"

namespace nurvel::builder {

struct TaqribEntry {
  int number = 0;
  bool female = false;  // the "### $$ N" entries
  bool repeated = false;  // a second entry printed with the same number
  std::size_t line = 0;
  std::string text;  // the whole entry, markers removed, spaces collapsed

  std::string nameAr;         // full name, vocalisation notes removed
  std::string displayNameAr;  // short name for lists and trees
  std::optional<std::string> kunyaAr, nasabAr, laqabAr, shuhraAr, cityAr;
  std::optional<std::string> gradeAr;
  std::string gradeTier = "unknown";
  std::optional<std::string> tabaqaAr;
  std::optional<int> tabaqaRank;
  std::optional<std::string> deathHijri;
  std::optional<int> deathHijriNum;
  std::string sigla;  // raw sigla text, e.g. "خ م د ت س ق", "ع", "بخ م"; empty for "تمييز"
};

// A "### $$$" cross reference: an alias and the text it points to ("صوابه ...", "هو ...").
struct TaqribAlias {
  std::size_t line = 0;
  std::string text;
};

struct TaqribFile {
  std::vector<TaqribEntry> entries;  // in book order
  std::vector<TaqribAlias> aliases;
};

// Splits one entry's text (already joined and cleaned) into its parts.
void analyseTaqribEntry(TaqribEntry& entry);

// Maps Ibn Hajar's grade words to a grade tier key (see README_DATA.md for the table).
std::string gradeTierFor(const std::string& gradeAr);

// Parses the whole mARkdown file.
TaqribFile parseTaqrib(const std::string& text, const std::string& fileLabel, BuildReport& report);

}  // namespace nurvel::builder
