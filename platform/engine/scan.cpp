// Scan conversion of closed polygons in 28.4 into regions, with either fill rule.
//
// Row y samples the outline at y + 1/2: an edge from (xa, ya) down to (xb, yb) crosses the rows
// whose centre 16y + 8 lies in [ya, yb). On a row the edge's crossing is kept as the first pixel
// column whose centre is at or right of it, ceil((x - 8) / 16), stepped exactly from row to row
// by a quotient and a remainder, so that no rounding drifts and every value fits in 64 bits. A
// row's spans run between the crossings where the winding number (ALTERNATE: its parity)
// changes between outside and inside.
#include <algorithm>
#include <limits>
#include <vector>

#include "platform/engine/internal/engine_state.h"
#include "platform/engine/path_geometry.h"
#include "platform/engine/region.h"

namespace velq::plat {

using engine::Fail;
using engine::Guarded;

namespace {

constexpr int64_t kMaxFix = int64_t{kMaxDeviceCoord} * 16;

__extension__ typedef __int128 Int128;  // products of two 33-bit differences

bool FixInRange(const POINTFIX& p) {
  return p.x >= -kMaxFix && p.x <= kMaxFix && p.y >= -kMaxFix && p.y <= kMaxFix;
}

bool RectInRange(const RECTL& r) {
  auto ok = [](LONG v) { return v >= -kMaxDeviceCoord && v <= kMaxDeviceCoord; };
  return ok(r.left) && ok(r.top) && ok(r.right) && ok(r.bottom);
}

// floor(n / d) and the remainder for d > 0.
void FloorDiv(Int128 n, int64_t d, int64_t* q, int64_t* r) {
  Int128 qq = n / d, rr = n % d;
  if (rr < 0) {
    qq -= 1;
    rr += d;
  }
  *q = static_cast<int64_t>(qq);
  *r = static_cast<int64_t>(rr);
}

// The smallest integer c with 16c + 8 >= v: the first row or column whose centre is at v or after.
int64_t FirstCentreAtOrAfter(int64_t v) {
  int64_t q, r;
  FloorDiv(v - 8, 16, &q, &r);
  return r ? q + 1 : q;
}

struct Edge {
  int64_t top;     // first row
  int64_t bottom;  // last row + 1
  int64_t col;     // first column at or right of the crossing on the current row
  int64_t rem;     // col * d - n, in [0, d)
  int64_t stepQ;   // the crossing's move per row: stepQ + stepR / d columns
  int64_t stepR;
  int64_t d;
  int dir;         // +1 where the outline runs down the page, -1 up

  void Step() {
    col += stepQ;
    rem -= stepR;
    if (rem < 0) {
      col += 1;
      rem += d;
    }
  }
};

class Scanner {
 public:
  Scanner(const RECTL& clip, int mode) : clip_(clip), mode_(mode) {}

  void AddEdge(const POINTFIX& from, const POINTFIX& to) {
    if (from.y == to.y) return;
    const bool down = from.y < to.y;
    const POINTFIX& a = down ? from : to;
    const POINTFIX& b = down ? to : from;
    const int64_t top = std::max<int64_t>(FirstCentreAtOrAfter(a.y), clip_.top);
    const int64_t bottom = std::min<int64_t>(FirstCentreAtOrAfter(b.y), clip_.bottom);
    if (top >= bottom) return;
    const int64_t dx = int64_t{b.x} - a.x, dy = int64_t{b.y} - a.y;
    Edge e{};
    e.top = top;
    e.bottom = bottom;
    e.d = 16 * dy;
    e.dir = down ? 1 : -1;
    // n = (xa - 8) dy + (yc - ya) dx for the row's centre yc; the column is ceil(n / d).
    const Int128 n = static_cast<Int128>(int64_t{a.x} - 8) * dy + static_cast<Int128>(16 * top + 8 - a.y) * dx;
    int64_t q, r;
    FloorDiv(n, e.d, &q, &r);
    e.col = r ? q + 1 : q;
    e.rem = r ? e.d - r : 0;
    FloorDiv(static_cast<Int128>(16) * dx, e.d, &e.stepQ, &e.stepR);
    edges_.push_back(e);
  }

  void AddPolygon(const POINTFIX* pts, size_t n) {
    if (n < 3) return;
    for (size_t i = 0; i + 1 < n; ++i) AddEdge(pts[i], pts[i + 1]);
    AddEdge(pts[n - 1], pts[0]);
  }

