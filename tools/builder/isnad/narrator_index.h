#pragma once
// The narrators of Taqrib al-Tahdhib as the resolver sees them: every way a narrator is named
// (full name, kunya, aliases) split into its parts, with look-up tables from each part to the
// narrators that carry it.
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace nurvel::isnad {

// One way of naming a man: his own name, the chain of ancestors ("بن ..."), kunyas, nisbas.
struct NameParts {
  std::string ism;                  // "سفيان", "عبد الله"; empty for "ابن فلان" and kunya-only forms
  std::vector<std::string> ancestors;  // father first; a kunya ancestor is written "ابو X"
  std::vector<std::string> kunyas;     // "ابو محمد", "ام سلمه"
  std::vector<std::string> nisbas;     // words with the article: "الزهري", "الاعمش"
  bool daughter = false;               // "بنت": the ancestors are a woman's
};

// Splits folded name words into their parts. Stops at words that start another name or a
// remark ("ويقال", "هو", "صوابه").
NameParts splitName(const std::vector<std::string>& tokens);

// The son an entry names the man by ("... القشيري والد بهز" -> "بهز"), folded; "" for none.
std::string fatherNamedIn(const std::string& name);

// True for an entry of the unnamed ("X عن أمه ..."): its name is the reporter's, not its own.
bool headsAnUnnamedNarrator(const std::string& name);

struct NarratorEntry {
  std::int64_t id = 0;
  int taqrib = 0;  // number of the entry in Taqrib al-Tahdhib; 0 for others
  std::string display;
  std::string tier;
  int rank = 0;  // tabaqa 1..12; 0 unknown
  int death = 0;  // hijri year; 0 unknown
  bool inBukhari = false, bukhariTaliq = false, inMuslim = false, muslimIntro = false;
  // Ibn Hajar's sigla for the four Sunan: د ت س ق (4 = all four, ع = all six).
  bool inAbuDawud = false, inTirmidhi = false, inNasai = false, inIbnMajah = false;
  std::vector<NameParts> forms;
  std::string fatherOf;  // "والد بهز": the folded name of the son the entry names him by
  // Ibn Hajar's first tabaqa is the Companions; some of the most famous entries ("عبد الله بن
  // عمر", "عبد الله بن عباس") never say "صحابي" and carry only the tabaqa.
  bool sahabi() const { return tier == "sahabi" || rank == 1; }
};

class NarratorIndex {
 public:
  void add(NarratorEntry e);
  void addForm(std::int64_t id, const std::vector<std::string>& tokens);
  void finish();  // builds the look-up tables; call once after the last add

  // Narrators the folded name words can denote, before any context. The best-matching
  // narrators only: a mention that names a nisba the narrator's entry also has wins over one
  // that does not.
  // `allowed` filters first (the collection's sigla), so that a better-fitting narrator from
  // outside the collection cannot hide the right one.
  // `bestScore`, when given, receives how well the returned narrators fit (-1 for none).
  std::vector<int> match(const std::vector<std::string>& tokens, const std::function<bool(int)>& allowed,
                         int* bestScore = nullptr) const;

  const NarratorEntry& at(int i) const { return entries_[i]; }
  int size() const { return static_cast<int>(entries_.size()); }
  int indexOf(std::int64_t id) const;
  bool isNameWord(const std::string& w) const { return words_.count(w) > 0; }
  // The narrators whose name begins with the given folded words (for the table of names
  // that, said alone, mean one man).
  std::vector<int> byPrefix(const std::string& folded) const;

 private:
  int score(const NameParts& mention, const NameParts& form) const;
  std::vector<NarratorEntry> entries_;
  std::unordered_map<std::int64_t, int> byId_;
  std::unordered_map<std::string, std::vector<int>> ism_, kunya_, ancestor_, nisba_;
  std::unordered_set<std::string> words_;
  std::vector<std::vector<std::string>> fullTokens_;
};

}  // namespace nurvel::isnad
