#include "ui/widgets/tappable_card.h"

#include <atkmm/object.h>

#include "ui/widgets/accessible.h"

namespace nurvel::ui {

TappableCard::TappableCard(std::function<void()> onTap) : onTap_(std::move(onTap)) {
  // The event box only collects clicks that no inner control took; it draws nothing itself.
  set_visible_window(false);
  set_above_child(false);
  set_can_focus(true);
  get_style_context()->add_class("tappable-card");
  add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK | Gdk::KEY_PRESS_MASK);
}

TappableCard::~TappableCard() { releaseAccessible(accessible_); }

void TappableCard::setAccessibleName(const Glib::ustring& name) {
  // Kept until a screen reader first asks: most cards are never looked at by one.
  name_ = name;
  if (accessible_) atk_object_set_name(accessible_, name_.c_str());
}

void TappableCard::tap() {
  if (onTap_) onTap_();
}

Glib::RefPtr<Atk::Object> TappableCard::get_accessible_vfunc() {
  if (!accessible_) {
    accessible_ = createActivatableAccessible(GTK_WIDGET(gobj()), [this]() { tap(); });
    if (!name_.empty()) atk_object_set_name(accessible_, name_.c_str());
  }
  return Glib::wrap(accessible_, true);
}

bool TappableCard::on_button_press_event(GdkEventButton* event) {
  if (event->button == 1 && event->type == GDK_BUTTON_PRESS) pressed_ = true;
  return false;
}

bool TappableCard::on_button_release_event(GdkEventButton* event) {
  // Only a press and a release both on the card count as a tap.
  const bool tapped = pressed_ && event->button == 1;
  pressed_ = false;
  if (!tapped) return false;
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
  tap();
  return true;
}

bool TappableCard::on_key_press_event(GdkEventKey* event) {
  if (has_focus() && (event->keyval == GDK_KEY_Return || event->keyval == GDK_KEY_KP_Enter ||
                      event->keyval == GDK_KEY_space || event->keyval == GDK_KEY_KP_Space)) {
    tap();
    return true;
  }
  return Gtk::EventBox::on_key_press_event(event);
}

// A focusable GTK 3 container keeps the focus for itself and never hands it to its children
// (the default focus handler stops at the container). This is the list row's way instead: the
// card first, then its controls going forward; its controls, then the card going back.
bool TappableCard::on_focus(Gtk::DirectionType direction) {
  Gtk::Widget* child = get_child();
  const bool rtl = get_direction() == Gtk::TEXT_DIR_RTL;
  const bool forward = direction == Gtk::DIR_TAB_FORWARD || direction == Gtk::DIR_DOWN ||
                       direction == (rtl ? Gtk::DIR_LEFT : Gtk::DIR_RIGHT);
  if (has_focus()) return forward && child && child->child_focus(direction);
  if (get_focus_child()) {
    if (child && child->child_focus(direction)) return true;
    if (!forward) {
      grab_focus();
      return true;
    }
    return false;
  }
  if (!forward && child && child->child_focus(direction)) return true;
  grab_focus();
  return true;
}

bool TappableCard::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  const bool result = Gtk::EventBox::on_draw(cr);
  // The ring goes over the card's own border, inside the allocation, so nothing clips it.
  if (has_visible_focus()) {
    get_style_context()->render_focus(cr, 0, 0, get_allocated_width(), get_allocated_height());
  }
  return result;
}

}  // namespace nurvel::ui
