#include "text_align.h"

#include <algorithm>
#include <functional>
#include <string>
#include <unordered_map>

#include "text_util.h"

namespace nurvel::builder {

AlignText makeAlignText(std::string_view folded) {
  AlignText t;
  std::vector<std::string> w = splitSpaces(folded);
  t.words = w.size();
  std::hash<std::string> h;
  if (w.size() < 3) {
    if (!w.empty()) t.runs.push_back(h(joinWords(w, 0, w.size())));
  } else {
    for (std::size_t i = 0; i + 2 < w.size(); ++i) t.runs.push_back(h(w[i] + ' ' + w[i + 1] + ' ' + w[i + 2]));
  }
  std::sort(t.runs.begin(), t.runs.end());
  t.runs.erase(std::unique(t.runs.begin(), t.runs.end()), t.runs.end());
  return t;
}

namespace {

std::size_t shared(const AlignText& a, const AlignText& b) {
  std::size_t n = 0;
  auto i = a.runs.begin(), j = b.runs.begin();
  while (i != a.runs.end() && j != b.runs.end()) {
    if (*i < *j) {
      ++i;
    } else if (*j < *i) {
      ++j;
    } else {
      ++n;
      ++i;
      ++j;
    }
  }
  return n;
}

// Best total score of an ordered chain ending at or before a target index, with the node
// that ends it. A Fenwick tree over target indexes keeps each query logarithmic.
class PrefixBest {
 public:
  explicit PrefixBest(std::size_t n) : tree_(n + 1, {0.0, -1}) {}
  void update(std::size_t pos, double total, int node) {
    for (std::size_t p = pos + 1; p < tree_.size(); p += p & (~p + 1))
      if (total > tree_[p].first) tree_[p] = {total, node};
  }
  // Best over targets [0, pos].
  std::pair<double, int> query(std::size_t pos) const {
    std::pair<double, int> best{0.0, -1};
    for (std::size_t p = pos + 1; p > 0; p -= p & (~p + 1))
      if (tree_[p].first > best.first) best = tree_[p];
    return best;
  }

