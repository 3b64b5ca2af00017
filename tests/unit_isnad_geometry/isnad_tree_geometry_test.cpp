// The arithmetic of the drawn isnad tree: canvas sizes, node boxes, edge curves, label
// plates, borders, hit testing, the zoom steps and the pan limits.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "core/isnad_tree_geometry.h"

using namespace nurvel;
using namespace nurvel::isnad;

namespace {

IsnadTreeNode node(std::string id, std::int64_t level, double x, double y,
                   std::optional<std::int64_t> nid = std::nullopt, std::string tier = "thiqah") {
  IsnadTreeNode n;
  n.id = std::move(id);
  n.l = level;
  n.x = x;
  n.y = y;
  n.nid = nid;
  n.t = std::move(tier);
  return n;
}

// A tree whose widest level holds `widest` nodes.
IsnadTree treeWith(int widest, std::int64_t maxDepth) {
  IsnadTree t;
  t.maxDepth = maxDepth;
  t.nodes.push_back(node("root", 0, 0.5, 0));
  for (int i = 0; i < widest; ++i) t.nodes.push_back(node("n" + std::to_string(i), 1, i / 4.0, 0.5));
  return t;
}

}  // namespace

TEST(IsnadTreeGeometry, CanvasSizes) {
  struct Case {
    const char* name;
    IsnadTree tree;
    double w, h;
  } cases[] = {
      {"empty tree, depth 0", [] { IsnadTree t; return t; }(), 680, 540},
      {"empty tree, depth 6", [] { IsnadTree t; t.maxDepth = 6; return t; }(), 680, 924},
      {"five on the widest level, depth 6", treeWith(5, 6), 1235, 924},
      {"two on the widest level, depth 2", treeWith(2, 2), 680, 540},
      {"three: 3 x 215 + 160 = 805", treeWith(3, 1), 805, 540},
      // The height comes from the stored depth, never from the nodes' own levels.
      {"levels beyond maxDepth", [] { IsnadTree t = treeWith(1, 0); t.nodes.push_back(node("deep", 40, 0, 1)); return t; }(), 680, 540},
  };
  for (const auto& c : cases) {
    const TreeLayout l = layoutTree(c.tree);
    EXPECT_DOUBLE_EQ(l.width, c.w) << c.name;
    EXPECT_DOUBLE_EQ(l.height, c.h) << c.name;
    EXPECT_EQ(canvasSize(c.tree), (Point{c.w, c.h})) << c.name;
  }
}

// Stored numbers the drawing cannot place are refused before any layout: a position that is
// not finite or lies beyond a thousand canvas widths, a negative or huge level or depth.
TEST(IsnadTreeGeometry, OutOfRangeTreesAreRefused) {
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* name;
    IsnadTree tree;
    bool refused;
  };
  auto withNode = [](IsnadTreeNode n, std::int64_t depth = 3) {
    IsnadTree t = treeWith(2, depth);
    t.nodes.push_back(std::move(n));
    return t;
  };
  const std::vector<Case> cases = {
      {"an ordinary tree", treeWith(3, 4), false},
      {"positions a little outside 0..1", withNode(node("x", 2, -0.4, 1.3)), false},
      {"the largest depth and level", withNode(node("x", kMaxTreeDepth, 0, 0), kMaxTreeDepth), false},
      {"x = 1e308", withNode(node("x", 2, 1e308, 0.5)), true},
      {"y = -1e4", withNode(node("x", 2, 0.5, -1e4)), true},
      {"x infinite", withNode(node("x", 2, inf, 0.5)), true},
      {"y not a number", withNode(node("x", 2, 0.5, std::nan(""))), true},
      {"a negative level", withNode(node("x", -1, 0.5, 0.5)), true},
      {"level 2^63 - 1", withNode(node("x", std::numeric_limits<std::int64_t>::max(), 0.5, 0.5)), true},
      {"depth 2^63 - 1", treeWith(2, std::numeric_limits<std::int64_t>::max()), true},
      {"a negative depth", treeWith(2, -1), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.refused) {
      EXPECT_THROW(checkTreeGeometry(c.tree), TreeGeometryError);
      EXPECT_THROW(layoutTree(c.tree), TreeGeometryError);
      EXPECT_THROW(canvasSize(c.tree), TreeGeometryError);
    } else {
      EXPECT_NO_THROW(layoutTree(c.tree));
    }
  }
}

