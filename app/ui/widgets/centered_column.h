#pragma once
// A container for one child that is given at most `maxWidth` logical pixels and centred in
// whatever width is left; used for the reading columns (780) and the start-up column (420).
// The child's height is measured for the width it really gets, so wrapped text sizes right.
#include <gtkmm/bin.h>

namespace nurvel::ui {

class CenteredColumn : public Gtk::Bin {
 public:
  explicit CenteredColumn(int maxWidth);
  int maxWidth() const { return maxWidth_; }
  void setMaxWidth(int w);

 protected:
  Gtk::SizeRequestMode get_request_mode_vfunc() const override;
  void get_preferred_width_vfunc(int& minimum, int& natural) const override;
  void get_preferred_height_vfunc(int& minimum, int& natural) const override;
  void get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const override;
  void get_preferred_width_for_height_vfunc(int height, int& minimum, int& natural) const override;
  void on_size_allocate(Gtk::Allocation& allocation) override;

 private:
  int childWidthFor(int width) const;
  int maxWidth_;
};

}  // namespace nurvel::ui
