// IsnadTreeView on real windows: the toolbar, the zoom buttons and their limits, taps on
// narrator nodes, dragging and its limits, the wheel, the transformation across trees, and
// what the painter draws (edges skipped, labels, marks, border colours).
#include <gtest/gtest.h>

#include <cairomm/surface.h>

#include "core/theme.h"
#include "isnad_ui_util.h"
#include "test_database.h"
#include "ui/navigator.h"
#include "ui/widgets/isnad_tree_view.h"
#include "ui_test_harness.h"

using namespace nurvel;
using namespace nurvel::ui;
using namespace std::chrono_literals;

namespace {

struct ViewOnPage {
  uitest::UiTestEnv env;
  IsnadTreeView* view = nullptr;
  std::vector<std::int64_t> taps;

  ViewOnPage() : env(1100, 760) {
    auto page = std::make_unique<Page>(env.ctx(), "شجرة");
    view = Gtk::make_managed<IsnadTreeView>(env.settings(), [this](std::int64_t id) { taps.push_back(id); });
    page->body().pack_start(*view, Gtk::PACK_EXPAND_WIDGET);
    view->show();
    env.nav().push(std::move(page));
    uitest::settle(*view);
  }
  void show(const IsnadTree& tree) {
    view->setTree(tree);
    uitest::pump();
  }
  Gtk::DrawingArea& canvas() { return view->canvas(); }
};

IsnadTreeNode node(std::string id, std::int64_t level, double x, double y, std::optional<std::int64_t> nid,
                   std::string tier = "thiqah", std::string label = "راو") {
  IsnadTreeNode n;
  n.id = std::move(id);
  n.l = level;
  n.x = x;
  n.y = y;
  n.nid = nid;
  n.t = std::move(tier);
  n.lbl = std::move(label);
  return n;
}

IsnadTree fixtureTree(NurvelDatabase& db) {
  auto t = db.getIsnadTree(fixture::kHadithNiyyat);
  if (!t) throw std::runtime_error("fixture tree missing");
  return *t;
}

// Eight narrators on each of nine levels: a canvas of 1880 x 1188, larger than the view.
IsnadTree wideTree() {
  IsnadTree t;
  t.hadithId = 77;
  t.maxDepth = 8;
  for (int l = 0; l <= 8; ++l)
    for (int i = 0; i < 8; ++i)
      t.nodes.push_back(node(std::to_string(l) + "-" + std::to_string(i), l, i / 7.0, l / 8.0, 100 + l * 8 + i));
  return t;
}

std::size_t indexOf(const IsnadTree& t, const std::string& id) {
  for (std::size_t i = 0; i < t.nodes.size(); ++i)
    if (t.nodes[i].id == id) return i;
  throw std::runtime_error("no node " + id);
}

int screenX(Gtk::Widget& w) {
  int x = 0, y = 0;
  w.translate_coordinates(*w.get_toplevel(), 0, 0, x, y);
  return x;
}

}  // namespace

TEST(IsnadTreeView, ToolbarLegendAndButtonsInReadingOrder) {
  ViewOnPage s;
  s.show(fixtureTree(s.env.db()));
  std::vector<std::string> labels;
  std::vector<int> xs;
  for (auto* item : uitest::findAll<IsnadLegendItem>(s.view->legend())) {
    labels.push_back(item->label().get_text());
    xs.push_back(screenX(*item));
  }
  EXPECT_EQ(labels, (std::vector<std::string>{"النبي ﷺ", "صحابي", "ثقة", "صدوق", "ضعيف", "المصنف"}));
  // Right to left: each legend entry lies left of the one before it (or on a new line).
  ASSERT_EQ(xs.size(), 6u);
  for (std::size_t i = 1; i < xs.size(); ++i) EXPECT_LT(xs[i], xs[i - 1]);

  EXPECT_EQ(s.view->zoomOutButton().get_tooltip_text(), "تصغير");
  EXPECT_EQ(s.view->resetButton().get_tooltip_text(), "إعادة ضبط العرض");
  EXPECT_EQ(s.view->zoomInButton().get_tooltip_text(), "تكبير");
  // After the legend in reading order: zoom-out, reset, zoom-in, towards the left edge.
  EXPECT_LT(screenX(s.view->zoomOutButton()), xs.back());
  EXPECT_LT(screenX(s.view->resetButton()), screenX(s.view->zoomOutButton()));
  EXPECT_LT(screenX(s.view->zoomInButton()), screenX(s.view->resetButton()));
  EXPECT_TRUE(s.view->zoomInButton().is_sensitive());
}