TEST(IsnadTreeGeometry, BoxCorners) {
  IsnadTree t;
  t.maxDepth = 2;  // 680 x 540
  t.nodes = {node("a", 0, 0, 0), node("b", 1, 1, 1), node("c", 2, 0.5, 0.5), node("far", 2, 1.5, -0.25)};
  const TreeLayout l = layoutTree(t);
  ASSERT_EQ(l.boxes.size(), 4u);
  EXPECT_EQ(l.boxes[0], (Rect{26, 29, 178, 74}));
  EXPECT_EQ(l.boxes[1], (Rect{476, 437, 178, 74}));
  EXPECT_EQ(l.positions.at("c"), (Point{340, 270}));
  // Nothing clamps: 1.5 x 450 + 115 = 790, -0.25 x 408 + 66 = -36.
  EXPECT_EQ(l.positions.at("far"), (Point{790, -36}));
}

TEST(IsnadTreeGeometry, LaterNodeWithTheSameIdTakesThePlaceOfBoth) {
  IsnadTree t;
  t.nodes = {node("a", 0, 0, 0), node("a", 1, 1, 1)};
  const TreeLayout l = layoutTree(t);
  ASSERT_EQ(l.positions.size(), 1u);
  EXPECT_EQ(l.boxes[0], l.boxes[1]);
  EXPECT_EQ(l.boxes[0], (Rect{476, 437, 178, 74}));
}

TEST(IsnadTreeGeometry, EdgeCurveArrowAndLabelPoint) {
  std::unordered_map<std::string, Point> pos{{"a", {100, 66}}, {"b", {300, 330}}};
  const auto s = edgeShape(pos, IsnadTreeEdge{"a", "b", "عن"});
  ASSERT_TRUE(s);
  const double mid = ((66 + 37) + (330 - 37)) / 2.0;  // 198
  EXPECT_EQ(s->start, (Point{100, 103}));
  EXPECT_EQ(s->control1, (Point{100, mid}));
  EXPECT_EQ(s->control2, (Point{300, mid}));
  EXPECT_EQ(s->end, (Point{300, 330 - 37 - 4}));
  EXPECT_EQ(s->arrowTip, (Point{300, 293}));
  EXPECT_EQ(s->arrowLeft, (Point{295.5, 286}));
  EXPECT_EQ(s->arrowRight, (Point{304.5, 286}));
  EXPECT_EQ(s->labelCenter, (Point{200, mid}));
  // The label point is within half a unit of the curve's midpoint (t = 0.5 of the cubic).
  const double cx = (s->start.x + 3 * s->control1.x + 3 * s->control2.x + s->end.x) / 8;
  const double cy = (s->start.y + 3 * s->control1.y + 3 * s->control2.y + s->end.y) / 8;
  EXPECT_NEAR(cx, s->labelCenter.x, 0.5);
  EXPECT_NEAR(cy, s->labelCenter.y, 0.5);
  const Rect b = s->bounds();
  EXPECT_LE(b.x, 100);
  EXPECT_GE(b.right(), 304.5);
  EXPECT_LE(b.y, 103);
  EXPECT_GE(b.bottom(), 293);
}

TEST(IsnadTreeGeometry, EdgesGoFromTheLowerSideEvenUpwards) {
  std::unordered_map<std::string, Point> pos{{"low", {100, 400}}, {"high", {100, 100}}};
  const auto s = edgeShape(pos, IsnadTreeEdge{"low", "high", ""});
  ASSERT_TRUE(s);
  EXPECT_EQ(s->start, (Point{100, 437}));
  EXPECT_EQ(s->arrowTip, (Point{100, 63}));
}

TEST(IsnadTreeGeometry, EdgesToMissingNodesAreSkipped) {
  std::unordered_map<std::string, Point> pos{{"a", {0, 0}}};
  EXPECT_FALSE(edgeShape(pos, IsnadTreeEdge{"a", "zz", "عن"}));
  EXPECT_FALSE(edgeShape(pos, IsnadTreeEdge{"zz", "a", ""}));
  EXPECT_FALSE(edgeShape({}, IsnadTreeEdge{"", "", ""}));
  EXPECT_TRUE(edgeShape(pos, IsnadTreeEdge{"a", "a", ""}));
}

TEST(IsnadTreeGeometry, LabelPlate) {
  const LabelPlate p = labelPlate({200, 100}, 30, 16);
  EXPECT_EQ(p.plate, (Rect{180, 91, 40, 18}));
  EXPECT_EQ(p.textOrigin, (Point{185, 92}));
}

