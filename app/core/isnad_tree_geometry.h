#pragma once
// Where everything of a drawn isnad tree goes, as plain arithmetic: the canvas size, the node
// centres and boxes, the edge curves with their arrowheads and label plates, the viewport
// transformation with its zoom steps, scale limits and pan limits, and which node a point
// falls on. The drawing widget (ui/widgets/isnad_tree_view) only paints what this computes,
// so every rule here can be checked without a display.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

#include "data/models.h"

namespace nurvel::isnad {

// Lengths in logical pixels.
inline constexpr double kWidthPerNode = 215;      // per node of the widest level
inline constexpr double kExtraCanvasWidth = 160;
inline constexpr double kMinCanvasWidth = 680;
inline constexpr double kHeightPerLevel = 132;
inline constexpr double kMinCanvasHeight = 540;
inline constexpr double kHorizontalInset = 115;   // node centres run from 115 to W - 115
inline constexpr double kVerticalInset = 66;      // and from 66 to H - 66
inline constexpr double kNodeWidth = 178;
inline constexpr double kNodeHeight = 74;
inline constexpr double kHalfNodeHeight = 37;
inline constexpr double kNodeRadius = 12;
inline constexpr double kNodePaddingX = 10;
inline constexpr double kNodePaddingY = 6;
inline constexpr double kCurveEndGap = 4;
inline constexpr double kArrowWidth = 9;
inline constexpr double kArrowLength = 7;
inline constexpr double kEdgeStrokeWidth = 1.7;
inline constexpr double kEdgeLabelSize = 11.5;
inline constexpr double kLabelPlatePadX = 10;     // added to the text width
inline constexpr double kLabelPlatePadY = 2;      // added to the text height
inline constexpr double kLabelPlateRadius = 6;
inline constexpr double kBoundaryMargin = 140;
inline constexpr double kMinScale = 0.35;
inline constexpr double kMaxScale = 2.5;
inline constexpr double kZoomInFactor = 1.18;
inline constexpr double kZoomOutFactor = 0.85;
inline constexpr double kStrongBorderWidth = 2;   // the prophet and the compiler
inline constexpr double kBorderWidth = 1.4;
inline constexpr double kTappableElevation = 2;
inline constexpr double kPlainElevation = 0.5;

struct Point {
  double x = 0;
  double y = 0;
  friend bool operator==(const Point&, const Point&) = default;
};

struct Rect {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
  double right() const { return x + width; }
  double bottom() const { return y + height; }
  bool intersects(const Rect& o) const {
    return x < o.right() && o.x < right() && y < o.bottom() && o.y < bottom();
  }
  friend bool operator==(const Rect&, const Rect&) = default;
};

// Bounds of a tree the drawing accepts. Stored positions are fractions of the canvas (0..1
// for the usual layout); far outside, or not finite, they would put nodes where no transform
// can reach them (the drawing's matrix stops being invertible). Levels and depths beyond a
// few hundred are no isnad.
inline constexpr double kMaxCoordinateMagnitude = 1000;
inline constexpr std::int64_t kMaxTreeDepth = 1000;

// A stored tree whose numbers the drawing refuses: a non-finite or far out-of-range position,
// a negative or huge level or depth. The message names the node.
class TreeGeometryError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Throws TreeGeometryError unless every node's position and level and the tree's depth are
// within the bounds above. layoutTree and canvasSize check first.
void checkTreeGeometry(const IsnadTree& tree);

// The canvas of one tree: its size, the position table (node id -> centre; a later node with
// the same id replaces an earlier one) and one box per node, in node order.
struct TreeLayout {
  double width = kMinCanvasWidth;
  double height = kMinCanvasHeight;
  std::unordered_map<std::string, Point> positions;
  std::vector<Rect> boxes;  // boxes[i] belongs to tree.nodes[i]
};

// Linear in the number of nodes. The height follows the stored maxDepth, not the levels the
// nodes carry; x and y are not clamped (values outside 0..1 land outside the usual reach).
// Throws TreeGeometryError for a tree outside the bounds above.
TreeLayout layoutTree(const IsnadTree& tree);

// The canvas size alone (same rules as layoutTree).
Point canvasSize(const IsnadTree& tree);

// One edge as drawn: a cubic curve from the middle of the lower side of `f`'s box to just
// above the middle of the upper side of `t`'s box, a filled arrowhead whose tip touches that
// side, and the point where the label sits.
struct EdgeShape {
  Point start, control1, control2, end;
  Point arrowTip, arrowLeft, arrowRight;
  Point labelCenter;
  // Everything the curve and arrowhead cover (not the label plate).
  Rect bounds() const;
};

// Absent when `f` or `t` names no node of the position table: such an edge is skipped.
std::optional<EdgeShape> edgeShape(const std::unordered_map<std::string, Point>& positions,
                                   const IsnadTreeEdge& edge);

// The plate behind an edge label of the given laid-out size, and where the text's top-left
// corner goes.
struct LabelPlate {
  Rect plate;
  Point textOrigin;
};
LabelPlate labelPlate(Point center, double textWidth, double textHeight);

// Node look by tier and tap-ability.
double nodeBorderWidth(const std::string& tier);
inline bool nodeTappable(const IsnadTreeNode& node) { return node.nid.has_value(); }
inline double nodeElevation(bool tappable) { return tappable ? kTappableElevation : kPlainElevation; }

// True when `p` is inside `box` with its corners rounded by `radius`.
bool insideRoundedRect(const Rect& box, double radius, Point p);

// The node drawn on top at canvas point `p` (later boxes cover earlier ones), or none.
std::optional<std::size_t> nodeAt(const TreeLayout& layout, Point p);

// The viewport transformation: canvas point c shows at viewport point (scale * c + offset).
// Only uniform scales and translations ever happen, so this is the whole 4x4 matrix of a
// scale s in x and y (1 in z) followed by a translation.
class Viewport {
 public:
  Viewport() = default;
  Viewport(double scale, double tx, double ty) : scale_(scale), tx_(tx), ty_(ty) {}

