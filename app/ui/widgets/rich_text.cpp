#include "ui/widgets/rich_text.h"

#include <cstdio>

#include <gdk/gdk.h>
#include <pango/pango.h>

namespace nurvel::ui {
namespace {

// The desktop's text scaling as a factor of 96 dpi, for the lengths Pango takes in pixels.
double textScale() {
  GdkScreen* screen = gdk_screen_get_default();
  const double dpi = screen ? gdk_screen_get_resolution(screen) : -1;
  return dpi > 0 ? dpi / 96.0 : 1.0;
}

void insertStyle(PangoAttrList* list, const RunStyle& style, unsigned start, unsigned end) {
  auto add = [&](PangoAttribute* attr) {
    attr->start_index = start;
    attr->end_index = end;
    pango_attr_list_insert(list, attr);
  };
  if (style.family) add(pango_attr_family_new(style.family->c_str()));
  // Scaled like the interface's own text, so the desktop's text scaling reaches the reading
  // text too; at the usual 96 dpi the size is exactly the style's.
  if (style.sizePx) add(pango_attr_size_new_absolute(static_cast<int>(*style.sizePx * textScale() * PANGO_SCALE)));
  if (style.weight) add(pango_attr_weight_new(static_cast<PangoWeight>(*style.weight)));
  auto channel = [](std::uint32_t argb, int shift) {
    return static_cast<guint16>(((argb >> shift) & 0xFF) * 257);
  };
  if (style.foreground) {
    const auto c = *style.foreground;
    add(pango_attr_foreground_new(channel(c, 16), channel(c, 8), channel(c, 0)));
    add(pango_attr_foreground_alpha_new(channel(c, 24)));
  }
  if (style.background) {
    const auto c = *style.background;
    add(pango_attr_background_new(channel(c, 16), channel(c, 8), channel(c, 0)));
    add(pango_attr_background_alpha_new(channel(c, 24)));
  }
  // A factor of the font size, as the style says: Pango's own factor multiplies the font's
  // logical height, which for Amiri is about 1.8 times its size and would space lines twice.
  if (style.lineHeight && style.sizePx) {
    add(pango_attr_line_height_new_absolute(
        static_cast<int>(*style.lineHeight * *style.sizePx * textScale() * PANGO_SCALE)));
  } else if (style.lineHeight) {
    add(pango_attr_line_height_new(*style.lineHeight));
  }
}

void applyAttributes(Gtk::Label& label, PangoAttrList* list) {
  gtk_label_set_attributes(label.gobj(), list);
  pango_attr_list_unref(list);
}

}  // namespace

PangoAttrList* buildRichTextAttributes(const std::vector<TextRun>& runs, const RunStyle& base,
                                       const RunStyle& highlight) {
  PangoAttrList* list = pango_attr_list_new();
  insertStyle(list, base, 0, PANGO_ATTR_INDEX_TO_TEXT_END);
  unsigned offset = 0;
  for (const auto& r : runs) {
    const auto end = offset + static_cast<unsigned>(r.text.size());
    if (r.highlighted && end > offset) insertStyle(list, highlight, offset, end);
    offset = end;
  }
  return list;
}

void setRichText(Gtk::Label& label, const std::vector<TextRun>& runs, const RunStyle& base,
                 const RunStyle& highlight) {
  std::string text;
  for (const auto& r : runs) text += r.text;
  PangoAttrList* list = pango_attr_list_new();
  insertStyle(list, base, 0, PANGO_ATTR_INDEX_TO_TEXT_END);
  unsigned offset = 0;
  for (const auto& r : runs) {
    const auto end = offset + static_cast<unsigned>(r.text.size());
    if (r.highlighted && end > offset) insertStyle(list, highlight, offset, end);
    offset = end;
  }
  label.set_use_markup(false);
  label.set_text(text);
  applyAttributes(label, list);
}

void setStyledText(Gtk::Label& label, const std::string& text, const RunStyle& style) {
  PangoAttrList* list = pango_attr_list_new();
  insertStyle(list, style, 0, PANGO_ATTR_INDEX_TO_TEXT_END);
  label.set_use_markup(false);
  label.set_text(text);
  applyAttributes(label, list);
}

}  // namespace nurvel::ui
