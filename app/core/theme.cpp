#include "core/theme.h"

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
  // and a softer red that stays readable on dark surfaces.
  const bool dark = brightness == Brightness::dark;
  s.onPrimary = dark ? 0xFF0A241C : 0xFFFFFFFF;
  s.onSecondary = 0xFFFFFFFF;
  s.error = dark ? 0xFFF87171 : 0xFFB91C1C;
  s.onError = 0xFFFFFFFF;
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

}  // namespace nurvel
