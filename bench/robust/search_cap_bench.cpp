// The bounded search's worst case on a real database: pasted pages (10,000 characters) of the
// most common words, through the three searches the screens run as typed (hadiths, narrators,
// lexicons). Prints the median and the slowest of RUNS runs per case, and whether every case
// stays under 200 ms.
//
//   nurvel_search_cap_bench DATABASE [RUNS (default 15)]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "core/arabic_norm.h"
#include "data/nurvel_db.h"

namespace {

using Clock = std::chrono::steady_clock;
using nurvel::utf16Length;

// `unit` repeated (with a space) up to `length` characters counted as the user's text.
std::string pasted(const std::string& unit, std::size_t length) {
  std::string out;
  while (utf16Length(out) + utf16Length(unit) + 1 <= length) out += unit + " ";
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s DATABASE [RUNS]\n", argv[0]);
    return 2;
  }
  const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 15;
  auto db = nurvel::NurvelDatabase::openAtPath(argv[1]);

  // The most frequent words of the hadith texts, as many as fit: the costliest distinct words a
  // paste can hold.
  const std::string common =
      "الله قال رسول صلي عليه وسلم عن حدثنا ان من في ما لا علي الي اخبرنا ابن بن ابي هريره عائشه النبي "
      "يا كان ثم اذا هو قالت";
  struct Case {
    const char* name;
    std::string text;
  };
  const std::vector<Case> cases = {
      {"\"الله\" x 2000 (10,000 chars)", pasted("الله", 10000)},
      {"formula x 300 (10,000 chars)", pasted("قال رسول الله صلى الله عليه وسلم", 10000)},
      {"30 common words cycled (10,000 chars)", pasted(common, 10000)},
      {"\"عائشة\" x 1600 (10,000 chars)", pasted("عائشة", 10000)},
  };
  struct Search {
    const char* name;
    std::function<std::size_t(const std::string&)> run;
  };
  const std::vector<Search> searches = {
      {"hadiths", [&](const std::string& t) { return db.searchHadiths(t).size(); }},
      {"narrators", [&](const std::string& t) { return db.searchNarrators(t).size(); }},
      {"lexicons", [&](const std::string& t) { return db.searchDictionary(t).size(); }},
  };
  std::printf("word cap: %zu distinct words per expression\n", nurvel::kMaxFtsQueryWords);
  std::printf("%-40s %-10s %8s %10s %10s\n", "case", "search", "results", "median ms", "max ms");
  double worst = 0;
  for (const Case& c : cases) {
    for (const Search& s : searches) {
      std::vector<double> ms;
      std::size_t found = 0;
      for (int i = 0; i < runs; ++i) {
        const auto start = Clock::now();
        found = s.run(c.text);
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
      }
      std::sort(ms.begin(), ms.end());
      worst = std::max(worst, ms.back());
      std::printf("%-40s %-10s %8zu %10.2f %10.2f\n", c.name, s.name, found, ms[ms.size() / 2], ms.back());
    }
  }
  std::printf("slowest single search: %.2f ms (target: under 200 ms) -> %s\n", worst, worst < 200 ? "met" : "NOT MET");
  return 0;
}
