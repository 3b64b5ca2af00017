/*
 * Draws an isnad tree with cairo and presents it as an interactive widget. IsnadTreePainter keeps
 * the tree, its layout, a curve per edge, the bounds of all it paints and lazily made text
 * layouts, and paints through cached tiles at the current scale, a stretched low-resolution
 * overview during a zoom gesture, or directly when tiling is off, then repaints any hovered or
 * pressed node on top. IsnadTreeView wraps a painter with a legend and zoom toolbar, the canvas
 * and a collapsible narrator list; it owns the viewport, turns presses into taps or pans and wheel
 * or pinch into zooms, and refits until the reader moves the tree.
 */
#include "ui/widgets/isnad_tree_view.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>

#include <gdkmm/cursor.h>
#include <glibmm/main.h>
#include <gdkmm/screen.h>
#include <gtkmm/stylecontext.h>
#include <pango/pangocairo.h>

#include "core/theme.h"
#include "ui/widgets/accessible.h"
#include "ui/widgets/rich_text.h"

namespace nurvel::ui {

using isnad::Point;
using isnad::Rect;

namespace {

constexpr double kNodeLabelSize = 14.5;
constexpr double kNodeLabelLineHeight = 1.25;
constexpr double kBadgeTextSize = 11;
constexpr double kBadgePadX = 6;
constexpr double kBadgePadY = 1;
constexpr double kBadgeRadius = 6;
constexpr double kLabelBadgeGap = 4;
constexpr double kBadgeMarkGap = 4;
constexpr double kOpenMarkSize = 12;
// Peak shadow opacity; node shadows use 45% of it for the tight layer and 20% for the wide one, so
// with black the tight layer comes out near 0.12 alpha.
constexpr double kShadowAlpha = 66.0 / 255.0;
// Pointer travel, in view pixels, beyond which a press becomes a pan instead of a tap: a move of 3
// across and 4 down is 5 away and starts a drag.
constexpr double kDragThreshold = 4;
constexpr double kWheelStep = 1.1;  // zoom factor of one wheel notch

// Colours are packed ARGB and the alpha byte is multiplied by opacity: 0xFF000000 at 0.5 is black
// at half strength, and a colour whose alpha byte is 0 stays invisible whatever the opacity.
void setSource(const Cairo::RefPtr<Cairo::Context>& cr, std::uint32_t argb, double opacity = 1.0) {
  const double a = ((argb >> 24) & 0xFF) / 255.0 * opacity;
  cr->set_source_rgba(((argb >> 16) & 0xFF) / 255.0, ((argb >> 8) & 0xFF) / 255.0, (argb & 0xFF) / 255.0, a);
}

void roundedRect(const Cairo::RefPtr<Cairo::Context>& cr, const Rect& r, double radius) {
  // The radius is held to half the shorter side and never below 0: a 10-unit-tall plate with
  // radius 12 gets 5 and becomes a pill, and an inner border rectangle given a negative radius
  // gets square corners.
  const double rad = std::max(0.0, std::min({radius, r.width / 2, r.height / 2}));
  const double x0 = r.x, y0 = r.y, x1 = r.right(), y1 = r.bottom();
  // Only builds the path, clockwise from the top edge; the caller fills or strokes, which lets
  // many rectangles share one fill.
  cr->move_to(x0 + rad, y0);
  cr->line_to(x1 - rad, y0);
  cr->arc(x1 - rad, y0 + rad, rad, -M_PI / 2, 0);
  cr->line_to(x1, y1 - rad);
  cr->arc(x1 - rad, y1 - rad, rad, 0, M_PI / 2);
  cr->line_to(x0 + rad, y1);
  cr->arc(x0 + rad, y1 - rad, rad, M_PI / 2, M_PI);
  cr->line_to(x0, y0 + rad);
  cr->arc(x0 + rad, y0 + rad, rad, M_PI, 3 * M_PI / 2);
  cr->close_path();
}

// A negative `by` shrinks the rectangle, which is how the inner edge of a border ring is made.
Rect inflate(const Rect& r, double by) { return {r.x - by, r.y - by, r.width + 2 * by, r.height + 2 * by}; }

Pango::FontDescription amiri(double sizePx, bool bold) {
  Pango::FontDescription fd;
  fd.set_family(themeFontFamily());
  fd.set_weight(bold ? Pango::WEIGHT_BOLD : Pango::WEIGHT_NORMAL);
  // Absolute size in pixels, so font sizes stay in step with canvas units whatever the screen's
  // resolution setting.
  fd.set_absolute_size(sizePx * PANGO_SCALE);
  return fd;
}

// Pango measures in its own units; dividing by PANGO_SCALE gives canvas units.
void logicalSize(const Glib::RefPtr<Pango::Layout>& layout, double& w, double& h) {
  int pw = 0, ph = 0;
  layout->get_size(pw, ph);
  w = pw / double(PANGO_SCALE);
  h = ph / double(PANGO_SCALE);
}

// The open-in-new mark: a box open at its top-right corner with an arrow leaving through it,
// added to the current path (the caller strokes, so several marks share one stroke).
constexpr double kOpenMarkStroke = 1.3;
void paintOpenMark(const Cairo::RefPtr<Cairo::Context>& cr, double x, double y, double size) {
  // The mark is drawn on a 12-unit grid scaled to `size`, as three sub-paths: the open box, the
  // diagonal arrow shaft, and the arrowhead's corner at the top right.
  const double u = size / 12.0;
  auto p = [&](double px, double py, bool move) {
    if (move) {
      cr->move_to(x + px * u, y + py * u);
    } else {
      cr->line_to(x + px * u, y + py * u);
    }
  };
  p(5.5, 1.75, true);
  p(1.75, 1.75, false);
  p(1.75, 10.25, false);
  p(10.25, 10.25, false);
  p(10.25, 6.5, false);
  p(5.75, 6.25, true);
  p(10.25, 1.75, false);
  p(7.25, 1.75, true);
  p(10.25, 1.75, false);
  p(10.25, 4.75, false);
}

// Round caps and joins for the marks' short strokes, then cairo's defaults again so later strokes
// on the same context keep square ends.
void strokeMarks(const Cairo::RefPtr<Cairo::Context>& cr) {
  cr->set_line_width(kOpenMarkStroke);
  cr->set_line_cap(Cairo::LINE_CAP_ROUND);
  cr->set_line_join(Cairo::LINE_JOIN_ROUND);
  cr->stroke();
  cr->set_line_cap(Cairo::LINE_CAP_BUTT);
  cr->set_line_join(Cairo::LINE_JOIN_MITER);
}

constexpr const char* kTreeAccessibleName = "شجرة السند";
constexpr const char* kChainListTitle = "سلسلة الرواة";

}  // namespace

// --- Styles ----------------------------------------------------------------------------------

std::string tierCssClass(const std::string& tier) {
  // Known tiers map to "tier-" plus the name ("weak" gives "tier-weak"); anything else, the empty
  // string included, gives "tier-other".
  for (const char* t : {"prophet", "compiler", "sahabi", "thiqah", "saduq", "weak", "unresolved"}) {
    if (tier == t) return std::string("tier-") + t;
  }
  return "tier-other";
}

IsnadTreeColors IsnadTreeColors::fromScheme(const ColorScheme& s) {
  return {s.outlineVariant, s.surface, s.onSurface, s.surfaceContainerHighest, s.primary};
}

// --- Painter ---------------------------------------------------------------------------------

IsnadTreePainter::IsnadTreePainter() {
  // A Pango context of the painter's own, not a widget's, so it measures the same way on screen,
  // in a saved file and on a printed page.
  PangoContext* c = pango_font_map_create_context(pango_cairo_font_map_get_default());
  // Unhinted metrics: the layouts are made once and drawn at every zoom, so their sizes must
  // not depend on the scale they were measured at.
  cairo_font_options_t* fo = cairo_font_options_create();
  cairo_font_options_set_hint_metrics(fo, CAIRO_HINT_METRICS_OFF);
  cairo_font_options_set_hint_style(fo, CAIRO_HINT_STYLE_NONE);
  cairo_font_options_set_antialias(fo, CAIRO_ANTIALIAS_GRAY);
  pango_cairo_context_set_font_options(c, fo);
  cairo_font_options_destroy(fo);
  // Text with no strong direction of its own is laid out right to left.
  pango_context_set_base_dir(c, PANGO_DIRECTION_RTL);
  pango_ = Glib::wrap(c);  // takes the reference
}

IsnadTreePainter::~IsnadTreePainter() = default;

void IsnadTreePainter::setTree(const IsnadTree& tree) {
  // Refused before anything changes, so the painter keeps drawing the tree it had.
  isnad::checkTreeGeometry(tree);
  // The painter keeps its own copy; the layout and every index below refer to tree_, not to the
  // caller's tree.
  tree_ = tree;
  layout_ = isnad::layoutTree(tree_);
  edgeShapes_.clear();
  // edgeShapes_[i] belongs to edge i; edgeShape may give no shape, and such an edge is left out of
  // the bounds, the drawing and the labels.
  edgeShapes_.reserve(tree_.edges.size());
  // Everything painted lies in the canvas, the boxes with their shadows, the curves, and the
  // label plates around the curves' middles (labels are short words).
  Rect b{0, 0, layout_.width, layout_.height};
  // Widens b to cover r too: with b at 0,0 100x100 and r at -6,10 20x20, b becomes -6,0 106x100.
  auto grow = [&b](const Rect& r) {
    const double x0 = std::min(b.x, r.x), y0 = std::min(b.y, r.y);
    b = {x0, y0, std::max(b.right(), r.right()) - x0, std::max(b.bottom(), r.bottom()) - y0};
  };
  // Six units around each box cover its shadows.
  for (const auto& box : layout_.boxes) grow(inflate(box, 6));
  for (std::size_t i = 0; i < tree_.edges.size(); ++i) {
    edgeShapes_.push_back(isnad::edgeShape(layout_.positions, tree_.edges[i]));
    // The 120-unit margin for labelled edges matches the one paintEdges uses before measuring a
    // plate, so a drawable plate lies inside contentBounds_, which bounds both the tiles and the
    // overview.
    if (edgeShapes_.back()) grow(inflate(edgeShapes_.back()->bounds(), tree_.edges[i].r.empty() ? 2 : 120));
  }
  contentBounds_ = b;
  // Dropping the overview makes the next zoom gesture paint it again from this tree.
  overview_.clear();
  // Whether any two boxes overlap (then a later box must cover an earlier one, and nodes are
  // painted one by one). Boxes are sorted by their left side so each is compared only with
  // those that start before it ends.
  std::vector<std::size_t> order(layout_.boxes.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(), [this](std::size_t a, std::size_t c) { return layout_.boxes[a].x < layout_.boxes[c].x; });
  boxesOverlap_ = false;
  for (std::size_t a = 0; a < order.size() && !boxesOverlap_; ++a) {
    // Boxes less than 3 units apart count as overlapping too. Since order is sorted by left side,
    // the inner loop stops at the first box starting past ra's right edge; no later box can meet
    // it.
    const Rect& ra = inflate(layout_.boxes[order[a]], 3);
    for (std::size_t c = a + 1; c < order.size() && layout_.boxes[order[c]].x < ra.right(); ++c) {
      if (ra.intersects(layout_.boxes[order[c]])) {
        boxesOverlap_ = true;
        break;
      }
    }
  }
  // Per-node labels and per-edge pointers are sized to the new tree and made on first paint. The
  // badge and edge text caches, keyed by their strings, are kept for the next tree; the tiles show
  // the old tree and go.
  nodeLabels_.clear();
  nodeLabels_.resize(tree_.nodes.size());
  edgeLabels_.assign(tree_.edges.size(), nullptr);
  tiles_.clear();
}

void IsnadTreePainter::setTileCache(bool on) {
  // With tiling off, paint draws straight onto the target, as the export and print code need.
  tiling_ = on;
  tiles_.clear();
}

IsnadTreePainter::Text IsnadTreePainter::makeText(const std::string& text, double size, bool bold, bool label) {
  Text t;
  t.layout = Pango::Layout::create(pango_);
  t.layout->set_font_description(amiri(size, bold));
  if (label) {
    // Label text wraps at the box's inner width.
    t.layout->set_width(int((isnad::kNodeWidth - 2 * isnad::kNodePaddingX) * PANGO_SCALE));
    t.layout->set_height(-2);  // at most two lines
    t.layout->set_wrap(Pango::WRAP_WORD_CHAR);
    // A name longer than two lines ends its second line with an ellipsis.
    t.layout->set_ellipsize(Pango::ELLIPSIZE_END);
    t.layout->set_alignment(Pango::ALIGN_CENTER);
    pango_layout_set_line_spacing(t.layout->gobj(), float(kNodeLabelLineHeight));
  }
  t.layout->set_text(text);
  logicalSize(t.layout, t.w, t.h);
  return t;
}

const IsnadTreePainter::Text& IsnadTreePainter::nodeLabel(std::size_t i) {
  auto& slot = nodeLabels_[i];
  // Built on first use, so only nodes that are painted or asked for pay for a layout.
  if (!slot) slot = std::make_unique<Text>(makeText(tree_.nodes[i].lbl, kNodeLabelSize, true, true));
  return *slot;
}

const IsnadTreePainter::Text& IsnadTreePainter::badgeText(const std::string& tier) {
  // Keyed by the Arabic label, not the tier, so tiers that show the same word share one layout.
  const std::string label = gradeTierLabelAr(tier);
  auto& slot = badgeTexts_[label];
  if (!slot) slot = std::make_unique<Text>(makeText(label, kBadgeTextSize, true, false));
  return *slot;
}

const IsnadTreePainter::Text& IsnadTreePainter::edgeLabel(std::size_t i) {
  // Two levels of cache: edgeTexts_ shares one layout among all edges with the same text, and
  // edgeLabels_ keeps each edge's pointer so later paints skip the string lookup. The pointer
  // stays valid because the Text is owned through unique_ptr and setTree does not clear
  // edgeTexts_.
  if (!edgeLabels_[i]) {
    auto& slot = edgeTexts_[tree_.edges[i].r];
    if (!slot) slot = std::make_unique<Text>(makeText(tree_.edges[i].r, isnad::kEdgeLabelSize, false, false));
    edgeLabels_[i] = slot.get();
  }
  return *edgeLabels_[i];
}

Glib::RefPtr<Pango::Layout> IsnadTreePainter::nodeLabelLayout(std::size_t index) { return nodeLabel(index).layout; }

// The label sits on top and the badge row below it, the pair centred in the box's inner height
// when it fits and pinned to the top padding when not: an inner height of 60 with a 36-unit label,
// the 4-unit gap and a 16-unit row leaves 4 spare, so the label starts 2 units down.
IsnadTreePainter::NodeParts IsnadTreePainter::nodeParts(std::size_t i) {
  const Rect& box = layout_.boxes[i];
  const bool tappable = isnad::nodeTappable(tree_.nodes[i]);
  const Text& label = nodeLabel(i);
  const Text& badge = badgeText(tree_.nodes[i].t);
  const double badgeW = badge.w + 2 * kBadgePadX;
  const double badgeH = badge.h + 2 * kBadgePadY;
  // The row is as tall as the badge, or as the open mark when the node is tappable and the mark is
  // taller.
  const double rowH = std::max(badgeH, tappable ? kOpenMarkSize : 0.0);
  const double innerH = box.height - 2 * isnad::kNodePaddingY;
  const double total = label.h + kLabelBadgeGap + rowH;
  const double top = box.y + isnad::kNodePaddingY + std::max(0.0, (innerH - total) / 2);
  // The badge row is centred; in reading order (right to left) the badge, then the mark.
  const double rowW = badgeW + (tappable ? kBadgeMarkGap + kOpenMarkSize : 0.0);
  const double rowX = box.x + box.width / 2 - rowW / 2;
  const double rowY = top + label.h + kLabelBadgeGap;
  NodeParts p;
  // The label starts at the left padding because its layout is as wide as the inner box and
  // centres each line itself.
  p.labelOrigin = {box.x + isnad::kNodePaddingX, top};
  // The badge takes the right end of the row and the mark the left end, each centred vertically in
  // the row.
  p.badge = {rowX + rowW - badgeW, rowY + (rowH - badgeH) / 2, badgeW, badgeH};
  p.badgeTextOrigin = {p.badge.x + kBadgePadX, p.badge.y + kBadgePadY};
  p.markOrigin = {rowX, rowY + (rowH - kOpenMarkSize) / 2};
  return p;
}

namespace {

// Folds the five colours into one number, compared with the one the tiles and overview were
// painted with; a theme change alters it and forces a repaint.
std::uint64_t colorsKey(const IsnadTreeColors& c) {
  std::uint64_t h = 1469598103934665603ull;
  for (std::uint32_t v : {c.outline, c.surface, c.onSurface, c.raised, c.primary}) h = (h ^ v) * 1099511628211ull;
  return h;
}

// Column in the high 32 bits, row in the low 32: tile 2,3 gives 2<<32 with 3 below it, and row -1
// keeps all 32 low bits set, read back as -1 by the int32 cast in paintWhileZooming.
std::int64_t tileKey(std::int64_t i, std::int64_t j) { return (i << 32) ^ (j & 0xFFFFFFFF); }

}  // namespace

void IsnadTreePainter::paint(const Cairo::RefPtr<Cairo::Context>& cr, double viewWidth, double viewHeight,
                             const isnad::Viewport& viewport, const IsnadTreeColors& colors, Feedback feedback) {
  // Counts of what this call drew, started afresh each paint.
  stats_ = {};
  cr->save();
  cr->rectangle(0, 0, viewWidth, viewHeight);
  cr->clip();
  // A faint wash of the raised colour over the whole view, under everything else.
  setSource(cr, colors.raised, 0.25);
  cr->paint();

  // A zoom gesture whose scale differs from the tiles' takes the overview path, so no tiles are
  // painted at passing scales; once the gesture ends, tiles are made at the final scale.
  if (tiling_ && zooming_ && viewport.scale() != tileScale_) {
    paintWhileZooming(cr, viewWidth, viewHeight, viewport, colors);
  } else if (tiling_) {
    paintTiles(cr, viewWidth, viewHeight, viewport, colors);
  } else {
    cr->save();
    cr->translate(viewport.tx(), viewport.ty());
    cr->scale(viewport.scale(), viewport.scale());
    // Only what falls inside the view's canvas rectangle is drawn.
    paintContent(cr, viewport.visibleCanvas(viewWidth, viewHeight), colors);
    cr->restore();
  }

  // Feedback goes over the picture, so the tiles never hold it.
  const Rect visible = viewport.visibleCanvas(viewWidth, viewHeight);
  auto paintFeedback = [&](std::size_t node) {
    // An index from an older tree, or a node outside the view, is skipped.
    if (node >= tree_.nodes.size() || !inflate(layout_.boxes[node], 4).intersects(visible)) return;
    cr->save();
    // Over tiles, which sit on whole pixels, the node goes on whole pixels too.
    if (tiling_) {
      cr->translate(std::round(viewport.tx()), std::round(viewport.ty()));
    } else {
      cr->translate(viewport.tx(), viewport.ty());
    }
    cr->scale(viewport.scale(), viewport.scale());
    paintNode(cr, node, colors, feedback.hovered == node, feedback.pressed == node);
    cr->restore();
  };
  if (feedback.hovered) paintFeedback(*feedback.hovered);
  // A node both hovered and pressed was already painted with both flags.
  if (feedback.pressed && feedback.pressed != feedback.hovered) paintFeedback(*feedback.pressed);
  cr->restore();
}

void IsnadTreePainter::paintTiles(const Cairo::RefPtr<Cairo::Context>& cr, double viewWidth, double viewHeight,
                                  const isnad::Viewport& viewport, const IsnadTreeColors& colors) {
  const double s = viewport.scale();
  double dsx = 1, dsy = 1;
  cairo_surface_get_device_scale(cairo_get_target(cr->cobj()), &dsx, &dsy);
  const std::uint64_t key = colorsKey(colors);
  // Tiles are valid for one scale, one device scale and one palette; a change in any of them drops
  // them all.
  if (s != tileScale_ || dsx != tileDeviceScale_ || key != tileColors_) {
    tiles_.clear();
    tileScale_ = s;
    tileDeviceScale_ = dsx;
    tileColors_ = key;
  }
  // Tiles live in the scaled canvas (canvas x scale, whole pixels) and are laid on whole
  // viewport pixels, so a copied tile is never resampled.
  const double ox = std::round(viewport.tx()), oy = std::round(viewport.ty());
  // The tile range is the view, shifted by the rounded origin, met with the content in scaled
  // pixels: with ox at -300, an 800-pixel view and content 0..2000 at scale 1, x runs from 300 to
  // 1100.
  const double x0 = std::max(-ox, contentBounds_.x * s), x1 = std::min(viewWidth - ox, contentBounds_.right() * s);
  const double y0 = std::max(-oy, contentBounds_.y * s), y1 = std::min(viewHeight - oy, contentBounds_.bottom() * s);
  // Nothing of the tree is in view; only the background shows.
  if (x0 >= x1 || y0 >= y1) return;
  const auto i0 = static_cast<std::int64_t>(std::floor(x0 / kTileSize));
  // The tiny step back keeps a range ending exactly on a tile edge from pulling in the next tile.
  const auto i1 = static_cast<std::int64_t>(std::floor((x1 - 1e-9) / kTileSize));
  const auto j0 = static_cast<std::int64_t>(std::floor(y0 / kTileSize));
  const auto j1 = static_cast<std::int64_t>(std::floor((y1 - 1e-9) / kTileSize));
  std::vector<std::int64_t> inView;
  for (auto j = j0; j <= j1; ++j) {
    for (auto i = i0; i <= i1; ++i) {
      const std::int64_t k = tileKey(i, j);
      inView.push_back(k);
      auto& tile = tiles_[k];
      if (!tile) {
        // The surface has device-scale times as many pixels, so on a scale-2 display each tile is
        // painted at full pixel density while still measuring kTileSize logical units.
        const int px = static_cast<int>(std::ceil(kTileSize * dsx));
        tile = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, px, px);
        cairo_surface_set_device_scale(tile->cobj(), dsx, dsy);
        auto tc = Cairo::Context::create(tile);
        // The tile's top-left in scaled pixels moves to the surface origin; area is the same
        // square in canvas units, so only what touches it is drawn.
        tc->translate(-double(i * kTileSize), -double(j * kTileSize));
        tc->scale(s, s);
        const Rect area{double(i * kTileSize) / s, double(j * kTileSize) / s, kTileSize / s, kTileSize / s};
        paintContent(tc, area, colors);
        tile->flush();
        ++stats_.tilesPainted;
      }
      const double tx = ox + double(i * kTileSize), ty = oy + double(j * kTileSize);
      cr->set_source(tile, tx, ty);
      cr->rectangle(tx, ty, kTileSize, kTileSize);
      cr->fill();
      ++stats_.tilesCopied;
    }
  }
  if (tiles_.size() > kMaxTiles) {
    // Keep what is in view; the rest is painted again when it comes back.
    std::unordered_map<std::int64_t, Cairo::RefPtr<Cairo::ImageSurface>> kept;
    for (auto k : inView) kept.emplace(k, tiles_[k]);
    tiles_ = std::move(kept);
  }
}

