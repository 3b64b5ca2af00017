/*
 * Shows transient text in a bar that slides up from the bottom of the overlay and hides it again
 * on a one-shot timer. showSnackFrom lets any widget reach its host by walking up the parent
 * chain. snackVisible reports the revealer's reveal state, not whether the slide has finished.
 */
#include "ui/widgets/snack_bar.h"

namespace nurvel::ui {

SnackBarHost::SnackBarHost() : bar_(Gtk::ORIENTATION_HORIZONTAL) {
  revealer_.set_transition_type(Gtk::REVEALER_TRANSITION_TYPE_SLIDE_UP);
  revealer_.set_transition_duration(150);
  revealer_.set_valign(Gtk::ALIGN_END);
  revealer_.set_halign(Gtk::ALIGN_CENTER);
  revealer_.set_reveal_child(false);
  bar_.get_style_context()->add_class("snack-bar");
  label_.set_line_wrap(true);
  label_.set_max_width_chars(60);
  label_.set_xalign(0);
  bar_.pack_start(label_, Gtk::PACK_EXPAND_WIDGET);
  revealer_.add(bar_);
  add_overlay(revealer_);
  // Pointer input over the bar's area goes through to the page content beneath it.
  set_overlay_pass_through(revealer_, true);
  revealer_.show_all();
  // The bar's children are shown once here; no_show_all then keeps a page-wide show_all from
  // touching the revealer, so only showSnack shows it.
  revealer_.set_no_show_all(true);
}

SnackBarHost::~SnackBarHost() = default;

void SnackBarHost::showSnack(const Glib::ustring& text, std::chrono::milliseconds duration) {
  label_.set_text(text);
  revealer_.show();
  revealer_.set_reveal_child(true);
  // Each call stores its new timer handle in place of the earlier one; the callback captures this,
  // so the handle is kept by the host.
  hideTimer_ = mainLoopTimers().startOneShot(duration, [this]() { hideSnack(); });
}

void SnackBarHost::hideSnack() {
  revealer_.set_reveal_child(false);
}

bool SnackBarHost::snackVisible() const { return revealer_.get_reveal_child(); }

Glib::ustring SnackBarHost::snackText() const { return label_.get_text(); }

bool showSnackFrom(Gtk::Widget& from, const Glib::ustring& text,
                   std::chrono::milliseconds duration) {
  for (Gtk::Widget* w = &from; w; w = w->get_parent()) {
    if (auto* host = dynamic_cast<SnackBarHost*>(w)) {
      host->showSnack(text, duration);
      return true;
    }
  }
  return false;
}

}  // namespace nurvel::ui
