#pragma once
// A row of small widgets (chips, badges, legend entries) that wraps onto further lines when it
// runs out of width, each widget at its natural width, laid out from the start side (the
// right in right-to-left text). Gtk::FlowBox lines its children up in columns of equal width,
// which spreads short chips apart; this keeps them `spacing` apart as written.
#include <vector>

#include <gtkmm/container.h>

namespace nurvel::ui {

class WrapRow : public Gtk::Container {
 public:
  explicit WrapRow(int spacing = 8, int runSpacing = 8);
  ~WrapRow() override;

  // Adds a widget at the end and shows it (managed widgets stay owned by the row).
  Gtk::Widget& append(Gtk::Widget& child);
  // Removes (and so destroys managed) children.
  void clear();
  std::vector<Gtk::Widget*> items() const { return children_; }

  void setSpacing(int spacing, int runSpacing);

 protected:
  Gtk::SizeRequestMode get_request_mode_vfunc() const override;
  void get_preferred_width_vfunc(int& minimum, int& natural) const override;
  void get_preferred_height_vfunc(int& minimum, int& natural) const override;
  void get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const override;
  void get_preferred_width_for_height_vfunc(int height, int& minimum, int& natural) const override;
  void on_size_allocate(Gtk::Allocation& allocation) override;
  void on_add(Gtk::Widget* child) override;
  void on_remove(Gtk::Widget* child) override;
  void forall_vfunc(gboolean includeInternals, GtkCallback callback, gpointer callbackData) override;
  GType child_type_vfunc() const override;

 private:
  // Places the visible children in lines for `width`; returns the total height. With
  // `allocate`, also gives each child its place (relative to `origin`).
  int layout(int width, bool allocate, const Gtk::Allocation* origin) const;

  int spacing_;
  int runSpacing_;
  std::vector<Gtk::Widget*> children_;
};

}  // namespace nurvel::ui
