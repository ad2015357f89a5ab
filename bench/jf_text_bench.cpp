// Text pages on the recording road: the family-A driver recording a job (2-up), each page 60
// lines of DejaVu Sans 9 pt through the PDEV's text slot into the journal file, for jobs of 20 and
// 100 pages. Reports the time and the journal bytes per page. The font's records and its file are
// written once per job, so their share per page falls as the job grows; the rest stays flat.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/core_text_page.h"
#include "bench/family_a_road.h"
#include "graphics/dispatch_table.h"
#include "platform/engine/engine.h"
#include "platform/engine/font_engine.h"
#include "pscore/pdev/functable.h"
#include "pscore/pdev/pdev_header.h"
#include "tests/support/ddi_builders.h"

namespace {

using velq::bench::kPrinter;
using velq::bench::TheRoad;
using velq::plat::FromUtf8;
using velq::test::TestDevice;

// The core-level text page (core_text_page.h).
using TextPage = velq::bench::CoreTextPage;

// Holds what outlasts a single job: the driver's function table, the printer handle and the
// finished devmode. Job relies on all three, so it may be called only once ready is true.
struct Recorder {
  DRVENABLEDATA ded{};
  HANDLE printer = nullptr;
  std::vector<BYTE> devmode;
  bool ready = false;

  // Searches the driver's table by iFunc, because an entry's position there need not equal its
  // index. The cast to F is unchecked, so the caller must name the exact signature; an index the
  // table lacks gives nullptr.
  template <typename F>
  F Fn(ULONG index) const {
    for (ULONG i = 0; i < ded.c; ++i)
      if (ded.pdrvfn[i].iFunc == index) return reinterpret_cast<F>(ded.pdrvfn[i].pfn);
    return nullptr;
  }
  // Each early return leaves ready false, which is how a failed step reaches the benchmark.
  Recorder() {
    if (!TheRoad().ready) return;
    if (!velq::graphics::EnableDriver(DDI_DRIVER_VERSION_NT5, sizeof(DRVENABLEDATA), &ded)) return;
    std::u16string name = kPrinter;
    if (!OpenPrinterW(name.data(), &printer, nullptr)) return;
    _MCB* mcb = velq::graphics::GetModelDataControlBlock(kPrinter, nullptr, nullptr);
    if (mcb == nullptr) return;
    // The builder takes a non-const pointer, so it gets a copy of the default devmode and the
    // control block's own bytes stay out of its reach.
    std::vector<BYTE> image(reinterpret_cast<BYTE*>(mcb->lpDefaultDM),
                            reinterpret_cast<BYTE*>(mcb->lpDefaultDM) + mcb->iCompleteDevmodeSize);
    velq::print::JobSettings s;
    s.document = {{"iMultiImage", "2"}};
    velq::print::SettingsReport report;
    std::string why;
    ready = velq::print::BuildJobDevmode(mcb, s, reinterpret_cast<_CDEVMODE*>(image.data()), &devmode, &report, &why);
  }

