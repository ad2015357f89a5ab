// One scene of the drawing calls on a memory DC and on the recorder: the pens, a polygon with a
// hole, the six hatches, both kinds of pattern brush, a clip of two rectangles and a DIB; the memory DC's pixels against
// what each primitive must paint, and the recorder's calls at the same device coordinates.
#include <gtest/gtest.h>

#include "platform/raster/raster.h"
#include "tests/platform/gdi_scene.h"
#include "tests/platform/gdimods/draw_fixture.h"

namespace {

using velq::test::DrawTest;
using velq::test::TestDib;
using namespace velq::test::scene;

TEST_F(DrawTest, OneSceneOnAMemoryDcAndAtTheDriver) {
  HDC hdc = Open();
  ASSERT_TRUE(hdc);
  const TestDib dib = SceneDib();
  HBITMAP colourPattern = ScenePattern(hdc);
  ASSERT_TRUE(colourPattern);

  HDC mem = CreateCompatibleDC(hdc);
  HBITMAP canvas = CreateCompatibleBitmap(hdc, kW, kH);
  HGDIOBJ oldBm = SelectObject(mem, canvas);
  ASSERT_TRUE(PatBlt(mem, 0, 0, kW, kH, WHITENESS));
  DrawScene(mem, colourPattern, dib);

  // The pixels, and a PNG of them for whoever looks.
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bi.bmiHeader.biBitCount = 32;
  bi.bmiHeader.biHeight = -kH;
  std::vector<ULONG> raw(static_cast<size_t>(kW * kH));
  ASSERT_EQ(GetDIBits(mem, canvas, 0, kH, raw.data(), &bi, DIB_RGB_COLORS), kH);
  auto at = [&](LONG x, LONG y) {
    const ULONG v = raw[static_cast<size_t>(y * kW + x)];
    return ((v & 0xFF) << 16) | (v & 0xFF00) | ((v >> 16) & 0xFF);
  };
  SURFOBJ so{};
  so.sizlBitmap = SIZEL{kW, kH};
  so.cjBits = static_cast<ULONG>(raw.size() * 4);
  so.pvBits = so.pvScan0 = raw.data();
  so.lDelta = kW * 4;
  so.iBitmapFormat = BMF_32BPP;
  so.iType = STYPE_BITMAP;
  velq::plat::raster::PixelView view;
  ASSERT_TRUE(velq::plat::raster::PixelView::From(&so, &view));
  EXPECT_TRUE(velq::plat::raster::SavePng(view, velq::plat::raster::PixelColors{}, Path("scene.png").c_str()));

  // Pens: the solid line whole, dashes with gaps, the wide line 5 rows thick.
  for (LONG x = 10; x < 90; ++x) EXPECT_EQ(at(x, 100), kRed) << x;
  for (int i = 1; i < 5; ++i) {
    int ink = 0, gap = 0;
    for (LONG x = 10; x < 90; ++x) (at(x, 100 + 4 * i) == kRed ? ink : gap)++;
    EXPECT_GT(ink, 10) << i;
    EXPECT_GT(gap, 5) << i;
    EXPECT_EQ(at(95, 100 + 4 * i), 0xFFFFFFu);
  }
  int thick = 0;
  for (LONG y = 120; y < 137; ++y) thick += at(50, y) == 0u;
  EXPECT_EQ(thick, 5);
  for (LONG y = 126; y <= 129; ++y) EXPECT_EQ(at(50, y), 0u) << y;
  // The polygon's ring filled, its hole and the outside not.
  for (POINT p : {POINT{15, 35}, POINT{35, 15}, POINT{55, 55}, POINT{50, 35}}) EXPECT_EQ(at(p.x, p.y), kBlue) << p.x << "," << p.y;
  for (POINT p : {POINT{35, 35}, POINT{30, 40}, POINT{5, 5}, POINT{65, 35}}) EXPECT_EQ(at(p.x, p.y), 0xFFFFFFu) << p.x << "," << p.y;
  // The hatches: each line pixel in the hatch colour, the rest in the background colour.
  for (int s = HS_HORIZONTAL; s <= static_cast<int>(HS_DIAGCROSS); ++s)
    for (LONG y = 12; y < 38; ++y)
      for (LONG x = 72 + 24 * s; x < 70 + 24 * s + 18; ++x)
        ASSERT_EQ(at(x, y), HatchBit(s, x, y) ? kGreen : kBack) << "style " << s << " at " << x << "," << y;
  // The monochrome pattern: 0 bits in the text colour, 1 bits in the background; the colour one
  // in its own colours.
  for (LONG y = 50; y < 74; ++y)
    for (LONG x = 100; x < 132; ++x) {
      const bool one = (kMonoBits[2 * (y % 8)] >> (7 - x % 8)) & 1;
      ASSERT_EQ(at(x, y), one ? kBack : kRed) << x << "," << y;
      ASSERT_EQ(at(x + 40, y), kPatternColours[y % 2][(x + 40) % 2]) << x + 40 << "," << y;
    }
  // The fill through the clip: red inside either rectangle, white elsewhere in its extent.
  for (LONG y = kClipFill.top; y < kClipFill.bottom; ++y)
    for (LONG x = kClipFill.left; x < kClipFill.right; ++x) {
      bool in = false;
      for (const RECT& c : kClipRects) in |= x >= c.left && x < c.right && y >= c.top && y < c.bottom;
      ASSERT_EQ(at(x, y), in ? kRed : 0xFFFFFFu) << x << "," << y;
    }
  // The clip went with RestoreDC: the blits that follow are whole.
  // The DIB: copied and ANDed onto white it is itself, XORed its inverse.
  for (LONG y = 0; y < dib.h; ++y)
    for (LONG x = 0; x < dib.w; ++x) {
      const ULONG c = dib.expect[static_cast<size_t>(y * dib.w + x)];
      ASSERT_EQ(at(kDibX + x, kDibY[0] + y), c);
      ASSERT_EQ(at(kDibX + x, kDibY[1] + y), c);
      ASSERT_EQ(at(kDibX + x, kDibY[2] + y), c ^ 0xFFFFFFu);
    }
  SelectObject(mem, oldBm);
  DeleteObject(canvas);
  DeleteDC(mem);

  // The same calls at the driver, at the same device coordinates.
  ClearTrace();
  DrawScene(hdc, colourPattern, dib);
  const auto draws = Draws();
  ASSERT_EQ(draws.size(), 5u + 1u + 1u + 6u + 2u + 1u + 3u);  // pens, polygon, hatches, patterns, clip, DIBs
  EXPECT_EQ(Field(draws[0], "path"), "{M 10,100 L 90,100}");
  EXPECT_EQ(Field(draws[5], "path"), "{M 10,128 L 90,128}");
  EXPECT_EQ(Call(draws[6]), "FillPath");
  EXPECT_EQ(Field(draws[6], "path"),
            "{M 10,10 L 60,10 60,60 10,60 10,10 25,25 25,45 45,45 45,25 25,25 Z}");
  EXPECT_EQ(Field(draws[6], "fill"), "alternate");
  for (int s = 0; s < 6; ++s) {
    const std::string& line = draws[static_cast<size_t>(7 + s)];
    EXPECT_EQ(Field(line, "brush"), "hatch:" + std::to_string(s)) << line;
    EXPECT_NE(line.find("pal=[E0E0E0 00C000]"), std::string::npos) << line;
  }
  EXPECT_EQ(Field(draws[13], "trg"), "100,50,132,74");
  EXPECT_EQ(Field(draws[13], "brush"), "pattern:7");
  EXPECT_NE(draws[13].find("bits=fmt1:8x8:81/42/24/18/18/24/42/81 mask=NULL pal=[0000FF E0E0E0]"), std::string::npos);
  EXPECT_EQ(Field(draws[14], "trg"), "140,50,172,74");
  EXPECT_EQ(Field(draws[14], "brush"), "pattern:7");
  EXPECT_NE(draws[14].find("bits=fmt5:2x2:"), std::string::npos);
  // The fill through the clip: DC_COMPLEX with the region's bands and its outline of two
  // rectangles.
  EXPECT_EQ(Call(draws[15]), "FillPath");
  EXPECT_EQ(Field(draws[15], "path"), "{M 100,80 L 212,80 212,136 100,136 Z}");
  EXPECT_EQ(Field(draws[15], "clip"),
            "C(110,85,200,130)[110,85,140,95 110,95,140,120 160,95,200,120 110,120,140,130]"
            "{M 110,85 L 140,85 140,130 110,130 Z M 160,95 L 200,95 200,120 160,120 Z}");
  EXPECT_EQ(Call(draws[16]), "CopyBits");
  EXPECT_EQ(Field(draws[16], "dst"), "225,10,248,27");
  EXPECT_EQ(Field(draws[16], "clip"), "T(225,10,248,27)");
  EXPECT_EQ(Call(draws[17]), "BitBlt");
  EXPECT_EQ(Field(draws[17], "trg"), "225,50,248,67");
  EXPECT_EQ(Field(draws[17], "rop4"), "0x8888");
  EXPECT_EQ(Field(draws[18], "trg"), "225,90,248,107");
  EXPECT_EQ(Field(draws[18], "rop4"), "0x6666");
  DeleteObject(colourPattern);
}

}  // namespace
