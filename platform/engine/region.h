// The layer's region: a set of device pixels kept as bands (rows of equal height, each with
// sorted, disjoint, non-touching spans; vertically adjacent bands with equal spans merged). Every
// operation leaves the region in that canonical form, so equal pixel sets compare equal. For the
// layer's GDI client and raster core, never for driver code (drivers see regions only through
// CLIPOBJ). Nothing here throws; a failed operation leaves its target unchanged and sets the last
// error (ERROR_INVALID_PARAMETER for bad input, ERROR_NOT_ENOUGH_MEMORY).
#pragma once

#include <cstddef>
#include <vector>

#include "platform/engine/engine.h"

// Region kinds, as the combining calls answer them (0 is the failure).
#define NULLREGION 1
#define SIMPLEREGION 2
#define COMPLEXREGION 3

// Combining modes.
#define RGN_AND 1
#define RGN_OR 2
#define RGN_XOR 3
#define RGN_DIFF 4
#define RGN_COPY 5

// Fill rules of scan conversion.
#define ALTERNATE 1
#define WINDING 2

namespace velq::plat {

// The largest device coordinate a region or a scanned outline may hold: 28.4 still holds it.
constexpr LONG kMaxDeviceCoord = 0x7FFFFFF;
// The most points that one scan, flattening or widening call takes from its caller.
constexpr size_t kMaxCallPoints = size_t{1} << 18;

struct RegionSpan {
  LONG left;
  LONG right;
};

// Rows top to bottom - 1 hold the spans spans()[first] .. spans()[first + count - 1].
struct RegionBand {
  LONG top;
  LONG bottom;
  size_t first;
  size_t count;
};

class PLATFORM_CPP_API Region {
 public:
  Region() noexcept = default;
  Region(Region&& other) noexcept = default;
  Region& operator=(Region&& other) noexcept = default;
  Region(const Region&) = delete;
  Region& operator=(const Region&) = delete;

  // Each answers the new kind, or 0 on failure. Coordinates beyond +-kMaxDeviceCoord are refused;
  // an empty rectangle gives the empty region.
  int SetRect(const RECTL& r) noexcept;
  int SetRects(const RECTL* rects, size_t n) noexcept;  // the union
  int CopyFrom(const Region& other) noexcept;
  // *this = a op b (RGN_COPY copies a). a and b may be *this.
  int Combine(const Region& a, const Region& b, int mode) noexcept;
  int Offset(LONG dx, LONG dy) noexcept;
  void Clear() noexcept;

  int Kind() const noexcept;
  bool IsEmpty() const noexcept { return bands_.empty(); }
  RECTL Bounds() const noexcept;  // all 0 for the empty region
  bool ContainsPoint(LONG x, LONG y) const noexcept;
  bool IntersectsRect(const RECTL& r) const noexcept;  // some pixel of r is in the region
  bool ContainsRect(const RECTL& r) const noexcept;    // every pixel of r is (r not empty)
  bool Equals(const Region& other) const noexcept;
  size_t RectCount() const noexcept { return spans_.size(); }

  const std::vector<RegionBand>& bands() const noexcept { return bands_; }
  const std::vector<RegionSpan>& spans() const noexcept { return spans_; }

 private:
  friend struct RegionAccess;
  std::vector<RegionBand> bands_;
  std::vector<RegionSpan> spans_;
};

// A clip object for a drawing call that touches prclDraw (the whole region when NULL), made from
// the region: DC_TRIVIAL when the region holds all of prclDraw, DC_RECT when the part of the
// region within it is one rectangle (or nothing), DC_COMPLEX otherwise; iFComplexity FC_RECT,
// FC_RECT4 or FC_COMPLEX by the rectangles of that part; rclBounds the region's bounds within
// prclDraw. The enumeration with bAll and CLIPOBJ_ppoGetPath give the whole region (for
// DC_TRIVIAL, as for every trivial clip, rclBounds). Free it with DeleteClipObject.
PLATFORM_CPP_API CLIPOBJ* CreateRegionClipObject(const Region& rgn, const RECTL* prclDraw);

// Scan conversion. A device pixel is in the result when its centre lies inside the outline under
// the fill rule (ALTERNATE or WINDING); a centre on the outline counts where the inside lies right
// of it or below it (a shape's left and top edges hold their centres, its right and bottom edges
// do not). Only pixels within rclClip are computed: rows outside it cost nothing, and edges wholly
// beside it are not stepped.
// Polygons are given in 28.4: cPolys counts, pcpt[i] points each (the last point joins the first);
// polygons of fewer than three points add nothing. Answers the kind of *out, 0 on failure (more
// than kMaxCallPoints points, a coordinate beyond +-kMaxDeviceCoord units, a bad rule or clip).
PLATFORM_CPP_API int ScanPolygons(Region* out, const POINTFIX* ppt, const ULONG* pcpt, ULONG cPolys, int iFillMode,
                                  const RECTL& rclClip);
// The same for a path: Beziers flattened, every figure closed.
PLATFORM_CPP_API int ScanPath(Region* out, PATHOBJ* ppo, int iFillMode, const RECTL& rclClip);
// The same for figures the layer made itself (a widened stroke): up to kMaxFlatPoints points.
struct FlatPath;
PLATFORM_CPP_API int ScanFlatPath(Region* out, const FlatPath& flat, int iFillMode, const RECTL& rclClip);

}  // namespace velq::plat
