#include "parallels.h"

#include <algorithm>
#include <map>
#include <set>
#include <tuple>
#include <unordered_map>
#include <unordered_set>

#include <cmath>

#include "core/arabic_norm.h"
#include "core/arabic_stem.h"

namespace nurvel::builder {

namespace {

// Words in more than this share of the matns are particles and formulas, not content.
constexpr double kCommonWordShare = 0.10;
// A run found in more matns than this is a formula (or a verse cited everywhere): even the
// most repeated reports stand in fewer places.
constexpr std::size_t kMaxRunSpread = 60;
// Two matns are the same report when they share at least this many runs of two content words
// (the words as stems, so a clitic or a case ending does not break a run), and these make up
// at least kMinShare of the runs of the shorter one (Riyad often quotes part of a long hadith).
constexpr int kMinSharedRuns = 2;
constexpr double kMinShare = 0.3;
// A short report has too few runs: it is also the same report as a matn that holds nearly all
// of its words, each weighed by how rare it is (inverse document frequency), provided they
// share a word found in at most kMaxRunSpread matns.
constexpr double kMinWordShare = 0.7;

using Run = std::uint64_t;

std::uint64_t mix(std::uint64_t h, std::uint64_t v) {
  h ^= v + 0x9E3779B97F4A7C15ULL + (h << 6) + (h >> 2);
  return h;
}

}  // namespace

std::vector<ParallelPair> findParallels(const std::vector<ParallelText>& texts) {
  // Words as numbers, and in how many matns each occurs.
  std::unordered_map<std::string, std::uint32_t> wordIds;
  std::vector<std::vector<std::uint32_t>> words(texts.size());
  std::vector<std::uint32_t> spread;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    std::unordered_set<std::uint32_t> seen;
    for (const std::string& token : splitNormalizedTokens(foldArabicKeepingHamza(texts[i].matn))) {
      const std::string w = stemKeys(token).front();
      auto [it, added] = wordIds.emplace(w, static_cast<std::uint32_t>(wordIds.size()));
      if (added) spread.push_back(0);
      words[i].push_back(it->second);
      if (seen.insert(it->second).second) ++spread[it->second];
    }
  }
  const auto commonWord = static_cast<std::uint32_t>(static_cast<double>(texts.size()) * kCommonWordShare);

  // The distinct runs of two consecutive content words of each matn.
  std::vector<std::vector<Run>> runs(texts.size());
  std::unordered_map<Run, std::vector<std::uint32_t>> where;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    std::vector<std::uint32_t> content;
    for (std::uint32_t w : words[i]) {
      if (spread[w] <= commonWord) content.push_back(w);
    }
    std::unordered_set<Run> own;
    for (std::size_t k = 0; k + 2 <= content.size(); ++k) {
      const Run run = mix(mix(0, content[k]), content[k + 1]);
      if (own.insert(run).second) where[run].push_back(static_cast<std::uint32_t>(i));
    }
    runs[i].assign(own.begin(), own.end());
  }

  // Each matn's distinct words with their weights, and where the rarer words stand.
  const double n = static_cast<double>(texts.size());
  std::vector<std::vector<std::uint32_t>> distinct(texts.size());
  std::vector<double> total(texts.size(), 0.0);
  std::unordered_map<std::uint32_t, std::vector<std::uint32_t>> holders;
  auto weight = [&](std::uint32_t w) { return std::log(n / static_cast<double>(spread[w])); };
  for (std::size_t i = 0; i < texts.size(); ++i) {
    distinct[i] = words[i];
    std::sort(distinct[i].begin(), distinct[i].end());
    distinct[i].erase(std::unique(distinct[i].begin(), distinct[i].end()), distinct[i].end());
    for (std::uint32_t w : distinct[i]) {
      total[i] += weight(w);
      if (spread[w] <= kMaxRunSpread) holders[w].push_back(static_cast<std::uint32_t>(i));
    }
  }
  std::vector<std::size_t> usableRuns(texts.size(), 0);
  for (std::size_t i = 0; i < texts.size(); ++i) {
    for (Run run : runs[i]) usableRuns[i] += where[run].size() <= kMaxRunSpread ? 1 : 0;
  }
  auto sharedWeight = [&](std::size_t i, std::size_t j) {
    double sum = 0;
    auto a = distinct[i].begin();
    auto b = distinct[j].begin();
    while (a != distinct[i].end() && b != distinct[j].end()) {
      if (*a < *b) {
        ++a;
      } else if (*b < *a) {
        ++b;
      } else {
        sum += weight(*a);
        ++a;
        ++b;
      }
    }
    return sum;
  };

  std::vector<ParallelPair> pairs;
  std::unordered_map<std::uint32_t, int> shared;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    shared.clear();
    for (Run run : runs[i]) {
      const auto& list = where[run];
      if (list.size() > kMaxRunSpread) continue;
      for (std::uint32_t j : list) {
        if (j > i) ++shared[j];
      }
    }
    // Matns sharing a rare word are candidates too, with no run in common (yet).
    for (std::uint32_t w : distinct[i]) {
      auto it = holders.find(w);
      if (it == holders.end()) continue;
      for (std::uint32_t j : it->second) {
        if (j > i) shared.try_emplace(j, 0);
      }
    }
    for (const auto& [j, count] : shared) {
      const double shorterRuns = static_cast<double>(std::min(usableRuns[i], usableRuns[j]));
      const bool byRuns = count >= kMinSharedRuns && static_cast<double>(count) >= kMinShare * shorterRuns;
      const bool byWords = !byRuns && sharedWeight(i, j) >= kMinWordShare * std::min(total[i], total[j]);
      if (!byRuns && !byWords) continue;
      ParallelPair p;
      p.a = std::min(texts[i].id, texts[j].id);
      p.b = std::max(texts[i].id, texts[j].id);
      p.sharedRuns = count;
      pairs.push_back(p);
    }
  }
  std::sort(pairs.begin(), pairs.end(), [](const ParallelPair& x, const ParallelPair& y) {
    return std::tie(x.a, x.b) < std::tie(y.a, y.b);
  });
  return pairs;
}

