// A stroke the device refuses is widened here and filled: the outline that reaches DrvFillPath
// covers the stroke's pixels (checked against distances to the dashed centre line), and a fill
// the device refuses fails the call.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <vector>

#include "platform/engine/region.h"
#include "platform/gdi/paths.h"
#include "tests/platform/gdimods/draw_fixture.h"

namespace {

using velq::test::DrawTest;

// The polygons of a recorded path of lines ("{M x,y L x,y ... Z M ...}"), in 28.4.
bool ParsePolygons(const std::string& text, std::vector<POINTFIX>* pts, std::vector<ULONG>* counts) {
  if (text.size() < 2 || text.front() != '{' || text.back() != '}') return false;
  std::istringstream in(text.substr(1, text.size() - 2));
  for (std::string tok; in >> tok;) {
    if (tok == "M") {
      counts->push_back(0);
    } else if (tok == "L" || tok == "Z") {
      continue;
    } else if (tok == "C") {
      return false;
    } else {
      const size_t comma = tok.find(',');
      if (comma == std::string::npos || counts->empty()) return false;
      const double x = std::stod(tok.substr(0, comma)), y = std::stod(tok.substr(comma + 1));
      pts->push_back(POINTFIX{static_cast<FIX>(std::lround(x * 16)), static_cast<FIX>(std::lround(y * 16))});
      ++counts->back();
    }
  }
  return !counts->empty();
}

struct Seg {
  double x0, y0, x1, y1;
};

double DistanceToSegment(double px, double py, const Seg& s) {
  const double dx = s.x1 - s.x0, dy = s.y1 - s.y0;
  const double len2 = dx * dx + dy * dy;
  double t = len2 > 0 ? ((px - s.x0) * dx + (py - s.y0) * dy) / len2 : 0;
  t = std::fmax(0, std::fmin(1, t));
  return std::hypot(px - (s.x0 + t * dx), py - (s.y0 + t * dy));
}

// The inked pieces of a dashed polyline: dash `on`, gap `off`, starting with a dash.
std::vector<Seg> DashPieces(const std::vector<POINT>& line, double on, double off) {
  std::vector<Seg> out;
  double s0 = 0;
  for (size_t i = 1; i < line.size(); ++i) {
    const double x0 = line[i - 1].x, y0 = line[i - 1].y, x1 = line[i].x, y1 = line[i].y;
    const double len = std::hypot(x1 - x0, y1 - y0);
    for (double a = 0; a < len;) {
      const double phase = std::fmod(s0 + a, on + off);
      const double b = std::fmin(len, a + (phase < on ? on - phase : on + off - phase));
      if (phase < on) {
        out.push_back(Seg{x0 + (x1 - x0) * a / len, y0 + (y1 - y0) * a / len, x0 + (x1 - x0) * b / len,
                          y0 + (y1 - y0) * b / len});
      }
      a = b;
    }
    s0 += len;
  }
  return out;
}

TEST_F(DrawTest, ARefusedDashedStrokeArrivesAsOneFillOfItsOutline) {
  Script("drv.drawfail=StrokePath");
  HDC hdc = Open();
  ASSERT_NE(hdc, nullptr);
  const LOGBRUSH blue{BS_SOLID, 0xFF0000, 0};
  const DWORD style[2] = {20, 16};
  HPEN pen = ExtCreatePen(PS_GEOMETRIC | PS_USERSTYLE | PS_ENDCAP_ROUND | PS_JOIN_ROUND, 6, &blue, 2, style);
  ASSERT_NE(pen, nullptr);
  SelectObject(hdc, pen);
  const std::vector<POINT> line = {{100, 100}, {300, 100}, {300, 250}};
  ClearTrace();
  ASSERT_TRUE(Polyline(hdc, line.data(), 3));
  const auto draws = Draws();
  ASSERT_EQ(draws.size(), 2u);
  EXPECT_EQ(Call(draws[0]), "StrokePath");  // refused
  ASSERT_EQ(Call(draws[1]), "FillPath");
  EXPECT_EQ(Field(draws[1], "fill"), "winding");
  EXPECT_EQ(Field(draws[1], "brush"), "solid:FF0000");
  EXPECT_EQ(Field(draws[1], "clip"), Field(draws[0], "clip"));

  std::vector<POINTFIX> pts;
  std::vector<ULONG> counts;
  ASSERT_TRUE(ParsePolygons(Field(draws[1], "path"), &pts, &counts));
  const RECTL window{80, 80, 320, 270};
  velq::plat::Region filled;
  ASSERT_NE(velq::plat::ScanPolygons(&filled, pts.data(), counts.data(), static_cast<ULONG>(counts.size()), WINDING,
                                     window),
            0);
  const std::vector<Seg> pieces = DashPieces(line, 20, 16);
  int inked = 0;
  for (LONG y = window.top; y < window.bottom; ++y) {
    for (LONG x = window.left; x < window.right; ++x) {
      double d = 1e9;
      for (const Seg& s : pieces) d = std::fmin(d, DistanceToSegment(x + 0.5, y + 0.5, s));
      const bool in = filled.ContainsPoint(x, y);
      if (d <= 3 - 1) {
        EXPECT_TRUE(in) << x << "," << y;
      }
      if (d >= 3 + 1) {
        EXPECT_FALSE(in) << x << "," << y;
      }
      inked += in;
    }
  }
  EXPECT_GT(inked, 1000);

  // With fills refused too, the call fails.
  Script("drv.drawfail=all");
  SetLastError(0);
  EXPECT_FALSE(Polyline(hdc, line.data(), 3));
  EXPECT_NE(GetLastError(), 0u);
  SelectObject(hdc, GetStockObject(BLACK_PEN));
  DeleteObject(pen);
}

// Under a scale that differs between the axes the width follows each direction's scale: a pen
// 4 units wide under x3 horizontally makes a horizontal run 4 device units thick and a vertical
// one 12.
TEST_F(DrawTest, ARefusedStrokeUnderAnUnevenScaleKeepsTheWidthOfEachDirection) {
  Script("drv.drawfail=StrokePath");
  HDC hdc = Open();
  ASSERT_NE(hdc, nullptr);
  ASSERT_TRUE(SetMapMode(hdc, MM_ANISOTROPIC));
  ASSERT_TRUE(SetViewportExtEx(hdc, 3, 1, nullptr));
  const LOGBRUSH red{BS_SOLID, 0x0000FF, 0};
  HPEN pen = ExtCreatePen(PS_GEOMETRIC | PS_ENDCAP_FLAT | PS_JOIN_MITER, 4, &red, 0, nullptr);
  SelectObject(hdc, pen);
  const POINT line[3] = {{10, 10}, {30, 10}, {30, 40}};  // device (30,10) (90,10) (90,40)
  ClearTrace();
  ASSERT_TRUE(Polyline(hdc, line, 3));
  ASSERT_EQ(Draws().size(), 2u);
  std::vector<POINTFIX> pts;
  std::vector<ULONG> counts;
  ASSERT_TRUE(ParsePolygons(Field(Draws()[1], "path"), &pts, &counts));
  velq::plat::Region filled;
  ASSERT_NE(velq::plat::ScanPolygons(&filled, pts.data(), counts.data(), static_cast<ULONG>(counts.size()), WINDING,
                                     RECTL{0, 0, 120, 60}),
            0);
  velq::plat::Region expected, leg;
  ASSERT_NE(expected.SetRect(RECTL{30, 8, 96, 12}), 0);  // the horizontal run and the miter's corner
  ASSERT_NE(leg.SetRect(RECTL{84, 8, 96, 40}), 0);       // the vertical run
  ASSERT_NE(expected.Combine(expected, leg, RGN_OR), 0);
  EXPECT_TRUE(filled.Equals(expected)) << filled.Bounds().left << "," << filled.Bounds().top << ","
                                       << filled.Bounds().right << "," << filled.Bounds().bottom;
  SelectObject(hdc, GetStockObject(BLACK_PEN));
  DeleteObject(pen);
}

// StrokeAndFillPath refused: the fill with the brush under the DC's rule, then the outline.
TEST_F(DrawTest, ARefusedStrokeAndFillBecomesTwoFills) {
  Script("drv.drawfail=StrokeAndFillPath");
  HDC hdc = Open();
  ASSERT_NE(hdc, nullptr);
  HPEN pen = CreatePen(PS_SOLID, 4, 0x0000FF);
  HBRUSH brush = CreateSolidBrush(0x00FF00);
  SelectObject(hdc, pen);
  SelectObject(hdc, brush);
  ASSERT_TRUE(BeginPath(hdc));
  ASSERT_TRUE(Rectangle(hdc, 10, 10, 50, 50));
  ASSERT_TRUE(EndPath(hdc));
  ClearTrace();
  ASSERT_TRUE(StrokeAndFillPath(hdc));
  const auto draws = Draws();
  ASSERT_EQ(draws.size(), 3u);
  EXPECT_EQ(Call(draws[0]), "StrokeAndFillPath");
  EXPECT_EQ(Call(draws[1]), "FillPath");
  EXPECT_EQ(Field(draws[1], "path"), "{M 10,10 L 50,10 50,50 10,50 Z}");
  EXPECT_EQ(Field(draws[1], "brush"), "solid:00FF00");
  EXPECT_EQ(Field(draws[1], "fill"), "alternate");
  EXPECT_EQ(Call(draws[2]), "FillPath");
  EXPECT_EQ(Field(draws[2], "brush"), "solid:0000FF");
  EXPECT_EQ(Field(draws[2], "fill"), "winding");
  SelectObject(hdc, GetStockObject(BLACK_PEN));
  SelectObject(hdc, GetStockObject(WHITE_BRUSH));
  DeleteObject(pen);
  DeleteObject(brush);
}

// A refused cosmetic line is filled as an outline one device unit wide.
TEST_F(DrawTest, ARefusedCosmeticLineIsFilledOneUnitWide) {
  Script("drv.drawfail=StrokePath");
  HDC hdc = Open();
  ASSERT_NE(hdc, nullptr);
  ASSERT_TRUE(MoveToEx(hdc, 10, 10, nullptr));
  ClearTrace();
  ASSERT_TRUE(LineTo(hdc, 30, 10));
  const auto draws = Draws();
  ASSERT_EQ(draws.size(), 2u);
  ASSERT_EQ(Call(draws[1]), "FillPath");
  const std::string path = Field(draws[1], "path");
  for (const char* corner : {"10,9.5", "30,9.5", "30,10.5", "10,10.5"})
    EXPECT_NE(path.find(corner), std::string::npos) << path;
}

}  // namespace
