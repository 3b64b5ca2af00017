#pragma once
// Mending the texts where the sources broke them: a comma typed inside a name ("وَابْنُ، بَشَّارٍ",
// "وَأَبَا، سَعِيدٍ"), which cuts the name in two for the reader and for the chain reader, and the
// few texts whose characters were corrupted ("v الله عنهما" for "رضى الله عنهما", "��").
// The knowledge is a reviewed data file (text_mending.tsv): the name parts a comma never
// follows, the words after which the comma is real ("حدثني أبي، عن …": my father, then the
// chain goes on), and each corrupted text with its mended form, by collection and number.
#include <map>
#include <set>
#include <string>
#include <vector>

namespace nurvel::builder {

struct TextMend {
  int collectionId = 0;
  std::string number;
  std::string from;  // the corrupted text as the source has it
  std::string to;    // the mended text, from the other editions of the same report
};

struct TextMending {
  std::set<std::string> nameParts;    // folded: "ابن", "وابا"
  std::set<std::string> commaStays;   // folded words after which the comma is real: "عن", "حدثنا"
  std::vector<TextMend> mends;
};

// Reads the data file: "name-part<TAB>word", "comma-stays<TAB>word",
// "mend<TAB>collection<TAB>number<TAB>from<TAB>to"; '#' starts a comment. Throws
// std::runtime_error naming the line of a malformed entry.
TextMending readTextMending(const std::string& path);

// Removes each comma that stands between a name part and the next part of the name. Returns
// how many were removed.
int removeCommasInsideNames(std::string& text, const TextMending& mending);

// Characters no Arabic text of ours should hold: U+FFFD and Latin letters. Empty when clean;
// else a short excerpt around the first one, for the report.
std::string corruptedExcerpt(const std::string& text);

}  // namespace nurvel::builder