void buildParallels(SqliteDb& db, BuildReport& report) {
  std::vector<ParallelText> texts;
  std::unordered_map<std::int64_t, std::int64_t> collectionOf;
  {
    SqliteStmt sel(db.handle(), "SELECT id, collection_id, matn_ar FROM hadiths WHERE matn_ar <> '' ORDER BY id");
    while (sel.step()) {
      texts.push_back({sel.columnInt(0), sel.columnText(2)});
      collectionOf[sel.columnInt(0)] = sel.columnInt(1);
    }
  }
  std::vector<ParallelPair> pairs = findParallels(texts);
  // Riyad al-Salihin quotes the Sahihs in its own words, often one narration of several: the
  // places of its source in the other Sahih are its places too (a Riyad hadith matched to
  // al-Bukhari's wording also stands where Muslim has that report).
  {
    std::map<std::int64_t, std::vector<std::pair<std::int64_t, int>>> places;
    for (const ParallelPair& p : pairs) {
      places[p.a].emplace_back(p.b, p.sharedRuns);
      places[p.b].emplace_back(p.a, p.sharedRuns);
    }
    auto isSahih = [&](std::int64_t id) { return collectionOf[id] == 1 || collectionOf[id] == 2; };
    std::set<std::pair<std::int64_t, std::int64_t>> known;
    for (const ParallelPair& p : pairs) known.emplace(p.a, p.b);
    std::vector<ParallelPair> added;
    for (const auto& [riyad, own] : places) {
      if (collectionOf[riyad] != 3) continue;
      for (const auto& [source, runs] : own) {
        if (!isSahih(source)) continue;
        for (const auto& [other, otherRuns] : places[source]) {
          if (!isSahih(other) || collectionOf[other] == collectionOf[source]) continue;
          const std::pair<std::int64_t, std::int64_t> key{std::min(riyad, other), std::max(riyad, other)};
          if (known.insert(key).second) added.push_back({key.first, key.second, otherRuns});
        }
      }
    }
    report.count("parallels through a Sahih place", static_cast<long long>(added.size()));
    pairs.insert(pairs.end(), added.begin(), added.end());
  }
  SqliteStmt ins(db.handle(), "INSERT INTO hadith_parallels(hadith_id, parallel_id, shared_runs) VALUES (?,?,?)");
  std::map<std::pair<std::int64_t, std::int64_t>, long long> byCollections;
  for (const ParallelPair& p : pairs) {
    ins.bind(1, p.a).bind(2, p.b).bind(3, p.sharedRuns).run();
    ins.bind(1, p.b).bind(2, p.a).bind(3, p.sharedRuns).run();
    ++byCollections[{collectionOf[p.a], collectionOf[p.b]}];
  }
  std::ostream& out = report.section("Parallels (where else)");
  out << "  pairs: " << pairs.size() << " (Riyad hadiths given the other Sahih's place of their source: "
      << report.get("parallels through a Sahih place") << ")\n";
  for (const auto& [collections, count] : byCollections) {
    out << "  collection " << collections.first << " with " << collections.second << ": " << count << '\n';
  }
}

}  // namespace nurvel::builder
