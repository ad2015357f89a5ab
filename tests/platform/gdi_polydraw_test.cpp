// PolyDraw as the recording graphics DLL sees it: the 28.4 points of each figure, closing on a
// line and on a Bezier, Beziers kept or flattened by the device's caps, inside and outside a path
// bracket, and every malformed array refused without a trace.
#include <gtest/gtest.h>

#include <vector>

#include "platform/gdi/paths.h"
#include "tests/platform/gdimods/draw_fixture.h"

namespace {

using velq::test::DrawTest;

constexpr BYTE M = PT_MOVETO, L = PT_LINETO, B = PT_BEZIERTO, Z = PT_CLOSEFIGURE;

struct Case {
  const char* what;
  std::vector<POINT> pts;  // in sixteenths of a device unit (the window is scaled by 16)
  std::vector<BYTE> kinds;
  const char* path;  // as the recorder reads it; "" for no drawing
};

const std::vector<Case>& ValidCases() {
  static const std::vector<Case> cases = {
      {"lines from the current position", {{160, 0}, {160, 168}}, {L, L}, "{M 5,5 L 10,0 10,10.5}"},
      {"a figure closed on a line", {{0, 0}, {128, 0}, {128, 136}}, {M, L, L | Z}, "{M 0,0 L 8,0 8,8.5 Z}"},
      {"a figure closed on a Bezier", {{0, 0}, {16, 32}, {48, 64}, {80, 97}}, {M, B, B, B | Z},
       "{M 0,0 C 1,2 3,4 5,6.0625 Z}"},
      {"lines and a Bezier in one figure", {{0, 0}, {64, 0}, {80, 16}, {96, 32}, {112, 48}, {144, 144}},
       {M, L, B, B, B, L}, "{M 0,0 L 4,0 C 5,1 6,2 7,3 L 9,9}"},
      {"two figures", {{0, 0}, {80, 0}, {80, 80}, {160, 160}, {320, 160}}, {M, L, L | Z, M, L},
       "{M 0,0 L 5,0 5,5 Z M 10,10 L 20,10}"},
      {"a line after a closed figure starts at the last point", {{0, 0}, {64, 0}, {64, 64}}, {M, L | Z, L},
       "{M 0,0 L 4,0 Z M 4,0 L 4,4}"},
      {"a move after a move replaces it", {{0, 0}, {32, 32}, {64, 32}}, {M, M, L}, "{M 2,2 L 4,2}"},
      {"moves alone draw nothing", {{48, 48}}, {M}, ""},
  };
  return cases;
}

// The window scaled by 16, the current position at (5, 5) device units.
void Sixteenths(HDC hdc) {
  ASSERT_TRUE(SetMapMode(hdc, MM_ANISOTROPIC));
  ASSERT_TRUE(SetWindowExtEx(hdc, 16, 16, nullptr));
  ASSERT_TRUE(SetViewportExtEx(hdc, 1, 1, nullptr));
  ASSERT_TRUE(MoveToEx(hdc, 80, 80, nullptr));
}

TEST_F(DrawTest, PolyDrawOutsideABracketStrokesItsFigures) {
  HDC hdc = Open();
  ASSERT_NE(hdc, nullptr);
  for (const Case& c : ValidCases()) {
    SCOPED_TRACE(c.what);
    Sixteenths(hdc);
    ClearTrace();
    ASSERT_TRUE(PolyDraw(hdc, c.pts.data(), c.kinds.data(), static_cast<int>(c.pts.size())));
    const auto draws = Draws();
    if (!*c.path) {
      EXPECT_TRUE(draws.empty());
    } else {
      ASSERT_EQ(draws.size(), 1u);
      EXPECT_EQ(Call(draws[0]), "StrokePath");
      EXPECT_EQ(Field(draws[0], "path"), c.path);
    }
    POINT cp;
    ASSERT_TRUE(GetCurrentPositionEx(hdc, &cp));
    EXPECT_EQ(cp.x, c.pts.back().x);
    EXPECT_EQ(cp.y, c.pts.back().y);
  }
}

TEST_F(DrawTest, PolyDrawInsideABracketAddsToThePath) {
  HDC hdc = Open();
  ASSERT_NE(hdc, nullptr);
  for (const Case& c : ValidCases()) {
    SCOPED_TRACE(c.what);
    Sixteenths(hdc);
    ASSERT_TRUE(BeginPath(hdc));
    ASSERT_TRUE(MoveToEx(hdc, 80, 80, nullptr));
    ClearTrace();
    ASSERT_TRUE(PolyDraw(hdc, c.pts.data(), c.kinds.data(), static_cast<int>(c.pts.size())));
    EXPECT_TRUE(Draws().empty());
    ASSERT_TRUE(EndPath(hdc));
    ASSERT_TRUE(StrokePath(hdc));
    const auto draws = Draws();
    if (!*c.path) {
      EXPECT_TRUE(draws.empty());
    } else {
      ASSERT_EQ(draws.size(), 1u);
      EXPECT_EQ(Field(draws[0], "path"), c.path);
    }
  }
}

// Without GCAPS_BEZIERS the curve arrives as lines that end on the curve's end point.
TEST_F(DrawTest, PolyDrawBeziersAreFlattenedForADeviceWithoutThem) {
  Script("drv.gcaps=0x211E");
  HDC hdc = Open();
  ASSERT_NE(hdc, nullptr);
  const POINT pts[4] = {{0, 0}, {0, 1600}, {1600, 1600}, {1600, 0}};
  const BYTE kinds[4] = {M, B, B, B | Z};
  Sixteenths(hdc);
  ClearTrace();
  ASSERT_TRUE(PolyDraw(hdc, pts, kinds, 4));
  ASSERT_EQ(Draws().size(), 1u);
  const std::string path = Field(Draws()[0], "path");
  EXPECT_EQ(path.find(" C "), std::string::npos) << path;
  EXPECT_EQ(path.rfind("{M 0,0 L ", 0), 0u) << path;
  EXPECT_NE(path.find(" 100,0 Z}"), std::string::npos) << path;
  EXPECT_GT(std::count(path.begin(), path.end(), ','), 8) << path;
}

// A malformed array fails with ERROR_INVALID_PARAMETER, draws nothing, adds nothing to the path
// and leaves the current position.
TEST_F(DrawTest, MalformedPolyDrawArraysAreRefused) {
  HDC hdc = Open();
  ASSERT_NE(hdc, nullptr);
  const struct {
    const char* what;
    std::vector<BYTE> kinds;
  } cases[] = {
      {"two Bezier points", {M, B, B}},
      {"four Bezier points", {M, B, B, B, B}},
      {"a Bezier run broken by a line", {M, B, L, B}},
      {"closing on a Bezier's first point", {M, B | Z, B, B}},
      {"closing on a Bezier's second point", {M, B, B | Z, B}},
      {"a closing move", {M | Z, L}},
      {"kind 0", {M, 0}},
      {"kind 8", {M, L, 8}},
      {"kind 0x12", {M, 0x12}},
      {"a lone close", {M, Z}},
  };
  const std::vector<POINT> pts(8, POINT{32, 48});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (bool bracket : {false, true}) {
      SCOPED_TRACE(bracket ? "inside a bracket" : "outside");
      ASSERT_TRUE(MoveToEx(hdc, 7, 9, nullptr));
      if (bracket) {
        ASSERT_TRUE(BeginPath(hdc));
        ASSERT_TRUE(LineTo(hdc, 20, 9));
      }
      ClearTrace();
      SetLastError(0);
      EXPECT_FALSE(PolyDraw(hdc, pts.data(), c.kinds.data(), static_cast<int>(c.kinds.size())));
      EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
      EXPECT_TRUE(Draws().empty());
      POINT cp;
      ASSERT_TRUE(GetCurrentPositionEx(hdc, &cp));
      EXPECT_EQ(cp.x, bracket ? 20 : 7);
      if (bracket) {
        ASSERT_TRUE(EndPath(hdc));
        ASSERT_TRUE(StrokePath(hdc));
        ASSERT_EQ(Draws().size(), 1u);
        EXPECT_EQ(Field(Draws()[0], "path"), "{M 7,9 L 20,9}");
      }
    }
  }
  // Counts: negative, beyond the cap (refused before the arrays are read), arrays missing.
  const BYTE kinds[2] = {M, L};
  ClearTrace();
  SetLastError(0);
  EXPECT_FALSE(PolyDraw(hdc, pts.data(), kinds, -1));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_FALSE(PolyDraw(hdc, pts.data(), kinds, 1000000));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_FALSE(PolyDraw(hdc, nullptr, kinds, 2));
  EXPECT_FALSE(PolyDraw(hdc, pts.data(), nullptr, 2));
  EXPECT_TRUE(Draws().empty());
}

}  // namespace
