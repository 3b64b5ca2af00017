#pragma once
// The body of a page that lists cards in the reading column (bookmarks, history): a vertical
// scroller with the list centred at most 780 wide, and in its place, while there is nothing to
// list, a centred explanation.
#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>

#include "ui/widgets/centered_column.h"

namespace nurvel::ui {

class ListPageBody : public Gtk::Box {
 public:
  explicit ListPageBody(const Glib::ustring& emptyText);

  // Where the page puts its rows (12 apart).
  Gtk::Box& list() { return list_; }
  const Gtk::Box& list() const { return list_; }
  Gtk::ScrolledWindow& scroller() { return scroller_; }
  // Shows the explanation instead of the list, or the list again.
  void setEmpty(bool empty);
  bool showsEmptyText() const { return empty_.get_visible(); }

 private:
  Gtk::ScrolledWindow scroller_;
  CenteredColumn column_;
  Gtk::Box list_;
  Gtk::Label empty_;
};

}  // namespace nurvel::ui
