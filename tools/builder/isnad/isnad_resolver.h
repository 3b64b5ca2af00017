#pragma once
// From mentions to narrators. Conservative by design: a mention gets a narrator only when one
// candidate is left after the book sigla, the tabaqa order along the chain, the teacher and
// student lists of Tahdhib al-Tahdhib and the links the whole corpus attests; otherwise it
// stays unresolved and keeps its label. A wrong narrator on a chain misleads the reader; an
// unresolved one only tells him less.
#include <cstdint>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "isnad/isnad_parser.h"
#include "isnad/namesake_rules.h"
#include "isnad/narrator_index.h"

namespace nurvel::isnad {

// Who names whom in Tahdhib al-Tahdhib ("روى عن ..." / "وعنه ...").
class TahdhibLinks {
 public:
  void add(int narrator, std::string teachersFolded, std::string studentsFolded);
  void finish(const NarratorIndex& index);
  // True when the student's teacher list names the teacher, or the teacher's student list
  // names the student.
  bool linked(int teacher, int student) const;
  bool empty() const { return texts_.empty(); }

 private:
  bool names(const std::string& text, int narrator) const;
  std::unordered_map<int, std::pair<std::string, std::string>> texts_;
  std::vector<std::vector<std::string>> keys_;  // " سفيان بن عيينه " ... per narrator index
  mutable std::unordered_map<std::int64_t, bool> cache_;
};

struct ResolvedMention {
  int narrator = -1;  // index into the NarratorIndex, -1 unresolved
  std::string label;
  std::string via;
  std::vector<std::string> tokens;
  int candidates = 0;
};

struct ResolvedChain {
  std::vector<std::vector<ResolvedMention>> levels;
  bool reachesProphet = false;
  std::string prophetVia;
  bool suspended = false;
  // The text goes on beyond the top drawn: the parser stopped early, or a chain "بهذا
  // الإسناد" found no chain to continue.
  bool cutShort = false;
};

struct MentionStat {
  bool resolved = false;
  bool conflict = false;
  int candidates = 0;
  std::string label;
};

struct Slot {
  std::vector<int> cands;
  int resolved = -1;
  bool conflict = false;  // resolved, then undone because the chain contradicts it
};

struct HadithWork {
  std::int64_t hadithId = 0;
  int collection = 0;
  ParsedSanad parsed;
  // Filled by Resolver::resolveAll.
  std::vector<std::vector<std::vector<Slot>>> slots;  // chain, level, mention
  std::vector<ResolvedChain> chains;  // after joining tahwil and follow-up chains
  std::vector<MentionStat> mentionStats;
  int primaryCompanion = -1;
  bool unbroken = false;
};

class Resolver {
 public:
  Resolver(const NarratorIndex& index, const TahdhibLinks& links);
  // Adds the rules of a namesake file; rules naming men the index lacks are left aside.
  void addNamesakeRules(const std::vector<NamesakeRule>& rules);
  // Resolves every mention of every hadith; `work` is in reading order within each collection
  // (a follow-up chain continues the chain of the hadith before it).
  void resolveAll(std::vector<HadithWork>& work);
  // Riyad al-Salihin names only the companion: "وعن أبي هريرة رضي الله عنه قال".
  ResolvedMention resolveCompanionLeadIn(const std::string& text, const NameLexicon& lexicon) const;
  // Candidates for a name mention in a collection before any context (exposed for tests).
  std::vector<int> staticCandidates(const Mention& m, int collection) const;

 private:
  // The passes of resolveAll, in the order described there.
  void seedCandidates(std::vector<HadithWork>& work) const;
  int runRounds(std::vector<HadithWork>& work, bool pairsFromFirstRound);
  void resolveRelations(std::vector<HadithWork>& work) const;
  void applyUsage(std::vector<HadithWork>& work) const;
  void applySons(std::vector<HadithWork>& work) const;
  void contextFilter(HadithWork& h) const;
  int decideByEvidence(std::vector<HadithWork>& work, bool strict);
  int chooseByEvidence(const HadithWork& h, size_t c, size_t L, size_t k) const;
  int decidePairs(std::vector<HadithWork>& work);
  void applyFamousNames(std::vector<HadithWork>& work) const;
  void preferUsageOverCorpus(std::vector<HadithWork>& work) const;
  bool adjacentTabaqatOfOnlyCandidates(const Slot& teacher, const Slot& student) const;
  void undoTabaqaConflicts(std::vector<HadithWork>& work) const;
  void checkKinship(std::vector<HadithWork>& work) const;
  void applyNamesakeRules(std::vector<HadithWork>& work) const;
  // The namesake file's rules: "student|said" and "said|teacher" -> the man meant.
  std::unordered_map<std::string, int> namesakeByStudent_, namesakeByTeacher_;

  // The teacher/student pairs the chains resolved so far attest, rebuilt before each
  // decision that weighs them.
  void rebuildCorpus(const std::vector<HadithWork>& work);
  int attested(int teacher, int student) const;
  std::unordered_map<std::int64_t, int> corpus_;

  std::vector<int> relationCandidates(const Mention& m, int student, int collection) const;
  bool compatible(int teacher, int student) const;
  void finishHadith(HadithWork& h, const std::vector<ResolvedChain>* previous) const;

  const NarratorIndex& index_;
  const TahdhibLinks& links_;
  std::unordered_map<std::string, int> famous_;  // mention words -> the man they mean said alone
  // (student, mention words) -> the teacher that student means by them; student -1 is the
  // compiler of collection 1, -2 of collection 2.
  std::unordered_map<std::string, int> usage_;
  // Student and teacher (index ids) that the usage table names together: known to have met,
  // whatever their tabaqat say.
  std::set<std::pair<int, int>> namedPairs_;
  std::unordered_map<std::string, int> leadInFamous_;
  // (collection, mention words, the teacher above) -> the compiler's teacher meant.
  std::unordered_map<std::string, int> usageAbove_;
  // A name said under a given teacher in any chain ("said|teacher") -> the man meant.
  std::unordered_map<std::string, int> underTeacher_;
  // Narrator index of a son -> the man his "عن أبيه عن جده" means by "جده".
  std::unordered_map<int, int> familyGrandfather_;
  int familyGrandfather(int son) const;
  int usageFor(int student, int collection, const std::vector<std::string>& tokens) const;
  mutable std::unordered_map<std::string, std::vector<int>> memo_;
  std::int64_t debugHadith_ = -1;
};

}  // namespace nurvel::isnad
