#pragma once
// Colour arithmetic on 0xAARRGGBB values: opacity, compositing and the WCAG contrast ratio,
// so that every text colour can be checked against what is really behind it.
#include <cstdint>
#include <string>

namespace nurvel {

// `argb` with its alpha multiplied by `opacity` (0..1).
std::uint32_t withOpacity(std::uint32_t argb, double opacity);

// `top` painted over the opaque `bottom` (source-over); the result is opaque.
std::uint32_t composite(std::uint32_t top, std::uint32_t bottom);

// WCAG 2 relative luminance of the colour's RGB channels (alpha ignored).
double relativeLuminance(std::uint32_t argb);

// WCAG 2 contrast ratio (1 to 21) of `foreground`, composited over the opaque `background`.
double contrastRatio(std::uint32_t foreground, std::uint32_t background);

// `colour` moved towards `towards` in small steps until it reaches `minimum` contrast on
// `background` (or becomes `towards`). Keeps the hue's character where it already passes.
std::uint32_t withContrast(std::uint32_t colour, std::uint32_t background, std::uint32_t towards,
                           double minimum = 4.5);

// "#rrggbb", or "rgba(r,g,b,a)" when not opaque, for style sheets.
std::string cssColor(std::uint32_t argb);

}  // namespace nurvel
