// The region algebra: building, combining in the five modes, offsetting and testing regions kept
// as canonical bands.
#include "platform/engine/region.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "platform/engine/internal/engine_state.h"
#include "platform/engine/internal/region.h"

namespace velq::plat {

using engine::Fail;
using engine::Guarded;

namespace {

// Keeps a region as two vectors: bands of rows, and one list of spans that the bands index by
// first and count. MergeBands sweeps two band lists downward, CombineSpans sweeps the spans of one
// strip from left to right, and BandSink stores the outcome or extends the band above. Combine
// answers the simple cases itself and passes the rest to Merge, which rebuilds everything, or to
// Splice, which reworks only the bands that b reaches. The queries depend on bands and spans
// staying sorted, since they search them by bisection.
bool IsEmptyRect(const RECTL& r) { return r.left >= r.right || r.top >= r.bottom; }

bool SameSpans(const RegionSpan* a, size_t na, const RegionSpan* b, size_t nb) {
  if (na != nb) return false;
  for (size_t i = 0; i < na; ++i)
    if (a[i].left != b[i].left || a[i].right != b[i].right) return false;
  return true;
}

// The spans of a op b (each sorted and non-touching), appended to out; the result is sorted and
// non-touching too, since a change of state is decided only after every boundary at one x.
void CombineSpans(const RegionSpan* a, size_t na, const RegionSpan* b, size_t nb, int mode,
                  std::vector<RegionSpan>& out) {
  auto keep = [mode](bool inA, bool inB) {
    switch (mode) {
      case RGN_AND: return inA && inB;
      case RGN_OR: return inA || inB;
      case RGN_XOR: return inA != inB;
      default: return inA && !inB;  // RGN_DIFF
    }
  };
  if (nb == 0 || na == 0) {
    // With one side empty, the other is taken whole or not at all: OR and XOR keep either side,
    // DIFF keeps only a, and AND keeps neither.
    const bool takeA = na && keep(true, false), takeB = nb && keep(false, true);
    if (takeA) out.insert(out.end(), a, a + na);
    if (takeB) out.insert(out.end(), b, b + nb);
    return;
  }
  constexpr int64_t kNone = std::numeric_limits<int64_t>::max();
  size_t i = 0, j = 0;
  bool inA = false, inB = false, in = false;
  LONG start = 0;
  for (;;) {
    // Each span is visited twice, first for its left edge and then for its right, and the index
    // moves on only after the right. An exhausted list yields kNone, which is larger than any LONG
    // and so never wins while the other list has edges.
    const int64_t xa = i < na ? (inA ? a[i].right : a[i].left) : kNone;
    const int64_t xb = j < nb ? (inB ? b[j].right : b[j].left) : kNone;
    const int64_t x = std::min(xa, xb);
    if (x == kNone) break;
    if (xa == x) {
      if (inA) ++i;
      inA = !inA;
    }
    if (xb == x) {
      if (inB) ++j;
      inB = !inB;
    }
    // For [0,5) OR [5,9), a ends and b begins in the same step at x = 5, so the state stays true
    // and one span [0,9) comes out.
    const bool now = keep(inA, inB);
    if (now && !in) start = static_cast<LONG>(x);
    if (!now && in) out.push_back({start, static_cast<LONG>(x)});
    in = now;
  }
}

// Bands and spans under construction, with vertically adjacent equal bands merged as they come.
struct BandSink {
  std::vector<RegionBand>& bands;
  std::vector<RegionSpan>& spans;

