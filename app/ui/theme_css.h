#pragma once
// The toolkit side of the themes: one CSS style sheet per palette, installed on the screen,
// and the bundled typeface registered with fontconfig.
#include <filesystem>
#include <map>
#include <string>

#include <gdkmm/screen.h>
#include <gtkmm/cssprovider.h>

#include "core/theme.h"

namespace nurvel::ui {

// The palette's own small style sheet: the named colours (@nv_primary ...) of every scheme
// role and of the tinted badges, the typeface, the 200 ms linear colour transition and the
// sizes of app bars, cards, text fields, chips and dividers.
std::string buildThemeCss(const AppTheme& theme);

// Installs, once per screen, the application's style sheet (the stylesheet files under
// ui/style, compiled into the library as a resource). ThemeManager does it on its first apply.
void installStyleSheet(const Glib::RefPtr<Gdk::Screen>& screen);

// Keeps one provider per palette and installs the one of the current mode on the screen.
// Switching swaps providers, and the CSS transitions animate the colours.
class ThemeManager {
 public:
  explicit ThemeManager(Glib::RefPtr<Gdk::Screen> screen = Gdk::Screen::get_default());
  ~ThemeManager();
  ThemeManager(const ThemeManager&) = delete;
  ThemeManager& operator=(const ThemeManager&) = delete;

  void apply(AppThemeMode mode);
  bool hasMode() const { return applied_; }
  AppThemeMode mode() const { return mode_; }

 private:
  Glib::RefPtr<Gdk::Screen> screen_;
  std::map<AppThemeMode, Glib::RefPtr<Gtk::CssProvider>> providers_;
  Glib::RefPtr<Gtk::CssProvider> installed_;
  AppThemeMode mode_ = AppThemeMode::warmPaper;
  bool applied_ = false;
};

// Adds every font file in `directory` to the application's fontconfig set, so "Amiri" resolves
// without a system-wide installation. Returns false when the directory cannot be added.
bool registerBundledFonts(const std::filesystem::path& directory);

// True when fontconfig's application font set (not the system one) holds `family`.
bool applicationFontsHave(const std::string& family);

}  // namespace nurvel::ui
