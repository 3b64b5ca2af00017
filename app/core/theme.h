#pragma once
// The three colour themes of the application as plain data. The toolkit side (CSS) is built
// from these values in ui/theme_css; screens name colours by scheme role, never by value.
#include <cstdint>
#include <string>
#include <vector>

#include "core/app_settings.h"

namespace nurvel {

enum class Brightness { light, dark };

// Colours are 0xAARRGGBB.
struct ColorScheme {
  Brightness brightness = Brightness::light;
  std::uint32_t primary = 0;
  std::uint32_t onPrimary = 0;
  std::uint32_t secondary = 0;
  std::uint32_t onSecondary = 0;
  std::uint32_t error = 0;
  std::uint32_t onError = 0;
  std::uint32_t surface = 0;
  std::uint32_t onSurface = 0;
  std::uint32_t surfaceContainerHighest = 0;
  std::uint32_t outlineVariant = 0;
  std::uint32_t background = 0;  // behind every page
  friend bool operator==(const ColorScheme&, const ColorScheme&) = default;
};

// Everything a theme decides besides colours; the same for every palette.
struct AppTheme {
  ColorScheme scheme;
  std::string fontFamily = "Amiri";
  double appBarTitleSize = 21;
  bool appBarTitleBold = true;
  bool appBarCenterTitle = false;
  double cardRadius = 14;
  double cardBorderWidth = 1;
  double fieldRadius = 14;
  double fieldPaddingHorizontal = 16;
  double fieldPaddingVertical = 14;
  double fieldBorderWidth = 1;
  double fieldFocusedBorderWidth = 1.8;
  double chipLabelSize = 15;
  double dividerThickness = 1;
  int transitionMs = 200;  // linear
};

class AppThemes {
 public:
  static AppTheme forMode(AppThemeMode mode);

 private:
  // The palette in the order the palettes are written: brightness, text, border, primary,
  // page background, secondary, surface, raised surface.
  static AppTheme build(Brightness brightness, std::uint32_t text, std::uint32_t border,
                        std::uint32_t primary, std::uint32_t background, std::uint32_t secondary,
                        std::uint32_t surface, std::uint32_t raised);
};

// The colour that marks a collection on hadith cards, by its slug (exact comparison):
// "bukhari" dark green, "muslim" dark blue, "abudawud" violet, "tirmidhi" teal, "nasai"
// crimson, "ibnmajah" olive, "malik" plum, anything else (Riyad al-Salihin) brown. Each reads
// at 4.5:1 or better on its own 12 % tint over the light palettes' surfaces.
std::uint32_t collectionColor(const std::string& slug);
// The same collection's colour for text on the dark palette, where the deep tones do not read.
std::uint32_t collectionColorOnDark(const std::string& slug);
// The slugs with a colour of their own; every other collection is marked "other".
const std::vector<std::string>& colouredCollectionSlugs();

// The colour of a named verdict by its grade class ("sahih" green, "hasan" blue, "daif" amber,
// "mawdu" red, anything else grey), for text on its own tint over the palette's surfaces.
std::uint32_t gradeClassColor(const std::string& gradeClass, Brightness brightness);
// The grade classes with a colour of their own; every other class is "other".
const std::vector<std::string>& colouredGradeClasses();

// The one typeface of the interface and of the reading text.
const std::string& themeFontFamily();

// Text that sits on a tint of its own colour (the reference chip of a hadith card, the grade
// badges) keeps that colour where it is readable and is moved towards the text colour where it
// is not, so that every palette meets a contrast of 4.5:1. The fills are opaque (the tint
// composited over the surface), which is also what the text is measured against.
std::uint32_t collectionChipFill(const std::string& slug, const ColorScheme& scheme);
std::uint32_t collectionChipTextColor(const std::string& slug, const ColorScheme& scheme);
std::uint32_t tierBadgeFill(const std::string& tier, const ColorScheme& scheme);
std::uint32_t tierBadgeTextColor(const std::string& tier, const ColorScheme& scheme);
// A named verdict ("الألباني: صحيح") on the tint of its grade class.
std::uint32_t verdictFill(const std::string& gradeClass, const ColorScheme& scheme);
std::uint32_t verdictTextColor(const std::string& gradeClass, const ColorScheme& scheme);
// The same for a badge on another surface (a node of the isnad tree drawing).
std::uint32_t tierBadgeTextColor(const std::string& tier, std::uint32_t surface, std::uint32_t onSurface);

// The snack-bar is drawn in the opposite brightness of its page.
std::uint32_t snackBarBackground(const ColorScheme& scheme);
std::uint32_t snackBarText(const ColorScheme& scheme);

}  // namespace nurvel
