// Bitmap formats: pixels set and read back over format x orientation x palette with their bytes
// where the layout says; blits between every pair of formats with the mono and colour rules;
// stretches and mirrors against a direct nearest-pixel reference; BLACKONWHITE and WHITEONBLACK
// shrinks keeping a one-pixel line.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

#include "tests/platform/raster_fixtures.h"

namespace {

using namespace velq::plat::raster;
using velq::test::FillRandom;
using velq::test::MakeBitmap;

// Runs bitmaps, translations, blits and stretches over a table of pixel layouts, which Make turns
// into real bitmaps. Expected results come from small models kept apart from the raster core, such
// as ReadRaw for the bytes in memory and Nearest for the sampled position. Pixel values are
// compared directly when the format is the same, and as colours when two formats may number the
// same colour differently. The random generators have fixed seeds, so failures repeat.
struct Layout {
  const char* name;
  ULONG format;
  // Colours carry red in the low byte, so 0x0000FF is red. The list may be shorter than the format
  // allows.
  std::vector<ULONG> palette;
  // The red, green and blue fields of a pixel, in that order. Three zeros name no fields.
  ULONG masks[3];
  bool redFirst;
};

const std::vector<ULONG> kEight = {0x000000, 0xFFFFFF, 0x0000FF, 0x00FF00, 0xFF0000, 0x808080, 0x00FFFF, 0x123456};

std::vector<Layout> Layouts() {
  std::vector<ULONG> grey256;
  for (ULONG i = 0; i < 256; ++i) grey256.push_back(i * 0x010101u);
  std::vector<ULONG> sixteen = kEight;
  // Eight more colours fill all 16 entries, so no 4-bit pixel value lies past this palette.
  for (ULONG i = 0; i < 8; ++i) sixteen.push_back(0x102030u * (i + 1));
  // The names are also keys: the tests below leave layouts out by comparing them, so renaming a
  // row changes which checks it gets.
  return {
      {"1bpp", BMF_1BPP, {0x000000, 0xFFFFFF}, {0, 0, 0}, false},
      {"1bpp red/blue", BMF_1BPP, {0x0000FF, 0xFF0000}, {0, 0, 0}, false},
      {"4bpp", BMF_4BPP, sixteen, {0, 0, 0}, false},
      {"4bpp short palette", BMF_4BPP, {0x000000, 0x00FF00, 0xFFFFFF}, {0, 0, 0}, false},
      {"8bpp", BMF_8BPP, kEight, {0, 0, 0}, false},
      {"8bpp grey", BMF_8BPP, grey256, {0, 0, 0}, false},
      {"16bpp 555", BMF_16BPP, {}, {0x7C00, 0x03E0, 0x001F}, false},
      {"16bpp 565", BMF_16BPP, {}, {0xF800, 0x07E0, 0x001F}, false},
      {"16bpp 444 fields", BMF_16BPP, {}, {0x000F, 0x00F0, 0x0F00}, false},
      {"24bpp dib", BMF_24BPP, {}, {0, 0, 0}, false},
      {"24bpp red first", BMF_24BPP, {}, {0, 0, 0}, true},
      {"32bpp", BMF_32BPP, {}, {0, 0, 0}, false},
      {"32bpp red low fields", BMF_32BPP, {}, {0x0000FF, 0x00FF00, 0xFF0000}, false},
  };
}

// Passes the colour masks too, which MakeBitmap does not take. On failure it records the error and
// returns null, so callers must test the result before using it.
std::unique_ptr<Bitmap> Make(const Layout& l, LONG cx, LONG cy, bool topDown) {
  BitmapDesc d;
  d.cx = cx;
  d.cy = cy;
  d.format = l.format;
  d.topDown = topDown;
  d.redFirst = l.redFirst;
  d.palette = l.palette;
  for (int i = 0; i < 3; ++i) d.masks[i] = l.masks[i];
  auto bm = Bitmap::Create(d);
  if (!bm) ADD_FAILURE() << l.name;
  return bm;
}

// The pixel's bytes found from the surface alone: pvBits is the bottom row of a bottom-up bitmap.
ULONG ReadRaw(SURFOBJ* so, LONG x, LONG y, ULONG bpp) {
  const LONG stride = so->lDelta < 0 ? -so->lDelta : so->lDelta;
  // Finds the row in memory order. In a bottom-up bitmap of 7 rows, pixel row 0 is the last one
  // stored, row 6.
  const LONG memRow = (so->fjBitmap & BMF_TOPDOWN) ? y : so->sizlBitmap.cy - 1 - y;
  const BYTE* row = static_cast<const BYTE*>(so->pvBits) + static_cast<size_t>(memRow) * static_cast<size_t>(stride);
  const uint64_t bit = static_cast<uint64_t>(x) * bpp;
  // Pixels narrower than a byte are packed from the high bit down. At 1 bit, x = 10 is in byte 1
  // and is shifted right by 5; at 4 bits, x = 1 is the low half of byte 0.
  if (bpp < 8) return (row[bit / 8] >> (8 - bpp - bit % 8)) & ((1u << bpp) - 1);
  ULONG v = 0;
  // Wider pixels are stored low byte first: at 24 bits, x = 2 is built from bytes 6, 7 and 8.
  for (ULONG k = 0; k < bpp / 8; ++k) v |= ULONG{row[bit / 8 + k]} << (8 * k);
  return v;
}

TEST(RasterFormat, PixelsSetAndReadBackInEveryLayout) {
  std::mt19937 rng(1);
  for (const Layout& l : Layouts())
    for (bool topDown : {true, false}) {
      SCOPED_TRACE(std::string(l.name) + (topDown ? " top-down" : " bottom-up"));
      // A width of 13 ends inside a byte at 1 and at 4 bits a pixel, so the partial last byte is
      // exercised.
      auto bm = Make(l, 13, 7, topDown);
      ASSERT_TRUE(bm);
      const ULONG bpp = BitsPerPixel(l.format);
      SURFOBJ* so = bm->surface();
      EXPECT_EQ(so->iType, STYPE_BITMAP);
      EXPECT_EQ(static_cast<uint64_t>(so->lDelta < 0 ? -so->lDelta : so->lDelta) % 4, 0u);
      EXPECT_EQ(so->lDelta < 0, !topDown);
      std::vector<ULONG> want(13 * 7);
      // 32 bits is handled apart because shifting a 32-bit value by 32 is undefined.
      const ULONG mask = bpp == 32 ? 0xFFFFFFFFu : (1u << bpp) - 1;
      // All pixels are written before any is read, so a SetPixel that disturbs its neighbours is
      // caught.
      for (LONG y = 0; y < 7; ++y)
        for (LONG x = 0; x < 13; ++x) bm->SetPixel(x, y, want[static_cast<size_t>(y * 13 + x)] = rng() & mask);
      for (LONG y = 0; y < 7; ++y)
        for (LONG x = 0; x < 13; ++x) {
          ASSERT_EQ(bm->GetPixel(x, y), want[static_cast<size_t>(y * 13 + x)]) << x << "," << y;
          ASSERT_EQ(ReadRaw(so, x, y, bpp), want[static_cast<size_t>(y * 13 + x)]) << x << "," << y;
        }
      // Colours the layout holds exactly come back from their pixels.
      for (ULONG c : {0x000000u, 0xFFFFFFu, 0x0000FFu, 0xFF0000u}) {
        const ULONG p = bm->colors().FromColor(c);
        // These layouts lack some of the four colours: the short palette and the greys have
        // neither red nor blue, and a 1-bit bitmap has only two entries.
        if (l.format == BMF_1BPP || l.name == std::string("4bpp short palette") || l.name == std::string("8bpp grey")) continue;
        EXPECT_EQ(bm->colors().ToColor(p), c) << std::hex << c;
      }
      // An index past the palette reads as black.
      if (l.format <= BMF_8BPP && l.palette.size() < (size_t{1} << bpp)) {
        // Reached by the short 4-bit palette, with index 3, and by the 8-bit one of eight colours,
        // with index 8.
        EXPECT_EQ(bm->colors().ToColor(static_cast<ULONG>(l.palette.size())), 0u);
      }
    }
}

TEST(RasterFormat, TwentyFourBitByteOrders) {
  auto dib = MakeBitmap(1, 1, BMF_24BPP), rgb = MakeBitmap(1, 1, BMF_24BPP, true, {}, true);
  // Each colour goes through its own bitmap's colors(), since the pixel value that stands for it
  // differs with the byte order.
  dib->SetPixel(0, 0, dib->colors().FromColor(0x112233));  // red 0x33, green 0x22, blue 0x11
  rgb->SetPixel(0, 0, rgb->colors().FromColor(0x112233));
  const BYTE* d = static_cast<const BYTE*>(dib->surface()->pvScan0);
  const BYTE* r = static_cast<const BYTE*>(rgb->surface()->pvScan0);
  EXPECT_EQ((std::vector<BYTE>{d[0], d[1], d[2]}), (std::vector<BYTE>{0x11, 0x22, 0x33}));
  EXPECT_EQ((std::vector<BYTE>{r[0], r[1], r[2]}), (std::vector<BYTE>{0x33, 0x22, 0x11}));
  EXPECT_EQ(dib->colors().kind, PAL_BGR);
  EXPECT_EQ(rgb->colors().kind, PAL_RGB);
}

// Source pixels of the colours every layout holds (for a 1-bit source, its two indices).
TEST(RasterFormat, BlitsBetweenEveryPairOfFormatsFollowTheMonoAndColourRules) {
  // Both are also in the source colours below, so colour to mono meets pixels that equal the
  // background and pixels that do not.
  const ULONG text = 0xFF0000, bk = 0x00FF00;
  const std::vector<ULONG> colours = {0x000000, 0xFFFFFF, 0x00FF00, 0xFF0000, 0x0000FF};
  // The short palette has no red or blue and the greys have no red, green or blue, so their pixels
  // could not hold the test colours exactly.
  std::vector<Layout> layouts;
  for (const Layout& l : Layouts())
    if (l.name != std::string("4bpp short palette") && l.name != std::string("8bpp grey") &&
        l.name != std::string("1bpp red/blue") && l.name != std::string("16bpp 444 fields"))
      layouts.push_back(l);
  std::mt19937 rng(9);
  for (const Layout& ls : layouts)
    for (const Layout& ld : layouts) {
      SCOPED_TRACE(std::string(ls.name) + " -> " + ld.name);
      // Source top-down and target bottom-up, so each pair also has to match rows stored in
      // opposite order.
      auto src = Make(ls, 9, 5, true), dst = Make(ld, 9, 5, false);
      ASSERT_TRUE(src && dst);
      for (LONG y = 0; y < 5; ++y)
        for (LONG x = 0; x < 9; ++x)
          src->SetPixel(x, y, ls.format == BMF_1BPP ? rng() & 1u : src->colors().FromColor(colours[rng() % colours.size()]));
      BlitArgs a;
      a.src = &src->view();
      // Built for each pair, since the rule to apply depends on whether either side is 1-bit.
      a.xlate = Translation::ForBitmaps(src->colors(), ls.format, dst->colors(), ld.format, text, bk);
      ASSERT_TRUE(Blit(dst->view(), RECTL{0, 0, 9, 5}, nullptr, a));
      for (LONG y = 0; y < 5; ++y)
        for (LONG x = 0; x < 9; ++x) {
          const ULONG sp = src->GetPixel(x, y), dp = dst->GetPixel(x, y);
          if (ls.format == BMF_1BPP && ld.format == BMF_1BPP) {
            // Between two 1-bit bitmaps the bits are copied as they are; text and background
            // colours play no part.
            ASSERT_EQ(dp, sp);
          } else if (ls.format == BMF_1BPP) {
            // Expanding mono, a 0 bit takes the text colour and a 1 bit the background.
            ASSERT_EQ(dst->colors().ToColor(dp), sp ? bk : text) << x << "," << y;
          } else if (ld.format == BMF_1BPP) {
            // Only an exact match with the background gives 1: a green source pixel becomes 1, and
            // black, white, red and blue become 0.
            ASSERT_EQ(dp, src->colors().ToColor(sp) == bk ? 1u : 0u) << x << "," << y;
          } else {
            // Compared as colours, because the same green is index 3 in the 8-bit palette and
            // 0x07E0 in 565.
            ASSERT_EQ(dst->colors().ToColor(dp), src->colors().ToColor(sp)) << x << "," << y;
          }
        }
    }
}

// The nearest source pixel of target offset t: the source pixel under the target pixel's centre.
int64_t Nearest(int64_t t, int64_t n, int64_t sn) { return static_cast<int64_t>(std::floor((t + 0.5) * static_cast<double>(sn) / static_cast<double>(n))); }

TEST(RasterFormat, StretchesAndMirrorsTakeTheNearestSourcePixel) {
  std::mt19937 rng(4);
  auto src = MakeBitmap(17, 11, BMF_8BPP);
  FillRandom(*src, rng);
  struct Case {
    // Either rectangle may have its edges reversed, which asks for a mirror on that axis.
    RECTL dst, src;
    int mode;
  };
  const Case cases[] = {
      {{2, 3, 36, 25}, {0, 0, 17, 11}, COLORONCOLOR},   // enlarged twice
      {{0, 0, 7, 5}, {1, 2, 17, 11}, COLORONCOLOR},     // shrunk
      {{30, 1, 5, 20}, {0, 0, 17, 11}, COLORONCOLOR},   // mirrored left to right
      {{3, 24, 20, 2}, {2, 1, 15, 9}, HALFTONE},        // mirrored top to bottom
      {{1, 1, 33, 28}, {17, 11, 0, 0}, COLORONCOLOR},   // source extents negative: both mirrored
      {{4, 4, 11, 30}, {0, 0, 17, 11}, COLORONCOLOR},   // shrunk across, enlarged down
      {{0, 0, 40, 32}, {0, 0, 17, 11}, BLACKONWHITE},   // enlarged: the nearest pixel in every mode
  };
  for (const Case& c : cases) {
    auto dst = MakeBitmap(40, 32, BMF_8BPP);
    // The filler shows any write outside the target rectangle.
    for (LONG y = 0; y < 32; ++y)
      for (LONG x = 0; x < 40; ++x) dst->SetPixel(x, y, 0xEE);
    BlitArgs a;
    a.src = &src->view();
    ASSERT_TRUE(StretchBlit(dst->view(), c.dst, c.src, c.mode, nullptr, a));
    // Reduces reversed edges to a low corner and a positive size: 30 to 5 becomes left 5, width
    // 25.
    const int64_t dl = std::min(c.dst.left, c.dst.right), dt = std::min(c.dst.top, c.dst.bottom);
    const int64_t dw = std::abs(c.dst.right - c.dst.left), dh = std::abs(c.dst.bottom - c.dst.top);
    const int64_t sl = std::min(c.src.left, c.src.right), st = std::min(c.src.top, c.src.bottom);
    const int64_t sw = std::abs(c.src.right - c.src.left), sh = std::abs(c.src.bottom - c.src.top);
    // An axis is mirrored when exactly one of the two rectangles is reversed on it; two reversals
    // cancel.
    const bool fx = (c.dst.right < c.dst.left) != (c.src.right < c.src.left);
    const bool fy = (c.dst.bottom < c.dst.top) != (c.src.bottom < c.src.top);
    for (LONG y = 0; y < 32; ++y)
      for (LONG x = 0; x < 40; ++x) {
        const bool in = x >= dl && x < dl + dw && y >= dt && y < dt + dh;
        ULONG want = 0xEE;
        if (in) {
          // Mirroring counts the offset from the far edge. In the 30 to 5 case, column 5 has
          // offset 24, and 24.5 * 17 / 25 rounds down to 16, the last source column.
          const int64_t tx = fx ? dw - 1 - (x - dl) : x - dl, ty = fy ? dh - 1 - (y - dt) : y - dt;
          // When a centre falls exactly between two source pixels the higher one is taken:
          // shrinking 16 columns to 7, column 3 gives 3.5 * 16 / 7 = 8, so source column 1 + 8 =
          // 9.
          want = src->GetPixel(static_cast<LONG>(sl + Nearest(tx, dw, sw)), static_cast<LONG>(st + Nearest(ty, dh, sh)));
        }
        ASSERT_EQ(dst->GetPixel(x, y), want) << "case " << (&c - cases) << " at " << x << "," << y;
      }
  }
}

TEST(RasterFormat, BlackOnWhiteShrinkKeepsAOnePixelBlackLine) {
  // White 1-bit bitmaps (1 is white) with one black column, and with one black row.
  for (bool vertical : {true, false}) {
    // Only the axis across the line shrinks, from 100 to 10; the other stays at 10.
    const LONG w = vertical ? 100 : 10, h = vertical ? 10 : 100;
    auto src = MakeBitmap(w, h, BMF_1BPP);
    for (LONG y = 0; y < h; ++y)
      for (LONG x = 0; x < w; ++x) src->SetPixel(x, y, (vertical ? x : y) == 37 ? 0u : 1u);
    for (int mode : {BLACKONWHITE, COLORONCOLOR}) {
      auto dst = MakeBitmap(10, 10, BMF_1BPP);
      BlitArgs a;
      a.src = &src->view();
      ASSERT_TRUE(StretchBlit(dst->view(), RECTL{0, 0, 10, 10}, RECTL{0, 0, w, h}, mode, nullptr, a));
      int black = 0;
      for (LONG y = 0; y < 10; ++y)
        for (LONG x = 0; x < 10; ++x) black += dst->GetPixel(x, y) == 0;
      if (mode == BLACKONWHITE) {
        EXPECT_EQ(black, 10);
        // Target pixel 3 covers source pixels 30 to 39, which include the line at 37, and one
        // black pixel is enough to turn the whole group black.
        for (LONG i = 0; i < 10; ++i) EXPECT_EQ(vertical ? dst->GetPixel(3, i) : dst->GetPixel(i, 3), 0u);
      } else {
        // The centre of target pixel 3 falls on source pixel 35, which is white.
        EXPECT_EQ(black, 0);  // the nearest pixels miss the line
      }
    }
  }
  // WHITEONBLACK keeps a white line on black the same way.
  auto src = MakeBitmap(100, 4, BMF_1BPP);
  // Sets only the white column and relies on a new bitmap starting at zero, which is black here.
  // Column 61 lies in the group 60 to 69, so the line must appear at target column 6.
  for (LONG y = 0; y < 4; ++y) src->SetPixel(61, y, 1);
  auto dst = MakeBitmap(10, 4, BMF_1BPP);
  BlitArgs a;
  a.src = &src->view();
  ASSERT_TRUE(StretchBlit(dst->view(), RECTL{0, 0, 10, 4}, RECTL{0, 0, 100, 4}, WHITEONBLACK, nullptr, a));
  for (LONG y = 0; y < 4; ++y)
    for (LONG x = 0; x < 10; ++x) EXPECT_EQ(dst->GetPixel(x, y), x == 6 ? 1u : 0u);
}

}  // namespace
