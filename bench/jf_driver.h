// The family-A driver's graphics DLL with this program's copy of the job-finishing core in its
// block, for the benchmarks that record journals: the core's pool is then the one they read.
#pragma once

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench/family_a_road.h"
#include "finishing/core/jf_module.h"
#include "finishing/core/jf_state.h"
#include "graphics/dispatch_table.h"
#include "pscore/pdev/functable.h"
#include "pscore/pool/core_pool.h"
#include "tests/support/ddi_builders.h"

namespace velq::bench {

// The PostScript core's escapes as they will answer: pass-through supported.
inline ULONG CoreEscape(SURFOBJ*, ULONG iEsc, ULONG cjIn, PVOID pvIn, ULONG, PVOID) {
  DWORD e = 0;
  if (iEsc == 8 && cjIn >= 4) std::memcpy(&e, pvIn, 4);
  return iEsc == 8 && e == 19 ? 1 : 0;
}

// The bytes of the pool's blocks in use, from a walk of its regions and free list.
inline size_t PoolUsed() {
  size_t n = 0;
  for (const auto& r : CoreHeapPool().Regions()) n += r.length - 16;
  for (const auto& b : CoreHeapPool().FreeBlocks()) n -= b.size;
  return n;
}

struct Driver {
  DRVENABLEDATA ded{};
  HANDLE printer = nullptr;
  _MCB* mcb = nullptr;
  COREFUNCTABLE core{};
  std::vector<BYTE> devmode;
  bool ready = false;

  template <typename F>
  F Fn(ULONG index) const {
    for (ULONG i = 0; i < ded.c; ++i)
      if (ded.pdrvfn[i].iFunc == index) return reinterpret_cast<F>(ded.pdrvfn[i].pfn);
    return nullptr;
  }

  Driver() {
    auto& road = TheRoad();
    if (!road.ready) return;
    if (!velq::graphics::EnableDriver(DDI_DRIVER_VERSION_NT5, sizeof(DRVENABLEDATA), &ded)) return;
    std::u16string name = kPrinter;
    if (!OpenPrinterW(name.data(), &printer, nullptr)) return;
    mcb = velq::graphics::GetModelDataControlBlock(kPrinter, nullptr, nullptr);
    if (mcb == nullptr) return;
    mcb->lpJobFinishFuncTable = velq::finishing::JfGetFuncTable();
    core = *static_cast<const COREFUNCTABLE*>(mcb->lpPDLFuncTable);
    core.apfnSlots[CORE_SLOT_ESCAPE] = reinterpret_cast<PFN>(&CoreEscape);
    mcb->lpPDLFuncTable = &core;
    std::vector<BYTE> image(reinterpret_cast<BYTE*>(mcb->lpDefaultDM),
                            reinterpret_cast<BYTE*>(mcb->lpDefaultDM) + mcb->iCompleteDevmodeSize);
    velq::print::JobSettings s;
    s.document = {{"iMultiImage", "2"}};
    velq::print::SettingsReport report;
    std::string why;
    ready = velq::print::BuildJobDevmode(mcb, s, reinterpret_cast<_CDEVMODE*>(image.data()), &devmode, &report, &why);
  }
};

inline Driver& TheDriver() {
  static Driver d;
  return d;
}


// One recorded document on the family-A PDEV: the PDEV enabled with the job's DEVMODE, its
// surface, the hand-off (the journal name through 15221, then the spool job into that file) and
// StartDoc; End ends the document and the spool job and disables the PDEV.
class RecordingDocument {
 public:
  using SurfaceFn = BOOL (*)(SURFOBJ*);
  using EscapeFn = ULONG (*)(SURFOBJ*, ULONG, ULONG, PVOID, ULONG, PVOID);

  RecordingDocument(Driver& d, const std::string& journalName, const char16_t* docName) : d_(d) {
    using EnableFn = DHPDEV (*)(DEVMODEW*, LPWSTR, ULONG, HSURF*, ULONG, ULONG*, ULONG, DEVINFO*, HDEV, LPWSTR, HANDLE);
    GDIINFO gdi{};
    DEVINFO devinfo{};
    std::vector<BYTE> dm = d.devmode;
    std::u16string device = kPrinter;
    pdev_ = d.Fn<EnableFn>(INDEX_DrvEnablePDEV)(reinterpret_cast<DEVMODEW*>(dm.data()), nullptr, 0, nullptr,
                                                sizeof gdi, reinterpret_cast<ULONG*>(&gdi), sizeof devinfo, &devinfo,
                                                engine_.hdev(), device.data(), d.printer);
    if (pdev_ == nullptr) return;
    surface_ = std::make_unique<velq::test::TestDevice>(std::vector<DRVFN>{}, pdev_);
    table_ = reinterpret_cast<const PDEVHEADER*>(pdev_)->lpFuncTable;
    std::u16string journal = velq::plat::FromUtf8(TheRoad().home + "/" + journalName);
    Escape()(so(), 15221, static_cast<ULONG>(journal.size() * 2), journal.data(), 0, nullptr);
    std::u16string doc = docName;
    DOC_INFO_1W di{doc.data(), journal.data(), nullptr};
    StartDocPrinterW(d.printer, 1, reinterpret_cast<LPBYTE>(&di));
    started_ = d.Fn<BOOL (*)(SURFOBJ*, LPWSTR, DWORD)>(INDEX_DrvStartDoc)(so(), doc.data(), 1) != FALSE;
  }
  RecordingDocument(const RecordingDocument&) = delete;
  RecordingDocument& operator=(const RecordingDocument&) = delete;
  ~RecordingDocument() { End(); }

  bool enabled() const { return pdev_ != nullptr; }
  bool started() const { return started_; }
  DHPDEV pdev() const { return pdev_; }
  SURFOBJ* so() const { return surface_->surface(); }
  const COREFUNCTABLE* table() const { return table_; }
  EscapeFn Escape() const { return reinterpret_cast<EscapeFn>(table_->apfnSlots[CORE_SLOT_ESCAPE]); }
  SurfaceFn StartPage() const { return d_.Fn<SurfaceFn>(INDEX_DrvStartPage); }
  SurfaceFn SendPage() const { return d_.Fn<SurfaceFn>(INDEX_DrvSendPage); }
  // Ends the document once; whether EndDoc succeeded.
  bool End() {
    if (pdev_ == nullptr) return false;
    const BOOL ended = d_.Fn<BOOL (*)(SURFOBJ*, FLONG)>(INDEX_DrvEndDoc)(so(), 0);
    EndDocPrinter(d_.printer);
    d_.Fn<void (*)(DHPDEV)>(INDEX_DrvDisablePDEV)(pdev_);
    pdev_ = nullptr;
    return ended != FALSE;
  }

 private:
  Driver& d_;
  velq::test::TestDevice engine_{std::vector<DRVFN>{}};
  std::unique_ptr<velq::test::TestDevice> surface_;
  DHPDEV pdev_ = nullptr;
  const COREFUNCTABLE* table_ = nullptr;
  bool started_ = false;
};

}  // namespace velq::bench