TEST(IsnadTreeGeometry, BorderWidthsAndElevation) {
  struct Case {
    const char* tier;
    double width;
  } cases[] = {{"prophet", 2},   {"compiler", 2}, {"sahabi", 1.4}, {"thiqah", 1.4}, {"saduq", 1.4},
               {"weak", 1.4},    {"unknown", 1.4}, {"Prophet", 1.4}, {"", 1.4}};
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(nodeBorderWidth(c.tier), c.width) << c.tier;
  EXPECT_DOUBLE_EQ(nodeElevation(true), 2);
  EXPECT_DOUBLE_EQ(nodeElevation(false), 0.5);
  EXPECT_TRUE(nodeTappable(node("a", 0, 0, 0, 17)));
  EXPECT_FALSE(nodeTappable(node("a", 0, 0, 0)));
}

TEST(IsnadTreeGeometry, HitTestingTakesTheTopBoxAndRoundedCorners) {
  IsnadTree t;
  t.maxDepth = 2;
  // "b" lies 40 to the right of "a" and overlaps it; "b" is drawn later, so it is on top.
  t.nodes = {node("a", 0, 0, 0, 1), node("b", 0, 40.0 / 450, 0, 2)};
  const TreeLayout l = layoutTree(t);
  // "a" spans x 26..204, "b" 66..244.
  EXPECT_EQ(nodeAt(l, {40, 66}), 0u);    // only "a" there
  EXPECT_EQ(nodeAt(l, {170, 66}), 1u);   // both: "b" covers "a"
  EXPECT_EQ(nodeAt(l, {230, 66}), 1u);
  EXPECT_FALSE(nodeAt(l, {300, 66}));
  EXPECT_FALSE(nodeAt(l, {115, 200}));
  // Box "a" spans y 29..103. Its very corner is outside the rounding.
  EXPECT_FALSE(nodeAt(l, {26.5, 29.5}));
  EXPECT_EQ(nodeAt(l, {26 + 12, 29.5}), 0u);
  EXPECT_EQ(nodeAt(l, {27, 66}), 0u);
}

TEST(IsnadTreeViewport, ZoomStepsStopAtTheLimits) {
  Viewport v;
  v.zoomBy(kZoomInFactor);
  EXPECT_DOUBLE_EQ(v.scale(), 1.18);
  v.reset();
  v.zoomBy(kZoomOutFactor);
  EXPECT_DOUBLE_EQ(v.scale(), 0.85);

  v.reset();
  std::vector<double> seen;
  for (int i = 0; i < 8; ++i) {
    v.zoomBy(kZoomInFactor);
    seen.push_back(v.scale());
  }
  EXPECT_NEAR(seen[4], std::pow(1.18, 5), 1e-12);
  EXPECT_DOUBLE_EQ(seen[5], 2.5);  // 1.18^6 = 2.70 is cut to 2.5
  EXPECT_DOUBLE_EQ(seen[7], 2.5);
  v.reset();
  EXPECT_TRUE(v.isIdentity());

  for (int i = 0; i < 12; ++i) v.zoomBy(kZoomOutFactor);
  EXPECT_DOUBLE_EQ(v.scale(), 0.35);
  v.reset();
  v.zoomBy(0.4);
  v.zoomBy(kZoomOutFactor);  // 0.34 -> 0.35
  EXPECT_DOUBLE_EQ(v.scale(), 0.35);
}

TEST(IsnadTreeViewport, ZoomButtonsKeepTheTopLeftCanvasPoint) {
  Viewport v;
  v.panBy(-300, -200, {2000, 2000}, {800, 600});
  const Point before = v.toCanvas({0, 0});
  EXPECT_EQ(before, (Point{300, 200}));
  v.zoomBy(kZoomInFactor);
  EXPECT_NEAR(v.toCanvas({0, 0}).x, 300, 1e-9);
  EXPECT_NEAR(v.toCanvas({0, 0}).y, 200, 1e-9);
  EXPECT_NEAR(v.tx(), -300 * 1.18, 1e-9);  // the pan offset scales with the zoom
  v.zoomBy(kZoomOutFactor);
  EXPECT_NEAR(v.toCanvas({0, 0}).x, 300, 1e-9);
}

