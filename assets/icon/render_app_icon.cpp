// Draws the application icon: an open book under an eight-pointed star, in cream and gold on a
// deep green rounded square. Rendered at build time so the picture stays a few lines of code
// rather than a binary in the repository.
//
// Usage: render_app_icon OUTPUT.png [SIZE]
//        render_app_icon OUTPUT.svg        (the scalable icon, on the 512 grid)

#include <cairo-svg.h>
#include <cairo.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

constexpr double kDesign = 512.0;  // every coordinate below is on a 512 x 512 grid

void setRgb(cairo_t* cr, unsigned rgb, double alpha = 1.0) {
  cairo_set_source_rgba(cr, ((rgb >> 16) & 0xff) / 255.0, ((rgb >> 8) & 0xff) / 255.0, (rgb & 0xff) / 255.0,
                        alpha);
}

void roundedRect(cairo_t* cr, double x, double y, double w, double h, double r) {
  cairo_new_sub_path(cr);
  cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
  cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
  cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
  cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
  cairo_close_path(cr);
}

void background(cairo_t* cr) {
  roundedRect(cr, 16, 16, 480, 480, 104);
  cairo_pattern_t* g = cairo_pattern_create_linear(0, 16, 0, 496);
  cairo_pattern_add_color_stop_rgb(g, 0, 0x14 / 255.0, 0x6b / 255.0, 0x4c / 255.0);
  cairo_pattern_add_color_stop_rgb(g, 1, 0x0a / 255.0, 0x3b / 255.0, 0x2a / 255.0);
  cairo_set_source(cr, g);
  cairo_fill(cr);
  cairo_pattern_destroy(g);

  roundedRect(cr, 34, 34, 444, 444, 88);
  setRgb(cr, 0xd4af6a, 0.55);
  cairo_set_line_width(cr, 4);
  cairo_stroke(cr);
}

// One page of the open book, mirrored by `side` (-1 left, +1 right). `drop` lowers the shape
// (used for the cover peeking out under the pages), `spread` widens it.
void pagePath(cairo_t* cr, double side, double drop, double spread) {
  const double cx = 256;
  const double outer = 152 + spread;
  cairo_move_to(cr, cx, 214 + drop);
  cairo_curve_to(cr, cx + side * 46, 186 + drop, cx + side * 104, 180 + drop, cx + side * outer, 194 + drop);
  cairo_line_to(cr, cx + side * outer, 360 + drop);
  cairo_curve_to(cr, cx + side * 104, 346 + drop, cx + side * 46, 352 + drop, cx, 388 + drop);
  cairo_close_path(cr);
}

