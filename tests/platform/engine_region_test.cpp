// The region algebra against a pixel-set oracle: every mode, in place and not, with the kinds;
// offsets, bounds and the point and rectangle tests; refusals that leave the region as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <vector>

#include "platform/base/errors.h"
#include "platform/engine/region.h"
#include "tests/platform/pixel_grid.h"

using namespace velq::plat;
using velq::test::GridOf;
using velq::test::Lcg;
using velq::test::PixelGrid;

namespace {

// RandomRects yields edges from -4 to at most 26 + 11 = 37, so this window holds every rectangle
// with an empty margin around it.
const RECTL kWindow{-6, -6, 38, 38};

std::vector<RECTL> RandomRects(Lcg& rng, size_t n) {
  std::vector<RECTL> out;
  for (size_t i = 0; i < n; ++i) {
    const LONG l = rng.Range(-4, 26), t = rng.Range(-4, 26);
    // Some empty, some thin, some large.
    out.push_back({l, t, l + rng.Range(0, 11), t + rng.Range(0, 11)});
  }
  return out;
}

// The function given to Fill returns true whatever it is passed, so overlapping rectangles add up
// to a union and do not cancel out.
PixelGrid GridOfRects(const std::vector<RECTL>& rects, const RECTL& window = kWindow) {
  PixelGrid g(window);
  for (const RECTL& r : rects) g.Fill(r, [](bool) { return true; });
  return g;
}

// The truth table of the region modes for one pixel, with a from the first source and b from the
// second.
bool Op(int mode, bool a, bool b) {
  switch (mode) {
    case RGN_AND: return a && b;
    case RGN_OR: return a || b;
    case RGN_XOR: return a != b;
    case RGN_DIFF: return a && !b;
    default: return a;  // RGN_COPY
  }
}

// Emptiness is tested first, so that a grid without pixels is NULLREGION whatever IsRectangle
// would answer for it.
int KindOf(const PixelGrid& g) { return g.Count() == 0 ? NULLREGION : g.IsRectangle() ? SIMPLEREGION : COMPLEXREGION; }

// The operator is called by its full name because it lives in velq::test, a namespace this file
// does not open as a whole.
std::string Dump(const Region& r) {
  std::ostringstream os;
  velq::test::operator<<(os, r);
  return os.str();
}

// Builds the expected result pixel by pixel and compares regions, not just pixels, so the bands
// must match too. The fixed seed repeats the same inputs on every run, and the iteration in a
// message is enough to find a failure again.
TEST(EngineRegion, CombinesInEveryModeAsThePixelSetsDo) {
  Lcg rng(7);
  for (int iter = 0; iter < 1000; ++iter) {
    const auto ra = RandomRects(rng, static_cast<size_t>(rng.Range(0, 7)));
    const auto rb = RandomRects(rng, static_cast<size_t>(rng.Range(0, 7)));
    Region a, b;
    // Zero means failure, while an empty result is NULLREGION, which is not zero. A list of no
    // rectangles must therefore succeed.
    ASSERT_NE(a.SetRects(ra.data(), ra.size()), 0);
    ASSERT_NE(b.SetRects(rb.data(), rb.size()), 0);
    const PixelGrid ga = GridOfRects(ra), gb = GridOfRects(rb);
    // The builder's own union is canonical: equal to the one built from the pixels.
    Region fromPixels;
    ga.ToRegion(&fromPixels);
    ASSERT_TRUE(a.Equals(fromPixels)) << Dump(a) << " vs " << Dump(fromPixels);
    ASSERT_EQ(a.Kind(), KindOf(ga));

    // The modes are consecutive, from RGN_AND = 1 to RGN_COPY = 5, so the loop covers them all. A
    // new mode needs a case in Op as well, or it would be treated as a copy.
    for (int mode = RGN_AND; mode <= RGN_COPY; ++mode) {
      PixelGrid want(kWindow);
      // Writing to the grid being walked does no harm, because each value comes from ga and gb
      // alone. All three share kWindow, so the coordinates agree.
      want.ForEach([&](LONG x, LONG y) { want.Set(x, y, Op(mode, ga.Get(x, y), gb.Get(x, y))); });
      Region expect;
      want.ToRegion(&expect);

      // Into a third region, into a (in place) and into b.
      Region out, inA, inB;
      const int kind = out.Combine(a, b, mode);
      inA.CopyFrom(a);
      // The target is also a source here, so Combine must not lose input bands while it writes the
      // result. The same holds for b below.
      const int kindA = inA.Combine(inA, b, mode);
      inB.CopyFrom(b);
      const int kindB = inB.Combine(a, inB, mode);
      ASSERT_TRUE(out.Equals(expect)) << "mode " << mode << " iter " << iter << ": " << Dump(out) << " vs " << Dump(expect);
      ASSERT_TRUE(inA.Equals(expect)) << "mode " << mode << " iter " << iter << " in place: " << Dump(inA);
      ASSERT_TRUE(inB.Equals(expect)) << "mode " << mode << " iter " << iter << " into b: " << Dump(inB);
      ASSERT_EQ(kind, KindOf(want)) << "mode " << mode;
      ASSERT_EQ(kindA, kind);
      ASSERT_EQ(kindB, kind);
    }
    // A region with itself.
    Region self;
    self.CopyFrom(a);
    EXPECT_EQ(self.Combine(self, self, RGN_XOR), NULLREGION);
    // The XOR above left self empty, so it needs a fresh copy before the next mode.
    self.CopyFrom(a);
    EXPECT_EQ(self.Combine(self, self, RGN_AND), a.Kind());
    EXPECT_TRUE(self.Equals(a));
  }
}

TEST(EngineRegion, BuildsMasksRunByRunInAnyOrder) {
  // One-row runs OR-ed one at a time, as masks are built, in row order and shuffled.
  Lcg rng(99);
  for (int order = 0; order < 2; ++order) {
    std::vector<RECTL> runs;
    for (LONG y = -3; y < 38; ++y)
      for (LONG x = -5; x < 40; x += rng.Range(2, 9)) {
        const LONG w = rng.Range(1, 6);
        runs.push_back({x, y, x + w, y + 1});
        // Together with the loop's own step of at least 2 this leaves a gap after each run, so
        // runs of one row never touch.
        x += w;
      }
    // A Fisher-Yates shuffle: each step swaps the last open place with a random one at or before
    // it, so no run is lost or repeated.
    if (order == 1)
      for (size_t i = runs.size(); i > 1; --i) std::swap(runs[i - 1], runs[rng.Next() % i]);
    Region mask, run;
    for (const RECTL& r : runs) {
      run.SetRect(r);
      ASSERT_NE(mask.Combine(mask, run, RGN_OR), 0);
    }
    Region expect;
    // Runs can start at x = 39 and be 6 wide, reaching 45, which is beyond kWindow. The wider
    // window keeps the oracle from cutting them off.
    GridOfRects(runs, RECTL{-8, -8, 52, 52}).ToRegion(&expect);
    EXPECT_TRUE(mask.Equals(expect)) << "order " << order;
  }
  // Vertically equal runs coalesce into one band.
  Region column, run;
  for (LONG y = 0; y < 10; ++y) {
    run.SetRect({3, y, 7, y + 1});
    column.Combine(column, run, RGN_OR);
  }
  // Ten rows of the same span 3..7 must end as the single rectangle {3, 0, 7, 10}, not as ten
  // bands.
  EXPECT_EQ(column.Kind(), SIMPLEREGION);
  EXPECT_EQ(column.bands().size(), 1u);
}

TEST(EngineRegion, AnswersPointRectangleAndBoundsQueriesAsThePixels) {
  Lcg rng(3);
  for (int iter = 0; iter < 200; ++iter) {
    const auto rects = RandomRects(rng, 5);
    Region r;
    r.SetRects(rects.data(), rects.size());
    const PixelGrid g = GridOfRects(rects);
    ASSERT_TRUE(GridOf(r, kWindow).Count() == g.Count());
    // The bounds start inside out, so the first set pixel replaces all four. Right and bottom are
    // exclusive, hence the x + 1 and y + 1 below.
    LONG l = kWindow.right, t = kWindow.bottom, rr = kWindow.left, b = kWindow.top;
    g.ForEach([&](LONG x, LONG y) {
      ASSERT_EQ(r.ContainsPoint(x, y), g.Get(x, y));
      if (g.Get(x, y)) l = std::min(l, x), t = std::min(t, y), rr = std::max(rr, x + 1), b = std::max(b, y + 1);
    });
    const RECTL bounds = r.Bounds();
    // Without a set pixel the values above stay inside out, so an empty region is checked against
    // the zero rectangle instead.
    if (g.Count() == 0)
      EXPECT_TRUE(bounds.left == 0 && bounds.top == 0 && bounds.right == 0 && bounds.bottom == 0);
    else
      EXPECT_TRUE(bounds.left == l && bounds.top == t && bounds.right == rr && bounds.bottom == b);
    for (int k = 0; k < 20; ++k) {
      const LONG x = rng.Range(-6, 36), y = rng.Range(-6, 36);
      const RECTL probe{x, y, x + rng.Range(1, 8), y + rng.Range(1, 8)};
      // Sides of at least 1 mean every probe covers a pixel, so all cannot stay true for want of
      // one. Probes may reach past the window, where the rectangles have no pixels.
      bool any = false, all = true;
      for (LONG py = probe.top; py < probe.bottom; ++py)
        for (LONG px = probe.left; px < probe.right; ++px) {
          any |= g.Get(px, py);
          all &= g.Get(px, py);
        }
      EXPECT_EQ(r.IntersectsRect(probe), any);
      EXPECT_EQ(r.ContainsRect(probe), all);
    }
  }
  Region r;
  r.SetRect({0, 0, 4, 4});
  EXPECT_FALSE(r.IntersectsRect({2, 2, 2, 9}));  // empty rectangles touch nothing
  EXPECT_FALSE(r.ContainsRect({2, 2, 2, 3}));
}

TEST(EngineRegion, OffsetsWithinTheCoordinateRangeOnly) {
  const RECTL rects[] = {{0, 0, 10, 5}, {20, 3, 30, 12}};
  Region r, moved;
  r.SetRects(rects, 2);
  moved.CopyFrom(r);
  EXPECT_EQ(moved.Offset(-7, 100), COMPLEXREGION);
  const RECTL shifted[] = {{-7, 100, 3, 105}, {13, 103, 23, 112}};
  Region expect;
  expect.SetRects(shifted, 2);
  EXPECT_TRUE(moved.Equals(expect));

  Region edge;
  edge.SetRect({0, 0, 10, 10});
  SetLastError(0);
  // The right edge would land at kMaxDeviceCoord + 5. The second refusal below is for a top edge
  // one unit beyond the negative limit.
  EXPECT_EQ(edge.Offset(kMaxDeviceCoord - 5, 0), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(edge.Offset(0, -kMaxDeviceCoord - 1), 0);
  Region same;
  same.SetRect({0, 0, 10, 10});
  EXPECT_TRUE(edge.Equals(same));  // unchanged
  // The limits themselves are allowed: the right edge lands exactly on kMaxDeviceCoord and the top
  // on -kMaxDeviceCoord.
  EXPECT_EQ(edge.Offset(kMaxDeviceCoord - 10, -kMaxDeviceCoord), SIMPLEREGION);
}

// Every refused call works on the same region, and one comparison after them all shows that none
// changed it.
TEST(EngineRegion, RefusesBadInputAndKeepsWhatItHad) {
  Region r;
  r.SetRect({1, 2, 3, 4});
  // Besides being out of range, the last rectangle has a height that does not fit in 32 bits, so a
  // check based on bottom - top would overflow.
  const struct {
    RECTL rect;
  } bad[] = {{{0, 0, 0x8000000, 10}}, {{-0x8000000, 0, 10, 10}}, {{0, INT32_MIN, 10, INT32_MAX}}};
  for (const auto& c : bad) {
    SetLastError(0);
    EXPECT_EQ(r.SetRect(c.rect), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  }
  EXPECT_EQ(r.SetRects(nullptr, 3), 0);
  // Each rectangle is valid by itself, so only the count can be the reason for the refusal.
  std::vector<RECTL> many(kMaxCallPoints + 1, RECTL{0, 0, 1, 1});
  EXPECT_EQ(r.SetRects(many.data(), many.size()), 0);
  Region other;
  other.SetRect({0, 0, 2, 2});
  // 0 and 6 are the values just below and just above the valid modes.
  EXPECT_EQ(r.Combine(r, other, 0), 0);
  EXPECT_EQ(r.Combine(r, other, 6), 0);
  Region expect;
  expect.SetRect({1, 2, 3, 4});
  EXPECT_TRUE(r.Equals(expect));
  // Coordinates at the limit are fine; an empty rectangle is the empty region.
  EXPECT_EQ(r.SetRect({-kMaxDeviceCoord, -kMaxDeviceCoord, kMaxDeviceCoord, kMaxDeviceCoord}), SIMPLEREGION);
  // Unlike a refused call, a rectangle without width succeeds and replaces the old content with
  // nothing.
  EXPECT_EQ(r.SetRect({5, 5, 5, 9}), NULLREGION);
  EXPECT_TRUE(r.IsEmpty());
}

}  // namespace