TEST(IsnadTreeViewport, PanStopsAtTheBoundaryMargin) {
  const Point canvas{1235, 924};
  const Point view{800, 600};
  Viewport v;
  v.panBy(500, 500, canvas, view);  // dragging right/down past the top-left corner
  EXPECT_DOUBLE_EQ(v.tx(), 140);
  EXPECT_DOUBLE_EQ(v.ty(), 140);
  EXPECT_DOUBLE_EQ(v.toCanvas({0, 0}).x, -140);
  v.panBy(-5000, -5000, canvas, view);  // and past the bottom-right corner
  EXPECT_DOUBLE_EQ(v.toCanvas({800, 600}).x, 1235 + 140);
  EXPECT_DOUBLE_EQ(v.toCanvas({800, 600}).y, 924 + 140);

  // At scale 2 the margin is 280 viewport pixels.
  Viewport z;
  z.zoomBy(2);
  z.panBy(1000, 0, canvas, view);
  EXPECT_DOUBLE_EQ(z.tx(), 280);
}

TEST(IsnadTreeViewport, SmallCanvasStaysInsideALargeViewport) {
  // 680 + 2 x 140 = 960 canvas units at 0.35 is 336 pixels: less than the 1200 of the view.
  const Point canvas{680, 540};
  const Point view{1200, 800};
  Viewport v;
  v.zoomAbout(0.1, {0, 0}, canvas, view);
  EXPECT_DOUBLE_EQ(v.scale(), 0.35);
  EXPECT_DOUBLE_EQ(v.tx(), 0);  // the top-left corner stays where the identity put it
  v.panBy(-1000, 0, canvas, view);
  EXPECT_DOUBLE_EQ(v.tx(), 0) << "no further out to the left";
  v.panBy(5000, 0, canvas, view);
  EXPECT_DOUBLE_EQ(v.tx(), 1200 - (680 + 140) * 0.35);  // right margin edge at the view's right
  v.panBy(-5000, 0, canvas, view);
  EXPECT_DOUBLE_EQ(v.tx(), 140 * 0.35);  // left margin edge at the view's left
}

TEST(IsnadTreeViewport, GesturesNeverSnapButOnlyComeBack) {
  // The buttons ignore the limits: panned to the far right side and zoomed out to 0.35, the
  // canvas starts 201.25 pixels left of the viewport, while the limits at that scale want
  // it between 49 and 318.75 (the whole margin-widened canvas in view).
  const Point canvas{1235, 924};
  const Point view{800, 600};
  Viewport v;
  v.panBy(-1000, 0, canvas, view);
  EXPECT_DOUBLE_EQ(v.tx(), 800 - 1375);
  for (int i = 0; i < 8; ++i) v.zoomBy(kZoomOutFactor);
  ASSERT_DOUBLE_EQ(v.scale(), 0.35);
  EXPECT_DOUBLE_EQ(v.tx(), -575 * 0.35);
  v.panBy(-10, 0, canvas, view);
  EXPECT_NEAR(v.tx(), -201.25, 1e-9) << "not further out";
  v.panBy(10, 0, canvas, view);
  EXPECT_NEAR(v.tx(), -191.25, 1e-9) << "but back towards the limits";
  v.panBy(-10, 0, canvas, view);
  EXPECT_NEAR(v.tx(), -191.25, 1e-9) << "and what was given back stays given back";
  v.panBy(1000, 0, canvas, view);
  EXPECT_DOUBLE_EQ(v.tx(), 318.75);
  v.clampPan(canvas, view);
  EXPECT_DOUBLE_EQ(v.tx(), 318.75);

  Viewport w;
  w.panBy(0, 400, {680, 540}, {1200, 700});
  // 540 + 280 = 820 > 700 on this axis: the usual case; ty stops at 140.
  EXPECT_DOUBLE_EQ(w.ty(), 140);
}

TEST(IsnadTreeViewport, WheelAndPinchZoomAboutTheirFocus) {
  const Point canvas{3000, 3000};
  const Point view{800, 600};
  Viewport v;
  v.panBy(-400, -400, canvas, view);
  const Point focus{300, 200};
  const Point under = v.toCanvas(focus);
  v.zoomAbout(1.5, focus, canvas, view);
  EXPECT_DOUBLE_EQ(v.scale(), 1.5);
  EXPECT_NEAR(v.toCanvas(focus).x, under.x, 1e-9);
  EXPECT_NEAR(v.toCanvas(focus).y, under.y, 1e-9);
  v.zoomAbout(100, focus, canvas, view);
  EXPECT_DOUBLE_EQ(v.scale(), 2.5);
  v.setScaleAt(0.01, {0, 0}, {0, 0}, canvas, view);
  EXPECT_DOUBLE_EQ(v.scale(), 0.35);
}

