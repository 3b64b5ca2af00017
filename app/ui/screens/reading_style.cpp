/*
 * Builds the CSS rules of the reading screens and installs them once on the default screen.
 * `readingCss` returns every rule as one string made from adjacent literals. `ensureReadingStyle`
 * keeps its provider in a function-local static, so the first call that finds a default screen
 * creates, loads and adds it, and every later call returns at once. A call made while there is no
 * default screen installs nothing and leaves the static empty, so a later call tries again. The
 * rules use colour names such as `@nv_primary` that this provider does not define itself.
 */
#include "ui/screens/reading_style.h"

#include <gdkmm/screen.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/stylecontext.h>

namespace nurvel::ui {

// Each rule ends in "\n". The rules for `.outlined-button` and `.tap-card` run over two literals,
// and the second literal starts with a space so the declarations do not join. `.reader-bab-title`
// first shares its font rule with `.detail-bab-title`, then gets a rule of its own for margin and
// border. `.tap-card:hover` resets the background to `@nv_surface`, so hovering changes only the
// border.
std::string readingCss() {
  return
      // Search section.
      ".search-field { font-size: 18px; }\n"
      ".search-result-line { font-size: 13.5px; color: alpha(@nv_on_surface, 0.7); }\n"
      ".search-empty-text { font-size: 17px; color: alpha(@nv_on_surface, 0.7); }\n"
      ".welcome-card { padding: 20px; }\n"
      ".welcome-title { font-size: 22px; font-weight: bold; }\n"
      ".welcome-heading { font-size: 15px; font-weight: bold; }\n"
      ".search-chip-scroller scrollbar { opacity: 0; min-height: 0; }\n"
      ".search-list-heading { font-size: 16px; font-weight: bold; color: @nv_primary; }\n"
      // The other places of a report, on the cards and the hadith page.
      ".parallel-chip { padding: 1px 10px; }\n"
      ".parallel-chip label { font-size: 13.5px; }\n"
      ".agreed-upon label, .agreed-upon image { color: @nv_primary; font-weight: bold; }\n"
      ".detail-parallels-heading { font-size: 14px; font-weight: bold; color: @nv_primary; }\n"
      // Buttons shared by the pages.
      ".outlined-button { background-image: none; background-color: transparent; box-shadow: none;"
      " border: 1px solid @nv_outline; border-radius: 20px; padding: 8px 20px; text-shadow: none; }\n"
      ".outlined-button label { color: @nv_primary; font-size: 15px; }\n"
      ".outlined-button image { color: @nv_primary; }\n"
      ".outlined-button:hover { background-color: alpha(@nv_primary, 0.08); }\n"
      ".filled-button image { color: @nv_on_primary; }\n"
      // Hadith page.
      ".detail-book-title { font-size: 17px; font-weight: bold; color: @nv_primary; }\n"
      ".detail-sanad-box { background-color: alpha(@nv_raised, 0.5); border-radius: 12px; padding: 14px 16px; }\n"
      ".detail-sanad-heading { font-size: 14px; font-weight: bold; color: @nv_primary; }\n"
      ".detail-sanad-text { color: alpha(@nv_on_surface, 0.82); }\n"
      ".detail-matn-card { padding: 20px; }\n"
      ".detail-citation { font-size: 15px; color: alpha(@nv_on_surface, 0.72); }\n"
      ".detail-bab-title, .reader-bab-title { font-size: 16px; font-weight: bold; color: alpha(@nv_on_surface, 0.85); }\n"
      ".reader-bab-title { margin-top: 8px; padding: 6px 4px; border-bottom: 1px solid @nv_outline; }\n"
      ".history-heading { font-size: 16px; font-weight: bold; color: @nv_primary; }\n"
      ".detail-reference { font-size: 15px; color: alpha(@nv_on_surface, 0.8); }\n"
      // Tappable cards of the collections and the book index.
      ".tap-card { background-image: none; background-color: @nv_surface; border: 1px solid @nv_outline;"
      " border-radius: 14px; padding: 16px; box-shadow: none; text-shadow: none; }\n"
      ".tap-card:hover { border-color: alpha(@nv_primary, 0.45); background-color: @nv_surface; }\n"
      ".tap-card:focus { border-color: @nv_primary; }\n"
      ".tap-card.book-card { padding: 12px 16px; }\n"
      ".collection-icon-box { background-color: alpha(@nv_primary, 0.12); border-radius: 14px;"
      " min-width: 52px; min-height: 52px; }\n"
      ".tap-card image { color: alpha(@nv_on_surface, 0.6); }\n"
      ".tap-card .collection-icon-box image.accent-icon { color: @nv_primary; }\n"
      ".collection-title { font-size: 22px; font-weight: bold; }\n"
      ".collection-author { font-size: 15px; color: alpha(@nv_on_surface, 0.78); }\n"
      ".info-pill { background-color: @nv_raised; border-radius: 16px; padding: 3px 10px; }\n"
      ".info-pill label { font-size: 13.5px; color: @nv_on_surface; }\n"
      ".book-number-badge { background-color: alpha(@nv_primary, 0.12); border-radius: 999px;"
      " min-width: 40px; min-height: 40px; }\n"
      ".book-number-badge label { color: @nv_primary; font-weight: bold; font-size: 15px; }\n"
      ".book-title { font-size: 18.5px; font-weight: bold; }\n"
      ".book-count { font-size: 14px; color: alpha(@nv_on_surface, 0.72); }\n"
      ".sanad-toggle.on image { color: @nv_primary; }\n";
}

// Being static, the provider lives as long as the program and outlasts any screen that uses it;
// its being set is the sign that installation has happened.
void ensureReadingStyle() {
  static Glib::RefPtr<Gtk::CssProvider> provider;
  if (provider) return;
  auto screen = Gdk::Screen::get_default();
  // Returns before the provider is created, so the guard above stays open and the next call can
  // install it.
  if (!screen) return;
  provider = Gtk::CssProvider::create();
  provider->load_from_data(readingCss());
  // One step above the theme so that these rules win over the generic ones of the same weight.
  Gtk::StyleContext::add_provider_for_screen(screen, provider, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 1);
}

}  // namespace nurvel::ui
