// EngBitBlt: on bitmap targets through the raster core (engine-made or not), and on a device
// target composed over white and handed once to the device's DrvCopyBits, which must see the same
// pixels that the same blit leaves on a white bitmap.
#include <gtest/gtest.h>

#include <random>

#include "platform/base/errors.h"
#include "tests/platform/raster_fixtures.h"
#include "tests/support/ddi_builders.h"

namespace {

using namespace velq::plat::raster;
using velq::test::BitmapSurface;
using velq::test::BrushBuilder;
using velq::test::ClipBuilder;
using velq::test::TestDevice;

// The device tests let EngBitBlt run against a driver table whose one entry stores what it is
// handed in g_rec, then compare that record with values worked out from source_ and mask_. The
// pixels are copied out during the call, so the checks do not depend on the composed surface
// afterwards. SetUp clears the record before each test, and a test that blits in a loop clears it
// again itself. The bitmap tests need no device and read the target's own pixels.
struct CopyRecord {
  int calls = 0;
  SURFOBJ* dest = nullptr;
  CLIPOBJ* clip = nullptr;
  bool identity = false;
  RECTL rect{};
  POINTL src{};
  ULONG srcFormat = 0;
  std::vector<ULONG> pixels;  // the source's pixels, row by row
  BOOL answer = TRUE;
};
// Global because the driver table holds a plain function pointer, which cannot carry a test's own
// state. calls keeps adding up until a fresh CopyRecord is assigned.
CopyRecord g_rec;

// Draws nothing on the device. Only pxlo may be null here: the rectangle, the source point and the
// source surface are read without a check. The result is g_rec.answer, so a test chooses success
// or failure before it blits.
BOOL RecordCopyBits(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDest, POINTL* pptlSrc) {
  ++g_rec.calls;
  g_rec.dest = psoDest;
  g_rec.clip = pco;
  // The identity that a red-first source's channel test recognises: each channel to itself and
  // the fourth byte to nothing.
  g_rec.identity = pxlo && (pxlo->flXlate & XO_TRIVIAL) && XLATEOBJ_iXlate(pxlo, 0xFF) == 0xFF &&
                   XLATEOBJ_iXlate(pxlo, 0xFF00) == 0xFF00 && XLATEOBJ_iXlate(pxlo, 0xFF0000) == 0xFF0000 &&
                   XLATEOBJ_iXlate(pxlo, 0xFF000000u) == 0;
  g_rec.rect = *prclDest;
  g_rec.src = *pptlSrc;
  g_rec.srcFormat = psoSrc->iBitmapFormat;
  PixelView v;
  // When no view can be made, pixels keeps its old value, which is empty after a reset, and the
  // size check in the test then fails.
  if (PixelView::From(psoSrc, &v)) g_rec.pixels = velq::test::Pixels(v);
  return g_rec.answer;
}

// The cast to PFN hides the signature from the compiler, so RecordCopyBits has to keep the exact
// parameters of DrvCopyBits by hand.
std::vector<DRVFN> CopyBitsTable() { return {{INDEX_DrvCopyBits, reinterpret_cast<PFN>(&RecordCopyBits)}}; }

// Writes three bytes a pixel, so it fits 24-bit surfaces only. With every byte at 0xFF the channel
// order does not matter.
void FillWhite(BitmapSurface& bs) {
  for (LONG y = 0; y < bs.get()->sizlBitmap.cy; ++y)
    for (LONG x = 0; x < bs.get()->sizlBitmap.cx * 3; ++x) bs.Row(y)[x] = 0xFF;
}

// The pixels of rect on a bitmap, row by row.
std::vector<ULONG> PixelsOf(SURFOBJ* so, const RECTL& r) {
  PixelView v;
  // EXPECT rather than ASSERT, since a fatal assertion can only be used in a function that returns
  // void.
  EXPECT_TRUE(PixelView::From(so, &v));
  std::vector<ULONG> out;
  for (LONG y = r.top; y < r.bottom; ++y)
    for (LONG x = r.left; x < r.right; ++x) out.push_back(v.Get(x, y));
  return out;
}

class EngBitBltDevice : public ::testing::Test {
 protected:
  void SetUp() override {
    g_rec = CopyRecord{};
    // The fixed seed gives the same source and mask on every run, so a failing coordinate can be
    // reproduced.
    std::mt19937 rng(31);
    for (LONG y = 0; y < 30; ++y)
      for (LONG x = 0; x < 40 * 3; ++x) source_.Row(y)[x] = static_cast<BYTE>(rng());
    for (LONG y = 0; y < 30; ++y)
      for (LONG x = 0; x < 8; ++x) mask_.Row(y)[x] = static_cast<BYTE>(rng());
  }
  BitmapSurface source_{40, 30, BMF_24BPP, false};
  BitmapSurface mask_{64, 30, BMF_1BPP};
};

TEST_F(EngBitBltDevice, DeviceAndWhiteBitmapGetTheSamePixels) {
  auto brush = BrushBuilder::Solid(0x123456);
  struct Case {
    ROP4 rop4;
    // Gives the expected pixel from source pixel s and mask bit m; the white underneath is already
    // worked into each formula.
    ULONG (*want)(ULONG s, bool m);
  };
  // The low byte of a ROP4 applies where the mask bit is 1 and the high byte where it is 0. In
  // 0xF0CC that is 0xCC, the source, and 0xF0, the brush. The first two cases repeat one byte, so
  // the mask must make no difference. 0x66 is source XOR target: a source of 0x123456 over white
  // gives 0xEDCBA9.
  const Case cases[] = {
      {0x5555, [](ULONG, bool) { return 0u; }},                            // DSTINVERT of white
      {0x6666, [](ULONG s, bool) { return ~s & 0xFFFFFFu; }},              // SRCINVERT over white
      {0xF0CC, [](ULONG s, bool m) { return m ? s : 0x123456u; }},         // source where the mask is set, brush elsewhere
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rop4);
    g_rec = CopyRecord{};
    TestDevice dev(CopyBitsTable(), nullptr, SIZEL{40, 30});
    // A 20 x 15 target. Source and mask have different offsets so that mixing them up shows:
    // target pixel (5,4) pairs with source (2,3) and mask (7,1).
    RECTL trg{5, 4, 25, 19};
    POINTL src{2, 3}, msk{7, 1};
    ASSERT_TRUE(EngBitBlt(dev.surface(), source_.get(), mask_.get(), nullptr, nullptr, &trg, &src, &msk, brush.get(),
                          nullptr, c.rop4));
    ASSERT_EQ(g_rec.calls, 1);
    EXPECT_EQ(g_rec.dest, dev.surface());
    EXPECT_TRUE(g_rec.identity);
    EXPECT_EQ(g_rec.srcFormat, BMF_24BPP);
    EXPECT_EQ(g_rec.clip, nullptr);
    EXPECT_EQ(g_rec.rect.left, 5);
    EXPECT_EQ(g_rec.rect.bottom, 19);
    // The device gets a composed bitmap that starts at the target's corner, so the source point is
    // 0 and not the caller's 2.
    EXPECT_EQ(g_rec.src.x, 0);
    ASSERT_EQ(g_rec.pixels.size(), 20u * 15u);
    PixelView sv, mv;
    ASSERT_TRUE(PixelView::From(source_.get(), &sv));
    ASSERT_TRUE(PixelView::From(mask_.get(), &mv));
    for (LONG y = 0; y < 15; ++y)
      for (LONG x = 0; x < 20; ++x)
        ASSERT_EQ(g_rec.pixels[static_cast<size_t>(y * 20 + x)], c.want(sv.Get(x + 2, y + 3), mv.Get(x + 7, y + 1) != 0))
            << x << "," << y;

    // The same blit on a white bitmap.
    BitmapSurface white(40, 30, BMF_24BPP, false);
    // The reference must start white, because 0x5555 and 0x6666 read the target.
    FillWhite(white);
    ASSERT_TRUE(EngBitBlt(white.get(), source_.get(), mask_.get(), nullptr, nullptr, &trg, &src, &msk, brush.get(),
                          nullptr, c.rop4));
    EXPECT_EQ(PixelsOf(white.get(), trg), g_rec.pixels);
  }
}

