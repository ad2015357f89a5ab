// The family-A driver's graphics DLL with this program's copy of the job-finishing core in its
// block, for the benchmarks that record journals: the core's pool is then the one they read.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "bench/family_a_road.h"
#include "finishing/core/jf_module.h"
#include "finishing/core/jf_state.h"
#include "graphics/dispatch_table.h"
#include "pscore/pdev/functable.h"
#include "pscore/pool/core_pool.h"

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

}  // namespace velq::bench