// The viewport the view should open `tree` with, at the canvas's present size.
isnad::Viewport fitted(IsnadTreeView& v, const IsnadTree& tree) {
  return isnad::fitViewport(tree, isnad::layoutTree(tree),
                            {double(v.canvas().get_allocated_width()), double(v.canvas().get_allocated_height())});
}

TEST(IsnadTreeView, OpensFittedZoomsAboutTheMiddleAndResetFitsAgain) {
  ViewOnPage s;
  const IsnadTree t = fixtureTree(s.env.db());
  s.show(t);
  const isnad::Viewport fit = s.view->viewport();
  EXPECT_EQ(fit, fitted(*s.view, t));
  EXPECT_FALSE(fit.isIdentity()) << "a small tree is centred, not pinned to a corner";
  EXPECT_GE(fit.scale(), isnad::kMinFitScale);

  const double w = s.canvas().get_allocated_width(), h = s.canvas().get_allocated_height();
  const isnad::Point middle = s.view->viewport().toCanvas({w / 2, h / 2});
  uitest::click(s.view->zoomInButton());
  uitest::pump();
  EXPECT_NEAR(s.view->viewport().scale(), fit.scale() * 1.18, 1e-9);
  EXPECT_NEAR(s.view->viewport().toCanvas({w / 2, h / 2}).x, middle.x, 1e-6);
  EXPECT_NEAR(s.view->viewport().toCanvas({w / 2, h / 2}).y, middle.y, 1e-6);
  for (int i = 0; i < 8; ++i) uitest::click(s.view->zoomInButton());
  uitest::pump();
  EXPECT_DOUBLE_EQ(s.view->viewport().scale(), 2.5);
  uitest::click(s.view->resetButton());
  uitest::pump();
  EXPECT_EQ(s.view->viewport(), fit);
  for (int i = 0; i < 10; ++i) uitest::click(s.view->zoomOutButton());
  uitest::pump();
  EXPECT_DOUBLE_EQ(s.view->viewport().scale(), 0.35);
}

TEST(IsnadTreeView, AWideTreeOpensOnItsSpineNotOnBlankCanvas) {
  ViewOnPage s;
  IsnadTree t = wideTree();
  // The Prophet and a companion at the far left of the canvas, the compiler under them.
  t.nodes[0].t = "prophet";
  t.nodes[8].t = "sahabi";
  t.nodes[64].t = "compiler";
  s.show(t);
  const isnad::Viewport& v = s.view->viewport();
  EXPECT_DOUBLE_EQ(v.scale(), isnad::kMinFitScale) << "never below the readable minimum";
  const double w = s.canvas().get_allocated_width(), h = s.canvas().get_allocated_height();
  for (std::size_t i : {std::size_t{0}, std::size_t{8}}) {
    const auto p = s.view->nodeCenterOnScreen(i);
    EXPECT_GE(p.x, 0);
    EXPECT_LE(p.x, w);
    EXPECT_GE(p.y, 0);
    EXPECT_LE(p.y, h);
  }
  // Without a spine the right edge of the canvas shows first: the window reads from the right.
  IsnadTree plain = wideTree();
  plain.hadithId = 78;
  s.show(plain);
  EXPECT_NEAR(s.view->viewport().toViewport({1880, 0}).x, w, 1e-6);
  EXPECT_NEAR(s.view->viewport().ty(), 0, 1e-6);
}

TEST(IsnadTreeView, TapsCallTheNarratorActionOnlyForNodesWithNid) {
  ViewOnPage s;
  const IsnadTree t = fixtureTree(s.env.db());
  s.show(t);
  // Zoomed and panned, so the tap has to go through the transformation.
  s.view->zoomBy(1.18);
  uitest::dragFromTo(s.canvas(), 600, 500, 560, 470);
  ASSERT_FALSE(s.view->viewport().isIdentity());
  ASSERT_TRUE(s.taps.empty()) << "a drag is not a tap";

  auto tapNode = [&](const std::string& id) {
    const auto p = s.view->nodeCenterOnScreen(indexOf(t, id));
    uitest::tapAt(s.canvas(), p.x, p.y + 10);
  };
  tapNode("b");  // "nid": 1.0
  tapNode("c");  // "nid": 17.9
  tapNode("e");  // no nid: nothing
  tapNode("f");  // "nid": null: nothing
  tapNode("d");  // nid 4040 without a narrator row: still tappable; the owner decides
  EXPECT_EQ(s.taps, (std::vector<std::int64_t>{1, 17, 4040}));

  // Outside every box: nothing.
  uitest::tapAt(s.canvas(), 5, 5);
  EXPECT_EQ(s.taps.size(), 3u);
}

