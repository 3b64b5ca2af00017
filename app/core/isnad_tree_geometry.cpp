#include "core/isnad_tree_geometry.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace nurvel::isnad {

void checkTreeGeometry(const IsnadTree& tree) {
  const std::string where = "isnad tree of hadith " + std::to_string(tree.hadithId);
  if (tree.maxDepth < 0 || tree.maxDepth > kMaxTreeDepth) {
    throw TreeGeometryError(where + ": depth " + std::to_string(tree.maxDepth) + " is out of range");
  }
  for (std::size_t i = 0; i < tree.nodes.size(); ++i) {
    const IsnadTreeNode& n = tree.nodes[i];
    const std::string at = where + ": node " + std::to_string(i);
    if (!std::isfinite(n.x) || !std::isfinite(n.y) || std::fabs(n.x) > kMaxCoordinateMagnitude ||
        std::fabs(n.y) > kMaxCoordinateMagnitude) {
      throw TreeGeometryError(at + " has its position out of range");
    }
    if (n.l < 0 || n.l > kMaxTreeDepth) throw TreeGeometryError(at + " has its level out of range");
  }
}

Point canvasSize(const IsnadTree& tree) {
  checkTreeGeometry(tree);
  std::unordered_map<std::int64_t, std::size_t> perLevel;
  std::size_t widest = 1;
  for (const auto& n : tree.nodes) widest = std::max(widest, ++perLevel[n.l]);
  const double w = std::max(kMinCanvasWidth, static_cast<double>(widest) * kWidthPerNode + kExtraCanvasWidth);
  const double h = std::max(kMinCanvasHeight, static_cast<double>(tree.maxDepth + 1) * kHeightPerLevel);
  return {w, h};
}

TreeLayout layoutTree(const IsnadTree& tree) {
  TreeLayout out;
  const Point size = canvasSize(tree);  // checks the tree
  out.width = size.x;
  out.height = size.y;
  const double reachX = out.width - 2 * kHorizontalInset;
  const double reachY = out.height - 2 * kVerticalInset;
  out.positions.reserve(tree.nodes.size());
  for (const auto& n : tree.nodes) {
    out.positions.insert_or_assign(n.id, Point{n.x * reachX + kHorizontalInset, n.y * reachY + kVerticalInset});
  }
  // Boxes read their centre back from the table, so two nodes sharing an id share a place.
  out.boxes.reserve(tree.nodes.size());
  for (const auto& n : tree.nodes) {
    const Point c = out.positions.at(n.id);
    out.boxes.push_back({c.x - kNodeWidth / 2, c.y - kHalfNodeHeight, kNodeWidth, kNodeHeight});
  }
  return out;
}

Rect EdgeShape::bounds() const {
  double x0 = std::min({start.x, end.x, arrowLeft.x, arrowRight.x});
  double x1 = std::max({start.x, end.x, arrowLeft.x, arrowRight.x});
  // The control points share their y with the curve's middle; a cubic stays inside the hull
  // of its control points.
  double y0 = std::min({start.y, control1.y, end.y, arrowLeft.y, arrowTip.y});
  double y1 = std::max({start.y, control1.y, end.y, arrowLeft.y, arrowTip.y});
  const double pad = kEdgeStrokeWidth;
  return {x0 - pad, y0 - pad, x1 - x0 + 2 * pad, y1 - y0 + 2 * pad};
}

std::optional<EdgeShape> edgeShape(const std::unordered_map<std::string, Point>& positions,
                                   const IsnadTreeEdge& edge) {
  auto from = positions.find(edge.f);
  auto to = positions.find(edge.t);
  if (from == positions.end() || to == positions.end()) return std::nullopt;
  const Point a = from->second;
  const Point b = to->second;
  const double h = kHalfNodeHeight;
  const double mid = ((a.y + h) + (b.y - h)) / 2;
  EdgeShape s;
  s.start = {a.x, a.y + h};
  s.control1 = {a.x, mid};
  s.control2 = {b.x, mid};
  s.end = {b.x, b.y - h - kCurveEndGap};
  s.arrowTip = {b.x, b.y - h};
  s.arrowLeft = {b.x - kArrowWidth / 2, b.y - h - kArrowLength};
  s.arrowRight = {b.x + kArrowWidth / 2, b.y - h - kArrowLength};
  s.labelCenter = {(a.x + b.x) / 2, mid};
  return s;
}

LabelPlate labelPlate(Point c, double textWidth, double textHeight) {
  const double pw = textWidth + kLabelPlatePadX;
  const double ph = textHeight + kLabelPlatePadY;
  return {{c.x - pw / 2, c.y - ph / 2, pw, ph}, {c.x - textWidth / 2, c.y - textHeight / 2}};
}

double nodeBorderWidth(const std::string& tier) {
  return (tier == "prophet" || tier == "compiler") ? kStrongBorderWidth : kBorderWidth;
}

