// The whole road of a print job, as an application prints: GDI client, graphics DLL, PostScript
// core and spooler to a file, for jobs of 100 and 1,000 pages. Reports pages per second and the
// growth of the resident memory while the job runs; the cost per page should not grow with the
// job and the memory should stay flat.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/family_a_road.h"
#include "platform/base/internal/text.h"
#include "platform/engine/objects.h"
#include "platform/gdi/gdi.h"
#include "pscore/pdev/functable.h"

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

// The benchmark page at the core's DDI: 500 paths, path i at x = 36 + (i mod 25) x 21 pt,
// y = 36 + (i div 25) x 35 pt: a curve and a line, closed; filled when i is odd, otherwise stroked
// with width 0.5 + (i mod 4) pt; colour ((i mod 7) / 7, (i mod 5) / 5, (i mod 3) / 3). The calls go
// straight to the core's slots (the GDI client's drawing calls come later), the job to a file.
struct VectorPage {
  std::vector<PATHOBJ*> paths;
  std::vector<BRUSHOBJ*> brushes;
  std::vector<LINEATTRS> lines;
  VectorPage() {
    constexpr double kUnits = 600.0 / 72 * 16;  // 28.4 device units per point at 600 dpi
    auto P = [&](double x, double y) {
      return POINTFIX{static_cast<FIX>(x * kUnits), static_cast<FIX>(y * kUnits)};
    };
    for (int i = 0; i < 500; ++i) {
      const double x = 36 + (i % 25) * 21, y = 36 + (i / 25) * 35;
      PATHOBJ* ppo = velq::plat::CreatePathObject();
      const POINTFIX curve[3] = {P(x + 10, y - 8), P(x + 14, y + 20), P(x + 18, y + 10)};
      const POINTFIX line = P(x + 4, y + 25);
      velq::plat::PathMoveTo(ppo, P(x, y));
      velq::plat::PathPolyBezierTo(ppo, curve, 3);
      velq::plat::PathPolyLineTo(ppo, &line, 1);
      velq::plat::PathCloseFigure(ppo);
      paths.push_back(ppo);
      velq::plat::EngineBrushDesc d;
      const ULONG r = static_cast<ULONG>((i % 7) * 255 / 7), g = static_cast<ULONG>((i % 5) * 255 / 5),
                  b = static_cast<ULONG>((i % 3) * 255 / 3);
      d.iSolidColor = r | g << 8 | b << 16;
      brushes.push_back(velq::plat::CreateBrushObject(d));
      LINEATTRS la{};
      la.fl = LA_GEOMETRIC;
      la.iJoin = JOIN_MITER;
      la.iEndCap = ENDCAP_BUTT;
      la.eMiterLimit = 10;
      la.elWidth.e = static_cast<FLOATL>((0.5 + i % 4) * 600 / 72);
      lines.push_back(la);
    }
  }
};

