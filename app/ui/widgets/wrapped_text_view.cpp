#include "ui/widgets/wrapped_text_view.h"

#include <atkmm/object.h>
#include <gtkmm/stylecontext.h>

#include "ui/widgets/accessible.h"

namespace nurvel::ui {
namespace {

// The width the view would like: more than any column it sits in, like a paragraph on one
// line. Containers that measure a height for their natural width (a centred column inside a
// scrolled window does) then ask for the width the view really gets, and the one layout
// serves both the measuring and the drawing.
constexpr int kNaturalWidth = 2000;

}  // namespace

WrappedTextView::WrappedTextView() {
  set_has_window(false);
  set_hexpand(true);
  get_style_context()->add_class("wrapped-text");
}

WrappedTextView::~WrappedTextView() {
  releaseAccessible(accessible_);
  if (attributes_) pango_attr_list_unref(attributes_);
}

Glib::RefPtr<Atk::Object> WrappedTextView::get_accessible_vfunc() {
  if (!accessible_) accessible_ = createTextAccessible(GTK_WIDGET(gobj()), [this]() { return text_; });
  return Glib::wrap(accessible_, true);
}

void WrappedTextView::setRichText(const std::vector<TextRun>& runs, const RunStyle& base, const RunStyle& highlight) {
  std::string text;
  for (const auto& r : runs) text += r.text;
  if (attributes_) pango_attr_list_unref(attributes_);
  attributes_ = buildRichTextAttributes(runs, base, highlight);
  text_ = std::move(text);
  invalidate();
}

void WrappedTextView::setStyledText(const std::string& text, const RunStyle& style) {
  setRichText({TextRun{text, false}}, style, RunStyle{});
}

void WrappedTextView::setMaxLines(int lines) {
  maxLines_ = std::max(lines, 0);
  invalidate();
}

void WrappedTextView::invalidate() {
  layout_.reset();
  layoutWidth_ = -1;
  queue_resize();
}

Glib::RefPtr<Pango::Layout> WrappedTextView::layoutFor(int width) const {
  width = std::max(width, 1);
  if (layout_ && layoutWidth_ == width) return layout_;
  if (!layout_) {
    layout_ = const_cast<WrappedTextView*>(this)->create_pango_layout(text_);
    if (attributes_) pango_layout_set_attributes(layout_->gobj(), attributes_);
    layout_->set_wrap(Pango::WRAP_WORD_CHAR);
    // Lines start at the widget's start side. Pango mirrors the alignment of a paragraph whose
    // own direction differs from the widget's, so a Latin paragraph in a right-to-left view
    // starts at the left, as in a label.
    layout_->set_alignment(get_direction() == Gtk::TEXT_DIR_RTL ? Pango::ALIGN_RIGHT : Pango::ALIGN_LEFT);
    if (maxLines_ > 0) {
      // A negative height is a number of lines for Pango; the last one gets the ellipsis.
      layout_->set_height(-maxLines_);
      layout_->set_ellipsize(Pango::ELLIPSIZE_END);
    }
  }
  layout_->set_width(width * PANGO_SCALE);
  layoutWidth_ = width;
  return layout_;
}

Gtk::SizeRequestMode WrappedTextView::get_request_mode_vfunc() const { return Gtk::SIZE_REQUEST_HEIGHT_FOR_WIDTH; }

void WrappedTextView::get_preferred_width_vfunc(int& minimum, int& natural) const {
  // No measuring here: the column the view sits in decides its width.
  minimum = 1;
  natural = kNaturalWidth;
}

void WrappedTextView::get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const {
  if (text_.empty()) {
    minimum = natural = 0;
    return;
  }
  int w = 0, h = 0;
  layoutFor(width)->get_pixel_size(w, h);
  minimum = natural = h;
}

void WrappedTextView::get_preferred_height_vfunc(int& minimum, int& natural) const {
  get_preferred_height_for_width_vfunc(kNaturalWidth, minimum, natural);
}

void WrappedTextView::get_preferred_width_for_height_vfunc(int, int& minimum, int& natural) const {
  get_preferred_width_vfunc(minimum, natural);
}

bool WrappedTextView::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  if (text_.empty()) return false;
  get_style_context()->render_layout(cr, 0, 0, layoutFor(get_allocated_width()));
  return false;
}

void WrappedTextView::on_style_updated() {
  Gtk::Widget::on_style_updated();
  // Style notices also come for every hover and focus change of the card around the view;
  // only a change of font makes the layout stale (colours are read when drawing).
  const std::string font = get_style_context()->get_font(get_state_flags()).to_string();
  if (font == font_) return;
  font_ = font;
  layout_.reset();
  layoutWidth_ = -1;
  queue_resize();
}

void WrappedTextView::on_direction_changed(Gtk::TextDirection previous) {
  Gtk::Widget::on_direction_changed(previous);
  layout_.reset();
  layoutWidth_ = -1;
  queue_resize();
}

void WrappedTextView::on_screen_changed(const Glib::RefPtr<Gdk::Screen>& previous) {
  Gtk::Widget::on_screen_changed(previous);
  layout_.reset();
  layoutWidth_ = -1;
}

}  // namespace nurvel::ui
