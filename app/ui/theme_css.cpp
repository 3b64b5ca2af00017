#include "ui/theme_css.h"

#include <dlfcn.h>
#include <fontconfig/fontconfig.h>

#include <cstdio>
#include <sstream>

#include <gtkmm/settings.h>
#include <gtkmm/stylecontext.h>
#include <pango/pangocairo.h>

#include "ui/widgets/rich_text.h"

namespace nurvel::ui {
namespace {

std::string px(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%gpx", v);
  return buf;
}

}  // namespace

std::string buildThemeCss(const AppTheme& t) {
  const ColorScheme& s = t.scheme;
  const bool dark = s.brightness == Brightness::dark;
  std::ostringstream css;
  auto def = [&](const char* name, std::uint32_t c) {
    css << "@define-color " << name << " " << cssColor(c) << ";\n";
  };
  def("nv_primary", s.primary);
  def("nv_on_primary", s.onPrimary);
  def("nv_secondary", s.secondary);
  def("nv_on_secondary", s.onSecondary);
  def("nv_error", s.error);
  def("nv_on_error", s.onError);
  def("nv_surface", s.surface);
  def("nv_on_surface", s.onSurface);
  def("nv_raised", s.surfaceContainerHighest);
  def("nv_outline", s.outlineVariant);
  def("nv_background", s.background);
  def("nv_bukhari", collectionColor("bukhari"));
  def("nv_muslim", collectionColor("muslim"));
  def("nv_other", collectionColor(""));
  // The Adwaita names, so the toolkit's own widgets (menus, popovers, selections) follow.
  css << "@define-color theme_fg_color @nv_on_surface;\n"
         "@define-color theme_text_color @nv_on_surface;\n"
         "@define-color theme_bg_color @nv_background;\n"
         "@define-color theme_base_color @nv_surface;\n"
         "@define-color theme_selected_bg_color @nv_primary;\n"
         "@define-color theme_selected_fg_color @nv_on_primary;\n"
         "@define-color borders @nv_outline;\n";

  const std::string ms = std::to_string(t.transitionMs) + "ms linear";
  css << "* { font-family: \"" << t.fontFamily << "\"; transition: background-color " << ms
      << ", color " << ms << ", border-color " << ms << ", box-shadow " << ms << "; }\n";
  css << "window, .nurvel-root, .navigator, .page, .page-body, .startup-page { background-color: @nv_background; color: @nv_on_surface; }\n"
         "label { color: @nv_on_surface; }\n"
         "scrolledwindow, viewport { background-color: transparent; }\n"
         "tooltip, tooltip.background { background-color: rgba(30,30,30,0.92); border-radius: 6px; }\n"
         "tooltip label { color: #ffffff; font-size: 13px; }\n"
         "menu, .context-menu, popover { background-color: @nv_surface; color: @nv_on_surface; }\n"
         "menu menuitem label { color: @nv_on_surface; }\n"
         "menu menuitem:hover { background-color: alpha(@nv_primary, 0.14); }\n"
         "menu menuitem:disabled label { color: alpha(@nv_on_surface, 0.4); }\n"
         "selection, *:selected { background-color: alpha(@nv_primary, 0.28); color: @nv_on_surface; }\n";

  // App bars: surface colour, flat at rest, raised while content scrolls under them.
  css << ".app-bar { background-color: @nv_surface; color: @nv_on_surface; min-height: 56px;"
         " padding: 4px 8px; border-bottom: 1px solid transparent; box-shadow: none; }\n"
         ".app-bar.scrolled-under { border-bottom-color: alpha(@nv_outline, 0.6);"
         " box-shadow: 0 1px 3px rgba(0,0,0,0.18); }\n"
         ".app-bar-title { font-family: \"" << t.fontFamily << "\"; font-size: " << px(t.appBarTitleSize)
      << "; font-weight: " << (t.appBarTitleBold ? "bold" : "normal") << "; color: @nv_on_surface; }\n";

  // Cards: surface, no elevation or margin, rounded, a 1-pixel border inside the edge.
  css << ".card { background-color: @nv_surface; border: " << px(t.cardBorderWidth)
      << " solid @nv_outline; border-radius: " << px(t.cardRadius) << "; margin: 0; box-shadow: none; }\n";

  // Text fields: filled with the surface, outlined, thicker primary border when focused.
  css << "entry { background-color: @nv_surface; background-image: none; color: @nv_on_surface;"
         " border: " << px(t.fieldBorderWidth) << " solid @nv_outline; border-radius: " << px(t.fieldRadius)
      << "; padding: " << px(t.fieldPaddingVertical) << " " << px(t.fieldPaddingHorizontal)
      << "; box-shadow: none; caret-color: @nv_primary; }\n"
         "entry:focus { border-color: @nv_primary; box-shadow: inset 0 0 0 "
      << px(t.fieldFocusedBorderWidth - t.fieldBorderWidth) << " @nv_primary; }\n"
         "entry image { color: alpha(@nv_on_surface, 0.7); }\n"
         "entry:disabled { color: alpha(@nv_on_surface, 0.4); }\n";

  // Chips.
  css << ".chip { font-family: \"" << t.fontFamily << "\"; background-image: none; background-color: @nv_surface;"
         " color: @nv_on_surface; border: 1px solid @nv_outline; border-radius: 8px; padding: 2px 12px;"
         " min-height: 30px; box-shadow: none; text-shadow: none; }\n"
         ".chip label, .chip-label { font-size: " << px(t.chipLabelSize) << "; color: @nv_on_surface; }\n"
         ".chip image { color: @nv_on_surface; }\n"
         ".chip:hover { background-color: alpha(@nv_on_surface, 0.06); }\n"
         ".chip.selected { background-color: alpha(@nv_primary, 0.16); border-color: alpha(@nv_primary, 0.5); }\n"
         ".chip.selected image { color: @nv_primary; }\n"
         "flowboxchild { padding: 0; }\n";

  // Dividers.
  css << "separator { background-color: @nv_outline; min-width: " << px(t.dividerThickness)
      << "; min-height: " << px(t.dividerThickness) << "; }\n";

  // Buttons of our own kinds.
  css << "button { color: @nv_on_surface; }\n"
         ".icon-button { background-image: none; background-color: transparent; border: none; box-shadow: none;"
         " padding: 6px; min-width: 0; min-height: 0; border-radius: 999px; }\n"
         ".icon-button:hover { background-color: alpha(@nv_on_surface, 0.08); }\n"
         ".icon-button:disabled { opacity: 0.38; }\n"
         ".icon-button image { color: @nv_on_surface; }\n"
         ".filled-button { background-image: none; background-color: @nv_primary; color: @nv_on_primary;"
         " border: none; box-shadow: none; border-radius: 20px; padding: 8px 24px; }\n"
         ".filled-button label { color: @nv_on_primary; font-size: 15px; }\n"
         ".filled-button:hover { background-color: shade(@nv_primary, 1.08); }\n"
         ".text-button-link { color: @nv_primary; }\n"
         ".accent-icon { color: @nv_primary; }\n";

  // Navigation: rail and bottom bar.
  css << ".nav-rail, .nav-bar { background-color: @nv_surface; }\n"
         ".nav-bar { border-top: 1px solid @nv_outline; padding: 4px 0 6px 0; }\n"
         ".nav-rail { padding: 12px 8px; }\n"
         ".nav-item { background-image: none; background-color: transparent; border: none; box-shadow: none;"
         " padding: 4px 6px; border-radius: 16px; }\n"
         ".nav-item .nav-indicator { border-radius: 16px; padding: 4px 16px; }\n"
         ".nav-item.selected .nav-indicator { background-color: alpha(@nv_primary, 0.16); }\n"
         ".nav-item image { color: alpha(@nv_on_surface, 0.75); }\n"
         ".nav-item.selected image { color: @nv_primary; }\n"
         ".nav-item label { font-size: 14px; color: alpha(@nv_on_surface, 0.8); }\n"
         ".nav-item.selected label { color: @nv_on_surface; font-weight: bold; }\n"
         ".nav-rail.extended .nav-item { padding: 2px 4px; }\n";

  // Badge, snack-bar, pills.
  css << ".badge { background-color: @nv_error; color: @nv_on_error; border-radius: 999px; font-size: 10px;"
         " font-weight: bold; min-width: 14px; min-height: 14px; padding: 0 3px; }\n"
         ".badge label, label.badge { color: @nv_on_error; }\n"
         ".snack-bar { background-color: " << (dark ? "#e6e1d9" : "#2f3033") << "; border-radius: 8px;"
         " padding: 12px 18px; margin: 16px; box-shadow: 0 2px 6px rgba(0,0,0,0.3); }\n"
         ".snack-bar label { color: " << (dark ? "#1c1b1f" : "#f4eff4") << "; font-size: 15px; }\n"
         ".pill { background-color: @nv_raised; border-radius: 20px; padding: 3px 10px; }\n"
         ".pill-icon { color: @nv_primary; }\n"
         ".pill-label { font-size: 13px; color: alpha(@nv_on_surface, 0.85); }\n";

  // Hadith card.
  css << ".hadith-card { padding: 16px; }\n"
         ".hadith-card-tap:hover .hadith-card { border-color: alpha(@nv_primary, 0.45); }\n"
         ".hadith-card-tap:focus .hadith-card { border-color: @nv_primary; }\n"
         ".ref-chip { border-radius: 8px; padding: 2px 10px; }\n"
         ".ref-chip label { font-size: 14px; font-weight: bold; }\n";
  for (const char* slug : {"bukhari", "muslim", "other"}) {
    css << ".ref-chip." << slug << " { background-color: alpha(@nv_" << slug << ", 0.12); border: 1px solid alpha(@nv_"
        << slug << ", 0.35); }\n";
    // In the dark theme the collection colours are too dark to read; the text takes the primary.
    css << ".ref-chip." << slug << " label { color: " << (dark ? std::string("@nv_primary") : "@nv_" + std::string(slug))
        << "; }\n";
  }
  css << ".card-book-title { font-size: 14px; color: alpha(@nv_on_surface, 0.68); }\n"
         ".sanad-box { background-color: alpha(@nv_raised, 0.55); border-radius: 10px; padding: 10px 12px; }\n"
         ".sanad-text { color: alpha(@nv_on_surface, 0.78); }\n"
         ".matn-text { color: @nv_on_surface; }\n"
         ".card-action.bookmark-on image { color: @nv_secondary; }\n"
         ".card-action image { color: alpha(@nv_on_surface, 0.8); }\n";

  // Font buttons.
  css << ".font-button { padding: 2px 8px; min-width: 0; min-height: 0; }\n"
         ".font-shrink label { font-size: 16px; font-weight: bold; }\n"
         ".font-enlarge label { font-size: 18px; font-weight: bold; }\n"
         ".font-size-readout { font-size: 13px; font-weight: bold; margin: 0 2px; }\n";

  // Start-up and error pages, placeholders, plain texts.
  css << ".status-text { font-size: 18px; }\n"
         ".error-icon { color: @nv_error; }\n"
         ".error-title { font-size: 19px; font-weight: bold; }\n"
         ".error-text { font-size: 15px; color: alpha(@nv_on_surface, 0.85); }\n"
         "spinner { color: @nv_primary; }\n"
         ".placeholder-text, .empty-text { font-size: 17px; color: alpha(@nv_on_surface, 0.7); }\n"
         ".dimmed { color: alpha(@nv_on_surface, 0.7); }\n";
  return css.str();
}

ThemeManager::ThemeManager(Glib::RefPtr<Gdk::Screen> screen) : screen_(std::move(screen)) {}

ThemeManager::~ThemeManager() {
  if (installed_ && screen_) Gtk::StyleContext::remove_provider_for_screen(screen_, installed_);
}

void ThemeManager::apply(AppThemeMode mode) {
  if (applied_ && mode == mode_) return;
  auto& provider = providers_[mode];
  const AppTheme theme = AppThemes::forMode(mode);
  if (!provider) {
    provider = Gtk::CssProvider::create();
    provider->load_from_data(buildThemeCss(theme));
  }
  // The toolkit's own components (scroll bars, menus) take the light or dark defaults of the
  // palette's brightness, never the desktop's preference.
  // The desktop's own theme choice (a dark variant, another theme) has no say either.
  if (auto settings = Gtk::Settings::get_for_screen(screen_)) {
    if (settings->property_gtk_theme_name().get_value() != "Adwaita") settings->property_gtk_theme_name() = "Adwaita";
    settings->property_gtk_application_prefer_dark_theme() = theme.scheme.brightness == Brightness::dark;
  }
  Gtk::StyleContext::add_provider_for_screen(screen_, provider, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  if (installed_ && installed_ != provider) Gtk::StyleContext::remove_provider_for_screen(screen_, installed_);
  installed_ = provider;
  mode_ = mode;
  applied_ = true;
}

bool registerBundledFonts(const std::filesystem::path& directory) {
  std::error_code ec;
  if (!std::filesystem::is_directory(directory, ec)) return false;
  FcConfig* config = FcConfigGetCurrent();
  if (!FcConfigAppFontAddDir(config, reinterpret_cast<const FcChar8*>(directory.c_str()))) return false;
  // Pango caches what fontconfig answered; tell its font map that the set changed. The
  // function lives in libpangoft2, which pangocairo already loaded into the process.
  using ConfigChanged = void (*)(void*);
  if (auto fn = reinterpret_cast<ConfigChanged>(dlsym(RTLD_DEFAULT, "pango_fc_font_map_config_changed"))) {
    fn(pango_cairo_font_map_get_default());
  }
  return true;
}

bool applicationFontsHave(const std::string& family) {
  FcFontSet* set = FcConfigGetFonts(FcConfigGetCurrent(), FcSetApplication);
  if (!set) return false;
  for (int i = 0; i < set->nfont; ++i) {
    FcChar8* name = nullptr;
    for (int j = 0; FcPatternGetString(set->fonts[i], FC_FAMILY, j, &name) == FcResultMatch; ++j) {
      if (family == reinterpret_cast<const char*>(name)) return true;
    }
  }
  return false;
}

}  // namespace nurvel::ui
