// Raster operations: every rop3 against its truth table bit by bit on random pattern, source and
// destination bytes, named rops against their formulas, rop2 codes, and rop4 with a mask.
#include <gtest/gtest.h>

#include <random>

#include "tests/platform/raster_fixtures.h"

namespace {

using namespace velq::plat::raster;
using velq::test::FillRandom;
using velq::test::MakeBitmap;

// The rop3's result for one bit of each operand, read from its truth table.
ULONG RefBit(ULONG rop3, ULONG p, ULONG s, ULONG d) { return (rop3 >> ((p << 2) | (s << 1) | d)) & 1u; }

// Builds the expected word one bit position at a time. For rop3 0xCC with p=0, s=1, d=0 the index
// is 2, and bit 2 of 0xCC is 1, which is the source bit. Bits from position `bits` upwards stay 0,
// so a result for 8 bits compares directly with an 8-bit pixel.
ULONG RefRop(ULONG rop3, ULONG p, ULONG s, ULONG d, int bits) {
  ULONG r = 0;
  for (int b = 0; b < bits; ++b) r |= RefBit(rop3, (p >> b) & 1u, (s >> b) & 1u, (d >> b) & 1u) << b;
  return r;
}

TEST(RasterRop, NamedRopsFollowTheirFormulas) {
  struct Case {
    ULONG rop;
    ULONG (*f)(ULONG p, ULONG s, ULONG d);
  };
  const Case cases[] = {
      {0x00, [](ULONG, ULONG, ULONG) { return 0u; }},
      {0xFF, [](ULONG, ULONG, ULONG) { return 0xFFFFFFFFu; }},
      {0xCC, [](ULONG, ULONG s, ULONG) { return s; }},
      {0xEE, [](ULONG, ULONG s, ULONG d) { return s | d; }},
      {0x88, [](ULONG, ULONG s, ULONG d) { return s & d; }},
      {0x66, [](ULONG, ULONG s, ULONG d) { return s ^ d; }},
      {0x44, [](ULONG, ULONG s, ULONG d) { return s & ~d; }},
      {0x33, [](ULONG, ULONG s, ULONG) { return ~s; }},
      {0x11, [](ULONG, ULONG s, ULONG d) { return ~(s | d); }},
      {0xC0, [](ULONG p, ULONG s, ULONG) { return p & s; }},
      {0xBB, [](ULONG, ULONG s, ULONG d) { return ~s | d; }},
      {0xF0, [](ULONG p, ULONG, ULONG) { return p; }},
      {0xFB, [](ULONG p, ULONG s, ULONG d) { return p | ~s | d; }},
      {0x5A, [](ULONG p, ULONG, ULONG d) { return p ^ d; }},
      {0x55, [](ULONG, ULONG, ULONG d) { return ~d; }},
      {0xB8, [](ULONG p, ULONG s, ULONG d) { return p ^ (s & (d ^ p)); }},
      {0xE2, [](ULONG p, ULONG s, ULONG d) { return d ^ (s & (p ^ d)); }},
  };
  std::mt19937 rng(7);
  for (const Case& c : cases)
    for (int i = 0; i < 50; ++i) {
      // One draw of three 32-bit words tests 32 operand combinations at once, against a truth
      // table of only eight rows.
      const ULONG p = rng(), s = rng(), d = rng();
      EXPECT_EQ(ApplyRop3(c.rop, p, s, d), c.f(p, s, d)) << std::hex << c.rop;
    }
}

// Rop2 codes start at 1 and the table at 0, hence f[r2 - 1]: code 13 picks entry 12, the pen
// itself. The source is random but the formulas don't take it, so a rop3 that let the source
// through would fail.
TEST(RasterRop, Rop2CodesAreTheRop3OfPenAndDestination) {
  // R2_BLACK .. R2_WHITE as formulas of the pen P and the destination D.
  ULONG (*const f[16])(ULONG, ULONG) = {
      [](ULONG, ULONG) { return 0u; },          [](ULONG p, ULONG d) { return ~(p | d); },
      [](ULONG p, ULONG d) { return ~p & d; },  [](ULONG p, ULONG) { return ~p; },
      [](ULONG p, ULONG d) { return p & ~d; },  [](ULONG, ULONG d) { return ~d; },
      [](ULONG p, ULONG d) { return p ^ d; },   [](ULONG p, ULONG d) { return ~(p & d); },
      [](ULONG p, ULONG d) { return p & d; },   [](ULONG p, ULONG d) { return ~(p ^ d); },
      [](ULONG, ULONG d) { return d; },         [](ULONG p, ULONG d) { return ~p | d; },
      [](ULONG p, ULONG) { return p; },         [](ULONG p, ULONG d) { return p | ~d; },
      [](ULONG p, ULONG d) { return p | d; },   [](ULONG, ULONG) { return 0xFFFFFFFFu; },
  };
  std::mt19937 rng(11);
  for (ULONG r2 = 1; r2 <= 16; ++r2)
    for (int i = 0; i < 20; ++i) {
      const ULONG p = rng(), s = rng(), d = rng();
      EXPECT_EQ(ApplyRop3(Rop2ToRop3(r2), p, s, d), f[r2 - 1](p, d)) << "R2 " << r2;
    }
}

// Every rop3 through a blit of 8-bit bitmaps: a random pattern brush, a random source and a
// random destination, every pixel against the truth table.
TEST(RasterRop, All256Rop3BlitsMatchTheirTruthTables) {
  std::mt19937 rng(3);
  auto pat = MakeBitmap(16, 16, BMF_8BPP), src = MakeBitmap(16, 16, BMF_8BPP), dst0 = MakeBitmap(16, 16, BMF_8BPP);
  FillRandom(*pat, rng);
  FillRandom(*src, rng);
  FillRandom(*dst0, rng);
  Brush brush;
  // The pattern has the size of the target and its origin is at 0, 0, so brush pixel (x, y) falls
  // on target pixel (x, y) and the check below can read the pattern without wrapping.
  ASSERT_TRUE(Brush::FromPattern(pat->surface(), Translation(), 0, 0, &brush));
  for (ULONG rop = 0; rop < 256; ++rop) {
    // The blit overwrites its destination operand, so each rop starts from a new copy and dst0
    // keeps the original values for the reference.
    auto dst = MakeBitmap(16, 16, BMF_8BPP);
    for (LONG y = 0; y < 16; ++y)
      for (LONG x = 0; x < 16; ++x) dst->SetPixel(x, y, dst0->GetPixel(x, y));
    BlitArgs a;
    a.src = &src->view();
    a.brush = &brush;
    // Both bytes of the rop4 hold the same rop3, for example 0xCCCC for 0xCC, so the result
    // doesn't depend on a mask and none is given.
    a.rop4 = rop | (rop << 8);
    ASSERT_TRUE(Blit(dst->view(), RECTL{0, 0, 16, 16}, nullptr, a)) << rop;
    // Mismatches are counted over the 256 pixels, so a wrong rop reports one failure and the loop
    // goes on to the next.
    int bad = 0;
    for (LONG y = 0; y < 16; ++y)
      for (LONG x = 0; x < 16; ++x)
        bad += dst->GetPixel(x, y) != RefRop(rop, pat->GetPixel(x, y), src->GetPixel(x, y), dst0->GetPixel(x, y), 8);
    EXPECT_EQ(bad, 0) << "rop3 0x" << std::hex << rop;
  }
}

TEST(RasterRop, Rop4TakesTheForegroundWhereTheMaskIsSet) {
  std::mt19937 rng(5);
  // The mask is larger than the target because it is read from an offset: with ptlMask at 3, 2 the
  // blit uses columns 3 to 26 and rows 2 to 10.
  auto src = MakeBitmap(24, 9, BMF_8BPP), dst0 = MakeBitmap(24, 9, BMF_8BPP), mask = MakeBitmap(30, 12, BMF_1BPP);
  FillRandom(*src, rng);
  FillRandom(*dst0, rng);
  FillRandom(*mask, rng);
  // The low byte applies where the mask bit is 1 and the high byte where it is 0. 0xCCAA thus
  // keeps the destination under set bits and copies the source elsewhere, 0xAACC does the reverse,
  // and 0xF0CC puts the brush where the bit is 0.
  for (ULONG rop4 : {0xCCAAu, 0xAACCu, 0x5566u, 0xF0CCu}) {
    auto dst = MakeBitmap(24, 9, BMF_8BPP);
    for (LONG y = 0; y < 9; ++y)
      for (LONG x = 0; x < 24; ++x) dst->SetPixel(x, y, dst0->GetPixel(x, y));
    const Brush brush = Brush::Solid(0x5C);
    BlitArgs a;
    a.src = &src->view();
    a.mask = &mask->view();
    a.ptlMask = POINTL{3, 2};
    a.brush = &brush;
    a.rop4 = rop4;
    ASSERT_TRUE(Blit(dst->view(), RECTL{0, 0, 24, 9}, nullptr, a));
    for (LONG y = 0; y < 9; ++y)
      for (LONG x = 0; x < 24; ++x) {
        // The mask offset is added here just as the blit must add it, so a blit that ignored
        // ptlMask would pick the wrong byte at many pixels.
        const ULONG rop = mask->GetPixel(x + 3, y + 2) ? (rop4 & 0xFF) : (rop4 >> 8);
        ASSERT_EQ(dst->GetPixel(x, y), RefRop(rop, 0x5C, src->GetPixel(x, y), dst0->GetPixel(x, y), 8))
            << std::hex << rop4 << " at " << std::dec << x << "," << y;
      }
  }
  // A rop4 that needs a mask fails without one and leaves the target alone.
  auto dst = MakeBitmap(4, 4, BMF_8BPP);
  BlitArgs a;
  a.src = &src->view();
  // The two bytes differ, so only a mask could choose between them.
  a.rop4 = 0xCCAA;
  EXPECT_FALSE(Blit(dst->view(), RECTL{0, 0, 4, 4}, nullptr, a));
}

}  // namespace
