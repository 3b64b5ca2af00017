#pragma once
// "Where else": hadiths that are the same report, across the collections (Bukhari–Muslim
// parallels, Riyad's sources) and within one (Bukhari's repeats), found by the runs of content
// words their matns share, and stored as pairs in hadith_parallels.
#include <cstdint>
#include <string>
#include <vector>

#include "build_report.h"
#include "sqlite_handle.h"

namespace nurvel::builder {

struct ParallelText {
  std::int64_t id = 0;
  std::string matn;
};

struct ParallelPair {
  std::int64_t a = 0;  // the smaller id
  std::int64_t b = 0;
  int sharedRuns = 0;
};

// The pairs among `texts` that share enough runs of three content words. A word in a large
// share of the matns (a particle, "رسول الله صلى الله عليه وسلم") is no content word, and a run
// found in many matns (a formula, an oath, a verse quoted everywhere) tells nothing either.
std::vector<ParallelPair> findParallels(const std::vector<ParallelText>& texts);

// Reads every matn, fills hadith_parallels (both directions) and reports the counts.
void buildParallels(SqliteDb& db, BuildReport& report);

}  // namespace nurvel::builder
