#pragma once
// The drawn isnad tree of one hadith: a toolbar with the legend of grade tiers and the three
// zoom buttons, a divider, and a canvas that the user pans by dragging and zooms with the
// wheel, a pinch or the buttons. Nodes of narrators are tappable and call the owner's
// narrator action with the narrator id. The view runs no query; it draws only the record.
//
// The arithmetic (sizes, places, limits, hit testing) is core/isnad_tree_geometry; this file
// paints it (IsnadTreePainter, usable on any cairo surface) and wires the gestures.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include <cairomm/context.h>
#include <cairomm/surface.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/gesturezoom.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/listbox.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/separator.h>
#include <gtkmm/togglebutton.h>
#include <gtkmm/tooltip.h>
#include <pangomm/context.h>
#include <pangomm/layout.h>

#include "core/app_settings.h"
#include "core/isnad_tree_geometry.h"
#include "core/theme.h"
#include "data/models.h"
#include "ui/settings_watch.h"
#include "ui/widgets/wrap_row.h"

namespace nurvel::ui {

// "tier-prophet", ..., "tier-weak", or "tier-other" for any undetermined tier.
std::string tierCssClass(const std::string& tier);

// The colours a tree is painted with, by scheme role.
struct IsnadTreeColors {
  std::uint32_t outline = 0;    // edges and arrowheads
  std::uint32_t surface = 0;    // node fill, label plates
  std::uint32_t onSurface = 0;  // texts
  std::uint32_t raised = 0;     // canvas background (at 0.25)
  std::uint32_t primary = 0;    // hover feedback
  static IsnadTreeColors fromScheme(const ColorScheme& scheme);
};

// Paints a tree onto any cairo context: the canvas background over the whole viewport, then
// all edges in one pass (curves, arrowheads, label plates and labels), then the node boxes in
// node order. Text layouts are made once per node and per edge label and kept until the next
// tree; what lies outside the viewport is not painted.
//
// Panning repaints the same picture at another offset, so by default the painted content is
// kept in tiles of 256 x 256 pixels at the current scale: a frame draws the background and
// copies the tiles in view, painting only those it has not painted before. The tiles are
// dropped when the scale, the colours or the tree change. Hover and press feedback is
// painted over the tiles.
class IsnadTreePainter {
 public:
  static constexpr int kTileSize = 256;
  static constexpr std::size_t kMaxTiles = 160;  // about 40 MB of pixels at most

  IsnadTreePainter();
  ~IsnadTreePainter();
  IsnadTreePainter(const IsnadTreePainter&) = delete;
  IsnadTreePainter& operator=(const IsnadTreePainter&) = delete;

  // Recomputes the canvas size and the position table, and drops the text layouts and tiles.
  void setTree(const IsnadTree& tree);
  const IsnadTree& tree() const { return tree_; }
  const isnad::TreeLayout& layout() const { return layout_; }

  // Tiles on (the default) or every frame painted from scratch.
  void setTileCache(bool on);
  bool tileCache() const { return tiling_; }

  // While a wheel or pinch zoom is under way the scale changes every frame, and painting new
  // tiles every frame would be slow. Meanwhile a frame shows a small picture of the whole
  // canvas scaled to the current zoom, with the tiles of the last sharp scale over it; the
  // owner turns this off when the gesture pauses, and the next frame is sharp again.
  void setZooming(bool on) { zooming_ = on; }
  bool zooming() const { return zooming_; }

  struct Feedback {
    std::optional<std::size_t> hovered;  // a tappable node under the pointer
    std::optional<std::size_t> pressed;  // a tappable node being pressed
  };
  void paint(const Cairo::RefPtr<Cairo::Context>& cr, double viewWidth, double viewHeight,
             const isnad::Viewport& viewport, const IsnadTreeColors& colors, Feedback feedback = {});

  // What the last paint drew (after culling), for tests and the benchmark. With tiles, the
  // counts add up what the newly painted tiles drew.
  struct Stats {
    std::size_t edges = 0;
    std::size_t labels = 0;
    std::size_t nodes = 0;
    std::size_t openMarks = 0;
    std::size_t tilesPainted = 0;
    std::size_t tilesCopied = 0;
    bool overview = false;  // the frame showed the zooming picture
  };
  const Stats& lastStats() const { return stats_; }

  // The laid-out node label (two lines at most, ellipsized), for tests.
  Glib::RefPtr<Pango::Layout> nodeLabelLayout(std::size_t index);

