// The DC's clip as the recording graphics DLL sees it in each drawing call's clip object: none
// (DC_TRIVIAL), one rectangle that cuts the drawing (DC_RECT), two (DC_COMPLEX with its
// rectangles), a drawing inside the clip (DC_TRIVIAL), and a page clip narrowed by a clip path as
// the journal player does it; the five modes; the clip across SaveDC, RestoreDC and ResetDCW.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "platform/gdi/paths.h"
#include "platform/gdi/regions.h"
#include "tests/platform/gdimods/draw_fixture.h"

namespace {

using velq::test::DrawTest;


class ClipTest : public DrawTest {
 protected:
  std::string RectClip(int l, int t, int r, int b) {
    ClearTrace();
    if (!Rectangle(hdc_, l, t, r, b)) return "failed";
    const auto draws = Draws();
    return draws.size() == 1 ? Field(draws[0], "clip") : "calls:" + std::to_string(draws.size());
  }
  int Select(int l, int t, int r, int b, int mode = RGN_COPY) {
    HRGN h = CreateRectRgn(l, t, r, b);
    const int kind = ExtSelectClipRgn(hdc_, h, mode);
    DeleteObject(h);
    return kind;
  }
  RECT Box(int* kind = nullptr) {
    RECT r{-1, -1, -1, -1};
    const int k = GetClipBox(hdc_, &r);
    if (kind) *kind = k;
    return r;
  }
  static std::string Text(const RECT& r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom);
  }
};

TEST_F(ClipTest, DrawingCallsGetTheClipOfTheDcForTheirExtent) {
  ASSERT_NE(Open(), nullptr);
  // No clip: trivial inside the surface, the surface as one rectangle across its edge.
  EXPECT_EQ(RectClip(10, 10, 50, 50), "T(10,10,51,51)");
  EXPECT_EQ(RectClip(4790, 10, 4850, 50), "R(4790,10,4800,51)");
  // One rectangle that cuts the drawing, and a drawing inside it.
  EXPECT_EQ(Select(0, 0, 100, 100), SIMPLEREGION);
  EXPECT_EQ(RectClip(50, 50, 150, 150), "R(50,50,100,100)");
  EXPECT_EQ(RectClip(10, 10, 50, 50), "T(10,10,51,51)");
  // Nothing visible: no call at all.
  EXPECT_EQ(RectClip(200, 200, 300, 300), "calls:0");
  // Two rectangles: the region's rectangles and its outline.
  EXPECT_EQ(Select(200, 0, 300, 100, RGN_OR), COMPLEXREGION);
  const std::string two = RectClip(50, 20, 250, 80);
  EXPECT_EQ(two.substr(0, two.find('{')), "C(50,20,251,81)[0,0,100,100 200,0,300,100]");
  EXPECT_EQ(two.substr(two.find('{')), "{M 0,0 L 100,0 100,100 0,100 Z M 200,0 L 300,0 300,100 200,100 Z}");
  // Inside one of the two: trivial.
  EXPECT_EQ(RectClip(210, 10, 290, 90), "T(210,10,291,91)");
  // A blit is cut to what it can touch.
  ClearTrace();
  ASSERT_TRUE(PatBlt(hdc_, 90, 10, 20, 20, PATCOPY));
  ASSERT_EQ(Draws().size(), 1u);
  EXPECT_EQ(Field(Draws()[0], "trg"), "90,10,100,30");
  EXPECT_EQ(Field(Draws()[0], "clip"), "R(90,10,100,30)");
  // NULL removes the clip.
  EXPECT_EQ(SelectClipRgn(hdc_, nullptr), SIMPLEREGION);
  EXPECT_EQ(RectClip(50, 50, 150, 150), "T(50,50,151,151)");
}