void IsnadTreePainter::paintWhileZooming(const Cairo::RefPtr<Cairo::Context>& cr, double viewWidth,
                                         double viewHeight, const isnad::Viewport& viewport,
                                         const IsnadTreeColors& colors) {
  // Marks in the stats that the overview path was taken.
  stats_.overview = true;
  const std::uint64_t key = colorsKey(colors);
  if (!overview_ || overviewColors_ != key) {
    // At most 2048 pixels a side and never above half scale: a few megabytes, painted once per
    // tree and theme.
    const Rect& cb = contentBounds_;
    // A content of 6000 by 3000 units gives min(0.5, 0.34, 0.68) = 0.34, a 2048 by 1024 surface.
    overviewScale_ = std::min({0.5, 2048.0 / std::max(cb.width, 1.0), 2048.0 / std::max(cb.height, 1.0)});
    const int w = std::max(1, int(std::ceil(cb.width * overviewScale_)));
    const int h = std::max(1, int(std::ceil(cb.height * overviewScale_)));
    overview_ = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, w, h);
    auto oc = Cairo::Context::create(overview_);
    oc->scale(overviewScale_, overviewScale_);
    // The content's top-left goes to the surface origin, so no pixels are spent outside
    // contentBounds_.
    oc->translate(-cb.x, -cb.y);
    paintContent(oc, cb, colors);
    overview_->flush();
    overviewColors_ = key;
  }
  const double s = viewport.scale();
  cr->save();
  cr->translate(viewport.tx(), viewport.ty());
  // Stretches overview pixels back to canvas units at the current scale: an overview at 0.25 shown
  // at scale 1.0 spreads each of its pixels over four view pixels.
  cr->scale(s / overviewScale_, s / overviewScale_);
  cr->set_source(overview_, contentBounds_.x * overviewScale_, contentBounds_.y * overviewScale_);
  // Bilinear filtering smooths the stretch.
  cairo_pattern_set_filter(cairo_get_source(cr->cobj()), CAIRO_FILTER_BILINEAR);
  cr->paint();
  cr->restore();

  // The sharp tiles of the last scale, scaled to this one, where they are.
  if (tiles_.empty() || tileScale_ <= 0) return;
  // k turns the tiles' pixels into this scale's: tiles made at 1.0 shown while zooming to 1.21 are
  // enlarged by 1.21.
  const double k = s / tileScale_;
  const double ox = std::round(viewport.tx()), oy = std::round(viewport.ty());
  const Rect view{0, 0, viewWidth, viewHeight};
  cr->save();
  cr->translate(ox, oy);
  cr->scale(k, k);
  for (const auto& [key2, tile] : tiles_) {
    const double i = double(key2 >> 32), j = double(std::int32_t(key2 & 0xFFFFFFFF));
    const Rect onView{ox + i * kTileSize * k, oy + j * kTileSize * k, kTileSize * k, kTileSize * k};
    // Tiles off screen at this scale are skipped but stay cached.
    if (!onView.intersects(view)) continue;
    cr->set_source(tile, i * kTileSize, j * kTileSize);
    cairo_pattern_set_filter(cairo_get_source(cr->cobj()), CAIRO_FILTER_BILINEAR);
    cr->rectangle(i * kTileSize, j * kTileSize, kTileSize, kTileSize);
    cr->fill();
    ++stats_.tilesCopied;
  }
  cr->restore();
}