 private:
  struct Text {
    Glib::RefPtr<Pango::Layout> layout;
    double w = 0, h = 0;
  };
  // Node labels are made per node; badge texts and edge labels are few distinct words, so
  // they are made once per word.
  const Text& nodeLabel(std::size_t node);
  const Text& badgeText(const std::string& tier);
  const Text& edgeLabel(std::size_t edge);
  Text makeText(const std::string& text, double size, bool bold, bool label);
  // Where the parts of a node box go.
  struct NodeParts {
    isnad::Rect badge;
    isnad::Point labelOrigin, badgeTextOrigin, markOrigin;
  };
  NodeParts nodeParts(std::size_t node);
  // Edges and nodes that meet `visible` (canvas coordinates), onto a context that already
  // maps canvas coordinates.
  void paintContent(const Cairo::RefPtr<Cairo::Context>& cr, const isnad::Rect& visible, const IsnadTreeColors& colors);
  void paintEdges(const Cairo::RefPtr<Cairo::Context>& cr, const isnad::Rect& visible, const IsnadTreeColors& colors);
  void paintNode(const Cairo::RefPtr<Cairo::Context>& cr, std::size_t index, const IsnadTreeColors& colors,
                 bool hovered, bool pressed);
  // The same as paintNode for each node in turn, with each kind of part painted for all the
  // nodes at once; only for boxes that do not overlap.
  void paintNodesTogether(const Cairo::RefPtr<Cairo::Context>& cr, const std::vector<std::size_t>& nodes,
                          const IsnadTreeColors& colors);
  void paintTiles(const Cairo::RefPtr<Cairo::Context>& cr, double viewWidth, double viewHeight,
                  const isnad::Viewport& viewport, const IsnadTreeColors& colors);
  void paintWhileZooming(const Cairo::RefPtr<Cairo::Context>& cr, double viewWidth, double viewHeight,
                         const isnad::Viewport& viewport, const IsnadTreeColors& colors);

  IsnadTree tree_;
  isnad::TreeLayout layout_;
  isnad::Rect contentBounds_;  // canvas area anything is painted in
  std::vector<std::optional<isnad::EdgeShape>> edgeShapes_;
  Glib::RefPtr<Pango::Context> pango_;
  std::vector<std::unique_ptr<Text>> nodeLabels_;
  std::unordered_map<std::string, std::unique_ptr<Text>> badgeTexts_;
  std::unordered_map<std::string, std::unique_ptr<Text>> edgeTexts_;
  std::vector<const Text*> edgeLabels_;
  bool boxesOverlap_ = false;
  Stats stats_;

  bool tiling_ = true;
  bool zooming_ = false;
  // The small picture of the whole canvas shown while zooming, and its scale.
  Cairo::RefPtr<Cairo::ImageSurface> overview_;
  double overviewScale_ = 0;
  std::uint64_t overviewColors_ = 0;
  double tileScale_ = 0;
  double tileDeviceScale_ = 1;
  std::uint64_t tileColors_ = 0;
  std::unordered_map<std::int64_t, Cairo::RefPtr<Cairo::ImageSurface>> tiles_;
};

// One entry of the legend: a 10 x 10 dot in the tier colour, a gap of 4, the tier's label.
class IsnadLegendItem : public Gtk::Box {
 public:
  explicit IsnadLegendItem(const std::string& tier);
  const std::string& tier() const { return tier_; }
  Gtk::Label& label() { return label_; }

 private:
  std::string tier_;
  Gtk::DrawingArea dot_;
  Gtk::Label label_;
};

class IsnadTreeView : public Gtk::Box {
 public:
  using NarratorAction = std::function<void(std::int64_t)>;

  // The tiers of the legend, in reading order (the undetermined tier has no entry).
  static const std::vector<std::string>& legendTiers();

  explicit IsnadTreeView(AppSettings& settings, NarratorAction onNarrator = {});
  ~IsnadTreeView() override;

  // Shows `tree`. A tree of another hadith than the one shown resets pan and zoom; a new
  // record of the same hadith keeps them.
  void setTree(const IsnadTree& tree);
  // Forgets the tree (the owner shows something else in its place): the next tree starts
  // with no pan and no zoom, whatever its hadith.
  void clearTree();
  const std::optional<IsnadTree>& tree() const { return tree_; }
  void setNarratorAction(NarratorAction onNarrator) { onNarrator_ = std::move(onNarrator); }

