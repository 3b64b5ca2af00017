#pragma once
// How the narrator search orders what the index matched, the way a student looks a man up: by
// how well his name answers the words typed, and only then by how many hadiths he carries.
// Words compare folded (normalizeArabic) and with or without the article ("الحجاج" is
// "حجاج", "ليث" is "الليث"); the last word typed may be unfinished.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace nurvel {

// The names of one narrator the ranking reads.
struct NarratorNames {
  std::string nameAr;
  std::string displayNameAr;
  std::optional<std::string> shuhraAr, kunyaAr, laqabAr;
};

// 0: one of his names is the words typed; 1: one of them starts with them as whole words;
// 2: the same with the last word only begun ("عمر" of "عمران"); 3: one starts with the first
// word and has the others after it in order ("الحارث … الأعور"); 4: anything else the index
// matched (his father's name, his teacher's in a note).
int narratorNameRank(const std::vector<std::string>& queryWords, bool lastIsPrefix, const NarratorNames& names);

// The full-text expression for the words typed: each word with or without the article, the
// last one as a prefix when `allowPrefix` and it has two letters or more. Empty when nothing
// is left after folding. Safe for MATCH whatever was typed: only folded letters reach it.
std::string narratorFtsExpression(const std::string& query, bool allowPrefix);

}  // namespace nurvel
