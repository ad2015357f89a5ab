// The path of a DC's bracket: points in 28.4 device units with their PolyDraw kinds, as the
// drawing calls add them, and the engine path made of it.
#pragma once

#include <vector>

#include "platform/gdi/internal/device_context.h"
#include "platform/gdi/paths.h"

namespace velq::plat::gdi {

// The most points one path holds.
constexpr size_t kMaxPathPoints = size_t{1} << 20;

struct PathBracket {
  bool open = true;  // until EndPath
  std::vector<POINTFIX> pts;
  std::vector<BYTE> types;  // PT_MOVETO, PT_LINETO or PT_BEZIERTO, with PT_CLOSEFIGURE
  bool newFigure = true;    // the next line or curve starts a figure of its own
};

// The DC's open bracket, or nullptr.
PathBracket* OpenBracket(DeviceContext& dc);

// Adds n points of one kind (PT_LINETO or PT_BEZIERTO, n a multiple of 3 for Beziers) after
// `start`: continuing from it (fromCurrent: start is the current position) or as a figure of its
// own beginning there; `close` closes it. False with ERROR_INVALID_PARAMETER when the path would
// hold more than kMaxPathPoints points; the path is then unchanged.
bool AddFigure(PathBracket& b, POINTFIX start, bool fromCurrent, const POINTFIX* pts, size_t n, BYTE kind, bool close);

// The kinds of a PolyDraw array are well formed: known kinds, Beziers in triples, closing only
// on a line or on a triple's last point.
bool PolyDrawKindsOk(const BYTE* pj, size_t c);
// Adds a checked PolyDraw array (device points) that continues from the current position.
bool AddPolyDraw(PathBracket& b, POINTFIX current, const POINTFIX* pts, const BYTE* pj, size_t c);

// The engine path of the points (figures of a lone move left out); closeAll closes every figure.
// nullptr with the last error.
PATHOBJ* MakeEnginePath(const PathBracket& b, bool closeAll);

}  // namespace velq::plat::gdi