void IsnadTreePainter::paintContent(const Cairo::RefPtr<Cairo::Context>& cr, const Rect& visible,
                                    const IsnadTreeColors& colors) {
  // A coarser curve tolerance than cairo's default: invisible on these shapes, and much less
  // work for the rounded corners and the edge curves.
  cr->set_tolerance(0.3);
  // Edges go first so the boxes cover the curves' ends.
  paintEdges(cr, visible, colors);
  std::vector<std::size_t> nodes;
  for (std::size_t i = 0; i < tree_.nodes.size(); ++i) {
    // The same 6-unit shadow margin as the content bounds decides which nodes are drawn.
    if (inflate(layout_.boxes[i], 6).intersects(visible)) nodes.push_back(i);
  }
  // Batched fills would merge overlapping boxes into one shape, so overlapping trees paint each
  // node in order instead.
  if (boxesOverlap_) {
    for (std::size_t i : nodes) paintNode(cr, i, colors, false, false);
  } else {
    paintNodesTogether(cr, nodes, colors);
  }
}

void IsnadTreePainter::paintEdges(const Cairo::RefPtr<Cairo::Context>& cr, const Rect& visible,
                                  const IsnadTreeColors& colors) {
  // One pass: every visible curve in one path and one stroke, every arrowhead in one fill,
  // then the label plates and labels on top.
  std::vector<std::size_t> drawn;
  drawn.reserve(edgeShapes_.size());
  for (std::size_t i = 0; i < edgeShapes_.size(); ++i) {
    if (edgeShapes_[i] && edgeShapes_[i]->bounds().intersects(visible)) drawn.push_back(i);
  }
  stats_.edges += drawn.size();
  if (!drawn.empty()) {
    setSource(cr, colors.outline);
    cr->set_line_width(isnad::kEdgeStrokeWidth);
    for (std::size_t i : drawn) {
      const auto& s = *edgeShapes_[i];
      cr->move_to(s.start.x, s.start.y);
      cr->curve_to(s.control1.x, s.control1.y, s.control2.x, s.control2.y, s.end.x, s.end.y);
    }
    cr->stroke();
    for (std::size_t i : drawn) {
      const auto& s = *edgeShapes_[i];
      cr->move_to(s.arrowTip.x, s.arrowTip.y);
      cr->line_to(s.arrowLeft.x, s.arrowLeft.y);
      cr->line_to(s.arrowRight.x, s.arrowRight.y);
      cr->close_path();
    }
    cr->fill();
  }

  // Labels only for edges with text. The label sits on the curve's middle, so an edge whose
  // curve is out of view can still have its plate in view: test the plate itself.
  struct Placed {
    std::size_t index;
    isnad::LabelPlate plate;
  };
  std::vector<Placed> labels;
  for (std::size_t i = 0; i < edgeShapes_.size(); ++i) {
    if (!edgeShapes_[i] || tree_.edges[i].r.empty()) continue;
    // The cheap bounds test with the plate's 120-unit reach comes first, so off-screen edges never
    // have their text laid out.
    if (!inflate(edgeShapes_[i]->bounds(), 120).intersects(visible)) continue;
    const Text& t = edgeLabel(i);
    const auto plate = isnad::labelPlate(edgeShapes_[i]->labelCenter, t.w, t.h);
    if (plate.plate.intersects(visible)) labels.push_back({i, plate});
  }
  stats_.labels += labels.size();
  if (labels.empty()) return;
  // All plates in one fill, then the texts at 80% of the ink colour on top; edgeLabel above has
  // already set each pointer used here.
  setSource(cr, colors.surface);
  for (const auto& l : labels) roundedRect(cr, l.plate.plate, isnad::kLabelPlateRadius);
  cr->fill();
  setSource(cr, colors.onSurface, 0.8);
  for (const auto& l : labels) {
    cr->move_to(l.plate.textOrigin.x, l.plate.textOrigin.y);
    edgeLabels_[l.index]->layout->show_in_cairo_context(cr);
  }
}

