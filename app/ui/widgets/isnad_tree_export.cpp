/*
 * Draws an isnad tree into a file or onto a print page without any window. Both entry points build
 * their own IsnadTreePainter with its tile cache off, give it the tree, lay the caption out with
 * Pango and size the picture as the tree's canvas plus a caption band below it. paintPicture then
 * fills white, paints the tree through the painter with a default viewport and the light palette,
 * and draws the caption under it. Saving writes a sibling ".part" file and renames it over the
 * target; printing scales the picture into the page.
 */
#include "ui/widgets/isnad_tree_export.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <stdexcept>
#include <system_error>

#include <cairo-pdf.h>
#include <cairo-svg.h>
#include <cairo.h>
#include <cairomm/surface.h>
#include <pango/pangocairo.h>

#include "core/app_settings.h"
#include "core/theme.h"
#include "ui/widgets/isnad_tree_view.h"

namespace nurvel::ui {
namespace {

// Caption text is 16 units high, with 14 units of padding around it: text that lays out 40 units
// tall makes a 68-unit band.
constexpr double kCaptionSize = 16;
constexpr double kCaptionPad = 14;

// The paper palette: a printed or shared tree is read on white, whatever the screen shows.
IsnadTreeColors paperColors() {
  return IsnadTreeColors::fromScheme(AppThemes::forMode(AppThemeMode::light).scheme);
}

// Owns the Pango layout it holds and releases it when destroyed, so a return or a throw after
// layoutCaption still frees it; height stays 0 until a non-empty caption is laid out.
struct Caption {
  PangoLayout* layout = nullptr;
  double height = 0;
  ~Caption() {
    if (layout) g_object_unref(layout);
  }
};

// The caption laid out for `cr`, as wide as the canvas, centred, right to left.
void layoutCaption(Caption& c, const Cairo::RefPtr<Cairo::Context>& cr, const std::string& text, double width) {
  // The layout belongs to this context, so a caption measured on the scratch surface is laid out
  // again on each real surface before it is drawn.
  c.layout = pango_cairo_create_layout(cr->cobj());
  PangoFontDescription* font = pango_font_description_from_string(themeFontFamily().c_str());
  pango_font_description_set_absolute_size(font, kCaptionSize * PANGO_SCALE);
  pango_layout_set_font_description(c.layout, font);
  pango_font_description_free(font);
  // Wrapped to the canvas width less both paddings; a long title breaks between words, or inside a
  // word too wide to fit alone.
  pango_layout_set_width(c.layout, static_cast<int>((width - 2 * kCaptionPad) * PANGO_SCALE));
  pango_layout_set_alignment(c.layout, PANGO_ALIGN_CENTER);
  pango_layout_set_wrap(c.layout, PANGO_WRAP_WORD_CHAR);
  // Arabic text picks its own right-to-left direction instead of a fixed base direction.
  pango_layout_set_auto_dir(c.layout, TRUE);
  pango_layout_set_text(c.layout, text.c_str(), -1);
  int w = 0, h = 0;
  pango_layout_get_size(c.layout, &w, &h);
  // An empty caption adds no band, so the picture is exactly the tree's canvas.
  c.height = text.empty() ? 0 : double(h) / PANGO_SCALE + 2 * kCaptionPad;
}

// Canvas size plus the caption band below it.
isnad::Point pictureSize(const IsnadTreePainter& painter, double captionHeight) {
  return {painter.layout().width, painter.layout().height + captionHeight};
}

void paintPicture(const Cairo::RefPtr<Cairo::Context>& cr, IsnadTreePainter& painter, Caption& caption) {
  const IsnadTreeColors colors = paperColors();
  const double w = painter.layout().width, h = painter.layout().height;
  // White paper goes down first because the painter's own background is only a quarter-strength
  // wash of the raised colour.
  cr->save();
  cr->set_source_rgb(1, 1, 1);
  cr->paint();
  painter.paint(cr, w, h, isnad::Viewport(), colors);
  if (caption.layout) {
    const std::uint32_t ink = colors.onSurface;
    // Caption ink is the palette's onSurface colour; its alpha byte is ignored, so the caption is
    // opaque.
    cr->set_source_rgb(((ink >> 16) & 0xFF) / 255.0, ((ink >> 8) & 0xFF) / 255.0, (ink & 0xFF) / 255.0);
    // One padding in from the left and one below the tree's bottom edge, inside the band
    // pictureSize added.
    cr->move_to(kCaptionPad, h + kCaptionPad);
    pango_cairo_show_layout(cr->cobj(), caption.layout);
  }
  cr->restore();
}

// Cairo reports failures through the surface's status rather than from the call itself, so the
// status is read after the surface is made and again after it is finished.
void checkSurface(cairo_surface_t* surface, const std::filesystem::path& path) {
  const cairo_status_t status = cairo_surface_status(surface);
  if (status != CAIRO_STATUS_SUCCESS) {
    throw std::runtime_error("تعذر حفظ الشجرة في " + path.string() + ": " + cairo_status_to_string(status));
  }
}

}  // namespace

std::optional<TreeImageFormat> treeImageFormatFor(const std::filesystem::path& path) {
  std::string ext = path.extension().string();
  // Lower-cased byte by byte through unsigned char, so "Tree.PNG" and "a.b.Svg" are recognised;
  // only the last extension counts.
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  if (ext == ".png") return TreeImageFormat::png;
  if (ext == ".svg") return TreeImageFormat::svg;
  if (ext == ".pdf") return TreeImageFormat::pdf;
  return std::nullopt;
}

const char* treeImageExtension(TreeImageFormat format) {
  switch (format) {
    case TreeImageFormat::png: return ".png";
    case TreeImageFormat::svg: return ".svg";
    case TreeImageFormat::pdf: return ".pdf";
  }
  // Reached only for a value outside the three named enumerators.
  return ".png";
}

void saveIsnadTreeImage(const IsnadTree& tree, const std::string& caption, const std::filesystem::path& path,
                        TreeImageFormat format) {
  IsnadTreePainter painter;
  // Tiles would only hold pieces of a one-shot drawing, so the painter draws straight onto the
  // target.
  painter.setTileCache(false);
  painter.setTree(tree);
  const std::filesystem::path temp = path.string() + ".part";

  // The caption is measured on a scratch context: the picture's size depends on it.
  Caption measured;
  {
    // A 1-by-1 surface is enough: only the caption's measured height is used.
    auto scratch = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, 1, 1);
    layoutCaption(measured, Cairo::Context::create(scratch), caption, painter.layout().width);
  }
  const isnad::Point size = pictureSize(painter, measured.height);

