#pragma once
// Every word list and name table the builder compares with folded text (normalizeArabic):
// the sigla and spelling notes of Taqrib and Tahdhib (its verdict words: data/taqrib_verdicts.tsv), the words of the chains,
// and the names the chains use with the narrators they mean. An entry written in any other
// form ("ممالة" where the folded text has "مماله") could never match; requireFolded() and
// the vocabulary test refuse such an entry, naming it.
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace nurvel::builder::vocab {

class WordList {
 public:
  WordList(const char* name, std::initializer_list<const char*> words);
  bool contains(std::string_view word) const;
  std::size_t count(std::string_view word) const { return contains(word) ? 1 : 0; }
  const std::vector<std::string>& entries() const { return words_; }
  const std::string& name() const { return name_; }

 private:
  std::string name_;
  std::vector<std::string> words_;   // as written
  std::vector<std::string> sorted_;  // for look-up
};

// ---- Taqrib and Tahdhib
const WordList& taqribSigla();
const WordList& tahdhibSigla();
const WordList& noteOpeners();
const WordList& noteArticleWords();
const WordList& noteVocabulary();
const WordList& noteWordsAlone();
const WordList& noteEnders();
const WordList& tahdhibPlainWords();
const WordList& aliasSeparators();
const WordList& shuhraNonNames();

// ---- Chains
const WordList& firstPersonVerbs();
const WordList& joinWords();
const WordList& followUpWords();
const WordList& unnamedWords();
// The kunyas by which the compilers of the Sunan speak in their own voice after a chain
// ("قال أبو داود", "قال أبو عيسى"), folded and split into words.
const std::vector<std::vector<std::string>>& compilerRemarkKunyas();
const WordList& unnamedRelatives();
const WordList& reportRemarks();
const WordList& ordinals();

// ---- Names the chains use
struct FamousName {
  const char* said;   // folded mention
  const char* meant;  // the start of his name in Taqrib
};
const std::vector<FamousName>& famousNames();
const std::vector<FamousName>& leadInNames();
struct FamilyReading {
  int son;          // Taqrib number
  int grandfather;  // the man his "عن أبيه عن جده" means by "جده"
};
const std::vector<FamilyReading>& familyReadings();
// How a student names a teacher; student 1 and 2 stand for the compilers of al-Bukhari and
// Muslim.
struct Usage {
  int student;
  const char* said;
  int teacher;
};
const std::vector<Usage>& usages();
// A compiler's teacher told by the man he reports from ...
struct UsageByTeacher {
  int collection;
  const char* said;
  int teacherAbove;
  int meant;
};
const std::vector<UsageByTeacher>& usagesByTeacher();
// ... or, while that man is still open, by the words that name him.
struct UsageBySaid {
  int collection;
  const char* said;
  const char* saidAbove;
  int meant;
};
const std::vector<UsageBySaid>& usagesBySaid();
// How the compilers of the Sunan (collections 4-7) name their own teachers.
struct CompilerUsage {
  int collection;
  const char* said;
  int teacher;
};
const std::vector<CompilerUsage>& compilerUsages();

// Every entry above with the name of its list.
std::vector<std::pair<std::string, std::string>> foldedEntries();
// Throws std::logic_error naming the first entry not in folded form.
void requireFolded();

}  // namespace nurvel::builder::vocab
