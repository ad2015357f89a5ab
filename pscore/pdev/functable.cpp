// The core's function table and its process-wide state.
#include "pscore/pdev/functable.h"

#include "platform/engine/engine.h"
#include "model/evaluate.h"
#include "platform/kernel/module.h"
#include "pscore/document/document_control.h"
#include "pscore/draw/draw.h"
#include "pscore/draw/image.h"
#include "pscore/escapes/escapes.h"
#include "pscore/actions/evaluator.h"
#include "pscore/pdev/pdev.h"
#include "pscore/pool/core_pool.h"
#include "pscore/output/writer.h"
#include "pscore/text/font_queries.h"
#include "pscore/text/job_finish_check.h"
#include "pscore/text/text_output.h"

namespace velq::pscore {
namespace {

// The table is filled during static initialisation with the core's entry points, each cast to the
// one PFN type, so a caller must cast a slot back to its real signature before calling it. The
// first CoreGetFuncTable call makes the shared objects kept in the module state. Every call stores
// the module handle, which LearnCoreDirectory later needs to find the core's directory when a PDEV
// is made. CoreWriteDev uses neither table nor state: it checks a PDEV and passes the bytes to its
// output record.
template <typename F>
PFN Slot(F f) {
  return reinterpret_cast<PFN>(f);
}

// Slots of Parts that are not in the core yet stay NULL until they come.
COREFUNCTABLE MakeTable() {
  // The braces zero the whole table, so slots given no entry below (31 to 48 and 50 to 61) read as
  // NULL and the graphics DLL does not hook them.
  COREFUNCTABLE t{};
  t.apfnSlots[CORE_SLOT_ENABLEPDEV] = Slot(&pdlEnablePDEV);
  t.apfnSlots[CORE_SLOT_RESETPDEV] = Slot(&pdlResetPDEV);
  t.apfnSlots[CORE_SLOT_COMPLETEPDEV] = Slot(&pdlCompletePDEV);
  t.apfnSlots[CORE_SLOT_DISABLEPDEV] = Slot(&pdlDisablePDEV);
  t.apfnSlots[CORE_SLOT_ENABLESURFACE] = Slot(&pdlEnableSurface);
  t.apfnSlots[CORE_SLOT_DISABLESURFACE] = Slot(&pdlDisableSurface);
  t.apfnSlots[CORE_SLOT_GETGLYPHMODE] = Slot(&pdlReturnTrue);
  t.apfnSlots[CORE_SLOT_STARTDOC] = Slot(&pdlStartDoc);
  t.apfnSlots[CORE_SLOT_STARTPAGE] = Slot(&pdlStartPage);
  t.apfnSlots[CORE_SLOT_SENDPAGE] = Slot(&pdlSendPage);
  t.apfnSlots[CORE_SLOT_ENDDOC] = Slot(&pdlEndDoc);
  t.apfnSlots[CORE_SLOT_STARTBANDING] = Slot(&pdlReturnTrue);
  t.apfnSlots[CORE_SLOT_NEXTBAND] = Slot(&pdlReturnTrue);
  t.apfnSlots[CORE_SLOT_ESCAPE] = Slot(&pdlEscape);
  t.apfnSlots[CORE_SLOT_DRAWESCAPE] = Slot(&pdlDrawEscape);
  t.apfnSlots[CORE_SLOT_REALIZEBRUSH] = Slot(&pdlRealizeBrush);
  t.apfnSlots[CORE_SLOT_DITHERCOLOR] = Slot(&pdlDitherColor);
  t.apfnSlots[CORE_SLOT_PAINT] = Slot(&pdlPaint);
  t.apfnSlots[CORE_SLOT_STROKEPATH] = Slot(&pdlStrokePath);
  t.apfnSlots[CORE_SLOT_FILLPATH] = Slot(&pdlFillPath);
  t.apfnSlots[CORE_SLOT_STROKEANDFILLPATH] = Slot(&pdlStrokeAndFillPath);
  t.apfnSlots[CORE_SLOT_BITBLT] = Slot(&pdlBitBlt);
  t.apfnSlots[CORE_SLOT_STRETCHBLT] = Slot(&pdlStretchBlt);
  t.apfnSlots[CORE_SLOT_COPYBITS] = Slot(&pdlCopyBits);
  t.apfnSlots[CORE_SLOT_EVALUATEDEPENDENCIES] = Slot(&pdlEvaluateDependencies);
  t.apfnSlots[CORE_SLOT_TEXTOUT] = Slot(&pdlTextOut);
  t.apfnSlots[CORE_SLOT_QUERYFONT] = Slot(&pdlQueryFont);
  t.apfnSlots[CORE_SLOT_QUERYFONTTREE] = Slot(&pdlQueryFontTree);
  t.apfnSlots[CORE_SLOT_QUERYFONTDATA] = Slot(&pdlQueryFontData);
  t.apfnSlots[CORE_SLOT_QUERYADVANCEWIDTHS] = Slot(&pdlQueryAdvanceWidths);
  t.apfnSlots[CORE_SLOT_FONTMANAGEMENT] = Slot(&pdlFontManagement);
  t.apfnSlots[CORE_SLOT_CHECKJOBFINISH] = Slot(&pdlCheckJobFinish);
  t.fFirstCall = 1;
  return t;
}

COREFUNCTABLE gTable = MakeTable();
CoreModuleState gState{};

}  // namespace

COREFUNCTABLE& CoreFuncTable() { return gTable; }
const CoreModuleState& CoreState() { return gState; }

COREFUNCTABLE* CoreGetFuncTable(HMODULE hModule) {
  if (gTable.fFirstCall != 0) {
    gState.hGlyphSetSemaphore = EngCreateSemaphore();
    CoreHeapInit();
    gState.lpDefaultGlyphSet = EngComputeGlyphSet(0, 0, 256);
    // The model layer built into this module evaluates its conditions (copy limits, option
    // availability in validation and merging) with the core's own evaluator, unless the host
    // that shares that layer has bound one.
    if (BoundEvaluateDependencies() == nullptr) BindEvaluateDependencies(&pdlEvaluateDependencies);
    // Cleared after the setup above, so later calls skip it and the semaphore and glyph set are
    // made once.
    gTable.fFirstCall = 0;
  }
  gState.hModule = hModule;
  return &gTable;
}

void LearnCoreDirectory() {
  if (gState.fDirectoryKnown) return;
  WCHAR path[MAX_PATH] = {};
  DWORD n = GetModuleFileNameW(gState.hModule, path, MAX_PATH);
  // A length of MAX_PATH means the path was cut short, so its last separator may not be the real
  // one. Returning with the flag still unset lets the next PDEV try again.
  if (n == 0 || n >= MAX_PATH) return;
  // The count of characters to keep, one past the last separator of either kind: "C:\a\b.dll"
  // gives 5 and keeps "C:\a\". Without a separator it stays 0 and the directory becomes an empty
  // string. It cannot exceed n, which is below MAX_PATH, so the terminator fits.
  DWORD cut = 0;
  for (DWORD i = 0; i < n; ++i) {
    if (path[i] == u'/' || path[i] == u'\\') cut = i + 1;
  }
  for (DWORD i = 0; i < cut; ++i) gState.szDirectory[i] = path[i];
  gState.szDirectory[cut] = 0;
  gState.fDirectoryKnown = TRUE;
}

BOOL CoreWriteDev(PDEVHEADER* pdev, DWORD ignored, const void* data, DWORD length) {
  // Model and add-on code calls this through the header's pfnWriteDev, so both signatures are
  // checked before the pointer is used as a PDEV; null gives FALSE.
  if (!IsCorePdev(pdev)) return FALSE;
  return WriteDev(PdevOf(pdev)->out, ignored, data, length);
}

}  // namespace velq::pscore