void IsnadTreePainter::paintNode(const Cairo::RefPtr<Cairo::Context>& cr, std::size_t i,
                                 const IsnadTreeColors& colors, bool hovered, bool pressed) {
  const IsnadTreeNode& n = tree_.nodes[i];
  const Rect& box = layout_.boxes[i];
  const bool tappable = isnad::nodeTappable(n);
  const std::uint32_t tier = gradeTierColor(n.t);
  const double elevation = isnad::nodeElevation(tappable);
  ++stats_.nodes;

  // A soft shadow under the card, deeper for the raised (tappable) cards.
  setSource(cr, 0xFF000000, kShadowAlpha * 0.45);
  roundedRect(cr, Rect{box.x, box.y + elevation * 0.6, box.width, box.height}, isnad::kNodeRadius);
  cr->fill();
  setSource(cr, 0xFF000000, kShadowAlpha * 0.2);
  roundedRect(cr, inflate(Rect{box.x, box.y + elevation, box.width, box.height}, elevation * 0.5),
              isnad::kNodeRadius + elevation * 0.5);
  cr->fill();

  setSource(cr, colors.surface);
  roundedRect(cr, box, isnad::kNodeRadius);
  cr->fill();
  // Only tappable nodes react: a pressed node darkens with 12% onSurface, a hovered one tints with
  // 6% primary.
  if (tappable && (hovered || pressed)) {
    setSource(cr, pressed ? colors.onSurface : colors.primary, pressed ? 0.12 : 0.06);
    roundedRect(cr, box, isnad::kNodeRadius);
    cr->fill();
  }
  // The border lies inside the box's edge: the ring between the box and the box inset by the
  // border width (a fill is much cheaper than a stroke).
  const double bw = isnad::nodeBorderWidth(n.t);
  // Full-strength border while a tappable node is hovered, 75% otherwise.
  setSource(cr, tier, hovered && tappable ? 1.0 : 0.75);
  if (n.t == "unresolved") {
    // A broken outline: a name the program did not tie to a narrator, not a man without a verdict.
    cr->save();
    cr->set_line_width(bw);
    cr->set_dash(std::vector<double>{4.0, 3.0}, 0.0);
    // The stroke is centred on a path inset by half its width, so the dashes lie inside the box
    // like the solid ring; dashes are 4 units on, 3 off.
    roundedRect(cr, inflate(box, -bw / 2), isnad::kNodeRadius - bw / 2);
    cr->stroke();
    cr->restore();
  } else {
    // An even-odd fill of the outer and inner rounded rectangles paints only the band between
    // them, bw wide.
    cr->set_fill_rule(Cairo::FILL_RULE_EVEN_ODD);
    roundedRect(cr, box, isnad::kNodeRadius);
    roundedRect(cr, inflate(box, -bw), isnad::kNodeRadius - bw);
    cr->fill();
    // Back to cairo's default rule; under even-odd, overlapping shapes in one path would leave
    // holes.
    cr->set_fill_rule(Cairo::FILL_RULE_WINDING);
  }

  const NodeParts parts = nodeParts(i);
  setSource(cr, colors.onSurface);
  cr->move_to(parts.labelOrigin.x, parts.labelOrigin.y);
  nodeLabel(i).layout->show_in_cairo_context(cr);
  // The badge is a 14% tint of the tier colour with the tier label in the full colour.
  setSource(cr, tier, 0.14);
  roundedRect(cr, parts.badge, kBadgeRadius);
  cr->fill();
  setSource(cr, tier);
  cr->move_to(parts.badgeTextOrigin.x, parts.badgeTextOrigin.y);
  badgeText(n.t).layout->show_in_cairo_context(cr);
  if (tappable) {
    setSource(cr, colors.onSurface, 0.5);
    paintOpenMark(cr, parts.markOrigin.x, parts.markOrigin.y, kOpenMarkSize);
    strokeMarks(cr);
    ++stats_.openMarks;
  }
}

