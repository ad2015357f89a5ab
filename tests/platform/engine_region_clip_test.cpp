// Clips made from a region for a drawing call: the complexity and bounds of the part the call can
// touch, and the enumeration in every direction of a region made by the algebra.
#include <gtest/gtest.h>

#include <ostream>
#include <vector>

#include "platform/base/errors.h"
#include "platform/engine/objects.h"
#include "platform/engine/region.h"
#include "tests/support/ddi_builders.h"

using namespace velq::plat;
using velq::test::EnumerateClip;

// GoogleTest calls this overload to print a RECTL when a comparison fails, so the message shows
// the four edges as (left,top,right,bottom).
void PrintTo(const RECTL& r, std::ostream* os);
void PrintTo(const RECTL& r, std::ostream* os) { *os << "(" << r.left << "," << r.top << "," << r.right << "," << r.bottom << ")"; }
// Compares all four edges, which EXPECT_EQ needs for single rectangles and for whole vectors of
// them. Two empty rectangles with different edges are not equal here.
bool operator==(const RECTL& a, const RECTL& b);
bool operator==(const RECTL& a, const RECTL& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

namespace {

// A ring: the square 0..30 less the square 10..20, and an island 40..50 at the right.
void Ring(Region* r) {
  Region outer, hole, island;
  outer.SetRect({0, 0, 30, 30});
  hole.SetRect({10, 10, 20, 20});
  island.SetRect({40, 0, 50, 10});
  // The difference leaves three bands: one rectangle for y 0..10, two beside the hole for 10..20
  // and one for 20..30. The island then joins the first band, which makes five rectangles.
  r->Combine(outer, hole, RGN_DIFF);
  r->Combine(*r, island, RGN_OR);
}

TEST(EngineRegionClip, TakesTheComplexityOfThePartTheCallTouches) {
  Region ring;
  Ring(&ring);
  // Each case cuts the ring to the draw rectangle and judges what is left. For {5, 5, 25, 25} four
  // pieces surround the hole, hence FC_RECT4, while the whole ring has five and is FC_COMPLEX. A
  // draw inside the hole leaves nothing, yet it is DC_RECT with zero bounds, not DC_TRIVIAL.
  struct Case {
    const char* name;
    RECTL draw;
    BYTE dc;
    BYTE fc;
    RECTL bounds;
  } cases[] = {
      {"inside one part", {2, 2, 8, 28}, DC_TRIVIAL, FC_RECT, {2, 2, 8, 28}},
      {"cut in one rectangle", {-5, 2, 8, 8}, DC_RECT, FC_RECT, {0, 2, 8, 8}},
      {"cut by the island's edge", {35, 5, 60, 60}, DC_RECT, FC_RECT, {40, 5, 50, 10}},
      {"over the hole", {5, 5, 25, 25}, DC_COMPLEX, FC_RECT4, {5, 5, 25, 25}},
      {"over everything", {-10, -10, 60, 60}, DC_COMPLEX, FC_COMPLEX, {0, 0, 50, 30}},
      {"in the hole", {12, 12, 18, 18}, DC_RECT, FC_RECT, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    CLIPOBJ* co = CreateRegionClipObject(ring, &c.draw);
    ASSERT_NE(co, nullptr) << c.name;
    EXPECT_EQ(co->iDComplexity, c.dc) << c.name;
    EXPECT_EQ(co->iFComplexity, c.fc) << c.name;
    EXPECT_EQ(co->rclBounds, c.bounds) << c.name;
    EXPECT_EQ(co->iMode, TC_RECTANGLES);
    DeleteClipObject(co);
  }
}

TEST(EngineRegionClip, EnumeratesARegionOfTheAlgebraInEveryDirection) {
  Region ring;
  Ring(&ring);
  CLIPOBJ* co = CreateRegionClipObject(ring, nullptr);
  ASSERT_NE(co, nullptr);
  EXPECT_EQ(co->iDComplexity, DC_COMPLEX);
  EXPECT_EQ(co->rclBounds, (RECTL{0, 0, 50, 30}));
  const RECTL top{0, 0, 30, 10}, island{40, 0, 50, 10}, left{0, 10, 10, 20}, right{20, 10, 30, 20},
      bottom{0, 20, 30, 30};
  // Up or down sets the order of the bands, left or right the order within a band. CD_LEFTUP thus
  // starts with bottom and takes the island before top.
  struct Case {
    ULONG direction;
    std::vector<RECTL> order;
  } cases[] = {
      {CD_RIGHTDOWN, {top, island, left, right, bottom}}, {CD_LEFTDOWN, {island, top, right, left, bottom}},
      {CD_RIGHTUP, {bottom, left, right, top, island}},   {CD_LEFTUP, {bottom, right, left, island, top}},
      {CD_ANY, {top, island, left, right, bottom}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EnumerateClip(co, TRUE, c.direction), c.order) << "direction " << c.direction;
    // With the extra argument 2, fewer than the five rectangles, the order must stay the same.
    EXPECT_EQ(EnumerateClip(co, TRUE, c.direction, 2), c.order) << "direction " << c.direction;
  }
  DeleteClipObject(co);

  // Limited to the call's bounds unless all is asked.
  const RECTL draw{5, 5, 45, 25};
  co = CreateRegionClipObject(ring, &draw);
  ASSERT_NE(co, nullptr);
  // The draw rectangle trims each piece it crosses: top becomes {5, 5, 30, 10} and the island {40,
  // 5, 45, 10}, while right lies wholly inside and stays as it is.
  EXPECT_EQ(EnumerateClip(co, FALSE, CD_RIGHTDOWN),
            (std::vector<RECTL>{{5, 5, 30, 10}, {40, 5, 45, 10}, {5, 10, 10, 20}, {20, 10, 30, 20}, {5, 20, 30, 25}}));
  EXPECT_EQ(EnumerateClip(co, TRUE, CD_RIGHTDOWN).size(), 5u);
  DeleteClipObject(co);

  // The right edge, 2^27, is beyond the coordinate range, so no clip is made even though the rest
  // of the rectangle is ordinary.
  const RECTL far{0, 0, 0x8000000, 5};
  SetLastError(0);
  EXPECT_EQ(CreateRegionClipObject(ring, &far), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

}  // namespace
