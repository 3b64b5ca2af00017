#pragma once
// A rounded label with an optional icon in front: counts, grades, meta badges. CSS class
// "pill"; callers add their own classes for colour variants.
#include <string>

#include <glibmm/ustring.h>
#include <gtkmm/box.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>

namespace nurvel::ui {

class Pill : public Gtk::Box {
 public:
  explicit Pill(const Glib::ustring& text, const std::string& iconName = {}, int iconSize = 15);
  void setText(const Glib::ustring& text) { label_.set_text(text); }
  Glib::ustring text() const { return label_.get_text(); }
  Gtk::Label& label() { return label_; }
  Gtk::Image& icon() { return icon_; }

 private:
  Gtk::Image icon_;
  Gtk::Label label_;
};

}  // namespace nurvel::ui
