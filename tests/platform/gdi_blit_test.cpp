// The blit calls at the driver (which hook each takes, with which rectangles, sources and
// translations), pattern brushes, and drawing on memory DCs.
#include <gtest/gtest.h>

#include "tests/platform/dib_fixture.h"
#include "tests/platform/gdimods/draw_fixture.h"

namespace {

using velq::test::DrawTest;
using velq::test::MakeDib;
using velq::test::ParsePixels;
using velq::test::Rgb;
using velq::test::TestDib;

struct Route {
  const char* name;
  int xd, yd, wd, hd, xs, ys, ws, hs;
  DWORD rop;
  const char* call;
  const char* rect;     // dst= (CopyBits, StretchBlt) or trg= (BitBlt)
  const char* source;   // srcpt= or srcrect=
};

TEST_F(DrawTest, StretchDIBitsRoutesByRopAndStretch) {
  Script("drv.pixels=1");
  HDC hdc = Open();
  ASSERT_TRUE(hdc);
  const TestDib d = MakeDib(24, BI_RGB, false, 0, 6, 4);  // bottom-up
  const Route routes[] = {
      {"copy", 10, 20, 6, 4, 0, 0, 6, 4, SRCCOPY, "CopyBits", "10,20,16,24", "0,0"},
      // A bottom-up DIB's source rectangle counts from its bottom row: rows 1-2 from the bottom
      // are surface rows 1-2 from the top of 4.
      {"bottom-up source", 10, 20, 3, 2, 2, 1, 3, 2, SRCCOPY, "CopyBits", "10,20,13,22", "2,1"},
      {"bottom-up source at 0", 10, 20, 3, 1, 0, 0, 3, 1, SRCCOPY, "CopyBits", "10,20,13,21", "0,3"},
      {"stretch", 10, 20, 12, 8, 0, 0, 6, 4, SRCCOPY, "StretchBlt", "10,20,22,28", "0,0,6,4"},
      {"mirrored in x", 10, 20, -12, 8, 0, 0, 6, 4, SRCCOPY, "StretchBlt", "10,20,-2,28", "0,0,6,4"},
      {"mirrored in y", 10, 20, 6, -4, 0, 0, 6, 4, SRCCOPY, "StretchBlt", "10,20,16,16", "0,0,6,4"},
      {"and", 10, 20, 6, 4, 0, 0, 6, 4, SRCAND, "BitBlt", "10,20,16,24", "0,0"},
      {"stretched invert", 10, 20, 12, 8, 0, 0, 6, 4, SRCINVERT, "BitBlt", "10,20,22,28", "0,0"},
  };
  for (const Route& r : routes) {
    SCOPED_TRACE(r.name);
    ClearTrace();
    ASSERT_NE(StretchDIBits(hdc, r.xd, r.yd, r.wd, r.hd, r.xs, r.ys, r.ws, r.hs, d.bits.data(), d.bmi(), DIB_RGB_COLORS,
                            r.rop),
              0);
    const auto draws = Draws();
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(Call(draws[0]), r.call);
    const std::string call = r.call;
    EXPECT_EQ(Field(draws[0], call == "BitBlt" ? "trg" : "dst"), r.rect);
    EXPECT_EQ(Field(draws[0], call == "StretchBlt" ? "srcrect" : "srcpt"), r.source);
    if (call == "StretchBlt") {
      EXPECT_EQ(Field(draws[0], "mode"), "1");  // BLACKONWHITE, the DC's default
      EXPECT_EQ(Field(draws[0], "ca"), "set");
    }
    if (call == "BitBlt") {
      EXPECT_EQ(Field(draws[0], "rop4"), r.rop == SRCAND ? "0x8888" : "0x6666");
    }
  }
  // The stretched SRCINVERT hands over a source stretched to the destination, red first.
  ClearTrace();
  ASSERT_NE(StretchDIBits(hdc, 0, 0, 12, 8, 0, 0, 6, 4, d.bits.data(), d.bmi(), DIB_RGB_COLORS, SRCINVERT), 0);
  const auto draws = Draws();
  ASSERT_EQ(draws.size(), 1u);
  EXPECT_EQ(Field(draws[0], "src").substr(0, 10), "fmt5:12x8:");
  const std::vector<ULONG> px = ParsePixels(Field(draws[0], "px"));
  ASSERT_EQ(px.size(), 96u);
  for (LONG y = 0; y < 8; ++y)
    for (LONG x = 0; x < 12; ++x)
      EXPECT_EQ(px[static_cast<size_t>(y * 12 + x)], d.expect[static_cast<size_t>((y / 2) * 6 + x / 2)]) << x << "," << y;

  // Mirrored and stretched with a rop: pre-mirrored, and only the visible part.
  ClearTrace();
  ASSERT_NE(StretchDIBits(hdc, 11, -2, -12, 8, 0, 0, 6, 4, d.bits.data(), d.bmi(), DIB_RGB_COLORS, SRCINVERT), 0);
  const auto mirrored = Draws();
  ASSERT_EQ(mirrored.size(), 1u);
  EXPECT_EQ(Field(mirrored[0], "trg"), "0,0,11,6");
  const std::vector<ULONG> mp = ParsePixels(Field(mirrored[0], "px"));
  ASSERT_EQ(mp.size(), 66u);
  // The destination runs from column 11 leftwards: visible column x is 10 - x pixels from its
  // start, row y is y + 2 rows into it.
  for (LONG y = 0; y < 6; ++y)
    for (LONG x = 0; x < 11; ++x) {
      const LONG dx = 10 - x, dy = y + 2;
      EXPECT_EQ(mp[static_cast<size_t>(y * 11 + x)], d.expect[static_cast<size_t>((dy / 2) * 6 + (dx / 2))])
          << x << "," << y;
    }
}

TEST_F(DrawTest, BitmapsFromMemoryDCsToThePrinter) {
  Script("drv.pixels=1");
  HDC hdc = Open();
  ASSERT_TRUE(hdc);
  // A 1-bit bitmap onto colour: its 0 bits in the text colour, its 1 bits in the background.
  const BYTE bits[4] = {0xC0, 0, 0x30, 0};  // 4 x 2, rows padded to 2 bytes
  HBITMAP mono = CreateBitmap(4, 2, 1, 1, bits);
  HDC mem = CreateCompatibleDC(hdc);
  HGDIOBJ old = SelectObject(mem, mono);
  SetTextColor(hdc, 0x0000FF);
  SetBkColor(hdc, 0x00FF00);
  ClearTrace();
  ASSERT_TRUE(BitBlt(hdc, 5, 6, 4, 2, mem, 0, 0, SRCCOPY));
  auto draws = Draws();
  ASSERT_EQ(draws.size(), 1u);
  EXPECT_EQ(Call(draws[0]), "CopyBits");
  EXPECT_EQ(Field(draws[0], "xlate"), "[0000FF 00FF00]");
  EXPECT_EQ(Field(draws[0], "px"), "00FF00,00FF00,0000FF,0000FF/0000FF,0000FF,00FF00,00FF00");

  // A red-first compatible bitmap goes with the identity translation.
  HBITMAP colour = CreateCompatibleBitmap(hdc, 3, 1);
  SelectObject(mem, colour);
  ClearTrace();
  ASSERT_TRUE(StretchBlt(hdc, 0, 0, 6, 2, mem, 0, 0, 3, 1, SRCCOPY));
  draws = Draws();
  ASSERT_EQ(draws.size(), 1u);
  EXPECT_EQ(Call(draws[0]), "StretchBlt");
  EXPECT_EQ(Field(draws[0], "xlate"), "trivial");

  // No source: the brush; a printer DC as source: refused.
  ClearTrace();
  ASSERT_TRUE(BitBlt(hdc, 0, 0, 4, 4, nullptr, 0, 0, PATCOPY));
  draws = Draws();
  ASSERT_EQ(draws.size(), 1u);
  EXPECT_EQ(Field(draws[0], "rop4"), "0xF0F0");
  SetLastError(0);
  EXPECT_FALSE(BitBlt(mem, 0, 0, 2, 1, hdc, 0, 0, SRCCOPY));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_FALSE(BitBlt(hdc, 0, 0, 2, 1, nullptr, 0, 0, SRCCOPY));
  SelectObject(mem, old);
  DeleteDC(mem);
  DeleteObject(mono);
  DeleteObject(colour);
}

TEST_F(DrawTest, PatternBrushesAreRealisedPastTheHatches) {
  HDC hdc = Open();
  ASSERT_TRUE(hdc);
  const BYTE bits[16] = {0x81, 0, 0x42, 0, 0x24, 0, 0x18, 0, 0x18, 0, 0x24, 0, 0x42, 0, 0x81, 0};
  HBITMAP mono = CreateBitmap(8, 8, 1, 1, bits);
  HBRUSH pat = CreatePatternBrush(mono);
  ASSERT_TRUE(pat);
  DeleteObject(mono);  // the brush keeps its own copy
  LOGBRUSH lb{};
  ASSERT_EQ(GetObjectW(pat, sizeof lb, &lb), static_cast<int>(sizeof lb));
  EXPECT_EQ(lb.lbStyle, static_cast<UINT>(BS_PATTERN));
  SelectObject(hdc, pat);
  SetTextColor(hdc, 0x112233);
  SetBkColor(hdc, 0x445566);
  ClearTrace();
  ASSERT_TRUE(PatBlt(hdc, 0, 0, 16, 16, PATCOPY));
  const auto realised = LinesOf("ddi RealizeBrush");
  ASSERT_EQ(realised.size(), 1u);
  EXPECT_NE(realised[0].find("pattern:7 bits=fmt1:8x8:81/42/24/18/18/24/42/81"), std::string::npos) << realised[0];
  EXPECT_NE(realised[0].find("pal=[112233 445566]"), std::string::npos) << realised[0];
  // New colours: a new realisation with them.
  SetTextColor(hdc, 0x000000);
  ClearTrace();
  ASSERT_TRUE(PatBlt(hdc, 0, 0, 16, 16, PATCOPY));
  ASSERT_EQ(LinesOf("ddi RealizeBrush").size(), 1u);
  EXPECT_NE(LinesOf("ddi RealizeBrush")[0].find("pal=[000000 445566]"), std::string::npos);

  // A colour pattern: its own colours, whatever the DC's.
  HBITMAP colour = CreateCompatibleBitmap(hdc, 2, 2);
  LOGBRUSH plb{BS_PATTERN, 0, reinterpret_cast<ULONG_PTR>(colour)};
  HBRUSH cpat = CreateBrushIndirect(&plb);
  ASSERT_TRUE(cpat);
  SelectObject(hdc, cpat);
  ClearTrace();
  ASSERT_TRUE(PatBlt(hdc, 0, 0, 16, 16, PATCOPY));
  ASSERT_EQ(LinesOf("ddi RealizeBrush").size(), 1u);
  EXPECT_NE(LinesOf("ddi RealizeBrush")[0].find("pattern:7 bits=fmt5:2x2:"), std::string::npos);
  EXPECT_NE(LinesOf("ddi RealizeBrush")[0].find("pal=trivial"), std::string::npos);
  SelectObject(hdc, GetStockObject(WHITE_BRUSH));
  DeleteObject(pat);
  DeleteObject(cpat);
  DeleteObject(colour);
}

// The pixels of a memory DC's 24-bit bitmap as colours, rows from the top.
std::vector<ULONG> ReadColours(HDC mem, HBITMAP bm, LONG w, LONG h) {
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bi.bmiHeader.biBitCount = 32;
  bi.bmiHeader.biHeight = -h;
  std::vector<ULONG> raw(static_cast<size_t>(w * h));
  EXPECT_EQ(GetDIBits(mem, bm, 0, static_cast<UINT>(h), raw.data(), &bi, DIB_RGB_COLORS), h);
  for (ULONG& v : raw) v = ((v & 0xFF) << 16) | (v & 0xFF00) | ((v >> 16) & 0xFF);
  return raw;
}

TEST_F(DrawTest, BlitsBetweenMemoryDCsAndBandsOfDibs) {
  HDC hdc = Open();
  ASSERT_TRUE(hdc);
  HDC dst = CreateCompatibleDC(hdc), src = CreateCompatibleDC(hdc);
  HBITMAP canvas = CreateCompatibleBitmap(hdc, 6, 4);
  HGDIOBJ oldDst = SelectObject(dst, canvas);
  ASSERT_TRUE(PatBlt(dst, 0, 0, 6, 4, WHITENESS));

  // A band of a bottom-up DIB: rows 1 and 2 from the bottom land where they belong.
  const TestDib d = MakeDib(24, BI_RGB, false, 0, 6, 4);
  const size_t stride = 20;
  const BYTE* band = d.bits.data() + stride * 1;  // file rows 1 and 2 (from the bottom)
  ASSERT_EQ(SetDIBitsToDevice(dst, 0, 0, 6, 4, 0, 0, 1, 2, band, d.bmi(), DIB_RGB_COLORS), 2);
  std::vector<ULONG> px = ReadColours(dst, canvas, 6, 4);
  for (LONG y = 0; y < 4; ++y)
    for (LONG x = 0; x < 6; ++x) {
      const ULONG want = (y == 1 || y == 2) ? d.expect[static_cast<size_t>(y * 6 + x)] : 0xFFFFFFu;
      EXPECT_EQ(px[static_cast<size_t>(y * 6 + x)], want) << x << "," << y;
    }

  // A monochrome bitmap onto a colour memory DC: 0 bits in the text colour, 1 bits in the
  // background colour; then stretched and mirrored.
  const BYTE bits[8] = {0xA0, 0, 0x50, 0, 0xF0, 0, 0x00, 0};  // 4 x 4
  HBITMAP mono = CreateBitmap(4, 4, 1, 1, bits);
  HGDIOBJ oldSrc = SelectObject(src, mono);
  SetTextColor(dst, 0x0000FF);
  SetBkColor(dst, 0xFF0000);
  ASSERT_TRUE(BitBlt(dst, 1, 0, 4, 4, src, 0, 0, SRCCOPY));
  px = ReadColours(dst, canvas, 6, 4);
  for (LONG y = 0; y < 4; ++y)
    for (LONG x = 0; x < 4; ++x) {
      const bool one = (bits[2 * y] >> (7 - x)) & 1;
      EXPECT_EQ(px[static_cast<size_t>(y * 6 + x + 1)], one ? 0xFF0000u : 0x0000FFu) << x << "," << y;
    }
  ASSERT_TRUE(StretchBlt(dst, 5, 0, -4, 4, src, 0, 0, 2, 2, SRCCOPY));  // mirrored, doubled
  px = ReadColours(dst, canvas, 6, 4);
  for (LONG y = 0; y < 4; ++y)
    for (LONG x = 0; x < 4; ++x) {
      const LONG sx = x / 2, sy = y / 2;  // destination column 4 - x, from the right
      const bool one = (bits[2 * sy] >> (7 - sx)) & 1;
      EXPECT_EQ(px[static_cast<size_t>(y * 6 + 4 - x)], one ? 0xFF0000u : 0x0000FFu) << x << "," << y;
    }
  // SRCINVERT of the bitmap with itself gives black; SRCPAINT onto black the bitmap.
  HBITMAP colour = CreateCompatibleBitmap(hdc, 6, 4);
  SelectObject(src, colour);
  ASSERT_TRUE(BitBlt(src, 0, 0, 6, 4, dst, 0, 0, SRCCOPY));
  ASSERT_TRUE(BitBlt(dst, 0, 0, 6, 4, src, 0, 0, SRCINVERT));
  EXPECT_EQ(ReadColours(dst, canvas, 6, 4), std::vector<ULONG>(24, 0u));
  ASSERT_TRUE(BitBlt(dst, 0, 0, 6, 4, src, 0, 0, SRCPAINT));
  EXPECT_EQ(ReadColours(dst, canvas, 6, 4), ReadColours(src, colour, 6, 4));

  SelectObject(src, oldSrc);
  SelectObject(dst, oldDst);
  DeleteDC(src);
  DeleteDC(dst);
  DeleteObject(mono);
  DeleteObject(colour);
  DeleteObject(canvas);
}

}  // namespace
