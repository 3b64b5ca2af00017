#include "ui/widgets/paragraph_label.h"

#include <algorithm>
#include <cmath>

#include <pango/pango.h>

namespace nurvel::ui {
namespace {

// Average advance of an Arabic letter in Amiri, as a share of the font size. Only used for the
// natural width, which the reading columns never give a paragraph anyway.
constexpr double kAverageAdvance = 0.42;
constexpr int kMaxNaturalWidth = 1000;

}  // namespace

ParagraphLabel::ParagraphLabel() {
  set_line_wrap(true);
  set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
  set_xalign(0);
}

double ParagraphLabel::fontPx() const {
  // The size set by attributes over the whole text wins over the CSS font.
  double px = 0;
  if (PangoAttrList* list = gtk_label_get_attributes(const_cast<GtkLabel*>(gobj()))) {
    GSList* attrs = pango_attr_list_get_attributes(list);
    for (GSList* l = attrs; l; l = l->next) {
      auto* a = static_cast<PangoAttribute*>(l->data);
      if (a->start_index != 0) continue;
      if (a->klass->type == PANGO_ATTR_ABSOLUTE_SIZE) px = reinterpret_cast<PangoAttrInt*>(a)->value / double(PANGO_SCALE);
      else if (a->klass->type == PANGO_ATTR_SIZE) px = reinterpret_cast<PangoAttrInt*>(a)->value / double(PANGO_SCALE) * 96.0 / 72.0;
    }
    g_slist_free_full(attrs, reinterpret_cast<GDestroyNotify>(pango_attribute_destroy));
  }
  if (px > 0) return px;
  const Pango::FontDescription font = get_style_context()->get_font(get_state_flags());
  const double size = font.get_size() / double(PANGO_SCALE);
  if (size <= 0) return 16;
  return font.get_size_is_absolute() ? size : size * 96.0 / 72.0;
}

int ParagraphLabel::minimumWidth() const { return static_cast<int>(std::ceil(2 * fontPx())); }

int ParagraphLabel::estimatedNaturalWidth() const {
  const double estimate = static_cast<double>(get_text().size()) * kAverageAdvance * fontPx();
  return std::clamp(static_cast<int>(std::ceil(estimate)), minimumWidth(), kMaxNaturalWidth);
}

void ParagraphLabel::get_preferred_width_vfunc(int& minimum, int& natural) const {
  minimum = minimumWidth();
  natural = estimatedNaturalWidth();
}

void ParagraphLabel::get_preferred_width_for_height_vfunc(int, int& minimum, int& natural) const {
  get_preferred_width_vfunc(minimum, natural);
}

void ParagraphLabel::get_preferred_height_vfunc(int& minimum, int& natural) const {
  // Asked without a width (rare in the reading lists): the height at the natural width.
  Gtk::Label::get_preferred_height_for_width_vfunc(estimatedNaturalWidth(), minimum, natural);
}

}  // namespace nurvel::ui