void IsnadTreePainter::paintNodesTogether(const Cairo::RefPtr<Cairo::Context>& cr, const std::vector<std::size_t>& nodes,
                                          const IsnadTreeColors& colors) {
  // Every fill costs about the same whatever its size, so each kind of part is one fill for
  // all the boxes (one per tier for the tier-coloured parts). Texts are drawn one by one.
  if (nodes.empty()) return;
  stats_.nodes += nodes.size();
  std::vector<NodeParts> parts;
  parts.reserve(nodes.size());
  for (std::size_t i : nodes) parts.push_back(nodeParts(i));

  // Pass 0 is the tight shadow of every box, pass 1 the wide one, each as a single fill.
  for (int pass = 0; pass < 2; ++pass) {
    setSource(cr, 0xFF000000, kShadowAlpha * (pass == 0 ? 0.45 : 0.2));
    for (std::size_t i : nodes) {
      const Rect& box = layout_.boxes[i];
      const double e = isnad::nodeElevation(isnad::nodeTappable(tree_.nodes[i]));
      if (pass == 0) {
        roundedRect(cr, Rect{box.x, box.y + e * 0.6, box.width, box.height}, isnad::kNodeRadius);
      } else {
        roundedRect(cr, inflate(Rect{box.x, box.y + e, box.width, box.height}, e * 0.5), isnad::kNodeRadius + e * 0.5);
      }
    }
    cr->fill();
  }
  setSource(cr, colors.surface);
  for (std::size_t i : nodes) roundedRect(cr, layout_.boxes[i], isnad::kNodeRadius);
  cr->fill();

  // Tier-coloured parts, grouped by colour: the border rings, then the badge fills.
  std::vector<std::uint32_t> tiers;
  for (std::size_t i : nodes) {
    const std::uint32_t k = gradeTierColor(tree_.nodes[i].t);
    if (std::find(tiers.begin(), tiers.end(), k) == tiers.end()) tiers.push_back(k);
  }
  // Even-odd only for the rings; boxes on this path do not overlap, so the rings of different
  // boxes cannot cancel.
  cr->set_fill_rule(Cairo::FILL_RULE_EVEN_ODD);
  for (std::uint32_t k : tiers) {
    setSource(cr, k, 0.75);
    for (std::size_t i : nodes) {
      if (gradeTierColor(tree_.nodes[i].t) != k) continue;
      const double bw = isnad::nodeBorderWidth(tree_.nodes[i].t);
      roundedRect(cr, layout_.boxes[i], isnad::kNodeRadius);
      roundedRect(cr, inflate(layout_.boxes[i], -bw), isnad::kNodeRadius - bw);
    }
    cr->fill();
  }
  // Badge fills go back to the default rule.
  cr->set_fill_rule(Cairo::FILL_RULE_WINDING);
  for (std::uint32_t k : tiers) {
    setSource(cr, k, 0.14);
    for (std::size_t n = 0; n < nodes.size(); ++n) {
      if (gradeTierColor(tree_.nodes[nodes[n]].t) == k) roundedRect(cr, parts[n].badge, kBadgeRadius);
    }
    cr->fill();
  }

  setSource(cr, colors.onSurface);
  for (std::size_t n = 0; n < nodes.size(); ++n) {
    cr->move_to(parts[n].labelOrigin.x, parts[n].labelOrigin.y);
    nodeLabel(nodes[n]).layout->show_in_cairo_context(cr);
  }
  for (std::uint32_t k : tiers) {
    bool sourceSet = false;
    for (std::size_t n = 0; n < nodes.size(); ++n) {
      const std::string& t = tree_.nodes[nodes[n]].t;
      if (gradeTierColor(t) != k) continue;
      // One source per tier group: the badge text colour chosen for that tier against the surface
      // and onSurface colours.
      if (!sourceSet) setSource(cr, tierBadgeTextColor(t, colors.surface, colors.onSurface));
      sourceSet = true;
      cr->move_to(parts[n].badgeTextOrigin.x, parts[n].badgeTextOrigin.y);
      badgeText(t).layout->show_in_cairo_context(cr);
    }
  }
  setSource(cr, colors.onSurface, 0.5);
  bool marks = false;
  for (std::size_t n = 0; n < nodes.size(); ++n) {
    if (!isnad::nodeTappable(tree_.nodes[nodes[n]])) continue;
    paintOpenMark(cr, parts[n].markOrigin.x, parts[n].markOrigin.y, kOpenMarkSize);
    ++stats_.openMarks;
    marks = true;
  }
  // All marks share one stroke, made only when at least one was added.
  if (marks) strokeMarks(cr);
}

// --- Legend ----------------------------------------------------------------------------------