bool CoreVectorJob(const Road& road, int pages, double* bytes) {
  _MCB* mcb = velq::graphics::GetModelDataControlBlock(kPrinter, nullptr, nullptr);
  if (mcb == nullptr || mcb->lpPDLFuncTable == nullptr) return false;
  static VectorPage page;
  const auto* table = static_cast<const COREFUNCTABLE*>(mcb->lpPDLFuncTable);
  HANDLE printer = nullptr;
  if (!OpenPrinterW(const_cast<LPWSTR>(kPrinter), &printer, nullptr)) return false;
  std::u16string out = FromUtf8(road.output);
  DOC_INFO_1W doc{const_cast<LPWSTR>(u"vector"), out.data(), nullptr};
  bool ok = StartDocPrinterW(printer, 1, reinterpret_cast<LPBYTE>(&doc)) != 0;
  std::vector<BYTE> devmode = road.devmode;
  GDIINFO gdi{};
  DEVINFO dev{};
  DHPDEV dhpdev = reinterpret_cast<PFN_PDLENABLEPDEV>(table->apfnSlots[CORE_SLOT_ENABLEPDEV])(
      mcb, reinterpret_cast<DEVMODEW*>(devmode.data()), nullptr, 0, nullptr, sizeof gdi, reinterpret_cast<ULONG*>(&gdi),
      sizeof dev, &dev, nullptr, nullptr, printer);
  ok = ok && dhpdev != nullptr;
  if (ok) {
    using DocFn = BOOL (*)(SURFOBJ*, LPWSTR, DWORD);
    using PageFn = BOOL (*)(SURFOBJ*);
    using EndFn = BOOL (*)(SURFOBJ*, FLONG);
    using StrokeFn = BOOL (*)(SURFOBJ*, PATHOBJ*, CLIPOBJ*, XFORMOBJ*, BRUSHOBJ*, POINTL*, LINEATTRS*, MIX);
    using FillFn = BOOL (*)(SURFOBJ*, PATHOBJ*, CLIPOBJ*, BRUSHOBJ*, POINTL*, MIX, FLONG);
    auto stroke = reinterpret_cast<StrokeFn>(table->apfnSlots[CORE_SLOT_STROKEPATH]);
    auto fill = reinterpret_cast<FillFn>(table->apfnSlots[CORE_SLOT_FILLPATH]);
    reinterpret_cast<PFN_PDLCOMPLETEPDEV>(table->apfnSlots[CORE_SLOT_COMPLETEPDEV])(dhpdev, nullptr);
    SURFOBJ so{};
    so.dhpdev = dhpdev;
    char16_t title[] = u"vector";
    ok = reinterpret_cast<DocFn>(table->apfnSlots[CORE_SLOT_STARTDOC])(&so, title, 1) != 0;
    for (int p = 0; ok && p < pages; ++p) {
      ok = reinterpret_cast<PageFn>(table->apfnSlots[CORE_SLOT_STARTPAGE])(&so) != 0;
      for (size_t i = 0; ok && i < page.paths.size(); ++i) {
        ok = i % 2 == 1 ? fill(&so, page.paths[i], nullptr, page.brushes[i], nullptr, 0x0D0D, FP_ALTERNATEMODE) != 0
                        : stroke(&so, page.paths[i], nullptr, nullptr, page.brushes[i], nullptr, &page.lines[i], 0x0D0D) != 0;
      }
      ok = ok && reinterpret_cast<PageFn>(table->apfnSlots[CORE_SLOT_SENDPAGE])(&so) != 0;
    }
    ok = reinterpret_cast<EndFn>(table->apfnSlots[CORE_SLOT_ENDDOC])(&so, 0) != 0 && ok;
    reinterpret_cast<PFN_PDLDISABLEPDEV>(table->apfnSlots[CORE_SLOT_DISABLEPDEV])(dhpdev);
  }
  EndDocPrinter(printer);
  ClosePrinter(printer);
  std::error_code ec;
  *bytes = static_cast<double>(std::filesystem::file_size(road.output, ec));
  return ok && !ec;
}

void BM_CoreVectorPage(benchmark::State& state) {
  Road& road = TheRoad();
  if (!road.ready) {
    state.SkipWithError("the family-A driver could not be set up (build Velq2t.DLL, Velq2t5.DLL, Velq2t1.DLL)");
    return;
  }
  const int pages = static_cast<int>(state.range(0));
  double bytes = 0;
  if (!CoreVectorJob(road, pages, &bytes)) {
    state.SkipWithError("the job failed");
    return;
  }
  double totalMs = 0;
  long jobs = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    if (!CoreVectorJob(road, pages, &bytes)) {
      state.SkipWithError("the job failed");
      return;
    }
    totalMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    ++jobs;
  }
  state.counters["ms_per_page"] = jobs > 0 ? totalMs / static_cast<double>(jobs * pages) : 0;
  state.counters["bytes_per_page"] = bytes / pages;
}

BENCHMARK(BM_CoreVectorPage)->Arg(20)->Arg(100)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
