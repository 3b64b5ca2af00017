#pragma once
// A card that opens something when the user clicks it, or presses Enter or Space while it has
// the focus. Clicks taken by a control inside the card (a button, selectable text) are not taps.
#include <gtkmm.h>

#include <functional>

namespace nurvel::ui {

class TappableCard : public Gtk::EventBox {
 public:
  explicit TappableCard(std::function<void()> onTap);

 protected:
  bool on_button_press_event(GdkEventButton* event) override;
  bool on_button_release_event(GdkEventButton* event) override;
  bool on_key_press_event(GdkEventKey* event) override;

 private:
  std::function<void()> onTap_;
  bool pressed_ = false;
};

}  // namespace nurvel::ui
