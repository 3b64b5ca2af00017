/*
 * Lays children out line by line at their natural widths, starting a new line when the next child
 * would pass the row's width. A height for a given width comes from running the same layout
 * without allocating. children_ keeps the add order and is the one list that on_add, on_remove,
 * forall and layout all use. Only visible children take space.
 */
#include "ui/widgets/wrap_row.h"

#include <algorithm>

namespace nurvel::ui {

WrapRow::WrapRow(int spacing, int runSpacing)
    : Glib::ObjectBase("NurvelWrapRow"), spacing_(spacing), runSpacing_(runSpacing) {
  set_has_window(false);
  set_redraw_on_allocate(false);
}

WrapRow::~WrapRow() {
  // Usually the toolkit has removed the children already (destroying a container removes its
  // children); when the row goes first, let them go (managed ones are then destroyed).
  const auto children = std::move(children_);
  // children_ is emptied before any child is unparented, so the member never lists a widget the
  // row has let go.
  children_.clear();
  for (Gtk::Widget* c : children) c->unparent();
}

Gtk::Widget& WrapRow::append(Gtk::Widget& child) {
  // add() reaches on_add, which records the child in children_ and parents it.
  add(child);
  child.show();
  return child;
}

void WrapRow::clear() {
  while (!children_.empty()) remove(*children_.back());
}

void WrapRow::setSpacing(int spacing, int runSpacing) {
  spacing_ = spacing;
  runSpacing_ = runSpacing;
  queue_resize();
}

Gtk::SizeRequestMode WrapRow::get_request_mode_vfunc() const { return Gtk::SIZE_REQUEST_HEIGHT_FOR_WIDTH; }

void WrapRow::get_preferred_width_vfunc(int& minimum, int& natural) const {
  // At least the widest child; at best all of them on one line.
  minimum = natural = 0;
  bool first = true;
  for (Gtk::Widget* c : children_) {
    if (!c->get_visible()) continue;
    int cm = 0, cn = 0;
    c->get_preferred_width(cm, cn);
    minimum = std::max(minimum, cm);
    // Children with natural widths 40 and 60 and a spacing of 8 give a natural width of 108, all
    // on one line.
    natural += cn + (first ? 0 : spacing_);
    first = false;
  }
}

void WrapRow::get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const {
  minimum = natural = layout(width, false, nullptr);
}

void WrapRow::get_preferred_height_vfunc(int& minimum, int& natural) const {
  int mw = 0, nw = 0;
  get_preferred_width_vfunc(mw, nw);
  // With no width given, the height is taken at the natural width.
  get_preferred_height_for_width_vfunc(nw, minimum, natural);
}

void WrapRow::get_preferred_width_for_height_vfunc(int, int& minimum, int& natural) const {
  get_preferred_width_vfunc(minimum, natural);
}

int WrapRow::layout(int width, bool allocate, const Gtk::Allocation* origin) const {
  const bool rtl = get_direction() == Gtk::TEXT_DIR_RTL;
  struct Item {
    Gtk::Widget* w;
    int width, height;
  };
  std::vector<Item> line;
  int y = 0, lineWidth = 0, total = 0;
  // A line is as tall as its tallest child, and shorter children are centred in it. total leaves
  // out the runSpacing after the last line.
  auto flush = [&]() {
    if (line.empty()) return;
    int lineHeight = 0;
    for (const auto& it : line) lineHeight = std::max(lineHeight, it.height);
    if (allocate) {
      int x = 0;
      for (const auto& it : line) {
        Gtk::Allocation a;
        // In right-to-left text, x is measured from the right edge.
        a.set_x(origin->get_x() + (rtl ? origin->get_width() - x - it.width : x));
        a.set_y(origin->get_y() + y + (lineHeight - it.height) / 2);
        a.set_width(it.width);
        a.set_height(it.height);
        it.w->size_allocate(a);
        x += it.width + spacing_;
      }
    }
    total = y + lineHeight;
    y += lineHeight + runSpacing_;
    line.clear();
    lineWidth = 0;
  };
  for (Gtk::Widget* c : children_) {
    if (!c->get_visible()) continue;
    int mw = 0, nw = 0;
    c->get_preferred_width(mw, nw);
    // A child never gets less than its minimum, so with mw 250 and a row 200 wide it gets 250 and
    // overflows.
    const int w = std::min(nw, std::max(width, mw));  // a child wider than the row gets the row
    int mh = 0, nh = 0;
    c->get_preferred_height_for_width(w, mh, nh);
    // A line's first child is never moved on, so an overwide child sits alone. With width 100 and
    // spacing 8, widths 40 and 50 share a line (98), and 30 starts a new one (136 > 100).
    if (!line.empty() && lineWidth + spacing_ + w > width) flush();
    lineWidth += (line.empty() ? 0 : spacing_) + w;
    line.push_back({c, w, nh});
  }
  flush();
  return total;
}

void WrapRow::on_size_allocate(Gtk::Allocation& allocation) {
  set_allocation(allocation);
  layout(allocation.get_width(), true, &allocation);
}

void WrapRow::on_add(Gtk::Widget* child) {
  children_.push_back(child);
  child->set_parent(*this);
  queue_resize();
}

void WrapRow::on_remove(Gtk::Widget* child) {
  auto it = std::find(children_.begin(), children_.end(), child);
  if (it == children_.end()) return;
  const bool visible = child->get_visible();
  children_.erase(it);
  child->unparent();
  // A hidden child took no space, so removing it needs no new layout.
  if (visible) queue_resize();
}

void WrapRow::forall_vfunc(gboolean, GtkCallback callback, gpointer callbackData) {
  // A copy: the callback may remove the child it is given.
  const auto children = children_;
  for (Gtk::Widget* c : children) callback(c->gobj(), callbackData);
}

GType WrapRow::child_type_vfunc() const { return Gtk::Widget::get_type(); }

}  // namespace nurvel::ui
