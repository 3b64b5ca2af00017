#pragma once
// Pointer input for the isnad UI tests, sent through the X server like the harness's click():
// presses and releases at a point of a widget (a release elsewhere warps the pointer there
// first, which the canvas sees as a drag), and wheel notches.
#include <gdk/gdk.h>
#include <gdk/gdktestutils.h>
#include <gtkmm/widget.h>

#include "ui_test_harness.h"

namespace nurvel::uitest {

// Runs the loop until `w` is mapped and laid out, and a little longer, so that events sent
// through the X server find it where its allocation says.
inline void settle(Gtk::Widget& w) {
  pumpUntil([&w] { return w.get_mapped() && w.get_allocated_height() > 1; });
  pumpFor(std::chrono::milliseconds(50));
}

inline void pointerButton(Gtk::Widget& w, double x, double y, guint button, GdkEventType type) {
  auto* top = w.get_toplevel();
  int tx = 0, ty = 0;
  w.translate_coordinates(*top, int(x), int(y), tx, ty);
  gdk_test_simulate_button(top->get_window()->gobj(), tx, ty, button, GdkModifierType(0), type);
  // The event makes a round trip through the X server; give it time to come back.
  gdk_display_sync(gdk_display_get_default());
  pumpFor(std::chrono::milliseconds(10));
}

inline void pressAt(Gtk::Widget& w, double x, double y) { pointerButton(w, x, y, 1, GDK_BUTTON_PRESS); }
inline void releaseAt(Gtk::Widget& w, double x, double y) { pointerButton(w, x, y, 1, GDK_BUTTON_RELEASE); }
inline void tapAt(Gtk::Widget& w, double x, double y) {
  pressAt(w, x, y);
  releaseAt(w, x, y);
}
inline void dragFromTo(Gtk::Widget& w, double x0, double y0, double x1, double y1) {
  pressAt(w, x0, y0);
  releaseAt(w, x1, y1);
}
// One notch of the wheel: up zooms in, down zooms out (X buttons 4 and 5).
inline void wheelAt(Gtk::Widget& w, double x, double y, bool up) {
  const guint button = up ? 4 : 5;
  pointerButton(w, x, y, button, GDK_BUTTON_PRESS);
  pointerButton(w, x, y, button, GDK_BUTTON_RELEASE);
}

}  // namespace nurvel::uitest
