#pragma once
// A card that opens something when the user clicks it, or presses Enter or Space while it has
// the focus. Clicks taken by a control inside the card (a button, selectable text) are not taps.
//
// For the keyboard the card is one stop of the focus chain and its controls the next ones:
// Tab moves onto the card (with a visible ring), then into its buttons, then on to the next
// card; Shift+Tab walks back the same way. For a screen reader it is a push button named by
// setAccessibleName, with a "click" action, whose children are the card's own controls.
#include <gtkmm.h>

#include <functional>

namespace nurvel::ui {

class TappableCard : public Gtk::EventBox {
 public:
  explicit TappableCard(std::function<void()> onTap);
  ~TappableCard() override;

  // What a screen reader says for the card.
  void setAccessibleName(const Glib::ustring& name);
  // Runs the tap, as a click, Enter, Space or the accessible action do.
  void tap();

 protected:
  bool on_button_press_event(GdkEventButton* event) override;
  bool on_button_release_event(GdkEventButton* event) override;
  bool on_key_press_event(GdkEventKey* event) override;
  bool on_focus(Gtk::DirectionType direction) override;
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
  Glib::RefPtr<Atk::Object> get_accessible_vfunc() override;

 private:
  std::function<void()> onTap_;
  Glib::ustring name_;
  bool pressed_ = false;
  AtkObject* accessible_ = nullptr;
};

}  // namespace nurvel::ui
