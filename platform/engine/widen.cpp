// Widening: a geometric stroke turned into polygons that a winding fill paints.
//
// The stroke is the union of pieces of one orientation: per segment the rectangle of the width,
// per vertex the join on the outer side of the turn (the pie of a round join, the triangle of a
// bevel, the quadrilateral of a miter), per open end the cap (the half disc of a round cap, the
// square cap as a longer rectangle). Filled with the winding rule, the sum of their boundaries
// covers exactly their union, and in that sum the edges that neighbouring pieces share cancel:
// what is left is one outline per open dash (two loops per closed figure), which is what is
// written. The corners at the width are computed once per segment and vertex, so the pieces
// meet exactly and leave no slivers. Arcs stay within 1/32 device unit.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>
#include <vector>

#include "platform/engine/internal/engine_state.h"
#include "platform/engine/path_geometry.h"
#include "platform/engine/region.h"

namespace velq::plat {

using engine::Fail;
using engine::Guarded;

namespace {

constexpr double kMaxFix = static_cast<double>(kMaxDeviceCoord) * 16.0;
constexpr double kMaxWidth = 1 << 24;        // device units
constexpr double kMaxMiterLimit = 1 << 16;

struct Vec {
  double x, y;
};

Vec operator+(Vec a, Vec b) { return {a.x + b.x, a.y + b.y}; }
Vec operator-(Vec a, Vec b) { return {a.x - b.x, a.y - b.y}; }
Vec operator*(double s, Vec a) { return {s * a.x, s * a.y}; }
bool operator==(Vec a, Vec b) { return a.x == b.x && a.y == b.y; }

// To the nearest 28.4 value, halves away from zero (|v| is within the coordinate range).
FIX Round(double v) { return static_cast<FIX>(v + (v >= 0 ? 0.5 : -0.5)); }

Vec Rotate(Vec v, double a) {
  const double c = std::cos(a), s = std::sin(a);
  return {v.x * c - v.y * s, v.x * s + v.y * c};
}

class Widener {
 public:
  Widener(const LINEATTRS& la, FlatPath& out) : out_(out) {
    h_ = static_cast<double>(la.elWidth.e) * 8.0;  // half the width, in 28.4
    join_ = la.iJoin;
    cap_ = la.iEndCap;
    const double limit = static_cast<double>(la.eMiterLimit);
    limit_ = std::isnan(limit) || limit < 1.0 ? 1.0 : std::min(limit, kMaxMiterLimit);
    const double tol = 0.5;  // 1/32 device unit
    arcStep_ = h_ > tol ? 2.0 * std::acos(1.0 - tol / h_) : std::numbers::pi / 2;
    arcRadius_ = h_ + tol / 2;
  }

  // One polyline of distinct consecutive points: open with caps at both ends, or closed.
  void Stroke(const std::vector<Vec>& p, bool closed) {
    const size_t m = p.size();
    if (m < 2) return;
    const size_t nseg = closed ? m : m - 1;
    dirs_.resize(nseg);
    norms_.resize(nseg);
    for (size_t i = 0; i < nseg; ++i) {
      const Vec d = p[(i + 1) % m] - p[i];
      const double len = std::sqrt(d.x * d.x + d.y * d.y);
      dirs_[i] = (1.0 / len) * d;
      norms_[i] = {-dirs_[i].y, dirs_[i].x};
    }
    poly_.clear();
    if (closed) {
      // Two loops: the + side forward and the - side backward.
      for (size_t k = 0; k < m; ++k) Vertex(p[k], (k + nseg - 1) % nseg, k, 1);
      Emit();
      poly_.clear();
      for (size_t k = m; k-- > 0;) Vertex(p[k], (k + nseg - 1) % nseg, k, -1);
      Emit();
      return;
    }
    const double ext = cap_ == ENDCAP_SQUARE ? h_ : 0.0;
    const Vec& n0 = norms_.front();
    const Vec& nl = norms_.back();
    const Vec a = p.front() - ext * dirs_.front(), b = p.back() + ext * dirs_.back();
    poly_.push_back(Corner(a, n0, 1));
    for (size_t k = 1; k + 1 < m; ++k) Vertex(p[k], k - 1, k, 1);
    poly_.push_back(Corner(b, nl, 1));
    if (cap_ == ENDCAP_ROUND) Arc(b, nl, -std::numbers::pi);
    poly_.push_back(Corner(b, nl, -1));
    for (size_t k = m - 1; k-- > 1;) Vertex(p[k], k - 1, k, -1);
    poly_.push_back(Corner(a, n0, -1));
    if (cap_ == ENDCAP_ROUND) Arc(a, -1.0 * n0, -std::numbers::pi);
    Emit();
  }

 private:
  Vec Corner(Vec p, Vec n, double s) const { return {p.x + s * (h_ * n.x), p.y + s * (h_ * n.y)}; }