TEST(IsnadTreeView, DraggingPansWithinTheBoundaryMargin) {
  ViewOnPage s;
  s.show(wideTree());
  const isnad::Viewport start = s.view->viewport();
  uitest::dragFromTo(s.canvas(), 200, 200, 260, 230);
  EXPECT_DOUBLE_EQ(s.view->viewport().tx(), start.tx() + 60);
  EXPECT_DOUBLE_EQ(s.view->viewport().ty(), start.ty() + 30);
  EXPECT_TRUE(s.taps.empty()) << "a drag that starts on a node is not a tap";
  for (int i = 0; i < 4; ++i) uitest::dragFromTo(s.canvas(), 100, 100, 600, 500);
  EXPECT_DOUBLE_EQ(s.view->viewport().tx(), 140 * start.scale());
  EXPECT_DOUBLE_EQ(s.view->viewport().ty(), 140 * start.scale());
  // Dragging up and left: at most 140 beyond the canvas's bottom and right edges.
  for (int i = 0; i < 4; ++i) uitest::dragFromTo(s.canvas(), 700, 500, 100, 20);
  const double viewW = s.canvas().get_allocated_width();
  const double viewH = s.canvas().get_allocated_height();
  EXPECT_DOUBLE_EQ(s.view->viewport().toCanvas({viewW, viewH}).x, 1880 + 140);
  EXPECT_DOUBLE_EQ(s.view->viewport().toCanvas({viewW, viewH}).y, 1188 + 140);
}

TEST(IsnadTreeView, WheelZoomsAboutThePointerWithinTheLimits) {
  ViewOnPage s;
  s.show(wideTree());
  const isnad::Point under = s.view->viewport().toCanvas({300, 200});
  const double before = s.view->viewport().scale();
  uitest::wheelAt(s.canvas(), 300, 200, true);
  EXPECT_GT(s.view->viewport().scale(), before);
  EXPECT_NEAR(s.view->viewport().toCanvas({300, 200}).x, under.x, 1e-6);
  EXPECT_NEAR(s.view->viewport().toCanvas({300, 200}).y, under.y, 1e-6);
  for (int i = 0; i < 30; ++i) uitest::wheelAt(s.canvas(), 300, 200, true);
  EXPECT_DOUBLE_EQ(s.view->viewport().scale(), 2.5);
  for (int i = 0; i < 60; ++i) uitest::wheelAt(s.canvas(), 300, 200, false);
  EXPECT_DOUBLE_EQ(s.view->viewport().scale(), 0.35);
  EXPECT_TRUE(s.taps.empty());
}

TEST(IsnadTreeView, TransformationResetsOnlyForAnotherHadith) {
  ViewOnPage s;
  IsnadTree t = fixtureTree(s.env.db());
  s.show(t);
  s.view->zoomBy(1.18);
  s.view->zoomBy(1.18);
  const isnad::Viewport zoomed = s.view->viewport();
  // A fresh record of the same hadith (a reload) keeps pan and zoom.
  s.show(*s.env.db().getIsnadTree(fixture::kHadithNiyyat));
  EXPECT_EQ(s.view->viewport(), zoomed);
  // Another hadith starts fitted again.
  IsnadTree other = t;
  other.hadithId = 999;
  s.show(other);
  EXPECT_EQ(s.view->viewport(), fitted(*s.view, other));
}

TEST(IsnadTreeView, PainterSkipsDanglingEdgesAndLabelsOnlyNamedOnes) {
  uitest::UiTestEnv env;
  IsnadTreePainter painter;
  painter.setTileCache(false);  // counts of one plain pass
  painter.setTree(fixtureTree(env.db()));
  auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, 900, 900);
  auto cr = Cairo::Context::create(surface);
  const auto colors = IsnadTreeColors::fromScheme(AppThemes::forMode(AppThemeMode::warmPaper).scheme);
  painter.paint(cr, 900, 900, isnad::Viewport(), colors);
  const auto& st = painter.lastStats();
  EXPECT_EQ(st.nodes, 6u);
  EXPECT_EQ(st.edges, 5u);      // "e" -> "zz" names no node
  EXPECT_EQ(st.labels, 3u);     // "سمعت", "عن", "حدثنا"; no plate for "" and null
  EXPECT_EQ(st.openMarks, 4u);  // a, b, c, d have a nid

  // Zoomed far into the empty top-left corner, no node is painted.
  isnad::Viewport v;
  v.zoomBy(2.5);
  painter.paint(cr, 300, 200, v, colors);
  EXPECT_EQ(painter.lastStats().nodes, 0u);
}

