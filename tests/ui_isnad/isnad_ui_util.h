#pragma once
// Pointer input for the isnad UI tests: presses, moves, releases and wheel notches at a point
// of a widget, made as GDK events and handed to the toolkit's own dispatch
// (gtk_main_do_event), exactly where a real event from the X server would enter. They do not
// go through the X server's one shared pointer, so another test moving that pointer on the
// same display (ctest -j) cannot slip a stray motion between a press and its release.
#include <gdk/gdk.h>
#include <gtk/gtk.h>
#include <gtkmm/treeview.h>
#include <gtkmm/widget.h>

#include "ui_test_harness.h"

namespace nurvel::uitest {

// Runs the loop until `w` is mapped and laid out, and a little longer.
inline void settle(Gtk::Widget& w) {
  pumpUntil([&w] { return w.get_mapped() && w.get_allocated_height() > 1; });
  pumpFor(std::chrono::milliseconds(50));
}

namespace detail {

// The GDK window that receives events at widget point (x, y), and the point in its
// coordinates. A tree view's rows have a window of their own.
inline GdkWindow* eventWindow(Gtk::Widget& w, double& x, double& y) {
  if (auto* tv = dynamic_cast<Gtk::TreeView*>(&w)) {
    int bx = 0, by = 0;
    tv->convert_widget_to_bin_window_coords(int(x), int(y), bx, by);
    x = bx;
    y = by;
    return tv->get_bin_window()->gobj();
  }
  if (!w.get_has_window()) {
    x += w.get_allocation().get_x();
    y += w.get_allocation().get_y();
  }
  return w.get_window()->gobj();
}

inline GdkDevice* pointer() {
  return gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_display_get_default()));
}

inline void dispatch(GdkEvent* e) {
  gtk_main_do_event(e);
  gdk_event_free(e);
  pump();
}

}  // namespace detail

inline guint& heldButtons() {
  static guint mask = 0;
  return mask;
}

inline void pointerButton(Gtk::Widget& w, double x, double y, guint button, GdkEventType type) {
  GdkWindow* win = detail::eventWindow(w, x, y);
  GdkEvent* e = gdk_event_new(type);
  e->button.window = GDK_WINDOW(g_object_ref(win));
  e->button.send_event = TRUE;
  e->button.time = GDK_CURRENT_TIME;
  e->button.x = x;
  e->button.y = y;
  e->button.button = button;
  e->button.state = GdkModifierType(heldButtons());
  gdk_event_set_device(e, detail::pointer());
  const guint mask = GDK_BUTTON1_MASK << (button - 1);
  if (type == GDK_BUTTON_PRESS) heldButtons() |= mask;
  if (type == GDK_BUTTON_RELEASE) heldButtons() &= ~mask;
  detail::dispatch(e);
}

inline void moveTo(Gtk::Widget& w, double x, double y) {
  GdkWindow* win = detail::eventWindow(w, x, y);
  GdkEvent* e = gdk_event_new(GDK_MOTION_NOTIFY);
  e->motion.window = GDK_WINDOW(g_object_ref(win));
  e->motion.send_event = TRUE;
  e->motion.time = GDK_CURRENT_TIME;
  e->motion.x = x;
  e->motion.y = y;
  e->motion.state = GdkModifierType(heldButtons());
  gdk_event_set_device(e, detail::pointer());
  detail::dispatch(e);
}

inline void pressAt(Gtk::Widget& w, double x, double y) {
  moveTo(w, x, y);
  pointerButton(w, x, y, 1, GDK_BUTTON_PRESS);
}
inline void releaseAt(Gtk::Widget& w, double x, double y) {
  moveTo(w, x, y);
  pointerButton(w, x, y, 1, GDK_BUTTON_RELEASE);
}
inline void tapAt(Gtk::Widget& w, double x, double y) {
  pressAt(w, x, y);
  releaseAt(w, x, y);
}
// A drag in a few steps, as a hand would move.
inline void dragFromTo(Gtk::Widget& w, double x0, double y0, double x1, double y1) {
  pressAt(w, x0, y0);
  for (int i = 1; i <= 4; ++i) moveTo(w, x0 + (x1 - x0) * i / 4, y0 + (y1 - y0) * i / 4);
  pointerButton(w, x1, y1, 1, GDK_BUTTON_RELEASE);
}
// One notch of the wheel: up zooms in, down zooms out.
inline void wheelAt(Gtk::Widget& w, double x, double y, bool up) {
  moveTo(w, x, y);
  GdkWindow* win = detail::eventWindow(w, x, y);
  GdkEvent* e = gdk_event_new(GDK_SCROLL);
  e->scroll.window = GDK_WINDOW(g_object_ref(win));
  e->scroll.send_event = TRUE;
  e->scroll.time = GDK_CURRENT_TIME;
  e->scroll.x = x;
  e->scroll.y = y;
  e->scroll.direction = up ? GDK_SCROLL_UP : GDK_SCROLL_DOWN;
  gdk_event_set_device(e, detail::pointer());
  detail::dispatch(e);
}

}  // namespace nurvel::uitest
