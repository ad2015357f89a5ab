// Fonts: the font registry's scan of the fonts root (the Debian font folders unless VELQ_FONTS_DIR
// names another), what one process pays on its first font lookup, in milliseconds with the
// number of faces found; and, on a DC of the recording graphics DLL with tracing off, selecting a
// new font with a warm registry (CreateFontIndirectW, SelectObject, GetTextMetricsW; goal: under
// 50 us) and a text call of 100 glyphs, each reported in microseconds (counter "us").
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "platform/base/internal/text.h"
#include "platform/gdi/fonts.h"
#include "platform/gdi/text.h"
#include "platform/spooler/spooler.h"

namespace {

constexpr char16_t kNullPrinter[] = u"Null Recorder";

void BM_RegistryScan(benchmark::State& state) {
  const std::string root = velq::plat::FontsRoot();
  size_t faces = 0;
  for (auto _ : state) {
    const std::vector<velq::plat::RegisteredFont> found = velq::plat::ScanFontFolder(root);
    faces = found.size();
    benchmark::DoNotOptimize(found.data());
  }
  state.counters["faces"] = static_cast<double>(faces);
  state.SetLabel(root);
}
BENCHMARK(BM_RegistryScan)->Unit(benchmark::kMillisecond);

// A private home with a printer of the recording graphics DLL, and a DC on it.
struct NullPrinter {
  std::string home;
  HDC hdc = nullptr;
  NullPrinter() {
    char pattern[] = "/tmp/velq-font-bench-XXXXXX";
    if (mkdtemp(pattern) == nullptr) return;
    home = pattern;
    setenv("VELQ_HOME", home.c_str(), 1);
    setenv("VELQ_TEMP_DIR", (home + "/tmp").c_str(), 1);
    unsetenv("VELQ_GDI_TRACE");
    unsetenv("VELQ_GDI_SCRIPT");
    const std::u16string dir = velq::plat::FromUtf8(VELQ_TEST_MODULE_DIR);
    if (!VelqInstallPrinter(kNullPrinter, kNullPrinter, dir.c_str(), u"GdiTraceDrv.DLL", nullptr, nullptr, nullptr,
                            nullptr))
      return;
    hdc = CreateDCW(u"winspool", kNullPrinter, nullptr, nullptr);
  }
  ~NullPrinter() {
    if (hdc) DeleteDC(hdc);
    if (!home.empty()) {
      std::error_code ec;
      std::filesystem::remove_all(home, ec);
    }
  }
};

HDC NullDc() {
  static NullPrinter printer;
  return printer.hdc;
}

LOGFONTW DejaVu(LONG height) {
  LOGFONTW lf{};
  lf.lfHeight = height;
  lf.lfWeight = FW_NORMAL;
  const char16_t face[] = u"DejaVu Sans";
  for (size_t i = 0; face[i]; ++i) lf.lfFaceName[i] = face[i];
  return lf;
}

void BM_SelectFont(benchmark::State& state) {
  HDC hdc = NullDc();
  if (!hdc) {
    state.SkipWithError("the recording graphics DLL could not be set up (build gdimod_trace_driver)");
    return;
  }
  TEXTMETRICW tm{};
  {
    // Warm: the registry scanned and the face read.
    LOGFONTW lf = DejaVu(-40);
    HFONT f = CreateFontIndirectW(&lf);
    HGDIOBJ old = SelectObject(hdc, f);
    GetTextMetricsW(hdc, &tm);
    SelectObject(hdc, old);
    DeleteObject(f);
  }
  LONG i = 0;
  for (auto _ : state) {
    LOGFONTW lf = DejaVu(-20 - (i++ & 63));
    HFONT f = CreateFontIndirectW(&lf);
    HGDIOBJ old = SelectObject(hdc, f);
    benchmark::DoNotOptimize(GetTextMetricsW(hdc, &tm));
    SelectObject(hdc, old);
    DeleteObject(f);
  }
  state.counters["us"] = benchmark::Counter(1e-6, benchmark::Counter::kIsIterationInvariantRate |
                                                      benchmark::Counter::kInvert);
}
BENCHMARK(BM_SelectFont)->Unit(benchmark::kMicrosecond);

void BM_ExtTextOut(benchmark::State& state) {
  HDC hdc = NullDc();
  if (!hdc) {
    state.SkipWithError("the recording graphics DLL could not be set up (build gdimod_trace_driver)");
    return;
  }
  LOGFONTW lf = DejaVu(-50);
  HFONT f = CreateFontIndirectW(&lf);
  HGDIOBJ old = SelectObject(hdc, f);
  std::u16string text;
  for (int i = 0; i < 100; ++i) text.push_back(static_cast<char16_t>(u'A' + i % 58));
  for (auto _ : state)
    benchmark::DoNotOptimize(TextOutW(hdc, 100, 200, text.c_str(), static_cast<int>(text.size())));
  SelectObject(hdc, old);
  DeleteObject(f);
  state.SetItemsProcessed(state.iterations() * 100);
  state.counters["us"] = benchmark::Counter(1e-6, benchmark::Counter::kIsIterationInvariantRate |
                                                      benchmark::Counter::kInvert);
}
BENCHMARK(BM_ExtTextOut)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