IsnadLegendItem::IsnadLegendItem(const std::string& tier)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 4), tier_(tier), label_(gradeTierLabelAr(tier)) {
  // The dot is a 10-by-10 circle in the tier's colour; returning true stops the default drawing.
  dot_.set_size_request(10, 10);
  dot_.set_valign(Gtk::ALIGN_CENTER);
  dot_.signal_draw().connect([this](const Cairo::RefPtr<Cairo::Context>& cr) {
    setSource(cr, gradeTierColor(tier_));
    cr->arc(5, 5, 5, 0, 2 * M_PI);
    cr->fill();
    return true;
  });
  label_.get_style_context()->add_class("isnad-legend-label");
  pack_start(dot_, Gtk::PACK_SHRINK);
  pack_start(label_, Gtk::PACK_SHRINK);
  set_halign(Gtk::ALIGN_START);
  show_all();
}

// --- View ------------------------------------------------------------------------------------

const std::vector<std::string>& IsnadTreeView::legendTiers() {
  // Six tiers appear in the legend; "unresolved" and unknown tiers have no entry.
  static const std::vector<std::string> kTiers{"prophet", "sahabi", "thiqah", "saduq", "weak", "compiler"};
  return kTiers;
}

namespace {

enum class ToolIcon { zoomOut, reset, zoomIn };

// The toolbar's pictures, drawn in the button's text colour: a magnifier with a minus or a
// plus, and a centre-focus frame (four corners around a dot) for the reset.
bool drawToolIcon(Gtk::DrawingArea& area, ToolIcon kind, const Cairo::RefPtr<Cairo::Context>& cr) {
  const Gdk::RGBA c = area.get_style_context()->get_color(area.get_state_flags());
  cr->set_source_rgba(c.get_red(), c.get_green(), c.get_blue(), c.get_alpha());
  const double w = area.get_allocated_width(), h = area.get_allocated_height();
  // Icons use a 20-unit grid centred in the allocation and scaled to its shorter side: a 30 by 24
  // area gives 1.2 pixels per unit and a 3-pixel left offset.
  const double u = std::min(w, h) / 20.0;
  cr->translate((w - 20 * u) / 2, (h - 20 * u) / 2);
  cr->scale(u, u);
  cr->set_line_width(1.8);
  cr->set_line_cap(Cairo::LINE_CAP_ROUND);
  if (kind == ToolIcon::reset) {
    for (int corner = 0; corner < 4; ++corner) {
      // Bit 0 of the corner picks the side, bit 1 top or bottom: corner 3 draws the bottom-right L
      // from 17.5,13.5 down to 17.5,17.5 and across to 13.5,17.5.
      const double sx = corner % 2 ? 1 : -1, sy = corner / 2 ? 1 : -1;
      cr->move_to(10 + sx * 7.5, 10 + sy * 3.5);
      cr->line_to(10 + sx * 7.5, 10 + sy * 7.5);
      cr->line_to(10 + sx * 3.5, 10 + sy * 7.5);
    }
    cr->stroke();
    cr->arc(10, 10, 2.6, 0, 2 * M_PI);
    cr->fill();
    return true;
  }
  // Magnifier: a lens centred at 8.5,8.5 with radius 6, a thicker handle towards the corner, the
  // minus bar, and for zoom-in a vertical bar making a plus.
  cr->arc(8.5, 8.5, 6, 0, 2 * M_PI);
  cr->stroke();
  cr->set_line_width(2.4);
  cr->move_to(13, 13);
  cr->line_to(18, 18);
  cr->stroke();
  cr->set_line_width(1.6);
  cr->move_to(5.5, 8.5);
  cr->line_to(11.5, 8.5);
  if (kind == ToolIcon::zoomIn) {
    cr->move_to(8.5, 5.5);
    cr->line_to(8.5, 11.5);
  }
  cr->stroke();
  return true;
}

void setupToolButton(Gtk::Button& b, Gtk::DrawingArea& icon, ToolIcon kind, const char* tooltip) {
  icon.set_size_request(20, 20);
  // The icon is captured by reference; it is a member of the view, so it lives as long as the
  // handler.
  icon.signal_draw().connect([&icon, kind](const Cairo::RefPtr<Cairo::Context>& cr) { return drawToolIcon(icon, kind, cr); });
  b.add(icon);
  b.set_relief(Gtk::RELIEF_NONE);
  // Clicking a zoom button leaves the keyboard focus where it was.
  b.set_focus_on_click(false);
  b.set_valign(Gtk::ALIGN_CENTER);
  setTooltipAndName(b, tooltip);
  b.get_style_context()->add_class("icon-button");
}

}  // namespace

IsnadTreeView::IsnadTreeView(AppSettings& settings, NarratorAction onNarrator)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0),
      settings_(settings),
      onNarrator_(std::move(onNarrator)),
      toolbar_(Gtk::ORIENTATION_HORIZONTAL, 4),
      divider_(Gtk::ORIENTATION_HORIZONTAL) {
  get_style_context()->add_class("isnad-tree-view");

  toolbar_.get_style_context()->add_class("isnad-toolbar");
  legend_.setSpacing(8, 6);
  legend_.set_valign(Gtk::ALIGN_CENTER);
  legend_.set_hexpand(true);
  // One legend item per tier, owned by the legend row.
  for (const auto& tier : legendTiers()) legend_.append(*Gtk::make_managed<IsnadLegendItem>(tier));
  toolbar_.pack_start(legend_, Gtk::PACK_EXPAND_WIDGET);
  setupToolButton(zoomOut_, zoomOutIcon_, ToolIcon::zoomOut, "تصغير");
  setupToolButton(reset_, resetIcon_, ToolIcon::reset, "إعادة ضبط العرض");
  setupToolButton(zoomIn_, zoomInIcon_, ToolIcon::zoomIn, "تكبير");
  zoomOut_.signal_clicked().connect([this] { zoomBy(isnad::kZoomOutFactor); });
  reset_.signal_clicked().connect([this] { resetZoom(); });
  zoomIn_.signal_clicked().connect([this] { zoomBy(isnad::kZoomInFactor); });
  toolbar_.pack_start(zoomOut_, Gtk::PACK_SHRINK);
  toolbar_.pack_start(reset_, Gtk::PACK_SHRINK);
  toolbar_.pack_start(zoomIn_, Gtk::PACK_SHRINK);
  pack_start(toolbar_, Gtk::PACK_SHRINK);

  divider_.get_style_context()->add_class("isnad-canvas-divider");
  pack_start(divider_, Gtk::PACK_SHRINK);

  canvas_.set_hexpand(true);
  canvas_.set_vexpand(true);
  canvas_.set_size_request(-1, 200);
  // The drawing area only receives these events once they are requested here.
  canvas_.add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK | Gdk::POINTER_MOTION_MASK |
                     Gdk::SCROLL_MASK | Gdk::SMOOTH_SCROLL_MASK | Gdk::LEAVE_NOTIFY_MASK | Gdk::TOUCH_MASK);
  canvas_.signal_draw().connect(sigc::mem_fun(*this, &IsnadTreeView::onDraw));
  canvas_.signal_button_press_event().connect(sigc::mem_fun(*this, &IsnadTreeView::onPress));
  canvas_.signal_button_release_event().connect(sigc::mem_fun(*this, &IsnadTreeView::onRelease));
  canvas_.signal_motion_notify_event().connect(sigc::mem_fun(*this, &IsnadTreeView::onMotion));
  canvas_.signal_scroll_event().connect(sigc::mem_fun(*this, &IsnadTreeView::onScroll));
  canvas_.signal_leave_notify_event().connect(sigc::mem_fun(*this, &IsnadTreeView::onLeave));
  pack_start(canvas_, Gtk::PACK_EXPAND_WIDGET);
  // Until the reader moves the tree, it stays fitted to the view as the window changes size.
  canvas_.signal_size_allocate().connect([this](Gtk::Allocation&) {
    if (!userMoved_) fitPending_ = true;
  });
  canvas_.set_has_tooltip(true);
  canvas_.signal_query_tooltip().connect(sigc::mem_fun(*this, &IsnadTreeView::onQueryTooltip));
  setAccessibleName(canvas_, kTreeAccessibleName);

  chainTitle_.set_text(kChainListTitle);
  chainToggleBox_.pack_start(chainArrow_, Gtk::PACK_SHRINK);
  chainToggleBox_.pack_start(chainTitle_, Gtk::PACK_SHRINK);
  chainToggle_.add(chainToggleBox_);
  chainToggle_.set_relief(Gtk::RELIEF_NONE);
  chainToggle_.set_halign(Gtk::ALIGN_START);
  chainToggle_.get_style_context()->add_class("isnad-chain-toggle");
  setAccessibleName(chainToggle_, kChainListTitle);
  auto showChain = [this] {
    const bool open = chainToggle_.get_active();
    // Closed, the arrow points along the reading direction, as an expander's does; open, down.
    chainArrow_.set_from_icon_name(open ? "pan-down-symbolic" : "pan-end-symbolic", Gtk::ICON_SIZE_BUTTON);
    // Only the scroller is hidden, so the toggle stays visible when the list is closed.
    chainScroller_.set_visible(open);
  };
  chainToggle_.signal_toggled().connect(showChain);
  chainBox_.get_style_context()->add_class("isnad-chain");
  chainBox_.pack_start(chainToggle_, Gtk::PACK_SHRINK);
  chainList_.set_selection_mode(Gtk::SELECTION_NONE);
  chainList_.set_activate_on_single_click(true);
  chainList_.get_style_context()->add_class("isnad-chain-list");
  setAccessibleName(chainList_, kChainListTitle);
  chainList_.signal_row_activated().connect([this](Gtk::ListBoxRow* row) {
    const int index = row ? row->get_index() : -1;
    // Rows follow chainOrder_, so a row's index maps to its node; an index outside that list, or
    // no tree, does nothing.
    if (!tree_ || index < 0 || static_cast<std::size_t>(index) >= chainOrder_.size()) return;
    const IsnadTreeNode& node = tree_->nodes[chainOrder_[index]];
    // Only a node with a narrator id opens anything.
    if (node.nid && onNarrator_) onNarrator_(*node.nid);
  });
  chainScroller_.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  // The list grows with its rows up to 220 pixels and scrolls beyond that.
  chainScroller_.set_max_content_height(220);
  chainScroller_.set_propagate_natural_height(true);
  chainScroller_.add(chainList_);
  chainBox_.pack_start(chainScroller_, Gtk::PACK_SHRINK);
  pack_start(chainBox_, Gtk::PACK_SHRINK);

  pinch_ = Gtk::GestureZoom::create(canvas_);
  pinch_->set_propagation_phase(Gtk::PHASE_BUBBLE);
  pinch_->signal_begin().connect(sigc::mem_fun(*this, &IsnadTreeView::onPinchBegin));
  pinch_->signal_scale_changed().connect(sigc::mem_fun(*this, &IsnadTreeView::onPinchScale));

  // A settings change can switch the theme, and onDraw reads the colours each frame, so a redraw
  // is enough.
  watch_.watch(settings_, [this] { canvas_.queue_draw(); });
  // show_all first, then no_show_all on the scroller so no later show_all on a parent reveals a
  // closed list; showChain then sets the arrow and the list from the toggle.
  show_all();
  chainScroller_.set_no_show_all(true);
  showChain();
}

