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

#include "graphics/driver_state.h"
#include "graphics/mcb_cache.h"
#include "platform/base/internal/text.h"
#include "platform/gdi/gdi.h"
#include "platform/spooler/spooler.h"
#include "tools/print/job_settings.h"

namespace {

using velq::plat::FromUtf8;

constexpr char16_t kPrinter[] = u"TOVAR QN-410 PS";

// A private home with the printer installed, and the job's DEVMODE.
struct Road {
  std::string home;
  std::string output;
  std::vector<BYTE> devmode;
  bool ready = false;

  Road() {
    char pattern[] = "/tmp/velq-print-bench-XXXXXX";
    if (mkdtemp(pattern) == nullptr) return;
    home = pattern;
    setenv("VELQ_HOME", home.c_str(), 1);
    setenv("VELQ_TEMP_DIR", (home + "/tmp").c_str(), 1);
    output = home + "/job.ps";
    const std::u16string dir = FromUtf8(VELQ_DRIVER_DIR_A);
    if (!VelqInstallPrinter(kPrinter, kPrinter, dir.c_str(), u"Velq2t.DLL", nullptr, nullptr, nullptr, nullptr)) return;
    velq::graphics::SetDriverDirectory(dir.c_str());
    _MCB* mcb = velq::graphics::GetModelDataControlBlock(kPrinter, nullptr, nullptr);
    if (mcb == nullptr) return;
    std::vector<BYTE> image(reinterpret_cast<BYTE*>(mcb->lpDefaultDM),
                            reinterpret_cast<BYTE*>(mcb->lpDefaultDM) + mcb->iCompleteDevmodeSize);
    velq::print::JobSettings s;
    s.paper = "A4";
    velq::print::SettingsReport report;
    std::string why;
    ready = velq::print::BuildJobDevmode(mcb, s, reinterpret_cast<_CDEVMODE*>(image.data()), &devmode, &report, &why);
  }
  ~Road() {
    if (!home.empty()) {
      std::error_code ec;
      std::filesystem::remove_all(home, ec);
    }
  }
};

Road& TheRoad() {
  static Road road;
  return road;
}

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
