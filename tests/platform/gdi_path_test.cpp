// The path bracket and the path calls as the recording graphics DLL sees them: figures in device
// points, the hook each call reaches, the fill rule, the path consumed, the empty path, and
// PatBlt drawing at once inside an open bracket.
#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "platform/gdi/paths.h"
#include "tests/platform/gdimods/draw_fixture.h"

namespace {

using velq::test::DrawTest;

// The drawing calls of a bracket, and what each path call hands the device.
TEST_F(DrawTest, PathCallsHandTheBracketsFiguresToTheDevice) {
  HDC hdc = Open();
  ASSERT_NE(hdc, nullptr);
  HBRUSH green = CreateSolidBrush(0x00FF00);
  SelectObject(hdc, green);
  const POINT open3[3] = {{10, 10}, {40, 10}, {40, 30}};
  const POINT bez[4] = {{0, 0}, {10, 0}, {20, 10}, {20, 20}};
  struct Case {
    const char* what;
    void (*draw)(HDC, const POINT*, const POINT*);
    BOOL (*call)(HDC);
    const char* hook;
    const char* path;
  } cases[] = {
      {"a closed rectangle, filled", [](HDC h, const POINT*, const POINT*) { Rectangle(h, 10, 20, 50, 60); }, FillPath,
       "FillPath", "{M 10,20 L 50,20 50,60 10,60 Z}"},
      {"an open polyline, stroked", [](HDC h, const POINT* p, const POINT*) { Polyline(h, p, 3); }, StrokePath,
       "StrokePath", "{M 10,10 L 40,10 40,30}"},
      {"an open polyline, filled: closed", [](HDC h, const POINT* p, const POINT*) { Polyline(h, p, 3); }, FillPath,
       "FillPath", "{M 10,10 L 40,10 40,30 Z}"},
      {"two figures closed by CloseFigure",
       [](HDC h, const POINT*, const POINT*) {
         MoveToEx(h, 0, 0, nullptr);
         LineTo(h, 10, 0);
         LineTo(h, 10, 10);
         CloseFigure(h);
         MoveToEx(h, 20, 20, nullptr);
         LineTo(h, 30, 20);
         LineTo(h, 30, 30);
         CloseFigure(h);
       },
       StrokePath, "StrokePath", "{M 0,0 L 10,0 10,10 Z M 20,20 L 30,20 30,30 Z}"},
      {"lines and curves continuing from the current position",
       [](HDC h, const POINT*, const POINT* b) {
         PolyBezier(h, b, 4);  // a figure of its own: the current position stays
         MoveToEx(h, 20, 20, nullptr);
         PolylineTo(h, b + 1, 1);
         PolyBezierTo(h, b + 1, 3);
         LineTo(h, 5, 5);
       },
       StrokePath, "StrokePath", "{M 0,0 C 10,0 20,10 20,20 M 20,20 L 10,0 C 10,0 20,10 20,20 L 5,5}"},
      {"a polygon and an ellipse, stroked and filled",
       [](HDC h, const POINT* p, const POINT*) {
         Polygon(h, p, 3);
         Ellipse(h, 0, 0, 32, 16);
       },
       StrokeAndFillPath, "StrokeAndFillPath",
       "{M 10,10 L 40,10 40,30 Z M 32,8 C 32,12.4375 24.8125,16 16,16 7.1875,16 0,12.4375 0,8 0,3.5625 7.1875,0 16,0 "
       "24.8125,0 32,3.5625 32,8 Z}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(BeginPath(hdc));
    ClearTrace();
    c.draw(hdc, open3, bez);
    EXPECT_TRUE(Draws().empty());  // nothing drawn inside the bracket
    ASSERT_TRUE(EndPath(hdc));
    ASSERT_TRUE(c.call(hdc));
    const auto draws = Draws();
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(Call(draws[0]), c.hook);
    EXPECT_EQ(Field(draws[0], "path"), c.path);
    // The path is consumed.
    SetLastError(0);
    EXPECT_FALSE(c.call(hdc));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  }
  SelectObject(hdc, GetStockObject(WHITE_BRUSH));
  DeleteObject(green);
}

TEST_F(DrawTest, FillPathUsesTheFillRuleOfTheDc) {
  HDC hdc = Open();
  ASSERT_NE(hdc, nullptr);
  for (int mode : {ALTERNATE, WINDING}) {
    SetPolyFillMode(hdc, mode);
    ASSERT_TRUE(BeginPath(hdc));
    ASSERT_TRUE(Rectangle(hdc, 0, 0, 40, 40));
    ASSERT_TRUE(Rectangle(hdc, 10, 10, 30, 30));
    ASSERT_TRUE(EndPath(hdc));
    ClearTrace();
    ASSERT_TRUE(FillPath(hdc));
    ASSERT_EQ(Draws().size(), 1u);
    EXPECT_EQ(Field(Draws()[0], "fill"), mode == WINDING ? "winding" : "alternate");
    EXPECT_EQ(Field(Draws()[0], "brush"), "solid:FFFFFF");
    EXPECT_EQ(Field(Draws()[0], "clip"), "T(0,0,41,41)");
  }
}

// The player fills after drawing a rectangle with PatBlt inside an open bracket: the PatBlt is
// drawn at once, the path keeps only its own figures, and the empty fill succeeds without a call.
TEST_F(DrawTest, PatBltInsideABracketDrawsAtOnceAndAnEmptyPathDrawsNothing) {
  HDC hdc = Open();
  ASSERT_NE(hdc, nullptr);
  ASSERT_TRUE(BeginPath(hdc));
  ClearTrace();
  ASSERT_TRUE(PatBlt(hdc, 10, 20, 30, 40, PATCOPY));
  auto draws = Draws();
  ASSERT_EQ(draws.size(), 1u);
  EXPECT_EQ(Call(draws[0]), "BitBlt");
  EXPECT_EQ(Field(draws[0], "trg"), "10,20,40,60");
  ASSERT_TRUE(EndPath(hdc));
  ClearTrace();
  EXPECT_TRUE(FillPath(hdc));
  EXPECT_TRUE(Draws().empty());
  // A bracket with moves only is empty too; then the path is gone.
  ASSERT_TRUE(BeginPath(hdc));
  ASSERT_TRUE(MoveToEx(hdc, 3, 3, nullptr));
  ASSERT_TRUE(EndPath(hdc));
  EXPECT_TRUE(StrokeAndFillPath(hdc));
  EXPECT_TRUE(Draws().empty());
  EXPECT_FALSE(FillPath(hdc));
  // A figure before and after the PatBlt: both in the path, the blit not.
  ASSERT_TRUE(BeginPath(hdc));
  ASSERT_TRUE(Rectangle(hdc, 0, 0, 5, 5));
  ASSERT_TRUE(PatBlt(hdc, 100, 100, 5, 5, PATCOPY));
  ASSERT_TRUE(Rectangle(hdc, 8, 8, 9, 9));
  ASSERT_TRUE(EndPath(hdc));
  ClearTrace();
  ASSERT_TRUE(FillPath(hdc));
  ASSERT_EQ(Draws().size(), 1u);
  EXPECT_EQ(Field(Draws()[0], "path"), "{M 0,0 L 5,0 5,5 0,5 Z M 8,8 L 9,8 9,9 8,9 Z}");
}

// The bracket's own rules: calls out of order, AbortPath, a new BeginPath dropping the old path.
TEST_F(DrawTest, TheBracketRefusesCallsOutOfOrder) {
  HDC hdc = Open();
  ASSERT_NE(hdc, nullptr);
  for (auto call : {EndPath, CloseFigure, StrokePath, FillPath, StrokeAndFillPath}) {
    SetLastError(0);
    EXPECT_FALSE(call(hdc));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  }
  ASSERT_TRUE(BeginPath(hdc));
  EXPECT_FALSE(CloseFigure(hdc));  // nothing to close
  ASSERT_TRUE(Rectangle(hdc, 0, 0, 5, 5));
  EXPECT_FALSE(StrokePath(hdc));  // still open
  ASSERT_TRUE(AbortPath(hdc));
  EXPECT_FALSE(EndPath(hdc));
  ASSERT_TRUE(BeginPath(hdc));
  ASSERT_TRUE(Rectangle(hdc, 0, 0, 5, 5));
  ASSERT_TRUE(BeginPath(hdc));
  ASSERT_TRUE(LineTo(hdc, 7, 7));
  ASSERT_TRUE(EndPath(hdc));
  ClearTrace();
  ASSERT_TRUE(StrokePath(hdc));
  ASSERT_EQ(Draws().size(), 1u);
  EXPECT_EQ(Field(Draws()[0], "path"), "{M 0,0 L 7,7}");
  // An information context has no paths.
  HDC ic = CreateICW(u"winspool", u"Plotter", nullptr, nullptr);
  ASSERT_NE(ic, nullptr);
  EXPECT_FALSE(BeginPath(ic));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_FUNCTION);
  DeleteDC(ic);
}

// The points of one call and of one path are capped; a refused call leaves the path as it was.
TEST_F(DrawTest, PathPointsAreCappedPerCallAndPerPath) {
  HDC hdc = Open();
  ASSERT_NE(hdc, nullptr);
  std::vector<POINT> million(1000000);
  for (size_t i = 0; i < million.size(); ++i)
    million[i] = POINT{static_cast<LONG>(i % 1000), static_cast<LONG>(i / 1000)};
  ASSERT_TRUE(BeginPath(hdc));
  ASSERT_TRUE(Polyline(hdc, million.data(), 2));
  SetLastError(0);
  EXPECT_FALSE(Polyline(hdc, million.data(), 1000000));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  // Four calls of the largest size overflow the path on the fourth.
  const int most = 0x40000;
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(Polyline(hdc, million.data(), most)) << i;
  SetLastError(0);
  EXPECT_FALSE(Polyline(hdc, million.data(), most));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  ASSERT_TRUE(LineTo(hdc, INT_MAX / 2, 0) == FALSE);  // out of the device range: refused as well
  ASSERT_TRUE(EndPath(hdc));
  // The path is whole: its first figure, then the next (the trace line is cut short).
  ClearTrace();
  ASSERT_TRUE(StrokePath(hdc));
  ASSERT_EQ(Draws().size(), 1u);
  EXPECT_EQ(Draws()[0].find("path={M 0,0 L 1,0 M 0,0 L 1,0 2,0 3,0 "), Draws()[0].find("path="))
      << Draws()[0].substr(0, 200);
  // Outside a bracket the call cap holds too.
  ClearTrace();
  EXPECT_FALSE(Polyline(hdc, million.data(), 1000000));
  EXPECT_TRUE(Draws().empty());
}

}  // namespace