 private:
  std::vector<std::pair<double, int>> tree_;
};

constexpr double kSharePenalty = 0.05;

struct Candidate {
  int target;
  double score;
};

}  // namespace

double containment(const AlignText& a, const AlignText& b) {
  std::size_t m = std::min(a.runs.size(), b.runs.size());
  return m == 0 ? 0.0 : static_cast<double>(shared(a, b)) / static_cast<double>(m);
}

double alignScore(const AlignText& a, const AlignText& b) {
  if (a.runs.empty() || b.runs.empty()) return 0.0;
  double n = static_cast<double>(shared(a, b));
  double dice = 2.0 * n / static_cast<double>(a.runs.size() + b.runs.size());
  double cont = n / static_cast<double>(std::min(a.runs.size(), b.runs.size()));
  return std::max(dice, 0.9 * cont);
}

const char* alignMethodName(AlignMethod m) {
  switch (m) {
    case AlignMethod::None: return "none";
    case AlignMethod::Ordered: return "text, in order";
    case AlignMethod::Gap: return "position between neighbours";
    case AlignMethod::Window: return "text, between neighbours";
    case AlignMethod::OutOfOrder: return "text, out of order";
  }
  return "?";
}

Alignment alignTexts(const std::vector<AlignText>& rows, const std::vector<AlignText>& targets,
                     const AlignParams& params) {
  const int nRows = static_cast<int>(rows.size());
  const int nTargets = static_cast<int>(targets.size());
  Alignment out;
  out.target.assign(rows.size(), -1);
  out.score.assign(rows.size(), 0.0);
  out.method.assign(rows.size(), AlignMethod::None);
  if (rows.empty() || targets.empty()) return out;

  // Candidates: targets that share the rarer runs of a row, scored on all runs.
  std::unordered_map<std::uint64_t, std::vector<int>> index;
  for (int j = 0; j < nTargets; ++j)
    for (std::uint64_t r : targets[j].runs) index[r].push_back(j);
  std::vector<std::vector<Candidate>> cands(rows.size());
  {
    std::unordered_map<int, int> hits;
    for (int i = 0; i < nRows; ++i) {
      hits.clear();
      for (std::uint64_t r : rows[i].runs) {
        auto it = index.find(r);
        if (it == index.end() || it->second.size() > params.maxRunUse) continue;
        for (int j : it->second) ++hits[j];
      }
      std::vector<std::pair<int, int>> byHits(hits.begin(), hits.end());
      std::size_t keep = std::min(byHits.size(), params.candidates * 3);
      std::partial_sort(byHits.begin(), byHits.begin() + static_cast<long>(keep), byHits.end(),
                        [](const auto& a, const auto& b) { return a.second != b.second ? a.second > b.second : a.first < b.first; });
      for (std::size_t k = 0; k < keep; ++k)
        cands[i].push_back({byHits[k].first, alignScore(rows[i], targets[byHits[k].first])});
      std::sort(cands[i].begin(), cands[i].end(), [](const Candidate& a, const Candidate& b) {
        return a.score != b.score ? a.score > b.score : a.target < b.target;
      });
      if (cands[i].size() > params.candidates) cands[i].resize(params.candidates);
    }
  }

  // The ordered chain of greatest total score; targets never go back, but neighbours may
  // share one.
  struct Node {
    int row, target;
    double score;
    int prev;
  };
  std::vector<Node> nodes;
  PrefixBest best(targets.size());
  std::vector<std::pair<int, std::pair<double, int>>> pending;
  for (int i = 0; i < nRows; ++i) {
    pending.clear();
    for (const Candidate& c : cands[i]) {
      if (c.score < params.minOrdered) continue;
      // Sharing the target of an earlier row costs a little, so that of two equally good
      // readings the one that gives each row its own target wins.
      auto strict = c.target > 0 ? best.query(static_cast<std::size_t>(c.target - 1)) : std::pair<double, int>{0.0, -1};
      auto shared = best.query(static_cast<std::size_t>(c.target));
      shared.first -= kSharePenalty;
      auto prev = shared.first > strict.first ? shared : strict;
      nodes.push_back({i, c.target, c.score, prev.second});
      pending.push_back({c.target, {prev.first + c.score, static_cast<int>(nodes.size()) - 1}});
    }
    for (const auto& [t, v] : pending) best.update(static_cast<std::size_t>(t), v.first, v.second);
  }
  for (int n = best.query(targets.size() - 1).second; n >= 0; n = nodes[n].prev) {
    out.target[nodes[n].row] = nodes[n].target;
    out.score[nodes[n].row] = nodes[n].score;
    out.method[nodes[n].row] = AlignMethod::Ordered;
  }

  // Rows the chain skipped, between two ordered neighbours: the free targets between those
  // neighbours are theirs. As many rows as free targets pair by position (a target without
  // text only this way); otherwise each row takes the best free text after the last taken.
  std::vector<char> used(targets.size(), 0);
  for (int t : out.target)
    if (t >= 0) used[t] = 1;
  int prevRow = -1, prevTarget = -1;
  for (int i = 0; i <= nRows; ++i) {
    if (i < nRows && out.target[i] < 0) continue;
    int nextTarget = i < nRows ? out.target[i] : nTargets;
    std::vector<int> gapRows, free;
    for (int r = prevRow + 1; r < i; ++r) gapRows.push_back(r);
    for (int t = prevTarget + 1; t < nextTarget; ++t)
      if (!used[t]) free.push_back(t);
    if (!gapRows.empty() && !free.empty()) {
      if (gapRows.size() == free.size()) {
        for (std::size_t k = 0; k < gapRows.size(); ++k) {
          const int r = gapRows[k], t = free[k];
          double s = alignScore(rows[r], targets[t]);
          if (targets[t].words == 0 || s >= params.minWindow) {
            out.target[r] = t;
            out.score[r] = s;
            out.method[r] = AlignMethod::Gap;
            used[t] = 1;
          }
        }
      } else {
        int floor = prevTarget;
        for (int r : gapRows) {
          int bestT = -1;
          double bestS = params.minWindow;
          for (int t : free)
            if (t > floor && !used[t]) {
              double s = alignScore(rows[r], targets[t]);
              if (s >= bestS) {
                bestS = s;
                bestT = t;
              }
            }
          if (bestT >= 0) {
            out.target[r] = bestT;
            out.score[r] = bestS;
            out.method[r] = AlignMethod::Window;
            used[bestT] = 1;
            floor = bestT;
          }
        }
      }
    }
    if (i < nRows) {
      prevRow = i;
      prevTarget = std::max(prevTarget, out.target[i]);
    }
  }

  // A near-identical text the order could not place (an edition that moved a hadith).
  for (int i = 0; i < nRows; ++i) {
    if (out.target[i] >= 0 || cands[i].empty()) continue;
    const Candidate& top = cands[i].front();
    double second = cands[i].size() > 1 ? cands[i][1].score : 0.0;
    if (top.score >= params.minOutOfOrder && top.score - second >= params.outOfOrderMargin) {
      out.target[i] = top.target;
      out.score[i] = top.score;
      out.method[i] = AlignMethod::OutOfOrder;
    }
  }
  return out;
}

}  // namespace nurvel::builder
