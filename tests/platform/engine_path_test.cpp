// Engine paths: building figures and enumerating them back record by record.
#include <gtest/gtest.h>

#include <vector>

#include "platform/base/errors.h"
#include "platform/engine/objects.h"
#include "tests/support/ddi_builders.h"

using namespace velq::plat;
using velq::test::EnumeratePath;
using velq::test::PathBuilder;
using velq::test::PathRecord;
using velq::test::PtFx;

namespace {

constexpr FLONG kBegin = PD_BEGINSUBPATH | PD_RESETSTYLE;

TEST(EnginePath, EnumeratesTheFiguresAsBuilt) {
  PathBuilder path;
  // A figure of lines, then a curve, then a line, closed.
  path.MoveTo(PtFx(1, 2)).LinesTo({PtFx(10, 2), PtFx(10, 8)}).BezierTo({170, 140}, {150, 160}, {130, 150});
  path.LineTo({40, 150}).Close();
  // A figure that starts with curves and stays open.
  path.MoveTo({-8, -8}).BezierTo({0, -24}, {16, -24}, {24, -8}).BezierTo({32, 8}, {16, 24}, {0, 24});
  path.Close();
  // A line after a closed figure starts a new figure at the closed figure's first point.
  path.LineTo(PtFx(5, 5));

  const std::vector<PathRecord> expect = {
      {kBegin, {PtFx(1, 2), PtFx(10, 2), PtFx(10, 8)}},
      {PD_BEZIERS, {{170, 140}, {150, 160}, {130, 150}}},
      {PD_ENDSUBPATH | PD_CLOSEFIGURE, {{40, 150}}},
      {kBegin | PD_BEZIERS | PD_ENDSUBPATH | PD_CLOSEFIGURE,
       {{-8, -8}, {0, -24}, {16, -24}, {24, -8}, {32, 8}, {16, 24}, {0, 24}}},
      {kBegin | PD_ENDSUBPATH, {{-8, -8}, PtFx(5, 5)}},
  };
  EXPECT_EQ(EnumeratePath(path.get()), expect);
  // Enumeration starts over and gives the same records.
  EXPECT_EQ(EnumeratePath(path.get()), expect);

  // Four lines and three curves.
  EXPECT_EQ(path.get()->cCurves, 7u);
  EXPECT_EQ(path.get()->fl, PO_BEZIERS);  // some points are not whole device units
  RECTFX bounds{};
  PATHOBJ_vGetBounds(path.get(), &bounds);
  EXPECT_EQ(bounds.xLeft, -8);
  EXPECT_EQ(bounds.yTop, -24);
  EXPECT_EQ(bounds.xRight, 170);
  EXPECT_EQ(bounds.yBottom, 160);
}

TEST(EnginePath, MarksPathsOfWholeUnitsAndAnswersTheLastRecord) {
  PathBuilder path;
  path.Rectangle(RECTL{2, 3, 12, 9});
  EXPECT_EQ(path.get()->fl, PO_ALL_INTEGERS);
  EXPECT_EQ(path.get()->cCurves, 3u);

  PATHOBJ_vEnumStart(path.get());
  PATHDATA pd{};
  EXPECT_FALSE(PATHOBJ_bEnum(path.get(), &pd));  // the only record is also the last
  EXPECT_EQ(pd.count, 4u);
  EXPECT_EQ(pd.flags, kBegin | PD_ENDSUBPATH | PD_CLOSEFIGURE);
  EXPECT_FALSE(PATHOBJ_bEnum(path.get(), &pd));
  EXPECT_EQ(pd.count, 0u);

  PathBuilder empty;
  PATHOBJ_vEnumStart(empty.get());
  EXPECT_FALSE(PATHOBJ_bEnum(empty.get(), &pd));
  EXPECT_EQ(pd.count, 0u);
  RECTFX bounds{1, 1, 1, 1};
  PATHOBJ_vGetBounds(empty.get(), &bounds);
  EXPECT_EQ(bounds.xLeft | bounds.yTop | bounds.xRight | bounds.yBottom, 0);
}

TEST(EnginePath, RefusesSegmentsWithoutAStartAndIncompleteCurves) {
  PATHOBJ* ppo = CreatePathObject();
  ASSERT_NE(ppo, nullptr);
  const POINTFIX pts[3] = {{16, 16}, {32, 16}, {32, 32}};
  SetLastError(0);
  EXPECT_FALSE(PathPolyLineTo(ppo, pts, 1));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_FALSE(PathCloseFigure(ppo));
  EXPECT_TRUE(PathMoveTo(ppo, {0, 0}));
  EXPECT_FALSE(PathPolyBezierTo(ppo, pts, 2));
  EXPECT_FALSE(PathPolyLineTo(ppo, nullptr, 2));
  // Nothing of the refused calls is in the path.
  EXPECT_EQ(EnumeratePath(ppo), (std::vector<PathRecord>{{kBegin | PD_ENDSUBPATH, {{0, 0}}}}));
  EXPECT_EQ(ppo->cCurves, 0u);
  EngDeletePath(ppo);

  PATHDATA pd{};
  EXPECT_FALSE(PathMoveTo(nullptr, {0, 0}));
  EXPECT_FALSE(PATHOBJ_bEnum(nullptr, &pd));
}

}  // namespace
