#pragma once
// The chains read by hand to measure the resolver: for each hadith, by its id (ids never
// change), the Taqrib numbers of every narrator its chain(s) name, Prophet ﷺ and compiler
// aside, as a reader of the sanad identifies them. A chain "بهذا الإسناد" counts the men it
// takes from the hadith before, read there. The build report and the sample tests score the
// stored trees against them.
#include <sqlite3.h>

#include <cstdint>
#include <string>
#include <vector>

namespace nurvel::isnad {

struct HandChain {
  int collection;
  std::int64_t hadithId;
  std::vector<int> taqrib;
};

// Well-known chains and others taken at even steps through both Sahihs, read by hand.
const std::vector<HandChain>& readingSample();
// Thirty chains drawn at random from both Sahihs after the resolver was tuned, read by hand.
const std::vector<HandChain>& firstRandomSample();
// Thirty-two more (sixteen of each Sahih) drawn at random and read before the fixes that
// followed them.
const std::vector<HandChain>& secondRandomSample();
// Thirty-two more, drawn after the last change to the resolver: the fresh measure.
const std::vector<HandChain>& thirdRandomSample();
// Twenty chains of each of Abu Dawud, al-Tirmidhi, al-Nasa'i, Ibn Majah and the Muwatta,
// drawn at random and read by hand.
const std::vector<HandChain>& sunanRandomSample();
// The chains of one collection.
std::vector<HandChain> ofCollection(const std::vector<HandChain>& sample, int collection);

// A sample kept as a file: one chain a line, "collection<TAB>hadith id<TAB>Taqrib numbers
// separated by spaces<TAB>the reading", lines starting with '#' aside. A malformed line throws
// std::runtime_error naming the file and line, so a typo never scores silently as a gap.
std::vector<HandChain> loadHandSample(const std::string& path);

struct SampleScore {
  long chains = 0;
  long named = 0;  // narrators the chains name
  long right = 0;  // resolved to the man the reader identified
  long wrong = 0;  // resolved to another man
  std::string wrongList;  // "hadith 100695 has taqrib:625 (name); ..."
  bool trees = false;     // the database holds isnad trees at all
  double precision() const { return right + wrong ? static_cast<double>(right) / (right + wrong) : 0; }
  double coverage() const { return named ? static_cast<double>(right) / named : 0; }
};

// Scores the trees stored in the database against a sample. A hadith without a tree (Riyad
// al-Salihin names only its companion) is scored on the narrators recorded for it.
SampleScore scoreSample(sqlite3* db, const std::vector<HandChain>& sample);

}  // namespace nurvel::isnad
