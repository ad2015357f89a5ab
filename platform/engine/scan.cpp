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
#include "platform/engine/internal/region.h"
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
  constexpr Int128 kSmall = Int128{1} << 62;
  if (n > -kSmall && n < kSmall) {  // the common case, without 128-bit division
    const int64_t n64 = static_cast<int64_t>(n);
    int64_t qq = n64 / d, rr = n64 % d;
    if (rr < 0) {
      qq -= 1;
      rr += d;
    }
    *q = qq;
    *r = rr;
    return;
  }
  Int128 qq = n / d, rr = n % d;
  if (rr < 0) {
    qq -= 1;
    rr += d;
  }
  *q = static_cast<int64_t>(qq);
  *r = static_cast<int64_t>(rr);
}

// The smallest integer c with 16c + 8 >= v: the first row or column whose centre is at v or after.
int64_t FirstCentreAtOrAfter(int64_t v) { return (v + 7) >> 4; }  // an arithmetic shift floors

// An edge as added: its upper and lower end and the rows it crosses within the clip.
struct RawEdge {
  POINTFIX a;  // upper end
  POINTFIX b;  // lower end
  LONG top;    // first row
  LONG bottom; // last row + 1
  int dir;     // +1 where the outline runs down the page, -1 up
};

// An edge set up for stepping from its first row.
struct Edge {
  int64_t col;     // first column at or right of the crossing on the current row
  int64_t rem;     // col * d - n, in [0, d)
  int64_t stepQ;   // the crossing's move per row: stepQ + stepR / d columns
  int64_t stepR;
  int64_t d;
  LONG bottom;     // last row + 1
  int dir;
};

Edge SetUp(const RawEdge& raw) {
  const POINTFIX& a = raw.a;
  const POINTFIX& b = raw.b;
  const int64_t dx = int64_t{b.x} - a.x, dy = int64_t{b.y} - a.y;
  Edge e{};
  e.bottom = raw.bottom;
  e.d = 16 * dy;
  e.dir = raw.dir;
  // n = (xa - 8) dy + (yc - ya) dx for the row's centre yc; the column is ceil(n / d).
  const Int128 n = static_cast<Int128>(int64_t{a.x} - 8) * dy + static_cast<Int128>(16 * int64_t{raw.top} + 8 - a.y) * dx;
  int64_t q, r;
  FloorDiv(n, e.d, &q, &r);
  e.col = r ? q + 1 : q;
  e.rem = r ? e.d - r : 0;
  FloorDiv(Int128{16} * dx, e.d, &e.stepQ, &e.stepR);
  return e;
}

// The edges that cross the current row, in arrays by field so that stepping them all to the
// next row is one tight loop; kept sorted by column (from one row to the next only crossings
// reorder them, so insertion sort has little to do).
struct Active {
  std::vector<int64_t> col, rem, stepQ, stepR, d, bottom;
  std::vector<int> dir;
  size_t sloped = 0;  // edges that are not vertical
  size_t unsortedFrom = 0;  // edges before this one are in order
  int64_t firstEnd = std::numeric_limits<int64_t>::max();

  size_t Size() const { return col.size(); }

  void Move(size_t to, size_t from) {
    col[to] = col[from];
    rem[to] = rem[from];
    stepQ[to] = stepQ[from];
    stepR[to] = stepR[from];
    d[to] = d[from];
    bottom[to] = bottom[from];
    dir[to] = dir[from];
  }

  // From the first edge out of order on (Step finds it).
  void Sort() {
    const size_t n = Size();
    for (size_t i = std::max<size_t>(unsortedFrom, 1); i < n; ++i) {
      if (col[i - 1] <= col[i]) continue;
      const int64_t c = col[i], r = rem[i], q = stepQ[i], sr = stepR[i], dd = d[i], b = bottom[i];
      const int di = dir[i];
      size_t j = i;
      do {
        Move(j, j - 1);
        --j;
      } while (j > 0 && col[j - 1] > c);
      col[j] = c, rem[j] = r, stepQ[j] = q, stepR[j] = sr, d[j] = dd, bottom[j] = b, dir[j] = di;
    }
    unsortedFrom = n;
  }