// The sharpening timer captures this and must not fire after the view is gone.
IsnadTreeView::~IsnadTreeView() { sharpen_.disconnect(); }

// Each wheel notch or pinch update restarts a 160 ms timer: while steps keep coming the painter
// draws the overview, and 160 ms after the last one it leaves zooming and the redraw paints sharp
// tiles at the final scale. Returning false makes the timer fire once.
void IsnadTreeView::zoomGestureStep() {
  painter_.setZooming(true);
  sharpen_.disconnect();
  sharpen_ = Glib::signal_timeout().connect(
      [this] {
        painter_.setZooming(false);
        canvas_.queue_draw();
        return false;
      },
      160);
}

void IsnadTreeView::setTree(const IsnadTree& tree) {
  // The painter refuses a tree outside the drawing's bounds before anything here changes.
  painter_.setTree(tree);
  // The same hadith again keeps the reader's pan and zoom; another hadith starts fitted.
  const bool another = !tree_ || tree_->hadithId != tree.hadithId;
  tree_ = tree;
  // Node indexes from the old tree may not exist in the new one.
  hoveredNode_.reset();
  pressedNode_.reset();
  buttonDown_ = dragging_ = false;
  if (another) {
    userMoved_ = false;
    fitToView();
  }
  rebuildChainList();
  canvas_.queue_draw();
}

void IsnadTreeView::rebuildChainList() {
  // Rows are managed widgets; destroying each removes it from the list and frees it.
  for (Gtk::Widget* row : chainList_.get_children()) gtk_widget_destroy(row->gobj());
  chainOrder_.clear();
  if (!tree_) return;
  for (std::size_t i = 0; i < tree_->nodes.size(); ++i) chainOrder_.push_back(i);
  // Reading order of the drawing: level by level from the compiler, and within a level from
  // the start side (the right), which is the larger x.
  const auto& nodes = tree_->nodes;
  // Stable sort by level, then larger x first: two level-1 nodes at x 300 and 100 list as 300 then
  // 100, and equal keys keep node order.
  std::stable_sort(chainOrder_.begin(), chainOrder_.end(), [&](std::size_t a, std::size_t b) {
    if (nodes[a].l != nodes[b].l) return nodes[a].l < nodes[b].l;
    return nodes[a].x > nodes[b].x;
  });
  for (std::size_t index : chainOrder_) {
    const IsnadTreeNode& node = nodes[index];
    auto* row = Gtk::make_managed<Gtk::ListBoxRow>();
    // A node without a label shows only its tier, otherwise "name — tier".
    const std::string text = node.lbl.empty() ? gradeTierLabelAr(node.t) : node.lbl + " — " + gradeTierLabelAr(node.t);
    auto* label = Gtk::make_managed<Gtk::Label>(text);
    label->set_xalign(0);
    label->set_line_wrap(true);
    label->set_margin_start(12);
    label->set_margin_end(12);
    label->set_margin_top(4);
    label->set_margin_bottom(4);
    row->add(*label);
    // Only narrators with a page open something; the others are read, not activated.
    row->set_activatable(isnad::nodeTappable(node));
    setAccessibleName(*row, text);
    row->show_all();
    chainList_.append(*row);
  }
}

void IsnadTreeView::clearTree() {
  // The painter gets an empty tree so nothing of the old one is drawn, and with fitPending_ and
  // userMoved_ reset the next tree or frame fits afresh.
  tree_.reset();
  rebuildChainList();
  viewport_.reset();
  fitPending_ = true;
  userMoved_ = false;
  painter_.setTree(IsnadTree{});
  hoveredNode_.reset();
  pressedNode_.reset();
  buttonDown_ = dragging_ = false;
  canvas_.queue_draw();
}

void IsnadTreeView::zoomBy(double factor) {
  // A pending fit runs first so the zoom starts from the fitted view. The buttons start no
  // gesture, so the new scale is drawn with sharp tiles at once.
  if (fitPending_) fitToView();
  const isnad::Point view = viewSize();
  // Zooms about the middle of the view.
  viewport_.zoomAbout(factor, {view.x / 2, view.y / 2}, canvasSize(), view);
  userMoved_ = true;
  canvas_.queue_draw();
}

void IsnadTreeView::resetZoom() {
  fitToView();
  // Cleared after fitting so later window resizes refit again.
  userMoved_ = false;
}

void IsnadTreeView::fitToView() {
  const isnad::Point view = viewSize();
  // Not laid out yet: the first frame fits.
  if (view.x <= 1 || view.y <= 1) {
    fitPending_ = true;
    return;
  }
  fitPending_ = false;
  // With no tree, an empty one is fitted.
  viewport_ = isnad::fitViewport(tree_ ? *tree_ : IsnadTree{}, painter_.layout(), view);
  canvas_.queue_draw();
}