  // The outline at vertex p from segment i into segment j, on side `side` (+1 walking forward,
  // -1 walking back). On the outer side of the turn the join runs from one segment's corner to
  // the other's; on the inner side the outline goes through p itself. Summed over the figure this
  // is the boundary of the union of every segment's rectangle, join and cap, all of one
  // orientation, so the winding rule fills exactly that union.
  void Vertex(Vec p, size_t i, size_t j, double side) {
    const Vec &d1 = dirs_[i], &d2 = dirs_[j], &n1 = norms_[i], &n2 = norms_[j];
    // The turn phi from d1 to d2 is atan2(cross, dot); only its sign is needed but for arcs.
    const double cross = d1.x * d2.y - d1.y * d2.x, dot = d1.x * d2.x + d1.y * d2.y;
    const bool straight = cross == 0 && dot > 0;
    const double outer = !straight && !std::signbit(cross) ? -1.0 : 1.0;  // phi > 0: the - side
    const Vec& nFrom = side > 0 ? n1 : n2;
    const Vec& nTo = side > 0 ? n2 : n1;
    poly_.push_back(Corner(p, nFrom, side));
    if (!straight && outer == side) {
      if (join_ == JOIN_ROUND) {
        Arc(p, side * nFrom, side * std::atan2(cross, dot));
      } else if (join_ == JOIN_MITER && std::sqrt((1.0 + dot) / 2) * limit_ >= 1.0) {
        // cos(phi / 2) from cos(phi) = dot; the tip where the outer edges meet.
        poly_.push_back(p + (outer * h_ / (1.0 + dot)) * (n1 + n2));
      }
    } else {
      poly_.push_back(p);
    }
    poly_.push_back(Corner(p, nTo, side));
  }

  // The points strictly between the ends of the arc of centre c from direction u swept by a.
  void Arc(Vec c, Vec u, double a) {
    const size_t steps = static_cast<size_t>(std::ceil(std::fabs(a) / arcStep_));
    for (size_t k = 1; k < steps; ++k)
      poly_.push_back(c + arcRadius_ * Rotate(u, a * static_cast<double>(k) / static_cast<double>(steps)));
  }

  // Rounds the outline to 28.4 and adds it as a closed figure (fewer than three points add
  // nothing). Its orientation is kept: the loops of a closed figure count against each other.
  void Emit() {
    const size_t start = out_.points.size();
    for (const Vec& v : poly_) {
      if (!(std::fabs(v.x) <= kMaxFix && std::fabs(v.y) <= kMaxFix)) throw std::domain_error("stroke out of range");
      const POINTFIX q{Round(v.x), Round(v.y)};
      if (out_.points.size() > start && out_.points.back().x == q.x && out_.points.back().y == q.y) continue;
      out_.points.push_back(q);
    }
    while (out_.points.size() > start + 1 && out_.points.back().x == out_.points[start].x &&
           out_.points.back().y == out_.points[start].y)
      out_.points.pop_back();
    const size_t n = out_.points.size() - start;
    if (n < 3) {
      out_.points.resize(start);
      return;
    }
    out_.figures.push_back({start, n, true});
    if (out_.points.size() > kMaxFlatPoints) throw std::length_error("stroke too complex");
  }

  FlatPath& out_;
  double h_;
  ULONG join_;
  ULONG cap_;
  double limit_;
  double arcStep_;
  double arcRadius_;
  std::vector<Vec> dirs_, norms_, poly_;
};

// The style: entries alternate between dash and gap (an odd count repeats once more with the
// roles swapped), starting with a gap under LA_STARTGAP.
class Style {
 public:
  bool Init(const LINEATTRS& la) {
    if (la.cstyle == 0) return true;
    if (!la.pstyle || la.cstyle > kMaxCallPoints) return false;
    for (ULONG i = 0; i < la.cstyle; ++i) {
      const double e = la.pstyle[i].e;
      if (!std::isfinite(e) || e < 0 || e > kMaxFix) return false;
      entries_.push_back(e * 16.0);
    }
    if (entries_.size() % 2) entries_.insert(entries_.end(), entries_.begin(), entries_.end());
    for (double e : entries_) cycle_ += e;
    if (cycle_ <= 0) {
      entries_.clear();  // nothing but zero lengths: solid
      return true;
    }
    startGap_ = (la.fl & LA_STARTGAP) != 0;
    const double state = la.elStyleState.e;
    if (!std::isfinite(state)) return false;
    start_ = std::fmod(state * 16.0, cycle_);
    if (start_ < 0) start_ += cycle_;
    return true;
  }

  bool Solid() const { return entries_.empty(); }
  // The entries a walk over `length` (28.4) passes through, at most.
  double StepsOver(double length) const { return (length / cycle_ + 1.0) * static_cast<double>(entries_.size()); }

  void Restart() {
    index_ = 0;
    left_ = entries_[0];
    double s = start_;
    while (s >= left_) {
      s -= left_;
      Next();
    }
    left_ -= s;
  }

  bool On() const { return ((index_ % 2) == 0) != startGap_; }
  double Left() const { return left_; }
  void Use(double len) { left_ -= len; }
  void Next() {
    index_ = (index_ + 1) % entries_.size();
    left_ = entries_[index_];
  }