  // One recorded job of `pages` text pages; the journal's size into *bytes.
  bool Job(const TextPage& page, BRUSHOBJ* black, int pages, uintmax_t* bytes) {
    using EnableFn = DHPDEV (*)(DEVMODEW*, LPWSTR, ULONG, HSURF*, ULONG, ULONG*, ULONG, DEVINFO*, HDEV, LPWSTR, HANDLE);
    using SurfaceFn = BOOL (*)(SURFOBJ*);
    using EscapeFn = ULONG (*)(SURFOBJ*, ULONG, ULONG, PVOID, ULONG, PVOID);
    using TextFn = BOOL (*)(SURFOBJ*, STROBJ*, FONTOBJ*, CLIPOBJ*, RECTL*, RECTL*, BRUSHOBJ*, BRUSHOBJ*, POINTL*, MIX);
    GDIINFO gdi{};
    DEVINFO devinfo{};
    // A fresh copy for each job, since the enable call takes a writable pointer and every run must
    // start from the same settings.
    std::vector<BYTE> dm = devmode;
    std::u16string device = kPrinter;
    // Two devices are needed: this one supplies the HDEV before a PDEV exists, and the later one
    // is built around the returned PDEV to supply the surface.
    TestDevice engine(std::vector<DRVFN>{});
    DHPDEV p = Fn<EnableFn>(INDEX_DrvEnablePDEV)(reinterpret_cast<DEVMODEW*>(dm.data()), nullptr, 0, nullptr,
                                                sizeof gdi, reinterpret_cast<ULONG*>(&gdi), sizeof devinfo, &devinfo,
                                                engine.hdev(), device.data(), printer);
    if (p == nullptr) return false;
    TestDevice surface(std::vector<DRVFN>{}, p);
    SURFOBJ* so = surface.surface();
    // Escape and text go through the PDEV's own slots, while document and page calls go through
    // the driver's table by way of Fn.
    const auto* table = reinterpret_cast<const PDEVHEADER*>(p)->lpFuncTable;
    const auto escape = reinterpret_cast<EscapeFn>(table->apfnSlots[CORE_SLOT_ESCAPE]);
    const auto text = reinterpret_cast<TextFn>(table->apfnSlots[CORE_SLOT_TEXTOUT]);
    const std::string path = TheRoad().home + "/ZMTTEXT.TMP";
    std::u16string journal = FromUtf8(path);
    // The length is in bytes without the terminator, two per UTF-16 unit: a path of 20 units gives
    // 40.
    escape(so, 15221, static_cast<ULONG>(journal.size() * 2), journal.data(), 0, nullptr);
    std::u16string doc = u"text bench";
    DOC_INFO_1W di{doc.data(), journal.data(), nullptr};
    StartDocPrinterW(printer, 1, reinterpret_cast<LPBYTE>(&di));
    bool ok = Fn<BOOL (*)(SURFOBJ*, LPWSTR, DWORD)>(INDEX_DrvStartDoc)(so, doc.data(), 1) != 0;
    const auto startPage = Fn<SurfaceFn>(INDEX_DrvStartPage);
    const auto sendPage = Fn<SurfaceFn>(INDEX_DrvSendPage);
    for (int n = 0; ok && n < pages; ++n) {
      ok = startPage(so) != 0;
      for (size_t i = 0; ok && i < page.lines.size(); ++i)
        ok = text(so, page.lines[i], page.font, nullptr, nullptr, nullptr, black, nullptr, nullptr, 0x0D0D) != 0;
      // After a failed line the page is not sent, and ok then ends the outer loop.
      ok = ok && sendPage(so);
    }
    // The call stands left of && so that the document is closed even after a failed page, while
    // the earlier failure still decides the result.
    ok = Fn<BOOL (*)(SURFOBJ*, FLONG)>(INDEX_DrvEndDoc)(so, 0) != 0 && ok;
    EndDocPrinter(printer);
    Fn<void (*)(DHPDEV)>(INDEX_DrvDisablePDEV)(p);
    // With an error code file_size does not throw; a missing journal makes the job fail instead.
    std::error_code ec;
    *bytes = std::filesystem::file_size(path, ec);
    return ok && !ec;
  }
};

void BM_RecordedTextPage(benchmark::State& state) {
  // The statics are built on the first run and shared by both page counts, so their setup stays
  // outside the timed loop.
  static Recorder recorder;
  static TextPage page;
  static BRUSHOBJ* black = [] {
    velq::plat::EngineBrushDesc d;
    d.iSolidColor = 0;
    return velq::plat::CreateBrushObject(d);
  }();
  if (!recorder.ready || page.font == nullptr || page.lines.size() != 60 || black == nullptr) {
    state.SkipWithError("the family-A driver or the DejaVu face is not ready");
    return;
  }
  const int pages = static_cast<int>(state.range(0));
  double ns = 0;
  uintmax_t bytes = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    if (!recorder.Job(page, black, pages, &bytes)) {
      state.SkipWithError("the job failed");
      return;
    }
    ns += std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
  }
  // Wall time over all iterations, including each job's setup and teardown: 3 jobs of 20 pages in
  // 120 ms give 120,000 us / 60 = 2,000 us.
  state.counters["us_per_page"] = ns / 1000.0 / (static_cast<double>(state.iterations()) * pages);
  // Uses the size from the last job alone, as each job overwrites bytes.
  state.counters["journal_bytes_per_page"] = static_cast<double>(bytes) / pages;
  // The library multiplies by the iterations and divides by CPU time, its default for rates, so
  // this need not be the reciprocal of us_per_page.
  state.counters["pages_per_second"] =
      benchmark::Counter(static_cast<double>(pages), benchmark::Counter::kIsIterationInvariantRate);
}

BENCHMARK(BM_RecordedTextPage)->Arg(20)->Arg(100)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