void book(cairo_t* cr) {
  // Cover: a gold band under the pages.
  for (double side : {-1.0, 1.0}) {
    pagePath(cr, side, 16, 10);
    setRgb(cr, 0xc9a25a);
    cairo_fill(cr);
  }
  // Pages, shaded towards the spine where the paper bends.
  for (double side : {-1.0, 1.0}) {
    pagePath(cr, side, 0, 0);
    cairo_pattern_t* g = cairo_pattern_create_linear(256, 0, 256 + side * 152, 0);
    cairo_pattern_add_color_stop_rgb(g, 0, 0xe2 / 255.0, 0xd3 / 255.0, 0xb0 / 255.0);
    cairo_pattern_add_color_stop_rgb(g, 0.25, 0xf7 / 255.0, 0xef / 255.0, 0xdb / 255.0);
    cairo_pattern_add_color_stop_rgb(g, 1, 0xfb / 255.0, 0xf5 / 255.0, 0xe6 / 255.0);
    cairo_set_source(cr, g);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(g);
    setRgb(cr, 0x0a3b2a, 0.35);
    cairo_set_line_width(cr, 2);
    cairo_stroke(cr);
  }
  // Lines of text, following the curve of the page.
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_width(cr, 6);
  for (double side : {-1.0, 1.0}) {
    for (int i = 0; i < 5; ++i) {
      const double y = 232 + i * 27;
      const double inner = 256 + side * 28;
      const double outer = 256 + side * 126;
      // The last line of a page is shorter, as a paragraph's end would be.
      const double t0 = i == 4 ? 0.45 : 0.0;
      auto bx = [&](double t) {
        const double u = 1 - t;
        return u * u * u * inner + 3 * u * u * t * (inner + side * 34) + 3 * u * t * t * (outer - side * 52) +
               t * t * t * outer;
      };
      auto by = [&](double t) {
        const double u = 1 - t;
        return u * u * u * y + 3 * u * u * t * (y - 20) + 3 * u * t * t * (y - 22) + t * t * t * (y - 12);
      };
      for (int k = 0; k <= 24; ++k) {
        const double t = t0 + (1 - t0) * k / 24.0;
        if (k == 0) cairo_move_to(cr, bx(t), by(t)); else cairo_line_to(cr, bx(t), by(t));
      }
    }
  }
  setRgb(cr, 0x146b4c, 0.55);
  cairo_stroke(cr);
  // Spine.
  cairo_move_to(cr, 256, 214);
  cairo_line_to(cr, 256, 388);
  setRgb(cr, 0x0a3b2a, 0.45);
  cairo_set_line_width(cr, 3);
  cairo_stroke(cr);
}

// Eight-pointed star made of two squares, with a green eye in the middle.
void star(cairo_t* cr) {
  const double cx = 256, cy = 116, r = 54;
  for (int k = 0; k < 2; ++k) {
    const double a0 = k * M_PI / 4;
    for (int i = 0; i < 4; ++i) {
      const double a = a0 + i * M_PI / 2;
      const double x = cx + r * std::cos(a), y = cy + r * std::sin(a);
      if (i == 0) cairo_move_to(cr, x, y); else cairo_line_to(cr, x, y);
    }
    cairo_close_path(cr);
  }
  cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
  setRgb(cr, 0xd9b56b);
  cairo_fill(cr);
  cairo_arc(cr, cx, cy, 13, 0, 2 * M_PI);
  setRgb(cr, 0x0f5a3f);
  cairo_fill(cr);
}

}  // namespace

namespace {

void draw(cairo_t* cr, double size) {
  cairo_scale(cr, size / kDesign, size / kDesign);
  background(cr);
  book(cr);
  star(cr);
}

bool endsWith(const std::string& text, const std::string& suffix) {
  return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s OUTPUT.png [SIZE] | OUTPUT.svg\n", argv[0]);
    return 2;
  }
  const std::string out = argv[1];
  cairo_status_t status;
  if (endsWith(out, ".svg")) {
    cairo_surface_t* surface = cairo_svg_surface_create(out.c_str(), kDesign, kDesign);
    cairo_svg_surface_restrict_to_version(surface, CAIRO_SVG_VERSION_1_1);
    cairo_t* cr = cairo_create(surface);
    draw(cr, kDesign);
    cairo_destroy(cr);
    cairo_surface_finish(surface);
    status = cairo_surface_status(surface);
    cairo_surface_destroy(surface);
  } else {
    const int size = argc > 2 ? std::atoi(argv[2]) : 512;
    if (size < 16 || size > 4096) {
      std::fprintf(stderr, "render_app_icon: size must be between 16 and 4096\n");
      return 2;
    }
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size);
    cairo_t* cr = cairo_create(surface);
    draw(cr, size);
    cairo_destroy(cr);
    status = cairo_surface_write_to_png(surface, out.c_str());
    cairo_surface_destroy(surface);
  }
  if (status != CAIRO_STATUS_SUCCESS) {
    std::fprintf(stderr, "render_app_icon: cannot write %s: %s\n", out.c_str(), cairo_status_to_string(status));
    return 1;
  }
  return 0;
}
