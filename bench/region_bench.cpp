// The engine's geometry on the imageable area of an A4 page at 600 dpi (4,740 x 6,796 device
// pixels): combining regions, scanning a full-page circle of Beziers and a self-intersecting
// polygon, widening a long dashed polyline into its pixels, and building a mask run by run.
//
// Target on the development machine: each benchmark under 10 ms.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "platform/engine/objects.h"
#include "platform/engine/path_geometry.h"
#include "platform/engine/region.h"

namespace {

using namespace velq::plat;

constexpr LONG kWidth = 4740;
constexpr LONG kHeight = 6796;
constexpr RECTL kPage{0, 0, kWidth, kHeight};

std::vector<RECTL> RandomRects(uint32_t seed, size_t n) {
  std::mt19937 rng(seed);
  std::uniform_int_distribution<LONG> x(0, kWidth - 1), y(0, kHeight - 1), size(20, 300);
  std::vector<RECTL> out;
  for (size_t i = 0; i < n; ++i) {
    const LONG l = x(rng), t = y(rng);
    out.push_back({l, t, std::min(kWidth, l + size(rng)), std::min(kHeight, t + size(rng))});
  }
  return out;
}

// XOR of two regions of 1,000 rectangles each.
void BM_CombineRegions(benchmark::State& state) {
  const auto ra = RandomRects(1, 1000), rb = RandomRects(2, 1000);
  Region a, b, out;
  a.SetRects(ra.data(), ra.size());
  b.SetRects(rb.data(), rb.size());
  for (auto _ : state) {
    benchmark::DoNotOptimize(out.Combine(a, b, RGN_XOR));
  }
  state.counters["rects"] = static_cast<double>(out.RectCount());
}
BENCHMARK(BM_CombineRegions)->Unit(benchmark::kMillisecond);

// A circle as wide as the page, of four Beziers, filled with the winding rule.
void BM_ScanCircle(benchmark::State& state) {
  const double r = kWidth / 2.0 * 16, cx = kWidth / 2.0 * 16, cy = kHeight / 2.0 * 16, k = 0.5522847498 * r;
  auto fx = [](double x, double y) { return POINTFIX{static_cast<FIX>(std::lround(x)), static_cast<FIX>(std::lround(y))}; };
  PATHOBJ* ppo = CreatePathObject();
  PathMoveTo(ppo, fx(cx + r, cy));
  const POINTFIX curves[12] = {fx(cx + r, cy + k), fx(cx + k, cy + r), fx(cx, cy + r),
                               fx(cx - k, cy + r), fx(cx - r, cy + k), fx(cx - r, cy),
                               fx(cx - r, cy - k), fx(cx - k, cy - r), fx(cx, cy - r),
                               fx(cx + k, cy - r), fx(cx + r, cy - k), fx(cx + r, cy)};
  PathPolyBezierTo(ppo, curves, 12);
  PathCloseFigure(ppo);
  Region out;
  for (auto _ : state) {
    benchmark::DoNotOptimize(ScanPath(&out, ppo, WINDING, kPage));
  }
  state.counters["bands"] = static_cast<double>(out.bands().size());
  EngDeletePath(ppo);
}
BENCHMARK(BM_ScanCircle)->Unit(benchmark::kMillisecond);

// 300 random points over the page joined into one polygon, in each rule.
void BM_ScanPolygon(benchmark::State& state) {
  std::mt19937 rng(3);
  std::uniform_int_distribution<FIX> x(0, kWidth * 16 - 1), y(0, kHeight * 16 - 1);
  std::vector<POINTFIX> pts;
  for (int i = 0; i < 300; ++i) pts.push_back({x(rng), y(rng)});
  const ULONG count = 300;
  const int rule = static_cast<int>(state.range(0));
  Region out;
  for (auto _ : state) {
    benchmark::DoNotOptimize(ScanPolygons(&out, pts.data(), &count, 1, rule, kPage));
  }
  state.counters["rects"] = static_cast<double>(out.RectCount());
}
BENCHMARK(BM_ScanPolygon)->Arg(ALTERNATE)->Arg(WINDING)->Unit(benchmark::kMillisecond);

// A 10,000-segment polyline meandering over the page in short segments, dashed, 8 pixels wide
// with round joins: widened and filled into the stroke's pixels.
void BM_WidenDashed(benchmark::State& state) {
  std::vector<POINTFIX> pts;
  for (int i = 0; i <= 10000; ++i) {
    // Rows 300 pixels apart, each crossed by a wave of 12-pixel steps.
    const int row = i / 400, step = i % 400;
    const double along = (row % 2 ? 399 - step : step) * 11.5 + 70;
    const double y = 150 + row * 260 + 40 * std::sin(i * 0.07);
    pts.push_back({static_cast<FIX>(std::lround(along * 16)), static_cast<FIX>(std::lround(y * 16))});
  }
  PATHOBJ* ppo = CreatePathObject();
  PathMoveTo(ppo, pts[0]);
  PathPolyLineTo(ppo, pts.data() + 1, 10000);
  FLOAT_LONG style[2] = {{30.0f}, {12.0f}};
  LINEATTRS la{};
  la.fl = LA_GEOMETRIC | LA_STYLED;
  la.iJoin = JOIN_ROUND;
  la.iEndCap = ENDCAP_BUTT;
  la.elWidth.e = 8.0f;
  la.eMiterLimit = 10.0f;
  la.cstyle = 2;
  la.pstyle = style;
  FlatPath flat;
  Region out;
  for (auto _ : state) {
    WidenPath(ppo, &la, &flat);
    benchmark::DoNotOptimize(ScanFlatPath(&out, flat, WINDING, kPage));
  }
  state.counters["polygons"] = static_cast<double>(flat.figures.size());
  state.counters["points"] = static_cast<double>(flat.points.size());
  EngDeletePath(ppo);
}
BENCHMARK(BM_WidenDashed)->Unit(benchmark::kMillisecond);

// 10,000 one-row rectangles of a bitmap's mask OR-ed into a region one at a time, row by row.
void BM_UnionRuns(benchmark::State& state) {
  std::mt19937 rng(4);
  std::uniform_int_distribution<LONG> gap(1, 300), len(1, 200);
  std::vector<RECTL> runs;
  for (LONG y = 1000; runs.size() < 10000; ++y)
    for (LONG x = gap(rng); x < kWidth && runs.size() < 10000; x += gap(rng)) {
      const LONG r = std::min(kWidth, x + len(rng));
      runs.push_back({x, y, r, y + 1});
      x = r;
    }
  Region mask, run;
  for (auto _ : state) {
    mask.Clear();
    for (const RECTL& r : runs) {
      run.SetRect(r);
      mask.Combine(mask, run, RGN_OR);
    }
    benchmark::DoNotOptimize(mask.RectCount());
  }
  state.counters["rects"] = static_cast<double>(mask.RectCount());
}
BENCHMARK(BM_UnionRuns)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
