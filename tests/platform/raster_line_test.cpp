// Lines: cosmetic lines without their last pixel, styled at their style period and alternate,
// clipped; geometric 20-pixel lines with each cap and join.
#include <gtest/gtest.h>

#include <set>
#include <utility>

#include "tests/platform/raster_fixtures.h"
#include "tests/support/ddi_builders.h"

namespace {

using namespace velq::plat::raster;
using velq::test::MakeBitmap;
using velq::test::PathBuilder;
using velq::test::PtFx;

std::set<std::pair<LONG, LONG>> SetPixels(const Bitmap& bm) {
  std::set<std::pair<LONG, LONG>> out;
  for (LONG y = 0; y < bm.height(); ++y)
    for (LONG x = 0; x < bm.width(); ++x)
      if (bm.GetPixel(x, y)) out.insert({x, y});
  return out;
}

TEST(RasterLine, CosmeticLinesExcludeTheirLastPixel) {
  struct Case {
    LONG x0, y0, x1, y1;
  };
  for (const Case& c : {Case{2, 2, 10, 2}, Case{5, 5, 5, 1}, Case{0, 0, 6, 3}, Case{12, 9, 3, 1}, Case{4, 4, 4, 4}}) {
    auto bm = MakeBitmap(16, 12, BMF_8BPP);
    ASSERT_TRUE(CosmeticLine(bm->view(), c.x0, c.y0, c.x1, c.y1, nullptr, 1, R2_COPYPEN, nullptr));
    const auto px = SetPixels(*bm);
    const LONG n = std::max(std::abs(c.x1 - c.x0), std::abs(c.y1 - c.y0));
    EXPECT_EQ(static_cast<LONG>(px.size()), n);
    EXPECT_EQ(px.count({c.x1, c.y1}), 0u);
    if (n) {
      EXPECT_EQ(px.count({c.x0, c.y0}), 1u);
    }
    // Connected: one pixel per step along the major axis, each next to the previous.
    for (const auto& p : px) {
      if (p == std::make_pair(c.x0, c.y0)) continue;
      bool touches = false;
      for (const auto& q : px) touches |= q != p && std::abs(q.first - p.first) <= 1 && std::abs(q.second - p.second) <= 1;
      EXPECT_TRUE(touches) << p.first << "," << p.second;
    }
  }
}

TEST(RasterLine, ADottedLineRepeatsAtItsStylePeriod) {
  const ULONG dots[] = {3, 2};  // 3 on, 2 off in style units
  struct Case {
    ULONG xStep, yStep, den;
    bool vertical;
    LONG on, off;
  };
  // One unit a pixel; half a unit a pixel; and a vertical line through the y step.
  for (const Case& c : {Case{4, 4, 4, false, 3, 2}, Case{2, 4, 4, false, 6, 4}, Case{4, 1, 2, true, 6, 4}}) {
    auto bm = MakeBitmap(64, 64, BMF_8BPP);
    LineStyle st;
    st.entries = dots;
    st.count = 2;
    st.xStep = c.xStep;
    st.yStep = c.yStep;
    st.den = c.den;
    const LONG len = 60;
    ASSERT_TRUE(CosmeticLine(bm->view(), 0, 0, c.vertical ? 0 : len, c.vertical ? len : 0, nullptr, 1, R2_COPYPEN, &st));
    for (LONG i = 0; i < len; ++i) {
      const ULONG want = (i % (c.on + c.off)) < c.on ? 1u : 0u;
      ASSERT_EQ(c.vertical ? bm->GetPixel(0, i) : bm->GetPixel(i, 0), want) << i;
    }
    // The position carries on into the next line of the figure.
    EXPECT_EQ(st.position, static_cast<uint64_t>(len) * (c.vertical ? c.yStep : c.xStep));
  }
  // A style that starts with a gap, continued across two lines.
  auto bm = MakeBitmap(30, 4, BMF_8BPP);
  LineStyle st;
  st.entries = dots;
  st.count = 2;
  st.startGap = true;
  ASSERT_TRUE(CosmeticLine(bm->view(), 0, 1, 7, 1, nullptr, 1, R2_COPYPEN, &st));
  ASSERT_TRUE(CosmeticLine(bm->view(), 7, 1, 20, 1, nullptr, 1, R2_COPYPEN, &st));
  for (LONG x = 0; x < 20; ++x) EXPECT_EQ(bm->GetPixel(x, 1), (x % 5) < 3 ? 0u : 1u) << x;
  // Alternate lines set every other pixel.
  auto alt = MakeBitmap(30, 4, BMF_8BPP);
  LineStyle a;
  a.alternate = true;
  ASSERT_TRUE(CosmeticLine(alt->view(), 0, 2, 25, 2, nullptr, 1, R2_COPYPEN, &a));
  for (LONG x = 0; x < 25; ++x) EXPECT_EQ(alt->GetPixel(x, 2), x % 2 == 0 ? 1u : 0u) << x;
}

TEST(RasterLine, CosmeticLinesObeyTheClipAndTheRop2) {
  auto bm = MakeBitmap(20, 20, BMF_8BPP);
  for (LONG x = 0; x < 20; ++x) bm->SetPixel(x, 5, 0x0F);
  velq::plat::Region clip;
  const RECTL rects[] = {{0, 0, 5, 20}, {10, 0, 15, 20}};
  ASSERT_TRUE(clip.SetRects(rects, 2));
  ASSERT_TRUE(CosmeticLine(bm->view(), 0, 5, 20, 5, &clip, 0xFF, R2_XORPEN, nullptr));
  for (LONG x = 0; x < 20; ++x) EXPECT_EQ(bm->GetPixel(x, 5), ((x < 5) || (x >= 10 && x < 15)) ? 0xF0u : 0x0Fu) << x;
}

LINEATTRS Geometric(ULONG cap, ULONG join) {
  LINEATTRS la{};
  la.fl = LA_GEOMETRIC;
  la.iEndCap = cap;
  la.iJoin = join;
  la.elWidth.e = 6.0f;
  la.eMiterLimit = 10.0f;
  return la;
}

TEST(RasterLine, GeometricLinesWithEachCap) {
  // A 20-pixel horizontal line 6 pixels wide from (10, 20) to (30, 20).
  struct Case {
    ULONG cap;
    LONG left, right;                 // the columns of the middle row
    bool corner;                      // (32, 17) beyond the end's corner
  };
  for (const Case& c : {Case{ENDCAP_BUTT, 10, 30, false}, Case{ENDCAP_SQUARE, 7, 33, true}, Case{ENDCAP_ROUND, 7, 33, false}}) {
    auto bm = MakeBitmap(40, 40, BMF_8BPP);
    PathBuilder path;
    path.MoveTo(PtFx(10, 20)).LineTo(PtFx(30, 20));
    const LINEATTRS la = Geometric(c.cap, JOIN_ROUND);
    ASSERT_TRUE(StrokePath(bm->view(), path.get(), &la, nullptr, Brush::Solid(1), 0xF0));
    for (LONG x = 0; x < 40; ++x) EXPECT_EQ(bm->GetPixel(x, 20), (x >= c.left && x < c.right) ? 1u : 0u) << c.cap << " x " << x;
    for (LONG y = 0; y < 40; ++y) EXPECT_EQ(bm->GetPixel(20, y), (y >= 17 && y < 23) ? 1u : 0u) << c.cap << " y " << y;
    EXPECT_EQ(bm->GetPixel(32, 17), c.corner ? 1u : 0u) << c.cap;
  }
}

TEST(RasterLine, GeometricLinesWithEachJoin) {
  // Two 20-pixel lines 6 wide turning at (30, 10): the outer corner is at (33, 7).
  struct Case {
    ULONG join;
    bool corner, near;  // pixel (32, 7) at the miter's tip; pixel (32, 8) inside a round join
  };
  for (const Case& c : {Case{JOIN_MITER, true, true}, Case{JOIN_BEVEL, false, false}, Case{JOIN_ROUND, false, true}}) {
    auto bm = MakeBitmap(40, 40, BMF_8BPP);
    PathBuilder path;
    path.MoveTo(PtFx(10, 10)).LinesTo({PtFx(30, 10), PtFx(30, 30)});
    const LINEATTRS la = Geometric(ENDCAP_BUTT, c.join);
    ASSERT_TRUE(StrokePath(bm->view(), path.get(), &la, nullptr, Brush::Solid(1), 0xF0));
    EXPECT_EQ(bm->GetPixel(32, 7), c.corner ? 1u : 0u) << c.join;
    EXPECT_EQ(bm->GetPixel(32, 8), c.near ? 1u : 0u) << c.join;
    EXPECT_EQ(bm->GetPixel(31, 9), 1u) << c.join;  // inside every join
    EXPECT_EQ(bm->GetPixel(20, 10), 1u);
    EXPECT_EQ(bm->GetPixel(30, 20), 1u);
    EXPECT_EQ(bm->GetPixel(20, 14), 0u);
  }
}

}  // namespace
