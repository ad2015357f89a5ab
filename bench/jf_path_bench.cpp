// The journal's path encoder in points a second on a million points, for a text-like set (many
// small glyph outlines of short lines and curves with fractional coordinates) and a curve-like
// set (long smooth Bezier runs), beside a plain copy of the same POINTFIX data.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "finishing/core/jf_draw.h"
#include "pscore/pool/core_pool.h"

namespace {

using velq::finishing::EncodePathRecord;
using velq::finishing::InitStream;
using velq::finishing::JfStream;
using velq::finishing::StreamFlush;

constexpr size_t kPoints = 1000000;

struct Figures {
  std::vector<POINTFIX> points;
  struct Run {
    FLONG flags;
    size_t first, count;
  };
  std::vector<Run> runs;
};

// Glyph outlines of 24 points at 12 units a glyph: a begin record, a line run, a Bezier run.
Figures TextLike() {
  Figures f;
  for (size_t glyph = 0; f.points.size() < kPoints; ++glyph) {
    const FIX ox = static_cast<FIX>((glyph % 400) * 12 * 16), oy = static_cast<FIX>((glyph / 400) * 20 * 16);
    const size_t at = f.points.size();
    for (int i = 0; i < 24; ++i) {
      const double a = i * 0.2617993877991494;
      f.points.push_back({ox + static_cast<FIX>(std::lround(80 + 70 * std::cos(a))),
                          oy + static_cast<FIX>(std::lround(120 + 110 * std::sin(a)))});
    }
    f.runs.push_back({PD_BEGINSUBPATH | PD_RESETSTYLE, at, 9});
    f.runs.push_back({PD_BEZIERS | PD_ENDSUBPATH | PD_CLOSEFIGURE, at + 9, 15});
  }
  return f;
}

// Long curves: runs of 3 x 300 points of a slow spiral in full precision.
Figures CurveLike() {
  Figures f;
  for (size_t i = 0; f.points.size() < kPoints; ++i) {
    const double a = static_cast<double>(i) * 0.01, r = 4000.0 + 3000.0 * std::sin(a * 0.1);
    f.points.push_back({static_cast<FIX>(std::lround(80000 + r * std::cos(a))),
                        static_cast<FIX>(std::lround(80000 + r * std::sin(a)))});
  }
  f.runs.push_back({PD_BEGINSUBPATH | PD_RESETSTYLE, 0, 1});
  for (size_t at = 1; at + 900 <= f.points.size(); at += 900) f.runs.push_back({PD_BEZIERS, at, 900});
  f.runs.back().flags |= PD_ENDSUBPATH;
  return f;
}

void Encode(benchmark::State& state, const Figures& f) {
  CoreHeapInit();
  static BYTE borrowed[4096];
  size_t points = 0;
  for (const auto& r : f.runs) points += r.count;
  for (auto _ : state) {
    JfStream s;
    InitStream(&s, borrowed, sizeof borrowed);
    POINTFIX last{0, 0};
    for (const auto& r : f.runs)
      if (!EncodePathRecord(&s, r.flags, f.points.data() + r.first, static_cast<ULONG>(r.count), &last)) {
        state.SkipWithError("the encoder failed");
        break;
      }
    benchmark::DoNotOptimize(s.lpBuffer);
    state.counters["bytes"] = static_cast<double>(s.cbLength);
    StreamFlush(&s, nullptr, nullptr, TRUE);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * points));
}

void Copy(benchmark::State& state, const Figures& f) {
  std::vector<POINTFIX> out(f.points.size());
  for (auto _ : state) {
    std::memcpy(out.data(), f.points.data(), f.points.size() * sizeof(POINTFIX));
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * f.points.size()));
}

const Figures& Text() {
  static const Figures f = TextLike();
  return f;
}
const Figures& Curves() {
  static const Figures f = CurveLike();
  return f;
}

void BM_EncodeTextLike(benchmark::State& s) { Encode(s, Text()); }
void BM_MemcpyTextLike(benchmark::State& s) { Copy(s, Text()); }
void BM_EncodeCurveLike(benchmark::State& s) { Encode(s, Curves()); }
void BM_MemcpyCurveLike(benchmark::State& s) { Copy(s, Curves()); }
BENCHMARK(BM_EncodeTextLike)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemcpyTextLike)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EncodeCurveLike)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemcpyCurveLike)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
