// The ink of a rendered page and how well two inks agree: what the text tests judge Ghostscript's
// renderings by, against FreeType's bitmaps of the same glyphs.
#pragma once

#include <vector>

#include "tests/support/ghostscript.h"

namespace velq::pscore::test {

// Ink of a page: one flag per pixel.
struct Ink {
  int width = 0, height = 0;
  std::vector<unsigned char> on;
  bool At(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height && on[y * width + x] != 0; }
  long Count() const {
    long n = 0;
    for (unsigned char c : on) n += c;
    return n;
  }
};

inline Ink InkOf(const velq::test::Raster& r) {
  Ink ink{r.width, r.height, std::vector<unsigned char>(static_cast<size_t>(r.width) * r.height)};
  for (int y = 0; y < r.height; ++y)
    for (int x = 0; x < r.width; ++x) ink.on[y * r.width + x] = r.Grey(x, y) < 128 ? 1 : 0;
  return ink;
}

// Intersection over union of two inks, with a pixel of either that lies within one pixel of the
// other's ink counted as shared (the page sits a quarter pixel off the pixel grid).
inline double InkMatch(const Ink& a, const Ink& b) {
  long both = 0, either = 0;
  auto near = [](const Ink& k, int x, int y) {
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx)
        if (k.At(x + dx, y + dy)) return true;
    return false;
  };
  for (int y = 0; y < a.height; ++y)
    for (int x = 0; x < a.width; ++x) {
      const bool ia = a.At(x, y), ib = b.At(x, y);
      if (!ia && !ib) continue;
      ++either;
      if ((ia && near(b, x, y)) || (ib && near(a, x, y))) ++both;
    }
  return either == 0 ? 0.0 : static_cast<double>(both) / static_cast<double>(either);
}

}  // namespace velq::pscore::test
