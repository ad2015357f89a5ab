// Path geometry for the layer's GDI client and raster core (not for driver code): Beziers
// flattened into lines, and geometric strokes widened into polygons that a winding fill paints.
// All in 28.4 device coordinates. Nothing here throws; failures return FALSE with the last error
// set (ERROR_INVALID_PARAMETER, ERROR_NOT_ENOUGH_MEMORY) and leave the output unchanged.
#pragma once

#include <cstddef>
#include <vector>

#include "platform/engine/engine.h"

namespace velq::plat {

// Figures of line segments: figure i is points[first .. first + count - 1].
struct FlatFigure {
  size_t first;
  size_t count;
  bool closed;
};

struct FlatPath {
  std::vector<POINTFIX> points;
  std::vector<FlatFigure> figures;
};

// The most line segments one Bezier curve becomes.
constexpr size_t kMaxCurveSegments = 4096;
// The most points a flattened or widened result may hold.
constexpr size_t kMaxFlatPoints = size_t{1} << 22;

// The path's figures with every Bezier replaced by lines that stay within 1/16 device unit of
// the curve; a curve whose control points bend by more than about 350,000 units (a second
// difference) gets kMaxCurveSegments lines and a coarser fit. Repeated points are dropped.
// Refuses paths of more than kMaxFlatPoints points (a path holds the points of many calls, each
// capped when it was built), coordinates beyond +-kMaxDeviceCoord units and Bezier records whose
// points do not come in threes.
PLATFORM_CPP_API BOOL FlattenPath(PATHOBJ* ppo, FlatPath* out);

// A geometric stroke of the path with pla's width, end cap, join, miter limit and style, all in
// device units (the style entries and the style state as floats), turned into closed polygons
// (one figure each) whose union, filled with the winding rule, is the stroke. Every figure of the
// path starts its style at elStyleState; LA_STARTGAP makes the first entry a gap. Zero-length
// segments and repeated points are skipped; a figure with no length draws nothing. A miter
// longer than the miter limit (below 1 counts as 1) times the width becomes a bevel.
PLATFORM_CPP_API BOOL WidenPath(PATHOBJ* ppo, const LINEATTRS* pla, FlatPath* out);

// A new path of the figures (free it with EngDeletePath); figures of fewer than two points are
// left out.
PLATFORM_CPP_API PATHOBJ* CreatePathFromFigures(const FlatPath& flat);

}  // namespace velq::plat
