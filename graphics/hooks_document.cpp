// The document, page, band and escape hooks.
#include "graphics/escape_jobfinish.h"
#include "graphics/hooks.h"
#include "graphics/prologue.h"

namespace velq::graphics {

BOOL HookStartPage(SURFOBJ* pso) {
  // pso appears twice on purpose: the first leads to the PDEV, the last is the core function's own
  // argument. BOOL{FALSE} is the result of a refused call.
  return ForwardWithSurface(pso, CORE_SLOT_STARTPAGE, CancelTest::Apply, BOOL{FALSE}, pso);
}

BOOL HookStartDoc(SURFOBJ* pso, LPWSTR pwszDocName, DWORD dwJobId) {
  return ForwardWithSurface(pso, CORE_SLOT_STARTDOC, CancelTest::Apply, BOOL{FALSE}, pso, pwszDocName, dwJobId);
}

// No cancelled-job test: a cancelled job must still be ended.
BOOL HookEndDoc(SURFOBJ* pso, FLONG fl) {
  return ForwardWithSurface(pso, CORE_SLOT_ENDDOC, CancelTest::Skip, BOOL{FALSE}, pso, fl);
}

BOOL HookSendPage(SURFOBJ* pso) {
  return ForwardWithSurface(pso, CORE_SLOT_SENDPAGE, CancelTest::Apply, BOOL{FALSE}, pso);
}

BOOL HookStartBanding(SURFOBJ* pso, POINTL* pptl) {
  return ForwardWithSurface(pso, CORE_SLOT_STARTBANDING, CancelTest::Apply, BOOL{FALSE}, pso, pptl);
}

BOOL HookNextBand(SURFOBJ* pso, POINTL* pptl) {
  return ForwardWithSurface(pso, CORE_SLOT_NEXTBAND, CancelTest::Apply, BOOL{FALSE}, pso, pptl);
}

ULONG HookEscape(SURFOBJ* pso, ULONG iEsc, ULONG cjIn, PVOID pvIn, ULONG cjOut, PVOID pvOut) {
  PDEVHEADER* pdev = PdevOf(pso);
  if (iEsc == JFESC_QUERY || iEsc == JFESC_PAGEMARK) {
    // This branch bypasses Forward, so it makes both checks itself, validation first because the
    // calls after it work on the PDEV. A zero from bCancelledJob is what stops the query.
    if (!bValidatePDEV(pdev) || !bCancelledJob(pdev)) return 0;
    return EscJobFinishCallback(FindMCB(pdev), pdev, iEsc, cjIn, pvIn, cjOut, pvOut);
  }
  return Forward(pdev, CORE_SLOT_ESCAPE, CancelTest::Apply, ULONG{0}, pso, iEsc, cjIn, pvIn, cjOut, pvOut);
}

// No escape number is singled out here: even JFESC_QUERY sent this way goes to the core's
// draw-escape slot.
ULONG HookDrawEscape(SURFOBJ* pso, ULONG iEsc, CLIPOBJ* pco, RECTL* prcl, ULONG cjIn, PVOID pvIn) {
  return Forward(PdevOf(pso), CORE_SLOT_DRAWESCAPE, CancelTest::Apply, ULONG{0}, pso, iEsc, pco, prcl, cjIn, pvIn);
}

}  // namespace velq::graphics
