// Brushes: the six hatch surfaces against their pictures, hatch brushes in two colours, and
// pattern brushes placed by the brush origin over areas whose corners are not multiples of the
// pattern's size.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "tests/platform/raster_fixtures.h"

namespace {

using namespace velq::plat::raster;
using velq::test::FillRandom;
using velq::test::MakeBitmap;

// Takes brushes from their raw bits up to painted areas: first the hatch surfaces themselves, then
// brushes painted through FillRect. The fills use rop 0xF0, so a painted pixel depends on the
// brush alone and not on what the target held. The expected value comes from adding the brush
// origin to the target coordinates and taking the remainder by the pattern's size.
TEST(RasterBrush, TheSixHatchSurfacesMatchTheirPictures) {
  // Indexed by hatch style, so the order has to follow the HS_ constants from HS_HORIZONTAL up. A
  // '#' is a set bit.
  const char* pictures[6][8] = {
      {"########", "........", "........", "........", "........", "........", "........", "........"},
      {"#.......", "#.......", "#.......", "#.......", "#.......", "#.......", "#.......", "#......."},
      {"#.......", ".#......", "..#.....", "...#....", "....#...", ".....#..", "......#.", ".......#"},
      {".......#", "......#.", ".....#..", "....#...", "...#....", "..#.....", ".#......", "#......."},
      {"########", "#.......", "#.......", "#.......", "#.......", "#.......", "#.......", "#......."},
      {"#......#", ".#....#.", "..#..#..", "...##...", "...##...", "..#..#..", ".#....#.", "#......#"},
  };
  for (ULONG s = HS_HORIZONTAL; s <= HS_DIAGCROSS; ++s) {
    SURFOBJ* so = HatchSurface(s);
    ASSERT_NE(so, nullptr);
    EXPECT_EQ(so, HatchSurface(s));  // made once
    EXPECT_EQ(so->iBitmapFormat, BMF_1BPP);
    EXPECT_EQ(so->iType, STYPE_BITMAP);
    EXPECT_EQ(so->sizlBitmap.cx, 8);
    EXPECT_EQ(so->sizlBitmap.cy, 8);
    PixelView v;
    ASSERT_TRUE(PixelView::From(so, &v));
    for (LONG y = 0; y < 8; ++y) {
      std::string row;
      for (LONG x = 0; x < 8; ++x) row += v.Get(x, y) ? '#' : '.';
      EXPECT_EQ(row, pictures[s][y]) << "style " << s << " row " << y;
    }
  }
  // The first value past the six styles gives null, not a surface.
  EXPECT_EQ(HatchSurface(HS_DDI_MAX), nullptr);
}

TEST(RasterBrush, HatchBrushPaintsLinesInTheForegroundAndTheRestInTheBackground) {
  auto dst = MakeBitmap(20, 20, BMF_8BPP);
  Brush b;
  ASSERT_TRUE(Brush::Hatch(HS_FDIAGONAL, 7, 2, 0, 0, &b));
  ASSERT_TRUE(FillRect(dst->view(), RECTL{0, 0, 20, 20}, nullptr, b, 0xF0));
  // Both remainders must agree for a line pixel: (11,3) is 7 and (11,4) is 2.
  for (LONG y = 0; y < 20; ++y)
    for (LONG x = 0; x < 20; ++x) ASSERT_EQ(dst->GetPixel(x, y), (x % 8 == y % 8) ? 7u : 2u) << x << "," << y;
}

TEST(RasterBrush, PatternOriginPlacesEveryPixel) {
  std::mt19937 rng(21);
  for (LONG cx : {8, 5}) {
    // The 5 x 3 pattern has no power of two in its size, so wrapping by bit masks would fail on
    // it.
    const LONG cy = cx == 8 ? 8 : 3;
    auto pat = MakeBitmap(cx, cy, BMF_8BPP, false);  // bottom-up: row 0 is still the top
    FillRandom(*pat, rng);
    for (POINTL org : {POINTL{0, 0}, POINTL{3, 0}, POINTL{5, 3}}) {
      // The second area starts left of and above the target, so the fill has to be cut to the view
      // without moving the pattern.
      for (const RECTL& area : {RECTL{3, 2, 29, 17}, RECTL{-5, -7, 11, 13}}) {
        auto dst = MakeBitmap(32, 24, BMF_8BPP);
        Brush b;
        ASSERT_TRUE(Brush::FromPattern(pat->surface(), Translation(), org.x, org.y, &b));
        ASSERT_TRUE(FillRect(dst->view(), area, nullptr, b, 0xF0));
        for (LONG y = 0; y < 24; ++y)
          for (LONG x = 0; x < 32; ++x) {
            const bool in = x >= area.left && x < area.right && y >= area.top && y < area.bottom;
            // The phase hangs on target coordinates, not on the area's corner. With the 8 x 8
            // pattern and origin (5,3), pixel (3,2) shows pattern pixel (0,5).
            const ULONG want = in ? pat->GetPixel((x + org.x) % cx, (y + org.y) % cy) : 0u;
            ASSERT_EQ(dst->GetPixel(x, y), want) << cx << " origin " << org.x << "," << org.y << " at " << x << "," << y;
          }
      }
    }
  }
}

TEST(RasterBrush, AOneBitPatternAtOrigin3ShowsEachRowRotatedLeftByThree) {
  auto pat = MakeBitmap(8, 8, BMF_1BPP);
  // Rows are 4 bytes apart because 8 one-bit pixels are padded to a 32-bit boundary. The values
  // run from 0x81 to 0xF1 and fit in a byte.
  for (LONG y = 0; y < 8; ++y) static_cast<BYTE*>(pat->surface()->pvScan0)[y * 4] = static_cast<BYTE>(0x81u + y * 0x10u);
  Brush b;
  ASSERT_TRUE(Brush::FromPattern(pat->surface(), Translation(), 3, 0, &b));
  auto dst = MakeBitmap(8, 8, BMF_1BPP);
  ASSERT_TRUE(FillRect(dst->view(), RECTL{0, 0, 8, 8}, nullptr, b, 0xF0));
  for (LONG y = 0; y < 8; ++y) {
    const unsigned row = 0x81u + static_cast<unsigned>(y) * 0x10u;
    // Target column x shows pattern column (x + 3) % 8, and the leftmost pixel is the high bit, so
    // the byte rotates left: 0x81 becomes 0x0C.
    const BYTE rotated = static_cast<BYTE>(((row << 3) | (row >> 5)) & 0xFFu);
    EXPECT_EQ(static_cast<const BYTE*>(dst->surface()->pvScan0)[y * 4], rotated) << y;
  }
}

}  // namespace