  double scale() const { return scale_; }
  double tx() const { return tx_; }
  double ty() const { return ty_; }
  bool isIdentity() const { return scale_ == 1 && tx_ == 0 && ty_ == 0; }

  Point toViewport(Point canvas) const { return {canvas.x * scale_ + tx_, canvas.y * scale_ + ty_}; }
  Point toCanvas(Point view) const { return {(view.x - tx_) / scale_, (view.y - ty_) / scale_}; }
  // The part of the canvas a viewport of that size shows.
  Rect visibleCanvas(double viewWidth, double viewHeight) const;

  // The zoom buttons: the scale becomes factor x scale within kMinScale..kMaxScale, applied
  // after the current transformation, so the canvas point under the viewport's top-left
  // corner stays put and the pan offset scales with it. No pan limit applies.
  void zoomBy(double factor);
  void reset() { *this = Viewport(); }

  // Gestures. The scale stays within kMinScale..kMaxScale and the pan keeps at most
  // kBoundaryMargin beyond each canvas edge in view (when the viewport is larger than the
  // canvas plus its margins, the canvas plus margins stays inside the viewport instead).
  // Gestures never snap: from an offset already outside those limits they may only move
  // back towards them.
  void panBy(double dx, double dy, Point canvas, Point view);
  // Zooms by `factor` keeping the canvas point under viewport point `focus` in place.
  void zoomAbout(double factor, Point focus, Point canvas, Point view);
  // Scale `scale` with canvas point `canvasPoint` shown at viewport point `focus` (pinch).
  void setScaleAt(double scale, Point canvasPoint, Point focus, Point canvas, Point view);
  // Moves the offset into the limits at once.
  void clampPan(Point canvas, Point view);

  friend bool operator==(const Viewport&, const Viewport&) = default;

 private:
  double scale_ = 1;
  double tx_ = 0;
  double ty_ = 0;
};

double clampScale(double scale);

// A tree opens at the scale that shows it whole, never larger than 1; when that would be
// smaller than this (node labels stop being readable), at the scale that shows its full
// width, but again never smaller than this.
inline constexpr double kMinFitScale = 0.7;
// Space kept above the spine when the tree is too tall to show whole.
inline constexpr double kFitTopGap = 16;

// The viewport a tree opens with, and the one the reset button returns to. A canvas that fits
// the view at that scale is centred in it (not pinned to a corner: the window reads from the
// right). A larger one is centred on the spine of the tree, the boxes of the Prophet, the
// companions and the compilers, and shows the top of the spine when the spine is taller than
// the view; without such nodes it keeps the canvas's right (starting) edge in view.
Viewport fitViewport(const IsnadTree& tree, const TreeLayout& layout, Point view);

}  // namespace nurvel::isnad
