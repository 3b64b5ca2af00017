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

namespace {

struct Marking {
  const char* key;
  std::uint32_t light;
  std::uint32_t dark;
};

// Al-Bukhari's colour on the dark palette is that palette's accent, as before the others had
// colours of their own.
constexpr Marking kCollectionColours[] = {
    {"bukhari", 0xFF1B5E4A, 0xFF4DB696},  {"muslim", 0xFF1D4E89, 0xFF7FB2F0},   {"abudawud", 0xFF5B3A8C, 0xFFB79CE8},
    {"tirmidhi", 0xFF0E646B, 0xFF5CC8CF}, {"nasai", 0xFF9B2335, 0xFFF08A9A},    {"ibnmajah", 0xFF556314, 0xFFB5C95A},
    {"malik", 0xFF8A2A6A, 0xFFE58AC8},
};
constexpr Marking kOtherCollection{"other", 0xFF8C5A1B, 0xFFE0A867};

constexpr Marking kGradeColours[] = {
    {"sahih", 0xFF166534, 0xFF4ADE80},
    {"hasan", 0xFF1E40AF, 0xFF93C5FD},
    {"daif", 0xFF92400E, 0xFFFBBF24},
    {"mawdu", 0xFF991B1B, 0xFFFCA5A5},
};
constexpr Marking kOtherGrade{"other", 0xFF4B5563, 0xFFB8BEC8};

template <std::size_t N>
const Marking& find(const Marking (&table)[N], const Marking& other, const std::string& key) {
  for (const Marking& m : table) {
    if (key == m.key) return m;
  }
  return other;
}

template <std::size_t N>
std::vector<std::string> keysOf(const Marking (&table)[N]) {
  std::vector<std::string> out;
  for (const Marking& m : table) out.emplace_back(m.key);
  return out;
}

}  // namespace

std::uint32_t collectionColor(const std::string& slug) { return find(kCollectionColours, kOtherCollection, slug).light; }

std::uint32_t collectionColorOnDark(const std::string& slug) {
  return find(kCollectionColours, kOtherCollection, slug).dark;
}

const std::vector<std::string>& colouredCollectionSlugs() {
  static const std::vector<std::string> slugs = keysOf(kCollectionColours);
  return slugs;
}

std::uint32_t gradeClassColor(const std::string& gradeClass, Brightness brightness) {
  const Marking& m = find(kGradeColours, kOtherGrade, gradeClass);
  return brightness == Brightness::dark ? m.dark : m.light;
}

const std::vector<std::string>& colouredGradeClasses() {
  static const std::vector<std::string> classes = keysOf(kGradeColours);
  return classes;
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
  // reference in their lighter form (the chip's fill and border keep the collection colour).
  const std::uint32_t wanted =
      scheme.brightness == Brightness::dark ? collectionColorOnDark(slug) : collectionColor(slug);
  return readableOnTint(wanted, withOpacity(collectionColor(slug), 0.12), scheme);
}

std::uint32_t verdictFill(const std::string& gradeClass, const ColorScheme& scheme) {
  return composite(withOpacity(gradeClassColor(gradeClass, scheme.brightness), 0.12), scheme.surface);
}

std::uint32_t verdictTextColor(const std::string& gradeClass, const ColorScheme& scheme) {
  const std::uint32_t colour = gradeClassColor(gradeClass, scheme.brightness);
  return readableOnTint(colour, withOpacity(colour, 0.12), scheme);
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
