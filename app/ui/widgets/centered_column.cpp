#include "ui/widgets/centered_column.h"

#include <algorithm>

namespace nurvel::ui {

CenteredColumn::CenteredColumn(int maxWidth) : maxWidth_(maxWidth) {
  set_has_window(false);
  set_hexpand(true);
  get_style_context()->add_class("centered-column");
}

void CenteredColumn::setMaxWidth(int w) {
  maxWidth_ = w;
  queue_resize();
}

Gtk::SizeRequestMode CenteredColumn::get_request_mode_vfunc() const {
  return Gtk::SIZE_REQUEST_HEIGHT_FOR_WIDTH;
}

void CenteredColumn::get_preferred_width_vfunc(int& minimum, int& natural) const {
  minimum = natural = 0;
  const Gtk::Widget* child = get_child();
  if (!child || !child->get_visible()) return;
  child->get_preferred_width(minimum, natural);
  minimum = std::min(minimum, maxWidth_);
  natural = std::max(minimum, std::min(natural, maxWidth_));
}

int CenteredColumn::childWidthFor(int width) const {
  // Capped by the maximum width, the child gets exactly that whatever it would like. Asking it
  // anyway lays out every label of a long list unwrapped (the natural width) on each resize.
  if (width >= maxWidth_) return maxWidth_;
  int cmin = 0, cnat = 0;
  get_child()->get_preferred_width(cmin, cnat);
  return std::max(std::min(cmin, maxWidth_), std::min(width, maxWidth_));
}

void CenteredColumn::get_preferred_height_for_width_vfunc(int width, int& minimum,
                                                          int& natural) const {
  minimum = natural = 0;
  const Gtk::Widget* child = get_child();
  if (!child || !child->get_visible()) return;
  child->get_preferred_height_for_width(childWidthFor(width), minimum, natural);
}

void CenteredColumn::get_preferred_height_vfunc(int& minimum, int& natural) const {
  // Asked without a width (a viewport asks this way first): the height at the widest the
  // column ever gives its child, without asking the child for its unwrapped natural width.
  get_preferred_height_for_width_vfunc(maxWidth_, minimum, natural);
}

void CenteredColumn::get_preferred_width_for_height_vfunc(int, int& minimum, int& natural) const {
  get_preferred_width_vfunc(minimum, natural);
}

void CenteredColumn::on_size_allocate(Gtk::Allocation& allocation) {
  set_allocation(allocation);
  Gtk::Widget* child = get_child();
  if (!child || !child->get_visible()) return;
  const int w = std::min(childWidthFor(allocation.get_width()), std::max(allocation.get_width(), 1));
  Gtk::Allocation a(allocation.get_x() + (allocation.get_width() - w) / 2, allocation.get_y(), w,
                    allocation.get_height());
  child->size_allocate(a);
}

}  // namespace nurvel::ui
