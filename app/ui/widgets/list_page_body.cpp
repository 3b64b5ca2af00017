/*
 * Builds the page body from two children packed side by side in a vertical box: a scroller that
 * holds the card list in a column at most 780 wide, and a centred, wrapping label for the empty
 * state. setEmpty then shows exactly one of the two.
 */
#include "ui/widgets/list_page_body.h"

namespace nurvel::ui {

ListPageBody::ListPageBody(const Glib::ustring& emptyText)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), column_(780), list_(Gtk::ORIENTATION_VERTICAL, 12) {
  list_.set_margin_top(16);
  list_.set_margin_bottom(24);
  list_.set_margin_start(16);
  list_.set_margin_end(16);
  column_.add(list_);
  scroller_.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  scroller_.add(column_);
  scroller_.set_vexpand(true);

  empty_.set_text(emptyText);
  empty_.get_style_context()->add_class("empty-text");
  empty_.set_line_wrap(true);
  empty_.set_justify(Gtk::JUSTIFY_CENTER);
  empty_.set_halign(Gtk::ALIGN_CENTER);
  empty_.set_valign(Gtk::ALIGN_CENTER);
  empty_.set_vexpand(true);
  empty_.set_margin_start(24);
  empty_.set_margin_end(24);

  pack_start(scroller_, Gtk::PACK_EXPAND_WIDGET);
  pack_start(empty_, Gtk::PACK_EXPAND_WIDGET);
  scroller_.show_all();
  // The scroller's subtree is shown here, then both children are shut off from later show_all
  // calls on their ancestors, so only setEmpty decides which one appears; until it is first
  // called, the list shows and the label stays hidden.
  scroller_.set_no_show_all(true);
  empty_.set_no_show_all(true);
  show();
}

void ListPageBody::setEmpty(bool empty) {
  scroller_.set_visible(!empty);
  empty_.set_visible(empty);
}

}  // namespace nurvel::ui
