// One scene of the drawing calls on a memory DC and on the recorder: the pens, a polygon with a
// hole, the six hatches, both kinds of pattern brush and a DIB; the memory DC's pixels against
// what each primitive must paint, and the recorder's calls at the same device coordinates.
#include <gtest/gtest.h>

#include "platform/raster/raster.h"
#include "tests/platform/dib_fixture.h"
#include "tests/platform/gdimods/draw_fixture.h"

namespace {

using velq::test::DrawTest;
using velq::test::MakeDib;
using velq::test::TestDib;

constexpr LONG kW = 240, kH = 140;
constexpr COLORREF kRed = 0x0000FF, kBlue = 0xFF0000, kGreen = 0x00C000, kBack = 0xE0E0E0;
const BYTE kMonoBits[16] = {0x81, 0, 0x42, 0, 0x24, 0, 0x18, 0, 0x18, 0, 0x24, 0, 0x42, 0, 0x81, 0};

bool HatchBit(int style, LONG x, LONG y) {
  const LONG u = x % 8, v = y % 8;
  switch (style) {
    case HS_HORIZONTAL: return v == 0;
    case HS_VERTICAL: return u == 0;
    case HS_FDIAGONAL: return u == v;
    case HS_BDIAGONAL: return u == 7 - v;
    case HS_CROSS: return u == 0 || v == 0;
    default: return u == v || u == 7 - v;
  }
}

// The scene, in logical units equal to device pixels.
void DrawScene(HDC hdc, HBITMAP colourPattern, const TestDib& dib) {
  SetBkColor(hdc, kBack);
  SelectObject(hdc, GetStockObject(NULL_BRUSH));
  // Pens: solid, the four dashes, and a geometric one 5 wide.
  const int styles[] = {PS_SOLID, PS_DASH, PS_DOT, PS_DASHDOT, PS_DASHDOTDOT};
  for (int i = 0; i < 5; ++i) {
    HPEN pen = CreatePen(styles[i], 1, kRed);
    HGDIOBJ old = SelectObject(hdc, pen);
    MoveToEx(hdc, 10, 100 + 4 * i, nullptr);
    LineTo(hdc, 90, 100 + 4 * i);
    SelectObject(hdc, old);
    DeleteObject(pen);
  }
  HPEN wide = CreatePen(PS_SOLID, 5, 0);
  HGDIOBJ oldPen = SelectObject(hdc, wide);
  MoveToEx(hdc, 10, 128, nullptr);
  LineTo(hdc, 90, 128);
  SelectObject(hdc, GetStockObject(NULL_PEN));
  DeleteObject(wide);

  // A polygon with a hole (alternate fill: the inner square is crossed twice).
  HBRUSH blue = CreateSolidBrush(kBlue);
  SelectObject(hdc, blue);
  const POINT ring[] = {{10, 10}, {60, 10}, {60, 60}, {10, 60}, {10, 10}, {25, 25}, {25, 45}, {45, 45}, {45, 25}, {25, 25}};
  Polygon(hdc, ring, 10);

  // The six hatches.
  for (int s = HS_HORIZONTAL; s <= static_cast<int>(HS_DIAGCROSS); ++s) {
    HBRUSH h = CreateHatchBrush(s, kGreen);
    SelectObject(hdc, h);
    Rectangle(hdc, 70 + 24 * s, 10, 70 + 24 * s + 20, 40);
    SelectObject(hdc, blue);
    DeleteObject(h);
  }
  // Both kinds of pattern brush.
  HBITMAP mono = CreateBitmap(8, 8, 1, 1, kMonoBits);
  HBRUSH monoBrush = CreatePatternBrush(mono);
  HBRUSH colourBrush = CreatePatternBrush(colourPattern);
  SetTextColor(hdc, kRed);
  SelectObject(hdc, monoBrush);
  PatBlt(hdc, 100, 50, 32, 24, PATCOPY);
  SelectObject(hdc, colourBrush);
  PatBlt(hdc, 140, 50, 32, 24, PATCOPY);
  SelectObject(hdc, GetStockObject(WHITE_BRUSH));
  SelectObject(hdc, oldPen);
  DeleteObject(monoBrush);
  DeleteObject(colourBrush);
  DeleteObject(mono);
  DeleteObject(blue);
  // A DIB.
  StretchDIBits(hdc, 180, 90, dib.w, dib.h, 0, 0, dib.w, dib.h, dib.bits.data(), dib.bmi(), DIB_RGB_COLORS, SRCCOPY);
}

TEST_F(DrawTest, OneSceneOnAMemoryDcAndAtTheDriver) {
  HDC hdc = Open();
  ASSERT_TRUE(hdc);
  const TestDib dib = MakeDib(8, BI_RLE8, false, 0, 23, 17);
  // A 2 x 2 colour pattern: red, green / blue, white.
  HBITMAP colourPattern = CreateCompatibleBitmap(hdc, 2, 2);
  {
    struct {
      BITMAPINFOHEADER h;
    } bi{{sizeof(BITMAPINFOHEADER), 2, -2, 1, 24, BI_RGB, 0, 0, 0, 0, 0}};
    const BYTE px[16] = {0, 0, 255, 0, 192, 0, 0, 0, 255, 0, 0, 255, 255, 255, 0, 0};
    ASSERT_EQ(SetDIBits(hdc, colourPattern, 0, 2, px, reinterpret_cast<BITMAPINFO*>(&bi), DIB_RGB_COLORS), 2);
  }
  const ULONG patternColours[2][2] = {{kRed, kGreen}, {kBlue, 0xFFFFFF}};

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
      ASSERT_EQ(at(x + 40, y), patternColours[y % 2][(x + 40) % 2]) << x + 40 << "," << y;
    }
  // The DIB.
  for (LONG y = 0; y < dib.h; ++y)
    for (LONG x = 0; x < dib.w; ++x) ASSERT_EQ(at(180 + x, 90 + y), dib.expect[static_cast<size_t>(y * dib.w + x)]);
  SelectObject(mem, oldBm);
  DeleteObject(canvas);
  DeleteDC(mem);

  // The same calls at the driver, at the same device coordinates.
  ClearTrace();
  DrawScene(hdc, colourPattern, dib);
  const auto draws = Draws();
  ASSERT_EQ(draws.size(), 5u + 1u + 1u + 6u + 2u + 1u);  // pens, polygon, hatches, patterns, DIB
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
  EXPECT_EQ(Call(draws[15]), "CopyBits");
  EXPECT_EQ(Field(draws[15], "dst"), "180,90,203,107");
  DeleteObject(colourPattern);
}

}  // namespace
