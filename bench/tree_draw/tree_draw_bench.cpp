// Full frames of the isnad tree drawing: a 300-node, 350-edge tree with realistic Arabic labels
// painted by IsnadTreePainter into an offscreen 1280 x 720 image (the size of the window's
// viewport) at scales 0.35, 1 and 2.5, each viewed at the middle of the canvas, once painting
// every frame from scratch and once with the view's tile cache. Prints the first (cold) frame,
// then p50 / p95 over frames at rest and over frames while panning.
// Usage: tree_draw_bench [frames per scale, default 300]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <cairomm/context.h>
#include <cairomm/surface.h>
#include <pangomm/init.h>

#include "../bench_stats.h"
#include "core/theme.h"
#include "ui/theme_css.h"
#include "ui/widgets/isnad_tree_view.h"

using namespace nurvel;
using namespace nurvel::ui;
using Clock = std::chrono::steady_clock;

namespace {

const char* kNames[] = {"أبو هريرة", "عبد الله بن عمر بن الخطاب", "مالك بن أنس", "سفيان بن عيينة",
                        "محمد بن مسلم بن عبيد الله بن عبد الله بن شهاب الزهري", "قتيبة بن سعيد",
                        "يحيى بن سعيد الأنصاري", "عبد الرحمن بن مهدي", "شعبة بن الحجاج",
                        "إسماعيل بن أبي أويس", "عائشة بنت أبي بكر الصديق", "نافع مولى ابن عمر"};
const char* kTiers[] = {"sahabi", "thiqah", "thiqah", "saduq", "weak", "thiqah", "unknown"};
const char* kVerbs[] = {"حدثنا", "عن", "أخبرنا", "سمعت", "", "قال"};

// 12 levels of 25 nodes; every node below the top has one parent on the level above, and 51
// more edges join neighbours of adjacent levels (350 in all, five in six with a label).
IsnadTree benchTree() {
  IsnadTree t;
  t.hadithId = 1;
  t.maxDepth = 11;
  const int levels = 12, perLevel = 25;
  for (int l = 0; l < levels; ++l) {
    for (int i = 0; i < perLevel; ++i) {
      IsnadTreeNode n;
      const int k = l * perLevel + i;
      n.id = "n" + std::to_string(k);
      if (k % 9 != 4) n.nid = 1000 + k;
      n.lbl = kNames[k % 12];
      n.t = l == 0 ? "prophet" : l == levels - 1 ? "compiler" : kTiers[k % 7];
      n.l = l;
      n.x = perLevel == 1 ? 0.5 : double(i) / (perLevel - 1);
      n.y = double(l) / (levels - 1);
      t.nodes.push_back(std::move(n));
    }
  }
  int e = 0;
  for (int l = 1; l < levels; ++l) {
    for (int i = 0; i < perLevel; ++i) {
      const int parent = (l - 1) * perLevel + (i * 7 + l) % perLevel;
      t.edges.push_back({"n" + std::to_string(parent), "n" + std::to_string(l * perLevel + i), kVerbs[e++ % 6]});
    }
  }
  for (int j = 0; t.edges.size() < 350; ++j) {
    const int l = 1 + j % (levels - 1);
    const int i = (j * 5) % perLevel;
    t.edges.push_back({"n" + std::to_string((l - 1) * perLevel + i), "n" + std::to_string(l * perLevel + (i + 1) % perLevel),
                       kVerbs[e++ % 6]});
  }
  return t;
}

}  // namespace

