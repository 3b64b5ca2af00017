#include "ui/widgets/tappable_card.h"

namespace nurvel::ui {

TappableCard::TappableCard(std::function<void()> onTap) : onTap_(std::move(onTap)) {
  // The event box only collects clicks that no inner control took; it draws nothing itself.
  set_visible_window(false);
  set_above_child(false);
  set_can_focus(true);
  add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK | Gdk::KEY_PRESS_MASK);
}

bool TappableCard::on_button_press_event(GdkEventButton* event) {
  if (event->button == 1 && event->type == GDK_BUTTON_PRESS) pressed_ = true;
  return false;
}

bool TappableCard::on_button_release_event(GdkEventButton* event) {
  // Only a press and a release both on the card count as a tap.
  const bool tap = pressed_ && event->button == 1;
  pressed_ = false;
  if (!tap) return false;
  // A release after the pointer left the card is no tap. The event may come from a child's
  // window, so compare in root coordinates.
  if (auto window = get_window()) {
    const Gtk::Allocation a = get_allocation();
    int rx = 0, ry = 0;
    window->get_root_coords(a.get_x(), a.get_y(), rx, ry);
    if (event->x_root < rx || event->y_root < ry || event->x_root > rx + a.get_width() ||
        event->y_root > ry + a.get_height())
      return false;
  }
  if (onTap_) onTap_();
  return true;
}

bool TappableCard::on_key_press_event(GdkEventKey* event) {
  if (has_focus() && (event->keyval == GDK_KEY_Return || event->keyval == GDK_KEY_KP_Enter ||
                      event->keyval == GDK_KEY_space)) {
    if (onTap_) onTap_();
    return true;
  }
  return Gtk::EventBox::on_key_press_event(event);
}

}  // namespace nurvel::ui
