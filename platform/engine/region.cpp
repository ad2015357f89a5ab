// Rectangle regions: banding a union of rectangles and tracing the region's outline.
#include "platform/engine/internal/region.h"

#include <algorithm>
#include <utility>

namespace velq::plat::engine {
namespace {

// Sorted spans merged where they overlap or touch.
std::vector<Span> MergeSpans(std::vector<Span> spans) {
  std::sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) { return a.left < b.left; });
  std::vector<Span> out;
  for (const Span& s : spans) {
    if (!out.empty() && s.left <= out.back().right)
      out.back().right = std::max(out.back().right, s.right);
    else
      out.push_back(s);
  }
  return out;
}

bool SameSpans(const std::vector<Span>& a, const std::vector<Span>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](const Span& x, const Span& y) { return x.left == y.left && x.right == y.right; });
}

// The parts of a not covered by b (both sorted and disjoint).
std::vector<Span> Subtract(const std::vector<Span>& a, const std::vector<Span>& b) {
  std::vector<Span> out;
  size_t j = 0;
  for (const Span& s : a) {
    LONG from = s.left;
    while (j < b.size() && b[j].right <= from) ++j;
    size_t k = j;
    while (from < s.right) {
      if (k == b.size() || b[k].left >= s.right) {
        out.push_back({from, s.right});
        break;
      }
      if (b[k].left > from) out.push_back({from, b[k].left});
      from = std::max(from, b[k].right);
      ++k;
    }
  }
  return out;
}

struct Edge {
  POINTL a;
  POINTL b;
  bool used = false;
};

bool Before(const POINTL& p, const POINTL& q) { return p.y != q.y ? p.y < q.y : p.x < q.x; }
bool Same(const POINTL& p, const POINTL& q) { return p.x == q.x && p.y == q.y; }

int Sign(LONG v) { return (v > 0) - (v < 0); }

// 0 for a right turn (clockwise on the page), 1 straight on, 2 a left turn.
int TurnRank(const Edge& in, const Edge& out) {
  const int dx = Sign(in.b.x - in.a.x), dy = Sign(in.b.y - in.a.y);
  const int ex = Sign(out.b.x - out.a.x), ey = Sign(out.b.y - out.a.y);
  if (ex == -dy && ey == dx) return 0;
  if (ex == dx && ey == dy) return 1;
  return 2;
}

std::vector<POINTL> DropStraightPoints(const std::vector<POINTL>& loop) {
  std::vector<POINTL> out;
  const size_t n = loop.size();
  for (size_t i = 0; i < n; ++i) {
    const POINTL& p = loop[(i + n - 1) % n];
    const POINTL& c = loop[i];
    const POINTL& q = loop[(i + 1) % n];
    const bool straight = (p.x == c.x && c.x == q.x) || (p.y == c.y && c.y == q.y);
    if (!straight) out.push_back(c);
  }
  return out;
}

}  // namespace

std::vector<RegionBand> MakeRegion(const RECTL* rects, size_t n) {
  std::vector<LONG> ys;
  for (size_t i = 0; i < n; ++i) {
    if (rects[i].left >= rects[i].right || rects[i].top >= rects[i].bottom) continue;
    ys.push_back(rects[i].top);
    ys.push_back(rects[i].bottom);
  }
  std::sort(ys.begin(), ys.end());
  ys.erase(std::unique(ys.begin(), ys.end()), ys.end());

  std::vector<RegionBand> bands;
  for (size_t k = 0; k + 1 < ys.size(); ++k) {
    const LONG top = ys[k], bottom = ys[k + 1];
    std::vector<Span> spans;
    for (size_t i = 0; i < n; ++i) {
      const RECTL& r = rects[i];
      if (r.left < r.right && r.top <= top && r.bottom >= bottom) spans.push_back({r.left, r.right});
    }
    if (spans.empty()) continue;
    spans = MergeSpans(std::move(spans));
    if (!bands.empty() && bands.back().bottom == top && SameSpans(bands.back().spans, spans))
      bands.back().bottom = bottom;
    else
      bands.push_back({top, bottom, std::move(spans)});
  }
  return bands;
}

std::vector<std::vector<POINTL>> RegionOutline(const std::vector<RegionBand>& bands) {
  // Directed boundary edges with the region on their right-hand side (y downward): tops run
  // rightward, right sides down, bottoms leftward, left sides up. Where two bands meet, only the
  // parts of a top or bottom that the other band does not cover are boundary.
  static const std::vector<Span> kNone;
  std::vector<Edge> edges;
  for (size_t i = 0; i < bands.size(); ++i) {
    const RegionBand& band = bands[i];
    const auto& above = (i > 0 && bands[i - 1].bottom == band.top) ? bands[i - 1].spans : kNone;
    const auto& below = (i + 1 < bands.size() && bands[i + 1].top == band.bottom) ? bands[i + 1].spans : kNone;
    for (const Span& s : band.spans) {
      edges.push_back({{s.right, band.top}, {s.right, band.bottom}});
      edges.push_back({{s.left, band.bottom}, {s.left, band.top}});
    }
    for (const Span& s : Subtract(band.spans, above)) edges.push_back({{s.left, band.top}, {s.right, band.top}});
    for (const Span& s : Subtract(band.spans, below))
      edges.push_back({{s.right, band.bottom}, {s.left, band.bottom}});
  }
  std::sort(edges.begin(), edges.end(), [](const Edge& e, const Edge& f) { return Before(e.a, f.a); });

  // The edges that leave a point, found by binary search in the sorted list.
  auto leaving = [&](const POINTL& p) {
    auto lo = std::lower_bound(edges.begin(), edges.end(), p, [](const Edge& e, const POINTL& q) { return Before(e.a, q); });
    auto hi = lo;
    while (hi != edges.end() && Same(hi->a, p)) ++hi;
    return std::make_pair(lo, hi);
  };

  std::vector<std::vector<POINTL>> loops;
  for (size_t first = 0; first < edges.size(); ++first) {
    if (edges[first].used) continue;
    std::vector<POINTL> loop{edges[first].a};
    Edge* cur = &edges[first];
    cur->used = true;
    while (!Same(cur->b, loop.front())) {
      loop.push_back(cur->b);
      auto [lo, hi] = leaving(cur->b);
      Edge* next = nullptr;
      for (auto it = lo; it != hi; ++it)
        if (!it->used && (!next || TurnRank(*cur, *it) < TurnRank(*cur, *next))) next = &*it;
      if (!next) break;  // cannot happen for a banded region: every point has as many ins as outs
      next->used = true;
      cur = next;
    }
    loops.push_back(DropStraightPoints(loop));
  }
  return loops;
}

}  // namespace velq::plat::engine