TEST_F(EngBitBltDevice, TheClipLimitsTheCopyAndReachesTheDevice) {
  TestDevice dev(CopyBitsTable(), nullptr, SIZEL{40, 30});
  ClipBuilder clip({RECTL{0, 0, 10, 30}, RECTL{15, 8, 50, 12}});
  // Clipped to the 40-pixel surface, the target is 35 columns wide, which is the row length used
  // to index the pixels below.
  RECTL trg{5, 4, 60, 19};  // beyond the surface on the right
  // 0x0000 is black whatever the operands are, so source, mask and brush can all be null.
  ASSERT_TRUE(EngBitBlt(dev.surface(), nullptr, nullptr, clip.get(), nullptr, &trg, nullptr, nullptr, nullptr, nullptr,
                        0x0000));
  ASSERT_EQ(g_rec.calls, 1);
  EXPECT_EQ(g_rec.clip, clip.get());
  EXPECT_EQ(g_rec.rect.left, 5);
  EXPECT_EQ(g_rec.rect.top, 4);
  EXPECT_EQ(g_rec.rect.right, 40);
  EXPECT_EQ(g_rec.rect.bottom, 19);
  for (LONG y = 4; y < 19; ++y)
    for (LONG x = 5; x < 40; ++x) {
      // Pixels outside the clip stay white in the composed copy: (15,8) is black, while (15,7) and
      // (12,8) are white.
      const bool in = x < 10 || (x >= 15 && y >= 8 && y < 12);
      ASSERT_EQ(g_rec.pixels[static_cast<size_t>((y - 4) * 35 + (x - 5))], in ? 0u : 0xFFFFFFu) << x << "," << y;
    }
}

