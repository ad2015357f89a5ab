// Advances and extent of a text run, in integers only so that every machine records the same.
#include <cmath>
#include <limits>

#include "finishing/core/jf_text.h"
#include "platform/base/errors.h"

namespace velq::finishing {
namespace {

// Symmetric, so that a negated entry fits as well.
bool FitsLong(int64_t v) { return v >= -std::numeric_limits<LONG>::max() && v <= std::numeric_limits<LONG>::max(); }

// Offsets from the first origin beyond 32 bits cannot be recorded; below that their squares
// sum without overflow.
bool OffsetFits(int64_t v) { return FitsLong(v); }

uint64_t Square(int64_t v) { return static_cast<uint64_t>(v * v); }

}  // namespace

uint64_t CeilSqrt(uint64_t v) {
  // A floating-point estimate, then corrected in integers, so that the answer does not depend on
  // the machine's rounding: r ends as the floor root (r < 2^32, so no square overflows).
  constexpr uint64_t kMax = 0xFFFFFFFF;
  uint64_t r = static_cast<uint64_t>(std::sqrt(static_cast<double>(v)));
  if (r > kMax) r = kMax;
  while (r * r > v) --r;
  while (r < kMax && (r + 1) * (r + 1) <= v) ++r;
  return r * r == v ? r : r + 1;
}

DWORD ComputeAdvances(const POINTL* origins, ULONG n, LONG* advances, POINTL* extent) {
  *extent = POINTL{0, 0};
  if (n == 0) return 0;
  const POINTL first = origins[0];
  int64_t previous = 0, farthest = 0;
  ULONG farthestAt = 0;
  for (ULONG i = 1; i <= n; ++i) {
    int64_t distance = 0;
    if (i < n) {
      const int64_t dx = int64_t{origins[i].x} - first.x, dy = int64_t{origins[i].y} - first.y;
      if (!OffsetFits(dx) || !OffsetFits(dy)) return ERROR_INVALID_PARAMETER;
      distance = static_cast<int64_t>(CeilSqrt(Square(dx) + Square(dy)));  // below 2^32
      if (dy > 0) distance = -distance;
      const int64_t magnitude = distance < 0 ? -distance : distance;
      if (magnitude > farthest) {
        farthest = magnitude;
        farthestAt = i;
      }
      const int64_t step = distance - previous;
      if (!FitsLong(step)) return ERROR_INVALID_PARAMETER;
      advances[i - 1] = static_cast<LONG>(step);
      previous = distance;
    } else {
      advances[n - 1] = 1;
    }
  }
  if (farthestAt == 0) return 0;  // one shared origin
  const int64_t ex = int64_t{origins[farthestAt].x} - first.x, ey = int64_t{origins[farthestAt].y} - first.y;
  *extent = POINTL{static_cast<LONG>(ex), static_cast<LONG>(ey)};
  if (ey > 0) {
    for (ULONG i = 0; i < n; ++i) advances[i] = -advances[i];
  }
  return 0;
}

}  // namespace velq::finishing
