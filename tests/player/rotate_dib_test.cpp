// Turning bitmaps for turned pages, checked against a pixel-by-pixel turn of the picture as it is
// seen (x from the left, y from the top): a quarter turn clockwise when the page's direction bit is
// clear, counter-clockwise when it is set. Every depth, every size from 1 x 1 to 17 x 17, one large
// bitmap, and run-length sources.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <vector>

#include "player/bitmaps.h"

namespace {

using namespace velq::player;

uint64_t Stride(unsigned bpp, uint64_t w) { return ((bpp * w + 7) / 8 + 3) / 4 * 4; }

// Pixel (x, y) of a bottom-up image, y from the top.
uint32_t Pixel(const uint8_t* img, unsigned bpp, uint64_t w, uint64_t h, uint64_t x, uint64_t y) {
  const uint8_t* row = img + (h - 1 - y) * Stride(bpp, w);
  switch (bpp) {
    case 1: return (row[x / 8] >> (7 - x % 8)) & 1u;
    case 4: return (x & 1) ? row[x / 2] & 0xFu : row[x / 2] >> 4;
    default: {
      uint32_t v = 0;
      for (unsigned k = 0; k < bpp / 8; ++k) v |= uint32_t{row[x * (bpp / 8) + k]} << (8 * k);
      return v;
    }
  }
}

// The count of turned pixels that differ from the picture turned by hand.
int CompareTurn(unsigned bpp, uint32_t w, uint32_t h, bool counterClockwise, std::mt19937& rng) {
  std::vector<uint8_t> img(Stride(bpp, w) * h);
  for (auto& b : img) b = static_cast<uint8_t>(rng());
  BITMAPINFOHEADER hdr{};
  hdr.biSize = sizeof hdr;
  hdr.biWidth = static_cast<LONG>(w);
  hdr.biHeight = static_cast<LONG>(h);  // bottom-up, as the reader leaves every bitmap of a turned page
  hdr.biPlanes = 1;
  hdr.biBitCount = static_cast<WORD>(bpp);
  hdr.biXPelsPerMeter = 11;
  hdr.biYPelsPerMeter = 22;
  PlayerGlobals g;
  g.dwPageFlags = 0x1 | (counterClockwise ? 0x2u : 0u);
  BITMAPINFOHEADER out{};
  uint8_t* turned = RotateDIB(&g, img.data(), hdr, &out);
  if (turned == nullptr || out.biWidth != static_cast<LONG>(h) || out.biHeight != static_cast<LONG>(w) ||
      out.biXPelsPerMeter != 22 || out.biYPelsPerMeter != 11) {
    FreeBitmapInfo(turned);
    return -1;
  }
  int wrong = 0;
  for (uint32_t y2 = 0; y2 < w; ++y2)
    for (uint32_t x2 = 0; x2 < h; ++x2) {
      const uint32_t x = counterClockwise ? w - 1 - y2 : y2, y = counterClockwise ? x2 : h - 1 - x2;
      wrong += Pixel(turned, bpp, h, w, x2, y2) != Pixel(img.data(), bpp, w, h, x, y);
    }
  FreeBitmapInfo(turned);
  return wrong;
}

TEST(RotateDib, EveryDepthBothWaysAgainstATurnByHand) {
  std::mt19937 rng(90);
  for (unsigned bpp : {1u, 4u, 8u, 16u, 24u, 32u})
    for (bool ccw : {false, true}) {
      SCOPED_TRACE(testing::Message() << bpp << " bpp, " << (ccw ? "counter-clockwise" : "clockwise"));
      for (uint32_t w = 1; w <= 17; ++w)
        for (uint32_t h = 1; h <= 17; ++h) ASSERT_EQ(CompareTurn(bpp, w, h, ccw, rng), 0) << w << " x " << h;
      EXPECT_EQ(CompareTurn(bpp, bpp == 1 ? 1203 : 301, bpp == 1 ? 517 : 263, ccw, rng), 0);
    }
}

// A source rectangle turns with its bitmap: it covers the same pixels afterwards.
TEST(RotateDib, SourceRectanglesTurnWithTheirBitmap) {
  BITMAPINFOHEADER h{};
  h.biWidth = 20;
  h.biHeight = 10;
  h.biBitCount = 8;
  struct Case {
    int direction;
    RECT in, out;
  } cases[] = {
      // Clockwise: (x, y) goes to (rows - 1 - y, x).
      {1, {10, 2, 13, 6}, {4, 10, 8, 13}},
      // Counter-clockwise: (x, y) goes to (y, width - 1 - x).
      {0, {10, 2, 13, 6}, {2, 7, 6, 10}},
      {0, {0, 0, 20, 10}, {0, 0, 10, 20}},
  };
  for (const Case& c : cases) {
    const RECT r = TurnSourceRect(h, c.direction, c.in);
    EXPECT_EQ(r.left, c.out.left);
    EXPECT_EQ(r.top, c.out.top);
    EXPECT_EQ(r.right, c.out.right);
    EXPECT_EQ(r.bottom, c.out.bottom);
  }
}

// Run-length rows expand within their rows: a run past the row's end is cut there, a delta escape
// ends the bitmap with the rest left zero.
TEST(RotateDib, RunLengthRowsStayInsideTheirRows) {
  struct Case {
    const char* name;
    DWORD compression;
    std::vector<uint8_t> data;
    std::vector<std::vector<uint8_t>> rows;  // expanded rows, bottom row first, 4 pixels
  } cases[] = {
      {"RLE8 runs and an absolute run", BI_RLE8, {2, 7, 0, 3, 1, 2, 3, 0, 0, 0, 4, 9, 0, 1},
       {{7, 7, 1, 2}, {9, 9, 9, 9}}},
      {"RLE8 run past its row", BI_RLE8, {9, 5, 0, 0, 1, 6, 0, 1}, {{5, 5, 5, 5}, {6, 0, 0, 0}}},
      {"RLE8 delta escape ends the bitmap", BI_RLE8, {1, 3, 0, 2, 1, 1, 4, 4}, {{3, 0, 0, 0}, {0, 0, 0, 0}}},
      {"RLE4 runs alternate nibbles", BI_RLE4, {3, 0x12, 0, 0, 0, 4, 0x34, 0x56, 0, 1}, {{0x12, 0x10}, {0x34, 0x56}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BITMAPINFOHEADER h{};
    h.biWidth = 4;
    h.biHeight = 2;
    h.biBitCount = c.compression == BI_RLE8 ? 8 : 4;
    h.biCompression = c.compression;
    std::vector<uint8_t> out(8, 0);
    UnCompress(h, 4, c.data.data(), c.data.size(), out.data());
    for (size_t y = 0; y < 2; ++y)
      EXPECT_EQ(std::vector<uint8_t>(out.begin() + static_cast<std::ptrdiff_t>(4 * y),
                                     out.begin() + static_cast<std::ptrdiff_t>(4 * y + c.rows[y].size())),
                c.rows[y])
          << "row " << y;
  }
}

}  // namespace
