#pragma once
// The printed editions of the Sunan and the Muwatta as OpenITI publishes them (al-Maktaba
// al-Shamila's texts in mARkdown): one reader for all five, used by every stage that needs
// the printed text (babs, the number sweep, reports our other sources lack, al-Tirmidhi's own
// words).
//
// The layout: a `#META#` header; headings `### $ …`, `### | …`, `### || …`, `### ||| …`
// where the level marks differ from book to book, so a heading is read by its words: "N -
// كتاب …" (or a heading that opens with كتاب / أبواب / افتتاح) is a kitab, "N - " alone is a
// report's number (Arabic-Indic digits in al-Tirmidhi), anything else a bab (al-Nasa'i names
// many babs without the word باب; al-Tirmidhi has untitled ones, "باب" alone). The Muwatta
// numbers its reports on a text line, "# N - ", afresh in every kitab. Text lines start with
// "# " (a paragraph) and go on with "~~"; page and milestone marks ("PageV01P009", "ms002",
// "[ص: 2]") and the markup of the export are dropped, the printed punctuation is kept.
#include <cstddef>
#include <string>
#include <vector>

namespace nurvel::builder {

struct PrintedReport {
  std::string number;  // the printed number in ASCII digits ("2516"); the Muwatta's restarts in each kitab
  int kitab = 0;       // index into PrintedEdition::kitabs, -1 before the first kitab heading
  std::string bab;     // the heading the report stands under, empty when none since the kitab began
  int babSeq = 0;      // counts the headings: two babs of the same title ("باب", "نوع آخر") differ here
  // The report's paragraphs as printed, unvocalised. In al-Tirmidhi the matn opens its own
  // paragraph (the export marks it) and his remarks follow in paragraphs of their own.
  std::vector<std::string> paragraphs;
  int matnParagraph = -1;  // al-Tirmidhi: the first paragraph the export marks as matn
  std::size_t line = 0;    // line of the number in the file

  std::string text() const;  // the paragraphs joined by one space
};

struct PrintedEdition {
  std::vector<std::string> kitabs;
  std::vector<PrintedReport> reports;  // reading order
};

// Reads the text of an edition file. Never throws on odd lines: what it cannot place is
// ignored (a paragraph before the first number has no report to belong to).
PrintedEdition parsePrintedEdition(const std::string& text);

// Reads a file; throws std::runtime_error naming it when it cannot be read.
PrintedEdition readPrintedEdition(const std::string& path);

}  // namespace nurvel::builder
