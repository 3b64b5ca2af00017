// The three palettes, their style sheets and the bundled typeface.
#include <gtest/gtest.h>

#include <gtkmm/cssprovider.h>
#include <gtkmm/settings.h>
#include <pango/pangocairo.h>

#include "core/theme.h"
#include "ui/theme_css.h"
#include "ui_test_harness.h"

using namespace nurvel;

// One expected palette row, with fields in the same order as the initializers; raised and outline
// are compared against the scheme's surfaceContainerHighest and outlineVariant.
struct PaletteCase {
  AppThemeMode mode;
  Brightness brightness;
  std::uint32_t primary, onPrimary, secondary, onSecondary, error, onError, surface, onSurface, raised, outline,
      background;
};

// Pins every compared colour of each mode to an exact ARGB value, so a palette change must be made
// here too; the 0xFF top byte is full opacity.
TEST(AppThemes, PalettesAreExactlyTheThree) {
  const PaletteCase cases[] = {
      {AppThemeMode::warmPaper, Brightness::light, 0xFF1B5E4A, 0xFFFFFFFF, 0xFFB68D40, 0xFFFFFFFF, 0xFFB91C1C,
       0xFFFFFFFF, 0xFFFFFDF8, 0xFF1F1A14, 0xFFF3ECE0, 0xFFDFD5C5, 0xFFFAF6EE},
      {AppThemeMode::light, Brightness::light, 0xFF1B5E4A, 0xFFFFFFFF, 0xFFB68D40, 0xFFFFFFFF, 0xFFB91C1C,
       0xFFFFFFFF, 0xFFFFFFFF, 0xFF111827, 0xFFEDEFF3, 0xFFD9DEE7, 0xFFF7F8FA},
      // White on the dark theme's soft red would be 2.8:1; the badge count is written in a dark red.
      {AppThemeMode::dark, Brightness::dark, 0xFF4DB696, 0xFF0A241C, 0xFFD4AC5B, 0xFFFFFFFF, 0xFFF87171,
       0xFF450A0A, 0xFF1C2026, 0xFFF2EFE9, 0xFF252A32, 0xFF343B46, 0xFF121417},
  };
  for (const auto& c : cases) {
    // The mode is printed as an integer, so a failure names the row that broke.
    SCOPED_TRACE(static_cast<int>(c.mode));
    const ColorScheme s = AppThemes::forMode(c.mode).scheme;
    EXPECT_EQ(s.brightness, c.brightness);
    EXPECT_EQ(s.primary, c.primary);
    EXPECT_EQ(s.onPrimary, c.onPrimary);
    EXPECT_EQ(s.secondary, c.secondary);
    EXPECT_EQ(s.onSecondary, c.onSecondary);
    EXPECT_EQ(s.error, c.error);
    EXPECT_EQ(s.onError, c.onError);
    EXPECT_EQ(s.surface, c.surface);
    EXPECT_EQ(s.onSurface, c.onSurface);
    EXPECT_EQ(s.surfaceContainerHighest, c.raised);
    EXPECT_EQ(s.outlineVariant, c.outline);
    EXPECT_EQ(s.background, c.background);
  }
}

// Checks relations rather than values: warm paper and light share the accents but differ in every
// neutral, and only dark uses a non-white onPrimary. The font and transition are read from the
// dark theme, and the CSS test below expects the same values in every mode.
TEST(AppThemes, SharedAccentsAndTheOneDarkPalette) {
  const auto warm = AppThemes::forMode(AppThemeMode::warmPaper).scheme;
  const auto light = AppThemes::forMode(AppThemeMode::light).scheme;
  const auto dark = AppThemes::forMode(AppThemeMode::dark).scheme;
  EXPECT_EQ(warm.primary, light.primary);
  EXPECT_EQ(warm.secondary, light.secondary);
  EXPECT_EQ(warm.error, light.error);
  EXPECT_NE(warm.onSurface, light.onSurface);
  EXPECT_NE(warm.surface, light.surface);
  EXPECT_NE(warm.surfaceContainerHighest, light.surfaceContainerHighest);
  EXPECT_NE(warm.outlineVariant, light.outlineVariant);
  EXPECT_NE(warm.background, light.background);
  EXPECT_EQ(dark.brightness, Brightness::dark);
  EXPECT_EQ(warm.onPrimary, 0xFFFFFFFFu);
  EXPECT_EQ(light.onPrimary, 0xFFFFFFFFu);
  EXPECT_NE(dark.onPrimary, 0xFFFFFFFFu);
  const auto t = AppThemes::forMode(AppThemeMode::dark);
  EXPECT_EQ(t.fontFamily, "Amiri");
  EXPECT_EQ(t.transitionMs, 200);
}