  try {
    if (format == TreeImageFormat::png) {
      // Two pixels per unit unless the longer side would pass 12000 pixels: a canvas 3000 wide
      // gets 2 (6000 pixels), one 8000 wide gets 1.5 (12000 pixels).
      const double ppu = std::min(kPngPixelsPerUnit, kMaxPngSide / std::max(size.x, size.y));
      auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, int(std::ceil(size.x * ppu)),
                                                 int(std::ceil(size.y * ppu)));
      // An image surface cairo could not make carries an error status, turned here into the
      // readable exception.
      checkSurface(surface->cobj(), path);
      auto cr = Cairo::Context::create(surface);
      // Everything is drawn in canvas units; this scale alone turns them into pixels.
      cr->scale(ppu, ppu);
      Caption c;
      layoutCaption(c, cr, caption, size.x);
      paintPicture(cr, painter, c);
      surface->flush();
      // Written to the temporary name; the target is touched only by the rename below.
      const cairo_status_t status = cairo_surface_write_to_png(surface->cobj(), temp.c_str());
      if (status != CAIRO_STATUS_SUCCESS) {
        throw std::runtime_error("تعذر حفظ الشجرة في " + path.string() + ": " + cairo_status_to_string(status));
      }
    } else {
      cairo_surface_t* raw = format == TreeImageFormat::svg
                                 ? cairo_svg_surface_create(temp.c_str(), size.x, size.y)
                                 : cairo_pdf_surface_create(temp.c_str(), size.x, size.y);
      // Wrapped with the reference cairo handed out, so the surface is released when this RefPtr
      // goes, even on a throw.
      auto surface = Cairo::RefPtr<Cairo::Surface>(new Cairo::Surface(raw, true));
      checkSurface(raw, path);
      {
        auto cr = Cairo::Context::create(surface);
        Caption c;
        layoutCaption(c, cr, caption, size.x);
        paintPicture(cr, painter, c);
        cr->show_page();
      }
      // Finishing completes the SVG or PDF file, and write errors may only show in the status
      // after it, hence the second check.
      surface->finish();
      checkSurface(raw, path);
    }
    std::error_code ec;
    std::filesystem::rename(temp, path, ec);
    if (ec) throw std::runtime_error("تعذر حفظ الشجرة في " + path.string() + ": " + ec.message());
  } catch (...) {
    // Removal errors are swallowed so the caller sees the exception that stopped the save.
    std::error_code ignored;
    std::filesystem::remove(temp, ignored);
    throw;
  }
}

void paintIsnadTreePage(const Cairo::RefPtr<Cairo::Context>& cr, const IsnadTree& tree, const std::string& caption,
                        double width, double height) {
  IsnadTreePainter painter;
  painter.setTileCache(false);
  painter.setTree(tree);
  Caption c;
  layoutCaption(c, cr, caption, painter.layout().width);
  const isnad::Point size = pictureSize(painter, c.height);
  // Never enlarged: a small tree prints at its own size, a large one shrinks to the page.
  const double s = std::min({1.0, width / size.x, height / size.y});
  cr->save();
  // A 300-by-200 picture on a 500-by-700 page keeps scale 1 and starts 100 in; a 1000-by-600 one
  // is halved and starts at 0. The picture sits at the top of the page.
  cr->translate((width - size.x * s) / 2, 0);
  cr->scale(s, s);
  // paintPicture paints white over its whole clip, so the clip keeps the paper to the picture's
  // own rectangle.
  cr->rectangle(0, 0, size.x, size.y);
  cr->clip();
  paintPicture(cr, painter, c);
  cr->restore();
}

}  // namespace nurvel::ui