int main(int argc, char** argv) {
  const int frames = argc > 1 ? std::atoi(argv[1]) : 300;
  Pango::init();  // the C++ wrappers; no display is needed to draw into an image
  registerBundledFonts(NURVEL_BUNDLE_ASSETS_DIR "/fonts");
  const IsnadTree tree = benchTree();
  const double viewW = 1280, viewH = 720;
  const auto colors = IsnadTreeColors::fromScheme(AppThemes::forMode(AppThemeMode::warmPaper).scheme);
  auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, int(viewW), int(viewH));
  std::printf("tree: %zu nodes, %zu edges; viewport %.0f x %.0f; %d frames per scale\n", tree.nodes.size(),
              tree.edges.size(), viewW, viewH, frames);
  bool allUnder = true;
  for (bool tiles : {false, true}) {
    std::printf("%s\n", tiles ? "with the tile cache (the view's way):" : "every frame painted from scratch:");
    for (double scale : {0.35, 1.0, 2.5}) {
      IsnadTreePainter painter;  // fresh text caches: the first frame is the cold one
      painter.setTileCache(tiles);
      painter.setTree(tree);
      // The canvas middle in the middle of the viewport.
      isnad::Viewport v;
      v.setScaleAt(scale, {painter.layout().width / 2, painter.layout().height / 2}, {viewW / 2, viewH / 2},
                   {1e9, 1e9}, {viewW, viewH});
      std::vector<double> still, panning;
      double first = 0;
      IsnadTreePainter::Stats firstStats;
      for (int f = 0; f <= 2 * frames; ++f) {
        // Half the frames at rest, half while dragging 7 pixels a frame (new tiles come into view).
        if (f > frames) v.panBy(-7, -3, {1e9, 1e9}, {viewW, viewH});
        const auto t0 = Clock::now();
        auto cr = Cairo::Context::create(surface);
        painter.paint(cr, viewW, viewH, v, colors);
        surface->flush();
        const double t = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
        if (f == 0) {
          first = t;
          firstStats = painter.lastStats();
        } else {
          (f <= frames ? still : panning).push_back(t);
        }
      }
      const double p95 = std::max(bench::percentile(still, 95), bench::percentile(panning, 95));
      if (tiles) allUnder = allUnder && p95 < 16.0;
      std::printf("  scale %.2f: %3zu nodes, %3zu edges, %3zu labels in view | first frame %6.2f ms | still: p50 %5.2f  p95 %5.2f ms | "
                  "panning: p50 %5.2f  p95 %5.2f  max %5.2f ms\n",
                  scale, firstStats.nodes, firstStats.edges, firstStats.labels, first, bench::percentile(still, 50),
                  bench::percentile(still, 95), bench::percentile(panning, 50), bench::percentile(panning, 95),
                  bench::percentile(panning, 100));
    }
  }
  // A wheel or pinch zoom: the scale changes every frame (2 % a frame, 0.35 up to 2.5 and back
  // down), which the view shows with the zooming picture until the gesture pauses.
  {
    IsnadTreePainter painter;
    painter.setTree(tree);
    isnad::Viewport v;
    v.setScaleAt(1, {painter.layout().width / 2, painter.layout().height / 2}, {viewW / 2, viewH / 2}, {1e9, 1e9},
                 {viewW, viewH});
    {  // a sharp frame first, as before a gesture
      auto cr = Cairo::Context::create(surface);
      painter.paint(cr, viewW, viewH, v, colors);
    }
    painter.setZooming(true);
    std::vector<double> ms;
    double first = 0;
    double factor = 1.02;
    for (int f = 0; f <= 2 * frames; ++f) {
      if (v.scale() >= 2.5) factor = 1 / 1.02;
      if (v.scale() <= 0.35) factor = 1.02;
      v.zoomAbout(factor, {viewW / 2, viewH / 2}, {painter.layout().width, painter.layout().height}, {viewW, viewH});
      const auto t0 = Clock::now();
      auto cr = Cairo::Context::create(surface);
      painter.paint(cr, viewW, viewH, v, colors);
      surface->flush();
      const double t = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
      if (f == 0) first = t; else ms.push_back(t);
    }
    const double p95 = bench::percentile(ms, 95);
    allUnder = allUnder && p95 < 16.0;
    std::printf("zooming (the scale changes every frame): first frame %.2f ms | p50 %.2f  p95 %.2f  max %.2f ms\n", first,
                bench::percentile(ms, 50), p95, bench::percentile(ms, 100));
    painter.setZooming(false);
    const auto t0 = Clock::now();
    auto cr = Cairo::Context::create(surface);
    painter.paint(cr, viewW, viewH, v, colors);
    std::printf("the sharp frame after the gesture (scale %.2f): %.2f ms\n", v.scale(),
                std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
  }
  std::printf("target p95 < 16 ms with the tile cache: %s\n", allUnder ? "met" : "NOT met");
  return 0;
}
