// Fills and glyphs: polygons in both fill rules through the regions' scan conversion, fills within
// a clip region, and 1-bit glyphs in the text colour over an opaque rectangle.
#include <gtest/gtest.h>

#include <climits>
#include <cstddef>

#include "tests/platform/raster_fixtures.h"
#include "tests/support/ddi_builders.h"

namespace {

using namespace velq::plat::raster;
using velq::test::MakeBitmap;
using velq::test::PtFx;

TEST(RasterFill, PolygonsInBothRulesAndPathsWithinTheClip) {
  // A five-pointed star drawn in one stroke: its centre is inside by winding, outside by
  // alternation; its tips are inside by both.
  const POINTFIX star[5] = {PtFx(20, 2), PtFx(31, 36), PtFx(2, 14), PtFx(38, 14), PtFx(9, 36)};
  const ULONG n = 5;
  for (int rule : {ALTERNATE, WINDING}) {
    auto bm = MakeBitmap(40, 40, BMF_8BPP);
    ASSERT_TRUE(FillPolygons(bm->view(), star, &n, 1, rule, nullptr, Brush::Solid(1), 0xF0));
    EXPECT_EQ(bm->GetPixel(20, 20), rule == WINDING ? 1u : 0u);
    EXPECT_EQ(bm->GetPixel(20, 6), 1u);
    EXPECT_EQ(bm->GetPixel(5, 14), 1u);
    EXPECT_EQ(bm->GetPixel(1, 1), 0u);
  }
  // A path filled through a clip of two rectangles touches nothing outside them.
  velq::test::PathBuilder path;
  path.Rectangle(RECTL{-1000000, -1000000, 1000000, 1000000});
  velq::plat::Region clip;
  const RECTL rects[] = {{2, 2, 6, 6}, {10, 1, 12, 30}};
  ASSERT_TRUE(clip.SetRects(rects, 2));
  auto bm = MakeBitmap(16, 16, BMF_4BPP);
  ASSERT_TRUE(FillPath(bm->view(), path.get(), ALTERNATE, &clip, Brush::Solid(5), 0xF0));
  for (LONG y = 0; y < 16; ++y)
    for (LONG x = 0; x < 16; ++x) ASSERT_EQ(bm->GetPixel(x, y), clip.ContainsPoint(x, y) ? 5u : 0u) << x << "," << y;
}

TEST(RasterFill, GlyphsInTheTextColourOverAnOpaqueRectangle) {
  // An 10 x 3 glyph: rows of 2 bytes.
  const BYTE bits[] = {0xC0, 0x40, 0x3F, 0x00, 0x80, 0xC0};
  const Glyph glyphs[] = {{bits, 10, 3, 2, 1}, {bits, 10, 3, 14, 5}, {bits, 10, 3, -5, -1}};
  auto ink = [&](LONG gx, LONG gy) { return ((bits[gy * 2 + gx / 8] >> (7 - gx % 8)) & 1) != 0; };
  auto bm = MakeBitmap(20, 10, BMF_8BPP);
  const RECTL opaque{0, 0, 12, 4};
  velq::plat::Region clip;
  ASSERT_TRUE(clip.SetRect(RECTL{0, 0, 18, 10}));
  ASSERT_TRUE(DrawGlyphs(bm->view(), glyphs, 3, &clip, 7, &opaque, 2));
  for (LONG y = 0; y < 10; ++y)
    for (LONG x = 0; x < 20; ++x) {
      ULONG want = (x < 12 && y < 4) ? 2u : 0u;
      for (const Glyph& g : glyphs) {
        const LONG gx = x - g.x, gy = y - g.y;
        if (gx >= 0 && gx < g.cx && gy >= 0 && gy < g.cy && ink(gx, gy) && x < 18) want = 7;
      }
      ASSERT_EQ(bm->GetPixel(x, y), want) << x << "," << y;
    }
  // A font object's glyph bitmap, placed by its origin's offset from the glyph position.
  alignas(GLYPHBITS) BYTE block[sizeof(GLYPHBITS) + 8] = {};
  auto* pgb = reinterpret_cast<GLYPHBITS*>(block);
  pgb->ptlOrigin = POINTL{-1, -2};
  pgb->sizlBitmap = SIZEL{3, 2};
  BYTE* rows = block + offsetof(GLYPHBITS, aj);
  rows[0] = 0xA0;  // "#.#"
  rows[1] = 0x40;  // ".#."
  const Glyph g = GlyphAt(pgb, POINTL{5, 5});
  auto out = MakeBitmap(10, 10, BMF_1BPP);
  ASSERT_TRUE(DrawGlyphs(out->view(), &g, 1, nullptr, 1, nullptr, 0));
  for (LONG y = 0; y < 10; ++y)
    for (LONG x = 0; x < 10; ++x) {
      const bool on = (y == 3 && (x == 4 || x == 6)) || (y == 4 && x == 5);
      EXPECT_EQ(out->GetPixel(x, y), on ? 1u : 0u) << x << "," << y;
    }
  EXPECT_EQ(GlyphAt(pgb, POINTL{INT32_MAX, 0}).cx, 3);
  pgb->ptlOrigin = POINTL{1, 0};
  EXPECT_EQ(GlyphAt(pgb, POINTL{INT32_MAX, 0}).bits, nullptr);
}

}  // namespace
