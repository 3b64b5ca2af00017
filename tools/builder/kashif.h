#pragma once
// al-Dhahabi's al-Kashif: one numbered entry per narrator of the six books, a run of text that
// holds, in this order, the name, "عن" and his teachers, "وعنه" and his students, al-Dhahabi's
// words on him, the death in digits ("مات 244") and the book sigla ("خ د"). This file splits
// an entry by rule and matches the entries to Ibn Hajar's Taqrib by name, sigla and death year
// together: the two books number nobody alike.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "build_report.h"

namespace nurvel::builder {

struct KashifEntry {
  int number = 0;
  bool female = false;
  std::size_t line = 0;
  std::string text;                   // markers removed, spaces collapsed
  std::string nameAr;                 // up to his teachers
  std::vector<std::string> teachers;  // as written, one mention each ("ابن عيينة", "حماد بن زيد")
  std::vector<std::string> students;
  std::optional<std::string> verdictAr;  // al-Dhahabi's words after the students
  std::optional<int> deathHijri;
  std::string sigla;  // "خ د", "ع", "4"
};

// Splits one entry's text (already joined and cleaned).
void analyseKashifEntry(KashifEntry& entry);

// Parses the whole mARkdown file ("### $ N -" men, "### $$ N -" women; cross references and
// the introduction are left out).
std::vector<KashifEntry> parseKashif(const std::string& text, const std::string& fileLabel, BuildReport& report);

// One Taqrib narrator as the matcher sees him.
struct KashifCandidate {
  std::int64_t id = 0;
  std::string nameAr;
  std::string sigla;               // Taqrib's sigla
  std::optional<int> deathHijri;
  int order = 0;                   // place in the Taqrib's book order
};

// How sure a match is: the name with both the sigla and the death year agreeing, the name with
// the sigla (one of the two books gives no death year), or the name alone.
enum class KashifMatchBasis { nameSiglaDeath, nameSigla, name };
const char* kashifMatchBasisName(KashifMatchBasis basis);

struct KashifMatch {
  std::size_t entry = 0;  // index into the Kashif entries
  std::int64_t narratorId = 0;
  KashifMatchBasis basis = KashifMatchBasis::name;
};

// Matches each Kashif entry to at most one Taqrib narrator and each narrator to at most one
// entry. A candidate must carry the entry's name and nasab as far as the entry gives it;
// sigla that share no book, or death years more than a year apart, rule him out; of the
// rest, the one that agrees best wins, and a tie matches nobody. Both books follow the order
// of Tahdhib al-Kamal, so a match far out of that order is dropped.
std::vector<KashifMatch> matchKashif(const std::vector<KashifEntry>& entries, const std::vector<KashifCandidate>& taqrib);

}  // namespace nurvel::builder
