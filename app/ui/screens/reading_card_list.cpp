#include "ui/screens/reading_card_list.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include <glibmm/main.h>
#include <gtkmm/adjustment.h>

#include "core/utf8.h"

namespace nurvel::ui {
namespace {

// Building time per frame for the cards out of view (at least one card per frame).
constexpr int kBuildSliceMicros = 3000;

}  // namespace

// One item's place in the list: empty and as tall as the estimate until its widget is made.
class LazyCardList::Slot : public Gtk::Box {
 public:
  Slot(LazyCardList& owner, std::size_t index) : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), owner_(owner), index_(index) {}

  bool filled() const { return child_ != nullptr; }
  Gtk::Widget* child() const { return child_; }
  // Takes the child out for another slot. gtkmm keeps a managed widget alive when it leaves its
  // container: from here it is the caller's, to place again or to delete. (A reference of our
  // own on top of gtkmm's was once dropped here alone, and every replaced card lived on.)
  Gtk::Widget* release() {
    Gtk::Widget* child = child_;
    if (!child) return nullptr;
    remove(*child);
    child_ = nullptr;
    return child;
  }
  void fill(Gtk::Widget& child) {
    child_ = &child;
    pack_start(child, Gtk::PACK_SHRINK);
    child.show();
    queue_resize();
  }

 protected:
  Gtk::SizeRequestMode get_request_mode_vfunc() const override { return Gtk::SIZE_REQUEST_HEIGHT_FOR_WIDTH; }
  void get_preferred_width_vfunc(int& minimum, int& natural) const override {
    if (child_) return Gtk::Box::get_preferred_width_vfunc(minimum, natural);
    minimum = natural = 0;
  }
  void get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const override {
    if (child_) return Gtk::Box::get_preferred_height_for_width_vfunc(width, minimum, natural);
    minimum = natural = owner_.estimate_ ? owner_.estimate_(index_, width) : 0;
  }
  void get_preferred_height_vfunc(int& minimum, int& natural) const override {
    if (child_) return Gtk::Box::get_preferred_height_vfunc(minimum, natural);
    get_preferred_height_for_width_vfunc(700, minimum, natural);
  }

 private:
  LazyCardList& owner_;
  std::size_t index_;
  Gtk::Widget* child_ = nullptr;
};

LazyCardList::LazyCardList(int spacing) : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0) {
  items_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, spacing);
  pack_start(*items_, Gtk::PACK_SHRINK);
  items_->show();
  // Once the slots have their places, the visible ones must hold their cards.
  signal_size_allocate().connect([this](Gtk::Allocation&) { scheduleVisibleCheck(); });
}

LazyCardList::~LazyCardList() {
  for (auto& [key, widget] : spare_) doomed_.push_back(widget);
  spare_.clear();
  for (Gtk::Widget* w : doomed_) delete w;
  if (afterPaint_ != 0) {
    g_signal_handler_disconnect(frameClock_, afterPaint_);
    g_object_unref(frameClock_);
  }
  frameFallback_.disconnect();
  background_.disconnect();
  visibleCheck_.disconnect();
  scrolled_.disconnect();
}

void LazyCardList::attachScroller(Gtk::ScrolledWindow& scroller) {
  scroller_ = &scroller;
  scrolled_.disconnect();
  // Built in the handler itself, so the frame that shows the new position shows the cards.
  scrolled_ = scroller.get_vadjustment()->signal_value_changed().connect([this]() { buildVisible(); });
}

void LazyCardList::clear() {
  visibleCheck_.disconnect();
  dropSpares();
  key_ = nullptr;
  refresh_ = nullptr;
  if (!slots_.empty()) retireCurrent();
  slots_.clear();
  nearby_.clear();
  built_ = 0;
  background_.disconnect();
  scheduleBackground();
}

void LazyCardList::retireCurrent() {
  // Hiding only unmaps: the cards stay realized and are destroyed later, off the frame that
  // shows the new list.
  items_->hide();
  retired_.push_back(items_);
  const int spacing = items_->get_spacing();
  items_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, spacing);
  pack_start(*items_, Gtk::PACK_SHRINK);
  reorder_child(*items_, 0);
  items_->show();
}

std::size_t LazyCardList::retiredCount() const {
  std::size_t n = 0;
  for (Gtk::Box* box : retired_) n += const_cast<Gtk::Box*>(box)->get_children().size();
  return n;
}

void LazyCardList::reset(std::size_t count, Factory make, Estimate estimate) {
  clear();
  make_ = std::move(make);
  estimate_ = std::move(estimate);
  append(count);
}

