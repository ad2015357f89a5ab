/*
 * Draws pages that can be recognised by colour and finds them again on a rendered raster. ColourOf
 * is shared by both sides: AddTestPage fills a page with its colour, and FindTestPages matches
 * pixels against the same table to gather a bounding box per page. Markers then reads the box's
 * four corners to learn which way the page faces. Pages 25 apart share a colour, so a sheet should
 * not hold two such pages.
 */
#include "tests/support/test_pages.h"

#include <algorithm>
#include <cstdlib>

namespace velq::test {
namespace {

constexpr int kLevels[3] = {0, 128, 255};
// The levels are at least 127 apart, so the accepted ranges 0-40, 88-168 and 215-255 never overlap
// and a pixel matches at most one page colour.
constexpr int kTolerance = 40;

struct Rgb {
  int r, g, b;
};

Rgb ColourOf(int page) {
  // The 27 mixes of three levels, in an order that puts unlike colours next to each other,
  // without black and white.
  static const int order[kTestPageColours] = {2,  6,  18, 8,  20, 24, 1,  3,  9,  5,  7,  15, 11,
                                              19, 21, 25, 17, 23, 4,  10, 12, 16, 22, 14, 13};
  // The entry is read as three base-3 digits for red, green and blue. Page 1 has 2, digits 0 0 2,
  // which is pure blue; page 26 wraps round to it. Pages count from 1, since 0 would give a
  // negative index.
  const int v = order[(page - 1) % kTestPageColours];
  return {kLevels[v / 9], kLevels[(v / 3) % 3], kLevels[v % 3]};
}

bool Near(const Raster& r, int x, int y, const Rgb& c) {
  return std::abs(r.Channel(x, y, 0) - c.r) <= kTolerance && std::abs(r.Channel(x, y, 1) - c.g) <= kTolerance &&
         std::abs(r.Channel(x, y, 2) - c.b) <= kTolerance;
}

bool Dark(const Raster& r, int x, int y) { return r.Channel(x, y, 0) < 60 && r.Channel(x, y, 1) < 60 && r.Channel(x, y, 2) < 60; }

// Dark pixels in the square of side n at a corner of the box, growing inwards from `inset`
// pixels inside it (edges may round either way).
double DarkShare(const Raster& r, const FoundPage& p, int corner, int n, int inset) {
  long dark = 0;
  for (int j = inset; j < inset + n; ++j)
    for (int i = inset; i < inset + n; ++i) {
      const int x = corner == 0 || corner == 3 ? p.left + i : p.right - 1 - i;
      const int y = corner == 0 || corner == 1 ? p.top + j : p.bottom - 1 - j;
      dark += Dark(r, x, y) ? 1 : 0;
    }
  return static_cast<double>(dark) / (static_cast<double>(n) * n);
}

void Markers(const Raster& r, FoundPage& p) {
  // The large marker's side is an eighth of the page's shorter side, the small one's half that.
  const int big = std::min(p.width(), p.height()) / 8;
  const int small = big / 2;
  // Below three pixels the marker is too small to judge, so the page keeps markers = false.
  if (small < 3) return;
  const int inset = std::max(1, small / 6);
  // With big 120, small is 60, inset 10, inner 30 and outer 80. The inner square fits in either
  // marker; the outer one is filled by the large marker, but a 60-pixel marker covers only 50 x 50
  // of its 80 x 80, a share of 0.39.
  const int inner = std::max(2, small / 2), outer = (small + big) / 2 - inset;
  std::vector<int> marked;
  for (int c = 0; c < 4; ++c)
    if (DarkShare(r, p, c, inner, inset) > 0.8) marked.push_back(c);
  // Corner numbers run round the box, so neighbours differ by 1, or by 3 for corners 0 and 3. A
  // difference of 2 is a diagonal, which no page has.
  if (marked.size() != 2 || (marked[1] - marked[0] != 1 && marked[1] - marked[0] != 3)) return;
  const double a = DarkShare(r, p, marked[0], outer, inset), b = DarkShare(r, p, marked[1], outer, inset);
  if (std::max(a, b) < 0.8 || std::min(a, b) > 0.6) return;
  const int tl = a > b ? marked[0] : marked[1], tr = a > b ? marked[1] : marked[0];
  // Corners 0 top left, 1 top right, 2 bottom right, 3 bottom left of the box.
  static const int cornerX[4] = {0, 1, 1, 0}, cornerY[4] = {0, 0, 1, 1};
  const int bl = (tl + 1) % 4 == tr ? (tl + 3) % 4 : (tl + 1) % 4;  // tl's other neighbour
  // The axes are differences between corners. A page turned a quarter clockwise has tl at corner
  // 1, tr at 2 and bl at 0, which gives right = (0,1) and down = (-1,0).
  p.rightX = cornerX[tr] - cornerX[tl];
  p.rightY = cornerY[tr] - cornerY[tl];
  p.downX = cornerX[bl] - cornerX[tl];
  p.downY = cornerY[bl] - cornerY[tl];
  p.markers = true;
}

}  // namespace

uint32_t TestPageColour(int page) {
  const Rgb c = ColourOf(page);
  return static_cast<uint32_t>(c.r | (c.g << 8) | (c.b << 16));
}

void AddTestPage(JournalBuilder& b, int page, int32_t width, int32_t height, uint16_t paper, uint16_t orientation) {
  auto rect = [&](uint32_t colour, int32_t l, int32_t t, int32_t r, int32_t bt) {
    JPathRecord p;
    p.flags = 2;
    p.brush = 0x80000000u | colour;
    // Four corners clockwise from the top left, each coordinate scaled by 16.
    p.path.subpaths = {{0x0B, {{16 * l, 16 * t}, {16 * r, 16 * t}, {16 * r, 16 * bt}, {16 * l, 16 * bt}}}};
    b.Path(p);
  };
  const int32_t big = std::min(width, height) / 8, small = big / 2;
  b.BeginPage(paper, orientation);
  // The background comes first, since the markers must paint over it.
  rect(TestPageColour(page), 0, 0, width, height);
  rect(0, 0, 0, big, big);
  rect(0, width - small, 0, width, small);
  b.EndPage();
}

std::vector<FoundPage> FindTestPages(const Raster& raster, long minPixels) {
  std::vector<FoundPage> pages(kTestPageColours);
  for (int i = 0; i < kTestPageColours; ++i) {
    pages[static_cast<size_t>(i)].page = i + 1;
    // The box starts inside out, left and top at the far edges and right and bottom at 0, so the
    // first matching pixel sets all four sides.
    pages[static_cast<size_t>(i)].left = raster.width;
    pages[static_cast<size_t>(i)].top = raster.height;
  }
  std::vector<Rgb> colours;
  for (int i = 1; i <= kTestPageColours; ++i) colours.push_back(ColourOf(i));
  for (int y = 0; y < raster.height; ++y)
    for (int x = 0; x < raster.width; ++x) {
      // A shortcut that loses nothing: every page colour has a channel of at least 128, which
      // still reads 88 or more within the tolerance.
      if (Dark(raster, x, y)) continue;
      for (int i = 0; i < kTestPageColours; ++i) {
        if (!Near(raster, x, y, colours[static_cast<size_t>(i)])) continue;
        FoundPage& p = pages[static_cast<size_t>(i)];
        p.pixels += 1;
        p.left = std::min(p.left, x);
        p.top = std::min(p.top, y);
        p.right = std::max(p.right, x + 1);
        p.bottom = std::max(p.bottom, y + 1);
        break;
      }
    }
  std::vector<FoundPage> out;
  for (FoundPage& p : pages) {
    if (p.pixels < minPixels) continue;
    Markers(raster, p);
    out.push_back(p);
  }
  return out;
}

}  // namespace velq::test
