#pragma once
// A read-only paragraph of wrapped, styled text that lays itself out once per width.
//
// A wrapping Gtk::Label shapes its whole text several times before it is drawn (its natural
// width on one line, its minimum width, its height for the width it gets, then the drawing
// layout). With Amiri, shaping is the dominant cost of showing a list of long Arabic texts, so
// lists of sixty lexicon definitions use this view instead: it asks for no width of its own
// (the column decides), and keeps the one layout made for its width for measuring and drawing.
// The text is drawn in the CSS colour of the widget; styles come as Pango attributes built from
// text runs (never markup).
#include <string>
#include <vector>

#include <gtkmm/widget.h>
#include <pangomm/layout.h>

#include "core/arabic_norm.h"
#include "ui/widgets/rich_text.h"

namespace nurvel::ui {

class WrappedTextView : public Gtk::Widget {
 public:
  WrappedTextView();
  ~WrappedTextView() override;

  void setRichText(const std::vector<TextRun>& runs, const RunStyle& base, const RunStyle& highlight);
  void setStyledText(const std::string& text, const RunStyle& style);

  // At most `lines` lines, the last one cut with an ellipsis (0: no limit).
  void setMaxLines(int lines);
  int maxLines() const { return maxLines_; }

  const std::string& text() const { return text_; }
  // The attributes over the text (owned by the view).
  PangoAttrList* attributes() const { return attributes_; }

 protected:
  Gtk::SizeRequestMode get_request_mode_vfunc() const override;
  void get_preferred_width_vfunc(int& minimum, int& natural) const override;
  void get_preferred_height_vfunc(int& minimum, int& natural) const override;
  void get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const override;
  void get_preferred_width_for_height_vfunc(int height, int& minimum, int& natural) const override;
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
  void on_style_updated() override;
  void on_direction_changed(Gtk::TextDirection previous) override;
  void on_screen_changed(const Glib::RefPtr<Gdk::Screen>& previous) override;
  // A text object whose text is the paragraph, so a screen reader can read what is drawn.
  Glib::RefPtr<Atk::Object> get_accessible_vfunc() override;

 private:
  // The layout wrapped at `width` pixels, made anew only when the width or the text changed.
  Glib::RefPtr<Pango::Layout> layoutFor(int width) const;
  void invalidate();

  std::string text_;
  PangoAttrList* attributes_ = nullptr;
  mutable Glib::RefPtr<Pango::Layout> layout_;
  mutable int layoutWidth_ = -1;
  std::string font_;
  int maxLines_ = 0;
  AtkObject* accessible_ = nullptr;
};

}  // namespace nurvel::ui
