// The module's table: GetFuncTable's first call, the forwarders to the PostScript core, the
// constant slots, the drawing slots that the recording orders fill, and the merged table.
#include <cstring>

#include "finishing/core/jf_blit.h"
#include "finishing/core/jf_draw.h"
#include "finishing/core/jf_font.h"
#include "finishing/core/jf_state.h"
#include "finishing/core/jf_text.h"
#include "platform/base/errors.h"
#include "pscore/pool/core_pool.h"

namespace velq::finishing {
namespace {

// Fills the table of entry points that the module hands out and finds the two things its entries
// need: the PostScript core's own table and the recording state of a PDEV. Font and dither queries
// go through Forward to the core's slot, reached by way of lpMCB, while drawing calls go to the
// functions that write records. JfGetFuncTable gives out gTable and sets up the core heap on its
// first call. BuildMergedTable lays part of gTable over a copy of the core's table, so calls made
// through the merged table reach the recording entries first. LiveStateOf stops giving out a state
// once an error is stored in it.
PFN_PDLWRITEDEV gWriteDevEntry = nullptr;

PDEVHEADER* PdevOfHandle(DHPDEV p) { return reinterpret_cast<PDEVHEADER*>(p); }

// A forwarder's call of the PostScript core's slot; an empty slot fails with `failed` and
// ERROR_NOT_SUPPORTED.
template <typename F, typename R, typename... Args>
R Forward(const PDEVHEADER* pdev, int slot, R failed, Args... args) {
  // F is named by the caller and must be the slot's exact signature, since the stored pointer is
  // untyped. R is deduced from `failed`, which is why callers pass a typed null or BOOL{FALSE}: a
  // bare nullptr would make R nullptr_t and the return of fn's pointer would not compile.
  const auto fn = reinterpret_cast<F>(pdev != nullptr ? PdlSlot(pdev, slot) : nullptr);
  if (fn == nullptr) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return failed;
  }
  return fn(args...);
}

IFIMETRICS* jfQueryFont(DHPDEV p, ULONG_PTR iFile, ULONG iFace, ULONG_PTR* pid) {
  return Forward<IFIMETRICS* (*)(DHPDEV, ULONG_PTR, ULONG, ULONG_PTR*)>(PdevOfHandle(p), CORE_SLOT_QUERYFONT,
                                                                       static_cast<IFIMETRICS*>(nullptr), p, iFile,
                                                                       iFace, pid);
}
void* jfQueryFontTree(DHPDEV p, ULONG_PTR iFile, ULONG iFace, ULONG iMode, ULONG_PTR* pid) {
  return Forward<void* (*)(DHPDEV, ULONG_PTR, ULONG, ULONG, ULONG_PTR*)>(
      PdevOfHandle(p), CORE_SLOT_QUERYFONTTREE, static_cast<void*>(nullptr), p, iFile, iFace, iMode, pid);
}
LONG jfQueryFontData(DHPDEV p, FONTOBJ* pfo, ULONG iMode, HGLYPH hg, GLYPHDATA* pgd, PVOID pv, ULONG cjSize) {
  return Forward<LONG (*)(DHPDEV, FONTOBJ*, ULONG, HGLYPH, GLYPHDATA*, PVOID, ULONG)>(
      PdevOfHandle(p), CORE_SLOT_QUERYFONTDATA, LONG{0}, p, pfo, iMode, hg, pgd, pv, cjSize);
}
ULONG jfGetGlyphMode(DHPDEV, FONTOBJ*) { return 1; }
BOOL jfQueryAdvanceWidths(DHPDEV p, FONTOBJ* pfo, ULONG iMode, HGLYPH* phg, PVOID pvWidths, ULONG cGlyphs) {
  return Forward<BOOL (*)(DHPDEV, FONTOBJ*, ULONG, HGLYPH*, PVOID, ULONG)>(
      PdevOfHandle(p), CORE_SLOT_QUERYADVANCEWIDTHS, BOOL{FALSE}, p, pfo, iMode, phg, pvWidths, cGlyphs);
}
ULONG jfDitherColor(DHPDEV p, ULONG iMode, ULONG rgb, ULONG* pul) {
  return Forward<ULONG (*)(DHPDEV, ULONG, ULONG, ULONG*)>(PdevOfHandle(p), CORE_SLOT_DITHERCOLOR, ULONG{0}, p,
                                                          iMode, rgb, pul);
}

// Serves both banding slots of the table. Nothing is written; the answer is TRUE only while the
// surface's PDEV has a recording state without an error.
BOOL jfStartBanding(SURFOBJ* pso, POINTL*) { return LiveStateOf(PdevOfSurface(pso)) != nullptr; }
ULONG jfDrawEscape(SURFOBJ*, ULONG, CLIPOBJ*, RECTL*, ULONG, PVOID) { return static_cast<ULONG>(-1); }
BOOL jfPaint(SURFOBJ*, CLIPOBJ*, BRUSHOBJ*, POINTL*, MIX) { return FALSE; }

BOOL jfTextOut(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, RECTL* prclExtra, RECTL* prclOpaque,
               BRUSHOBJ* pboFore, BRUSHOBJ* pboOpaque, POINTL*, MIX mix) {
  return WriteTextRecord(pso, pstro, pfo, pco, prclExtra, prclOpaque, pboFore, pboOpaque, mix);
}
BOOL jfRealizeBrush(BRUSHOBJ* pbo, SURFOBJ* psoTarget, SURFOBJ* psoPattern, SURFOBJ* psoMask, XLATEOBJ* pxlo,
                    ULONG iHatch) {
  return RealizeBrush(pbo, psoTarget, psoPattern, psoMask, pxlo, iHatch);
}
BOOL jfBitBlt(SURFOBJ* pso, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDst,
              POINTL* pptlSrc, POINTL* pptlMask, BRUSHOBJ* pbo, POINTL* pptlBrush, ROP4 rop4) {
  return RecordBitBlt(pso, psoSrc, psoMask, pco, pxlo, prclDst, pptlSrc, pptlMask, pbo, pptlBrush, rop4);
}
BOOL jfStretchBlt(SURFOBJ* pso, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                  COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDst, RECTL* prclSrc, POINTL* pptlMask,
                  ULONG iMode) {
  return RecordStretchBlt(pso, psoSrc, psoMask, pco, pxlo, pca, pptlHTOrg, prclDst, prclSrc, pptlMask, iMode);
}
BOOL jfCopyBits(SURFOBJ* pso, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDst, POINTL* pptlSrc) {
  return RecordCopyBits(pso, psoSrc, pco, pxlo, prclDst, pptlSrc);
}
// A stroke alone has no fill brush and no fill options, so WritePathRecord gets nullptr and 0 for
// them.
BOOL jfStrokePath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pbo, POINTL* pptlBrushOrg,
                  LINEATTRS* pla, MIX mix) {
  return WritePathRecord(pso, ppo, pco, pxo, pbo, pla, nullptr, pptlBrushOrg, mix, 0);
}
// A fill alone passes null for the transform, the stroke brush and the line attributes; the brush
// goes in the fill position, after them.
BOOL jfFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg, MIX mix,
                FLONG flOptions) {
  return WritePathRecord(pso, ppo, pco, nullptr, nullptr, nullptr, pbo, pptlBrushOrg, mix, flOptions);
}
BOOL jfStrokeAndFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pboStroke,
                         LINEATTRS* pla, BRUSHOBJ* pboFill, POINTL* pptlBrushOrg, MIX mixFill, FLONG flOptions) {
  return WritePathRecord(pso, ppo, pco, pxo, pboStroke, pla, pboFill, pptlBrushOrg, mixFill, flOptions);
}