TEST(IsnadTreeViewport, VisibleCanvas) {
  Viewport v;
  v.zoomBy(2);
  v.panBy(-100, -50, {3000, 3000}, {800, 600});
  const Rect r = v.visibleCanvas(800, 600);
  EXPECT_EQ(r, (Rect{50, 25, 400, 300}));
}

TEST(IsnadTreeViewport, FitShowsTheWholeTreeOrItsSpine) {
  auto tree = [](int perLevel, int levels, const std::vector<std::pair<int, std::string>>& tiers) {
    IsnadTree t;
    t.maxDepth = levels - 1;
    for (int l = 0; l < levels; ++l)
      for (int i = 0; i < perLevel; ++i) {
        IsnadTreeNode n;
        n.id = std::to_string(l) + "-" + std::to_string(i);
        n.l = l;
        n.x = perLevel == 1 ? 0.5 : double(i) / (perLevel - 1);
        n.y = levels == 1 ? 0 : double(l) / (levels - 1);
        n.t = "thiqah";
        t.nodes.push_back(n);
      }
    for (const auto& [index, tier] : tiers) t.nodes[index].t = tier;
    return t;
  };
  const Point view{1000, 600};
  // 680 x 540 fits at scale 1: centred both ways, never enlarged.
  {
    const IsnadTree t = tree(2, 3, {});
    const Viewport v = fitViewport(t, layoutTree(t), view);
    EXPECT_DOUBLE_EQ(v.scale(), 1);
    EXPECT_DOUBLE_EQ(v.tx(), (1000 - 680) / 2.0);
    EXPECT_DOUBLE_EQ(v.ty(), (600 - 540) / 2.0);
  }
  // 1235 x 924 would need 600 / 924 = 0.65 to show whole, below the readable minimum: it opens
  // as wide as the view (1000 / 1235) instead, its top first.
  {
    const IsnadTree t = tree(5, 7, {});
    const Viewport v = fitViewport(t, layoutTree(t), view);
    EXPECT_DOUBLE_EQ(v.scale(), 1000.0 / 1235);
    EXPECT_NEAR(v.tx(), 0, 1e-9);
    EXPECT_DOUBLE_EQ(v.ty(), 0);
  }
  // 680 x 792 shows whole at 600 / 792 = 0.76: centred.
  {
    const IsnadTree t = tree(2, 6, {});
    const Viewport v = fitViewport(t, layoutTree(t), view);
    EXPECT_DOUBLE_EQ(v.scale(), 600.0 / 792);
    EXPECT_DOUBLE_EQ(v.tx(), (1000 - 680 * v.scale()) / 2);
  }
  // 2095 wide without a spine: the right (starting) edge in view.
  {
    const IsnadTree t = tree(9, 7, {});
    const TreeLayout l = layoutTree(t);
    EXPECT_DOUBLE_EQ(fitViewport(t, l, view).toViewport({l.width, 0}).x, 1000);
  }
  // A wider tree (2095 wide) with the Prophet, a companion and the compiler in its first
  // column: centred on that column as far as the canvas allows, and showing its top.
  {
    const IsnadTree t = tree(9, 7, {{0, "prophet"}, {9, "sahabi"}, {54, "compiler"}});
    const TreeLayout l = layoutTree(t);
    const Viewport v = fitViewport(t, l, view);
    EXPECT_DOUBLE_EQ(v.tx(), 0);  // the first column is at the canvas's left edge
    EXPECT_DOUBLE_EQ(v.ty(), -(l.boxes[0].y - kFitTopGap) * v.scale());
    // A spine in the middle column is centred exactly.
    const IsnadTree mid = tree(9, 7, {{4, "prophet"}, {13, "sahabi"}});
    const Viewport m = fitViewport(mid, layoutTree(mid), view);
    const Rect b = layoutTree(mid).boxes[4];
    EXPECT_NEAR(m.toViewport({b.x + b.width / 2, 0}).x, 500, 1e-9);
  }
  // Nothing to fit into: the identity.
  EXPECT_TRUE(fitViewport(IsnadTree{}, layoutTree(IsnadTree{}), {0, 0}).isIdentity());
}