  void Run(Region& out) {
    std::sort(edges_.begin(), edges_.end(), [](const Edge& a, const Edge& b) { return a.top < b.top; });
    std::vector<Edge*> active;
    std::vector<RegionSpan> spans;
    size_t next = 0;
    int64_t y = edges_.empty() ? clip_.bottom : edges_.front().top;
    while (y < clip_.bottom && (next < edges_.size() || !active.empty())) {
      if (active.empty() && next < edges_.size()) y = std::max(y, edges_[next].top);
      while (next < edges_.size() && edges_[next].top <= y) active.push_back(&edges_[next++]);
      // Nearly sorted from the row before: insertion sort by column.
      for (size_t i = 1; i < active.size(); ++i) {
        Edge* e = active[i];
        size_t j = i;
        while (j > 0 && active[j - 1]->col > e->col) {
          active[j] = active[j - 1];
          --j;
        }
        active[j] = e;
      }
      int64_t event = next < edges_.size() ? edges_[next].top : std::numeric_limits<int64_t>::max();
      bool sloped = false;
      for (const Edge* e : active) {
        event = std::min(event, e->bottom);
        sloped |= e->stepQ != 0 || e->stepR != 0;
      }
      RowSpans(active, spans);
      // Rows where only vertical edges are active repeat until the next edge starts or ends.
      const int64_t rows = sloped ? 1 : std::min<int64_t>(event, clip_.bottom) - y;
      if (!spans.empty())
        out.AppendBand(static_cast<LONG>(y), static_cast<LONG>(y + rows), spans.data(), spans.size());
      y += rows;
      size_t keep = 0;
      for (Edge* e : active) {
        if (e->bottom <= y) continue;
        if (sloped) e->Step();
        active[keep++] = e;
      }
      active.resize(keep);
    }
  }

 private:
  void RowSpans(const std::vector<Edge*>& active, std::vector<RegionSpan>& spans) const {
    spans.clear();
    int winding = 0;
    int64_t start = 0;
    for (const Edge* e : active) {
      const bool wasIn = mode_ == WINDING ? winding != 0 : (winding & 1) != 0;
      winding += e->dir;
      const bool isIn = mode_ == WINDING ? winding != 0 : (winding & 1) != 0;
      if (isIn && !wasIn) start = e->col;
      if (!isIn && wasIn) {
        const int64_t l = std::max<int64_t>(start, clip_.left), r = std::min<int64_t>(e->col, clip_.right);
        if (l >= r) continue;
        if (!spans.empty() && spans.back().right >= l)
          spans.back().right = static_cast<LONG>(r);
        else
          spans.push_back({static_cast<LONG>(l), static_cast<LONG>(r)});
      }
    }
  }

  RECTL clip_;
  int mode_;
  std::vector<Edge> edges_;
};

bool ClipOk(const RECTL& clip, int mode) { return (mode == ALTERNATE || mode == WINDING) && RectInRange(clip); }

}  // namespace

int ScanPolygons(Region* out, const POINTFIX* ppt, const ULONG* pcpt, ULONG cPolys, int iFillMode,
                 const RECTL& rclClip) {
  if (!out || (cPolys && !pcpt) || !ClipOk(rclClip, iFillMode) || cPolys > kMaxCallPoints)
    return Fail(0, ERROR_INVALID_PARAMETER);
  uint64_t total = 0;
  for (ULONG i = 0; i < cPolys; ++i) total += pcpt[i];
  if (total > kMaxCallPoints || (total && !ppt)) return Fail(0, ERROR_INVALID_PARAMETER);
  for (uint64_t i = 0; i < total; ++i)
    if (!FixInRange(ppt[i])) return Fail(0, ERROR_INVALID_PARAMETER);
  return Guarded<int>(0, [&]() -> int {
    Region result;
    if (rclClip.left < rclClip.right && rclClip.top < rclClip.bottom) {
      Scanner scanner(rclClip, iFillMode);
      size_t at = 0;
      for (ULONG i = 0; i < cPolys; ++i) {
        scanner.AddPolygon(ppt + at, pcpt[i]);
        at += pcpt[i];
      }
      scanner.Run(result);
    }
    *out = std::move(result);
    return out->Kind();
  });
}

int ScanPath(Region* out, PATHOBJ* ppo, int iFillMode, const RECTL& rclClip) {
  if (!out || !ClipOk(rclClip, iFillMode)) return Fail(0, ERROR_INVALID_PARAMETER);
  return Guarded<int>(0, [&]() -> int {
    FlatPath flat;
    if (!FlattenPath(ppo, &flat)) return 0;
    Region result;
    if (rclClip.left < rclClip.right && rclClip.top < rclClip.bottom) {
      Scanner scanner(rclClip, iFillMode);
      for (const FlatFigure& f : flat.figures) scanner.AddPolygon(flat.points.data() + f.first, f.count);
      scanner.Run(result);
    }
    *out = std::move(result);
    return out->Kind();
  });
}

}  // namespace velq::plat
