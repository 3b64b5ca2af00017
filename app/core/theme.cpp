#include "core/theme.h"

#include "core/colour.h"
#include "data/models.h"

namespace nurvel {

AppTheme AppThemes::build(Brightness brightness, std::uint32_t text, std::uint32_t border,
                          std::uint32_t primary, std::uint32_t background, std::uint32_t secondary,
                          std::uint32_t surface, std::uint32_t raised) {
  AppTheme theme;
  ColorScheme& s = theme.scheme;
  s.brightness = brightness;
  s.onSurface = text;
  s.outlineVariant = border;
  s.primary = primary;
  s.background = background;
  s.secondary = secondary;
  s.surface = surface;
  s.surfaceContainerHighest = raised;
  // The roles the palettes do not name follow the brightness: light themes put white on the
  // accent and a deep red for errors, the dark theme a near-black green on its light accent
  // and a softer red that stays readable on dark surfaces. White on that softer red would be
  // 2.8:1 (the badge count), so the dark theme writes on it in a near-black red.
  const bool dark = brightness == Brightness::dark;
  s.onPrimary = dark ? 0xFF0A241C : 0xFFFFFFFF;
  s.onSecondary = 0xFFFFFFFF;
  s.error = dark ? 0xFFF87171 : 0xFFB91C1C;
  s.onError = dark ? 0xFF450A0A : 0xFFFFFFFF;
  return theme;
}

AppTheme AppThemes::forMode(AppThemeMode mode) {
  switch (mode) {
    case AppThemeMode::light:
      return build(Brightness::light, 0xFF111827, 0xFFD9DEE7, 0xFF1B5E4A, 0xFFF7F8FA, 0xFFB68D40,
                   0xFFFFFFFF, 0xFFEDEFF3);
    case AppThemeMode::dark:
      return build(Brightness::dark, 0xFFF2EFE9, 0xFF343B46, 0xFF4DB696, 0xFF121417, 0xFFD4AC5B,
                   0xFF1C2026, 0xFF252A32);
    case AppThemeMode::warmPaper:
    default:
      return build(Brightness::light, 0xFF1F1A14, 0xFFDFD5C5, 0xFF1B5E4A, 0xFFFAF6EE, 0xFFB68D40,
                   0xFFFFFDF8, 0xFFF3ECE0);
  }
}

std::uint32_t collectionColor(const std::string& slug) {
  if (slug == "bukhari") return 0xFF1B5E4A;
  if (slug == "muslim") return 0xFF1D4E89;
  return 0xFF8C5A1B;
}

const std::string& themeFontFamily() {
  static const std::string family = AppTheme{}.fontFamily;
  return family;
}

std::uint32_t collectionChipFill(const std::string& slug, const ColorScheme& scheme) {
  return composite(withOpacity(collectionColor(slug), 0.12), scheme.surface);
}

namespace {

// `colour` readable on a tint of `tint` wherever the tint may lie: on a card, on the page and
// on a raised panel. Each step only moves further towards the text colour, so the result
// holds on all three.
std::uint32_t readableOnTint(std::uint32_t colour, std::uint32_t tint, const ColorScheme& s) {
  for (std::uint32_t under : {s.surface, s.background, s.surfaceContainerHighest})
    colour = withContrast(colour, composite(tint, under), s.onSurface);
  return colour;
}

}  // namespace

std::uint32_t collectionChipTextColor(const std::string& slug, const ColorScheme& scheme) {
  // The collection colours are too dark to read on a dark surface; the dark theme writes the
  // reference in its accent instead (the chip's fill and border keep the collection colour).
  const std::uint32_t wanted = scheme.brightness == Brightness::dark ? scheme.primary : collectionColor(slug);
  return readableOnTint(wanted, withOpacity(collectionColor(slug), 0.12), scheme);
}

std::uint32_t tierBadgeFill(const std::string& tier, const ColorScheme& scheme) {
  return composite(withOpacity(gradeTierColor(tier), 0.14), scheme.surface);
}

std::uint32_t tierBadgeTextColor(const std::string& tier, const ColorScheme& scheme) {
  return readableOnTint(gradeTierColor(tier), withOpacity(gradeTierColor(tier), 0.14), scheme);
}

std::uint32_t tierBadgeTextColor(const std::string& tier, std::uint32_t surface, std::uint32_t onSurface) {
  const std::uint32_t fill = composite(withOpacity(gradeTierColor(tier), 0.14), surface);
  return withContrast(gradeTierColor(tier), fill, onSurface);
}

std::uint32_t snackBarBackground(const ColorScheme& scheme) {
  return scheme.brightness == Brightness::dark ? 0xFFE6E1D9 : 0xFF2F3033;
}

std::uint32_t snackBarText(const ColorScheme& scheme) {
  return scheme.brightness == Brightness::dark ? 0xFF1C1B1F : 0xFFF4EFF4;
}

}  // namespace nurvel
