#pragma once
// Splits the sanad of a hadith into chains of narrator mentions. The parser knows nothing of
// the narrator list except which words can begin a name (`NameLexicon`), so that ordinary
// words in a badly split sanad ("عن فترة الوحي") are not taken for narrators.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace nurvel::isnad {

// A word of the sanad after folding. `norm` is the normalizeArabic form, `orig` the word as
// written without its diacritics (used for labels).
struct Token {
  enum Kind { Word, Comma, Dash, Stop };
  Kind kind = Word;
  std::string norm;
  std::string orig;
};

// Splits display text (vocalised or not) into tokens. "ـ" standing alone becomes a Dash,
// punctuation a Comma, the prepositions على / إلى (which fold to names) a Stop.
std::vector<Token> tokenizeSanad(std::string_view text);

// Who a mention names when it does not name him directly.
enum class Relation {
  None,         // a name
  Father,       // "عن أبيه", "حدثنا أبي": the father of the student
  Grandfather,  // "عن جده"
  Unnamed,      // "عن رجل", "عن عمه", "عن أمه": nobody the resolver could identify
};

struct Mention {
  std::vector<std::string> tokens;                    // folded name words, "ابن" as "بن"
  std::vector<std::vector<std::string>> altForms;     // glosses and appositions
  std::string label;                                  // as written, diacritics removed
  Relation relation = Relation::None;
  std::string via;  // transmission word the student used for this teacher ("حدثنا", "عن" ...)
  bool fromMatn = false;
  bool gathers = false;  // "كلهم عن فلان": the chains opened before this one meet at this man
};

// One chain from the compiler upwards. levels[0] holds the compiler's own teachers; a level
// with several mentions holds joint teachers ("حدثنا فلان وفلان") of every mention below.
struct Chain {
  std::vector<std::vector<Mention>> levels;
  bool reachesProphet = false;  // the text names the Prophet ﷺ above the last level
  std::string prophetVia;       // how the companion reports from him, "" when not said
  bool followUp = false;        // "بهذا الإسناد", "بمثله", "نحوه": continues another chain
  bool suspended = false;       // opened with "قال فلان" and no link to the compiler
  // The parser stopped on words it could not read while the sanad still goes on to name men
  // ("عن" or "حدثنا" and a name further on): the chain as parsed is cut short.
  bool cutShort = false;
};

struct ParsedSanad {
  std::vector<Chain> chains;  // in text order; the last one is the fullest as a rule
};

// Tells whether a folded word can begin or continue a narrator's name.
using NameLexicon = std::function<bool(const std::string&)>;

// Parses the sanad, then continues into the opening words of the matn while they still read
// as a chain ("عن ابن عباس ...", or a name followed by "حدثنا"), because the sanad/matn split
// of the sources sometimes cuts the chain short.
ParsedSanad parseSanad(std::string_view sanad, std::string_view matn, const NameLexicon& isNameWord);

// Canonical spelling of a transmission word for edge labels ("اخبرنا" -> "أخبرنا"); "" when
// the folded word is not one.
std::string canonicalVia(const std::string& folded);

}  // namespace nurvel::isnad
