// Scan conversion and flattening: random self-intersecting polygons and Bezier shapes against a
// point-in-path test at pixel centres in both rules, nested squares, the clip rectangle, the round
// trip region - outline - region, and hostile counts and coordinates.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <vector>

#include "platform/base/errors.h"
#include "platform/engine/objects.h"
#include "platform/engine/path_geometry.h"
#include "platform/engine/region.h"
#include "tests/platform/pixel_grid.h"
#include "tests/support/ddi_builders.h"

using namespace velq::plat;
using velq::test::GridOf;
using velq::test::Lcg;
using velq::test::PathBuilder;
using velq::test::PixelGrid;
using velq::test::PtFx;

namespace {

std::string Dump(const Region& r) {
  std::ostringstream os;
  velq::test::operator<<(os, r);
  return os.str();
}

// Whether the centre of pixel (x, y) is inside the polygons under the rule, counted along a ray
// to the left: an edge downward counts +1, upward -1, when the centre's row is in [top, bottom)
// of the edge and the edge crosses at or left of the centre (exact integer arithmetic).
bool InsideAtCentre(const std::vector<std::vector<POINTFIX>>& polys, LONG x, LONG y, int rule) {
  const int64_t cx = int64_t{x} * 16 + 8, cy = int64_t{y} * 16 + 8;
  int w = 0;
  for (const auto& poly : polys) {
    if (poly.size() < 3) continue;
    for (size_t i = 0; i < poly.size(); ++i) {
      POINTFIX a = poly[i], b = poly[(i + 1) % poly.size()];
      int dir = 1;
      if (a.y > b.y) std::swap(a, b), dir = -1;
      if (a.y == b.y || cy < a.y || cy >= b.y) continue;
      // The crossing x at cy is at or left of cx.
      const int64_t side = (cx - a.x) * (int64_t{b.y} - a.y) - (cy - a.y) * (int64_t{b.x} - a.x);
      if (side >= 0) w += dir;
    }
  }
  return rule == WINDING ? w != 0 : (w & 1) != 0;
}

Region RegionOfOracle(const std::vector<std::vector<POINTFIX>>& polys, int rule, const RECTL& window) {
  PixelGrid g(window);
  g.ForEach([&](LONG x, LONG y) { g.Set(x, y, InsideAtCentre(polys, x, y, rule)); });
  Region r;
  g.ToRegion(&r);
  return r;
}

int Scan(Region* out, const std::vector<std::vector<POINTFIX>>& polys, int rule, const RECTL& clip) {
  std::vector<POINTFIX> pts;
  std::vector<ULONG> counts;
  for (const auto& p : polys) {
    pts.insert(pts.end(), p.begin(), p.end());
    counts.push_back(static_cast<ULONG>(p.size()));
  }
  return ScanPolygons(out, pts.data(), counts.data(), static_cast<ULONG>(counts.size()), rule, clip);
}

TEST(EngineScan, FillsRandomSelfIntersectingPolygonsAsThePointTestInBothRules) {
  Lcg rng(2024);
  const RECTL window{-4, -4, 60, 60};
  for (int iter = 0; iter < 300; ++iter) {
    std::vector<std::vector<POINTFIX>> polys(static_cast<size_t>(rng.Range(1, 3)));
    for (auto& p : polys) {
      const int n = rng.Range(3, 12);
      for (int i = 0; i < n; ++i) {
        // Whole units, half units and arbitrary sixteenths, some beyond the window.
        const int kind = rng.Range(0, 3);
        const LONG scale = kind == 0 ? 16 : kind == 1 ? 8 : 1;
        p.push_back({rng.Range(-8 * 16 / scale, 68 * 16 / scale) * scale, rng.Range(-8 * 16 / scale, 68 * 16 / scale) * scale});
      }
    }
    for (int rule : {ALTERNATE, WINDING}) {
      Region got;
      ASSERT_NE(Scan(&got, polys, rule, window), 0);
      const Region want = RegionOfOracle(polys, rule, window);
      ASSERT_TRUE(got.Equals(want)) << "iter " << iter << " rule " << rule << "\n" << Dump(got) << "\n" << Dump(want);
    }
  }
}

std::vector<POINTFIX> Square(LONG l, LONG t, LONG r, LONG b, bool clockwise) {
  std::vector<POINTFIX> s{PtFx(l, t), PtFx(r, t), PtFx(r, b), PtFx(l, b)};
  if (!clockwise) std::reverse(s.begin(), s.end());
  return s;
}

TEST(EngineScan, LeavesAHoleForAnInnerSquareByTheRuleAndTheDirection) {
  const RECTL clip{0, 0, 40, 40};
  struct Case {
    bool innerClockwise;
    int rule;
    bool hole;
  } cases[] = {{false, WINDING, true}, {false, ALTERNATE, true}, {true, WINDING, false}, {true, ALTERNATE, true}};
  for (const Case& c : cases) {
    Region got;
    ASSERT_EQ(Scan(&got, {Square(2, 2, 30, 30, true), Square(10, 10, 20, 20, c.innerClockwise)}, c.rule, clip),
              c.hole ? COMPLEXREGION : SIMPLEREGION);
    Region outer, inner, expect;
    outer.SetRect({2, 2, 30, 30});
    inner.SetRect({10, 10, 20, 20});
    expect.Combine(outer, inner, c.hole ? RGN_DIFF : RGN_OR);
    EXPECT_TRUE(got.Equals(expect)) << "inner clockwise " << c.innerClockwise << " rule " << c.rule;
  }
}

TEST(EngineScan, ComputesOnlyWithinTheClipRectangle) {
  // A triangle far larger than the clip: the result is the clip's part only.
  const std::vector<std::vector<POINTFIX>> tri = {
      {PtFx(-100000, -100000), PtFx(100000, -90000), PtFx(-90000, 100000)}};
  const RECTL clip{-5, -7, 31, 23};
  Region got;
  ASSERT_NE(Scan(&got, tri, WINDING, clip), 0);
  EXPECT_TRUE(got.Equals(RegionOfOracle(tri, WINDING, clip)));
  // The extreme coordinates with a page-sized clip: one rectangle, at once.
  const std::vector<std::vector<POINTFIX>> huge = {Square(-kMaxDeviceCoord, -kMaxDeviceCoord, kMaxDeviceCoord,
                                                          kMaxDeviceCoord, true)};
  const RECTL page{0, 0, 4740, 6796};
  ASSERT_EQ(Scan(&got, huge, ALTERNATE, page), SIMPLEREGION);
  EXPECT_EQ(got.bands().size(), 1u);
  RECTL b = got.Bounds();
  EXPECT_TRUE(b.left == 0 && b.top == 0 && b.right == 4740 && b.bottom == 6796);
  // An empty clip gives the empty region.
  EXPECT_EQ(Scan(&got, huge, ALTERNATE, RECTL{5, 5, 5, 50}), NULLREGION);
}

TEST(EngineScan, GivesARegionBackFromItsOutline) {
  Lcg rng(11);
  const RECTL clip{-50, -50, 100, 100};
  for (int iter = 0; iter < 200; ++iter) {
    Region a, b, r;
    std::vector<RECTL> ra, rb;
    for (int i = 0; i < 6; ++i) {
      const LONG l = rng.Range(-20, 60), t = rng.Range(-20, 60);
      ra.push_back({l, t, l + rng.Range(1, 25), t + rng.Range(1, 25)});
      const LONG l2 = rng.Range(-20, 60), t2 = rng.Range(-20, 60);
      rb.push_back({l2, t2, l2 + rng.Range(1, 25), t2 + rng.Range(1, 25)});
    }
    a.SetRects(ra.data(), ra.size());
    b.SetRects(rb.data(), rb.size());
    r.Combine(a, b, RGN_XOR);  // holes, islands and corners that touch
    CLIPOBJ* co = CreateRegionClipObject(r, nullptr);
    ASSERT_NE(co, nullptr);
    PATHOBJ* ppo = CLIPOBJ_ppoGetPath(co);
    ASSERT_NE(ppo, nullptr);
    for (int rule : {ALTERNATE, WINDING}) {
      Region back;
      ASSERT_NE(ScanPath(&back, ppo, rule, clip), 0);
      ASSERT_TRUE(back.Equals(r)) << "iter " << iter << " rule " << rule << "\n" << Dump(back) << "\n" << Dump(r);
    }
    EngDeletePath(ppo);
    DeleteClipObject(co);
  }
}

// A cubic at t, in 28.4 as doubles.
void CubicAt(const POINTFIX p[4], double t, double* x, double* y) {
  const double s = 1 - t;
  *x = s * s * s * p[0].x + 3 * s * s * t * p[1].x + 3 * s * t * t * p[2].x + t * t * t * p[3].x;
  *y = s * s * s * p[0].y + 3 * s * s * t * p[1].y + 3 * s * t * t * p[2].y + t * t * t * p[3].y;
}

double DistanceToPolyline(const std::vector<std::pair<double, double>>& pl, double px, double py) {
  double best = 1e300;
  for (size_t i = 0; i + 1 < pl.size(); ++i) {
    const double ax = pl[i].first, ay = pl[i].second, bx = pl[i + 1].first, by = pl[i + 1].second;
    const double dx = bx - ax, dy = by - ay, len2 = dx * dx + dy * dy;
    double t = len2 > 0 ? ((px - ax) * dx + (py - ay) * dy) / len2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    best = std::min(best, std::hypot(px - ax - t * dx, py - ay - t * dy));
  }
  return best;
}

TEST(EngineScan, FillsBezierShapesWithin1Over16OfTheCurve) {
  Lcg rng(5);
  const RECTL window{-2, -2, 42, 42};
  for (int iter = 0; iter < 30; ++iter) {
    // A closed shape of three random curves (often self-intersecting).
    PathBuilder path;
    std::vector<POINTFIX> ctrl{{rng.Range(0, 640), rng.Range(0, 640)}};
    path.MoveTo(ctrl[0]);
    for (int c = 0; c < 3; ++c) {
      POINTFIX p[3];
      for (POINTFIX& q : p) q = {rng.Range(-60, 700), rng.Range(-60, 700)};
      if (c == 2) p[2] = ctrl[0];
      path.BezierTo(p[0], p[1], p[2]);
      ctrl.insert(ctrl.end(), p, p + 3);
    }
    path.Close();
    // A fine polygon of the curves as the oracle's outline.
    std::vector<POINTFIX> fine;
    std::vector<std::pair<double, double>> outline;
    for (int c = 0; c < 3; ++c)
      for (int k = 0; k <= 250; ++k) {
        double x, y;
        CubicAt(&ctrl[static_cast<size_t>(3 * c)], k / 250.0, &x, &y);
        outline.push_back({x / 16, y / 16});
        fine.push_back({static_cast<FIX>(std::lround(x)), static_cast<FIX>(std::lround(y))});
      }
    for (int rule : {ALTERNATE, WINDING}) {
      Region got;
      ASSERT_NE(ScanPath(&got, path.get(), rule, window), 0);
      const Region want = RegionOfOracle({fine}, rule, window);
      const PixelGrid g = GridOf(got, window), w = GridOf(want, window);
      g.ForEach([&](LONG x, LONG y) {
        if (g.Get(x, y) == w.Get(x, y)) return;
        // Only a centre next to the curve may come out differently.
        EXPECT_LT(DistanceToPolyline(outline, x + 0.5, y + 0.5), 0.125) << "iter " << iter << " at " << x << "," << y;
      });
    }
  }
}

TEST(EngineScan, FlattensEachCurveIntoBoundedLinesCloseToIt) {
  struct Case {
    POINTFIX p[4];
  } cases[] = {
      {{PtFx(0, 0), PtFx(0, 0), PtFx(0, 0), PtFx(0, 0)}},                           // all points equal
      {{PtFx(0, 0), PtFx(100, 0), PtFx(100, 100), PtFx(0, 100)}},                   // a loop
      {{PtFx(10, 10), PtFx(20, 20), PtFx(30, 30), PtFx(40, 40)}},                   // straight
      {{{-0x7FFFFFF0, -0x7FFFFFF0}, {0x7FFFFFF0, -0x7FFFFFF0}, {-0x7FFFFFF0, 0x7FFFFFF0}, {0x7FFFFFF0, 0x7FFFFFF0}}},
  };
  for (const Case& c : cases) {
    PathBuilder path;
    path.MoveTo(c.p[0]).BezierTo(c.p[1], c.p[2], c.p[3]);
    FlatPath flat;
    ASSERT_TRUE(FlattenPath(path.get(), &flat));
    ASSERT_EQ(flat.figures.size(), 1u);
    EXPECT_LE(flat.figures[0].count, kMaxCurveSegments + 1);
    const bool small = std::abs(c.p[1].x) < 0x100000;
    if (!small) continue;
    // Every flattened point lies near the curve and the curve near the lines.
    std::vector<std::pair<double, double>> lines;
    for (size_t i = 0; i < flat.figures[0].count; ++i)
      lines.push_back({flat.points[i].x / 16.0, flat.points[i].y / 16.0});
    if (lines.size() == 1) lines.push_back(lines[0]);
    for (int k = 0; k <= 1000; ++k) {
      double x, y;
      CubicAt(c.p, k / 1000.0, &x, &y);
      EXPECT_LE(DistanceToPolyline(lines, x / 16, y / 16), 1.0 / 16);
    }
  }
}

TEST(EngineScan, RefusesHostileCountsAndCoordinates) {
  const RECTL clip{0, 0, 100, 100};
  Region r;
  r.SetRect({1, 1, 2, 2});
  auto unchanged = [&] {
    Region e;
    e.SetRect({1, 1, 2, 2});
    return r.Equals(e);
  };
  // Coordinates of +-2^31 and just beyond the 28.4 range.
  for (POINTFIX bad : {POINTFIX{INT32_MIN, 0}, POINTFIX{0, INT32_MAX}, POINTFIX{0x7FFFFFF1, 5}}) {
    const POINTFIX pts[3] = {{0, 0}, bad, {160, 160}};
    const ULONG n = 3;
    SetLastError(0);
    EXPECT_EQ(ScanPolygons(&r, pts, &n, 1, WINDING, clip), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_TRUE(unchanged());
  }
  // A polygon of 10^6 points, and counts that add up beyond the array.
  std::vector<POINTFIX> million(1000000, POINTFIX{16, 16});
  ULONG n = 1000000;
  EXPECT_EQ(ScanPolygons(&r, million.data(), &n, 1, WINDING, clip), 0);
  const ULONG wrap[2] = {0xFFFFFFFFu, 5};
  EXPECT_EQ(ScanPolygons(&r, million.data(), wrap, 2, ALTERNATE, clip), 0);
  EXPECT_EQ(ScanPolygons(&r, million.data(), nullptr, 2, ALTERNATE, clip), 0);
  EXPECT_EQ(ScanPolygons(&r, million.data(), &n, 0xFFFFFFFFu, ALTERNATE, clip), 0);
  // A bad rule or clip.
  const ULONG three = 3;
  EXPECT_EQ(ScanPolygons(&r, million.data(), &three, 1, 0, clip), 0);
  EXPECT_EQ(ScanPolygons(&r, million.data(), &three, 1, WINDING, RECTL{0, 0, INT32_MAX, 10}), 0);
  EXPECT_TRUE(unchanged());
  // All points equal: the empty region.
  Region dot;
  EXPECT_EQ(ScanPolygons(&dot, million.data(), &three, 1, WINDING, clip), NULLREGION);

  // Paths refuse what they cannot hold, and incomplete curves.
  PathBuilder path;
  path.MoveTo(PtFx(0, 0));
  const POINTFIX four[4] = {PtFx(1, 1), PtFx(2, 2), PtFx(3, 3), PtFx(4, 4)};
  SetLastError(0);
  EXPECT_FALSE(PathPolyBezierTo(path.get(), four, 4));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  const POINTFIX far[1] = {{INT32_MIN, 0}};
  EXPECT_FALSE(PathPolyLineTo(path.get(), far, 1));
  EXPECT_FALSE(PathMoveTo(path.get(), POINTFIX{0, INT32_MAX}));
  EXPECT_FALSE(PathPolyLineTo(path.get(), million.data(), static_cast<ULONG>(kMaxCallPoints + 1)));
  // Only paths the engine made are read.
  FlatPath flat;
  SetLastError(0);
  EXPECT_FALSE(FlattenPath(nullptr, &flat));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(ScanPath(&r, nullptr, WINDING, clip), 0);
  // A path of many calls is scanned up to the layer's own limit, and refused beyond it.
  PathBuilder longPath;
  longPath.MoveTo(PtFx(0, 0));
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(PathPolyLineTo(longPath.get(), million.data(), static_cast<ULONG>(kMaxCallPoints / 4)));
  Region dots;
  EXPECT_EQ(ScanPath(&dots, longPath.get(), WINDING, clip), NULLREGION);
  million.resize(kMaxCallPoints, POINTFIX{32, 16});
  for (size_t total = 5 * (kMaxCallPoints / 4); total <= kMaxFlatPoints; total += kMaxCallPoints)
    ASSERT_TRUE(PathPolyLineTo(longPath.get(), million.data(), static_cast<ULONG>(kMaxCallPoints)));
  SetLastError(0);
  EXPECT_EQ(ScanPath(&r, longPath.get(), WINDING, clip), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_TRUE(unchanged());
  // Figures of the layer's own that point outside their points.
  FlatPath stray;
  stray.points.assign(4, POINTFIX{16, 16});
  stray.figures.push_back({2, 5, true});
  EXPECT_EQ(ScanFlatPath(&r, stray, WINDING, clip), 0);
  stray.figures[0] = {size_t{0} - 1, 2, true};
  EXPECT_EQ(ScanFlatPath(&r, stray, WINDING, clip), 0);
  EXPECT_TRUE(unchanged());
}

}  // namespace
