#include "ui/screens/search_screen.h"

#include <gtkmm/box.h>
#include <gtkmm/entry.h>

#include "ui/widgets/focus_node.h"
#include "ui/widgets/placeholder.h"

namespace nurvel::ui {

// Placeholder until the search section lands: a query field bound to the shell's focus node,
// so Control+K already has somewhere to go.
std::unique_ptr<Gtk::Widget> makeSearchScreen(UiContext&, FocusNode& searchFocus) {
  auto box = std::make_unique<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
  box->set_border_width(16);
  auto* entry = Gtk::make_managed<Gtk::Entry>();
  entry->set_placeholder_text("ابحث في البخاري ومسلم ورياض الصالحين (بدون تشكيل)...");
  entry->get_style_context()->add_class("search-field");
  box->pack_start(*entry, Gtk::PACK_SHRINK);
  searchFocus.attach(*entry);
  auto placeholder = makePlaceholder();
  box->pack_start(*Gtk::manage(placeholder.release()), Gtk::PACK_EXPAND_WIDGET);
  box->show_all();
  return box;
}

}  // namespace nurvel::ui
