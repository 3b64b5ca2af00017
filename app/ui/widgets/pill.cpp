/*
 * Builds the pill as a horizontal box, 5 apart, holding an optional named icon at the given pixel
 * size and a wrapping, start-aligned label, both packed at their natural size.
 */
#include "ui/widgets/pill.h"

namespace nurvel::ui {

Pill::Pill(const Glib::ustring& text, const std::string& iconName, int iconSize)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 5), label_(text) {
  get_style_context()->add_class("pill");
  set_halign(Gtk::ALIGN_START);
  set_valign(Gtk::ALIGN_CENTER);
  // With an empty icon name the image is never packed, so only the label shows.
  if (!iconName.empty()) {
    icon_.set_from_icon_name(iconName, Gtk::ICON_SIZE_BUTTON);
    icon_.set_pixel_size(iconSize);
    icon_.get_style_context()->add_class("pill-icon");
    pack_start(icon_, Gtk::PACK_SHRINK);
  }
  label_.get_style_context()->add_class("pill-label");
  label_.set_line_wrap(true);
  label_.set_xalign(0);
  pack_start(label_, Gtk::PACK_SHRINK);
  show_all();
}

}  // namespace nurvel::ui
