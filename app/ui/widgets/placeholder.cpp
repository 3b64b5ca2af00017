/*
 * Makes the centred placeholder text in two ways: makePlaceholder returns a free-standing label
 * that is already shown and owned by the caller, while PlaceholderPage packs a managed label into
 * a Page's body, so the body frees it.
 */
#include "ui/widgets/placeholder.h"

#include <gtkmm/label.h>

namespace nurvel::ui {

std::unique_ptr<Gtk::Widget> makePlaceholder(const Glib::ustring& text) {
  auto label = std::make_unique<Gtk::Label>(text);
  label->get_style_context()->add_class("placeholder-text");
  label->set_halign(Gtk::ALIGN_CENTER);
  label->set_valign(Gtk::ALIGN_CENTER);
  label->set_hexpand(true);
  label->set_vexpand(true);
  label->set_line_wrap(true);
  label->set_justify(Gtk::JUSTIFY_CENTER);
  label->show();
  return label;
}

PlaceholderPage::PlaceholderPage(UiContext& ctx, const Glib::ustring& title, const Glib::ustring& text)
    : Page(ctx, title) {
  auto* label = Gtk::make_managed<Gtk::Label>(text);
  label->get_style_context()->add_class("placeholder-text");
  // Expanding vertically lets the label take the spare height of the body.
  label->set_vexpand(true);
  body().pack_start(*label, Gtk::PACK_EXPAND_WIDGET);
  label->show();
}

}  // namespace nurvel::ui
