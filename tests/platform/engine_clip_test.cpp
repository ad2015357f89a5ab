// Engine clips: complexity, rectangle enumeration in every direction, and the region's path.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <vector>

#include "platform/base/errors.h"
#include "platform/engine/objects.h"
#include "tests/support/ddi_builders.h"

using namespace velq::plat;
using velq::test::ClipBuilder;
using velq::test::EnumerateClip;
using velq::test::EnumeratePath;
using velq::test::PathRecord;
using velq::test::PtFx;

// Feeds rectangles into clip objects and checks what comes back, either as a list of banded
// rectangles or as the region's outline path. Enumeration keeps its position in the clip object:
// CLIPOBJ_cEnumStart sets direction and start, and each CLIPOBJ_bEnum call carries on from there.
// The outline tests copy the path's records, delete the path and compare figures corner by corner.
// For a region too irregular to write out by hand, winding numbers computed from the outline are
// compared with the input rectangles, pixel by pixel.
void PrintTo(const RECTL& r, std::ostream* os);
void PrintTo(const RECTL& r, std::ostream* os) { *os << "(" << r.left << "," << r.top << "," << r.right << "," << r.bottom << ")"; }
// EXPECT_EQ needs this for single rectangles and, through std::vector's own comparison, for whole
// enumerations.
bool operator==(const RECTL& a, const RECTL& b);
bool operator==(const RECTL& a, const RECTL& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

namespace {

// Begin, end and close in one record: each figure is expected whole, never split over several
// records.
constexpr FLONG kClosedFigure = PD_BEGINSUBPATH | PD_RESETSTYLE | PD_ENDSUBPATH | PD_CLOSEFIGURE;

// Three bands: two rectangles, one, three.
const RECTL A{0, 0, 10, 5}, B{20, 0, 30, 5}, C{5, 5, 25, 12}, D{0, 12, 8, 20}, E{12, 12, 16, 20}, F{18, 12, 30, 20};

TEST(EngineClip, EnumeratesAComplexClipInEachDirection) {
  ClipBuilder clip({F, C, A, E, B, D});  // any order in, bands out
  CLIPOBJ* co = clip.get();
  EXPECT_EQ(co->iDComplexity, DC_COMPLEX);
  EXPECT_EQ(co->iFComplexity, FC_COMPLEX);
  EXPECT_EQ(co->iMode, TC_RECTANGLES);
  EXPECT_EQ(co->rclBounds, (RECTL{0, 0, 30, 20}));

  // The order of the bands and the order inside a band turn independently. CD_LEFTDOWN keeps the
  // bands from the top but reverses each, giving B A, C, F E D. CD_ANY is held to the same order
  // as CD_RIGHTDOWN.
  struct Case {
    ULONG direction;
    std::vector<RECTL> order;
  } cases[] = {
      {CD_RIGHTDOWN, {A, B, C, D, E, F}}, {CD_LEFTDOWN, {B, A, C, F, E, D}}, {CD_RIGHTUP, {D, E, F, C, A, B}},
      {CD_LEFTUP, {F, E, D, C, B, A}},    {CD_ANY, {A, B, C, D, E, F}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EnumerateClip(co, TRUE, c.direction), c.order) << "direction " << c.direction;
    // Room for one rectangle a call makes the clip resume five times, so a lost or repeated
    // position would show up in the list.
    EXPECT_EQ(EnumerateClip(co, TRUE, c.direction, 1), c.order) << "direction " << c.direction << ", one a call";
  }
}

TEST(EngineClip, KeepsTheUnionOfOverlappingAndTouchingRectangles) {
  // In the first case rows 0 to 5 hold only the first square, rows 5 to 10 merge both into 0 to
  // 15, and rows 10 to 15 hold only the second. Neighbours that share an edge join into one
  // rectangle, and contained or empty ones vanish. A region of one rectangle or none counts as
  // DC_RECT.
  struct Case {
    std::vector<RECTL> in;
    std::vector<RECTL> bands;
    BYTE complexity;
  } cases[] = {
      {{{0, 0, 10, 10}, {5, 5, 15, 15}}, {{0, 0, 10, 5}, {0, 5, 15, 10}, {5, 10, 15, 15}}, DC_COMPLEX},
      {{{0, 0, 10, 10}, {10, 0, 20, 10}}, {{0, 0, 20, 10}}, DC_RECT},
      {{{0, 0, 10, 5}, {0, 5, 10, 10}, {2, 2, 4, 4}}, {{0, 0, 10, 10}}, DC_RECT},
      {{{0, 0, 4, 4}, {6, 0, 10, 4}, {5, 5, 5, 9}}, {{0, 0, 4, 4}, {6, 0, 10, 4}}, DC_COMPLEX},  // an empty one
      {{}, {}, DC_RECT},
  };
  for (const Case& c : cases) {
    ClipBuilder clip(c.in);
    EXPECT_EQ(EnumerateClip(clip.get(), TRUE, CD_RIGHTDOWN), c.bands);
    EXPECT_EQ(clip.get()->iDComplexity, c.complexity);
  }
  ClipBuilder four({A, B, C, D});
  EXPECT_EQ(four.get()->iFComplexity, FC_RECT4);
  ClipBuilder one({C});
  EXPECT_EQ(one.get()->iFComplexity, FC_RECT);
  EXPECT_EQ(one.get()->rclBounds, C);
}

TEST(EngineClip, LimitsTheEnumerationToTheCallsBoundsUnlessAllIsAsked) {
  const RECTL draw{6, 3, 22, 14};
  ClipBuilder clip({A, B, C, D, E, F}, &draw);
  EXPECT_EQ(clip.get()->rclBounds, draw);
  // Each rectangle is cut to the bounds: A, (0,0,10,5), comes out as (6,3,10,5). With TRUE below,
  // the same clip gives the rectangles uncut.
  EXPECT_EQ(EnumerateClip(clip.get(), FALSE, CD_RIGHTDOWN),
            (std::vector<RECTL>{{6, 3, 10, 5}, {20, 3, 22, 5}, {6, 5, 22, 12}, {6, 12, 8, 14}, {12, 12, 16, 14}, {18, 12, 22, 14}}));
  EXPECT_EQ(EnumerateClip(clip.get(), TRUE, CD_RIGHTDOWN), (std::vector<RECTL>{A, B, C, D, E, F}));

  const RECTL corner{0, 0, 3, 3};
  ClipBuilder small({A, B, C, D, E, F}, &corner);
  // Only A reaches into this corner; the five rectangles outside the bounds are left out, not
  // returned empty.
  EXPECT_EQ(EnumerateClip(small.get(), FALSE, CD_LEFTUP), (std::vector<RECTL>{{0, 0, 3, 3}}));

  ClipBuilder trivial = ClipBuilder::Trivial(RECTL{0, 0, 100, 200});
  EXPECT_EQ(trivial.get()->iDComplexity, DC_TRIVIAL);
  EXPECT_EQ(EnumerateClip(trivial.get(), TRUE, CD_ANY), (std::vector<RECTL>{{0, 0, 100, 200}}));
}

TEST(EngineClip, CountsAgainstTheLimitAndFillsWhatTheBufferHolds) {
  ClipBuilder clip({A, B, C, D, E, F});
  // A limit of 0 means no limit. A count equal to the limit is still reported; one above it gives
  // all bits set.
  EXPECT_EQ(CLIPOBJ_cEnumStart(clip.get(), TRUE, CT_RECTANGLES, CD_ANY, 0), 6u);
  EXPECT_EQ(CLIPOBJ_cEnumStart(clip.get(), TRUE, CT_RECTANGLES, CD_ANY, 6), 6u);
  EXPECT_EQ(CLIPOBJ_cEnumStart(clip.get(), TRUE, CT_RECTANGLES, CD_ANY, 5), 0xFFFFFFFFu);

  // Over the limit the rectangles still come; a buffer with room for the count alone gets none.
  ULONG buf[1 + 4 * 4];
  // The result is TRUE because rectangles remain, and the position does not move: the next call
  // still gets the first four.
  EXPECT_TRUE(CLIPOBJ_bEnum(clip.get(), sizeof(ULONG), buf));
  EXPECT_EQ(buf[0], 0u);
  EXPECT_TRUE(CLIPOBJ_bEnum(clip.get(), sizeof(buf), buf));
  EXPECT_EQ(buf[0], 4u);
  // FALSE here means that nothing is left after this batch, not that it failed: the last two of
  // six are in the buffer. A caller must use the count before it looks at the result.
  EXPECT_FALSE(CLIPOBJ_bEnum(clip.get(), sizeof(buf), buf));
  EXPECT_EQ(buf[0], 2u);
  EXPECT_EQ(reinterpret_cast<const RECTL*>(buf + 1)[1], F);

  SetLastError(0);
  // Three bytes cannot hold even the count, which makes this an error, unlike the four-byte buffer
  // above.
  EXPECT_FALSE(CLIPOBJ_bEnum(clip.get(), 3, buf));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(CLIPOBJ_cEnumStart(clip.get(), TRUE, 1, CD_ANY, 0), 0u);
  EXPECT_EQ(CLIPOBJ_cEnumStart(clip.get(), TRUE, CT_RECTANGLES, 5, 0), 0u);
}

std::vector<PathRecord> ClipPath(CLIPOBJ* co) {
  PATHOBJ* ppo = CLIPOBJ_ppoGetPath(co);
  // An ASSERT cannot be used in a function that returns a value, hence the separate null test
  // after it.
  EXPECT_NE(ppo, nullptr);
  if (!ppo) return {};
  auto records = EnumeratePath(ppo);
  // The caller of CLIPOBJ_ppoGetPath owns the path; the records are read out before it goes.
  EngDeletePath(ppo);
  return records;
}

PathRecord Figure(std::vector<POINTL> corners) {
  PathRecord r{kClosedFigure, {}};
  for (const POINTL& p : corners) r.points.push_back(PtFx(p.x, p.y));
  return r;
}

TEST(EngineClip, GivesTheRegionsOutlineAsClosedFigures) {
  // Outer edges run clockwise on screen from the top left corner, while the ring's hole runs the
  // other way, so its winding cancels to 0. Squares that meet only at a corner stay two figures.
  struct Case {
    const char* name;
    std::vector<RECTL> rects;
    std::vector<PathRecord> outline;
  } cases[] = {
      {"rectangle", {{3, 4, 9, 7}}, {Figure({{3, 4}, {9, 4}, {9, 7}, {3, 7}})}},
      {"L shape", {{0, 0, 20, 10}, {0, 10, 10, 20}}, {Figure({{0, 0}, {20, 0}, {20, 10}, {10, 10}, {10, 20}, {0, 20}})}},
      {"ring", {{0, 0, 30, 10}, {0, 10, 10, 20}, {20, 10, 30, 20}, {0, 20, 30, 30}},
       {Figure({{0, 0}, {30, 0}, {30, 30}, {0, 30}}), Figure({{10, 10}, {10, 20}, {20, 20}, {20, 10}})}},
      {"corners touching", {{0, 0, 10, 10}, {10, 10, 20, 20}},
       {Figure({{0, 0}, {10, 0}, {10, 10}, {0, 10}}), Figure({{10, 10}, {20, 10}, {20, 20}, {10, 20}})}},
  };
  for (const Case& c : cases) {
    ClipBuilder clip(c.rects);
    EXPECT_EQ(ClipPath(clip.get()), c.outline) << c.name;
  }
  ClipBuilder trivial = ClipBuilder::Trivial(RECTL{0, 0, 50, 40});
  EXPECT_EQ(ClipPath(trivial.get()), (std::vector<PathRecord>{Figure({{0, 0}, {50, 0}, {50, 40}, {0, 40}})}));
  ClipBuilder empty(std::vector<RECTL>{});
  // ClipPath also expects a non-null path, so an empty region must give a path without figures and
  // not a null.
  EXPECT_TRUE(ClipPath(empty.get()).empty());
}

// The winding number of the path's polygons around (x + 0.5, y + 0.5), counted along a ray to
// the right: downward edges count +1, upward ones -1.
int WindingAt(const std::vector<PathRecord>& records, LONG x, LONG y) {
  // Pixel centres never fall on an edge, since the region's corners are whole numbers.
  const double px = x + 0.5, py = y + 0.5;
  int w = 0;
  for (const PathRecord& r : records) {
    const size_t n = r.points.size();
    for (size_t i = 0; i < n; ++i) {
      const POINTFIX& a = r.points[i];
      const POINTFIX& b = r.points[(i + 1) % n];
      const double ax = a.x / 16.0, ay = a.y / 16.0, by = b.y / 16.0;
      // Only vertical edges to the right of the point can cross the ray. For (3,4,9,7) and pixel
      // (5,5) the right edge, going down at x = 9, adds 1 and the left edge is skipped. From pixel
      // (1,5) both count and cancel to 0.
      if (a.x != b.x || ax < px) continue;
      if (ay < py && py < by) ++w;
      if (by < py && py < ay) --w;
    }
  }
  return w;
}

TEST(EngineClip, OutlineOfAnIrregularRegionCoversExactlyTheRegion) {
  uint32_t seed = 12345;
  auto next = [&](uint32_t mod) {
    // The fixed seed and wrapping unsigned arithmetic give the same rectangles on every run, so a
    // failure can be repeated.
    seed = seed * 1103515245u + 12345u;
    return static_cast<LONG>((seed >> 16) % mod);
  };
  std::vector<RECTL> rects;
  for (int i = 0; i < 30; ++i) {
    const LONG l = next(40), t = next(40);
    // Sides are 1 to 12 long, so none is empty, and the furthest edge is 39 + 1 + 11 = 51. The
    // scan from -1 to 53 therefore has a margin outside on every side. Braces evaluate the next()
    // calls from left to right, which keeps the sequence fixed.
    rects.push_back({l, t, l + 1 + next(12), t + 1 + next(12)});
  }
  ClipBuilder clip(rects);
  const auto records = ClipPath(clip.get());
  ASSERT_FALSE(records.empty());
  for (const PathRecord& r : records) EXPECT_EQ(r.flags, kClosedFigure);
  for (LONG y = -1; y < 54; ++y)
    for (LONG x = -1; x < 54; ++x) {
      bool inside = false;
      for (const RECTL& r : rects) inside |= x >= r.left && x < r.right && y >= r.top && y < r.bottom;
      // Pixels covered by several rectangles must still wind once, because the outline is that of
      // the union.
      ASSERT_EQ(WindingAt(records, x, y), inside ? 1 : 0) << "at " << x << "," << y;
    }
}

TEST(EngineClip, RefusesCoordinatesThatFixedPointCannotHold) {
  // The path's coordinates carry four fraction bits: 0x8000000 times 16 is 2^31, one more than a
  // signed 32-bit value holds.
  const RECTL huge{0, 0, 0x8000000, 10};
  SetLastError(0);
  EXPECT_EQ(CreateClipObject(&huge, 1, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(CreateClipObject(nullptr, 2, nullptr), nullptr);
}

}  // namespace
