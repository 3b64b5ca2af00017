#pragma once
// The drawn tree of one hadith: nodes (the Prophet ﷺ, narrators, the compiler), edges from
// teacher to student, a level per node counted from the Prophet (a chain that stops short of
// him hangs just above the student it feeds into), and x/y places in 0..1 ordered so that
// edges cross as little as possible.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace nurvel::isnad {

struct TreeResult {
  std::string json;  // {"nodes":[{id,nid?,lbl,t,l,x,y}...],"edges":[{f,t,r}...]}
  int nodeCount = 0;
  int chainCount = 0;  // routes from the compiler up to a narrator with no teacher above him
  int maxDepth = 0;
  int widestLevel = 0;
  int crossings = 0;
  int unjoinedNodes = 0;  // nodes with no way to the compiler: none in a truthful tree
};

class TreeBuilder {
 public:
  // Adds a node or returns the one already under `key`: each narrator stands once per tree.
  int node(const std::string& key, std::optional<std::int64_t> nid, const std::string& label, const std::string& tier);
  // Adds the edge teacher -> student, unless it is already there or would close a cycle.
  void edge(int teacher, int student, const std::string& via);
  // A note on the whole tree, written beside "nodes" and "edges" ("end": "mawquf").
  void mark(const std::string& key, const std::string& value) { marks_.emplace_back(key, value); }
  // The tree holds a gap where the sanad was lost: written as "incomplete": true.
  void markIncomplete() { incomplete_ = true; }
  // Lays the tree out. `prophet` (-1 when no chain reaches him) is drawn at level 0 and
  // `compiler` alone at the bottom; without the Prophet the highest node stands at level 0.
  TreeResult finish(int prophet, int compiler) const;

  struct Node {
    std::string key;
    std::optional<std::int64_t> nid;
    std::string label, tier;
  };
  struct Edge {
    int from, to;
    std::string via;
  };
  const std::vector<Node>& nodes() const { return nodes_; }
  const std::vector<Edge>& edges() const { return edges_; }

 private:
  bool reaches(int from, int to) const;
  std::vector<Node> nodes_;
  std::vector<Edge> edges_;
  std::vector<std::pair<std::string, std::string>> marks_;
  bool incomplete_ = false;
};

}  // namespace nurvel::isnad
