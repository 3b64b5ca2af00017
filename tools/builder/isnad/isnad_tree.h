#pragma once
// The drawn tree of one hadith: nodes (the Prophet ﷺ, narrators, the compiler), edges from
// teacher to student, a level per node counted from the Prophet (a chain that stops short of
// him hangs just above the student it feeds into), and x/y places in 0..1 ordered so that
// edges cross as little as possible.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace nurvel::isnad {

struct TreeResult {
  std::string json;  // {"nodes":[{id,nid?,lbl,t,l,x,y}...],"edges":[{f,t,r}...]}
  int nodeCount = 0;
  int chainCount = 0;  // routes from the compiler up to a narrator with no teacher above him
  int maxDepth = 0;
  int widestLevel = 0;
  int crossings = 0;
};

class TreeBuilder {
 public:
  // Adds a node or returns the one already under `key`: each narrator stands once per tree.
  int node(const std::string& key, std::optional<std::int64_t> nid, const std::string& label, const std::string& tier);
  // Adds the edge teacher -> student, unless it is already there or would close a cycle.
  void edge(int teacher, int student, const std::string& via);
  // Lays the tree out. `prophet` is drawn at level 0 and `compiler` alone at the bottom.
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
};

}  // namespace nurvel::isnad