// The slug lookup is exact: a capitalised slug and the empty string both get the same colour as
// riyad, 0xFF8C5A1B.
TEST(AppThemes, CollectionColoursBySlugExactly) {
  EXPECT_EQ(collectionColor("bukhari"), 0xFF1B5E4Au);
  EXPECT_EQ(collectionColor("muslim"), 0xFF1D4E89u);
  EXPECT_EQ(collectionColor("riyad"), 0xFF8C5A1Bu);
  EXPECT_EQ(collectionColor("Bukhari"), 0xFF8C5A1Bu);
  EXPECT_EQ(collectionColor(""), 0xFF8C5A1Bu);
}

// Loads each palette's CSS into a real provider, so a syntax error in buildThemeCss fails through
// the parsing-error handler even when load_from_data does not throw.
TEST(ThemeCss, EveryPaletteParsesAndCarriesItsLook) {
  for (auto mode : {AppThemeMode::warmPaper, AppThemeMode::light, AppThemeMode::dark}) {
    const std::string css = ui::buildThemeCss(AppThemes::forMode(mode));
    auto provider = Gtk::CssProvider::create();
    bool parseError = false;
    provider->signal_parsing_error().connect(
        [&](const Glib::RefPtr<const Gtk::CssSection>&, const Glib::Error& e) {
          ADD_FAILURE() << e.what();
          parseError = true;
        });
    EXPECT_NO_THROW(provider->load_from_data(css));
    EXPECT_FALSE(parseError);
    EXPECT_NE(css.find("font-family: \"Amiri\""), std::string::npos);
    EXPECT_NE(css.find("200ms linear"), std::string::npos);
    EXPECT_NE(css.find("border-radius: 14px"), std::string::npos);
    EXPECT_NE(css.find("font-size: 15.75pt; font-weight: bold"), std::string::npos);  // 21 px at 96 dpi
  }
}

// Applying a mode must flip the toolkit's prefer-dark setting and swap the provider, and the swap
// must also reach a label that is already shown.
TEST(ThemeManager, SwitchesProvidersAndTheToolkitBrightness) {
  ui::ThemeManager themes;
  themes.apply(AppThemeMode::dark);
  auto settings = Gtk::Settings::get_default();
  EXPECT_TRUE(settings->property_gtk_application_prefer_dark_theme().get_value());
  Gtk::Window w;
  Gtk::Label label("نص");
  label.get_style_context()->add_class("app-bar-title");
  w.add(label);
  w.show_all();
  uitest::pumpFor(std::chrono::milliseconds(260));  // past the 200 ms transition
  auto fg = label.get_style_context()->get_color(Gtk::STATE_FLAG_NORMAL);
  // 0xF2 is the red byte of the dark onSurface 0xFFF2EFE9, compared as a 0..1 fraction with a 1%
  // tolerance.
  EXPECT_NEAR(fg.get_red(), 0xF2 / 255.0, 0.01);
  themes.apply(AppThemeMode::light);
  EXPECT_FALSE(settings->property_gtk_application_prefer_dark_theme().get_value());
  uitest::pumpFor(std::chrono::milliseconds(260));
  fg = label.get_style_context()->get_color(Gtk::STATE_FLAG_NORMAL);
  // 0x11 is the red byte of the light onSurface 0xFF111827.
  EXPECT_NEAR(fg.get_red(), 0x11 / 255.0, 0.01);
}

// Pango must resolve the Amiri family to that exact name, and registering a fonts directory that
// does not exist must return false.
TEST(BundledFonts, AmiriComesFromTheBundleNotTheSystem) {
  // main() registered the bundle's fonts directory.
  EXPECT_TRUE(ui::applicationFontsHave("Amiri"));
  PangoFontMap* map = pango_cairo_font_map_get_default();
  PangoContext* context = pango_font_map_create_context(map);
  PangoFontDescription* desc = pango_font_description_from_string("Amiri 20");
  PangoFont* font = pango_font_map_load_font(map, context, desc);
  ASSERT_NE(font, nullptr);
  // pango_font_describe returns a new description owned by the caller, so it is freed below; the
  // font and context are references released with g_object_unref.
  PangoFontDescription* got = pango_font_describe(font);
  EXPECT_STREQ(pango_font_description_get_family(got), "Amiri");
  pango_font_description_free(got);
  g_object_unref(font);
  pango_font_description_free(desc);
  g_object_unref(context);
  EXPECT_FALSE(ui::registerBundledFonts("/nonexistent/fonts"));
}
