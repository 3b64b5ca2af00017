/*
 * Chip is a button without relief holding an optional icon, a check image and a label; its kind
 * picks a CSS class and, for choice and filter chips, a checkable accessible. setSelected keeps
 * the "selected" class, the CHECKED state flag, the check image and the screen reader's state in
 * step. ChipWrap is a flow box that selects nothing and whose cells take no focus, so keyboard
 * focus lands on the chips themselves.
 */
#include "ui/widgets/chips.h"

#include <atkmm/object.h>
#include <gtkmm/flowboxchild.h>

#include "ui/widgets/accessible.h"

namespace nurvel::ui {

Chip::Chip(Kind kind, const Glib::ustring& label, const std::string& iconName)
    : kind_(kind), box_(Gtk::ORIENTATION_HORIZONTAL, 6), label_(label) {
  auto ctx = get_style_context();
  ctx->add_class("chip");
  ctx->add_class(kind == Kind::choice   ? "choice-chip"
                 : kind == Kind::filter ? "filter-chip"
                                        : "action-chip");
  set_relief(Gtk::RELIEF_NONE);
  set_focus_on_click(false);
  if (!iconName.empty()) {
    icon_.set_from_icon_name(iconName, Gtk::ICON_SIZE_BUTTON);
    icon_.set_pixel_size(16);
    box_.pack_start(icon_, Gtk::PACK_SHRINK);
  }
  check_.set_from_icon_name("object-select-symbolic", Gtk::ICON_SIZE_BUTTON);
  check_.set_pixel_size(16);
  // Keeps show_all at the end of the constructor from showing the check; only setSelected shows
  // it.
  check_.set_no_show_all(true);
  box_.pack_start(check_, Gtk::PACK_SHRINK);
  label_.get_style_context()->add_class("chip-label");
  box_.pack_start(label_, Gtk::PACK_SHRINK);
  add(box_);
  show_all();
}

// Releases the accessible made by get_accessible_vfunc; it is null for action chips, and
// releaseAccessible then returns at once.
Chip::~Chip() { releaseAccessible(accessible_); }

Glib::RefPtr<Atk::Object> Chip::get_accessible_vfunc() {
  // Action chips keep the plain button accessible; the other kinds make the checkable one once and
  // reuse it.
  if (kind_ == Kind::action) return Gtk::Button::get_accessible_vfunc();
  if (!accessible_) accessible_ = createCheckableButtonAccessible(GTK_WIDGET(gobj()));
  // Glib::wrap with true adds a reference for the returned RefPtr, so accessible_ keeps its own
  // until the destructor releases it.
  return Glib::wrap(accessible_, true);
}

void Chip::setSelected(bool selected) {
  // Announced only on a real change, so setting the same state again sends no event; the class and
  // flag are still set each time.
  const bool changed = selected != selected_;
  selected_ = selected;
  auto ctx = get_style_context();
  if (selected) {
    ctx->add_class("selected");
    // false adds CHECKED to the existing flags instead of replacing them.
    set_state_flags(Gtk::STATE_FLAG_CHECKED, false);
  } else {
    ctx->remove_class("selected");
    unset_state_flags(Gtk::STATE_FLAG_CHECKED);
  }
  // The check mark shows only on selected filter chips.
  check_.set_visible(selected && kind_ == Kind::filter);
  if (changed && kind_ != Kind::action) notifyChecked(*this, selected);
}

ChipWrap::ChipWrap(int spacing) {
  set_selection_mode(Gtk::SELECTION_NONE);
  set_homogeneous(false);
  set_column_spacing(spacing);
  set_row_spacing(spacing);
  set_max_children_per_line(100);
  set_valign(Gtk::ALIGN_START);
  get_style_context()->add_class("chip-wrap");
}

Gtk::Widget& ChipWrap::append(Gtk::Widget& child) {
  insert(child, -1);
  // insert wraps the chip in a FlowBoxChild cell; the cell is made unfocusable and shown along
  // with the chip.
  if (auto* cell = dynamic_cast<Gtk::FlowBoxChild*>(child.get_parent())) {
    cell->set_can_focus(false);
    cell->show();
  }
  child.show();
  return child;
}

void ChipWrap::clear() {
  // The cells are the flow box's own; destroying one destroys the managed chip inside it
  // (a plain remove() would keep both alive).
  for (Gtk::Widget* c : get_children()) gtk_widget_destroy(c->gobj());
}

}  // namespace nurvel::ui