  // Merges the k new edges (sorted by column) into the sorted active edges.
  void Merge(const Edge* e, size_t k) {
    if (k == 0) return;
    const size_t n = Size();
    for (auto* v : {&col, &rem, &stepQ, &stepR, &d, &bottom}) v->resize(n + k);
    dir.resize(n + k);
    size_t i = n, j = k, w = n + k;
    while (j > 0) {
      --w;
      if (i > 0 && col[i - 1] > e[j - 1].col) {
        Move(w, --i);
      } else {
        const Edge& x = e[--j];
        col[w] = x.col, rem[w] = x.rem, stepQ[w] = x.stepQ, stepR[w] = x.stepR, d[w] = x.d, bottom[w] = x.bottom;
        dir[w] = x.dir;
        sloped += (x.stepQ | x.stepR) != 0;
        firstEnd = std::min<int64_t>(firstEnd, x.bottom);
      }
    }
  }

  void DropEndedAt(int64_t y) {
    size_t keep = 0;
    firstEnd = std::numeric_limits<int64_t>::max();
    for (size_t i = 0; i < Size(); ++i) {
      if (bottom[i] <= y) {
        sloped -= (stepQ[i] | stepR[i]) != 0;
        continue;
      }
      if (keep != i) Move(keep, i);
      firstEnd = std::min(firstEnd, bottom[i]);
      ++keep;
    }
    for (auto* v : {&col, &rem, &stepQ, &stepR, &d, &bottom}) v->resize(keep);
    dir.resize(keep);
    unsortedFrom = keep;  // dropping keeps the order
  }

  // Every crossing to the next row.
  void Step() {
    const size_t n = Size();
    int64_t* c = col.data();
    int64_t* r = rem.data();
    const int64_t* q = stepQ.data();
    const int64_t* sr = stepR.data();
    const int64_t* dd = d.data();
    for (size_t i = 0; i < n; ++i) {
      const int64_t next = r[i] - sr[i];
      const int64_t carry = next < 0;
      c[i] += q[i] + carry;
      r[i] = next + (dd[i] & -carry);
    }
    size_t i = 1;
    while (i < n && c[i - 1] <= c[i]) ++i;
    unsortedFrom = i;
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
    // Columns only ever at or right of the clip: nothing within it depends on the edge. Columns
    // only at or left of it: only the winding counts, which a vertical edge left of the clip
    // keeps without stepping.
    if (FirstCentreAtOrAfter(std::min(a.x, b.x)) >= clip_.right) return;
    RawEdge e{a, b, static_cast<LONG>(top), static_cast<LONG>(bottom), down ? 1 : -1};
    if (FirstCentreAtOrAfter(std::max(a.x, b.x)) <= clip_.left) e.a.x = e.b.x = (clip_.left - 1) * 16 + 8;
    edges_.push_back(e);
  }

  void Expect(size_t points) { edges_.reserve(points); }

  void AddPolygon(const POINTFIX* pts, size_t n) {
    if (n < 3) return;
    for (size_t i = 0; i + 1 < n; ++i) AddEdge(pts[i], pts[i + 1]);
    AddEdge(pts[n - 1], pts[0]);
  }

  void Run(Region& out) {
    const std::vector<uint32_t> order = OrderByTop();
    auto topOf = [&](size_t k) { return int64_t{edges_[order[k]].top}; };
    Active act;
    std::vector<Edge> fresh;
    std::vector<RegionSpan> spans;
    size_t next = 0;
    const size_t count = order.size();
    int64_t y = count ? topOf(0) : clip_.bottom;
    while (y < clip_.bottom && (next < count || act.Size() != 0)) {
      if (act.Size() == 0) y = std::max<int64_t>(y, topOf(next));
      act.Sort();
      fresh.clear();
      for (; next < count && topOf(next) <= y; ++next) fresh.push_back(SetUp(edges_[order[next]]));
      std::sort(fresh.begin(), fresh.end(), [](const Edge& a, const Edge& b) { return a.col < b.col; });
      act.Merge(fresh.data(), fresh.size());
      RowSpans(act, spans);
      // Rows where only vertical edges are active repeat until the next edge starts or ends.
      int64_t rows = 1;
      if (act.sloped == 0) {
        const int64_t event = next < count ? topOf(next) : clip_.bottom;
        rows = std::min({event, act.firstEnd, int64_t{clip_.bottom}}) - y;
      }
      if (!spans.empty())
        RegionAccess::AppendBand(out, static_cast<LONG>(y), static_cast<LONG>(y + rows), spans.data(), spans.size());
      y += rows;
      if (act.firstEnd <= y) act.DropEndedAt(y);
      if (act.sloped) act.Step();
    }
  }

