// Region objects: CombineRgn's answers and boxes for each mode on overlapping, touching and
// disjoint rectangles, aliasing, offsets, and failures that leave the destination alone.
#include <gtest/gtest.h>

#include <climits>

#include "platform/gdi/regions.h"

namespace {

// Builds rectangular regions, combines and shifts them, and checks each result by its complexity
// code and bounding box. The helpers read both through GetRgnBox, so the exact shape inside a box
// is not compared. In the failure checks one region, last seen at {0, 25, 20, 45}, serves as the
// destination and must still have that box after each group of refused calls.
struct Box {
  int kind;
  RECT r;
};

Box BoxOf(HRGN h) {
  // Zeroed first, so a failed GetRgnBox does not leave an unset rectangle to compare.
  Box b{};
  b.kind = GetRgnBox(h, &b.r);
  return b;
}

// The kind matters as much as the box: with one square inside the other, RGN_OR and RGN_XOR share
// the box {0, 0, 10, 10}, but only the XOR has a hole and is complex.
void ExpectBox(HRGN h, int kind, const RECT& r) {
  const Box b = BoxOf(h);
  EXPECT_EQ(b.kind, kind);
  EXPECT_EQ(b.r.left, r.left);
  EXPECT_EQ(b.r.top, r.top);
  EXPECT_EQ(b.r.right, r.right);
  EXPECT_EQ(b.r.bottom, r.bottom);
}

TEST(GdiRegions, CombineAnswersEachModeOnOverlappingTouchingAndDisjointRectangles) {
  const RECT a{0, 0, 10, 10};
  const struct {
    const char* what;
    RECT b;
    int kind[5];     // RGN_AND, RGN_OR, RGN_XOR, RGN_DIFF, RGN_COPY
    RECT box[5];
  } cases[] = {
      {"overlapping",
       {5, 5, 15, 15},
       {SIMPLEREGION, COMPLEXREGION, COMPLEXREGION, COMPLEXREGION, SIMPLEREGION},
       {{5, 5, 10, 10}, {0, 0, 15, 15}, {0, 0, 15, 15}, {0, 0, 10, 10}, {0, 0, 10, 10}}},
      {"touching side by side",
       {10, 0, 20, 10},
       {NULLREGION, SIMPLEREGION, SIMPLEREGION, SIMPLEREGION, SIMPLEREGION},
       {{0, 0, 0, 0}, {0, 0, 20, 10}, {0, 0, 20, 10}, {0, 0, 10, 10}, {0, 0, 10, 10}}},
      {"touching at a corner",
       {10, 10, 20, 20},
       {NULLREGION, COMPLEXREGION, COMPLEXREGION, SIMPLEREGION, SIMPLEREGION},
       {{0, 0, 0, 0}, {0, 0, 20, 20}, {0, 0, 20, 20}, {0, 0, 10, 10}, {0, 0, 10, 10}}},
      {"disjoint",
       {20, 20, 30, 30},
       {NULLREGION, COMPLEXREGION, COMPLEXREGION, SIMPLEREGION, SIMPLEREGION},
       {{0, 0, 0, 0}, {0, 0, 30, 30}, {0, 0, 30, 30}, {0, 0, 10, 10}, {0, 0, 10, 10}}},
      {"inside",
       {2, 2, 8, 8},
       {SIMPLEREGION, SIMPLEREGION, COMPLEXREGION, COMPLEXREGION, SIMPLEREGION},
       {{2, 2, 8, 8}, {0, 0, 10, 10}, {0, 0, 10, 10}, {0, 0, 10, 10}, {0, 0, 10, 10}}},
  };
  HRGN ra = CreateRectRgnIndirect(&a);
  // CombineRgn writes into an existing region, so the destination needs a valid handle even when
  // empty. It is reused for all the cases, which also shows that each result replaces the one
  // before.
  HRGN dst = CreateRectRgn(0, 0, 0, 0);
  ASSERT_NE(ra, nullptr);
  ASSERT_NE(dst, nullptr);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    HRGN rb = CreateRectRgnIndirect(&c.b);
    ASSERT_NE(rb, nullptr);
    for (int mode = RGN_AND; mode <= RGN_COPY; ++mode) {
      SCOPED_TRACE(mode);
      // The modes run from RGN_AND = 1 to RGN_COPY = 5, so the table index is the mode less one.
      EXPECT_EQ(CombineRgn(dst, ra, rb, mode), c.kind[mode - 1]);
      ExpectBox(dst, c.kind[mode - 1], c.box[mode - 1]);
    }
    DeleteObject(rb);
  }
  // The destination may be a source.
  HRGN self = CreateRectRgn(0, 0, 10, 10);
  HRGN other = CreateRectRgn(5, 0, 15, 10);
  // The shared strip from x 5 to 10 drops out, leaving 0 to 5 and 10 to 15: two pieces in a box 15
  // wide.
  EXPECT_EQ(CombineRgn(self, self, other, RGN_XOR), COMPLEXREGION);
  ExpectBox(self, COMPLEXREGION, RECT{0, 0, 15, 10});
  EXPECT_EQ(CombineRgn(self, self, self, RGN_DIFF), NULLREGION);
  for (HRGN h : {ra, dst, self, other}) EXPECT_TRUE(DeleteObject(h));
}

