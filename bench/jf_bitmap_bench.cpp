// The job-finishing core recording one 24-bpp A4 image at 300 dpi (2,480 x 3,508 pixels, 26 MB)
// through the CopyBits and BitBlt hooks into the journal file. The rows are streamed, so the core's
// pool should rise by no more than 64 KB over its level before the blit: the counters give that
// rise (the pool's high-water mark less its level), the goal, and the recording's speed in MB of
// source per second. The job runs in this program's copy of the core, so that its pool can be read.
#include <benchmark/benchmark.h>

#include <chrono>
#include <random>
#include <string>
#include <vector>

#include "bench/jf_driver.h"
#include "tests/support/ddi_builders.h"

namespace {

using velq::bench::Driver;
using velq::bench::TheDriver;
using velq::bench::TheRoad;
using velq::test::BitmapSurface;

constexpr LONG kWidth = 2480, kHeight = 3508;
constexpr double kGoalBytes = 64 * 1024;

// A photo-like image: smooth gradients in each channel with a little noise.
BitmapSurface& Image() {
  static BitmapSurface* image = [] {
    auto* s = new BitmapSurface(kWidth, kHeight, BMF_24BPP, false);
    std::mt19937 rng(3);
    for (LONG y = 0; y < kHeight; ++y) {
      BYTE* row = s->Row(y);
      for (LONG x = 0; x < kWidth; ++x) {
        row[3 * x] = static_cast<BYTE>(x / 10 + rng() % 4);
        row[3 * x + 1] = static_cast<BYTE>(y / 14 + rng() % 4);
        row[3 * x + 2] = static_cast<BYTE>((x + y) / 24 + rng() % 4);
      }
    }
    return s;
  }();
  return *image;
}

void RecordImage(benchmark::State& state) {
  Driver& d = TheDriver();
  if (!d.ready) {
    state.SkipWithError("the family-A driver is not ready");
    return;
  }
  const bool bitblt = state.range(0) != 0;
  using CopyBitsFn = BOOL (*)(SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, RECTL*, POINTL*);
  using BitBltFn = BOOL (*)(SURFOBJ*, SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, RECTL*, POINTL*, POINTL*, BRUSHOBJ*,
                            POINTL*, ROP4);
  BitmapSurface& image = Image();
  const double sourceBytes = static_cast<double>(kHeight) * image.Stride();
  double rise = 0, seconds = 0, journalBytes = 0;
  for (auto _ : state) {
    velq::bench::RecordingDocument doc(d, "ZMTIMAGE.TMP", u"image");
    if (!doc.enabled()) {
      state.SkipWithError("no PDEV");
      return;
    }
    SURFOBJ* so = doc.so();
    const DHPDEV p = doc.pdev();
    const auto* table = doc.table();
    bool ok = doc.started() && doc.StartPage()(so);
    const auto* st = static_cast<const velq::finishing::JobFinishState*>(
        reinterpret_cast<const PDEVHEADER*>(p)->lpJobFinishState);
    const DWORD journalBefore = st != nullptr ? st->dwJournalPos : 0;
    // The level before the blit, and the mark from there.
    CoreHeapPool().ResetHighWater();
    const size_t level = CoreHeapPool().UsedBytes();
    RECTL dst{0, 0, kWidth, kHeight};
    POINTL at{0, 0};
    const auto start = std::chrono::steady_clock::now();
    if (bitblt) {
      POINTL maskAt{0, 0};
      ok = ok && reinterpret_cast<BitBltFn>(table->apfnSlots[CORE_SLOT_BITBLT])(
                     so, image.get(), nullptr, nullptr, nullptr, &dst, &at, &maskAt, nullptr, nullptr, 0xCCCC);
    } else {
      ok = ok && reinterpret_cast<CopyBitsFn>(table->apfnSlots[CORE_SLOT_COPYBITS])(so, image.get(), nullptr, nullptr,
                                                                                     &dst, &at);
    }
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    rise = static_cast<double>(CoreHeapPool().HighWaterBytes() - level);
    journalBytes = st != nullptr ? static_cast<double>(st->dwJournalPos - journalBefore) : 0;
    ok = ok && doc.SendPage()(so);
    const bool ended = doc.End();
    if (!ok || !ended) {
      state.SkipWithError("the job failed");
      return;
    }
  }
  state.counters["source_bytes"] = sourceBytes;
  state.counters["pool_rise_bytes"] = rise;
  state.counters["pool_rise_goal_bytes"] = kGoalBytes;
  state.counters["record_MB_per_s"] = seconds > 0 ? sourceBytes / seconds / 1e6 : 0;
  state.counters["journal_bytes"] = journalBytes;
}

BENCHMARK(RecordImage)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
