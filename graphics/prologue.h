// The common prologue of the hooks: the PDEV check, the cancelled-job test, the block of the PDEV,
// and the call through the PDEV's function table.
//
// A hook validates its PDEV (non-NULL, first DWORD the family signature; else
// ERROR_INVALID_PARAMETER and 0), refuses a job that the job-finishing core's cancel escape marked
// (ERROR_CANCELLED and 0; DrvCompletePDEV, DrvDisablePDEV, DrvDisableSurface, DrvQueryFontTree,
// DrvEndDoc and DrvQuerySpoolType skip that test so that a cancelled job can still be ended and
// freed), finds the PDEV's block, and calls its slot of the PDEV's table with the DDI arguments
// unchanged. A slot that the PDEV's table leaves empty fails with ERROR_NOT_SUPPORTED.
#pragma once

#include "model/mcb.h"
#include "platform/base/errors.h"
#include "platform/base/types.h"
#include "pscore/pdev/functable.h"
#include "pscore/pdev/pdev_header.h"

namespace velq::graphics {

// TRUE for a PDEV of the cores; else ERROR_INVALID_PARAMETER.
BOOL bValidatePDEV(const void* pdev);
// TRUE when the job may go on; else ERROR_CANCELLED.
BOOL bCancelledJob(const PDEVHEADER* pdev);
// The PDEV's block, remembered as the last one found. For a PDEV that fails the check, the last
// block found instead (a block lives as long as the process, so that answer never dangles); NULL
// before any block was found.
_MCB* FindMCB(const void* pdev);

// The PDEV of a hook that takes a surface: its dhpdev (NULL for a NULL surface).
inline PDEVHEADER* PdevOf(SURFOBJ* pso) {
  return pso != nullptr ? reinterpret_cast<PDEVHEADER*>(pso->dhpdev) : nullptr;
}
inline PDEVHEADER* PdevOf(DHPDEV dhpdev) { return reinterpret_cast<PDEVHEADER*>(dhpdev); }

// The settings copy of a PDEV.
inline _CDEVMODE* PdevSettings(PDEVHEADER* pdev) {
  return reinterpret_cast<_CDEVMODE*>(reinterpret_cast<BYTE*>(pdev) + pdev->iDevmodeOffset);
}

enum class CancelTest { Apply, Skip };

// Slot `slot` of a function table as the function type F; NULL when the table or slot is empty.
template <typename F>
F TableSlot(const COREFUNCTABLE* table, int slot) {
  return table != nullptr ? reinterpret_cast<F>(table->apfnSlots[slot]) : nullptr;
}

// The prologue, then slot `slot` of the PDEV's table with the arguments; `fail` when a step
// refuses.
template <typename R, typename... A>
R Forward(PDEVHEADER* pdev, int slot, CancelTest cancel, R fail, A... args) {
  if (!bValidatePDEV(pdev)) return fail;
  if (cancel == CancelTest::Apply && !bCancelledJob(pdev)) return fail;
  FindMCB(pdev);
  using Fn = R (*)(A...);
  const Fn fn = TableSlot<Fn>(pdev->lpFuncTable, slot);
  if (fn == nullptr) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return fail;
  }
  return fn(args...);
}

// The same for the hooks without a result.
template <typename... A>
void ForwardVoid(PDEVHEADER* pdev, int slot, A... args) {
  if (!bValidatePDEV(pdev)) return;
  FindMCB(pdev);
  using Fn = void (*)(A...);
  const Fn fn = TableSlot<Fn>(pdev->lpFuncTable, slot);
  if (fn != nullptr) fn(args...);
}

// The document hooks: psoCurrent is their surface for the duration of the call.
template <typename R, typename... A>
R ForwardWithSurface(SURFOBJ* pso, int slot, CancelTest cancel, R fail, A... args) {
  PDEVHEADER* pdev = PdevOf(pso);
  if (!bValidatePDEV(pdev)) return fail;
  if (cancel == CancelTest::Apply && !bCancelledJob(pdev)) return fail;
  pdev->psoCurrent = pso;
  const R result = Forward(pdev, slot, CancelTest::Skip, fail, args...);
  pdev->psoCurrent = nullptr;
  return result;
}

}  // namespace velq::graphics
