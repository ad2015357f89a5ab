// The outline of a region as closed polygons of its corners.
#include <algorithm>
#include <utility>

#include "platform/engine/internal/region.h"

namespace velq::plat::engine {
namespace {

using Span = RegionSpan;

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

std::vector<std::vector<POINTL>> RegionOutline(const Region& rgn) {
  const auto& bands = rgn.bands();
  const Span* all = rgn.spans().data();
  auto spansOf = [&](size_t i) { return std::vector<Span>(all + bands[i].first, all + bands[i].first + bands[i].count); };
  // Directed boundary edges with the region on their right-hand side (y downward): tops run
  // rightward, right sides down, bottoms leftward, left sides up. Where two bands meet, only the
  // parts of a top or bottom that the other band does not cover are boundary.
  static const std::vector<Span> kNone;
  std::vector<Edge> edges;
  for (size_t i = 0; i < bands.size(); ++i) {
    const RegionBand& band = bands[i];
    const std::vector<Span> spans = spansOf(i);
    const std::vector<Span> above = (i > 0 && bands[i - 1].bottom == band.top) ? spansOf(i - 1) : kNone;
    const std::vector<Span> below = (i + 1 < bands.size() && bands[i + 1].top == band.bottom) ? spansOf(i + 1) : kNone;
    for (const Span& s : spans) {
      edges.push_back({{s.right, band.top}, {s.right, band.bottom}});
      edges.push_back({{s.left, band.bottom}, {s.left, band.top}});
    }
    for (const Span& s : Subtract(spans, above)) edges.push_back({{s.left, band.top}, {s.right, band.top}});
    for (const Span& s : Subtract(spans, below))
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