  // The spans from `from` on (already in `spans`) become rows top..bottom - 1.
  void Close(LONG top, LONG bottom, size_t from) {
    const size_t n = spans.size() - from;
    // Rows without spans get no band; a gap shows only as a top that lies below the previous
    // bottom.
    if (n == 0) return;
    if (!bands.empty()) {
      RegionBand& last = bands.back();
      // Rows 0 to 4 and 4 to 8 that both hold [2,6) become one band 0 to 8. The duplicate spans
      // are the tail of the list, so cutting it back to from removes exactly them.
      if (last.bottom == top && SameSpans(&spans[last.first], last.count, &spans[from], n)) {
        last.bottom = bottom;
        spans.resize(from);
        return;
      }
    }
    bands.push_back({top, bottom, from, n});
  }
};

// a op b over the band ranges given, appended to the sink.
void MergeBands(const RegionBand* ab, size_t na, const RegionSpan* as, const RegionBand* bb, size_t nb,
                const RegionSpan* bs, int mode, BandSink& sink) {
  constexpr int64_t kNone = std::numeric_limits<int64_t>::max();
  size_t i = 0, j = 0;
  int64_t y = std::min(na ? int64_t{ab[0].top} : kNone, nb ? int64_t{bb[0].top} : kNone);
  while (i < na || j < nb) {
    // A band is passed as soon as y reaches its bottom, so a current band whose top is at or above
    // y does hold row y.
    const bool inA = i < na && ab[i].top <= y;
    const bool inB = j < nb && bb[j].top <= y;
    const int64_t nextA = i < na ? (inA ? ab[i].bottom : ab[i].top) : kNone;
    const int64_t nextB = j < nb ? (inB ? bb[j].bottom : bb[j].top) : kNone;
    // The strip ends at the next row where either side changes. With a on rows 0 to 10 and b on
    // rows 4 to 6, the strips are 0 to 4, 4 to 6 and 6 to 10. A stretch that neither side covers
    // is stepped over.
    const int64_t end = std::min(nextA, nextB);
    if (inA || inB) {
      const size_t from = sink.spans.size();
      CombineSpans(inA ? as + ab[i].first : nullptr, inA ? ab[i].count : 0, inB ? bs + bb[j].first : nullptr,
                   inB ? bb[j].count : 0, mode, sink.spans);
      sink.Close(static_cast<LONG>(y), static_cast<LONG>(end), from);
    }
    y = end;
    if (inA && ab[i].bottom == y) ++i;
    if (inB && bb[j].bottom == y) ++j;
  }
}

// The first band whose bottom is below y (the first that may hold row y or a later row).
size_t FirstBandEndingAfter(const std::vector<RegionBand>& bands, LONG y) {
  // Bottoms are exclusive and rise from band to band, which permits the bisection: for y = 5, a
  // band of rows 0 to 5 is skipped.
  return static_cast<size_t>(
      std::upper_bound(bands.begin(), bands.end(), y, [](LONG v, const RegionBand& b) { return v < b.bottom; }) -
      bands.begin());
}

// Room for n elements, growing by at least half again so that repeated small splices stay cheap.
template <typename T>
void Reserve(std::vector<T>& v, size_t n) {
  if (n > v.capacity()) v.reserve(std::max(n, v.capacity() + v.capacity() / 2));
}

bool InRange(const RECTL& r) {
  auto ok = [](LONG v) { return v >= -kMaxDeviceCoord && v <= kMaxDeviceCoord; };
  return ok(r.left) && ok(r.top) && ok(r.right) && ok(r.bottom);
}

}  // namespace

// Joins band k to the one above it when they touch and hold equal spans. An index with no band
// above or at it is ignored, so callers may pass either end of a splice unchecked.
void RegionAccess::CoalesceAt(Region& r, size_t k) {
  auto& bands = r.bands_;
  auto& spans = r.spans_;
  if (k == 0 || k >= bands.size()) return;
  RegionBand& up = bands[k - 1];
  const RegionBand& low = bands[k];
  if (up.bottom != low.top || !SameSpans(&spans[up.first], up.count, &spans[low.first], low.count)) return;
  up.bottom = low.bottom;
  // Copied out because low refers into bands, and the erase below moves another band into its
  // place or ends its life.
  const size_t first = low.first, count = low.count;
  spans.erase(spans.begin() + static_cast<ptrdiff_t>(first), spans.begin() + static_cast<ptrdiff_t>(first + count));
  bands.erase(bands.begin() + static_cast<ptrdiff_t>(k));
  // The bands after the removed one index spans that have just moved down by count.
  for (size_t m = k; m < bands.size(); ++m) bands[m].first -= count;
}

// b must not be empty, and outside b's rows a is kept as it stands. That suits OR, XOR and DIFF
// but not AND, which Combine sends to Merge.
void RegionAccess::Splice(Region& target, const Region& a, const Region& b, int mode) {
  const RegionBand& bTop = b.bands_.front();
  const RegionBand& bLow = b.bands_.back();
  // Bands p to q - 1 of a are the ones to rework. With a on rows 0 to 10, 10 to 20 and 30 to 40
  // and b on 12 to 15, p is 1 and q is 2, so only the middle band is merged again.
  const size_t p = FirstBandEndingAfter(a.bands_, bTop.top);
  size_t q = p;
  while (q < a.bands_.size() && a.bands_[q].top < bLow.bottom) ++q;

  std::vector<RegionBand> midBands;
  std::vector<RegionSpan> midSpans;
  // Spans are stored in band order without holes, so the reworked bands own one contiguous
  // stretch, aFrom to aTo. Every edit must keep that order.
  const size_t aFrom = p < a.bands_.size() ? a.bands_[p].first : a.spans_.size();
  const size_t aTo = q < a.bands_.size() ? a.bands_[q].first : a.spans_.size();
  midBands.reserve(2 * (q - p + b.bands_.size()) + 1);
  midSpans.reserve(2 * (aTo - aFrom + b.spans_.size()));
  BandSink sink{midBands, midSpans};
  MergeBands(a.bands_.data() + p, q - p, a.spans_.data(), b.bands_.data(), b.bands_.size(), b.spans_.data(), mode,
             sink);

  const size_t sp = aFrom, sq = aTo;
  // Room first, so that nothing below can fail half-way.
  const size_t nBands = a.bands_.size() - (q - p) + midBands.size();
  const size_t nSpans = a.spans_.size() - (sq - sp) + midSpans.size();
  if (&target != &a) {
    // The prefix goes into a separate region with its full room reserved, so an allocation failure
    // here leaves target as it was.
    Region out;
    out.bands_.reserve(nBands);
    out.spans_.reserve(nSpans);
    out.bands_.assign(a.bands_.begin(), a.bands_.begin() + static_cast<ptrdiff_t>(p));
    out.spans_.assign(a.spans_.begin(), a.spans_.begin() + static_cast<ptrdiff_t>(sp));
    target = std::move(out);
  } else {
    Reserve(target.bands_, nBands);
    Reserve(target.spans_, nSpans);
    target.spans_.erase(target.spans_.begin() + static_cast<ptrdiff_t>(sp),
                        target.spans_.begin() + static_cast<ptrdiff_t>(sq));
    target.bands_.erase(target.bands_.begin() + static_cast<ptrdiff_t>(p),
                        target.bands_.begin() + static_cast<ptrdiff_t>(q));
  }
  // Here target holds a's prefix (and, in place, a's suffix after it).
  auto& tb = target.bands_;
  auto& ts = target.spans_;
  ts.insert(ts.begin() + static_cast<ptrdiff_t>(sp), midSpans.begin(), midSpans.end());
  // The merged bands index midSpans from 0; in target those spans begin at sp.
  for (RegionBand& m : midBands) m.first += sp;
  tb.insert(tb.begin() + static_cast<ptrdiff_t>(p), midBands.begin(), midBands.end());
  const size_t suffix = p + midBands.size();
  if (&target != &a) {
    for (size_t k = q; k < a.bands_.size(); ++k) {
      RegionBand band = a.bands_[k];
      const size_t first = ts.size();
      ts.insert(ts.end(), a.spans_.begin() + static_cast<ptrdiff_t>(band.first),
                a.spans_.begin() + static_cast<ptrdiff_t>(band.first + band.count));
      band.first = first;
      tb.push_back(band);
    }
  } else {
    // Signed, because the middle may shrink: three spans replaced by one move the suffix by -2.
    const ptrdiff_t shift = static_cast<ptrdiff_t>(midSpans.size()) - static_cast<ptrdiff_t>(sq - sp);
    for (size_t k = suffix; k < tb.size(); ++k) tb[k].first = static_cast<size_t>(static_cast<ptrdiff_t>(tb[k].first) + shift);
  }
  // Only the two seams can hold equal neighbours, as the sink already merged within the middle.
  // The lower seam goes first, since a merge at p would shift the index of suffix.
  CoalesceAt(target, suffix);
  CoalesceAt(target, p);
}

void RegionAccess::Merge(Region& target, const Region& a, const Region& b, int mode) {
  // Building in a fresh region lets target be a or b, and keeps it intact if memory runs out.
  Region out;
  BandSink sink{out.bands_, out.spans_};
  MergeBands(a.bands_.data(), a.bands_.size(), a.spans_.data(), b.bands_.data(), b.bands_.size(), b.spans_.data(),
             mode, sink);
  target = std::move(out);
}

int Region::Kind() const noexcept {
  if (bands_.empty()) return NULLREGION;
  // Stored bands are never empty, so a single span also means a single band, hence one rectangle.
  return spans_.size() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

void Region::Clear() noexcept {
  bands_.clear();
  spans_.clear();
}

int Region::SetRect(const RECTL& r) noexcept { return SetRects(&r, 1); }

int Region::SetRects(const RECTL* rects, size_t n) noexcept {
  if ((n && !rects) || n > kMaxCallPoints) return Fail(0, ERROR_INVALID_PARAMETER);
  // All rectangles are checked before any work, so one bad coordinate refuses the whole call.
  for (size_t i = 0; i < n; ++i)
    if (!InRange(rects[i])) return Fail(0, ERROR_INVALID_PARAMETER);
  return Guarded<int>(0, [&]() -> int {
    // Unions of halves, so that the work follows the size of the pieces rather than n squared.
    struct Builder {
      const RECTL* rects;
      Region Build(size_t from, size_t to) {
        Region r;
        if (to - from == 1) {
          const RECTL& rc = rects[from];
          if (!IsEmptyRect(rc)) {
            const RegionSpan s{rc.left, rc.right};
            RegionAccess::AppendBand(r, rc.top, rc.bottom, &s, 1);
          }
          return r;
        }
        // Five rectangles split into 2 and 3; the depth grows with the logarithm of n, so the
        // recursion stays shallow at the permitted maximum.
        const size_t mid = from + (to - from) / 2;
        Region a = Build(from, mid);
        Region b = Build(mid, to);
        if (a.IsEmpty()) return b;
        if (b.IsEmpty()) return a;
        RegionAccess::Merge(r, a, b, RGN_OR);
        return r;
      }
    };
    Region out = n ? Builder{rects}.Build(0, n) : Region{};
    *this = std::move(out);
    return Kind();
  });
}

int Region::CopyFrom(const Region& other) noexcept {
  if (&other == this) return Kind();
  return Guarded<int>(0, [&]() -> int {
    // Both copies are made before either swap. The swaps cannot fail, so the bands never end up
    // indexing another region's spans.
    std::vector<RegionBand> bands(other.bands_);
    std::vector<RegionSpan> spans(other.spans_);
    bands_.swap(bands);
    spans_.swap(spans);
    return Kind();
  });
}

int Region::Combine(const Region& a, const Region& b, int mode) noexcept {
  if (mode < RGN_AND || mode > RGN_COPY) return Fail(0, ERROR_INVALID_PARAMETER);
  if (mode == RGN_COPY) return CopyFrom(a);
  return Guarded<int>(0, [&]() -> int {
    // A region combined with itself is empty under XOR and DIFF and unchanged under AND and OR.
    if (&a == &b) {
      if (mode == RGN_XOR || mode == RGN_DIFF) Clear();
      else if (!CopyFrom(a)) return 0;
      return Kind();
    }
    if (mode == RGN_AND) {
      if (a.IsEmpty() || b.IsEmpty()) {
        Clear();
        return Kind();
      }
      RegionAccess::Merge(*this, a, b, mode);
      return Kind();
    }
    // OR, XOR and DIFF with an empty b all give a; this also meets Splice's need for a b with
    // bands.
    if (b.IsEmpty()) {
      if (this != &a) {
        if (!CopyFrom(a)) return 0;
      }
      return Kind();
    }
    if (a.IsEmpty()) {
      if (mode == RGN_DIFF) Clear();
      else if (this != &b && !CopyFrom(b)) return 0;
      return Kind();
    }
    // Splice can edit in place only when its target is a, so a result meant for b is built aside
    // and moved in.
    if (this == &b) {
      Region out;
      RegionAccess::Splice(out, a, b, mode);
      *this = std::move(out);
    } else {
      RegionAccess::Splice(*this, a, b, mode);
    }
    return Kind();
  });
}

int Region::Offset(LONG dx, LONG dy) noexcept {
  if (bands_.empty()) return NULLREGION;
  // The bounds stand for every coordinate, so the range is tested once before anything moves. The
  // sums are 64-bit because dx and dy may be any LONG. A uniform shift keeps the order and the
  // gaps, so no merging is needed afterwards.
  const RECTL b = Bounds();
  auto ok = [](int64_t v) { return v >= -kMaxDeviceCoord && v <= kMaxDeviceCoord; };
  if (!ok(int64_t{b.left} + dx) || !ok(int64_t{b.right} + dx) || !ok(int64_t{b.top} + dy) ||
      !ok(int64_t{b.bottom} + dy))
    return Fail(0, ERROR_INVALID_PARAMETER);
  for (RegionBand& band : bands_) {
    band.top += dy;
    band.bottom += dy;
  }
  for (RegionSpan& s : spans_) {
    s.left += dx;
    s.right += dx;
  }
  return Kind();
}

RECTL Region::Bounds() const noexcept {
  if (bands_.empty()) return RECTL{0, 0, 0, 0};
  RECTL r{spans_[bands_[0].first].left, bands_.front().top, 0, bands_.back().bottom};
  r.right = spans_[bands_[0].first + bands_[0].count - 1].right;
  // Top and bottom come straight from the outer bands, but any band may reach furthest sideways;
  // its first and last spans suffice.
  for (const RegionBand& band : bands_) {
    r.left = std::min(r.left, spans_[band.first].left);
    r.right = std::max(r.right, spans_[band.first + band.count - 1].right);
  }
  return r;
}

bool Region::ContainsPoint(LONG x, LONG y) const noexcept {
  const size_t k = FirstBandEndingAfter(bands_, y);
  if (k == bands_.size() || bands_[k].top > y) return false;
  const RegionSpan* s = spans_.data() + bands_[k].first;
  const RegionSpan* e = s + bands_[k].count;
  // Right edges are exclusive: [2,6) holds 2 to 5, and x = 6 moves on to the next span.
  const RegionSpan* it = std::upper_bound(s, e, x, [](LONG v, const RegionSpan& sp) { return v < sp.right; });
  return it != e && it->left <= x;
}

bool Region::IntersectsRect(const RECTL& r) const noexcept {
  if (IsEmptyRect(r)) return false;
  for (size_t k = FirstBandEndingAfter(bands_, r.top); k < bands_.size() && bands_[k].top < r.bottom; ++k) {
    const RegionSpan* s = spans_.data() + bands_[k].first;
    const RegionSpan* e = s + bands_[k].count;
    const RegionSpan* it = std::upper_bound(s, e, r.left, [](LONG v, const RegionSpan& sp) { return v < sp.right; });
    // The span found is the leftmost one ending beyond r.left, so if it starts at or past r.right,
    // the later ones do too.
    if (it != e && it->left < r.right) return true;
  }
  return false;
}

bool Region::ContainsRect(const RECTL& r) const noexcept {
  if (IsEmptyRect(r)) return false;
  // The first row not yet shown to be covered. For rows 0 to 10 with bands 0 to 4 and 5 to 10, it
  // stands at 4 when the second band starts at 5, and the answer is false.
  LONG y = r.top;
  for (size_t k = FirstBandEndingAfter(bands_, r.top); k < bands_.size() && y < r.bottom; ++k) {
    if (bands_[k].top > y) return false;
    const RegionSpan* s = spans_.data() + bands_[k].first;
    const RegionSpan* e = s + bands_[k].count;
    const RegionSpan* it = std::upper_bound(s, e, r.left, [](LONG v, const RegionSpan& sp) { return v < sp.right; });
    // One span must cover the full width, because spans never touch and two of them always leave a
    // gap.
    if (it == e || it->left > r.left || it->right < r.right) return false;
    y = bands_[k].bottom;
  }
  return y >= r.bottom;
}

bool Region::Equals(const Region& other) const noexcept {
  // The canonical form makes this plain comparison enough. The first indices need no test, as each
  // is the sum of the counts before it.
  if (bands_.size() != other.bands_.size() || !SameSpans(spans_.data(), spans_.size(), other.spans_.data(), other.spans_.size()))
    return false;
  for (size_t k = 0; k < bands_.size(); ++k)
    if (bands_[k].top != other.bands_[k].top || bands_[k].bottom != other.bands_[k].bottom ||
        bands_[k].count != other.bands_[k].count)
      return false;
  return true;
}

// Bands must be appended from top to bottom, and spans must not point into r itself, whose list
// grows here. Close merges the new band into the last one when they touch and match.
void RegionAccess::AppendBand(Region& r, LONG top, LONG bottom, const RegionSpan* spans, size_t n) {
  if (n == 0 || top >= bottom) return;
  const size_t from = r.spans_.size();
  r.spans_.insert(r.spans_.end(), spans, spans + n);
  BandSink sink{r.bands_, r.spans_};
  sink.Close(top, bottom, from);
}

}  // namespace velq::plat