// The player's clip kind 5: the page's clip, then the recorded clip path intersected into it.
TEST_F(ClipTest, APageClipNarrowedByAClipPath) {
  ASSERT_NE(Open(), nullptr);
  EXPECT_EQ(Select(100, 100, 4700, 6500), SIMPLEREGION);
  ASSERT_TRUE(SetPolyFillMode(hdc_, ALTERNATE));  // as the player sets it for a clip path
  ASSERT_TRUE(BeginPath(hdc_));
  ASSERT_TRUE(Ellipse(hdc_, 100, 100, 140, 140));
  ASSERT_TRUE(EndPath(hdc_));
  ASSERT_TRUE(SelectClipPath(hdc_, RGN_AND));
  int kind = 0;
  EXPECT_EQ(Text(Box(&kind)), "100,100,140,140");
  EXPECT_EQ(kind, COMPLEXREGION);
  // The path is consumed.
  SetLastError(0);
  EXPECT_FALSE(SelectClipPath(hdc_, RGN_AND));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);

  const std::string clip = RectClip(90, 90, 150, 150);
  ASSERT_EQ(clip.rfind("C(100,100,140,140)[", 0), 0u) << clip;
  // The rectangles are the disc's pixels: centres inside the circle of radius 20 about (120, 120).
  std::istringstream rects(clip.substr(clip.find('[') + 1, clip.find(']') - clip.find('[') - 1));
  std::vector<RECTL> got;
  for (std::string tok; rects >> tok;) {
    RECTL r;
    ASSERT_EQ(std::sscanf(tok.c_str(), "%d,%d,%d,%d", &r.left, &r.top, &r.right, &r.bottom), 4) << tok;
    got.push_back(r);
  }
  ASSERT_GT(got.size(), 10u);
  for (LONG y = 95; y < 145; ++y) {
    for (LONG x = 95; x < 145; ++x) {
      bool in = false;
      for (const RECTL& r : got) in |= x >= r.left && x < r.right && y >= r.top && y < r.bottom;
      const double d = std::hypot(x + 0.5 - 120, y + 0.5 - 120);
      if (d < 19) {
        EXPECT_TRUE(in) << x << "," << y;
      }
      if (d > 21) {
        EXPECT_FALSE(in) << x << "," << y;
      }
    }
  }
  // A drawing inside the disc is trivially clipped.
  EXPECT_EQ(RectClip(115, 115, 125, 125), "T(115,115,126,126)");
  // Kind 1 on top: a recorded rectangle intersected.
  EXPECT_EQ(Select(0, 0, 120, 4000, RGN_AND), COMPLEXREGION);
  EXPECT_EQ(Text(Box()), "100,100,120,140");
}

