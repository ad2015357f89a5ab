// The GDI client's costs: an information context through the real family-A graphics DLL as the
// player measures a DEVMODE (CreateICW, the eight device capabilities it reads, DeleteDC; goal:
// at least 1,000 a second), and the per-call cost of LineTo and PatBlt into the recording
// graphics DLL with tracing off (its drawing entries only return); and an A4 page of a 24-bit
// image at 300 dpi through StretchDIBits (stretched: the layer hands the DIB's bits over without
// copying them; x_memcpy is its time over one memcpy of the same bytes in the same run, goal at
// most 1.5), and a stretch with SRCINVERT, which the layer stretches itself (MB/s of the page).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "bench/family_a_road.h"
#include "platform/gdi/bitmaps.h"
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

// A 24-bit bottom-up DIB of cx x cy pixels with something in it.
struct Dib {
  BITMAPINFO bi{};
  std::vector<BYTE> bits;
  Dib(LONG cx, LONG cy) {
    bi.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), cx, cy, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    const size_t stride = (static_cast<size_t>(cx) * 3 + 3) / 4 * 4;
    bits.resize(stride * static_cast<size_t>(cy));
    for (size_t i = 0; i < bits.size(); ++i) bits[i] = static_cast<BYTE>(i * 7 + (i >> 12));
  }
};

// The time of one memcpy of n bytes (the best of a few), in seconds.
double MemcpySeconds(const std::vector<BYTE>& from) {
  std::vector<BYTE> to(from.size());
  double best = 1e9;
  for (int i = 0; i < 5; ++i) {
    const auto t0 = std::chrono::steady_clock::now();
    std::memcpy(to.data(), from.data(), from.size());
    benchmark::DoNotOptimize(to.data());
    best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
  }
  return best;
}

void BM_StretchDIBits(benchmark::State& state) {
  HDC hdc = NullDc();
  if (!hdc) {
    state.SkipWithError("the recording graphics DLL could not be set up (build gdimod_trace_driver)");
    return;
  }
  // A4 at 300 dpi: 2480 x 3508 pixels, drawn a little larger than its source.
  const Dib dib(2480, 3508);
  const double copy = MemcpySeconds(dib.bits);
  double total = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(StretchDIBits(hdc, 0, 0, 2500, 3520, 0, 0, 2480, 3508, dib.bits.data(), &dib.bi,
                                           DIB_RGB_COLORS, SRCCOPY));
    total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  }
  state.counters["x_memcpy"] = total / static_cast<double>(state.iterations()) / copy;
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(dib.bits.size()));
}
BENCHMARK(BM_StretchDIBits)->Unit(benchmark::kMillisecond);

void BM_PreStretch(benchmark::State& state) {
  HDC hdc = NullDc();
  if (!hdc) {
    state.SkipWithError("the recording graphics DLL could not be set up (build gdimod_trace_driver)");
    return;
  }
  const Dib dib(620, 877);  // a quarter of the page each way, stretched over 1240 x 1754
  for (auto _ : state)
    benchmark::DoNotOptimize(StretchDIBits(hdc, 0, 0, 1240, 1754, 0, 0, 620, 877, dib.bits.data(), &dib.bi,
                                           DIB_RGB_COLORS, SRCINVERT));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 1240 * 1754 * 3);
}
BENCHMARK(BM_PreStretch)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
