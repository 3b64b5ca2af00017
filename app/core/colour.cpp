/*
 * Blends channels by plain weighting of their 8-bit sRGB values; mix always returns an opaque
 * colour. Contrast is measured on the foreground composited over the background, so translucent
 * text is judged by what shows.
 */
#include "core/colour.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace nurvel {
namespace {

unsigned channel(std::uint32_t argb, int shift) { return (argb >> shift) & 0xFF; }

double linear(unsigned c8) {
  const double c = c8 / 255.0;
  // The WCAG sRGB transfer curve, turning an 8-bit channel into linear light before weighting.
  return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

std::uint32_t mix(std::uint32_t a, std::uint32_t b, double t) {
  std::uint32_t out = 0xFF000000;
  for (int shift : {16, 8, 0}) {
    // Weighted in sRGB values, not linear light: t = 0.5 between 0x00 and 0xFF gives 127.5,
    // rounded to 0x80.
    const double v = channel(a, shift) * (1 - t) + channel(b, shift) * t;
    out |= static_cast<std::uint32_t>(std::lround(v)) << shift;
  }
  return out;
}

}  // namespace

std::uint32_t withOpacity(std::uint32_t argb, double opacity) {
  const double a = channel(argb, 24) * opacity;
  const auto alpha = static_cast<std::uint32_t>(a + 0.5);
  return (std::min<std::uint32_t>(alpha, 255) << 24) | (argb & 0x00FFFFFF);
}

std::uint32_t composite(std::uint32_t top, std::uint32_t bottom) {
  // The top's alpha is the blend weight: alpha 0x80 gives t = 128/255, about 0.502.
  return mix(bottom | 0xFF000000, top | 0xFF000000, channel(top, 24) / 255.0);
}

double relativeLuminance(std::uint32_t argb) {
  return 0.2126 * linear(channel(argb, 16)) + 0.7152 * linear(channel(argb, 8)) + 0.0722 * linear(channel(argb, 0));
}

double contrastRatio(std::uint32_t foreground, std::uint32_t background) {
  const double a = relativeLuminance(composite(foreground, background));
  const double b = relativeLuminance(background);
  return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

std::uint32_t withContrast(std::uint32_t colour, std::uint32_t background, std::uint32_t towards, double minimum) {
  const std::uint32_t opaque = composite(colour, background);
  // Step 0 is the composited colour itself, so a colour that already passes comes back unchanged
  // but opaque.
  for (int step = 0; step <= 20; ++step) {
    const std::uint32_t candidate = mix(opaque, towards, step / 20.0);
    if (contrastRatio(candidate, background) >= minimum) return candidate;
  }
  return towards | 0xFF000000;
}

std::string cssColor(std::uint32_t argb) {
  char buf[64];
  const unsigned a = channel(argb, 24), r = channel(argb, 16), g = channel(argb, 8), b = channel(argb, 0);
  if (a == 0xFF) {
    std::snprintf(buf, sizeof buf, "#%02x%02x%02x", r, g, b);
  } else {
    // Alpha 0x80 prints as 0.502.
    std::snprintf(buf, sizeof buf, "rgba(%u,%u,%u,%.3f)", r, g, b, a / 255.0);
  }
  return buf;
}

}  // namespace nurvel