TEST(GdiRegions, RectanglesOffsetsAndTheirLimits) {
  // Corners in any order; an empty rectangle is the empty region.
  HRGN r = CreateRectRgn(30, 40, 10, 20);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(GetObjectType(r), static_cast<DWORD>(OBJ_REGION));
  ExpectBox(r, SIMPLEREGION, RECT{10, 20, 30, 40});
  HRGN empty = CreateRectRgn(5, 5, 5, 50);
  // The box of an empty region reads as zeros, not as the corners it was created with.
  ExpectBox(empty, NULLREGION, RECT{0, 0, 0, 0});
  EXPECT_EQ(OffsetRgn(r, -10, 5), SIMPLEREGION);
  ExpectBox(r, SIMPLEREGION, RECT{0, 25, 20, 45});
  // NULLREGION is a successful answer here; failure would be ERROR, which is 0.
  EXPECT_EQ(OffsetRgn(empty, 7, 7), NULLREGION);

  // Coordinates of +-2^31 and offsets out of the device range fail and change nothing.
  SetLastError(0);
  EXPECT_EQ(CreateRectRgn(INT_MIN, INT_MIN, INT_MAX, INT_MAX), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  const RECT huge{0, 0, INT_MAX, 10};
  EXPECT_EQ(CreateRectRgnIndirect(&huge), nullptr);
  EXPECT_EQ(CreateRectRgnIndirect(nullptr), nullptr);
  SetLastError(0);
  // The right edge at 20 plus INT_MAX does not fit in a LONG.
  EXPECT_EQ(OffsetRgn(r, INT_MAX, 0), ERROR);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(OffsetRgn(r, 0, INT_MIN), ERROR);
  ExpectBox(r, SIMPLEREGION, RECT{0, 25, 20, 45});

  // Bad modes and dead handles: ERROR, the destination as it was.
  HRGN other = CreateRectRgn(100, 100, 200, 200);
  // 0 and 6 lie just outside the valid modes. As r is also a source, the refusal has to come
  // before the destination is written.
  for (int mode : {0, 6, -1}) {
    SetLastError(0);
    EXPECT_EQ(CombineRgn(r, r, other, mode), ERROR);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  }
  // The variable keeps its value after the deletion and serves as the dead handle in the calls
  // below.
  ASSERT_TRUE(DeleteObject(other));
  SetLastError(0);
  EXPECT_EQ(CombineRgn(r, r, other, RGN_OR), ERROR);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  // A copy ignores the second source, but the first must still be a live region.
  EXPECT_EQ(CombineRgn(r, other, nullptr, RGN_COPY), ERROR);
  ExpectBox(r, SIMPLEREGION, RECT{0, 25, 20, 45});
  EXPECT_EQ(GetRgnBox(other, nullptr), ERROR);
  EXPECT_EQ(OffsetRgn(other, 1, 1), ERROR);
  // RGN_COPY needs no second source.
  EXPECT_EQ(CombineRgn(empty, r, nullptr, RGN_COPY), SIMPLEREGION);
  ExpectBox(empty, SIMPLEREGION, RECT{0, 25, 20, 45});
  // A region handle is no brush, and a brush no region.
  HGDIOBJ brush = GetStockObject(WHITE_BRUSH);
  SetLastError(0);
  EXPECT_EQ(CombineRgn(r, static_cast<HRGN>(brush), r, RGN_OR), ERROR);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_TRUE(DeleteObject(r));
  EXPECT_TRUE(DeleteObject(empty));
  EXPECT_FALSE(DeleteObject(r));
}

}  // namespace