 private:
  std::vector<double> entries_;
  double cycle_ = 0;
  double start_ = 0;
  bool startGap_ = false;
  size_t index_ = 0;
  double left_ = 0;
};

// Dashes of one figure (distinct consecutive points), each stroked as an open polyline; on a
// closed figure a dash that runs over the starting point continues as one.
void StrokeFigure(const std::vector<Vec>& p, bool closed, Style& style, Widener& w, size_t& budget) {
  if (style.Solid()) {
    w.Stroke(p, closed);
    return;
  }
  const size_t m = p.size();
  const size_t nseg = closed ? m : m - 1;
  std::vector<std::vector<Vec>> dashes;
  std::vector<Vec> cur;
  bool firstAtStart = false;
  auto add = [&](Vec v) {
    if (cur.empty() || !(cur.back() == v)) cur.push_back(v);
  };
  style.Restart();
  if (style.On()) firstAtStart = true;
  for (size_t i = 0; i < nseg; ++i) {
    const Vec a = p[i], b = p[(i + 1) % m];
    const double len = std::sqrt((b.x - a.x) * (b.x - a.x) + (b.y - a.y) * (b.y - a.y));
    double at = 0;
    if (style.On()) add(a);
    while (at < len) {
      if (budget-- == 0) throw std::length_error("style too fine");
      const double rest = len - at;
      const double step = std::min(style.Left(), rest);
      at = step == rest ? len : at + step;  // the segment's end exactly, whatever the rounding
      style.Use(step);
      const Vec v = at >= len ? b : a + (at / len) * (b - a);
      if (style.On()) add(v);
      if (style.Left() <= 0) {
        if (style.On() && !cur.empty()) dashes.push_back(std::move(cur));
        cur.clear();
        style.Next();
        if (style.On()) add(v);
      }
    }
  }
  const bool lastAtEnd = style.On() && !cur.empty();
  if (!cur.empty()) dashes.push_back(std::move(cur));
  if (closed && firstAtStart && lastAtEnd) {
    if (dashes.size() == 1) {
      // On all the way round: the closed figure itself.
      std::vector<Vec> whole = dashes[0];
      if (whole.size() > 1 && whole.back() == whole.front()) whole.pop_back();
      w.Stroke(whole, true);
      return;
    }
    std::vector<Vec>& last = dashes.back();
    last.insert(last.end(), dashes.front().begin() + 1, dashes.front().end());
    dashes.erase(dashes.begin());
  }
  for (const auto& d : dashes) w.Stroke(d, false);
}

}  // namespace

BOOL WidenPath(PATHOBJ* ppo, const LINEATTRS* pla, FlatPath* out) {
  if (!ppo || !pla || !out || !(pla->fl & LA_GEOMETRIC)) return Fail<BOOL>(FALSE, ERROR_INVALID_PARAMETER);
  const double width = pla->elWidth.e;
  if (!std::isfinite(width) || width <= 0 || width > kMaxWidth) return Fail<BOOL>(FALSE, ERROR_INVALID_PARAMETER);
  if (pla->iJoin > JOIN_MITER || pla->iEndCap > ENDCAP_BUTT) return Fail<BOOL>(FALSE, ERROR_INVALID_PARAMETER);
  return Guarded<BOOL>(FALSE, [&]() -> BOOL {
    Style style;
    if (!style.Init(*pla)) return Fail<BOOL>(FALSE, ERROR_INVALID_PARAMETER);
    FlatPath flat;
    if (!FlattenPath(ppo, &flat)) return FALSE;
    if (!style.Solid()) {
      // A style far finer than the path is long is refused before it is walked.
      double steps = 0;
      for (const FlatFigure& f : flat.figures) {
        double length = 0;
        for (size_t i = 1; i < f.count; ++i) {
          const POINTFIX& a = flat.points[f.first + i - 1];
          const POINTFIX& b = flat.points[f.first + i];
          length += std::hypot(static_cast<double>(b.x) - a.x, static_cast<double>(b.y) - a.y);
        }
        if (f.closed && f.count > 1) {
          const POINTFIX& a = flat.points[f.first + f.count - 1];
          const POINTFIX& b = flat.points[f.first];
          length += std::hypot(static_cast<double>(b.x) - a.x, static_cast<double>(b.y) - a.y);
        }
        steps += style.StepsOver(length);
      }
      if (steps > static_cast<double>(kMaxFlatPoints)) return Fail<BOOL>(FALSE, ERROR_INVALID_PARAMETER);
    }
    FlatPath result;
    Widener w(*pla, result);
    size_t budget = kMaxFlatPoints;
    std::vector<Vec> pts;
    for (const FlatFigure& f : flat.figures) {
      pts.clear();
      for (size_t i = 0; i < f.count; ++i) {
        const POINTFIX& q = flat.points[f.first + i];
        const Vec v{static_cast<double>(q.x), static_cast<double>(q.y)};
        if (pts.empty() || !(pts.back() == v)) pts.push_back(v);
      }
      if (f.closed && pts.size() > 1 && pts.back() == pts.front()) pts.pop_back();
      if (pts.size() < 2) continue;  // no length, nothing to draw
      StrokeFigure(pts, f.closed, style, w, budget);
    }
    *out = std::move(result);
    return TRUE;
  });
}

}  // namespace velq::plat