void LazyCardList::reset(std::size_t count, Factory make, Estimate estimate, Key key, Refresh refresh) {
  keepBuiltForReuse();
  visibleCheck_.disconnect();
  if (!slots_.empty()) retireCurrent();
  slots_.clear();
  nearby_.clear();
  built_ = 0;
  background_.disconnect();
  make_ = std::move(make);
  estimate_ = std::move(estimate);
  key_ = std::move(key);
  refresh_ = std::move(refresh);
  // Spares whose item is gone for good are destroyed in the background.
  std::unordered_map<std::int64_t, bool> wanted;
  for (std::size_t i = 0; i < count; ++i) wanted.emplace(key_(i), true);
  for (auto it = spare_.begin(); it != spare_.end();) {
    if (wanted.count(it->first)) {
      ++it;
      continue;
    }
    doomed_.push_back(it->second);
    it = spare_.erase(it);
  }
  append(count);
}

void LazyCardList::keepBuiltForReuse() {
  if (!key_) return;
  for (std::size_t i = 0; i < slots_.size(); ++i) {
    if (!slots_[i]->filled()) continue;
    const std::int64_t k = key_(i);
    if (spare_.count(k)) continue;  // the same key twice: the second one is torn down with its list
    spare_.emplace(k, slots_[i]->release());
  }
}

void LazyCardList::dropSpares() {
  for (auto& [key, widget] : spare_) doomed_.push_back(widget);
  spare_.clear();
}

void LazyCardList::append(std::size_t count) {
  const std::size_t from = slots_.size();
  for (std::size_t i = 0; i < count; ++i) {
    auto* slot = Gtk::make_managed<Slot>(*this, from + i);
    slots_.push_back(slot);
    items_->pack_start(*slot, Gtk::PACK_SHRINK);
    slot->show();
  }
  buildInitial(from);
  scheduleBackground();
}

Gtk::Widget* LazyCardList::widgetAt(std::size_t index) const {
  return index < slots_.size() ? slots_[index]->child() : nullptr;
}

void LazyCardList::build(std::size_t index) {
  Slot* slot = slots_[index];
  if (slot->filled() || !make_) return;
  if (key_ && !spare_.empty()) {
    auto it = spare_.find(key_(index));
    if (it != spare_.end()) {
      Gtk::Widget* w = it->second;
      spare_.erase(it);
      if (refresh_) refresh_(*w, index);
      slot->fill(*w);
      ++built_;
      ++reused_;
      return;
    }
  }
  if (Gtk::Widget* w = make_(index)) slot->fill(*w);
  ++built_;
}

void LazyCardList::buildAll() {
  for (std::size_t i = 0; i < slots_.size(); ++i) build(i);
  background_.disconnect();
}

void LazyCardList::buildInitial(std::size_t from) {
  // Before the slots have been placed, the estimates say which ones the first frame shows:
  // the new items from the top of the visible part (or from the first new one) downwards.
  int budget = kFirstFrameMargin;
  int top = 0;
  int width = 700;
  if (scroller_) {
    auto adj = scroller_->get_vadjustment();
    budget += static_cast<int>(adj->get_page_size() > 0 ? adj->get_page_size() : 1000);
    top = static_cast<int>(adj->get_value());
    if (get_allocated_width() > 1) width = get_allocated_width();
  } else {
    budget += 1000;
  }
  int y = 0;
  for (std::size_t i = 0; i < slots_.size(); ++i) {
    const int h = slots_[i]->filled() ? slots_[i]->get_allocated_height() : (estimate_ ? estimate_(i, width) : 0);
    if (i >= from && y + h >= top) {
      build(i);
      if (y + h > top + budget) break;
    }
    y += h + items_->get_spacing();
  }
}

void LazyCardList::setBackgroundBuilding(bool on) {
  backgroundBuilding_ = on;
  background_.disconnect();
  scheduleBackground();
}

void LazyCardList::buildVisible() {
  if (!scroller_ || complete()) return;
  auto adj = scroller_->get_vadjustment();
  const double viewTop = adj->get_value();
  const double viewBottom = viewTop + adj->get_page_size();
  const double top = viewTop - kLookAhead / 2.0;
  const double bottom = viewBottom + kLookAhead;
  bool queued = false;
  for (std::size_t i = 0; i < slots_.size(); ++i) {
    Slot* slot = slots_[i];
    if (slot->filled()) continue;
    const Gtk::Allocation a = slot->get_allocation();
    if (a.get_height() <= 1 && a.get_y() <= 0) continue;  // not placed yet
    // Slots are placed in the viewport's coordinates, which is what the adjustment counts in.
    if (a.get_y() + a.get_height() < top || a.get_y() > bottom) continue;
    if (a.get_y() + a.get_height() >= viewTop && a.get_y() <= viewBottom) {
      build(i);  // in view: before the frame that shows it
    } else if (std::find(nearby_.begin(), nearby_.end(), i) == nearby_.end()) {
      // Near the view: one per frame, so that no frame waits for several cards.
      nearby_.push_back(i);
      queued = true;
    }
  }
  if (queued) scheduleBackground();
}

