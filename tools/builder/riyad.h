#pragma once
// Riyad al-Salihin: the kitab structure and numbering from the tagged OpenITI text, the
// vocalised text from al-Fahl's edition, joined by hadith number.
//
// sanad_ar holds the companion lead-in ("وعن عائشة رضي الله عنها"): al-Nawawi drops the
// chains and names only the companion, and that lead-in is what the corpus of Bukhari and
// Muslim keeps at the end of its isnad too, so the matn of all three collections starts
// alike with the Prophet's words or the report itself.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "build_report.h"
#include "sqlite_handle.h"
#include "stage_types.h"

namespace nurvel::builder {

struct RiyadKitab {
  std::string titleAr;
  int firstNumber = 0;  // global Riyad number of its first hadith
  std::size_t line = 0;
  std::string firstWords;  // folded opening words of that hadith, to check the number
};

// Kitabs of the tagged OpenITI text with the number of their first hadith as the headings
// give it (a heading number out of sequence is replaced by the next in sequence).
std::vector<RiyadKitab> parseRiyadKitabs(const std::string& text, const std::string& fileLabel, BuildReport& report);

struct FahlHadith {
  int number = 0;
  std::size_t line = 0;
  std::string text;       // body without footnotes, footnote markers or page markers
  std::string footnotes;  // the editor's footnotes that belong to this hadith
  std::string bab;        // the bab heading it stands under
};

// The numbered hadiths of al-Fahl's Shamela export, in order.
std::vector<FahlHadith> parseFahlRiyad(const std::string& text, const std::string& fileLabel, BuildReport& report);

struct RiyadParts {
  std::string sanad;  // companion lead-in, possibly empty
  std::string matn;
  std::optional<std::string> citation;  // al-Nawawi's takhrij words
};
RiyadParts splitRiyadHadith(const std::string& text);

// Bukhari numbers in the editor's takhrij ("أخرجه: البخاري 3/ 86 (2118)، ومسلم ...").
std::vector<std::string> bukhariNumbersFromFootnotes(const std::string& footnotes);
bool footnotesCiteMuslim(const std::string& footnotes);
// 'Abd al-Baqi's Muslim numbers in the takhrij ("ومسلم 6/ 48 (1907)" -> 1907).
std::vector<std::string> muslimNumbersFromFootnotes(const std::string& footnotes);

// Checks each kitab's first number against al-Fahl's text by the opening words of the
// hadith (a few heading numbers are mistyped) and corrects it within a small window.
void alignRiyadKitabs(std::vector<RiyadKitab>& kitabs, const std::vector<FahlHadith>& hadiths,
                      const std::string& fileLabel, BuildReport& report);

std::vector<BookInput> loadRiyadBooks(const std::string& dataDir, BuildReport& report);

// Sets linked_sahih_hadith_id of the Riyad rows (ids already assigned in `books`) to the
// Bukhari or Muslim hadith that carries the Riyad text: the editor's takhrij numbers name
// the candidates, the text confirms them; without a confirmed number, the Sahih hadith that
// carries most of the text; otherwise no link.
// Text alone links only to a collection al-Nawawi's takhrij names.
void linkRiyad(SqliteDb& db, const std::vector<BookInput>& books, BuildReport& report);

// Once the Sunan and the Muwatta are written: a Riyad hadith al-Nawawi attributes to them and
// left unlinked is linked to the hadith of a named collection that carries its text, if any.
void linkRiyadToSunan(SqliteDb& db, BuildReport& report);

}  // namespace nurvel::builder
