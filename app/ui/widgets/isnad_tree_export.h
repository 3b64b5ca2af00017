#pragma once
// A drawn isnad tree outside the window: saved as a picture (PNG, SVG or PDF, through cairo's
// own surfaces) or printed. Both draw the whole canvas at its own size, whatever the pan and
// zoom on screen, in the light palette on white paper, with a caption naming the hadith.
#include <filesystem>
#include <optional>
#include <string>

#include <cairomm/context.h>

#include "data/models.h"

namespace nurvel::ui {

enum class TreeImageFormat { png, svg, pdf };

// By the file name's extension, in any case; none for any other name.
std::optional<TreeImageFormat> treeImageFormatFor(const std::filesystem::path& path);
// ".png", ".svg", ".pdf".
const char* treeImageExtension(TreeImageFormat format);

// PNG pictures carry this many pixels per canvas unit, so they stay sharp when printed or
// zoomed (a canvas larger than kMaxPngSide pixels on a side is drawn at fewer).
inline constexpr double kPngPixelsPerUnit = 2;
inline constexpr double kMaxPngSide = 12000;

// Writes the picture to `path`: first to a temporary file beside it, renamed over `path` only
// once complete, so a failed write never leaves a half picture or destroys an older file.
// Throws std::runtime_error with a readable message when it cannot.
void saveIsnadTreeImage(const IsnadTree& tree, const std::string& caption, const std::filesystem::path& path,
                        TreeImageFormat format);

// The tree with its caption, scaled to fit `width` by `height` (a printed page) and centred.
void paintIsnadTreePage(const Cairo::RefPtr<Cairo::Context>& cr, const IsnadTree& tree, const std::string& caption,
                        double width, double height);

}  // namespace nurvel::ui
