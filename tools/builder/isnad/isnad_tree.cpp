#include "isnad/isnad_tree.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <nlohmann/json.hpp>
#include <numeric>

namespace nurvel::isnad {

int TreeBuilder::node(const std::string& key, std::optional<std::int64_t> nid, const std::string& label,
                      const std::string& tier) {
  for (size_t i = 0; i < nodes_.size(); ++i)
    if (nodes_[i].key == key) return static_cast<int>(i);
  nodes_.push_back({key, nid, label, tier});
  return static_cast<int>(nodes_.size()) - 1;
}

bool TreeBuilder::reaches(int from, int to) const {
  std::vector<int> stack{from};
  std::vector<char> seen(nodes_.size(), 0);
  while (!stack.empty()) {
    int n = stack.back();
    stack.pop_back();
    if (n == to) return true;
    if (seen[n]) continue;
    seen[n] = 1;
    for (const Edge& e : edges_)
      if (e.from == n) stack.push_back(e.to);
  }
  return false;
}

void TreeBuilder::edge(int teacher, int student, const std::string& via) {
  if (teacher == student) return;
  for (Edge& e : edges_) {
    if (e.from == teacher && e.to == student) {
      if (e.via.empty()) e.via = via;
      return;
    }
  }
  // A wrong reading of one chain must not make the tree cyclic; the first reading wins.
  if (reaches(student, teacher)) return;
  edges_.push_back({teacher, student, via});
}

namespace {

int countCrossings(const std::vector<std::vector<int>>& order, const std::vector<int>& pos,
                   const std::vector<int>& level, const std::vector<TreeBuilder::Edge>& edges) {
  int c = 0;
  for (size_t a = 0; a < edges.size(); ++a) {
    for (size_t b = a + 1; b < edges.size(); ++b) {
      const auto& e = edges[a];
      const auto& f = edges[b];
      if (level[e.from] != level[f.from] || level[e.to] != level[f.to]) continue;
      if (level[e.to] != level[e.from] + 1) continue;
      int d1 = pos[e.from] - pos[f.from], d2 = pos[e.to] - pos[f.to];
      if ((d1 < 0 && d2 > 0) || (d1 > 0 && d2 < 0)) ++c;
    }
  }
  (void)order;
  return c;
}

double round4(double v) { return std::round(v * 10000.0) / 10000.0; }

}  // namespace

TreeResult TreeBuilder::finish(int prophet, int compiler) const {
  const int n = static_cast<int>(nodes_.size());
  TreeResult r;
  // Levels. Whatever the Prophet reaches keeps its depth counted from him. A chain that stops
  // short of him (a "بهذا الإسناد" chain whose joining man was not found, an unresolved top)
  // hangs from the student it feeds into, one level above him, so its top does not stand among
  // the companions and its edges stay short. Every edge still points one level or more down.
  std::vector<int> indeg(n, 0);
  for (const Edge& e : edges_) ++indeg[e.to];
  std::vector<char> fromProphet(n, 0);
  if (prophet >= 0) {
    std::vector<int> stack{prophet};
    while (!stack.empty()) {
      int u = stack.back();
      stack.pop_back();
      if (fromProphet[u]) continue;
      fromProphet[u] = 1;
      for (const Edge& e : edges_)
        if (e.from == u) stack.push_back(e.to);
    }
  }
  // Companions (and the Prophet) are the only ones a chain may start on level 1 or above.
  auto floorOf = [&](int v) { return v == prophet ? 0 : nodes_[v].tier == "sahabi" ? 1 : 2; };
  std::vector<int> level(n, 0), topo;
  {
    std::vector<int> left = indeg;
    for (int i = 0; i < n; ++i)
      if (left[i] == 0) {
        level[i] = floorOf(i);
        topo.push_back(i);
      }
    for (size_t q = 0; q < topo.size(); ++q) {
      int u = topo[q];
      for (const Edge& e : edges_) {
        if (e.from != u) continue;
        level[e.to] = std::max(level[e.to], level[u] + 1);
        if (--left[e.to] == 0) topo.push_back(e.to);
      }
    }
  }
  int deepest = 0;
  for (int i = 0; i < n; ++i)
    if (i != compiler) deepest = std::max(deepest, level[i]);
  if (compiler >= 0) level[compiler] = deepest + 1;
  if (prophet >= 0) level[prophet] = 0;
  // Every node must lead down to the compiler; one that does not is joined to nothing.
  if (compiler >= 0) {
    std::vector<char> reaches(n, 0);
    std::vector<int> stack{compiler};
    while (!stack.empty()) {
      int u = stack.back();
      stack.pop_back();
      if (reaches[u]) continue;
      reaches[u] = 1;
      for (const Edge& e : edges_)
        if (e.to == u) stack.push_back(e.from);
    }
    r.unjoinedNodes = static_cast<int>(std::count(reaches.begin(), reaches.end(), 0));
  }
  // Students before teachers: a node off the Prophet's tree moves down to just above its
  // nearest student. It never rises (its students are at least one below it already), so the
  // floor above still holds. Companions off the tree stay on level 1 beside the others.
  for (size_t q = topo.size(); q-- > 0;) {
    int v = topo[q];
    if (fromProphet[v] || v == compiler || v == prophet || nodes_[v].tier == "sahabi") continue;
    int nearest = -1;
    for (const Edge& e : edges_)
      if (e.from == v) nearest = nearest < 0 ? level[e.to] : std::min(nearest, level[e.to]);
    if (nearest > 0) level[v] = std::max(level[v], nearest - 1);
  }
  if (prophet < 0 && n > 0) {
    // No Prophet above: the tree starts with its highest man.
    int top = *std::min_element(level.begin(), level.end());
    for (int& l : level) l -= top;
  }
  r.maxDepth = *std::max_element(level.begin(), level.end());

  std::vector<std::vector<int>> order(r.maxDepth + 1);
  for (int i = 0; i < n; ++i) order[level[i]].push_back(i);
  std::vector<int> pos(n, 0);
  auto renumber = [&] {
    for (auto& lv : order)
      for (size_t k = 0; k < lv.size(); ++k) pos[lv[k]] = static_cast<int>(k);
  };
  renumber();
  // Barycentre passes, down then up, keeping the order with the fewest crossings.
  auto best = order;
  int bestCross = countCrossings(order, pos, level, edges_);
  for (int pass = 0; pass < 6 && bestCross > 0; ++pass) {
    bool down = pass % 2 == 0;
    for (int step = 1; step <= r.maxDepth; ++step) {
      int L = down ? step : r.maxDepth - step;
      int ref = down ? L - 1 : L + 1;
      std::vector<std::pair<double, int>> keyed;
      for (int v : order[L]) {
        double sum = 0;
        int cnt = 0;
        for (const Edge& e : edges_) {
          int other = down ? (e.to == v ? e.from : -1) : (e.from == v ? e.to : -1);
          if (other >= 0 && level[other] == ref) {
            sum += pos[other];
            ++cnt;
          }
        }
        keyed.push_back({cnt ? sum / cnt : pos[v], v});
      }
      std::stable_sort(keyed.begin(), keyed.end(), [](auto& a, auto& b) { return a.first < b.first; });
      for (size_t k = 0; k < keyed.size(); ++k) order[L][k] = keyed[k].second;
      renumber();
    }
    int c = countCrossings(order, pos, level, edges_);
    if (c < bestCross) {
      bestCross = c;
      best = order;
    }
  }
  order = best;
  renumber();
  r.crossings = bestCross;

  // Places: the widest level spreads evenly; the others sit under their neighbours, kept one
  // slot apart, so short chains run straight down instead of hugging the left edge.
  size_t widest = 1;
  int widestLevel = 0;
  for (int L = 0; L <= r.maxDepth; ++L)
    if (order[L].size() > widest) {
      widest = order[L].size();
      widestLevel = L;
    }
  r.widestLevel = static_cast<int>(widest);
  const double gap = 1.0 / static_cast<double>(widest);
  std::vector<double> x(n, 0.5);
  std::vector<char> placed(n, 0);
  auto placeLevel = [&](int L) {
    const auto& lv = order[L];
    std::vector<double> ideal(lv.size());
    for (size_t k = 0; k < lv.size(); ++k) {
      double sum = 0;
      int cnt = 0;
      for (const Edge& e : edges_) {
        int other = e.to == lv[k] ? e.from : e.from == lv[k] ? e.to : -1;
        if (other >= 0 && placed[other] && std::abs(level[other] - L) == 1) {
          sum += x[other];
          ++cnt;
        }
      }
      ideal[k] = cnt ? sum / cnt : (k + 0.5) / lv.size();
    }
    std::vector<double> px(lv.size());
    for (size_t k = 0; k < lv.size(); ++k)
      px[k] = std::max(ideal[k], k == 0 ? gap / 2 : px[k - 1] + gap);
    for (size_t k = lv.size(); k-- > 0;) {
      double limit = (k + 1 == lv.size()) ? 1 - gap / 2 : px[k + 1] - gap;
      px[k] = std::min(px[k], limit);
    }
    for (size_t k = 0; k < lv.size(); ++k) {
      x[lv[k]] = std::clamp(px[k], 0.0, 1.0);
      placed[lv[k]] = 1;
    }
  };
  for (size_t k = 0; k < order[widestLevel].size(); ++k) {
    x[order[widestLevel][k]] = (k + 0.5) / static_cast<double>(widest);
    placed[order[widestLevel][k]] = 1;
  }
  for (int L = widestLevel - 1; L >= 0; --L) placeLevel(L);
  for (int L = widestLevel + 1; L <= r.maxDepth; ++L) placeLevel(L);

  // Routes: every way from the compiler up to a narrator with no teacher.
  std::vector<long long> paths(n, 0);
  std::vector<int> byLevel(n);
  std::iota(byLevel.begin(), byLevel.end(), 0);
  std::stable_sort(byLevel.begin(), byLevel.end(), [&](int a, int b) { return level[a] < level[b]; });
  for (int v : byLevel) {
    bool hasTeacher = false;
    long long sum = 0;
    for (const Edge& e : edges_)
      if (e.to == v) {
        hasTeacher = true;
        sum = std::min<long long>(sum + paths[e.from], 1000000000LL);
      }
    paths[v] = hasTeacher ? sum : 1;
  }
  r.chainCount = compiler >= 0 ? static_cast<int>(paths[compiler]) : 0;
  if (compiler >= 0 && r.chainCount == 1 && n == 2) r.chainCount = 1;

  nlohmann::json nodes = nlohmann::json::array(), edges = nlohmann::json::array();
  std::vector<std::string> ids(n);
  int next = 0;
  for (int L = 0; L <= r.maxDepth; ++L) {
    for (int v : order[L]) {
      ids[v] = "n" + std::to_string(next++);
      nlohmann::json j;
      j["id"] = ids[v];
      if (nodes_[v].nid) j["nid"] = *nodes_[v].nid;
      j["lbl"] = nodes_[v].label;
      // A name no narrator stands for is told apart from a man without a verdict.
      j["t"] = !nodes_[v].nid && nodes_[v].tier == "unknown" ? std::string("unresolved") : nodes_[v].tier;
      j["l"] = L;
      j["x"] = round4(x[v]);
      j["y"] = r.maxDepth ? round4(static_cast<double>(L) / r.maxDepth) : 0.0;
      nodes.push_back(std::move(j));
    }
  }
  for (const Edge& e : edges_) edges.push_back({{"f", ids[e.from]}, {"t", ids[e.to]}, {"r", e.via}});
  r.nodeCount = n;
  nlohmann::json root{{"nodes", std::move(nodes)}, {"edges", std::move(edges)}};
  for (const auto& [k, v] : marks_)
    if (!v.empty()) root[k] = v;
  if (incomplete_) root["incomplete"] = true;
  r.json = root.dump();
  return r;
}

}  // namespace nurvel::isnad
