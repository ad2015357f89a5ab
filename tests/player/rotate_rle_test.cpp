// Run-length bitmaps turn as their expanded pixels do: RotateDIB expands RLE8 and RLE4 data into
// rows first and gives an uncompressed turned bitmap.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "player/bitmaps.h"

namespace {

using namespace velq::player;

TEST(RotateRle, RunLengthSourcesTurnAsTheirPixels) {
  struct Case {
    const char* name;
    DWORD compression;
    WORD bpp;
    std::vector<uint8_t> data;      // 5 x 3 pixels, bottom row first
    std::vector<uint8_t> expanded;  // the same rows, 8 bytes (RLE8) or 4 bytes (RLE4) a row
  } cases[] = {
      {"RLE8", BI_RLE8, 8, {2, 7, 0, 3, 1, 2, 3, 0, 0, 0, 5, 9, 0, 0, 0, 5, 4, 5, 6, 7, 8, 0, 0, 1},
       {7, 7, 1, 2, 3, 0, 0, 0, 9, 9, 9, 9, 9, 0, 0, 0, 4, 5, 6, 7, 8, 0, 0, 0}},
      {"RLE4", BI_RLE4, 4, {5, 0x12, 0, 0, 0, 5, 0x34, 0x56, 0x70, 0, 0, 0, 3, 0xAB, 0, 1},
       {0x12, 0x12, 0x10, 0, 0x34, 0x56, 0x70, 0, 0xAB, 0xA0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const DWORD flags : {0x1u, 0x3u}) {
      SCOPED_TRACE(flags);
      BITMAPINFOHEADER h{};
      h.biSize = sizeof h;
      h.biWidth = 5;
      h.biHeight = 3;
      h.biPlanes = 1;
      h.biBitCount = c.bpp;
      h.biCompression = c.compression;
      h.biSizeImage = static_cast<DWORD>(c.data.size());
      BITMAPINFOHEADER plain = h;
      plain.biCompression = BI_RGB;
      plain.biSizeImage = 0;
      PlayerGlobals g;
      g.dwPageFlags = flags;
      BITMAPINFOHEADER outRle{}, outPlain{};
      uint8_t* fromRle = RotateDIB(&g, c.data.data(), h, &outRle);
      uint8_t* fromPlain = RotateDIB(&g, c.expanded.data(), plain, &outPlain);
      ASSERT_NE(fromRle, nullptr);
      ASSERT_NE(fromPlain, nullptr);
      EXPECT_EQ(outRle.biCompression, BI_RGB);
      EXPECT_EQ(outRle.biWidth, 3);
      EXPECT_EQ(outRle.biHeight, 5);
      const size_t bytes = DibStride(c.bpp, 3) * 5;
      EXPECT_EQ(std::memcmp(fromRle, fromPlain, bytes), 0);
      FreeBitmapInfo(fromRle);
      FreeBitmapInfo(fromPlain);
    }
  }
}

}  // namespace
