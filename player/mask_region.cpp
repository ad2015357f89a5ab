// The region a masked blit draws through: the set pixels of its one-bit mask, the mask's area
// (from the mask origin, the source's size) stretched onto the destination as the source is,
// turned with the page and mapped to device units. Built from the mask's runs of set pixels, so
// its cost follows the mask, never the destination's size.
#include <algorithm>
#include <cstdint>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/gdi/dc_state.h"
#include "player/bitmaps.h"
#include "player/geometry.h"

namespace velq::player {

namespace {

constexpr DWORD kTurned = 0x1;

// Regions joined pairwise as a binary counter joins its carries: n rectangles cost n log n, and
// no more than log n regions are alive at a time.
class RegionJoin {
 public:
  ~RegionJoin() {
    for (auto& e : stack_) DeleteObject(static_cast<HGDIOBJ>(e.first));
  }
  bool Add(HRGN r) {
    int level = 0;
    while (!stack_.empty() && stack_.back().second == level) {
      HRGN top = stack_.back().first;
      stack_.pop_back();
      const int kind = CombineRgn(top, top, r, RGN_OR);
      DeleteObject(static_cast<HGDIOBJ>(r));
      r = top;
      if (kind == ERROR) {
        DeleteObject(static_cast<HGDIOBJ>(r));
        return false;
      }
      ++level;
    }
    stack_.push_back({r, level});
    return true;
  }
  // The union of everything added (the empty region when nothing was); NULL on failure.
  HRGN Finish() {
    if (stack_.empty()) return CreateRectRgn(0, 0, 0, 0);
    HRGN all = stack_.back().first;
    stack_.pop_back();
    while (!stack_.empty()) {
      HRGN next = stack_.back().first;
      stack_.pop_back();
      const int kind = CombineRgn(all, all, next, RGN_OR);
      DeleteObject(static_cast<HGDIOBJ>(next));
      if (kind == ERROR) {
        DeleteObject(static_cast<HGDIOBJ>(all));
        return nullptr;
      }
    }
    return all;
  }

 private:
  std::vector<std::pair<HRGN, int>> stack_;
};

// The first of count destination pixels whose stretched position, floor(X x area / count), is
// at least a (0 <= a <= area).
inline int64_t FirstCovering(int64_t a, int64_t area, int64_t count) { return (a * count + area - 1) / area; }

// One axis of the stretch: destination pixels [start, start + count) show area pixels from
// origin on, mirrored when the destination's extent is negative.
struct Axis {
  int64_t start, count, origin, area;
  bool mirrored;
  static Axis Of(int32_t pos, int32_t extent, int32_t origin, int32_t area) {
    const int64_t e = extent;
    return Axis{e >= 0 ? pos : pos + e, e >= 0 ? e : -e, origin, area, e < 0};
  }
  // The destination pixels [lo, hi) that show the area's pixels [a, b) (area coordinates).
  std::pair<int64_t, int64_t> Span(int64_t a, int64_t b) const {
    int64_t lo = FirstCovering(a, area, count), hi = FirstCovering(b, area, count);
    if (mirrored) std::tie(lo, hi) = std::pair<int64_t, int64_t>{count - hi, count - lo};
    return {start + lo, start + hi};
  }
};

}  // namespace

HRGN MaskRegion(PlayerGlobals* g, const journal::Blit& b, const PlayerDib& mask, const uint8_t* bits) {
  const BITMAPINFOHEADER& h = mask.bmiHeader;
  if (h.biBitCount != 1 || h.biCompression != BI_RGB) {
    Fail(g, 1, "blit.mask: a mask of " + std::to_string(h.biBitCount) + " bits per pixel");
    return nullptr;
  }
  const int64_t maskRows = h.biHeight < 0 ? -int64_t{h.biHeight} : int64_t{h.biHeight}, maskWidth = h.biWidth;
  const uint64_t stride = DibStride(1, static_cast<uint64_t>(maskWidth));
  // The mask's area has the source's size; without a source, the destination's.
  const int32_t areaW = b.hasSource ? b.src[2] : b.dst[2], areaH = b.hasSource ? b.src[3] : b.dst[3];
  const Axis ax = Axis::Of(b.dst[0], b.dst[2], b.mask[0], areaW), ay = Axis::Of(b.dst[1], b.dst[3], b.mask[1], areaH);
  RegionJoin join;
  if (areaW > 0 && areaH > 0 && ax.count > 0 && ay.count > 0) {
    // The area's rows and columns that lie inside the mask; the rest of the area is clear.
    const int64_t v0 = std::max<int64_t>(0, -ay.origin), v1 = std::min<int64_t>(areaH, maskRows - ay.origin);
    const int64_t u0 = std::max<int64_t>(0, -ax.origin), u1 = std::min<int64_t>(areaW, maskWidth - ax.origin);
    for (int64_t v = v0; v < v1; ++v) {
      const auto [top, bottom] = ay.Span(v, v + 1);
      if (top >= bottom) continue;  // a row the shrink leaves out
      const int64_t y = ay.origin + v;
      const uint8_t* row = bits + static_cast<uint64_t>(h.biHeight < 0 ? y : maskRows - 1 - y) * stride;
      for (int64_t u = u0; u < u1;) {
        auto set = [&](int64_t k) { const int64_t x = ax.origin + k; return ((row[x / 8] >> (7 - x % 8)) & 1) != 0; };
        if (!set(u)) {
          ++u;
          continue;
        }
        int64_t end = u + 1;
        while (end < u1 && set(end)) ++end;
        const auto [left, right] = ax.Span(u, end);
        u = end;
        if (left >= right) continue;
        // The run as a logical rectangle, turned with the page and mapped to the device.
        const int64_t l = std::min(left, right), t = std::min(top, bottom);
        const int64_t w = right - left, hh = bottom - top;
        if (l < INT32_MIN || t < INT32_MIN || l + w > INT32_MAX || t + hh > INT32_MAX) {
          Fail(g, 1, "blit.mask: the mask's runs leave the coordinate range");
          return nullptr;
        }
        RectXYWH r{static_cast<int32_t>(l), static_cast<int32_t>(t), static_cast<int32_t>(w), static_cast<int32_t>(hh)};
        if ((g->dwPageFlags & kTurned) != 0) r = RotateRectC_XYWH(g, r);
        POINT corners[2] = {{r.x, r.y}, {Clamp32(int64_t{r.x} + r.width), Clamp32(int64_t{r.y} + r.height)}};
        HRGN one = LPtoDP(g->hdc, corners, 2)
                       ? CreateRectRgn(std::min(corners[0].x, corners[1].x), std::min(corners[0].y, corners[1].y),
                                       std::max(corners[0].x, corners[1].x), std::max(corners[0].y, corners[1].y))
                       : nullptr;
        if (one == nullptr || !join.Add(one)) {
          Fail(g, 1, "blit.mask: the mask's region cannot be made");
          return nullptr;
        }
      }
    }
  }
  HRGN all = join.Finish();
  if (all == nullptr) Fail(g, 1, "blit.mask: the mask's region cannot be made");
  return all;
}

}  // namespace velq::player