 private:
  // The edges' indexes in the order of their first rows: counted into rows when the clip is not
  // much taller than there are edges, sorted otherwise.
  std::vector<uint32_t> OrderByTop() const {
    const size_t n = edges_.size();
    std::vector<uint32_t> order(n);
    const uint64_t height = static_cast<uint64_t>(int64_t{clip_.bottom} - clip_.top);
    if (height > 4 * n + 65536) {
      for (size_t i = 0; i < n; ++i) order[i] = static_cast<uint32_t>(i);
      std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) { return edges_[a].top < edges_[b].top; });
      return order;
    }
    std::vector<uint32_t> start(height + 1, 0);
    for (const RawEdge& e : edges_) ++start[static_cast<size_t>(int64_t{e.top} - clip_.top) + 1];
    for (size_t r = 1; r <= height; ++r) start[r] += start[r - 1];
    for (size_t i = 0; i < n; ++i) order[start[static_cast<size_t>(int64_t{edges_[i].top} - clip_.top)]++] = static_cast<uint32_t>(i);
    return order;
  }

  void RowSpans(const Active& act, std::vector<RegionSpan>& spans) const {
    spans.clear();
    const size_t n = act.Size();
    const int64_t* col = act.col.data();
    auto add = [&](int64_t from, int64_t to) {
      const int64_t l = std::max<int64_t>(from, clip_.left), r = std::min<int64_t>(to, clip_.right);
      if (l >= r) return;
      if (!spans.empty() && spans.back().right >= l)
        spans.back().right = static_cast<LONG>(r);
      else
        spans.push_back({static_cast<LONG>(l), static_cast<LONG>(r)});
    };
    // A span still open after the last crossing ends at edges right of the clip, left out.
    if (mode_ == ALTERNATE) {
      // Every crossing toggles: the spans run from each even crossing to the next.
      for (size_t i = 0; i + 1 < n; i += 2) add(col[i], col[i + 1]);
      if (n % 2) add(col[n - 1], clip_.right);
      return;
    }
    int winding = 0;
    int64_t start = 0;
    for (size_t i = 0; i < n; ++i) {
      const bool wasIn = winding != 0;
      winding += act.dir[i];
      const bool isIn = winding != 0;
      if (isIn && !wasIn) start = col[i];
      if (!isIn && wasIn) add(start, col[i]);
    }
    if (winding != 0) add(start, clip_.right);
  }

  RECTL clip_;
  int mode_;
  std::vector<RawEdge> edges_;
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
      scanner.Expect(static_cast<size_t>(total));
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

int ScanFlatPath(Region* out, const FlatPath& flat, int iFillMode, const RECTL& rclClip) {
  if (!out || !ClipOk(rclClip, iFillMode) || flat.points.size() > kMaxFlatPoints) return Fail(0, ERROR_INVALID_PARAMETER);
  for (const FlatFigure& f : flat.figures)
    if (f.first > flat.points.size() || f.count > flat.points.size() - f.first) return Fail(0, ERROR_INVALID_PARAMETER);
  for (const POINTFIX& p : flat.points)
    if (!FixInRange(p)) return Fail(0, ERROR_INVALID_PARAMETER);
  return Guarded<int>(0, [&]() -> int {
    Region result;
    if (rclClip.left < rclClip.right && rclClip.top < rclClip.bottom) {
      Scanner scanner(rclClip, iFillMode);
      scanner.Expect(flat.points.size());
      for (const FlatFigure& f : flat.figures) scanner.AddPolygon(flat.points.data() + f.first, f.count);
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
    return ScanFlatPath(out, flat, iFillMode, rclClip);
  });
}

}  // namespace velq::plat
