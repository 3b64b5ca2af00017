#pragma once
// A vertical list of hadith cards that builds its cards as they are needed. A hadith card is
// a few dozen widgets and a paragraph of Arabic in Amiri: sixty of them cost far more than one
// frame. The list therefore holds one light slot per card, sized from an estimate of the card's
// height; the slots in the visible part of the scroller get their real card at once (before
// the first frame), and the others are filled one per frame while the main loop is idle (a
// card's layout costs up to a frame's worth, so the frames in between stay short and typing
// stays responsive), or at once when scrolling comes near them. A list may also leave the
// cards out of view unbuilt until scrolling comes near them (the search results: most readers
// look at the first few, and each new query would otherwise pay for sixty cards). Replaced
// cards are hidden at once and destroyed the same way, a few at a time after the frame, since
// tearing sixty cards down costs about as much as building them; cards whose item stays in
// the new list (the same hadith for the next keystroke) are handed over instead.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include <gtkmm/box.h>
#include <gtkmm/scrolledwindow.h>
#include <sigc++/connection.h>

#include "data/models.h"

namespace nurvel::ui {

class LazyCardList : public Gtk::Box {
 public:
  // Makes the managed widget for item `index`.
  using Factory = std::function<Gtk::Widget*(std::size_t index)>;
  // Estimated height of item `index` at `width`.
  using Estimate = std::function<int(std::size_t index, int width)>;
  // What item `index` shows (a hadith id): a built widget of the previous list with the same
  // key is handed over to the new one and brought up to date by a Refresh.
  using Key = std::function<std::int64_t(std::size_t index)>;
  using Refresh = std::function<void(Gtk::Widget& widget, std::size_t index)>;

  explicit LazyCardList(int spacing = 12);
  ~LazyCardList() override;

  // The scroller that shows this list (which part of the list is visible).
  void attachScroller(Gtk::ScrolledWindow& scroller);

  // Replaces every item by `count` new ones.
  void reset(std::size_t count, Factory make, Estimate estimate);
  // The same, keeping the built widgets whose key comes back.
  void reset(std::size_t count, Factory make, Estimate estimate, Key key, Refresh refresh);
  // Adds items `size()` .. `size() + count - 1`, made by the factory given to reset().
  void append(std::size_t count);
  void clear();

  std::size_t size() const { return slots_.size(); }
  std::size_t builtCount() const { return built_; }
  bool complete() const { return built_ == slots_.size(); }
  // Builds every item now.
  void buildAll();
  // Whether items out of view are built while the main loop is idle (on by default; tests turn
  // it off to see what scrolling alone builds).
  void setBackgroundBuilding(bool on);
  // The item's widget, or nullptr while it is not built.
  Gtk::Widget* widgetAt(std::size_t index) const;

  // How far beyond the visible part items are built at once while scrolling, in pixels.
  static constexpr int kLookAhead = 600;
  // The same for the first frame of a new list: just past the visible part.
  static constexpr int kFirstFrameMargin = 80;

  // Replaced items not yet destroyed.
  std::size_t retiredCount() const;
  // Widgets kept from a previous list, waiting for their item to come into view.
  std::size_t spareCount() const { return spare_.size(); }
  // How many items took over a widget of the previous list.
  std::size_t reusedCount() const { return reused_; }
  // Nothing left to do in the background (building, if on, and tearing down).
  bool idle() const { return !background_.connected() && afterPaint_ == 0 && !visibleCheck_.connected(); }

 private:
  class Slot;
  void build(std::size_t index);
  void retireCurrent();
  void keepBuiltForReuse();
  void dropSpares();
  void buildVisible();
  void buildInitial(std::size_t from);
  void scheduleBackground();
  bool backgroundStep();
  void waitForNextFrame();
  void resumeAfterFrame();
  void scheduleVisibleCheck();

  Factory make_;
  Estimate estimate_;
  Key key_;
  Refresh refresh_;
  // Widgets of the previous list by key, out of any container, until they are placed again or
  // deleted.
  std::unordered_map<std::int64_t, Gtk::Widget*> spare_;
  std::vector<Gtk::Widget*> doomed_;
  std::size_t reused_ = 0;
  // The slots live in an inner box, so that a whole list can be taken out of view at once.
  Gtk::Box* items_ = nullptr;
  std::vector<Gtk::Box*> retired_;
  std::vector<Slot*> slots_;
  // Items near the view waiting to be built, one per frame.
  std::vector<std::size_t> nearby_;
  std::size_t built_ = 0;
  bool backgroundBuilding_ = true;
  Gtk::ScrolledWindow* scroller_ = nullptr;
  sigc::connection background_;
  sigc::connection visibleCheck_;
  sigc::connection scrolled_;
  gulong afterPaint_ = 0;
  GdkFrameClock* frameClock_ = nullptr;  // referenced while afterPaint_ is connected
  sigc::connection frameFallback_;
};

// The estimated height of a hadith card at `width`: header, book title, the sanad box when shown,
// the matn's wrapped lines at the reading size, and the badge line.
int estimateHadithCardHeight(const HadithRecord& record, double fontSize, bool sanadShown, int width);

}  // namespace nurvel::ui
