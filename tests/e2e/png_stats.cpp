// Prints simple statistics of a PNG (or any image gdk-pixbuf reads) so a shell test can tell a
// real screen from an empty one:
//   width height dark_fraction distinct_colours mean_luma pixel_hash
// dark_fraction: share of pixels whose channels are all below 16 (the runner's black backdrop).
// distinct_colours: counted up to 100000. pixel_hash: FNV-1a of the RGB values, equal for two
// identical pictures (lets a script wait until the screen stops changing).

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstdio>
#include <unordered_set>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s IMAGE\n", argv[0]);
    return 2;
  }
  GError* error = nullptr;
  GdkPixbuf* pixbuf = gdk_pixbuf_new_from_file(argv[1], &error);
  if (!pixbuf) {
    std::fprintf(stderr, "png_stats: %s\n", error ? error->message : "cannot read the image");
    return 1;
  }
  const int width = gdk_pixbuf_get_width(pixbuf), height = gdk_pixbuf_get_height(pixbuf);
  const int stride = gdk_pixbuf_get_rowstride(pixbuf), channels = gdk_pixbuf_get_n_channels(pixbuf);
  const guint8* pixels = gdk_pixbuf_get_pixels(pixbuf);
  long long dark = 0;
  double luma = 0;
  unsigned long long hash = 1469598103934665603ull;
  std::unordered_set<unsigned> colours;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const guint8* p = pixels + y * stride + x * channels;
      if (p[0] < 16 && p[1] < 16 && p[2] < 16) ++dark;
      for (int c = 0; c < 3; ++c) hash = (hash ^ p[c]) * 1099511628211ull;
      luma += 0.2126 * p[0] + 0.7152 * p[1] + 0.0722 * p[2];
      if (colours.size() < 100000) colours.insert((p[0] << 16) | (p[1] << 8) | p[2]);
    }
  }
  const double n = static_cast<double>(width) * height;
  std::printf("%d %d %.4f %zu %.1f %016llx\n", width, height, n > 0 ? dark / n : 1.0, colours.size(),
              n > 0 ? luma / n : 0.0, hash);
  g_object_unref(pixbuf);
  return 0;
}
