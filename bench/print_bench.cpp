// The whole road of a print job, as an application prints: GDI client, graphics DLL, PostScript
// core and spooler to a file, for jobs of 100 and 1,000 pages. Reports pages per second and the
// growth of the resident memory while the job runs; the cost per page should not grow with the
// job and the memory should stay flat.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/family_a_road.h"
#include "platform/base/internal/text.h"
#include "platform/gdi/gdi.h"

namespace {

using velq::bench::kPrinter;
using velq::bench::Road;
using velq::bench::TheRoad;
using velq::plat::FromUtf8;

long ResidentKb() {
  std::ifstream statm("/proc/self/statm");
  long size = 0, resident = 0;
  statm >> size >> resident;
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// One job of `pages` pages; the largest growth of the resident memory over its start.
bool PrintJob(const Road& road, int pages, long* growthKb) {
  const long start = ResidentKb();
  long peak = start;
  HDC hdc = CreateDCW(u"winspool", kPrinter, nullptr, reinterpret_cast<const DEVMODEW*>(road.devmode.data()));
  if (hdc == nullptr) return false;
  const std::u16string out = FromUtf8(road.output);
  DOCINFOW di{};
  di.cbSize = sizeof di;
  di.lpszDocName = u"Benchmark";
  di.lpszOutput = out.c_str();
  bool ok = StartDocW(hdc, &di) > 0;
  for (int page = 0; ok && page < pages; ++page) {
    ok = StartPage(hdc) > 0 && EndPage(hdc) > 0;
    if ((page & 15) == 0) peak = std::max(peak, ResidentKb());
  }
  ok = ok && EndDoc(hdc) > 0;
  DeleteDC(hdc);
  *growthKb = std::max(peak, ResidentKb()) - start;
  return ok;
}

void BM_PrintJob(benchmark::State& state) {
  Road& road = TheRoad();
  if (!road.ready) {
    state.SkipWithError("the family-A driver could not be set up (build Velq2t.DLL, Velq2t5.DLL, Velq2t1.DLL)");
    return;
  }
  const int pages = static_cast<int>(state.range(0));
  long worstGrowth = 0;
  long growth = 0;
  PrintJob(road, pages, &growth);  // the first job loads the modules and builds the block
  for (auto _ : state) {
    if (!PrintJob(road, pages, &growth)) {
      state.SkipWithError("the job failed");
      return;
    }
    worstGrowth = std::max(worstGrowth, growth);
  }
  state.counters["pages/s"] =
      benchmark::Counter(static_cast<double>(pages), benchmark::Counter::kIsIterationInvariantRate);
  state.counters["rss_growth_kB"] = static_cast<double>(worstGrowth);
}

BENCHMARK(BM_PrintJob)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