// Erases the signature so that unlike functions fit one array. Whoever calls through the slot must
// cast back to the function's real type first.
template <typename F>
PFN Slot(F f) {
  return reinterpret_cast<PFN>(f);
}

// The position in the list is the slot number: jfEnablePDEV is 0, jfTextOut 6 and jfFontManagement
// 29. An entry added or moved shifts those behind it, and BuildMergedTable copies by number. The
// closing 1 is fFirstCall, which JfGetFuncTable clears.
JobFinishFuncTable gTable = {
    {
        Slot(&jfEnablePDEV),         Slot(&jfResetPDEV),         Slot(&jfCompletePDEV),  Slot(&jfDisablePDEV),
        Slot(&jfEnableSurface),      Slot(&jfDisableSurface),    Slot(&jfTextOut),       Slot(&jfQueryFont),
        Slot(&jfQueryFontTree),      Slot(&jfQueryFontData),     Slot(&jfGetGlyphMode),  Slot(&jfQueryAdvanceWidths),
        Slot(&jfStartDoc),           Slot(&jfStartPage),         Slot(&jfSendPage),      Slot(&jfEndDoc),
        Slot(&jfStartBanding),       Slot(&jfStartBanding),      Slot(&jfEscape),        Slot(&jfDrawEscape),
        Slot(&jfRealizeBrush),       Slot(&jfDitherColor),       Slot(&jfBitBlt),        Slot(&jfStretchBlt),
        Slot(&jfCopyBits),           Slot(&jfPaint),             Slot(&jfStrokePath),    Slot(&jfFillPath),
        Slot(&jfStrokeAndFillPath),  Slot(&jfFontManagement),
    },
    1,
};

}  // namespace

