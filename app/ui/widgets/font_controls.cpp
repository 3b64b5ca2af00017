/*
 * Builds the shrink, read-out and enlarge controls for the font size. The buttons write to the
 * settings store through writeSettingFrom. rebuild() reads the size back into the label and the
 * buttons' sensitivity, once at construction and again on each store notice.
 */
#include "ui/widgets/font_controls.h"
#include "ui/widgets/accessible.h"

#include <cmath>

#include "ui/navigator.h"

namespace nurvel::ui {

FontControlButtons::FontControlButtons(AppSettings& settings)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 0), settings_(settings) {
  get_style_context()->add_class("font-controls");
  set_valign(Gtk::ALIGN_CENTER);
  shrink_.set_label("أ-");
  setTooltipAndName(shrink_, "تصغير الخط");
  enlarge_.set_label("أ+");
  setTooltipAndName(enlarge_, "تكبير الخط");
  for (auto* b : {&shrink_, &enlarge_}) {
    b->set_relief(Gtk::RELIEF_NONE);
    b->set_focus_on_click(false);
    b->get_style_context()->add_class("icon-button");
    b->get_style_context()->add_class("font-button");
  }
  shrink_.get_style_context()->add_class("font-shrink");
  enlarge_.get_style_context()->add_class("font-enlarge");
  readout_.get_style_context()->add_class("font-size-readout");
  // Each button only asks the store to change the size; the display follows through the watch's
  // call to rebuild().
  shrink_.signal_clicked().connect([this]() { writeSettingFrom(*this, [this] { settings_.decreaseFont(); }); });
  enlarge_.signal_clicked().connect([this]() { writeSettingFrom(*this, [this] { settings_.increaseFont(); }); });
  pack_start(shrink_, Gtk::PACK_SHRINK);
  pack_start(readout_, Gtk::PACK_SHRINK);
  pack_start(enlarge_, Gtk::PACK_SHRINK);
  // Runs once before the watch starts, so the controls are correct before the first notice.
  rebuild();
  watch_.watch(settings_, [this]() { rebuild(); });
  show_all();
}

std::string FontControlButtons::readoutText(double fontSize) {
  // For example, 17.5 shows "18" and 16.4 shows "16".
  return std::to_string(std::lround(fontSize));
}

void FontControlButtons::rebuild() {
  const double size = settings_.fontSize();
  readout_.set_text(readoutText(size));
  // An insensitive button ignores presses, as a disabled control should.
  shrink_.set_sensitive(size > AppSettings::kMinFontSize);
  enlarge_.set_sensitive(size < AppSettings::kMaxFontSize);
}

}  // namespace nurvel::ui
