// Strokes widened here into outlines that a winding fill paints.
#include "platform/gdi/internal/stroke_outline.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/engine/region.h"
#include "platform/gdi/internal/mapping.h"

namespace velq::plat::gdi {

namespace {

// Owns an engine path and deletes it on every way out of the scope. It must not be copied, since
// both copies would delete the same path.
struct PathHolder {
  PATHOBJ* ppo = nullptr;
  ~PathHolder() {
    if (ppo) EngDeletePath(ppo);
  }
};

// A rotation with one scale, mirrored or not: circles stay circles.
bool KeepsShapes(const Matrix& m) {
  // The tolerance follows the largest coefficient, so the answer does not depend on the scale.
  // Diagonals 2 and 2 pass as a rotation, 2 and -2 as a mirror; 2 and 3 fail both tests.
  const double eps = 1e-9 * std::max({std::fabs(m.m11), std::fabs(m.m12), std::fabs(m.m21), std::fabs(m.m22)});
  return (std::fabs(m.m11 - m.m22) <= eps && std::fabs(m.m12 + m.m21) <= eps) ||
         (std::fabs(m.m11 + m.m22) <= eps && std::fabs(m.m12 - m.m21) <= eps);
}

// Every point of the figures through t, in 28.4; false when one leaves the device range.
bool MapFigures(const FlatPath& in, const Matrix& t, FlatPath* out) {
  constexpr double kMaxFix = static_cast<double>(kMaxDeviceCoord) * 16;
  FlatPath mapped;
  mapped.figures = in.figures;
  mapped.points.resize(in.points.size());
  for (size_t i = 0; i < in.points.size(); ++i) {
    const double x = in.points[i].x / 16.0, y = in.points[i].y / 16.0;
    // With x = 24 (1.5), m11 = 2, dx = 1 and no other terms, the result is 4.0, stored as 64.
    const double fx = std::round((x * t.m11 + y * t.m21 + t.dx) * 16),
                 fy = std::round((x * t.m12 + y * t.m22 + t.dy) * 16);
    // Written as negated comparisons so that NaN fails too; the casts below need a value already
    // known to fit.
    if (!(std::fabs(fx) <= kMaxFix) || !(std::fabs(fy) <= kMaxFix)) return false;
    mapped.points[i] = POINTFIX{static_cast<FIX>(fx), static_cast<FIX>(fy)};
  }
  *out = std::move(mapped);
  return true;
}

enum class WorldResult { Done, OutOfRange, Failed };

// The geometric stroke widened in world units and mapped to the device. OutOfRange (the last
// error left alone) when the world points leave the device range: the caller widens on the device.
WorldResult WidenInWorld(PATHOBJ* ppo, const LINEATTRS& wla, const Matrix& m, FlatPath* out) {
  Matrix inv;
  FlatPath device, world, outline;
  // A matrix without an inverse also answers OutOfRange, which sends the caller to the device
  // widening.
  if (!Inverse(m, &inv)) return WorldResult::OutOfRange;
  if (!FlattenPath(ppo, &device)) return WorldResult::Failed;
  if (!MapFigures(device, inv, &world)) return WorldResult::OutOfRange;
  PathHolder wp{CreatePathFromFigures(world)};
  if (!wp.ppo || !WidenPath(wp.ppo, &wla, &outline)) return WorldResult::Failed;
  // Too late for the fallback: an outline that leaves the range here fails the stroke, and
  // MapFigures sets no error itself.
  if (!MapFigures(outline, m, out)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return WorldResult::Failed;
  }
  return WorldResult::Done;
}

}  // namespace

bool StrokeOutline(PATHOBJ* ppo, const PenObject& pen, const LINEATTRS& la, const Matrix& m, const GDIINFO& gi,
                   FlatPath* out) {
  LINEATTRS dla = la;
  std::vector<FLOAT_LONG> dashes;
  if (pen.Geometric()) {
    dashes = pen.dashes;
    dla.elWidth.e = static_cast<FLOATL>(pen.width);
    dla.pstyle = dashes.empty() ? nullptr : dashes.data();
    dla.cstyle = static_cast<ULONG>(dashes.size());
    // Under a shear or unequal scales a round pen becomes an ellipse, which one device width
    // cannot express, so width and dashes stay in world units here.
    if (!KeepsShapes(m)) {
      const WorldResult r = WidenInWorld(ppo, dla, m, out);
      if (r != WorldResult::OutOfRange) return r == WorldResult::Done;
    }
    const double scale = LengthScale(m);
    // Scales the dashes in place only after the world attempt, which needs them unscaled.
    for (FLOAT_LONG& d : dashes) d.e = static_cast<FLOATL>(d.e * scale);
    dla.elWidth.e = static_cast<FLOATL>(pen.width * scale);
    dla.elStyleState.e = static_cast<FLOATL>(la.elStyleState.e * scale);
  } else {
    // Device length of one style unit: denStyleStep 3 over xStyleStep 1 makes a dash of 2 six
    // long.
    const double step =
        gi.xStyleStep > 0 && gi.denStyleStep > 0 ? static_cast<double>(gi.denStyleStep) / gi.xStyleStep : 1.0;
    if (la.fl & LA_ALTERNATE) {
      dashes.assign(2, FLOAT_LONG{});
      dashes[0].e = dashes[1].e = 1.0f;
    } else {
      dashes.resize(pen.dashes.size());
      // Cosmetic dashes are read as integers and stored as floats, because the line is widened as
      // a geometric one below.
      for (size_t i = 0; i < dashes.size(); ++i) dashes[i].e = static_cast<FLOATL>(pen.dashes[i].l);
    }
    for (FLOAT_LONG& d : dashes) d.e = static_cast<FLOATL>(d.e * step);
    dla.fl = LA_GEOMETRIC | (la.fl & LA_STARTGAP);
    dla.iJoin = JOIN_BEVEL;
    dla.iEndCap = ENDCAP_BUTT;
    dla.elWidth.e = 1.0f;
    dla.elStyleState.e = 0.0f;
  }
  // Set again because the cosmetic branch fills the vector after la was copied; dashes must
  // outlive the WidenPath call.
  dla.pstyle = dashes.empty() ? nullptr : dashes.data();
  dla.cstyle = static_cast<ULONG>(dashes.size());
  return WidenPath(ppo, &dla, out) != FALSE;
}

}  // namespace velq::plat::gdi
