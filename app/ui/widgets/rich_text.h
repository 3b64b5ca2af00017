#pragma once
// Styled runs shown in a Gtk::Label through Pango attributes. Text from the database is never
// turned into markup: the label's text is the plain concatenation of the runs, and styles are
// attached by byte range, so no character of the data can be read as a tag.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <gtkmm/label.h>

#include "core/arabic_norm.h"

namespace nurvel::ui {

// One text style. Absent fields are left to the label's CSS (colour, family, size).
struct RunStyle {
  std::optional<std::string> family;          // e.g. "Amiri"
  std::optional<double> sizePx;               // logical pixels
  std::optional<int> weight;                  // 400 normal, 700 bold
  std::optional<std::uint32_t> foreground;    // 0xAARRGGBB (alpha honoured)
  std::optional<std::uint32_t> background;    // 0xAARRGGBB (alpha honoured)
  std::optional<double> lineHeight;           // factor of the font size, e.g. 1.9
};

// Sets the label's text to the runs joined and styles each run: `base` over the whole text,
// `highlight` over the highlighted runs.
void setRichText(Gtk::Label& label, const std::vector<TextRun>& runs, const RunStyle& base,
                 const RunStyle& highlight);

// The attributes setRichText gives a label, for widgets that lay out their text themselves
// (the text is the runs joined). The caller owns the list (pango_attr_list_unref).
PangoAttrList* buildRichTextAttributes(const std::vector<TextRun>& runs, const RunStyle& base,
                                       const RunStyle& highlight);

// One style over plain text (for labels whose size follows the reading font size).
void setStyledText(Gtk::Label& label, const std::string& text, const RunStyle& style);

// 0xAARRGGBB with its alpha replaced by `opacity` (0..1) times the original alpha.
std::uint32_t withOpacity(std::uint32_t argb, double opacity);

// "#rrggbb" or "rgba(r,g,b,a)" for CSS.
std::string cssColor(std::uint32_t argb);

}  // namespace nurvel::ui