TEST_F(EngBitBltDevice, FailuresOfTheDevice) {
  TestDevice noCopy(CopyBitsTable(), nullptr, SIZEL{40, 30}, BMF_24BPP, 0x0EB);
  RECTL trg{0, 0, 10, 10};
  // Cleared first so that the code checked below must come from this blit.
  SetLastError(0);
  EXPECT_FALSE(EngBitBlt(noCopy.surface(), nullptr, nullptr, nullptr, nullptr, &trg, nullptr, nullptr, nullptr, nullptr, 0x5555));
  EXPECT_EQ(GetLastError(), ERROR_NOT_SUPPORTED);
  EXPECT_EQ(g_rec.calls, 0);
  TestDevice dev(CopyBitsTable(), nullptr, SIZEL{40, 30});
  // The device's refusal has to come back as the blit's own result, after a single call.
  g_rec.answer = FALSE;
  EXPECT_FALSE(EngBitBlt(dev.surface(), nullptr, nullptr, nullptr, nullptr, &trg, nullptr, nullptr, nullptr, nullptr, 0x5555));
  EXPECT_EQ(g_rec.calls, 1);
}

TEST(EngBitBltBitmap, EngineBitmapsAndTestBitmapsWithBrushesAndTranslations) {
  // A hatch brush of the engine: lines in palette entry 1 of its translation.
  auto pal = velq::test::PaletteBuilder::Indexed({0x0000FF, 0x00FF00});
  auto rgb = velq::test::PaletteBuilder::Rgb();
  velq::test::XlateBuilder xlo(pal, rgb);
  auto hatch = BrushBuilder::Hatch(HS_CROSS, nullptr, xlo.get());
  auto bm = velq::test::MakeBitmap(20, 12, BMF_24BPP, false, {}, true);
  RECTL trg{1, 1, 19, 11};
  POINTL org{2, 1};
  ASSERT_TRUE(EngBitBlt(bm->surface(), nullptr, nullptr, nullptr, nullptr, &trg, nullptr, nullptr, hatch.get(), &org, 0xF0F0));
  for (LONG y = 0; y < 12; ++y)
    for (LONG x = 0; x < 20; ++x) {
      const bool in = x >= 1 && x < 19 && y >= 1 && y < 11;
      // The brush origin is added to the coordinates before taking the remainder by 8, so the
      // lines inside the target fall on columns 6 and 14 and on row 7.
      const bool line = (x + 2) % 8 == 0 || (y + 1) % 8 == 0;
      ASSERT_EQ(bm->GetPixel(x, y), in ? (line ? 0x00FF00u : 0x0000FFu) : 0u) << x << "," << y;
    }
  // An 8-bit source into a test bitmap through a table translation, clipped by a rectangle.
  std::vector<ULONG> colours;
  // The mask matters for entry 255 alone, where the product 0x10100FD passes 24 bits and is cut to
  // 0x0100FD.
  for (ULONG i = 0; i < 256; ++i) colours.push_back(i * 0x010203u & 0xFFFFFFu);
  auto xl = velq::test::XlateBuilder::TableToRgb(colours);
  BitmapSurface src(10, 10, BMF_8BPP), dst(10, 10, BMF_24BPP, false);
  // Each pixel gets its own index from 0 to 99, so a shifted or transposed copy cannot pass.
  for (LONG y = 0; y < 10; ++y)
    for (LONG x = 0; x < 10; ++x) src.Row(y)[x] = static_cast<BYTE>(x * 10 + y);
  ClipBuilder clip({RECTL{2, 2, 8, 8}});
  RECTL all{0, 0, 10, 10};
  POINTL zero{0, 0};
  ASSERT_TRUE(EngBitBlt(dst.get(), src.get(), nullptr, clip.get(), xl.get(), &all, &zero, nullptr, nullptr, nullptr, 0xCCCC));
  PixelView dv;
  ASSERT_TRUE(PixelView::From(dst.get(), &dv));
  for (LONG y = 0; y < 10; ++y)
    for (LONG x = 0; x < 10; ++x) {
      const bool in = x >= 2 && x < 8 && y >= 2 && y < 8;
      ASSERT_EQ(dv.Get(x, y), in ? XLATEOBJ_iXlate(xl.get(), static_cast<ULONG>(x * 10 + y)) : 0u) << x << "," << y;
    }
}

TEST(EngBitBltBitmap, ASourceThatIsTheTargetIsReadBeforeItIsWritten) {
  BitmapSurface bs(12, 6, BMF_8BPP);
  for (LONG y = 0; y < 6; ++y)
    for (LONG x = 0; x < 12; ++x) bs.Row(y)[x] = static_cast<BYTE>(x + 16 * y);
  // Source and target overlap, shifted by one pixel down and right. A plain forward copy would
  // read pixels it had just written: (2,2) must become 17, the old (1,1), but would get the 0 that
  // (1,1) had already received from (0,0).
  RECTL trg{1, 1, 12, 6};
  POINTL src{0, 0};
  ASSERT_TRUE(EngBitBlt(bs.get(), bs.get(), nullptr, nullptr, nullptr, &trg, &src, nullptr, nullptr, nullptr, 0xCCCC));
  for (LONG y = 1; y < 6; ++y)
    for (LONG x = 1; x < 12; ++x) ASSERT_EQ(bs.Row(y)[x], static_cast<BYTE>(x - 1 + 16 * (y - 1))) << x << "," << y;
}

}  // namespace
