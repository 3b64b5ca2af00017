/*
 * Holds a weak reference to one GTK widget so another part of the UI can move the keyboard focus
 * to it. The reference is cleared by GObject when the widget is finalized.
 */
#include "ui/widgets/focus_node.h"

#include <glibmm/wrap.h>

namespace nurvel::ui {

FocusNode::~FocusNode() { detach(); }

void FocusNode::attach(Gtk::Widget& widget) {
  // Releases the earlier widget's weak pointer first, so finalizing it cannot clear the new
  // target.
  detach();
  target_ = widget.gobj();
  g_object_add_weak_pointer(G_OBJECT(target_), reinterpret_cast<gpointer*>(&target_));
}

void FocusNode::detach() {
  if (target_) {
    g_object_remove_weak_pointer(G_OBJECT(target_), reinterpret_cast<gpointer*>(&target_));
    target_ = nullptr;
  }
}

Gtk::Widget* FocusNode::target() const {
  return target_ ? Glib::wrap(target_) : nullptr;
}

bool FocusNode::requestFocus() {
  // Returns false, without grabbing, for a missing, dying or unmapped widget.
  if (!target_ || gtk_widget_in_destruction(target_) || !gtk_widget_get_mapped(target_)) return false;
  gtk_widget_grab_focus(target_);
  // The window's focus widget, whether or not the window itself has the desktop's focus.
  return gtk_widget_is_focus(target_);
}

bool FocusNode::hasFocus() const { return target_ && gtk_widget_is_focus(target_); }

}  // namespace nurvel::ui