void LazyCardList::scheduleVisibleCheck() {
  if (visibleCheck_.connected() || complete()) return;
  // Before the next frame is drawn (redraws run at a lower priority than this).
  visibleCheck_ = Glib::signal_idle().connect(
      [this]() {
        buildVisible();
        return false;
      },
      Glib::PRIORITY_HIGH_IDLE);
}

void LazyCardList::scheduleBackground() {
  if (background_.connected() || afterPaint_ != 0) return;
  if ((complete() || !backgroundBuilding_) && nearby_.empty() && retired_.empty() && doomed_.empty()) return;
  // After the frame (drawing runs at a higher priority), in slices short enough to keep
  // typing and scrolling responsive.
  background_ = Glib::signal_idle().connect([this]() { return backgroundStep(); }, Glib::PRIORITY_DEFAULT_IDLE);
}

bool LazyCardList::backgroundStep() {
  using Clock = std::chrono::steady_clock;
  const auto until = Clock::now() + std::chrono::milliseconds(6);
  // New cards first: they are what the reader waits for. A couple per frame at most: their
  // layout, in the frame that follows, costs several times their building.
  bool builtOne = false;
  while (!builtOne && !nearby_.empty()) {
    const std::size_t i = nearby_.front();
    nearby_.erase(nearby_.begin());
    if (i < slots_.size() && !slots_[i]->filled()) {
      build(i);
      builtOne = true;
    }
  }
  const auto buildUntil = Clock::now() + std::chrono::microseconds(kBuildSliceMicros);
  for (std::size_t i = 0; backgroundBuilding_ && i < slots_.size() && (!builtOne || Clock::now() < buildUntil); ++i) {
    if (slots_[i]->filled()) continue;
    build(i);
    builtOne = true;
  }
  while (!doomed_.empty() && Clock::now() < until) {
    Gtk::Widget* w = doomed_.back();
    doomed_.pop_back();
    delete w;  // out of any container: deleting it is what frees it
  }
  while (!retired_.empty() && Clock::now() < until) {
    Gtk::Box* box = retired_.front();
    auto children = box->get_children();
    if (children.empty()) {
      retired_.erase(retired_.begin());
      delete box;  // a managed child: deleting it also takes it out of the list
      continue;
    }
    // One slot at a time, from the end (the cheapest place to take a child out of a box).
    delete children.back();
  }
  const bool more =
      (backgroundBuilding_ && !complete()) || !nearby_.empty() || !retired_.empty() || !doomed_.empty();
  if (more && builtOne && get_mapped()) {
    waitForNextFrame();
    return false;
  }
  return more;
}

void LazyCardList::waitForNextFrame() {
  GdkFrameClock* clock = gtk_widget_get_frame_clock(GTK_WIDGET(gobj()));
  if (!clock) {
    scheduleBackground();
    return;
  }
  frameClock_ = GDK_FRAME_CLOCK(g_object_ref(clock));
  afterPaint_ = g_signal_connect_swapped(clock, "after-paint",
                                         G_CALLBACK(+[](LazyCardList* self) { self->resumeAfterFrame(); }), this);
  // Should no frame come (nothing left to redraw), go on anyway.
  frameFallback_ = Glib::signal_timeout().connect(
      [this]() {
        resumeAfterFrame();
        return false;
      },
      100);
}

void LazyCardList::resumeAfterFrame() {
  if (afterPaint_ != 0) {
    g_signal_handler_disconnect(frameClock_, afterPaint_);
    g_object_unref(frameClock_);
    afterPaint_ = 0;
    frameClock_ = nullptr;
  }
  frameFallback_.disconnect();
  scheduleBackground();
}

int estimateHadithCardHeight(const HadithRecord& record, double fontSize, bool sanadShown, int width) {
  // Visible letters only: diacritics take no width of their own.
  auto letters = [](const std::string& s) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < s.size();) {
      const auto [cp, length] = decodeUtf8(s, i);
      const bool mark = (cp >= 0x64B && cp <= 0x65F) || cp == 0x670 || (cp >= 0x6D6 && cp <= 0x6ED);
      if (!mark) ++n;
      i += length;
    }
    return n;
  };
  const int inner = std::max(120, width - 2 * 17);
  auto lines = [&](const std::string& text, double size) {
    const double perLine = std::max(8.0, inner / (size * 0.42));
    return std::max(1.0, std::ceil(letters(text) / perLine));
  };
  double h = 2 * 17;             // padding and border
  h += 34 + 10;                  // header line
  h += 24 + 10;                  // book title
  if (sanadShown && !record.sanadAr.empty()) {
    const double size = std::clamp(fontSize - 3, 14.0, 28.0);
    h += lines(record.sanadAr, size) * size * 1.75 + 20 + 10;
  }
  h += lines(record.matnAr, fontSize) * fontSize * 1.9;
  if (record.primaryCompanionNameAr || record.sourceCitationAr) h += 10 + 30;
  return static_cast<int>(h);
}

}  // namespace nurvel::ui
