// Engine transforms: the float matrix and its complexity, and points mapped in each mode.
#include <gtest/gtest.h>

#include <vector>

#include "platform/base/errors.h"
#include "platform/engine/objects.h"
#include "tests/support/ddi_builders.h"

using namespace velq::plat;
using velq::test::XformBuilder;

namespace {

// Checks how the engine classifies a transform and how it maps arrays of points forward, forward
// to 28.4 and backward. Transforms come from XformBuilder; Apply runs the mapping into a prefilled
// buffer and Same compares the result with points worked out by hand. The failure cases use marker
// values in the output to show that a call either writes every point or none.
TEST(EngineXform, ReportsTheMatrixAndItsComplexity) {
  struct Case {
    XFORML m;
    // The class is the simplest one that covers the whole matrix: an offset beside a scale still
    // counts as GX_SCALE, a mirrored axis is a scale by -1, and a quarter turn is GX_GENERAL
    // although it keeps the axes aligned.
    ULONG complexity;
  } cases[] = {
      {{1, 0, 0, 1, 0, 0}, GX_IDENTITY},  {{1, 0, 0, 1, 0.5f, 0}, GX_OFFSET}, {{1, 0, 0, 1, 0, -3}, GX_OFFSET},
      {{2, 0, 0, 1, 0, 0}, GX_SCALE},     {{1, 0, 0, -1, 7, 9}, GX_SCALE},    {{1, 0.25f, 0, 1, 0, 0}, GX_GENERAL},
      {{0, 1, -1, 0, 0, 0}, GX_GENERAL},
  };
  for (const Case& c : cases) {
    XformBuilder xf(c.m);
    FLOATOBJ_XFORM out{};
    EXPECT_EQ(XFORMOBJ_iGetFloatObjXform(xf.get(), &out), c.complexity);
    // Compared for exact equality, since the elements should come back unchanged and not
    // recomputed.
    EXPECT_EQ(out.eM11, c.m.eM11);
    EXPECT_EQ(out.eM12, c.m.eM12);
    EXPECT_EQ(out.eM21, c.m.eM21);
    EXPECT_EQ(out.eM22, c.m.eM22);
    EXPECT_EQ(out.eDx, c.m.eDx);
    EXPECT_EQ(out.eDy, c.m.eDy);
  }
  XformBuilder id = XformBuilder::Identity();
  EXPECT_EQ(XFORMOBJ_iGetFloatObjXform(id.get(), nullptr), DDI_ERROR);
  FLOATOBJ_XFORM out{};
  EXPECT_EQ(XFORMOBJ_iGetFloatObjXform(nullptr, &out), DDI_ERROR);
}

// x' = 2x - y + 10.25, y' = 0.5x + 3y - 4 (determinant 6.5).
const XFORML kGeneral{2.0f, 0.5f, -1.0f, 3.0f, 10.25f, -4.0f};

std::vector<POINTL> Apply(XFORMOBJ* pxo, ULONG mode, std::vector<POINTL> pts) {
  // The fill value lies far from all expected results, so a point the call failed to write is
  // noticed.
  std::vector<POINTL> out(pts.size(), POINTL{-999, -999});
  EXPECT_TRUE(XFORMOBJ_bApplyXform(pxo, mode, static_cast<ULONG>(pts.size()), pts.data(), out.data()));
  return out;
}

bool Same(const std::vector<POINTL>& a, const std::vector<POINTL>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i].x != b[i].x || a[i].y != b[i].y) return false;
  return true;
}

