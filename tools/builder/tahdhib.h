#pragma once
// Ibn Hajar's Tahdhib al-Tahdhib, the long work that Taqrib abridges: full biographies with
// the narrator's teachers ("روى عن ...") and students ("وعنه ..."). Entries are joined to
// Taqrib entries by the man's name (nasab, nisbas, kunya), book sigla and death year.
#include <optional>
#include <string>
#include <vector>

#include "build_report.h"
#include "taqrib.h"

namespace nurvel::builder {

struct TahdhibEntry {
  std::size_t line = 0;
  std::string sigla;  // as written before the name, e.g. "خ م د كن ق"
  std::string head;   // the name as it opens the entry
  std::string text;   // the whole biography, cleaned
  bool pointer = false;  // only sends the reader to an entry given elsewhere ("هو ...", "تقدم")
};

struct TahdhibFile {
  std::vector<TahdhibEntry> entries;
};

struct TahdhibJoin {
  std::optional<std::string> bio;
  std::optional<std::string> teachers;
  std::optional<std::string> students;
};

TahdhibFile parseTahdhib(const std::string& text, const std::string& fileLabel, BuildReport& report);

// One result per Taqrib entry (same order); entries that do not join reliably stay empty.
std::vector<TahdhibJoin> joinTahdhib(const std::vector<TaqribEntry>& taqrib, const TahdhibFile& tahdhib,
                                     BuildReport& report);

}  // namespace nurvel::builder
