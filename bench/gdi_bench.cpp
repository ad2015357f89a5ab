// The GDI client's costs: an information context through the real family-A graphics DLL as the
// player measures a DEVMODE (CreateICW, the eight device capabilities it reads, DeleteDC; goal:
// at least 1,000 a second), and the per-call cost of LineTo and PatBlt into the recording
// graphics DLL with tracing off (its drawing entries only return).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include "bench/family_a_road.h"
#include "platform/gdi/dc_state.h"
#include "platform/gdi/drawing.h"

namespace {

using velq::bench::kPrinter;
using velq::bench::Road;
using velq::bench::TheRoad;
using velq::plat::FromUtf8;

constexpr char16_t kNullPrinter[] = u"Null Recorder";

void BM_InformationContext(benchmark::State& state) {
  Road& road = TheRoad();
  if (!road.ready) {
    state.SkipWithError("the family-A driver could not be set up (build Velq2t.DLL, Velq2t5.DLL, Velq2t1.DLL)");
    return;
  }
  const auto* dm = reinterpret_cast<const DEVMODEW*>(road.devmode.data());
  static const int kCaps[8] = {HORZRES,         VERTRES,         PHYSICALWIDTH, PHYSICALHEIGHT,
                               PHYSICALOFFSETX, PHYSICALOFFSETY, LOGPIXELSX,    LOGPIXELSY};
  long sum = 0;
  for (auto _ : state) {
    HDC ic = CreateICW(u"winspool", kPrinter, nullptr, dm);
    if (!ic) {
      state.SkipWithError("CreateICW failed");
      return;
    }
    for (int cap : kCaps) sum += GetDeviceCaps(ic, cap);
    DeleteDC(ic);
  }
  benchmark::DoNotOptimize(sum);
  state.counters["ic/s"] = benchmark::Counter(1, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_InformationContext)->Unit(benchmark::kMicrosecond);

// A DC on the recording graphics DLL, tracing off.
HDC NullDc() {
  static HDC hdc = [] {
    TheRoad();  // the private home
    unsetenv("VELQ_GDI_TRACE");
    unsetenv("VELQ_GDI_SCRIPT");
    const std::u16string dir = FromUtf8(VELQ_TEST_MODULE_DIR);
    if (!VelqInstallPrinter(kNullPrinter, kNullPrinter, dir.c_str(), u"GdiTraceDrv.DLL", nullptr, nullptr, nullptr,
                            nullptr))
      return static_cast<HDC>(nullptr);
    return CreateDCW(u"winspool", kNullPrinter, nullptr, nullptr);
  }();
  return hdc;
}

void BM_LineTo(benchmark::State& state) {
  HDC hdc = NullDc();
  if (!hdc) {
    state.SkipWithError("the recording graphics DLL could not be set up (build gdimod_trace_driver)");
    return;
  }
  int i = 0;
  for (auto _ : state) {
    MoveToEx(hdc, 100, 100 + (i & 255), nullptr);
    benchmark::DoNotOptimize(LineTo(hdc, 900, 300 + (i & 255)));
    ++i;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LineTo);

void BM_PatBlt(benchmark::State& state) {
  HDC hdc = NullDc();
  if (!hdc) {
    state.SkipWithError("the recording graphics DLL could not be set up (build gdimod_trace_driver)");
    return;
  }
  HBRUSH brush = CreateSolidBrush(0x336699);
  HGDIOBJ old = SelectObject(hdc, brush);
  int i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(PatBlt(hdc, 10 + (i & 63), 20, 300, 200, PATCOPY));
    ++i;
  }
  SelectObject(hdc, old);
  DeleteObject(brush);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PatBlt);

}  // namespace

BENCHMARK_MAIN();