TEST(EngineXform, MapsPointsInEachModeRoundingHalvesUpward) {
  XformBuilder xf(kGeneral);
  const std::vector<POINTL> in = {{0, 0}, {3, 4}, {-7, 2}, {1, 1}};
  // (0,0) -> (10.25, -4); (3,4) -> (12.25, 9.5); (-7,2) -> (-5.75, -1.5); (1,1) -> (11.25, -0.5).
  EXPECT_TRUE(Same(Apply(xf.get(), XF_LTOL, in), {{10, -4}, {12, 10}, {-6, -1}, {11, 0}}));
  // The same images times 16: 10.25 becomes 164 and -5.75 becomes -92. All of them are whole in
  // 28.4, so no rounding takes place here, whereas in whole pixels 9.5 goes to 10, -1.5 to -1 and
  // -0.5 to 0.
  EXPECT_TRUE(Same(Apply(xf.get(), XF_LTOFX, in), {{164, -64}, {196, 152}, {-92, -24}, {180, -8}}));
  // (20,7): x = (3 * 9.75 + 11) / 6.5 = 6.19, y = (2 * 11 - 0.5 * 9.75) / 6.5 = 2.63;
  // (19,8) lies next to (19.25, 8), the image of (6,3); (10,-4) is the image of (-0.115, 0.019).
  EXPECT_TRUE(Same(Apply(xf.get(), XF_INV_LTOL, {{20, 7}, {19, 8}, {10, -4}}), {{6, 3}, {6, 3}, {0, 0}}));

  // The font case: a transform that scales by 1/16 maps 28.4 values back to whole units.
  XformBuilder font = XformBuilder::Scale(1.0f / 16, -1.0f / 16);
  // The inverse multiplies by 16 and flips y, so 48 becomes -768. Powers of two keep this exact.
  EXPECT_TRUE(Same(Apply(font.get(), XF_INV_LTOL, {{32, 48}, {-8, 0}}), {{512, -768}, {-128, 0}}));
}

TEST(EngineXform, MapsInPlaceAndFailsWithoutTouchingTheOutput) {
  XformBuilder xf(kGeneral);
  std::vector<POINTL> pts = {{3, 4}, {1, 1}};
  // Input and output are the same array, so both coordinates must be computed before either is
  // stored. With x already replaced by 12, the first y would come out as 0.5 * 12 + 3 * 4 - 4 = 14
  // instead of 10.
  ASSERT_TRUE(XFORMOBJ_bApplyXform(xf.get(), XF_LTOL, 2, pts.data(), pts.data()));
  EXPECT_TRUE(Same(pts, {{12, 10}, {11, 0}}));

  // The determinant is 1 * 4 - 2 * 2 = 0, so there is no inverse to map with.
  XformBuilder singular(XFORML{1, 2, 2, 4, 0, 0});
  std::vector<POINTL> out = {{-1, -1}};
  POINTL p{5, 5};
  SetLastError(0);
  EXPECT_FALSE(XFORMOBJ_bApplyXform(singular.get(), XF_INV_LTOL, 1, &p, out.data()));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_TRUE(Same(out, {{-1, -1}}));

  // A result outside 32 bits fails the whole call: the first point is not written either.
  XformBuilder big = XformBuilder::Scale(1e6f, 1e6f);
  // The first point maps to 1000000, which fits; the second to 1e12, which does not. Results
  // therefore have to be checked for all points before any is stored.
  std::vector<POINTL> two = {{1, 1}, {1000000, 1}};
  std::vector<POINTL> res = {{-1, -1}, {-1, -1}};
  EXPECT_FALSE(XFORMOBJ_bApplyXform(big.get(), XF_LTOL, 2, two.data(), res.data()));
  EXPECT_TRUE(Same(res, {{-1, -1}, {-1, -1}}));

  // With a count of zero the pointers are not needed and the call succeeds; with one point a null
  // input fails.
  EXPECT_TRUE(XFORMOBJ_bApplyXform(xf.get(), XF_LTOL, 0, nullptr, nullptr));
  EXPECT_FALSE(XFORMOBJ_bApplyXform(xf.get(), XF_LTOL, 1, nullptr, out.data()));
  EXPECT_FALSE(XFORMOBJ_bApplyXform(xf.get(), 3, 1, &p, out.data()));  // a mode the engine lacks
}

}  // namespace
