// The outline of a stroke: for a device that draws no wide lines, and for a stroke the device
// refuses.
#pragma once

#include "platform/engine/path_geometry.h"
#include "platform/gdi/internal/device_context.h"

namespace velq::plat::gdi {

// Closed polygons in 28.4 device units whose union, filled with the winding rule, is the stroke of
// the path (device points) with the pen's line attributes la:
//   - a geometric pen: its width, dashes and style state are in world units and m takes them to
//     the device. Under a transform that keeps shapes (a rotation with one scale, mirrored or not)
//     the stroke is widened on the device with the width scaled; under any other it is widened in
//     world units and the outline mapped, so that the width follows the scale of each direction
//     (widened on the device with the mean scale when the world points leave the device range);
//   - a cosmetic pen: one device unit wide with flat ends and bevel joins, its style steps (or the
//     alternate style's single units) in device units by the device's style step.
// False with the last error set.
bool StrokeOutline(PATHOBJ* ppo, const PenObject& pen, const LINEATTRS& la, const Matrix& m, const GDIINFO& gi,
                   FlatPath* out);

}  // namespace velq::plat::gdi