JobFinishFuncTable& JfTable() { return gTable; }

// The heap is set up before the table is handed out, so that a caller holding the table can rely
// on it. Later calls return the same table, not a copy.
JobFinishFuncTable* JfGetFuncTable() {
  if (gTable.fFirstCall != 0) {
    CoreHeapInit();
    gTable.fFirstCall = 0;
  }
  return &gTable;
}

// Reports the full length as written without using the data, so a caller that compares counts sees
// success.
DWORD JfWriteDev(PDEVHEADER*, DWORD, const void*, DWORD length) { return length; }
void SetJfWriteDevEntry(PFN_PDLWRITEDEV entry) { gWriteDevEntry = entry; }
PFN_PDLWRITEDEV JfWriteDevEntry() { return gWriteDevEntry; }

// Passes the completion on to the core if its slot is filled and otherwise does nothing. The
// merged table holds this very function in that slot, so lpPDLFuncTable must lead to the core's
// own table; with the merged one, the call would come back here without end.
void jfCompletePDEV(DHPDEV p, HDEV hdev) {
  const auto fn = reinterpret_cast<PFN_PDLCOMPLETEPDEV>(PdlSlot(PdevOfHandle(p), CORE_SLOT_COMPLETEPDEV));
  if (fn != nullptr) fn(p, hdev);
}

// Null means that there is no PDEV, no MCB or no core table; PdlSlot turns each of these into an
// empty slot.
const COREFUNCTABLE* PdlTable(const PDEVHEADER* pdev) {
  if (pdev == nullptr || pdev->lpMCB == nullptr) return nullptr;
  return static_cast<const COREFUNCTABLE*>(pdev->lpMCB->lpPDLFuncTable);
}

// A slot number outside 0 to CORE_FUNC_SLOT_COUNT - 1 gives null, as does a missing table, so
// callers need only one null test.
PFN PdlSlot(const PDEVHEADER* pdev, int slot) {
  const COREFUNCTABLE* t = PdlTable(pdev);
  return t != nullptr && slot >= 0 && slot < CORE_FUNC_SLOT_COUNT ? t->apfnSlots[slot] : nullptr;
}

// lpJobFinishState is read as a JobFinishState only for the recorded type; for other types the
// pointer is not interpreted.
JobFinishState* StateOf(const PDEVHEADER* pdev) {
  if (pdev == nullptr || pdev->iJobFinishType != JOBFINISH_RECORDED) return nullptr;
  return static_cast<JobFinishState*>(pdev->lpJobFinishState);
}

// Because the first error stays in dwError, this gives null from then on. Callers that want to
// report the error fetch the state through StateOf.
JobFinishState* LiveStateOf(const PDEVHEADER* pdev) {
  JobFinishState* st = StateOf(pdev);
  return st != nullptr && st->dwError == 0 ? st : nullptr;
}

// Starts from the core's slots, so those not replaced below, the font queries among them, go
// straight to the core. The copy's fFirstCall is cleared whatever the source holds.
void BuildMergedTable(COREFUNCTABLE* merged, const COREFUNCTABLE* pdl) {
  std::memcpy(merged->apfnSlots, pdl->apfnSlots, sizeof merged->apfnSlots);
  merged->fFirstCall = 0;
  // Source and target use the same index, so both tables must number these two ranges alike. Font
  // management has a number of its own in each table and is copied separately.
  for (int s = CORE_SLOT_RESETPDEV; s <= CORE_SLOT_TEXTOUT; ++s) merged->apfnSlots[s] = gTable.apfnSlots[s];
  for (int s = CORE_SLOT_STARTDOC; s <= CORE_SLOT_STROKEANDFILLPATH; ++s) merged->apfnSlots[s] = gTable.apfnSlots[s];
  merged->apfnSlots[CORE_SLOT_FONTMANAGEMENT] = gTable.apfnSlots[JF_SLOT_FONTMANAGEMENT];
}

}  // namespace velq::finishing