bool IsnadTreeView::onQueryTooltip(int x, int y, bool, const Glib::RefPtr<Gtk::Tooltip>& tooltip) {
  if (!tree_) return false;
  // Every node gets a tooltip, tappable or not.
  const auto hit = isnad::nodeAt(painter_.layout(), viewport_.toCanvas({double(x), double(y)}));
  if (!hit) return false;
  const IsnadTreeNode& node = tree_->nodes[*hit];
  std::optional<std::string> full;
  // The full name comes from nameLookup_ when the node has a narrator id and a lookup is set, else
  // the drawn label; the tier follows either.
  if (node.nid && nameLookup_) full = nameLookup_(*node.nid);
  tooltip->set_text((full ? *full : node.lbl) + " — " + gradeTierLabelAr(node.t));
  return true;
}

isnad::Point IsnadTreeView::viewSize() const {
  return {double(canvas_.get_allocated_width()), double(canvas_.get_allocated_height())};
}

isnad::Point IsnadTreeView::nodeCenterOnScreen(std::size_t index) const {
  // at throws for an index outside the layout.
  const Rect& b = painter_.layout().boxes.at(index);
  return viewport_.toViewport({b.x + b.width / 2, b.y + b.height / 2});
}

std::optional<std::size_t> IsnadTreeView::tappableNodeAt(double x, double y) const {
  if (!tree_) return std::nullopt;
  auto hit = isnad::nodeAt(painter_.layout(), viewport_.toCanvas({x, y}));
  // A node without a narrator covers what lies under it and does nothing.
  if (!hit || !isnad::nodeTappable(tree_->nodes[*hit])) return std::nullopt;
  return hit;
}

bool IsnadTreeView::onDraw(const Cairo::RefPtr<Cairo::Context>& cr) {
  // A fit deferred from before the canvas had a size runs on the first frame that has one.
  if (fitPending_) fitToView();
  const isnad::Point size = viewSize();
  // Colours follow the current theme mode on every frame.
  const auto colors = IsnadTreeColors::fromScheme(AppThemes::forMode(settings_.themeMode()).scheme);
  IsnadTreePainter::Feedback fb;
  fb.hovered = hoveredNode_;
  // A pan shows no pressed node.
  fb.pressed = dragging_ ? std::nullopt : pressedNode_;
  painter_.paint(cr, size.x, size.y, viewport_, colors, fb);
  return true;
}

void IsnadTreeView::setHovered(std::optional<std::size_t> node) {
  // No change, no redraw: motion over the same node costs nothing.
  if (node == hoveredNode_) return;
  hoveredNode_ = node;
  if (auto win = canvas_.get_window()) {
    // The "pointer" cursor over a tappable node; an empty cursor restores the default.
    win->set_cursor(node ? Gdk::Cursor::create(canvas_.get_display(), "pointer") : Glib::RefPtr<Gdk::Cursor>());
  }
  canvas_.queue_draw();
}

bool IsnadTreeView::onPress(GdkEventButton* event) {
  // Only a single press of the primary button; double and triple press events pass through.
  if (event->button != 1 || event->type != GDK_BUTTON_PRESS) return false;
  buttonDown_ = true;
  dragging_ = false;
  pressX_ = event->x;
  pressY_ = event->y;
  // Each motion pans from this saved viewport by the total distance moved, so small steps do not
  // add up rounding.
  pressViewport_ = viewport_;
  // Nothing is pressed when the press lands outside a tappable node.
  pressedNode_ = tappableNodeAt(event->x, event->y);
  canvas_.queue_draw();
  return true;
}

bool IsnadTreeView::onMotion(GdkEventMotion* event) {
  if (!buttonDown_) {
    setHovered(tappableNodeAt(event->x, event->y));
    return false;
  }
  const double dx = event->x - pressX_, dy = event->y - pressY_;
  // Past the threshold the press is a pan for good: the pressed highlight goes and the cursor
  // becomes "grabbing".
  if (!dragging_ && std::hypot(dx, dy) > kDragThreshold) {
    dragging_ = true;
    pressedNode_.reset();
    if (auto win = canvas_.get_window()) win->set_cursor(Gdk::Cursor::create(canvas_.get_display(), "grabbing"));
  }
  if (dragging_) {
    userMoved_ = true;
    viewport_ = pressViewport_;
    viewport_.panBy(dx, dy, canvasSize(), viewSize());
    canvas_.queue_draw();
  }
  return true;
}

bool IsnadTreeView::onRelease(GdkEventButton* event) {
  if (event->button != 1 || !buttonDown_) return false;
  const bool wasDrag = dragging_;
  const auto pressed = pressedNode_;
  buttonDown_ = dragging_ = false;
  pressedNode_.reset();
  // Hover is cleared first so setHovered sees a change and replaces the "grabbing" cursor.
  hoveredNode_.reset();
  setHovered(tappableNodeAt(event->x, event->y));
  canvas_.queue_draw();
  // A tap counts only without a drag and when the release lands on the node that was pressed:
  // press on one narrator, release on another, and nothing opens.
  if (!wasDrag && pressed && tree_ && tappableNodeAt(event->x, event->y) == pressed) {
    const std::int64_t nid = *tree_->nodes[*pressed].nid;
    // The action may push a page or even replace this view's tree; copy before calling.
    if (auto action = onNarrator_) action(nid);
  }
  return true;
}

bool IsnadTreeView::onLeave(GdkEventCrossing*) {
  // During a press or pan the hover stays until release.
  if (!buttonDown_) setHovered(std::nullopt);
  return false;
}

bool IsnadTreeView::onScroll(GdkEventScroll* event) {
  double factor = 1;
  switch (event->direction) {
    case GDK_SCROLL_UP:
      factor = kWheelStep;
      break;
    case GDK_SCROLL_DOWN:
      factor = 1 / kWheelStep;
      break;
    case GDK_SCROLL_SMOOTH:
      // Smooth scrolling zooms by 1.1 to the power of minus delta_y: a delta of 1 zooms out by
      // 1/1.1, a delta of -2 in by 1.21, and a purely sideways scroll gives 1 and is taken without
      // change.
      factor = std::pow(kWheelStep, -event->delta_y);
      break;
    default:
      return false;
  }
  if (factor == 1) return true;
  if (fitPending_) fitToView();
  userMoved_ = true;
  // Zooms about the pointer, so the point under it stays put.
  viewport_.zoomAbout(factor, {event->x, event->y}, canvasSize(), viewSize());
  zoomGestureStep();
  canvas_.queue_draw();
  return true;
}

void IsnadTreeView::onPinchBegin(GdkEventSequence*) {
  if (fitPending_) fitToView();
  userMoved_ = true;
  // The gesture's scale is relative to its start, so the start scale and the canvas point under
  // the fingers are kept.
  pinchStartScale_ = viewport_.scale();
  double x = 0, y = 0;
  // Without a centre from the gesture, the middle of the view is used.
  if (!pinch_->get_bounding_box_center(x, y)) {
    x = viewSize().x / 2;
    y = viewSize().y / 2;
  }
  pinchCanvasPoint_ = viewport_.toCanvas({x, y});
  // A pinch is never a tap or a drag.
  buttonDown_ = dragging_ = false;
  pressedNode_.reset();
}

void IsnadTreeView::onPinchScale(double scale) {
  double x = 0, y = 0;
  if (!pinch_->get_bounding_box_center(x, y)) {
    const Point p = viewport_.toViewport(pinchCanvasPoint_);
    x = p.x;
    y = p.y;
  }
  // The new scale is the start scale times the gesture's (0.8 and a gesture of 1.5 give 1.2), and
  // the anchored canvas point goes under the fingers' current centre, so moving fingers also pan;
  // without a centre the anchor stays where it is on screen.
  viewport_.setScaleAt(pinchStartScale_ * scale, pinchCanvasPoint_, {x, y}, canvasSize(), viewSize());
  zoomGestureStep();
  canvas_.queue_draw();
}

}  // namespace nurvel::ui
