// Widening: lines with each cap and join counted by hand, the miter limit, dashed polylines
// against a distance oracle, degenerate figures and refused attributes.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/base/errors.h"
#include "platform/engine/objects.h"
#include "platform/engine/path_geometry.h"
#include "platform/engine/region.h"
#include "tests/platform/pixel_grid.h"
#include "tests/support/ddi_builders.h"

using namespace velq::plat;
using velq::test::GridOf;
using velq::test::PathBuilder;
using velq::test::PixelGrid;
using velq::test::PtFx;

namespace {

// Checks WidenPath by turning strokes into pixels and comparing those with expectations worked out
// independently. Attrs builds the line attributes, Stroke widens a path and scans the resulting
// polygons into a Region, and the tests then compare pixel counts, bounds or whole regions. For
// dashes and curves the expectation is geometric: Dashes or a fine chord chain gives ideal
// segments, and Distance says how far each pixel centre lies from them. Bands around the ideal
// outline are left unjudged, because rounding, caps and joins decide the pixels there. Stroke
// clips to this rectangle, so any figure measured through it has to lie inside.
const RECTL kClip{-20, -20, 200, 200};

// Zero initialisation leaves cstyle at 0 and pstyle null, so the line is solid until a test sets
// both. The miter limit counts half-widths from the corner to the miter's tip; at 10 only corners
// sharper than about 11 degrees are cut.
LINEATTRS Attrs(double width, ULONG cap, ULONG join, double miter = 10) {
  LINEATTRS la{};
  la.fl = LA_GEOMETRIC;
  la.iEndCap = cap;
  la.iJoin = join;
  la.elWidth.e = static_cast<FLOATL>(width);
  la.eMiterLimit = static_cast<FLOATL>(miter);
  return la;
}

// The stroke's pixels: the widened polygons filled with the winding rule.
bool Stroke(PATHOBJ* ppo, const LINEATTRS& la, Region* out) {
  FlatPath flat;
  // A refusal comes back as false with out unfilled, so a caller must assert the result before it
  // reads the region.
  if (!WidenPath(ppo, &la, &flat)) return false;
  for (const FlatFigure& f : flat.figures) EXPECT_TRUE(f.closed);
  // Winding is needed because the pieces of one stroke may overlap: with the alternate rule,
  // pixels covered twice, as on the inside of a corner, would drop out.
  return ScanFlatPath(out, flat, WINDING, kClip) != 0;
}

// Each band covers rows top to bottom and refers to count spans from index first in the shared
// span array. Right and bottom are exclusive, so the area is width times height with nothing
// added.
size_t PixelCount(const Region& r) {
  size_t n = 0;
  for (const RegionBand& b : r.bands())
    for (size_t i = 0; i < b.count; ++i)
      n += static_cast<size_t>(r.spans()[b.first + i].right - r.spans()[b.first + i].left) * static_cast<size_t>(b.bottom - b.top);
  return n;
}

TEST(EngineWiden, StrokesA20PixelLineWithEachCapAndJoinAsCountedByHand) {
  // A line 20 long and 6 wide: rows 7..12 (centres 7.5 .. 12.5 within 7 .. 13). A round cap adds
  // the centres within 3 of the end on its side: 6 + 6 + 4. The corner at (30, 10) leaves an
  // outer 3 x 3 square: a miter fills it (9), a bevel its triangle below the diagonal (0 + 1 + 2,
  // the centre on the diagonal going to the pixel right of it), a round join all but the corner
  // pixel whose centre is 3.54 away (8). The two arms overlap in 3 x 3 pixels: 120 + 120 - 9.
  struct Case {
    const char* name;
    bool corner;
    ULONG cap, join;
    double miter;
    size_t pixels;
    // The arms alone already reach x = 33 and y = 7, so all corner cases share the same bounds and
    // only the pixel count tells their joins apart.
    RECTL bounds;
  } cases[] = {
      {"flat", false, ENDCAP_BUTT, JOIN_MITER, 10, 120, {10, 7, 30, 13}},
      {"square", false, ENDCAP_SQUARE, JOIN_MITER, 10, 156, {7, 7, 33, 13}},
      {"round", false, ENDCAP_ROUND, JOIN_MITER, 10, 152, {7, 7, 33, 13}},
      {"miter", true, ENDCAP_BUTT, JOIN_MITER, 10, 240, {10, 7, 33, 30}},
      {"miter within its limit", true, ENDCAP_BUTT, JOIN_MITER, 1.5, 240, {10, 7, 33, 30}},
      {"miter beyond its limit", true, ENDCAP_BUTT, JOIN_MITER, 1.4, 234, {10, 7, 33, 30}},
      {"bevel", true, ENDCAP_BUTT, JOIN_BEVEL, 10, 234, {10, 7, 33, 30}},
      {"round join", true, ENDCAP_BUTT, JOIN_ROUND, 10, 239, {10, 7, 33, 30}},
  };
  for (const Case& c : cases) {
    PathBuilder path;
    path.MoveTo(PtFx(10, 10)).LineTo(PtFx(30, 10));
    // The right-angled corner has a miter ratio of 1 / sin(45 degrees) = 1.414. That is why a
    // limit of 1.5 keeps the miter at 231 + 9 = 240 pixels, while 1.4 falls back to the bevel's
    // 231 + 3 = 234.
    if (c.corner) path.LineTo(PtFx(30, 30));
    Region r;
    ASSERT_TRUE(Stroke(path.get(), Attrs(6, c.cap, c.join, c.miter), &r)) << c.name;
    EXPECT_EQ(PixelCount(r), c.pixels) << c.name;
    const RECTL b = r.Bounds();
    EXPECT_TRUE(b.left == c.bounds.left && b.top == c.bounds.top && b.right == c.bounds.right && b.bottom == c.bounds.bottom)
        << c.name << ": " << b.left << "," << b.top << "," << b.right << "," << b.bottom;
  }
}

TEST(EngineWiden, GivesThePolygonsAsAPathThatFillsTheSame) {
  // What the GDI client hands a driver's fill when the driver refuses the stroke.
  PathBuilder path;
  path.MoveTo(PtFx(10, 10)).LinesTo({PtFx(80, 30), PtFx(20, 70)}).Close();
  // Dashes of 25 and gaps of 10 along a closed triangle give many separate polygons, some of them
  // bent round a corner, so the path has to carry several figures.
  FLOAT_LONG style[2] = {{25.0f}, {10.0f}};
  LINEATTRS la = Attrs(9, ENDCAP_ROUND, JOIN_MITER);
  la.cstyle = 2;
  la.pstyle = style;
  FlatPath flat;
  ASSERT_TRUE(WidenPath(path.get(), &la, &flat));
  // The path belongs to the caller and is released with EngDeletePath below.
  PATHOBJ* widened = CreatePathFromFigures(flat);
  ASSERT_NE(widened, nullptr);
  Region direct, viaPath;
  ASSERT_TRUE(Stroke(path.get(), la, &direct));
  ASSERT_NE(ScanPath(&viaPath, widened, WINDING, kClip), 0);
  EXPECT_TRUE(direct.Equals(viaPath));
  // Two empty regions would also compare equal, so this keeps the comparison above from passing on
  // nothing.
  EXPECT_FALSE(direct.IsEmpty());
  EngDeletePath(widened);

  // An outline longer than one call may add goes into the path in several.
  PathBuilder wave;
  std::vector<POINTFIX> pts;
  // In 28.4 units this is a zigzag with 2.5 pixel steps, 10 pixels high, in 100 rows of 1000
  // points set 25 pixels apart. The rows stay connected, so it is one open figure with a very long
  // outline.
  for (int i = 0; i < 100000; ++i) pts.push_back({(i % 1000) * 40, (i % 2) * 160 + (i / 1000) * 400});
  wave.MoveTo({0, 0});
  ASSERT_TRUE(PathPolyLineTo(wave.get(), pts.data(), static_cast<ULONG>(pts.size())));
  const LINEATTRS thin = Attrs(2, ENDCAP_BUTT, JOIN_ROUND);
  // The flat path still holds the dashes of the triangle. The single figure expected next shows
  // that WidenPath replaces the old contents instead of appending to them.
  ASSERT_TRUE(WidenPath(wave.get(), &thin, &flat));
  ASSERT_EQ(flat.figures.size(), 1u);
  // Without this the test could pass with an outline that fits into one call and never reach the
  // splitting.
  ASSERT_GT(flat.figures[0].count, kMaxCallPoints);
  widened = CreatePathFromFigures(flat);
  ASSERT_NE(widened, nullptr);
  size_t points = 0;
  PATHOBJ_vEnumStart(widened);
  BOOL more;
  do {
    PATHDATA pd{};
    more = PATHOBJ_bEnum(widened, &pd);
    // The count is added before the loop condition is tested, because the batch that comes with a
    // FALSE return still holds points. The sum must match exactly: a split that lost or repeated a
    // point at a seam would change it.
    points += pd.count;
  } while (more);
  EXPECT_EQ(points, flat.figures[0].count);
  EngDeletePath(widened);
}

TEST(EngineWiden, TurnsASharpMiterBeyondTheLimitIntoABevel) {
  // Out to (60, 40) and nearly straight back: the miter reaches about 20 half-widths further.
  PathBuilder path;
  path.MoveTo(PtFx(10, 40)).LinesTo({PtFx(60, 40), PtFx(10, 45)});
  Region sharp, cut;
  // The lines meet at atan(5 / 50), about 5.7 degrees, so the ratio is 1 / sin(2.85 degrees),
  // about 20. A limit of 30 lets the spike through and a limit of 10 cuts it.
  ASSERT_TRUE(Stroke(path.get(), Attrs(6, ENDCAP_BUTT, JOIN_MITER, 30), &sharp));
  ASSERT_TRUE(Stroke(path.get(), Attrs(6, ENDCAP_BUTT, JOIN_MITER, 10), &cut));
  // With a half-width of 3 the tip lies near x = 60 + 3 * 20 = 120. Over its last ten pixels the
  // spike is less than a pixel high and may miss pixel centres, hence 110. Once cut, nothing
  // reaches further than 3 past the corner, x = 63.
  EXPECT_GT(sharp.Bounds().right, 110);
  EXPECT_LE(cut.Bounds().right, 64);
  Region bevel;
  ASSERT_TRUE(Stroke(path.get(), Attrs(6, ENDCAP_BUTT, JOIN_BEVEL, 10), &bevel));
  EXPECT_TRUE(cut.Equals(bevel));

  // A full turn back: no spike, whatever the limit; the stroke is the segment's rectangle.
  PathBuilder back;
  back.MoveTo(PtFx(10, 10)).LinesTo({PtFx(30, 10), PtFx(20, 10)});
  // Both joins must add nothing past x = 30. A round join would put a half disc there, so the
  // plain rectangle holds for these two only.
  for (ULONG join : {JOIN_MITER, JOIN_BEVEL}) {
    Region r;
    ASSERT_TRUE(Stroke(back.get(), Attrs(6, ENDCAP_BUTT, join, 1000), &r));
    Region expect;
    expect.SetRect({10, 7, 30, 13});
    EXPECT_TRUE(r.Equals(expect)) << "join " << join;
  }
}

// Ends are in pixels and kept as doubles, since a dash may end anywhere along a segment and not
// just on the 1/16 pixel grid.
struct Seg {
  double ax, ay, bx, by;
};

// The dashes of a polyline as pieces of its segments, from the style laid along the length.
std::vector<Seg> Dashes(const std::vector<std::pair<double, double>>& pts, bool closed, const std::vector<double>& style,
                        bool startGap, double state) {
  // An odd style is doubled so that dash and gap alternate across the repeat: 12, 5, 3 becomes 12,
  // 5, 3, 12, 5, 3, where the second 12 has the opposite role to the first. The entries must add
  // up to more than zero, or the state could not be reduced by the cycle.
  std::vector<double> v = style;
  if (v.size() % 2) v.insert(v.end(), style.begin(), style.end());
  double cycle = 0;
  for (double e : v) cycle += e;
  std::vector<std::pair<double, double>> on;  // arc-length intervals
  std::vector<Seg> segs;
  std::vector<double> starts;
  double total = 0;
  const size_t n = pts.size(), nseg = closed ? n : n - 1;
  for (size_t i = 0; i < nseg; ++i) {
    const auto& a = pts[i];
    const auto& b = pts[(i + 1) % n];
    segs.push_back({a.first, a.second, b.first, b.second});
    // Each segment remembers the arc length at which it begins, so that the dash intervals, laid
    // along the whole length, can be mapped back to it.
    starts.push_back(total);
    total += std::hypot(b.first - a.first, b.second - a.second);
  }
  size_t k = 0;
  // Finds the entry the state falls in and how much of it is left. The remainder is below the
  // cycle, so the search ends within one round. For 18, 7, 4, 7 and state 5 the first dash has 13
  // left, giving dashes 0..13, 20..24, 31..49 and so on.
  double pos = std::fmod(state, cycle);
  while (pos >= v[k]) pos -= v[k], k = (k + 1) % v.size();
  double left = v[k] - pos, t = 0;
  while (t < total) {
    const double end = std::min(total, t + left);
    // Even entries are dashes unless the style starts with a gap, which swaps the roles. With 12,
    // 5, 3, a starting gap and state 2.5, the gap runs 0..9.5, the dash 9.5..14.5, the next gap to
    // 17.5 and the next dash to 29.5.
    if ((k % 2 == 0) != startGap) on.push_back({t, end});
    t = end;
    k = (k + 1) % v.size();
    left = v[k];
  }
  std::vector<Seg> out;
  for (const auto& [a, b] : on)
    for (size_t i = 0; i < segs.size(); ++i) {
      // A dash that passes a corner is cut into one piece per segment. The first zigzag segment is
      // 80.1 long, so the dash 67..85 yields 67..80.1 there and 80.1..85 on the next.
      const double s0 = starts[i], len = std::hypot(segs[i].bx - segs[i].ax, segs[i].by - segs[i].ay);
      const double lo = std::max(a, s0), hi = std::min(b, s0 + len);
      // This also drops segments of zero length, for which hi cannot exceed lo, before the
      // divisions by len below.
      if (hi <= lo) continue;
      const Seg& s = segs[i];
      const double u0 = (lo - s0) / len, u1 = (hi - s0) / len;
      out.push_back({s.ax + u0 * (s.bx - s.ax), s.ay + u0 * (s.by - s.ay), s.ax + u1 * (s.bx - s.ax), s.ay + u1 * (s.by - s.ay)});
    }
  return out;
}

// The distance from p to the segment, and whether p's foot lies at least `margin` inside it.
double Distance(const Seg& s, double px, double py, double margin, bool* inside) {
  const double dx = s.bx - s.ax, dy = s.by - s.ay, len = std::hypot(dx, dy);
  // The signed distance along the segment from its start to the foot of p. The segment must have
  // length, since this divides by it.
  const double along = ((px - s.ax) * dx + (py - s.ay) * dy) / len;
  *inside = along >= margin && along <= len - margin;
  // Clamping makes the nearest end count for points beyond it: for a segment from (0, 0) to (10,
  // 0) and p = (12, 3), along is 12, t becomes 1 and the distance is hypot(2, 3) = 3.6.
  const double t = std::clamp(along / len, 0.0, 1.0);
  return std::hypot(px - s.ax - t * dx, py - s.ay - t * dy);
}

TEST(EngineWiden, PlacesDashesOfEveryCapAndJoinWithinAPixelOfTheIdealOutline) {
  const std::vector<std::pair<double, double>> zigzag = {{10, 20}, {90, 24}, {40, 60}, {100, 100}, {20, 96}};
  const std::vector<std::pair<double, double>> triangle = {{30, 120}, {150, 130}, {80, 180}};
  struct Style {
    std::vector<double> entries;
    bool startGap;
    double state;
  } styles[] = {{{18, 7, 4, 7}, false, 5}, {{12, 5, 3}, true, 2.5}, {{}, false, 0}};
  const double width = 7, h = width / 2, miter = 4;
  for (ULONG cap : {ENDCAP_BUTT, ENDCAP_SQUARE, ENDCAP_ROUND})
    for (ULONG join : {JOIN_MITER, JOIN_BEVEL, JOIN_ROUND})
      for (const Style& st : styles) {
        // Solid lines once for each cap and each join: round/round, square/bevel, flat/miter.
        if (st.entries.empty() && cap != join) continue;
        PathBuilder path;
        path.MoveTo(PtFx(10, 20));
        for (size_t i = 1; i < zigzag.size(); ++i)
          path.LineTo(PtFx(static_cast<LONG>(zigzag[i].first), static_cast<LONG>(zigzag[i].second)));
        path.MoveTo(PtFx(30, 120)).LinesTo({PtFx(150, 130), PtFx(80, 180)}).Close();
        LINEATTRS la = Attrs(width, cap, join, miter);
        std::vector<FLOAT_LONG> entries;
        for (double e : st.entries) entries.push_back(FLOAT_LONG{static_cast<FLOATL>(e)});
        la.cstyle = static_cast<ULONG>(entries.size());
        la.pstyle = entries.empty() ? nullptr : entries.data();
        // The start gap and the styled flag are added to LA_GEOMETRIC, which Attrs has already set
        // and which must stay.
        la.fl |= (st.startGap ? LA_STARTGAP : 0u) | (entries.empty() ? 0u : LA_STYLED);
        la.elStyleState.e = static_cast<FLOATL>(st.state);
        Region r;
        ASSERT_TRUE(Stroke(path.get(), la, &r));

        std::vector<Seg> dashes;
        if (st.entries.empty()) {
          // One dash far longer than any figure stands for a solid line, so the same oracle serves
          // both.
          dashes = Dashes(zigzag, false, {1e9, 1}, false, 0);
          auto t = Dashes(triangle, true, {1e9, 1}, false, 0);
          dashes.insert(dashes.end(), t.begin(), t.end());
        } else {
          dashes = Dashes(zigzag, false, st.entries, st.startGap, st.state);
          // Each figure is laid out from the same starting state, so the style is expected to
          // begin anew at the triangle and not to run on from the end of the zigzag.
          auto t = Dashes(triangle, true, st.entries, st.startGap, st.state);
          dashes.insert(dashes.end(), t.begin(), t.end());
        }
        // The furthest an outline may get from its dash: 3.5 * 4 = 14 for a miter at its limit,
        // 3.5 * 1.414 = 4.95 for the corner of a square cap, otherwise the half-width of 3.5.
        const double reach = h * (join == JOIN_MITER ? miter : cap == ENDCAP_SQUARE ? std::sqrt(2.0) : 1.0);
        // The grid lies wholly inside the clip rectangle, so a missing pixel cannot be blamed on
        // clipping.
        const PixelGrid g = GridOf(r, RECTL{-10, -10, 190, 200});
        size_t checkedIn = 0;
        g.ForEach([&](LONG x, LONG y) {
          const double px = x + 0.5, py = y + 0.5;
          double dist = 1e300;
          bool body = false;
          for (const Seg& s : dashes) {
            bool inside = false;
            const double d = Distance(s, px, py, 1.0, &inside);
            dist = std::min(dist, d);
            // Certain to be covered: a pixel beside the straight part of a dash, at least 1 from
            // its ends and at most 2.5 from its line. Nearer the ends or the edge, cap, join and
            // rounding decide.
            body |= inside && d <= h - 1;
          }
          if (body) {
            ++checkedIn;
            ASSERT_TRUE(g.Get(x, y)) << "missing " << x << "," << y << " cap " << cap << " join " << join;
          }
          if (dist > reach + 1) {
            ASSERT_FALSE(g.Get(x, y)) << "stray " << x << "," << y << " cap " << cap << " join " << join;
          }
          // With round caps and joins the ideal stroke is exactly the set of points within the
          // half-width, so pixels on both sides of the edge can be checked, except within 0.1 of
          // it.
          if (cap == ENDCAP_ROUND && join == JOIN_ROUND && std::fabs(dist - h) > 0.1) {
            ASSERT_EQ(g.Get(x, y), dist < h) << "round at " << x << "," << y << " distance " << dist;
          }
        });
        // Guards against an oracle that yields too few dashes, in which case the check for missing
        // pixels would have almost nothing to test.
        EXPECT_GT(checkedIn, 300u);
      }
}

TEST(EngineWiden, StrokesCurvesAsTheSetWithinHalfTheWidthOfThem) {
  // An S of two curves with round caps and joins: the pixels whose centres lie within half the
  // width of the curve, but for centres right at that distance.
  const POINTFIX c[7] = {PtFx(20, 100), PtFx(20, 20),  PtFx(90, 20),  PtFx(90, 80),
                         PtFx(90, 140), PtFx(160, 150), PtFx(170, 60)};
  PathBuilder path;
  path.MoveTo(c[0]).BezierTo(c[1], c[2], c[3]).BezierTo(c[4], c[5], c[6]);
  Region r;
  const double width = 11, h = width / 2;
  ASSERT_TRUE(Stroke(path.get(), Attrs(width, ENDCAP_ROUND, JOIN_ROUND), &r));
  std::vector<Seg> fine;
  // The control points are in 28.4 format, so dividing by 16 gives pixels, the unit of the pixel
  // centres.
  double px = c[0].x / 16.0, py = c[0].y / 16.0;
  for (int k = 0; k < 2; ++k)
    for (int i = 1; i <= 250; ++i) {
      const double t = i / 250.0, u = 1 - t;
      // The curves share c[3], so the second starts at offset 3. As px and py carry over from the
      // first, the chord chain has no gap between them.
      const POINTFIX* p = c + 3 * k;
      const double x = (u * u * u * p[0].x + 3 * u * u * t * p[1].x + 3 * u * t * t * p[2].x + t * t * t * p[3].x) / 16;
      const double y = (u * u * u * p[0].y + 3 * u * u * t * p[1].y + 3 * u * t * t * p[2].y + t * t * t * p[3].y) / 16;
      // With 250 chords to a curve of this size the chain stays within about 0.002 pixel of it,
      // far less than the 0.1 band left out below.
      fine.push_back({px, py, x, y});
      px = x, py = y;
    }
  const PixelGrid g = GridOf(r, RECTL{0, 0, 190, 160});
  size_t inside = 0;
  g.ForEach([&](LONG x, LONG y) {
    double dist = 1e300;
    bool unused;
    for (const Seg& s : fine) dist = std::min(dist, Distance(s, x + 0.5, y + 0.5, 0, &unused));
    if (std::fabs(dist - h) < 0.1) return;
    inside += dist < h;
    ASSERT_EQ(g.Get(x, y), dist < h) << "at " << x << "," << y << " distance " << dist;
  });
  EXPECT_GT(inside, 1500u);
}

TEST(EngineWiden, DrawsNothingForFiguresWithoutLengthAndRefusesBadAttributes) {
  PathBuilder dot;
  dot.MoveTo(PtFx(5, 5)).LinesTo({PtFx(5, 5), PtFx(5, 5)});
  dot.MoveTo(PtFx(9, 9)).BezierTo(PtFx(9, 9), PtFx(9, 9), PtFx(9, 9)).Close();
  FlatPath flat;
  const LINEATTRS round = Attrs(4, ENDCAP_ROUND, JOIN_ROUND);
  ASSERT_TRUE(WidenPath(dot.get(), &round, &flat));
  // Success with no figures: a figure without length has no direction, and even round caps leave
  // no dot.
  EXPECT_TRUE(flat.figures.empty());

  // Repeated points inside a line change nothing.
  PathBuilder plain, repeated;
  plain.MoveTo(PtFx(10, 10)).LinesTo({PtFx(30, 10), PtFx(30, 30)});
  // The repeats sit at the start, the corner and the end. A segment of zero length has no
  // direction, so taking one for a square cap or a join would turn or lose it.
  repeated.MoveTo(PtFx(10, 10)).LinesTo({PtFx(10, 10), PtFx(30, 10), PtFx(30, 10), PtFx(30, 30), PtFx(30, 30)});
  for (ULONG join : {JOIN_MITER, JOIN_BEVEL, JOIN_ROUND}) {
    Region a, b;
    ASSERT_TRUE(Stroke(plain.get(), Attrs(6, ENDCAP_SQUARE, join), &a));
    ASSERT_TRUE(Stroke(repeated.get(), Attrs(6, ENDCAP_SQUARE, join), &b));
    EXPECT_TRUE(a.Equals(b)) << "join " << join;
  }

  FlatPath keep;
  // A marker point, so that a refusal which cleared or partly filled the output would show in the
  // size check below.
  keep.points.push_back({1, 2});
  PathBuilder line;
  line.MoveTo(PtFx(0, 0)).LineTo(PtFx(10, 0));
  FLOAT_LONG zeros[2] = {{0.0f}, {0.0f}}, nanStyle[2] = {{NAN}, {2.0f}}, negative[2] = {{-1.0f}, {2.0f}};
  struct Case {
    const char* name;
    LINEATTRS la;
  } bad[] = {
      {"NaN width", Attrs(NAN, ENDCAP_ROUND, JOIN_ROUND)},
      {"zero width", Attrs(0, ENDCAP_ROUND, JOIN_ROUND)},
      {"negative width", Attrs(-3, ENDCAP_ROUND, JOIN_ROUND)},
      {"infinite width", Attrs(INFINITY, ENDCAP_ROUND, JOIN_ROUND)},
      {"unknown cap", Attrs(2, 7, JOIN_ROUND)},
      {"unknown join", Attrs(2, ENDCAP_ROUND, 9)},
  };
  for (Case& c : bad) {
    // Clearing the error first makes sure the code read afterwards comes from this call and not
    // from the case before.
    SetLastError(0);
    EXPECT_FALSE(WidenPath(line.get(), &c.la, &keep)) << c.name;
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER) << c.name;
  }
  LINEATTRS styled = Attrs(2, ENDCAP_BUTT, JOIN_BEVEL);
  styled.cstyle = 2;
  styled.pstyle = nanStyle;
  // These styles are refused although fl holds only LA_GEOMETRIC, so cstyle and pstyle count even
  // without LA_STYLED.
  EXPECT_FALSE(WidenPath(line.get(), &styled, &keep));
  styled.pstyle = negative;
  EXPECT_FALSE(WidenPath(line.get(), &styled, &keep));
  styled.pstyle = nullptr;
  EXPECT_FALSE(WidenPath(line.get(), &styled, &keep));
  LINEATTRS cosmetic = Attrs(2, ENDCAP_BUTT, JOIN_BEVEL);
  cosmetic.fl = 0;
  EXPECT_FALSE(WidenPath(line.get(), &cosmetic, &keep));
  // A style far finer than the line is long is refused, not ground through.
  FLOAT_LONG fine[2] = {{1e-7f}, {1e-7f}};
  PathBuilder longLine;
  longLine.MoveTo(PtFx(0, 0)).LineTo(PtFx(4000, 0));
  styled.pstyle = fine;
  EXPECT_FALSE(WidenPath(longLine.get(), &styled, &keep));
  // A stroke that would leave the coordinate range is refused.
  PathBuilder edge;
  // The line itself is within range; only its outline, 4 to each side, would reach kMaxDeviceCoord
  // + 3.
  edge.MoveTo(PtFx(kMaxDeviceCoord - 1, 0)).LineTo(PtFx(kMaxDeviceCoord - 1, 50));
  const LINEATTRS wide = Attrs(8, ENDCAP_BUTT, JOIN_BEVEL);
  EXPECT_FALSE(WidenPath(edge.get(), &wide, &keep));
  EXPECT_EQ(keep.points.size(), 1u);  // untouched by every refusal
  // Style entries of zero length only: a solid line.
  styled.pstyle = zeros;
  Region solid, plainLine;
  ASSERT_TRUE(Stroke(line.get(), styled, &solid));
  ASSERT_TRUE(Stroke(line.get(), Attrs(2, ENDCAP_BUTT, JOIN_BEVEL), &plainLine));
  EXPECT_TRUE(solid.Equals(plainLine));
}

}  // namespace
