#pragma once
// A keyboard-focus handle owned by one widget tree and filled by another: the home shell owns
// the search focus node, the search section attaches its query field to it, and Control+K
// asks the node for the focus. The node forgets a field that has been destroyed.
#include <gtkmm/widget.h>

namespace nurvel::ui {

class FocusNode {
 public:
  FocusNode() = default;
  ~FocusNode();
  FocusNode(const FocusNode&) = delete;
  FocusNode& operator=(const FocusNode&) = delete;

  // The widget that takes the focus. A later attach replaces an earlier one.
  void attach(Gtk::Widget& widget);
  void detach();
  Gtk::Widget* target() const;

  // Makes the attached widget its window's focus widget if there is one and it is on screen.
  bool requestFocus();
  bool hasFocus() const;

 private:
  GtkWidget* target_ = nullptr;  // weak: cleared by GObject when the widget is finalized
};

}  // namespace nurvel::ui