TEST_F(ClipTest, TheFiveModesOfExtSelectClipRgnAndSelectClipPath) {
  ASSERT_NE(Open(), nullptr);
  const struct {
    int mode;
    int kind;
    const char* box;
  } cases[] = {
      {RGN_AND, SIMPLEREGION, "50,0,100,100"}, {RGN_OR, SIMPLEREGION, "0,0,150,100"},
      {RGN_XOR, COMPLEXREGION, "0,0,150,100"}, {RGN_DIFF, SIMPLEREGION, "0,0,50,100"},
      {RGN_COPY, SIMPLEREGION, "50,0,150,100"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    ASSERT_EQ(Select(0, 0, 100, 100), SIMPLEREGION);
    EXPECT_EQ(Select(50, 0, 150, 100, c.mode), c.kind);
    int kind = 0;
    EXPECT_EQ(Text(Box(&kind)), c.box);
    EXPECT_EQ(kind, c.kind);
    // The same with a path of the same rectangle.
    ASSERT_EQ(Select(0, 0, 100, 100), SIMPLEREGION);
    ASSERT_TRUE(BeginPath(hdc_));
    ASSERT_TRUE(Rectangle(hdc_, 50, 0, 150, 100));
    ASSERT_TRUE(EndPath(hdc_));
    ASSERT_TRUE(SelectClipPath(hdc_, c.mode));
    EXPECT_EQ(Text(Box(&kind)), c.box);
    EXPECT_EQ(kind, c.kind);
  }
  // Without a clip the surface is what a mode combines with; the clip stays within the surface.
  ASSERT_EQ(SelectClipRgn(hdc_, nullptr), SIMPLEREGION);
  EXPECT_EQ(Select(0, 0, 4800, 100, RGN_DIFF), SIMPLEREGION);
  EXPECT_EQ(Text(Box()), "0,100,4800,6600");
  EXPECT_EQ(Select(-100, -100, 100000, 100000), SIMPLEREGION);
  EXPECT_EQ(Text(Box()), "0,0,4800,6600");
  // An empty clip hides everything.
  EXPECT_EQ(Select(0, 0, 0, 0), NULLREGION);
  int kind = 0;
  EXPECT_EQ(Text(Box(&kind)), "0,0,0,0");
  EXPECT_EQ(kind, NULLREGION);
  EXPECT_EQ(RectClip(10, 10, 20, 20), "calls:0");
}

// A clip path is filled with the DC's fill mode: a star's middle is outside it under the
// alternate rule and inside under the winding rule.
TEST_F(ClipTest, AClipPathTakesTheFillModeOfTheDc) {
  ASSERT_NE(Open(), nullptr);
  const POINT star[5] = {{500, 100}, {735, 824}, {119, 376}, {881, 376}, {265, 824}};
  for (int mode : {ALTERNATE, WINDING}) {
    SCOPED_TRACE(mode);
    ASSERT_EQ(SelectClipRgn(hdc_, nullptr), SIMPLEREGION);
    ASSERT_TRUE(SetPolyFillMode(hdc_, mode));
    ASSERT_TRUE(BeginPath(hdc_));
    ASSERT_TRUE(Polygon(hdc_, star, 5));
    ASSERT_TRUE(EndPath(hdc_));
    ASSERT_TRUE(SelectClipPath(hdc_, RGN_COPY));
    EXPECT_EQ(RectClip(490, 490, 510, 510), mode == WINDING ? "T(490,490,511,511)" : "calls:0");
    EXPECT_EQ(RectClip(495, 200, 505, 210), "T(495,200,506,211)");  // in a point of the star
  }
}

TEST_F(ClipTest, TheClipBoxIsInLogicalUnits) {
  ASSERT_NE(Open(), nullptr);
  ASSERT_EQ(Select(100, 200, 300, 400), SIMPLEREGION);
  ASSERT_TRUE(SetMapMode(hdc_, MM_ANISOTROPIC));
  ASSERT_TRUE(SetViewportExtEx(hdc_, 2, -2, nullptr));
  ASSERT_TRUE(SetViewportOrgEx(hdc_, 0, 1000, nullptr));
  EXPECT_EQ(Text(Box()), "50,300,150,400");
  // The clip stays in device units when the mapping changes.
  ASSERT_TRUE(SetMapMode(hdc_, MM_TEXT));
  ASSERT_TRUE(SetViewportOrgEx(hdc_, 0, 0, nullptr));
  EXPECT_EQ(Text(Box()), "100,200,300,400");
}

TEST_F(ClipTest, TheClipSurvivesSaveDcRestoreDcAndResetDc) {
  ASSERT_NE(Open(), nullptr);
  ASSERT_EQ(Select(0, 0, 100, 100), SIMPLEREGION);
  ASSERT_EQ(SaveDC(hdc_), 1);
  ASSERT_EQ(Select(0, 0, 10, 10, RGN_AND), SIMPLEREGION);
  ASSERT_EQ(SaveDC(hdc_), 2);
  ASSERT_EQ(SelectClipRgn(hdc_, nullptr), SIMPLEREGION);
  ASSERT_TRUE(RestoreDC(hdc_, -1));
  EXPECT_EQ(Text(Box()), "0,0,10,10");
  ASSERT_TRUE(RestoreDC(hdc_, 1));
  EXPECT_EQ(Text(Box()), "0,0,100,100");
  const DEVMODEW dm = Devmode(u"Reset", false);
  ASSERT_EQ(ResetDCW(hdc_, &dm), hdc_);
  EXPECT_EQ(Text(Box()), "0,0,100,100");
  const std::string clip = RectClip(50, 50, 150, 150);
  EXPECT_EQ(clip, "R(50,50,100,100)");
}

// A clip kept across a ResetDCW to a surface of another shape is cut to the new surface.
TEST_F(ClipTest, AClipFromAnEarlierSurfaceIsCutToTheNewOne) {
  ASSERT_NE(Open(), nullptr);
  ASSERT_EQ(Select(0, 4000, 100, 6000), SIMPLEREGION);
  const DEVMODEW dm = Devmode(u"Turned", true);  // 6600 x 4800
  ASSERT_EQ(ResetDCW(hdc_, &dm), hdc_);
  EXPECT_EQ(RectClip(10, 4700, 50, 5000), "R(10,4700,51,4800)");
  EXPECT_EQ(RectClip(10, 4100, 50, 4200), "T(10,4100,51,4201)");
}

// Bad input changes no clip: a dead region, a bad mode, a clip path without an ended path.
TEST_F(ClipTest, RefusedClipCallsLeaveTheClipAlone) {
  ASSERT_NE(Open(), nullptr);
  ASSERT_EQ(Select(10, 10, 90, 90), SIMPLEREGION);
  HRGN dead = CreateRectRgn(0, 0, 5, 5);
  DeleteObject(dead);
  SetLastError(0);
  EXPECT_EQ(SelectClipRgn(hdc_, dead), ERROR);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  HRGN r = CreateRectRgn(0, 0, 5, 5);
  for (int mode : {0, 6}) {
    SetLastError(0);
    EXPECT_EQ(ExtSelectClipRgn(hdc_, r, mode), ERROR);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  }
  SetLastError(0);
  EXPECT_EQ(ExtSelectClipRgn(hdc_, nullptr, RGN_AND), ERROR);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  // SelectClipPath outside a bracket, inside an open one, and with a bad mode.
  SetLastError(0);
  EXPECT_FALSE(SelectClipPath(hdc_, RGN_AND));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  ASSERT_TRUE(BeginPath(hdc_));
  ASSERT_TRUE(Rectangle(hdc_, 0, 0, 5, 5));
  EXPECT_FALSE(SelectClipPath(hdc_, RGN_COPY));
  ASSERT_TRUE(EndPath(hdc_));
  EXPECT_FALSE(SelectClipPath(hdc_, 9));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(Text(Box()), "10,10,90,90");
  // The path is still there for a valid call.
  ASSERT_TRUE(SelectClipPath(hdc_, RGN_OR));
  EXPECT_EQ(Text(Box()), "0,0,90,90");
  EXPECT_EQ(GetClipBox(hdc_, nullptr), ERROR);
  EXPECT_EQ(GetClipBox(nullptr, nullptr), ERROR);
  DeleteObject(r);
}

}  // namespace
