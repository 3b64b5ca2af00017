#include "ui/theme_css.h"

#include <dlfcn.h>
#include <fontconfig/fontconfig.h>

#include <cstdio>
#include <map>
#include <sstream>

#include <gtkmm/settings.h>
#include <gtkmm/stylecontext.h>
#include <pango/pangocairo.h>

#include "core/colour.h"
#include "data/models.h"
#include "ui/widgets/field_hint.h"

namespace nurvel::ui {
namespace {

constexpr const char* kStyleSheetResource = "/org/sarvel/hadith/style/app.css";

// Sizes of the palette are logical pixels; text sizes go to the style sheet in points, which
// the toolkit scales with the desktop's text setting (0.75 pt is one pixel at 96 dpi).
std::string px(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%gpx", v);
  return buf;
}

std::string pt(double pixels) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%gpt", pixels * 0.75);
  return buf;
}

}  // namespace

std::string buildThemeCss(const AppTheme& t) {
  const ColorScheme& s = t.scheme;
  std::ostringstream css;
  auto def = [&](const std::string& name, std::uint32_t c) {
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
  def("nv_snack_background", snackBarBackground(s));
  def("nv_snack_text", snackBarText(s));
  std::vector<std::string> collectionClasses = colouredCollectionSlugs();
  collectionClasses.push_back("other");
  for (const std::string& slug : collectionClasses) {
    def("nv_" + slug, collectionColor(slug));
    def("nv_" + slug + "_text", collectionChipTextColor(slug, s));
  }
  std::vector<std::string> gradeClasses = colouredGradeClasses();
  gradeClasses.push_back("other");
  for (const std::string& grade : gradeClasses) {
    def("nv_grade_" + grade, gradeClassColor(grade, s.brightness));
    def("nv_grade_" + grade + "_text", verdictTextColor(grade, s));
  }
  for (const char* tier : {"prophet", "compiler", "sahabi", "thiqah", "saduq", "weak", "unresolved", "other"}) {
    const std::string key = tier == std::string("other") ? std::string() : std::string(tier);
    def(std::string("nv_tier_") + tier, gradeTierColor(key));
    def(std::string("nv_tier_") + tier + "_text", tierBadgeTextColor(key, s));
  }
  // The Adwaita names, so the toolkit's own widgets (menus, popovers, selections) follow.
  css << "@define-color theme_fg_color @nv_on_surface;\n"
         "@define-color theme_text_color @nv_on_surface;\n"
         "@define-color theme_bg_color @nv_background;\n"
         "@define-color theme_base_color @nv_surface;\n"
         "@define-color theme_selected_bg_color @nv_primary;\n"
         "@define-color theme_selected_fg_color @nv_on_primary;\n"
         "@define-color borders @nv_outline;\n";

  // What a palette decides besides colours: the typeface, the colour transition and the
  // sizes of app bars, cards, fields, chips and dividers. Everything else is in the style sheet.
  const std::string ms = std::to_string(t.transitionMs) + "ms linear";
  css << "* { font-family: \"" << t.fontFamily << "\"; transition: background-color " << ms << ", color " << ms
      << ", border-color " << ms << ", box-shadow " << ms << "; }\n";
  css << ".app-bar-title { font-size: " << pt(t.appBarTitleSize)
      << "; font-weight: " << (t.appBarTitleBold ? "bold" : "normal") << "; }\n";
  css << ".card { border-width: " << px(t.cardBorderWidth) << "; border-radius: " << px(t.cardRadius) << "; }\n";
  css << "entry { border-width: " << px(t.fieldBorderWidth) << "; border-radius: " << px(t.fieldRadius)
      << "; padding: " << px(t.fieldPaddingVertical) << " " << px(t.fieldPaddingHorizontal) << "; }\n"
      << "entry:focus { box-shadow: inset 0 0 0 " << px(t.fieldFocusedBorderWidth - t.fieldBorderWidth)
      << " @nv_primary; }\n";
  css << ".chip label, .chip-label { font-size: " << pt(t.chipLabelSize) << "; }\n";
  css << "separator { min-width: " << px(t.dividerThickness) << "; min-height: " << px(t.dividerThickness) << "; }\n";
  return css.str();
}

void installStyleSheet(const Glib::RefPtr<Gdk::Screen>& screen) {
  static std::map<GdkScreen*, Glib::RefPtr<Gtk::CssProvider>> installed;
  if (!screen || installed.count(screen->gobj())) return;
  auto provider = Gtk::CssProvider::create();
  // The sheet is compiled into the library; failing to parse it is a build fault, not a
  // condition of the user's machine, so it is not caught here.
  provider->load_from_resource(kStyleSheetResource);
  // One step above the palette's sheet, so that a class rule of a screen wins over a generic
  // rule of the palette with the same weight (a chip's own label size, say).
  Gtk::StyleContext::add_provider_for_screen(screen, provider, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 1);
  installed[screen->gobj()] = provider;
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
  installStyleSheet(screen_);
  keepFieldHintsUntilTyping();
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
