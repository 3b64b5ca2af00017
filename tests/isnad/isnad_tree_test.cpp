// Tree assembly and layout: levels from the Prophet down to the compiler, one node per
// narrator, places in 0..1, few crossings, totals that agree with the JSON.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <nlohmann/json.hpp>

#include "isnad/isnad_tree.h"

namespace nurvel::isnad {
namespace {

struct Drawn {
  nlohmann::json j;
  std::map<std::string, nlohmann::json> byLabel;
};

Drawn read(const TreeResult& r) {
  Drawn d;
  d.j = nlohmann::json::parse(r.json);
  for (const auto& n : d.j["nodes"]) d.byLabel[n["lbl"].get<std::string>()] = n;
  return d;
}

TEST(IsnadTree, OneChainRunsFromProphetToCompiler) {
  TreeBuilder tb;
  int p = tb.node("prophet", 1, "رسول الله", "prophet");
  int c = tb.node("compiler", 2, "البخاري", "compiler");
  int a = tb.node("id:10", 10, "الحميدي", "thiqah");
  int b = tb.node("id:11", 11, "سفيان", "thiqah");
  int s = tb.node("id:12", 12, "عمر", "sahabi");
  tb.edge(a, c, "حدثنا");
  tb.edge(b, a, "حدثنا");
  tb.edge(s, b, "عن");
  tb.edge(p, s, "سمعت");
  TreeResult r = tb.finish(p, c);
  Drawn d = read(r);
  EXPECT_EQ(r.nodeCount, 5);
  EXPECT_EQ(r.chainCount, 1);
  EXPECT_EQ(r.maxDepth, 4);
  EXPECT_EQ(d.j["nodes"].size(), 5u);
  EXPECT_EQ(d.j["edges"].size(), 4u);
  EXPECT_EQ(d.byLabel["رسول الله"]["l"], 0);
  EXPECT_EQ(d.byLabel["عمر"]["l"], 1);
  EXPECT_EQ(d.byLabel["البخاري"]["l"], 4);
  EXPECT_DOUBLE_EQ(d.byLabel["رسول الله"]["y"].get<double>(), 0.0);
  EXPECT_DOUBLE_EQ(d.byLabel["البخاري"]["y"].get<double>(), 1.0);
  EXPECT_EQ(d.byLabel["عمر"]["nid"], 12);
  for (const auto& e : d.j["edges"]) {
    // Edges run from teacher (upper level) to student.
    std::string f = e["f"], t = e["t"];
    int lf = -1, lt = -1;
    for (const auto& n : d.j["nodes"]) {
      if (n["id"] == f) lf = n["l"];
      if (n["id"] == t) lt = n["l"];
    }
    EXPECT_EQ(lf + 1, lt);
  }
}

TEST(IsnadTree, SharedNarratorStandsOnceAndRoutesAreCounted) {
  TreeBuilder tb;
  int p = tb.node("prophet", 1, "رسول الله", "prophet");
  int c = tb.node("compiler", 3, "مسلم", "compiler");
  int z = tb.node("id:20", 20, "الزهري", "thiqah");
  EXPECT_EQ(tb.node("id:20", 20, "الزهري", "thiqah"), z);
  int y = tb.node("id:21", 21, "يونس", "thiqah");
  int m = tb.node("id:22", 22, "معمر", "thiqah");
  int s1 = tb.node("id:23", 23, "عبدان", "thiqah");
  int s2 = tb.node("id:24", 24, "بشر", "thiqah");
  int comp = tb.node("id:25", 25, "ابن عباس", "sahabi");
  tb.edge(s1, c, "حدثنا");
  tb.edge(s2, c, "حدثنا");
  tb.edge(y, s1, "أخبرنا");
  tb.edge(y, s2, "أخبرنا");
  tb.edge(m, s2, "أخبرنا");
  tb.edge(z, y, "عن");
  tb.edge(z, m, "عن");
  tb.edge(comp, z, "عن");
  tb.edge(p, comp, "");
  tb.edge(z, comp, "عن");  // would close a cycle: ignored
  TreeResult r = tb.finish(p, c);
  Drawn d = read(r);
  EXPECT_EQ(r.nodeCount, 8);
  EXPECT_EQ(r.chainCount, 3);  // عبدان-يونس, بشر-يونس, بشر-معمر
  EXPECT_EQ(d.j["edges"].size(), 9u);
  for (const auto& n : d.j["nodes"]) {
    EXPECT_GE(n["x"].get<double>(), 0.0);
    EXPECT_LE(n["x"].get<double>(), 1.0);
    EXPECT_GE(n["y"].get<double>(), 0.0);
    EXPECT_LE(n["y"].get<double>(), 1.0);
    EXPECT_EQ(n["l"].get<int>(), static_cast<int>(std::lround(n["y"].get<double>() * r.maxDepth)));
  }
  EXPECT_EQ(r.crossings, 0);
}

TEST(IsnadTree, BarycentreOrderUncrossesParallelChains) {
  // Two chains whose insertion order crosses: a1-b2 and a2-b1.
  TreeBuilder tb;
  int p = tb.node("prophet", 1, "P", "prophet");
  int c = tb.node("compiler", 2, "C", "compiler");
  int a1 = tb.node("a1", std::nullopt, "a1", "unknown");
  int a2 = tb.node("a2", std::nullopt, "a2", "unknown");
  int b1 = tb.node("b1", std::nullopt, "b1", "unknown");
  int b2 = tb.node("b2", std::nullopt, "b2", "unknown");
  int t1 = tb.node("t1", std::nullopt, "t1", "unknown");
  int t2 = tb.node("t2", std::nullopt, "t2", "unknown");
  tb.edge(a1, c, "");
  tb.edge(a2, c, "");
  tb.edge(b2, a1, "");
  tb.edge(b1, a2, "");
  tb.edge(t1, b1, "");
  tb.edge(t2, b2, "");
  tb.edge(p, t1, "");
  tb.edge(p, t2, "");
  TreeResult r = tb.finish(p, c);
  EXPECT_EQ(r.crossings, 0);
  Drawn d = read(r);
  EXPECT_FALSE(d.byLabel["a1"].contains("nid"));
  // A name no narrator stands for is drawn as such, not as a man without a verdict.
  EXPECT_EQ(d.byLabel["a1"]["t"], "unresolved");
  // Each chain runs straight: a node sits on the side of its student.
  EXPECT_EQ(d.byLabel["b2"]["x"] < d.byLabel["b1"]["x"], d.byLabel["a1"]["x"] < d.byLabel["a2"]["x"]);
}

// Chains that stop short of the Prophet ("... بهذا الإسناد" whose joining man was not found, an
// unresolved top) hang from the student they feed into instead of standing among the companions.
TEST(IsnadTree, BrokenChainTopsHangAboveTheirStudent) {
  TreeBuilder tb;
  int p = tb.node("prophet", 1, "P", "prophet");
  int c = tb.node("compiler", 2, "C", "compiler");
  int comp = tb.node("id:10", 10, "comp", "sahabi");
  int z = tb.node("id:11", 11, "z", "thiqah");
  int a = tb.node("id:12", 12, "a", "thiqah");
  int b1 = tb.node("id:13", 13, "b1", "thiqah");    // broken chain b1 -> b2 -> C
  int b2 = tb.node("id:14", 14, "b2", "thiqah");
  int u = tb.node("u:x", std::nullopt, "u", "unknown");  // unresolved teacher of a
  int lone = tb.node("id:15", 15, "lone", "sahabi");     // a companion with no Prophet above
  int k1 = tb.node("k1", std::nullopt, "k1", "unknown");  // broken chain longer than the main one
  int k2 = tb.node("k2", std::nullopt, "k2", "unknown");
  int k3 = tb.node("k3", std::nullopt, "k3", "unknown");
  int k4 = tb.node("k4", std::nullopt, "k4", "unknown");
  tb.edge(p, comp, "");
  tb.edge(comp, z, "عن");
  tb.edge(z, a, "عن");
  tb.edge(a, c, "حدثنا");
  tb.edge(b1, b2, "حدثنا");
  tb.edge(b2, c, "حدثنا");
  tb.edge(u, a, "عن");
  tb.edge(lone, c, "عن");
  tb.edge(k1, k2, "");
  tb.edge(k2, k3, "");
  tb.edge(k3, k4, "");
  tb.edge(k4, c, "");
  TreeResult r = tb.finish(p, c);
  Drawn d = read(r);
  auto L = [&](const char* lbl) { return d.byLabel[lbl]["l"].get<int>(); };
  EXPECT_EQ(L("P"), 0);
  EXPECT_EQ(L("comp"), 1);
  EXPECT_EQ(L("z"), 2);
  EXPECT_EQ(L("a"), 3);
  // The long broken chain starts on level 2 and sets the depth of the tree.
  EXPECT_EQ(L("k1"), 2);
  EXPECT_EQ(L("k4"), 5);
  EXPECT_EQ(L("C"), 6);
  EXPECT_EQ(r.maxDepth, 6);
  // The short broken chain sits just above the compiler, the unresolved teacher just above a.
  EXPECT_EQ(L("b2"), 5);
  EXPECT_EQ(L("b1"), 4);
  EXPECT_EQ(L("u"), 2);
  EXPECT_EQ(L("lone"), 1);
  int maxL = 0;
  std::map<std::string, int> byId;
  for (const auto& n : d.j["nodes"]) {
    int l = n["l"].get<int>();
    byId[n["id"].get<std::string>()] = l;
    maxL = std::max(maxL, l);
    if (n["t"] != "sahabi" && n["t"] != "prophet") EXPECT_GE(l, 2) << n["lbl"];
    EXPECT_GE(n["x"].get<double>(), 0.0);
    EXPECT_LE(n["x"].get<double>(), 1.0);
    EXPECT_DOUBLE_EQ(n["y"].get<double>(), std::round(10000.0 * l / r.maxDepth) / 10000.0);
  }
  EXPECT_EQ(maxL, r.maxDepth);
  for (const auto& e : d.j["edges"]) EXPECT_LT(byId[e["f"]], byId[e["t"]]);
  EXPECT_EQ(r.nodeCount, 13);
  EXPECT_EQ(r.chainCount, 5);  // z-a, u-a, b2, lone, k4
}

// A report no chain of which reaches the Prophet ﷺ is drawn without him: its highest man
// stands at the top, every node leads down to the compiler, and the tree carries how it ends
// and whether a gap stands where the sanad was lost.
TEST(IsnadTree, WithoutTheProphetTheTreeStartsAtItsHighestMan) {
  TreeBuilder tb;
  int c = tb.node("compiler", 2, "C", "compiler");
  int a = tb.node("id:10", 10, "a", "thiqah");
  int comp = tb.node("id:11", 11, "comp", "sahabi");
  int b = tb.node("id:12", 12, "b", "thiqah");
  int gap = tb.node("gap:id:12", std::nullopt, "gap", "gap");
  tb.edge(comp, a, "عن");
  tb.edge(a, c, "حدثنا");
  tb.edge(b, c, "حدثنا");
  tb.edge(gap, b, "");
  tb.mark("end", "mawquf");
  tb.markIncomplete();
  TreeResult r = tb.finish(-1, c);
  Drawn d = read(r);
  EXPECT_EQ(r.unjoinedNodes, 0);
  EXPECT_EQ(d.byLabel["comp"]["l"], 0);
  EXPECT_EQ(d.byLabel["C"]["l"], 3);
  // Off the Prophet's tree every man hangs just above his student, the gap above the man
  // where the sanad was lost.
  EXPECT_EQ(d.byLabel["a"]["l"], 2);
  EXPECT_EQ(d.byLabel["b"]["l"], 2);
  EXPECT_EQ(d.byLabel["gap"]["l"], 1);
  EXPECT_EQ(d.j["end"], "mawquf");
  EXPECT_EQ(d.j["incomplete"], true);

  TreeBuilder loose;
  int lc = loose.node("compiler", 2, "C", "compiler");
  int lp = loose.node("prophet", 1, "P", "prophet");
  int la = loose.node("id:10", 10, "a", "thiqah");
  loose.edge(la, lc, "حدثنا");
  TreeResult lr = loose.finish(lp, lc);
  EXPECT_EQ(lr.unjoinedNodes, 1);  // the Prophet joined to nothing: what the stage never writes
  EXPECT_FALSE(read(lr).j.contains("incomplete"));
}

}  // namespace
}  // namespace nurvel::isnad