  // The zoom buttons zoom about the middle of the view; reset fits the tree again.
  void zoomBy(double factor);
  void resetZoom();
  // Fits the tree to the view now (isnad::fitViewport); done by itself when a tree of another
  // hadith comes and while the view changes size before the reader has panned or zoomed.
  void fitToView();
  // The full name shown in a node's tooltip (the node draws the short one); the owner looks
  // it up, the view runs no query.
  using NameLookup = std::function<std::optional<std::string>(std::int64_t nid)>;
  void setNameLookup(NameLookup lookup) { nameLookup_ = std::move(lookup); }
  const isnad::Viewport& viewport() const { return viewport_; }

  Gtk::Button& zoomInButton() { return zoomIn_; }
  Gtk::Button& zoomOutButton() { return zoomOut_; }
  Gtk::Button& resetButton() { return reset_; }
  WrapRow& legend() { return legend_; }
  Gtk::DrawingArea& canvas() { return canvas_; }
  IsnadTreePainter& painter() { return painter_; }
  // The chain as a list under the drawing, for the keyboard and screen readers: one row per
  // node from the compiler down (by level, then from the start side); Enter on a narrator's row
  // opens him as a tap on his node does. The toggle above it shows and hides it.
  Gtk::ToggleButton& chainToggle() { return chainToggle_; }
  Gtk::ListBox& chainList() { return chainList_; }
  // The node each row of the chain list stands for.
  const std::vector<std::size_t>& chainOrder() const { return chainOrder_; }

  // Where the centre of node `index` shows now, in the canvas widget's coordinates.
  isnad::Point nodeCenterOnScreen(std::size_t index) const;

 private:
  bool onDraw(const Cairo::RefPtr<Cairo::Context>& cr);
  bool onPress(GdkEventButton* event);
  bool onRelease(GdkEventButton* event);
  bool onMotion(GdkEventMotion* event);
  bool onScroll(GdkEventScroll* event);
  bool onLeave(GdkEventCrossing* event);
  void onPinchBegin(GdkEventSequence* sequence);
  void onPinchScale(double scale);
  std::optional<std::size_t> tappableNodeAt(double x, double y) const;
  isnad::Point canvasSize() const { return {painter_.layout().width, painter_.layout().height}; }
  isnad::Point viewSize() const;
  void setHovered(std::optional<std::size_t> node);
  // A wheel or pinch step: quick frames now, a sharp one once the gesture pauses.
  void zoomGestureStep();
  void rebuildChainList();

  bool onQueryTooltip(int x, int y, bool keyboard, const Glib::RefPtr<Gtk::Tooltip>& tooltip);

  AppSettings& settings_;
  NarratorAction onNarrator_;
  NameLookup nameLookup_;
  bool fitPending_ = true;
  bool userMoved_ = false;
  std::optional<IsnadTree> tree_;
  IsnadTreePainter painter_;
  isnad::Viewport viewport_;

  // Pointer state: a press on a tappable node becomes a tap unless the pointer moves beyond
  // the drag threshold, in which case it pans.
  bool buttonDown_ = false;
  bool dragging_ = false;
  double pressX_ = 0, pressY_ = 0;
  isnad::Viewport pressViewport_;
  std::optional<std::size_t> pressedNode_;
  std::optional<std::size_t> hoveredNode_;
  double pinchStartScale_ = 1;
  isnad::Point pinchCanvasPoint_;

  Gtk::Box toolbar_;
  WrapRow legend_;
  Gtk::Button zoomOut_, reset_, zoomIn_;
  Gtk::DrawingArea zoomOutIcon_, resetIcon_, zoomInIcon_;  // drawn: a magnifier with - / +, a focus frame
  Gtk::Separator divider_;
  Gtk::DrawingArea canvas_;
  // A toggle and the list rather than a GtkExpander, whose title GTK 3 puts on the left of a
  // right-to-left window.
  Gtk::Box chainBox_{Gtk::ORIENTATION_VERTICAL};
  Gtk::ToggleButton chainToggle_;
  Gtk::Box chainToggleBox_{Gtk::ORIENTATION_HORIZONTAL, 6};
  Gtk::Image chainArrow_;
  Gtk::Label chainTitle_;
  Gtk::ScrolledWindow chainScroller_;
  Gtk::ListBox chainList_;
  std::vector<std::size_t> chainOrder_;
  Glib::RefPtr<Gtk::GestureZoom> pinch_;
  sigc::connection sharpen_;
  SettingsWatch watch_;
};

}  // namespace nurvel::ui
