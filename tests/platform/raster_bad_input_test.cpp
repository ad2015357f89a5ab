// Bad input: sizes near 2^31, strides and palettes from headers that do not match their bits,
// coordinates of +-2^31 that clip instead of wrapping, palette indices past the palette, and
// failed calls that leave the target unchanged.
#include <gtest/gtest.h>

#include <climits>

#include "platform/base/errors.h"
#include "tests/platform/raster_fixtures.h"
#include "tests/support/ddi_builders.h"

namespace {

using namespace velq::plat::raster;
using velq::test::MakeBitmap;

TEST(RasterBadInput, HugeOrEmptySizesFailCleanly) {
  struct Case {
    LONG cx, cy;
    ULONG format;
  };
  for (const Case& c : {Case{46341, 46341, BMF_32BPP}, Case{INT_MAX, 1, BMF_1BPP}, Case{1, INT_MAX, BMF_8BPP},
                        Case{0, 5, BMF_8BPP}, Case{-4, 5, BMF_8BPP}, Case{65536, 32768, BMF_8BPP}, Case{4, 4, 0},
                        Case{4, 4, BMF_8RLE}}) {
    BitmapDesc d;
    d.cx = c.cx;
    d.cy = c.cy;
    d.format = c.format;
    SetLastError(0);
    EXPECT_EQ(Bitmap::Create(d), nullptr) << c.cx << "x" << c.cy;
    EXPECT_NE(GetLastError(), 0u);
  }
  BitmapDesc d;
  d.cx = 4;
  d.cy = 4;
  d.format = BMF_4BPP;
  d.palette.assign(17, 0);  // more entries than 4 bits index
  EXPECT_EQ(Bitmap::Create(d), nullptr);
  d.format = BMF_16BPP;
  d.palette.clear();
  d.masks[0] = 0xF800;
  d.masks[1] = 0x0FE0;  // overlaps red
  d.masks[2] = 0x001F;
  EXPECT_EQ(Bitmap::Create(d), nullptr);
}

TEST(RasterBadInput, HeadersWhoseStrideOrPaletteDoNotMatchTheirBits) {
  std::vector<BYTE> bits(4 * 10, 0x5A);
  const ULONG pal[2] = {0, 0xFFFFFF};
  DibHeader h;
  h.biWidth = 10;
  h.biHeight = 10;
  h.biBitCount = 8;
  h.clrUsed = 2;
  h.palette = pal;
  EXPECT_EQ(Bitmap::FromDib(h, bits.data(), bits.size()), nullptr);  // 12 bytes a row do not fit in 40
  h.biWidth = 4;
  EXPECT_NE(Bitmap::FromDib(h, bits.data(), bits.size()), nullptr);
  h.stride = 3;  // below a row
  EXPECT_EQ(Bitmap::FromDib(h, bits.data(), bits.size()), nullptr);
  h.stride = 5;  // rows run past the bits
  EXPECT_EQ(Bitmap::FromDib(h, bits.data(), bits.size()), nullptr);
  h.stride = uint64_t{1} << 62;
  EXPECT_EQ(Bitmap::FromDib(h, bits.data(), bits.size()), nullptr);
  h.stride = 0;
  h.clrUsed = 300;
  EXPECT_EQ(Bitmap::FromDib(h, bits.data(), bits.size()), nullptr);
  h.clrUsed = 2;
  h.biHeight = INT_MIN;
  EXPECT_EQ(Bitmap::FromDib(h, bits.data(), bits.size()), nullptr);
  h.biHeight = -10;  // top-down rows
  h.biBitCount = 16;
  h.biCompression = 3;  // bit fields with no masks
  EXPECT_EQ(Bitmap::FromDib(h, bits.data(), bits.size()), nullptr);
  // A bottom-up header: the file's first row is the bottom one.
  std::vector<BYTE> two = {1, 0, 0, 0, 2, 0, 0, 0};
  DibHeader g;
  g.biWidth = 1;
  g.biHeight = 2;
  g.biBitCount = 8;
  auto bm = Bitmap::FromDib(g, two.data(), two.size());
  ASSERT_NE(bm, nullptr);
  EXPECT_EQ(bm->GetPixel(0, 1), 1u);
  EXPECT_EQ(bm->GetPixel(0, 0), 2u);
}

TEST(RasterBadInput, SurfacesWhoseStrideOrBitsDoNotHoldTheirRowsAreRefused) {
  velq::test::BitmapSurface bs(10, 6, BMF_24BPP, false);
  SURFOBJ so = *bs.get();
  PixelView v;
  EXPECT_TRUE(PixelView::From(&so, &v));
  so.lDelta = -20;  // below 30 bytes a row
  EXPECT_FALSE(PixelView::From(&so, &v));
  so = *bs.get();
  so.cjBits -= 3;  // the last row needs 30 of its 32 bytes
  EXPECT_FALSE(PixelView::From(&so, &v));
  so = *bs.get();
  so.sizlBitmap.cy = 7;
  EXPECT_FALSE(PixelView::From(&so, &v));
  so = *bs.get();
  so.iType = STYPE_DEVICE;
  EXPECT_FALSE(PixelView::From(&so, &v));
}

TEST(RasterBadInput, FarCoordinatesClipInsteadOfWrapping) {
  auto bm = MakeBitmap(16, 16, BMF_8BPP);
  ASSERT_TRUE(FillRect(bm->view(), RECTL{INT_MIN, INT_MIN, INT_MAX, INT_MAX}, nullptr, Brush::Solid(3), 0xF0));
  for (LONG y = 0; y < 16; ++y)
    for (LONG x = 0; x < 16; ++x) ASSERT_EQ(bm->GetPixel(x, y), 3u);
  // A diagonal from corner to corner of the coordinate space crosses the surface on its diagonal.
  auto line = MakeBitmap(16, 16, BMF_8BPP);
  ASSERT_TRUE(CosmeticLine(line->view(), INT_MIN + 1, INT_MIN + 1, INT_MAX, INT_MAX, nullptr, 1, R2_COPYPEN, nullptr));
  for (LONG y = 0; y < 16; ++y)
    for (LONG x = 0; x < 16; ++x) ASSERT_EQ(line->GetPixel(x, y), x == y ? 1u : 0u) << x << "," << y;
  ASSERT_TRUE(CosmeticLine(line->view(), INT_MIN, 3, INT_MAX, 3, nullptr, 2, R2_COPYPEN, nullptr));
  for (LONG x = 0; x < 16; ++x) EXPECT_EQ(line->GetPixel(x, 3), 2u);
  // Blits and stretches whose rectangles and source points are far away.
  auto src = MakeBitmap(8, 8, BMF_8BPP);
  for (LONG y = 0; y < 8; ++y)
    for (LONG x = 0; x < 8; ++x) src->SetPixel(x, y, 9);
  BlitArgs a;
  a.src = &src->view();
  a.ptlSrc = POINTL{INT_MAX, INT_MIN};
  auto dst = MakeBitmap(16, 16, BMF_8BPP);
  ASSERT_TRUE(Blit(dst->view(), RECTL{INT_MIN, INT_MIN, INT_MAX, INT_MAX}, nullptr, a));
  a.ptlSrc = POINTL{0, 0};
  ASSERT_TRUE(StretchBlit(dst->view(), RECTL{INT_MIN, INT_MIN, INT_MAX, INT_MAX}, RECTL{0, 0, 8, 8}, COLORONCOLOR, nullptr, a));
  ASSERT_TRUE(StretchBlit(dst->view(), RECTL{0, 0, 16, 16}, RECTL{INT_MIN, INT_MIN, INT_MAX, INT_MAX}, BLACKONWHITE, nullptr, a));
  // The middle of a 2^32-wide source is far from the 8 pixels that exist: nothing read, 0 written.
  EXPECT_EQ(dst->GetPixel(5, 5), 0u);
  // Polygons beyond the scan converter's range fail cleanly.
  const POINTFIX far[3] = {{INT_MIN, 0}, {INT_MAX, 0}, {0, INT_MAX}};
  const ULONG n = 3;
  EXPECT_FALSE(FillPolygons(dst->view(), far, &n, 1, ALTERNATE, nullptr, Brush::Solid(1), 0xF0));
  // EngBitBlt with a target of +-2^31 on a bitmap and on a device.
  velq::test::BitmapSurface bs(12, 12, BMF_8BPP);
  RECTL huge{INT_MIN, INT_MIN, INT_MAX, INT_MAX};
  ASSERT_TRUE(EngBitBlt(bs.get(), nullptr, nullptr, nullptr, nullptr, &huge, nullptr, nullptr, nullptr, nullptr, 0xFFFF));
  EXPECT_EQ(bs.Row(11)[11], 0xFF);
}

TEST(RasterBadInput, APaletteIndexPastThePaletteReadsAsBlack) {
  auto src = MakeBitmap(4, 1, BMF_8BPP, true, {0xFFFFFF, 0x0000FF, 0x00FF00});
  src->SetPixel(0, 0, 1);
  src->SetPixel(1, 0, 200);
  src->SetPixel(2, 0, 255);
  auto dst = MakeBitmap(4, 1, BMF_24BPP);
  BlitArgs a;
  a.src = &src->view();
  a.xlate = Translation::ForBitmaps(src->colors(), BMF_8BPP, dst->colors(), BMF_24BPP, 0, 0xFFFFFF);
  ASSERT_TRUE(Blit(dst->view(), RECTL{0, 0, 4, 1}, nullptr, a));
  EXPECT_EQ(dst->colors().ToColor(dst->GetPixel(0, 0)), 0x0000FFu);
  EXPECT_EQ(dst->colors().ToColor(dst->GetPixel(1, 0)), 0u);
  EXPECT_EQ(dst->colors().ToColor(dst->GetPixel(2, 0)), 0u);
}

TEST(RasterBadInput, FailedCallsLeaveTheTargetUnchanged) {
  velq::test::BitmapSurface bs(8, 8, BMF_8BPP);
  for (LONG y = 0; y < 8; ++y)
    for (LONG x = 0; x < 8; ++x) bs.Row(y)[x] = 0x42;
  RECTL r{0, 0, 8, 8};
  POINTL p{0, 0};
  struct Case {
    SURFOBJ* src;
    SURFOBJ* mask;
    POINTL* ptl;
    BRUSHOBJ* brush;
    ROP4 rop;
  };
  velq::test::BitmapSurface colourMask(8, 8, BMF_8BPP);
  for (const Case& c : {Case{nullptr, nullptr, &p, nullptr, 0xCCCC},       // source rop without a source
                        Case{bs.get(), nullptr, nullptr, nullptr, 0xCCCC},  // without a source point
                        Case{bs.get(), nullptr, &p, nullptr, 0xCCAA},       // mask rop without a mask
                        Case{bs.get(), colourMask.get(), &p, nullptr, 0xCCAA},  // a mask of 8 bits
                        Case{nullptr, nullptr, nullptr, nullptr, 0xF0F0}}) {    // pattern rop without a brush
    SetLastError(0);
    EXPECT_FALSE(EngBitBlt(bs.get(), c.src, c.mask, nullptr, nullptr, &r, c.ptl, nullptr, c.brush, nullptr, c.rop));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    for (LONG y = 0; y < 8; ++y)
      for (LONG x = 0; x < 8; ++x) ASSERT_EQ(bs.Row(y)[x], 0x42);
  }
  EXPECT_FALSE(EngBitBlt(nullptr, nullptr, nullptr, nullptr, nullptr, &r, nullptr, nullptr, nullptr, nullptr, 0));
}

}  // namespace