bool insideRoundedRect(const Rect& box, double radius, Point p) {
  if (p.x < box.x || p.x > box.right() || p.y < box.y || p.y > box.bottom()) return false;
  const double r = std::min({radius, box.width / 2, box.height / 2});
  // Outside a corner square the rectangle test is enough; inside one, measure to its circle.
  const double cx = p.x < box.x + r ? box.x + r : (p.x > box.right() - r ? box.right() - r : p.x);
  const double cy = p.y < box.y + r ? box.y + r : (p.y > box.bottom() - r ? box.bottom() - r : p.y);
  const double dx = p.x - cx, dy = p.y - cy;
  return dx * dx + dy * dy <= r * r;
}

std::optional<std::size_t> nodeAt(const TreeLayout& layout, Point p) {
  for (std::size_t i = layout.boxes.size(); i-- > 0;) {
    if (insideRoundedRect(layout.boxes[i], kNodeRadius, p)) return i;
  }
  return std::nullopt;
}

double clampScale(double scale) { return std::clamp(scale, kMinScale, kMaxScale); }

Rect Viewport::visibleCanvas(double viewWidth, double viewHeight) const {
  const Point a = toCanvas({0, 0});
  return {a.x, a.y, viewWidth / scale_, viewHeight / scale_};
}

void Viewport::zoomBy(double factor) {
  const double target = clampScale(factor * scale_);
  const double k = target / scale_;
  scale_ = target;
  tx_ *= k;
  ty_ *= k;
}

namespace {

// The allowed offsets on one axis: the margin-widened canvas [-m, size + m] must cover the
// viewport, or, when it is smaller than the viewport, lie inside it. A gesture never snaps:
// an offset that was already outside that range (the identity with a small canvas, or after
// the zoom buttons, which ignore the limits) may stay where it is or move back towards the
// range, never further out.
double clampAxis(double offset, double previous, double scale, double canvasExtent, double viewExtent) {
  const double a = kBoundaryMargin * scale;
  const double b = viewExtent - (canvasExtent + kBoundaryMargin) * scale;
  const double lo = std::min({a, b, previous});
  const double hi = std::max({a, b, previous});
  return std::clamp(offset, lo, hi);
}

}  // namespace

void Viewport::clampPan(Point canvas, Point view) {
  const double a = kBoundaryMargin * scale_;
  const double bx = view.x - (canvas.x + kBoundaryMargin) * scale_;
  const double by = view.y - (canvas.y + kBoundaryMargin) * scale_;
  tx_ = std::clamp(tx_, std::min(a, bx), std::max(a, bx));
  ty_ = std::clamp(ty_, std::min(a, by), std::max(a, by));
}

void Viewport::panBy(double dx, double dy, Point canvas, Point view) {
  tx_ = clampAxis(tx_ + dx, tx_, scale_, canvas.x, view.x);
  ty_ = clampAxis(ty_ + dy, ty_, scale_, canvas.y, view.y);
}

void Viewport::setScaleAt(double scale, Point canvasPoint, Point focus, Point canvas, Point view) {
  const double oldTx = tx_, oldTy = ty_;
  scale_ = clampScale(scale);
  tx_ = clampAxis(focus.x - canvasPoint.x * scale_, oldTx, scale_, canvas.x, view.x);
  ty_ = clampAxis(focus.y - canvasPoint.y * scale_, oldTy, scale_, canvas.y, view.y);
}

void Viewport::zoomAbout(double factor, Point focus, Point canvas, Point view) {
  setScaleAt(scale_ * factor, toCanvas(focus), focus, canvas, view);
}

Viewport fitViewport(const IsnadTree& tree, const TreeLayout& layout, Point view) {
  const double w = layout.width, h = layout.height;
  if (view.x <= 0 || view.y <= 0 || w <= 0 || h <= 0) return Viewport();
  // The whole tree when a readable scale shows it; otherwise it is read by scrolling anyway,
  // so take the largest scale that still shows its full width.
  double s = std::min({1.0, view.x / w, view.y / h});
  if (s < kMinFitScale) s = std::clamp(view.x / w, kMinFitScale, 1.0);

  std::optional<Rect> spine;
  for (std::size_t i = 0; i < tree.nodes.size() && i < layout.boxes.size(); ++i) {
    const std::string& t = tree.nodes[i].t;
    if (t != "prophet" && t != "sahabi" && t != "compiler") continue;
    const Rect& b = layout.boxes[i];
    if (!spine) {
      spine = b;
      continue;
    }
    const double x0 = std::min(spine->x, b.x), y0 = std::min(spine->y, b.y);
    const double x1 = std::max(spine->right(), b.right()), y1 = std::max(spine->bottom(), b.bottom());
    *spine = Rect{x0, y0, x1 - x0, y1 - y0};
  }

  double tx = 0, ty = 0;
  if (w * s <= view.x) {
    tx = (view.x - w * s) / 2;
  } else {
    tx = spine ? view.x / 2 - (spine->x + spine->width / 2) * s : view.x - w * s;
    tx = std::clamp(tx, view.x - w * s, 0.0);
  }
  if (h * s <= view.y) {
    ty = (view.y - h * s) / 2;
  } else {
    if (!spine) ty = 0;
    else if (spine->height * s <= view.y) ty = view.y / 2 - (spine->y + spine->height / 2) * s;
    else ty = -(spine->y - kFitTopGap) * s;
    ty = std::clamp(ty, view.y - h * s, 0.0);
  }
  return Viewport(s, tx, ty);
}

}  // namespace nurvel::isnad
