#pragma once
// The numbers students cite. The corpus' own numbers drift (Bukhari) or are a running row
// count (Muslim), so every corpus row is aligned by its text to an edition that carries the
// standard numbering, and takes its number from there:
// - Sahih al-Bukhari: the Fath al-Bari numbers 1–7563; a row holding several of them keeps
//   a range "3667-3668".
// - Sahih Muslim: Muhammad Fu'ad 'Abd al-Baqi's numbers. The first report under a number is
//   stored as the plain number ("36"), the following ones with their sub-number after a
//   point ("36.2", "36.3", …); the introduction's reports are "مقدمة 1", "مقدمة 2", ….
#include <string>
#include <vector>

#include "build_report.h"
#include "lk_corpus.h"

namespace nurvel::builder {

// One report of the numbered edition, in its reading order. `text` is empty where the
// edition lists the number without its text.
struct ReferenceRow {
  std::string number;
  std::string text;
};

// fawaz-hadith-api's ara-bukhari.sqlite: every number 1..max, with a hole where it has none.
std::vector<ReferenceRow> loadBukhariReference(const std::string& sqlitePath);

// ara-muslim.sqlite with muslim-numbers.tsv: the reports outside the introduction in the
// edition's book order, numbered with 'Abd al-Baqi's labels.
std::vector<ReferenceRow> loadMuslimReference(const std::string& sqlitePath, const std::string& tsvPath);

// "139.02" -> "139.2", "139.01" and "139" -> "139"; empty for an empty number.
std::string abdAlBaqiLabel(const std::string& tsvNumber);

// The label of a row the numbered edition lacks, filed after the report before it:
// "36.2" -> "36 تابع" (never a running count that could pass for a standard number).
std::string followUpNumber(const std::string& numberBefore);

enum class NumberKind { Bukhari, Muslim };

// Replaces the corpus numbers of `books` with the standard ones. Rows that find no
// counterpart keep their corpus number (Bukhari) or are filed under the number of the report
// before them (Muslim: "36 تابع", never a running count that would pass for 'Abd al-Baqi's);
// every such row is listed in the report. Muslim's introduction (book 0) is numbered apart.
void applyStandardNumbers(std::vector<LkBook>& books, const std::vector<ReferenceRow>& reference, NumberKind kind,
                          BuildReport& report);

}  // namespace nurvel::builder
