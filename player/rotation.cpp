// The coordinates of a page turned by 90 degrees: every point is turned about the page's rotation
// extent before it reaches the DC. The arithmetic is 64-bit and held to the 32-bit range, so pages
// larger than 32,767 device units turn correctly.
#include <algorithm>

#include "player/geometry.h"
#include "player/player.h"

namespace velq::player {

namespace {

constexpr DWORD kTurned = 0x1, kTurnDirection = 0x2;

}  // namespace

POINT RotatePoint(int32_t extent, DWORD flags, POINT p) {
  if ((flags & kTurned) == 0) return p;
  if ((flags & kTurnDirection) != 0) return {p.y, Clamp32(int64_t{extent} - p.x)};
  return {Clamp32(int64_t{extent} - p.y), p.x};
}

RectXYWH RotateRect_XYWH(int32_t extent, DWORD flags, RectXYWH r) {
  if ((flags & kTurned) == 0) return r;
  if ((flags & kTurnDirection) != 0) return {r.y, Clamp32(int64_t{extent} - r.width - r.x), r.height, r.width};
  return {Clamp32(int64_t{extent} - r.height - r.y), r.x, r.height, r.width};
}

RectXYWH RotateRectC_XYWH(const PlayerGlobals* g, RectXYWH r) {
  return RotateRect_XYWH(g->iRotateExtent, g->dwPageFlags, r);
}

RECT RotateRectC(const PlayerGlobals* g, RECT r) {
  const POINT a = RotatePoint(g->iRotateExtent, g->dwPageFlags, {r.left, r.top});
  const POINT b = RotatePoint(g->iRotateExtent, g->dwPageFlags, {r.right, r.bottom});
  return {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

}  // namespace velq::player
