// The blit entries on the small paper: the raster operations drawn in PostScript against their
// result on white paper, the one-colour masks in both channel orders, mirrored stretches, cut-off
// sources, the data brackets, and bad input refused before anything is written.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/base/errors.h"
#include "platform/engine/engine.h"
#include "tests/pscore/images/image_fixture.h"
#include "tests/support/ddi_builders.h"

namespace velq::pscore::test {
namespace {

using velq::test::BitmapSurface;
using velq::test::BrushBuilder;
using velq::test::ClipBuilder;
using velq::test::PaletteBuilder;
using velq::test::Raster;
using velq::test::XlateBuilder;

constexpr LONG kS = 16;  // source side; drawn 1:1
const RECTL kDest{100, 100, 100 + kS, 100 + kS};

// A 1-bit source: a bit is set where (x / 4 + y / 4) is odd; 1 bits are white by its palette.
bool SourceBit(LONG x, LONG y) { return ((x / 4 + y / 4) & 1) != 0; }
void FillChecker(BitmapSurface& b) {
  for (LONG y = 0; y < kS; ++y)
    for (LONG x = 0; x < kS; ++x)
      if (SourceBit(x, y)) b.Row(y)[x / 8] |= static_cast<BYTE>(0x80 >> (x % 8));
}

// The rop3's result on white paper (destination bits all 1) for a source bit, no pattern.
bool WhiteResult(ROP4 rop4, bool s) {
  const ULONG rop3 = rop4 & 0xFF;
  const ULONG index = (1u << 2 | static_cast<ULONG>(s) << 1 | 1u) & 7;  // pattern 1, source, destination 1
  return ((rop3 >> index) & 1) != 0;
}

bool Dark(const Raster& r, int x, int y) { return r.Grey(x, y) < 128; }

class ImageBlitTest : public ImageJobTest {};

// For each raster operation drawn in PostScript, the middle of every source pixel is what the
// operation gives on white paper (black where it gives 0).
TEST_F(ImageBlitTest, RopsDrawnInPostScriptMatchTheirResultOnWhitePaper) {
  BitmapSurface src(kS, kS, BMF_1BPP);
  FillChecker(src);
  XlateBuilder mono = XlateBuilder::TableToRgb({0x000000, 0xFFFFFF});
  for (ROP4 rop : {0x8888u, 0xBBBBu, 0xCCCCu, 0x2222u, 0x0000u, 0xFFFFu}) {
    SCOPED_TRACE(rop);
    ImageJobOptions o;
    o.colour = false;
    Raster r = Page(
        [&](ImageCanvas& c) {
          RECTL d = kDest;
          POINTL origin{0, 0};
          EXPECT_TRUE(c.blit.bitBlt(c.so, src.get(), nullptr, nullptr, mono.get(), &d, &origin, nullptr, nullptr,
                                    nullptr, rop));
        },
        o);
    ASSERT_GT(r.width, 0);
    int wrong = 0;
    for (LONG y = 1; y < kS - 1; ++y)
      for (LONG x = 1; x < kS - 1; ++x)
        if (x % 4 != 0 && y % 4 != 0 && x % 4 != 3 && y % 4 != 3 &&
            Dark(r, kDest.left + x, kDest.top + y) == WhiteResult(rop, SourceBit(x, y)))
          ++wrong;
    EXPECT_EQ(wrong, 0);
    EXPECT_FALSE(Dark(r, kDest.right + 3, kDest.top + 5));
  }
}

// A brush blit with a hatch paints lines inside the rectangle only; 0xA0A0 is the same fill.
TEST_F(ImageBlitTest, BrushBlitsFillTheRectangleWithTheHatch) {
  XlateBuilder palette = XlateBuilder::TableToRgb({0xFFFFFF, 0x000000});
  for (ROP4 rop : {0xF0F0u, 0xA0A0u}) {
    SCOPED_TRACE(rop);
    ImageJobOptions o;
    o.colour = false;
    Raster r = Page(
        [&](ImageCanvas& c) {
          BrushBuilder hatch = BrushBuilder::Hatch(HS_HORIZONTAL, c.so, palette.get());
          RECTL d{100, 100, 300, 300};
          EXPECT_TRUE(c.blit.bitBlt(c.so, nullptr, nullptr, nullptr, nullptr, &d, nullptr, nullptr, hatch.get(),
                                    nullptr, rop));
        },
        o);
    ASSERT_GT(r.width, 0);
    const long dark = r.CountDark(100, 100, 300, 300);
    EXPECT_GT(dark, 200 * 3);
    EXPECT_LT(dark, 200 * 200 / 4);
    EXPECT_EQ(r.CountDark(310, 0, 599, 599), 0);
  }
}

// The blit's result on white paper as the raster core computes it: a white red-first 24-bit
// bitmap of the rectangle's size, the same blit onto it.
std::unique_ptr<BitmapSurface> OnWhitePaper(SURFOBJ* src, XLATEOBJ* x, BRUSHOBJ* brush, ROP4 rop) {
  auto white = std::make_unique<BitmapSurface>(kS, kS, BMF_24BPP);
  for (LONG y = 0; y < kS; ++y) std::fill(white->Row(y), white->Row(y) + 3 * kS, BYTE{255});
  RECTL d{0, 0, kS, kS};
  POINTL origin{0, 0}, brushOrg{kDest.left, kDest.top};
  EXPECT_TRUE(EngBitBlt(white->get(), src, nullptr, nullptr, x, &d, &origin, nullptr, brush, &brushOrg, rop));
  return white;
}

// The operations PostScript cannot express print as the raster core computes them on white
// paper: NOT destination, and 0xB8B8 with a colour source and a hatch brush. 0x5A5A draws nothing.
TEST_F(ImageBlitTest, EngineRopsPrintAsTheRasterCoreComputesThem) {
  BitmapSurface colour(kS, kS, BMF_24BPP);
  for (LONG y = 0; y < kS; ++y)
    for (LONG x = 0; x < kS; ++x) {
      BYTE* p = colour.Row(y) + 3 * x;
      p[0] = SourceBit(x, y) ? 255 : 30, p[1] = SourceBit(x, y) ? 40 : 200, p[2] = static_cast<BYTE>(x * 16);
    }
  XlateBuilder rgbX(PaletteBuilder::Rgb(), PaletteBuilder::Rgb());
  XlateBuilder hatchPalette = XlateBuilder::TableToRgb({0xFFFFFF, 0x000000});
  for (ROP4 rop : {0x5555u, 0xB8B8u}) {
    SCOPED_TRACE(rop);
    std::unique_ptr<BitmapSurface> want;
    JobResult job = Job(
        [&](ImageCanvas& c) {
          BrushBuilder hatch = BrushBuilder::Hatch(HS_DIAGCROSS, c.so, hatchPalette.get());
          want = OnWhitePaper(colour.get(), rgbX.get(), hatch.get(), rop);
          RECTL d = kDest;
          POINTL origin{0, 0}, brushOrg{0, 0};
          EXPECT_TRUE(c.blit.bitBlt(c.so, colour.get(), nullptr, nullptr, rgbX.get(), &d, &origin, nullptr,
                                    hatch.get(), &brushOrg, rop));
          RECTL e{300, 300, 340, 340};
          EXPECT_TRUE(c.blit.bitBlt(c.so, colour.get(), nullptr, nullptr, rgbX.get(), &e, &origin, nullptr, nullptr,
                                    nullptr, 0x5A5A));
        },
        ImageJobOptions{});
    std::vector<Raster> pages = Render(job, true);
    ASSERT_EQ(pages.size(), 1u);
    const Raster& r = pages[0];
    int wrong = 0;
    for (LONG y = 0; y < kS; ++y)
      for (LONG x = 0; x < kS; ++x)
        for (int k = 0; k < 3; ++k)
          if (std::abs(r.Channel(kDest.left + x, kDest.top + y, k) - want->Row(y)[3 * x + k]) > 2) ++wrong;
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(r.CountDark(300, 300, 340, 340), 0);
  }
}

// A source of white and pure red prints as a red mask, from an 8-bit palette and from 24 bits in
// either byte order; the next fill in the colour last set is written again.
TEST_F(ImageBlitTest, OneColourBitmapsPrintTheirColourInBothChannelOrders) {
  BitmapSurface eight(kS, kS, BMF_8BPP), rgb(kS, kS, BMF_24BPP), bgr(kS, kS, BMF_24BPP);
  for (LONG y = 0; y < kS; ++y) {
    for (LONG x = 0; x < kS; ++x) {
      const bool red = SourceBit(x, y);
      eight.Row(y)[x] = red ? 7 : 1;
      BYTE* p = rgb.Row(y) + 3 * x;
      BYTE* q = bgr.Row(y) + 3 * x;
      p[0] = 255, p[1] = red ? 0 : 255, p[2] = red ? 0 : 255;  // red first
      q[0] = red ? 0 : 255, q[1] = red ? 0 : 255, q[2] = 255;  // blue first
    }
  }
  std::vector<ULONG> table(256, 0x00FF00);
  table[1] = 0xFFFFFF;
  table[7] = 0x0000FF;  // 0x00BBGGRR: red
  XlateBuilder eightX = XlateBuilder::TableToRgb(table);
  XlateBuilder rgbX(PaletteBuilder::Rgb(), PaletteBuilder::Rgb()), bgrX(PaletteBuilder::Bgr(), PaletteBuilder::Rgb());
  struct Case {
    const char* name;
    BitmapSurface* src;
    XLATEOBJ* x;
  } cases[] = {{"8 bits", &eight, eightX.get()}, {"24 red first", &rgb, rgbX.get()}, {"24 blue first", &bgr, bgrX.get()}};
  BrushBuilder black = BrushBuilder::Solid(0);
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    JobResult job = Job(
        [&](ImageCanvas& c) {
          RECTL d = kDest;
          POINTL origin{0, 0};
          EXPECT_TRUE(c.blit.bitBlt(c.so, k.src->get(), nullptr, nullptr, k.x, &d, &origin, nullptr, nullptr, nullptr,
                                    0x8888));
          // the same blit again: the colour is written again, not taken from the cache
          RECTL e{200, 100, 200 + kS, 100 + kS};
          EXPECT_TRUE(c.blit.bitBlt(c.so, k.src->get(), nullptr, nullptr, k.x, &e, &origin, nullptr, nullptr, nullptr,
                                    0x8888));
          RECTL f{300, 300, 340, 340};
          EXPECT_TRUE(c.blit.bitBlt(c.so, nullptr, nullptr, nullptr, nullptr, &f, nullptr, nullptr, black.get(),
                                    nullptr, 0x0000));
        },
        ImageJobOptions{});
    EXPECT_NE(job.stream.find("imsk\n"), std::string::npos);
    std::vector<Raster> pages = Render(job, true);
    ASSERT_EQ(pages.size(), 1u);
    const Raster& r = pages[0];
    for (LONG left : {kDest.left, LONG{200}}) {
      // (5, 1) is red in the source, (1, 1) white
      EXPECT_GT(r.Channel(left + 5, 101, 0), 200);
      EXPECT_LT(r.Channel(left + 5, 101, 1), 60);
      EXPECT_LT(r.Channel(left + 5, 101, 2), 60);
      EXPECT_EQ(r.Grey(left + 1, 101), 255);
    }
    EXPECT_LT(r.Grey(320, 320), 30) << "the black fill after the masks";
  }
}

// Cut-off and mirrored sources: a copy from (-10, 0) draws the 90 columns it has into the right
// 90 columns; stretches with right < left or bottom < top print mirrored.
TEST_F(ImageBlitTest, CutOffAndMirroredSourcesLandWhereTheyBelong) {
  BitmapSurface src(100, 20, BMF_24BPP);
  for (LONG y = 0; y < 20; ++y)
    for (LONG x = 0; x < 100; ++x) {
      BYTE* p = src.Row(y) + 3 * x;
      const BYTE v = x < 50 ? 0 : 255;  // left half black
      p[0] = p[1] = p[2] = static_cast<BYTE>(y < 10 ? v : 255 - v);
    }
  XlateBuilder rgbX(PaletteBuilder::Rgb(), PaletteBuilder::Rgb());
  ImageJobOptions o;
  o.colour = false;
  Raster r = Page(
      [&](ImageCanvas& c) {
        RECTL d{100, 50, 200, 70};
        POINTL origin{-10, 0};
        EXPECT_TRUE(c.blit.copy(c.so, src.get(), nullptr, rgbX.get(), &d, &origin));
        EXPECT_TRUE(c.blit.Stretch(c.so, src.get(), rgbX.get(), RECTL{400, 100, 200, 140}, RECTL{0, 0, 100, 20}));
        EXPECT_TRUE(c.blit.Stretch(c.so, src.get(), rgbX.get(), RECTL{200, 240, 400, 200}, RECTL{0, 0, 100, 20}));
      },
      o);
  ASSERT_GT(r.width, 0);
  // the copy: columns 100-109 stay white; source column 0 lands at 110, column 50 at 150
  EXPECT_EQ(r.CountDark(100, 52, 109, 58), 0);
  EXPECT_TRUE(Dark(r, 112, 55));
  EXPECT_TRUE(Dark(r, 148, 55));
  EXPECT_TRUE(Dark(r, 158, 55));
  EXPECT_FALSE(Dark(r, 163, 55));
  EXPECT_FALSE(Dark(r, 112, 65));
  // mirrored in x: the black half on the right
  EXPECT_FALSE(Dark(r, 220, 110));
  EXPECT_TRUE(Dark(r, 380, 110));
  // mirrored in y: the top rows are the source's bottom rows (white on the left)
  EXPECT_FALSE(Dark(r, 220, 205));
  EXPECT_TRUE(Dark(r, 220, 235));
}

// With fDSC 2 every counted data section ends exactly where its count says, over every
// compression and encoding; without a count the section is still closed.
TEST_F(ImageBlitTest, DataCountsLandOnTheEndOfData) {
  BitmapSurface eight(10, 4, BMF_8BPP), one(13, 5, BMF_1BPP), rgb(7, 3, BMF_24BPP);
  for (LONG y = 0; y < 4; ++y)
    for (LONG x = 0; x < 10; ++x) eight.Row(y)[x] = static_cast<BYTE>(x * 25 + y);
  std::vector<ULONG> grey;
  for (ULONG i = 0; i < 256; ++i) grey.push_back(i * 0x010101);
  XlateBuilder eightX = XlateBuilder::TableToRgb(grey);
  XlateBuilder mono = XlateBuilder::TableToRgb({0, 0xFFFFFF});
  XlateBuilder rgbX(PaletteBuilder::Rgb(), PaletteBuilder::Rgb());
  BitmapSurface two(6, 6, BMF_24BPP);
  for (LONG y = 0; y < 6; ++y) std::fill(two.Row(y), two.Row(y) + 18, static_cast<BYTE>(y % 2 ? 255 : 0));
  int counted = 0;
  for (INT method : {COMPRESS_NONE, COMPRESS_RUNLENGTH, COMPRESS_LZW, COMPRESS_FLATE, COMPRESS_DCT}) {
    for (INT protocol : {0, 1}) {
      SCOPED_TRACE(std::to_string(method) + " " + std::to_string(protocol));
      ImageJobOptions o;
      o.compression = method;
      o.protocol = protocol;
      o.dsc = 2;
      JobResult job = Job(
          [&](ImageCanvas& c) {
            EXPECT_TRUE(c.blit.Stretch(c.so, eight.get(), eightX.get(), RECTL{10, 10, 110, 50}, RECTL{0, 0, 10, 4}));
            EXPECT_TRUE(c.blit.Stretch(c.so, one.get(), mono.get(), RECTL{10, 60, 36, 70}, RECTL{0, 0, 13, 5}));
            EXPECT_TRUE(c.blit.Stretch(c.so, rgb.get(), rgbX.get(), RECTL{10, 80, 24, 86}, RECTL{0, 0, 7, 3}));
            RECTL d{200, 200, 206, 206};
            POINTL origin{0, 0};
            EXPECT_TRUE(c.blit.bitBlt(c.so, two.get(), nullptr, nullptr, rgbX.get(), &d, &origin, nullptr, nullptr,
                                      nullptr, 0x8888));
          },
          o);
      const std::string& s = job.stream;
      int sections = 0;
      for (size_t at = s.find("%%BeginData"); at != std::string::npos; at = s.find("%%BeginData", at + 1)) {
        ++sections;
        const size_t line = s.find('\n', at);
        ASSERT_NE(line, std::string::npos);
        const std::string head = s.substr(at, line - at);
        long count = 0;
        if (sscanf(head.c_str(), "%%%%BeginData: %ld Binary Bytes", &count) == 1) {
          ++counted;
          EXPECT_EQ(s.compare(line + 1 + count, 11, "\n%%EndData\n"), 0) << head;
        } else {
          EXPECT_EQ(head, "%%BeginData");
          EXPECT_NE(s.find("\n%%EndData\n", line), std::string::npos);
        }
      }
      EXPECT_EQ(sections, 4);
      std::vector<Raster> pages = Render(job, false);
      EXPECT_EQ(pages.size(), 1u);
    }
  }
  EXPECT_GE(counted, 4) << "plain binary sections carry their count";
}

// No %%BeginData below fDSC 2; a 256-entry palette is written in 32 lines of eight.
TEST_F(ImageBlitTest, IndexedPaletteLinesAndNoBracketsBelowDsc2) {
  BitmapSurface eight(4, 4, BMF_8BPP);
  std::vector<ULONG> table;
  for (ULONG i = 0; i < 256; ++i) table.push_back(i * 0x010203 & 0xFFFFFF);
  XlateBuilder x = XlateBuilder::TableToRgb(table);
  JobResult job = Job(
      [&](ImageCanvas& c) {
        EXPECT_TRUE(c.blit.Stretch(c.so, eight.get(), x.get(), RECTL{10, 10, 20, 20}, RECTL{0, 0, 4, 4}));
      },
      ImageJobOptions{});
  const std::string& s = job.stream;
  EXPECT_EQ(s.find("%%BeginData"), std::string::npos);
  const size_t open = s.find("[/Indexed colspABC 255 <\n");
  ASSERT_NE(open, std::string::npos);
  const size_t close = s.find(">\n] setcolorspace\n", open);
  ASSERT_NE(close, std::string::npos);
  const std::string body = s.substr(open + 25, close - open - 25);
  EXPECT_EQ(std::count(body.begin(), body.end(), '\n'), 32);
  EXPECT_EQ(body.size(), 256u * 7);
}

// Bad sources are refused with ERROR_INVALID_PARAMETER before anything is written.
TEST_F(ImageBlitTest, BadSourcesAreRefusedBeforeAnythingIsWritten) {
  BitmapSurface sixteen(8, 8, BMF_16BPP), eight(8, 8, BMF_8BPP), rle(8, 8, BMF_8BPP), huge(8, 8, BMF_24BPP);
  rle.get()->iBitmapFormat = BMF_8RLE;
  SURFOBJ* wide = huge.get();
  std::vector<ULONG> big(1u << 20, 0);
  XlateBuilder bigX = XlateBuilder::TableToRgb({0, 0xFFFFFF});
  XLATEOBJ* bx = bigX.get();
  XlateBuilder rgbX(PaletteBuilder::Rgb(), PaletteBuilder::Rgb());
  JobResult job = Job(
      [&](ImageCanvas& c) {
        auto refused = [&](SURFOBJ* src, XLATEOBJ* x, RECTL srcRect, const char* what) {
          SetLastError(0);
          EXPECT_FALSE(c.blit.Stretch(c.so, src, x, RECTL{10, 10, 50, 50}, srcRect)) << what;
          EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER) << what;
        };
        refused(sixteen.get(), nullptr, RECTL{0, 0, 8, 8}, "16 bits without translation");
        refused(rle.get(), nullptr, RECTL{0, 0, 8, 8}, "RLE format");
        rle.get()->iBitmapFormat = BMF_4RLE;
        refused(rle.get(), nullptr, RECTL{0, 0, 8, 8}, "RLE 4 format");
        const ULONG entries = bx->cEntries;
        ULONG* table = bx->pulXlate;
        bx->cEntries = 1u << 20;
        bx->pulXlate = big.data();
        refused(eight.get(), bx, RECTL{0, 0, 8, 8}, "a palette of 2^20 entries");
        bx->cEntries = entries;
        bx->pulXlate = table;
        const SIZEL size = wide->sizlBitmap;
        wide->sizlBitmap = SIZEL{70000, 70000};
        refused(wide, rgbX.get(), RECTL{0, 0, 8, 8}, "width x height past 2^31");
        wide->sizlBitmap = size;
        refused(huge.get(), rgbX.get(), RECTL{20, 20, 28, 28}, "a source rectangle outside its bitmap");
      },
      ImageJobOptions{});
  EXPECT_EQ(job.stream.find("beginimage"), std::string::npos);
}

}  // namespace
}  // namespace velq::pscore::test
