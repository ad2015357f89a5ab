// The whole road of a print job, as an application prints: GDI client, graphics DLL, PostScript
// core and spooler to a file, for jobs of 100 and 1,000 pages. Reports pages per second and the
// growth of the resident memory while the job runs; the cost per page should not grow with the
// job and the memory should stay flat.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "bench/core_text_page.h"
#include "bench/family_a_road.h"
#if VELQ_RECORDING_COUNTER
#include "bench/jf_driver.h"
#endif
#include "platform/base/internal/text.h"
#include "platform/engine/objects.h"
#include "platform/engine/font_engine.h"
#include "platform/gdi/dc_state.h"
#include "platform/gdi/gdi.h"
#include "platform/gdi/gdi_objects.h"
#include "platform/gdi/text.h"
#include "pscore/pdev/functable.h"
#include "model/fieldtable.h"
#include "model/psl2data.h"
#include "pscore/actions/model_readers.h"
#include "tools/print/page_content.h"

#include <jpeglib.h>
#include <zlib.h>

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

// One job of `pages` pages straight through the core's slots to a file; drawPage draws each page
// on the device surface.
using PageDrawer = std::function<bool(SURFOBJ*, const COREFUNCTABLE*)>;

bool CoreJob(const Road& road, int pages, const PageDrawer& drawPage, double* bytes,
             const std::vector<BYTE>* jobDevmode = nullptr) {
  _MCB* mcb = velq::graphics::GetModelDataControlBlock(kPrinter, nullptr, nullptr);
  if (mcb == nullptr || mcb->lpPDLFuncTable == nullptr) return false;
  const auto* table = static_cast<const COREFUNCTABLE*>(mcb->lpPDLFuncTable);
  HANDLE printer = nullptr;
  if (!OpenPrinterW(const_cast<LPWSTR>(kPrinter), &printer, nullptr)) return false;
  std::u16string out = FromUtf8(road.output);
  DOC_INFO_1W doc{const_cast<LPWSTR>(u"core job"), out.data(), nullptr};
  bool ok = StartDocPrinterW(printer, 1, reinterpret_cast<LPBYTE>(&doc)) != 0;
  std::vector<BYTE> devmode = jobDevmode != nullptr ? *jobDevmode : road.devmode;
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
    reinterpret_cast<PFN_PDLCOMPLETEPDEV>(table->apfnSlots[CORE_SLOT_COMPLETEPDEV])(dhpdev, nullptr);
    SURFOBJ so{};
    so.dhpdev = dhpdev;
    so.iType = STYPE_DEVICE;
    char16_t title[] = u"core job";
    ok = reinterpret_cast<DocFn>(table->apfnSlots[CORE_SLOT_STARTDOC])(&so, title, 1) != 0;
    for (int p = 0; ok && p < pages; ++p) {
      ok = reinterpret_cast<PageFn>(table->apfnSlots[CORE_SLOT_STARTPAGE])(&so) != 0;
      ok = ok && drawPage(&so, table);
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

// The vector page drawn through a core's path slots.
bool DrawVectorPage(SURFOBJ* so, const COREFUNCTABLE* table) {
  static VectorPage page;
  using StrokeFn = BOOL (*)(SURFOBJ*, PATHOBJ*, CLIPOBJ*, XFORMOBJ*, BRUSHOBJ*, POINTL*, LINEATTRS*, MIX);
  using FillFn = BOOL (*)(SURFOBJ*, PATHOBJ*, CLIPOBJ*, BRUSHOBJ*, POINTL*, MIX, FLONG);
  auto stroke = reinterpret_cast<StrokeFn>(table->apfnSlots[CORE_SLOT_STROKEPATH]);
  auto fill = reinterpret_cast<FillFn>(table->apfnSlots[CORE_SLOT_FILLPATH]);
  bool ok = true;
  for (size_t i = 0; ok && i < page.paths.size(); ++i) {
    ok = i % 2 == 1 ? fill(so, page.paths[i], nullptr, page.brushes[i], nullptr, 0x0D0D, FP_ALTERNATEMODE) != 0
                    : stroke(so, page.paths[i], nullptr, nullptr, page.brushes[i], nullptr, &page.lines[i], 0x0D0D) != 0;
  }
  return ok;
}

bool CoreVectorJob(const Road& road, int pages, double* bytes) { return CoreJob(road, pages, DrawVectorPage, bytes); }

// Jobs of state.range(0) pages made by `job` (pages, bytes of the job's output): the first job
// loads the modules, the timed ones give the counters ms_per_page and bytes_per_page.
using PageJob = std::function<bool(const Road&, int pages, double* bytes)>;
void PerPage(benchmark::State& state, const PageJob& job) {
  Road& road = TheRoad();
  if (!road.ready) {
    state.SkipWithError("the family-A driver could not be set up (build Velq2t.DLL, Velq2t5.DLL, Velq2t1.DLL)");
    return;
  }
  const int pages = static_cast<int>(state.range(0));
  double bytes = 0;
  if (!job(road, pages, &bytes)) {
    state.SkipWithError("the job failed");
    return;
  }
  double totalMs = 0;
  long jobs = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    if (!job(road, pages, &bytes)) {
      state.SkipWithError("the job failed");
      return;
    }
    totalMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    ++jobs;
  }
  state.counters["ms_per_page"] = jobs > 0 ? totalMs / static_cast<double>(jobs * pages) : 0;
  state.counters["bytes_per_page"] = bytes / pages;
}

void BM_CoreVectorPage(benchmark::State& state) { PerPage(state, CoreVectorJob); }

BENCHMARK(BM_CoreVectorPage)->Arg(20)->Arg(100)->Unit(benchmark::kMillisecond);

// A page through the whole road: drawn with the GDI client's calls on a printer DC, through the
// graphics DLL and the core to the spool file.
// The job's DEVMODE is the road's unless one is given.
bool GdiJob(const Road& road, int pages, bool (*drawPage)(HDC), const char16_t* name, double* bytes,
            const std::vector<BYTE>* devmode = nullptr) {
  const std::vector<BYTE>& dm = devmode != nullptr ? *devmode : road.devmode;
  HDC hdc = CreateDCW(u"winspool", kPrinter, nullptr, reinterpret_cast<const DEVMODEW*>(dm.data()));
  if (hdc == nullptr) return false;
  const std::u16string out = FromUtf8(road.output);
  DOCINFOW di{};
  di.cbSize = sizeof di;
  di.lpszDocName = name;
  di.lpszOutput = out.c_str();
  bool ok = StartDocW(hdc, &di) > 0;
  for (int page = 0; ok && page < pages; ++page) ok = StartPage(hdc) > 0 && drawPage(hdc) && EndPage(hdc) > 0;
  ok = EndDoc(hdc) > 0 && ok;
  DeleteDC(hdc);
  std::error_code ec;
  *bytes = static_cast<double>(std::filesystem::file_size(road.output, ec));
  return ok && !ec;
}

// Jobs of state.range(0) pages of one page drawer through the whole road.
void GdiPages(benchmark::State& state, bool (*drawPage)(HDC), const char16_t* name) {
  PerPage(state, [&](const Road& road, int pages, double* bytes) { return GdiJob(road, pages, drawPage, name, bytes); });
}

// The benchmark page of 500 paths through the GDI client's path calls.
void BM_VectorPage(benchmark::State& state) { GdiPages(state, velq::print::DrawBenchmarkPage, u"Vector benchmark"); }

BENCHMARK(BM_VectorPage)->Arg(20)->Arg(100)->Unit(benchmark::kMillisecond);

// The benchmark text page (60 lines of DejaVu Sans 9 pt) through ExtTextOutW on a printer DC.
void BM_TextPage(benchmark::State& state) {
  GdiPages(state, [](HDC hdc) { return velq::print::DrawTextPage(hdc); }, u"Text benchmark");
}

BENCHMARK(BM_TextPage)->Arg(20)->Arg(100)->Unit(benchmark::kMillisecond);

// The road's DEVMODE with 32-bit fields of the layout set.
std::vector<BYTE> DevmodeWith(const Road& road, std::initializer_list<std::pair<const char*, INT>> fields) {
  std::vector<BYTE> d = road.devmode;
  for (const auto& [name, value] : fields) {
    const velq::model::FieldInfo* f = velq::model::kLayout.Find(name);
    if (f != nullptr && f->width == 4 && static_cast<size_t>(f->offset) + 4 <= d.size()) {
      std::memcpy(d.data() + f->offset, &value, sizeof value);
    }
  }
  return d;
}

// The text page with the font format 2: the 9-point lines go out as a Type 42 font.
void BM_TextPageType42(benchmark::State& state) {
  PerPage(state, [&](const Road& road, int pages, double* bytes) {
    static const std::vector<BYTE> devmode = DevmodeWith(road, {{"iDownloadFontFmt", 2}, {"DSDownloadFontFmt", 2}});
    return GdiJob(
        road, pages, [](HDC hdc) { return velq::print::DrawTextPage(hdc); }, u"Text benchmark", bytes, &devmode);
  });
}

BENCHMARK(BM_TextPageType42)->Arg(20)->Arg(100)->Unit(benchmark::kMillisecond);

// The print command's text page at 24 points (the default format sends the lines as a Type 1
// font): the lines 32 points apart, as many as the imageable area holds.
void BM_TextPageType1(benchmark::State& state) {
  GdiPages(state, [](HDC hdc) { return velq::print::DrawTextPage(hdc, 24); }, u"Text benchmark");
}

BENCHMARK(BM_TextPageType1)->Arg(20)->Arg(100)->Unit(benchmark::kMillisecond);

// The text page at the core's DDI (core_text_page.h): the calls go straight to the core's text
// slot. The second argument sets iAscii85Text for the job (text strings ASCII85-encoded).
using TextPage = velq::bench::CoreTextPage;

// With ascii85, the job's iAscii85Text is set: text strings go out ASCII85-encoded.
const std::vector<BYTE>& TextDevmode(const Road& road) {
  static std::vector<BYTE> devmode = [&road] {
    std::vector<BYTE> d = road.devmode;
    const velq::model::FieldInfo* f = velq::model::kLayout.Find("iAscii85Text");
    if (f != nullptr && f->width == 4 && static_cast<size_t>(f->offset) + 4 <= d.size()) {
      const INT on = 1;
      std::memcpy(d.data() + f->offset, &on, sizeof on);
    }
    return d;
  }();
  return devmode;
}

// The text page drawn through a core's text slot in black.
bool DrawCoreTextPage(SURFOBJ* so, const COREFUNCTABLE* table) {
  static TextPage page;
  static BRUSHOBJ* black = [] {
    velq::plat::EngineBrushDesc d;
    d.iSolidColor = 0;
    return velq::plat::CreateBrushObject(d);
  }();
  if (page.font == nullptr || page.lines.size() != 60) return false;
  using TextFn = BOOL (*)(SURFOBJ*, STROBJ*, FONTOBJ*, CLIPOBJ*, RECTL*, RECTL*, BRUSHOBJ*, BRUSHOBJ*, POINTL*, MIX);
  auto text = reinterpret_cast<TextFn>(table->apfnSlots[CORE_SLOT_TEXTOUT]);
  if (text == nullptr) return false;
  bool ok = true;
  for (size_t i = 0; ok && i < page.lines.size(); ++i) {
    ok = text(so, page.lines[i], page.font, nullptr, nullptr, nullptr, black, nullptr, nullptr, 0x0D0D) != 0;
  }
  return ok;
}

bool CoreTextJob(const Road& road, int pages, bool ascii85, double* bytes) {
  return CoreJob(road, pages, DrawCoreTextPage, bytes, ascii85 ? &TextDevmode(road) : nullptr);
}

void BM_CoreTextPage(benchmark::State& state) {
  const bool ascii85 = state.range(1) != 0;
  PerPage(state, [&](const Road& road, int pages, double* bytes) { return CoreTextJob(road, pages, ascii85, bytes); });
}

BENCHMARK(BM_CoreTextPage)->Args({20, 0})->Args({100, 0})->Args({20, 1})->Args({100, 1})->Unit(benchmark::kMillisecond);


// The image page: a photo-like RGB image of 2,400 x 3,000 pixels (blue-first rows, as DIBs hold
// them) placed by pdlStretchBlt at 300 dpi, the model's compression set to Flate or DCT for it.
// Beside it, in the same run, the bare library cost of the same rows with the same parameters:
// zlib's deflate at the model's level, libjpeg with the model's JPEG parameters (quality 50, fast
// DCT, smoothing 50 where it gives none). x_bare is the page's time (the job's less the same job
// without the image) over the bare time.
constexpr LONG kPhotoWidth = 2400, kPhotoHeight = 3000;

struct Photo {
  std::vector<BYTE> bgr;  // the source rows, blue first
  std::vector<BYTE> rgb;  // the same rows as the core writes them
  SURFOBJ so{};
  Photo() {
    bgr.resize(static_cast<size_t>(kPhotoWidth) * kPhotoHeight * 3);
    rgb.resize(bgr.size());
    uint32_t noise = 12345;
    for (LONG y = 0; y < kPhotoHeight; ++y) {
      for (LONG x = 0; x < kPhotoWidth; ++x) {
        noise = noise * 1103515245u + 12345u;
        const int n = static_cast<int>((noise >> 16) & 15) - 8;
        const double fx = x / static_cast<double>(kPhotoWidth), fy = y / static_cast<double>(kPhotoHeight);
        const int r = static_cast<int>(128 + 100 * std::sin(6 * fx + 2 * fy)) + n;
        const int g = static_cast<int>(128 + 90 * std::cos(5 * fy - 3 * fx * fy)) + n;
        const int b = static_cast<int>(110 + 80 * std::sin(9 * fx * fy + 1)) + n;
        BYTE* p = &bgr[(static_cast<size_t>(y) * kPhotoWidth + x) * 3];
        BYTE* q = &rgb[(static_cast<size_t>(y) * kPhotoWidth + x) * 3];
        q[0] = p[2] = static_cast<BYTE>(std::clamp(r, 0, 255));
        q[1] = p[1] = static_cast<BYTE>(std::clamp(g, 0, 255));
        q[2] = p[0] = static_cast<BYTE>(std::clamp(b, 0, 255));
      }
    }
    so.iType = STYPE_BITMAP;
    so.iBitmapFormat = BMF_24BPP;
    so.fjBitmap = BMF_TOPDOWN;
    so.sizlBitmap = SIZEL{kPhotoWidth, kPhotoHeight};
    so.lDelta = kPhotoWidth * 3;
    so.pvScan0 = bgr.data();
    so.cjBits = static_cast<ULONG>(bgr.size());
  }
};

Photo& ThePhoto() {
  static Photo photo;
  return photo;
}

// The model with its bitmap compression set to one method, swapped into the block for a job.
struct CompressionSwap {
  _MCB* mcb;
  const MODELDATA* saved;
  MODELDATA md{};
  PSL2DATA psl2{};
  COMPRESSIONRECORD record{};
  COMPRESSIONLIST list{};
  CompressionSwap(_MCB* block, INT method) : mcb(block), saved(block->lpModelData) {
    md = *saved;
    if (md.lpPSL2Data != nullptr) psl2 = *md.lpPSL2Data;
    for (COMPRESSIONCHOICE& c : record.aChoices) c = COMPRESSIONCHOICE{0, method, 0, nullptr};
    list = COMPRESSIONLIST{1, &record};
    psl2.vrBitmapCompression = 0;
    psl2.iBitmapCompressionCount = 1;
    psl2.lpBitmapCompressionList = &list;
    md.lpPSL2Data = &psl2;
    mcb->lpModelData = &md;
  }
  ~CompressionSwap() { mcb->lpModelData = saved; }
  CompressionSwap(const CompressionSwap&) = delete;
  CompressionSwap& operator=(const CompressionSwap&) = delete;
};

bool ImageJob(const Road& road, double* bytes) {
  Photo& photo = ThePhoto();
  static XLATEOBJ* xlate = velq::plat::CreateXlateObject(EngCreatePalette(PAL_BGR, 0, nullptr, 0, 0, 0),
                                                         EngCreatePalette(PAL_RGB, 0, nullptr, 0, 0, 0));
  return CoreJob(
      road, 1,
      [&photo, xlate = xlate](SURFOBJ* so, const COREFUNCTABLE* table) {
        using StretchFn = BOOL (*)(SURFOBJ*, SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, COLORADJUSTMENT*, POINTL*,
                                   RECTL*, RECTL*, POINTL*, ULONG);
        auto stretch = reinterpret_cast<StretchFn>(table->apfnSlots[CORE_SLOT_STRETCHBLT]);
        RECTL dest{100, 100, 100 + kPhotoWidth * 2, 100 + kPhotoHeight * 2};
        RECTL src{0, 0, kPhotoWidth, kPhotoHeight};
        return stretch(so, &photo.so, nullptr, nullptr, xlate, nullptr, nullptr, &dest, &src, nullptr, 3) != 0;
      },
      bytes);
}

double BareDeflateMs(const Photo& photo, int level) {
  const auto start = std::chrono::steady_clock::now();
  z_stream z{};
  deflateInit(&z, level);
  std::vector<BYTE> out(1 << 16);
  size_t produced = 0;
  const size_t row = static_cast<size_t>(kPhotoWidth) * 3;
  for (LONG y = 0; y <= kPhotoHeight; ++y) {
    const bool last = y == kPhotoHeight;
    z.next_in = last ? nullptr : const_cast<BYTE*>(photo.rgb.data() + row * static_cast<size_t>(y));
    z.avail_in = last ? 0 : static_cast<uInt>(row);
    int rc;
    do {
      z.next_out = out.data();
      z.avail_out = static_cast<uInt>(out.size());
      rc = deflate(&z, last ? Z_FINISH : Z_NO_FLUSH);
      produced += out.size() - z.avail_out;
    } while (z.avail_out == 0 || (last && rc == Z_OK));
  }
  deflateEnd(&z);
  benchmark::DoNotOptimize(produced);
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

struct CountingDestination {
  jpeg_destination_mgr pub;
  JOCTET buffer[4096];
  size_t produced;
};

double BareJpegMs(const Photo& photo, const JPEGMETHOD& jpeg) {
  CountingDestination dest{};
  dest.pub.init_destination = [](j_compress_ptr c) {
    auto* d = reinterpret_cast<CountingDestination*>(c->dest);
    d->pub.next_output_byte = d->buffer;
    d->pub.free_in_buffer = sizeof d->buffer;
  };
  dest.pub.empty_output_buffer = [](j_compress_ptr c) -> boolean {
    auto* d = reinterpret_cast<CountingDestination*>(c->dest);
    d->produced += sizeof d->buffer;
    d->pub.next_output_byte = d->buffer;
    d->pub.free_in_buffer = sizeof d->buffer;
    return TRUE;
  };
  dest.pub.term_destination = [](j_compress_ptr c) {
    auto* d = reinterpret_cast<CountingDestination*>(c->dest);
    d->produced += sizeof d->buffer - d->pub.free_in_buffer;
  };
  const auto start = std::chrono::steady_clock::now();
  jpeg_compress_struct c{};
  jpeg_error_mgr err{};
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  c.dest = &dest.pub;
  c.image_width = kPhotoWidth;
  c.image_height = kPhotoHeight;
  c.input_components = 3;
  c.in_color_space = JCS_RGB;
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, jpeg.quality.iValue, TRUE);
  c.dct_method = jpeg.fastDct.iValue != 0 ? JDCT_IFAST : JDCT_ISLOW;
  c.smoothing_factor = jpeg.smoothing.iValue;
  c.write_Adobe_marker = TRUE;
  jpeg_start_compress(&c, TRUE);
  const size_t row = static_cast<size_t>(kPhotoWidth) * 3;
  for (LONG y = 0; y < kPhotoHeight; ++y) {
    JSAMPROW r = const_cast<JSAMPROW>(photo.rgb.data() + row * static_cast<size_t>(y));
    jpeg_write_scanlines(&c, &r, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  benchmark::DoNotOptimize(dest.produced);
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

void ImagePage(benchmark::State& state, INT method) {
  Road& road = TheRoad();
  if (!road.ready) {
    state.SkipWithError("the family-A driver could not be set up (build Velq2t.DLL, Velq2t5.DLL, Velq2t1.DLL)");
    return;
  }
  _MCB* mcb = velq::graphics::GetModelDataControlBlock(kPrinter, nullptr, nullptr);
  if (mcb == nullptr) {
    state.SkipWithError("no model control block");
    return;
  }
  const Photo& photo = ThePhoto();
  CompressionSwap swap(mcb, method);
  const velq::pscore::CoreSettings settings{mcb, reinterpret_cast<_CDEVMODE*>(road.devmode.data())};
  const int level = velq::pscore::GetFlateLevel(settings);
  JPEGMETHOD jpeg{{0, 50}, {0, 1}, {0, 50}};
  velq::pscore::GetJpegParameters(settings, &jpeg);
  double bytes = 0;
  double pageMs = 0, bareMs = 0, frameMs = 0;
  long jobs = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    if (!ImageJob(road, &bytes)) {
      state.SkipWithError("the job failed");
      return;
    }
    pageMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    state.PauseTiming();
    double frameBytes = 0;
    const auto frameStart = std::chrono::steady_clock::now();
    if (!CoreJob(road, 1, [](SURFOBJ*, const COREFUNCTABLE*) { return true; }, &frameBytes)) {
      state.SkipWithError("the empty job failed");
      return;
    }
    frameMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - frameStart).count();
    bareMs += method == COMPRESS_FLATE ? BareDeflateMs(photo, level) : BareJpegMs(photo, jpeg);
    state.ResumeTiming();
    ++jobs;
  }
  // The page's time: the image job's less the same job without the image (the job's frame, whose
  // cost is the spooler's and the file system's, not the image's).
  state.counters["x_bare"] = bareMs > 0 ? (pageMs - frameMs) / bareMs : 0;
  state.counters["frame_ms"] = jobs > 0 ? frameMs / static_cast<double>(jobs) : 0;
  state.counters["bytes_per_page"] = bytes;
  state.counters["bare_ms"] = jobs > 0 ? bareMs / static_cast<double>(jobs) : 0;
}

void BM_ImagePageFlate(benchmark::State& state) { ImagePage(state, COMPRESS_FLATE); }
void BM_ImagePageDct(benchmark::State& state) { ImagePage(state, COMPRESS_DCT); }
BENCHMARK(BM_ImagePageFlate)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ImagePageDct)->Unit(benchmark::kMillisecond)->Iterations(5);


#if VELQ_RECORDING_COUNTER
// The recording-only counter: the text, vector and image pages recorded by the job-finishing core
// (a 2-up job in this program's copy of the core, jf_driver.h) for jobs of 100 and 1,000 pages,
// beside the direct print of the same pages through the PostScript core in the same run. The
// recording's time a page, over the first and the last tenth of the job, should stay flat, and
// its pool should grow by one page node a page (page_node_block_bytes) and nothing else, apart
// from the image page's entry in the bitmap-size list.
enum RecordedKind { kRecordedText = 0, kRecordedVector = 1, kRecordedImage = 2 };

// The image page: a 160 x 120 corner of the photo (its rows, not a copy) placed at four times its
// size.
bool DrawImagePage(SURFOBJ* so, const COREFUNCTABLE* table) {
  static SURFOBJ corner = [] {
    SURFOBJ c = ThePhoto().so;
    c.sizlBitmap = SIZEL{160, 120};
    c.cjBits = static_cast<ULONG>(c.lDelta) * 120;
    return c;
  }();
  static XLATEOBJ* xlate = velq::plat::CreateXlateObject(EngCreatePalette(PAL_BGR, 0, nullptr, 0, 0, 0),
                                                         EngCreatePalette(PAL_RGB, 0, nullptr, 0, 0, 0));
  using StretchFn = BOOL (*)(SURFOBJ*, SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, COLORADJUSTMENT*, POINTL*, RECTL*,
                             RECTL*, POINTL*, ULONG);
  auto stretch = reinterpret_cast<StretchFn>(table->apfnSlots[CORE_SLOT_STRETCHBLT]);
  RECTL dest{100, 100, 740, 580};
  RECTL src{0, 0, 160, 120};
  return stretch != nullptr && stretch(so, &corner, nullptr, nullptr, xlate, nullptr, nullptr, &dest, &src, nullptr, 3) != 0;
}

struct RecordedRun {
  double ms = 0, firstTenthUs = 0, lastTenthUs = 0, poolBytesPerPage = 0, journalBytes = 0;
};

// One recorded job of `pages` pages drawn by drawPage through the recording PDEV's slots.
bool RecordedJob(int pages, const PageDrawer& drawPage, RecordedRun* out) {
  using Clock = std::chrono::steady_clock;
  const char kJournal[] = "ZMTROAD.TMP";
  const auto start = Clock::now();
  const int tenth = std::max(1, pages / 10);
  bool ok = false;
  {
    velq::bench::RecordingDocument doc(velq::bench::TheDriver(), kJournal, u"recorded");
    if (!doc.enabled() || !doc.started()) return false;
    SURFOBJ* so = doc.so();
    const COREFUNCTABLE* table = doc.table();
    const auto startPage = doc.StartPage();
    const auto sendPage = doc.SendPage();
    size_t usedAtTenth = 0;
    auto tenthStart = Clock::now();
    ok = true;
    for (int page = 0; ok && page < pages; ++page) {
      if (page == tenth) {
        out->firstTenthUs = std::chrono::duration<double, std::micro>(Clock::now() - tenthStart).count() / tenth;
        usedAtTenth = velq::bench::PoolUsed();
      }
      if (page == pages - tenth) tenthStart = Clock::now();
      ok = startPage(so) && drawPage(so, table) && sendPage(so);
    }
    out->lastTenthUs = std::chrono::duration<double, std::micro>(Clock::now() - tenthStart).count() / tenth;
    out->poolBytesPerPage =
        (static_cast<double>(velq::bench::PoolUsed()) - static_cast<double>(usedAtTenth)) / (pages - tenth);
    ok = doc.End() && ok;
  }
  out->ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  const std::string journal = TheRoad().home + "/" + kJournal;
  std::error_code ec;
  out->journalBytes = static_cast<double>(std::filesystem::file_size(journal, ec));
  std::filesystem::remove(journal, ec);
  return ok && out->journalBytes > 0;
}

void BM_RecordedPage(benchmark::State& state) {
  Road& road = TheRoad();
  if (!road.ready || !velq::bench::TheDriver().ready) {
    state.SkipWithError("the family-A driver could not be set up (build Velq2t.DLL, Velq2t5.DLL, Velq2t1.DLL)");
    return;
  }
  static const PageDrawer kDrawers[] = {DrawCoreTextPage, DrawVectorPage, DrawImagePage};
  const PageDrawer& draw = kDrawers[state.range(0)];
  const int pages = static_cast<int>(state.range(1));
  double printMs = 0, bytes = 0;
  RecordedRun run;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    if (!CoreJob(road, pages, draw, &bytes)) {
      state.SkipWithError("the direct print failed");
      return;
    }
    printMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    if (!RecordedJob(pages, draw, &run)) {
      state.SkipWithError("the recording failed");
      return;
    }
  }
  state.counters["print_ms_per_page"] = printMs / pages;
  state.counters["record_ms_per_page"] = run.ms / pages;
  state.counters["record_us_per_page_first_tenth"] = run.firstTenthUs;
  state.counters["record_us_per_page_last_tenth"] = run.lastTenthUs;
  state.counters["record_pool_bytes_per_page"] = run.poolBytesPerPage;
  state.counters["journal_bytes_per_page"] = run.journalBytes / pages;
  // The pool block one page node takes: what each recorded page should add.
  void* node = CoreHeapAlloc(sizeof(velq::finishing::JfPageNode));
  state.counters["page_node_block_bytes"] = node != nullptr ? static_cast<double>(CoreHeapPool().BlockSizeOf(node)) : 0;
  CoreHeapFree(node);
}

BENCHMARK(BM_RecordedPage)
    ->ArgNames({"kind", "pages"})
    ->ArgsProduct({{kRecordedText, kRecordedVector, kRecordedImage}, {100, 1000}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
#endif  // VELQ_RECORDING_COUNTER

}  // namespace

BENCHMARK_MAIN();
