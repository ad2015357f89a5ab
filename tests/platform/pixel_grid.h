// A pixel-set oracle for the geometry tests: a grid of device pixels over a window, the region
// that its pixels make (one-row rectangles through the region's own builder), and a printer for
// regions in test failures.
#pragma once

#include <cstdint>
#include <functional>
#include <ostream>
#include <vector>

#include "platform/engine/region.h"

namespace velq::test {

class PixelGrid {
 public:
  explicit PixelGrid(const RECTL& window)
      : w_(window), cells_(static_cast<size_t>(window.right - window.left) * static_cast<size_t>(window.bottom - window.top)) {}

  const RECTL& window() const { return w_; }
  bool Get(LONG x, LONG y) const {
    if (x < w_.left || x >= w_.right || y < w_.top || y >= w_.bottom) return false;
    return cells_[Index(x, y)] != 0;
  }
  void Set(LONG x, LONG y, bool v) {
    if (x < w_.left || x >= w_.right || y < w_.top || y >= w_.bottom) return;
    cells_[Index(x, y)] = v ? 1 : 0;
  }
  void Fill(const RECTL& r, const std::function<bool(bool)>& f) {
    for (LONG y = r.top; y < r.bottom; ++y)
      for (LONG x = r.left; x < r.right; ++x) Set(x, y, f(Get(x, y)));
  }
  void ForEach(const std::function<void(LONG, LONG)>& f) const {
    for (LONG y = w_.top; y < w_.bottom; ++y)
      for (LONG x = w_.left; x < w_.right; ++x) f(x, y);
  }
  size_t Count() const {
    size_t n = 0;
    for (uint8_t c : cells_) n += c;
    return n;
  }
  // The region of the set pixels, built from one-row runs.
  void ToRegion(plat::Region* out) const {
    std::vector<RECTL> runs;
    for (LONG y = w_.top; y < w_.bottom; ++y)
      for (LONG x = w_.left; x < w_.right;) {
        if (!Get(x, y)) {
          ++x;
          continue;
        }
        LONG e = x;
        while (e < w_.right && Get(e, y)) ++e;
        runs.push_back({x, y, e, y + 1});
        x = e;
      }
    out->SetRects(runs.data(), runs.size());
  }
  // Whether the set pixels are exactly one rectangle.
  bool IsRectangle() const {
    LONG l = w_.right, t = w_.bottom, r = w_.left, b = w_.top;
    ForEach([&](LONG x, LONG y) {
      if (!Get(x, y)) return;
      l = std::min(l, x), t = std::min(t, y), r = std::max(r, x + 1), b = std::max(b, y + 1);
    });
    return Count() > 0 && Count() == static_cast<size_t>(r - l) * static_cast<size_t>(b - t);
  }

 private:
  size_t Index(LONG x, LONG y) const {
    return static_cast<size_t>(y - w_.top) * static_cast<size_t>(w_.right - w_.left) + static_cast<size_t>(x - w_.left);
  }
  RECTL w_;
  std::vector<uint8_t> cells_;
};

// The region's pixels within the window, read through ContainsPoint.
inline PixelGrid GridOf(const plat::Region& rgn, const RECTL& window) {
  PixelGrid g(window);
  g.ForEach([&](LONG x, LONG y) { g.Set(x, y, rgn.ContainsPoint(x, y)); });
  return g;
}

// A readable dump of a region's bands for failure messages.
inline std::ostream& operator<<(std::ostream& os, const plat::Region& rgn) {
  for (const plat::RegionBand& b : rgn.bands()) {
    os << "[" << b.top << "," << b.bottom << ":";
    for (size_t i = 0; i < b.count; ++i) os << " " << rgn.spans()[b.first + i].left << "-" << rgn.spans()[b.first + i].right;
    os << "]";
  }
  return os;
}

// A small deterministic generator.
class Lcg {
 public:
  explicit Lcg(uint32_t seed) : s_(seed) {}
  uint32_t Next() {
    s_ = s_ * 1664525u + 1013904223u;
    return s_ >> 8;
  }
  LONG Range(LONG lo, LONG hi) { return lo + static_cast<LONG>(Next() % static_cast<uint32_t>(hi - lo)); }

 private:
  uint32_t s_;
};

}  // namespace velq::test
