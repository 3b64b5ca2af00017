#pragma once
// Chips: small rounded buttons in three roles. The owner decides what is selected (the chip
// never toggles itself), so a click on an already selected choice chip still reaches the
// owner, and programmatic changes of `selected` never emit anything.
//
// CSS: every chip has the class "chip" plus "choice-chip", "filter-chip" or "action-chip";
// a selected chip also has "selected" (and the CHECKED state flag).
#include <string>

#include <glibmm/ustring.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/flowbox.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>

namespace nurvel::ui {

class Chip : public Gtk::Button {
 public:
  enum class Kind { choice, filter, action };

  // `iconName` is an icon theme name (e.g. "system-search-symbolic"), or empty for none.
  Chip(Kind kind, const Glib::ustring& label, const std::string& iconName = {});
  ~Chip() override;

  Kind kind() const { return kind_; }
  void setSelected(bool selected);
  bool selected() const { return selected_; }
  Glib::ustring text() const { return label_.get_text(); }
  void setText(const Glib::ustring& label) { label_.set_text(label); }
  Gtk::Label& labelWidget() { return label_; }

 protected:
  // Choice and filter chips read as toggle buttons, checked while selected.
  Glib::RefPtr<Atk::Object> get_accessible_vfunc() override;

 private:
  AtkObject* accessible_ = nullptr;
  Kind kind_;
  bool selected_ = false;
  Gtk::Box box_;
  Gtk::Image icon_;
  Gtk::Image check_;  // filter chips show a check mark while selected
  Gtk::Label label_;
};

// A wrapping row of chips (or any small widgets), laid out from the start side. Children are
// added directly; the flow box's own selection and focus cells are switched off so the chips
// behave as plain buttons.
class ChipWrap : public Gtk::FlowBox {
 public:
  explicit ChipWrap(int spacing = 8);
  // Adds a widget and returns it (managed widgets stay owned by the row).
  Gtk::Widget& append(Gtk::Widget& child);
  // Removes and destroys every child (add managed widgets only).
  void clear();
};

}  // namespace nurvel::ui
