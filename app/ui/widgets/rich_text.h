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
#include "core/colour.h"

namespace nurvel::ui {

// One text style. Absent fields are left to the label's CSS (colour, family, size): the
// typeface comes from the theme's style sheet, so a run names a family only to differ from it.
struct RunStyle {
  std::optional<std::string> family;
  std::optional<double> sizePx;               // logical pixels at 96 dpi; scaled with the desktop's text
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

}  // namespace nurvel::ui