TEST(IsnadTreeView, TilesGiveTheSamePictureAsAPlainPass) {
  uitest::UiTestEnv env;
  const auto colors = IsnadTreeColors::fromScheme(AppThemes::forMode(AppThemeMode::dark).scheme);
  IsnadTree tree = fixtureTree(env.db());
  auto render = [&](bool tiles, const isnad::Viewport& v, int frames) {
    IsnadTreePainter painter;
    painter.setTileCache(tiles);
    painter.setTree(tree);
    Cairo::RefPtr<Cairo::ImageSurface> surface;
    for (int i = 0; i < frames; ++i) {
      surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, 700, 500);
      auto cr = Cairo::Context::create(surface);
      painter.paint(cr, 700, 500, v, colors);
    }
    surface->flush();
    return std::make_pair(surface, painter.lastStats());
  };
  isnad::Viewport v;
  v.zoomBy(1.18);
  v.panBy(-120, -200, {680, 792}, {700, 500});  // whole-pixel offsets: tiles are not resampled
  auto [plain, plainStats] = render(false, v, 1);
  auto [tiled, tiledStats] = render(true, v, 2);
  EXPECT_EQ(tiledStats.tilesPainted, 0u) << "the second frame copies the first frame's tiles";
  EXPECT_GT(tiledStats.tilesCopied, 0u);
  int differing = 0;
  for (int y = 0; y < 500; ++y) {
    const unsigned char* a = plain->get_data() + y * plain->get_stride();
    const unsigned char* b = tiled->get_data() + y * tiled->get_stride();
    for (int x = 0; x < 700 * 4; ++x) differing += std::abs(int(a[x]) - int(b[x])) > 24;
  }
  // Antialiased edges along tile seams may differ by a shade; nothing else.
  EXPECT_LT(differing, 700 * 500 * 4 / 500);
}

TEST(IsnadTreeView, NodeLabelsStopAtTwoLinesWithAnEllipsis) {
  uitest::UiTestEnv env;
  IsnadTreePainter painter;
  IsnadTree t;
  t.nodes = {node("a", 0, 0, 0, 1, "thiqah", "محمد بن عبد الله بن محمد بن عبد الرحمن بن أبي بكر الصديق القرشي التيمي المدني نزيل البصرة"),
             node("b", 1, 0, 1, 2, "thiqah", "مالك")};
  painter.setTree(t);
  auto longLabel = painter.nodeLabelLayout(0);
  EXPECT_EQ(longLabel->get_line_count(), 2);
  EXPECT_TRUE(longLabel->is_ellipsized());
  auto shortLabel = painter.nodeLabelLayout(1);
  EXPECT_EQ(shortLabel->get_line_count(), 1);
  EXPECT_FALSE(shortLabel->is_ellipsized());
}

TEST(IsnadTreeView, BorderColoursAndWidthsFollowTheTier) {
  uitest::UiTestEnv env;
  const auto scheme = AppThemes::forMode(AppThemeMode::light).scheme;
  const auto colors = IsnadTreeColors::fromScheme(scheme);
  struct Case {
    const char* tier;
    double width;
  } cases[] = {{"prophet", 2}, {"thiqah", 1.4}, {"unknown", 1.4}, {"compiler", 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tier);
    IsnadTree t;
    t.nodes = {node("a", 0, 0, 0, std::nullopt, c.tier, "")};
    IsnadTreePainter painter;
    painter.setTree(t);
    auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, 400, 300);
    auto cr = Cairo::Context::create(surface);
    painter.paint(cr, 400, 300, isnad::Viewport(), colors);
    surface->flush();
    // The box spans x 26..204 at y 29..103 and its border lies inside that edge: at the middle
    // of the left side, pixel 26 is fully covered by the border and pixel 27 by what is left
    // of its width beyond one pixel (all of it for 2, 0.4 of it for 1.4).
    const std::uint32_t k = gradeTierColor(c.tier);
    for (int x : {26, 27}) {
      const unsigned char* px = surface->get_data() + 66 * surface->get_stride() + x * 4;
      const double alpha = 0.75 * std::clamp(c.width - (x - 26), 0.0, 1.0);
      auto expectChannel = [&](int shift, int byte) {
        const double want = ((k >> shift) & 0xFF) * alpha + ((scheme.surface >> shift) & 0xFF) * (1 - alpha);
        EXPECT_NEAR(px[byte], want, 22) << "x " << x << " shift " << shift;
      };
      // cairo's ARGB32 is B, G, R, A in memory on little-endian machines.
      expectChannel(16, 2);
      expectChannel(8, 1);
      expectChannel(0, 0);
    }
  }
}
