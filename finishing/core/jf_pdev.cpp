// The PDEV life cycle of the job-finishing core: the PDEV that the PostScript core builds, the
// job decision over it, the state of a recording PDEV, its surface, the reset between two PDEVs and
// the disabling.
#include <algorithm>
#include <cstring>
#include <new>

#include "finishing/core/jf_decision.h"
#include "finishing/core/jf_escape.h"
#include "finishing/core/jf_palette.h"
#include "finishing/core/jf_state.h"
#include "platform/base/errors.h"
#include "platform/engine/engine.h"
#include "platform/spooler/spooler.h"
#include "pscore/actions/option_access.h"
#include "pscore/pool/core_pool.h"

namespace velq::finishing {
namespace {

namespace setting = model::setting;
using pscore::CoreSettings;

// Wraps the PostScript core's PDEV calls. Enabling lets that core build its PDEV first, then
// either passes its function table through unchanged or attaches a JobFinishState with a merged
// table, which makes the PDEV a recording one. The surface functions work from that state. A reset
// moves the recording, or before StartDoc just the document inputs, from the old PDEV to the new
// one, and disabling frees the state before the PostScript core's own DisablePDEV runs.
constexpr FLONG kSurfaceHooks = HOOK_BITBLT | HOOK_STRETCHBLT | HOOK_TEXTOUT | HOOK_STROKEPATH | HOOK_FILLPATH |
                                HOOK_STROKEANDFILLPATH | HOOK_COPYBITS;
static_assert(kSurfaceHooks == 0x4EB);

// The model's answer to a changed finishing record at a reset.
constexpr INT kModelQueryReset = 6;
// Names are kept to what the journal header's WORD lengths can carry, in whole characters.
constexpr DWORD kMaxNameBytes = 65534;

PDEVHEADER* PdevOfHandle(DHPDEV p) { return reinterpret_cast<PDEVHEADER*>(p); }

CoreSettings SettingsOf(const PDEVHEADER* pdev) { return CoreSettings{pdev->lpMCB, pdev->lpDevmode}; }

// The value goes in by memcpy because the setting's address is a plain byte pointer with no
// promise of INT alignment. Without a DEVMODE or an address for the setting, nothing is stored.
void StoreJobMode(const PDEVHEADER* pdev, INT mode) {
  if (pdev->lpDevmode == nullptr) return;
  BYTE* field = pscore::GetSettingAddress(SettingsOf(pdev), setting::iJobFinishType);
  if (field != nullptr) std::memcpy(field, &mode, sizeof mode);
}

// A copy of `cb` bytes in the pool (cut to whole characters within the header's limit); FALSE
// when there is no room.
BOOL StoreName(const void* text, DWORD cb, BYTE** name, DWORD* cbName) {
  // The mask clears the lowest bit, so 7 bytes become 6, while 70,000 are first cut to 65,534.
  cb = std::min(cb, kMaxNameBytes) & ~DWORD{1};
  // The old name is freed before the new one is allocated, so a failed allocation leaves a null
  // name of length 0. For the same reason the text must not point into the old name.
  CoreHeapFree(*name);
  *name = nullptr;
  *cbName = 0;
  if (cb == 0) return TRUE;
  auto* copy = static_cast<BYTE*>(CoreHeapAlloc(cb));
  if (copy == nullptr) return FALSE;
  std::memcpy(copy, text, cb);
  *name = copy;
  *cbName = cb;
  return TRUE;
}

DWORD Chars(const WCHAR* s, DWORD max) {
  DWORD n = 0;
  while (n < max && s[n] != 0) ++n;
  return n;
}

// The job's printer name: the spooler's name of the printer, else the logical address when the
// DEVMODE's device name is empty or begins it, else that device name.
void StorePrinterName(JobFinishState* st, const PDEVHEADER* pdev, const DEVMODEW* pdm, LPWSTR pwszLogAddress,
                      HANDLE hDriver) {
  DWORD needed = 0;
  if (hDriver != nullptr) {
    // The first call passes no buffer and just reports the bytes needed; the second fills a buffer
    // that holds the structure and the strings it points to. The name is therefore copied out
    // before the buffer is freed.
    GetPrinterW(hDriver, 2, nullptr, 0, &needed);
    if (needed >= sizeof(PRINTER_INFO_2W)) {
      auto* buffer = static_cast<BYTE*>(CoreHeapAlloc(needed));
      if (buffer != nullptr) {
        DWORD got = 0;
        const auto* info = reinterpret_cast<const PRINTER_INFO_2W*>(buffer);
        const BOOL ok = GetPrinterW(hDriver, 2, buffer, needed, &got) && info->pPrinterName != nullptr;
        if (ok) StoreName(info->pPrinterName, Chars(info->pPrinterName, kMaxNameBytes / 2) * 2, &st->lpPrinterName,
                          &st->cbPrinterName);
        CoreHeapFree(buffer);
        if (ok) return;
      }
    }
  }
  // The caller's device name (the PostScript core's copy carries the model's own).
  const WCHAR* device = pdm != nullptr                  ? pdm->dmDeviceName
                        : pdev->lpDevmode != nullptr ? pdev->lpDevmode->dm.dmDeviceName
                                                      : u"";
  const DWORD nDevice = Chars(device, CCHDEVICENAME - 1);
  const DWORD nLog = pwszLogAddress != nullptr ? Chars(pwszLogAddress, kMaxNameBytes / 2) : 0;
  // An empty device name counts as a prefix, so the logical address wins. With device LPT and
  // address LPT1: the address is stored; with device Laser the device name is. Without an address
  // nLog is 0, so any comparison runs over an empty range.
  const bool prefix = nDevice <= nLog && std::equal(device, device + nDevice, pwszLogAddress != nullptr
                                                                                 ? pwszLogAddress
                                                                                 : device);
  if (pwszLogAddress != nullptr && prefix)
    StoreName(pwszLogAddress, nLog * 2, &st->lpPrinterName, &st->cbPrinterName);
  else
    StoreName(device, nDevice * 2, &st->lpPrinterName, &st->cbPrinterName);
}

// The capabilities of a recording PDEV, within the sizes the caller gave.
void AdjustCapabilities(ULONG cjCaps, ULONG* pdevcaps, ULONG cjDevInfo, DEVINFO* pdi) {
  // A field is changed when the caller's byte count reaches past its end, because the buffer may
  // be shorter than the whole structure.
  if (pdevcaps != nullptr && cjCaps >= offsetof(GDIINFO, flTextCaps) + sizeof(ULONG)) {
    auto* gdi = reinterpret_cast<GDIINFO*>(pdevcaps);
    // Bits in 0x198 keep the PostScript core's answer, those in 0x1C67 are forced on and the rest
    // are cleared: 0xFFFF becomes 0x1DFF.
    gdi->flTextCaps = (gdi->flTextCaps & 0x198u) | 0x1C67u;
  }
  if (pdi == nullptr) return;
  if (cjDevInfo >= offsetof(DEVINFO, flGraphicsCaps) + sizeof(FLONG))
    pdi->flGraphicsCaps = (pdi->flGraphicsCaps & 0x420u) | 0x211Fu;
  if (cjDevInfo >= offsetof(DEVINFO, flGraphicsCaps2) + sizeof(FLONG)) pdi->flGraphicsCaps2 = 0;
}

ULONG DitherFormat(ULONG cjDevInfo, const DEVINFO* pdi) {
  if (pdi == nullptr || cjDevInfo < offsetof(DEVINFO, iDitherFormat) + sizeof(ULONG)) return BMF_24BPP;
  return pdi->iDitherFormat;
}

void SwapName(BYTE*& a, DWORD& cbA, BYTE*& b, DWORD& cbB) {
  std::swap(a, b);
  std::swap(cbA, cbB);
}

// What a reset before StartDoc carries over: what was given to the DC for the document to come.
void SwapDocumentInputs(JobFinishState* a, JobFinishState* b) {
  // Exchanging the pointers together with their lengths leaves each block with a single owner, so
  // disabling both PDEVs later frees it once.
  SwapName(a->lpJournalName, a->cbJournalName, b->lpJournalName, b->cbJournalName);
  SwapName(a->lpOutputName, a->cbOutputName, b->lpOutputName, b->cbOutputName);
  SwapName(a->lpDocName, a->cbDocName, b->lpDocName, b->cbDocName);
  SwapName(a->lpPrinterName, a->cbPrinterName, b->lpPrinterName, b->cbPrinterName);
  std::swap(a->lpResidentFonts, b->lpResidentFonts);
  std::swap(a->nResidentFonts, b->nResidentFonts);
  // A journal name fixed by StartDoc stays fixed where it goes.
  const DWORD fixedA = a->dwDocFlags & kJournalNameFixed;
  a->dwDocFlags = (a->dwDocFlags & ~kJournalNameFixed) | (b->dwDocFlags & kJournalNameFixed);
  b->dwDocFlags = (b->dwDocFlags & ~kJournalNameFixed) | fixedA;
}

// The surface fields stay with their PDEV when the recordings are exchanged.
void SwapSurfaceFields(JobFinishState* a, JobFinishState* b) {
  // The states have already changed PDEVs when this runs, so swapping these fields gives each PDEV
  // its own surface handle and format back.
  std::swap(a->hsurf, b->hsurf);
  std::swap(a->hdev, b->hdev);
  std::swap(a->iSurfaceFormat, b->iSurfaceFormat);
  std::swap(a->fMonochrome, b->fMonochrome);
  std::swap(a->aMonoPalette, b->aMonoPalette);
}

// The model's consent to a reset that changes the finishing record.
bool ModelAllowsReset(PDEVHEADER* pdev) {
  _MCB* mcb = pdev->lpMCB;
  // Consent is the default: without a callback, or when the callback fails, the answer is 1. Any
  // other value from a successful call refuses the reset.
  DWORD answer = 1;
  if (mcb != nullptr && mcb->pfnModelJobFinishCallBack != nullptr &&
      !mcb->pfnModelJobFinishCallBack(mcb, pdev, pdev->lpDevmode, nullptr, kModelQueryReset, &answer))
    answer = 1;
  return answer == 1;
}

// Carries the page counters of the running recording into the DEVMODE of the PDEV that takes it
// over; the totals restart at 0 and the repeat and copy numbers at 1.
void WriteCounters(const PDEVHEADER* pdev, const JobFinishState* st) {
  if (pdev->lpDevmode == nullptr) return;
  const CoreSettings s = SettingsOf(pdev);
  pscore::SetSetting(s, setting::iInstructionPageNumber, static_cast<INT>(st->iInstructionPage));
  pscore::SetSetting(s, setting::iJobPageNumber, static_cast<INT>(st->iJobPage));
  pscore::SetSetting(s, setting::iPhysicalPageNumber, static_cast<INT>(st->iPhysicalPage));
  pscore::SetSetting(s, setting::iTotalPhysicalPages, 0);
  pscore::SetSetting(s, setting::iTotalJobPages, 0);
  pscore::SetSetting(s, setting::iRepeatNumber, 1);
  pscore::SetSetting(s, setting::iCopyNumber, 1);
  pscore::SetSetting(s, setting::iInsertedBlankPage, 0);
}

// A copy of the PDEV's DEVMODE for the next page (dmSize + dmDriverExtra bytes, within the copy).
BYTE* CopyPageDevmode(const PDEVHEADER* pdev) {
  if (pdev->lpDevmode == nullptr) return nullptr;
  const DEVMODEW& dm = pdev->lpDevmode->dm;
  const size_t size = size_t{dm.dmSize} + dm.dmDriverExtra;
  // The two sizes come from the DEVMODE itself, so their sum is checked against the space the PDEV
  // holds before copying: with an iDevmodeSize of 1,000, 220 + 800 = 1,020 is refused.
  if (size < sizeof(DEVMODEW) || pdev->iDevmodeSize < 0 || size > static_cast<size_t>(pdev->iDevmodeSize)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto* copy = static_cast<BYTE*>(CoreHeapAlloc(size));
  if (copy == nullptr) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  std::memcpy(copy, pdev->lpDevmode, size);
  return copy;
}

BOOL Refuse() {
  SetLastError(ERROR_INVALID_PARAMETER);
  return FALSE;
}

}  // namespace

// The PostScript core's EnablePDEV runs first, because the finishing decision reads the DEVMODE of
// the PDEV it returns. GetJobFinishConfig then chooses between a plain PDEV and a recording one.
// If the state cannot be allocated, the finished PDEV is handed to the core's DisablePDEV and the
// result is null.
DHPDEV jfEnablePDEV(_MCB* mcb, DEVMODEW* pdm, LPWSTR pwszLogAddress, ULONG cPat, HSURF* phsurfPatterns, ULONG cjCaps,
                    ULONG* pdevcaps, ULONG cjDevInfo, DEVINFO* pdi, HDEV hdev, LPWSTR pwszDeviceName, HANDLE hDriver) {
  const auto* pdl = mcb != nullptr ? static_cast<const COREFUNCTABLE*>(mcb->lpPDLFuncTable) : nullptr;
  const auto enable =
      pdl != nullptr ? reinterpret_cast<PFN_PDLENABLEPDEV>(pdl->apfnSlots[CORE_SLOT_ENABLEPDEV]) : nullptr;
  if (enable == nullptr) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return nullptr;
  }
  DHPDEV dhpdev = enable(mcb, pdm, pwszLogAddress, cPat, phsurfPatterns, cjCaps, pdevcaps, cjDevInfo, pdi, hdev,
                         pwszDeviceName, hDriver);
  if (dhpdev == nullptr) return nullptr;
  PDEVHEADER* pdev = PdevOfHandle(dhpdev);

  JOBFINISHREC rec{};
  BOOL embedAll = FALSE;
  const BOOL finishing =
      pdev->lpDevmode != nullptr && GetJobFinishConfig(mcb, pdev->lpDevmode, &rec, &embedAll);
  // Without finishing, calls go straight to the PostScript core's table, and the null state marks
  // the PDEV as a plain one.
  if (!finishing) {
    pdev->lpFuncTable = pdl;
    pdev->lpJobFinishState = nullptr;
    pdev->iJobFinishType = JOBFINISH_NONE;
    StoreJobMode(pdev, JOBFINISH_NONE);
    return dhpdev;
  }

  void* memory = CoreHeapAlloc(sizeof(JobFinishState));
  if (memory == nullptr) {
    // The PostScript core's PDEV goes back through its own DisablePDEV.
    const auto disable = reinterpret_cast<PFN_PDLDISABLEPDEV>(pdl->apfnSlots[CORE_SLOT_DISABLEPDEV]);
    if (disable != nullptr) disable(dhpdev);
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  std::memset(memory, 0, sizeof(JobFinishState));
  auto* st = new (memory) JobFinishState;
  // The merged table lives inside the state, so lpFuncTable is valid just as long as the state is.
  BuildMergedTable(&st->MergedTable, pdl);
  pdev->lpFuncTable = &st->MergedTable;
  pdev->lpJobFinishState = st;

  StorePrinterName(st, pdev, pdm, pwszLogAddress, hDriver);
  AdjustCapabilities(cjCaps, pdevcaps, cjDevInfo, pdi);
  st->hdev = hdev;
  st->JobFinish = rec;
  st->fEmbedAllFonts = embedAll;

  pdev->iJobFinishType = JOBFINISH_RECORDED;
  if (JfWriteDevEntry() != nullptr) pdev->pfnWriteDev = JfWriteDevEntry();
  StoreJobMode(pdev, JOBFINISH_RECORDED);

  st->dwJournalPos = 0;
  st->dwError = 0;
  st->cbBuffered = 0;
  // The dither format decides the surface: a 1-bit format records in monochrome, anything else at
  // 24 bits per pixel.
  if (DitherFormat(cjDevInfo, pdi) == BMF_1BPP) {
    st->iSurfaceFormat = BMF_1BPP;
    st->fMonochrome = TRUE;
  } else {
    st->iSurfaceFormat = BMF_24BPP;
    st->fMonochrome = FALSE;
  }
  st->aMonoPalette[0] = 0x000000;
  st->aMonoPalette[1] = 0xFFFFFF;
  st->bMaxSubstChars = 0;
  st->fSubstAvailable = 1;
  st->iPhysicalPage = 1;
  st->iJobPage = 1;
  st->iInstructionPage = 0;
  return dhpdev;
}

// The PDEV pointer is passed as the surface's device handle, which GDI gives back to the drawing
// hooks in the SURFOBJ. A PDEV without a state gets no surface here.
HSURF jfEnableSurface(DHPDEV dhpdev) {
  PDEVHEADER* pdev = PdevOfHandle(dhpdev);
  JobFinishState* st = StateOf(pdev);
  if (st == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  HSURF hsurf = EngCreateDeviceSurface(reinterpret_cast<DHSURF>(pdev), pdev->szlPageDevice, st->iSurfaceFormat);
  if (hsurf == nullptr) return nullptr;
  // GDI routes the hooked calls to the driver through this association, so a surface that could
  // not be associated is of no use and is deleted.
  if (!EngAssociateSurface(hsurf, st->hdev, kSurfaceHooks)) {
    EngDeleteSurface(hsurf);
    return nullptr;
  }
  st->hsurf = hsurf;
  return hsurf;
}

void jfDisableSurface(DHPDEV dhpdev) {
  JobFinishState* st = StateOf(PdevOfHandle(dhpdev));
  if (st == nullptr || st->hsurf == nullptr) return;
  EngDeleteSurface(st->hsurf);
  // Clearing the handle makes a second call return at once instead of deleting the surface twice.
  st->hsurf = nullptr;
}

// Decides whether two finishing records count as different at a reset. The details of a feature
// are compared when its flag is on, so two records without JFREC_NUP are equal even if their
// column counts differ.
BOOL CompareJobFinishRec(const JOBFINISHREC& a, const JOBFINISHREC& b) {
  constexpr WORD kCompared = JFREC_COLLATE | JFREC_DUPLEX | JFREC_DUPLEX_REVERSE | JFREC_RIGHT_TO_LEFT | JFREC_NUP |
                             JFREC_BORDERS | JFREC_SCALE_BORDERS | JFREC_LAYOUT;
  static_assert(kCompared == 0x3E7);
  if (((a.wJobFinishFlags ^ b.wJobFinishFlags) & kCompared) != 0) return FALSE;
  if (a.wBooklet != b.wBooklet || a.wPageChangeMode != b.wPageChangeMode || a.wPosition != b.wPosition ||
      a.wPageOrder != b.wPageOrder || a.wScalePercent != b.wScalePercent || a.wBorderUnits != b.wBorderUnits ||
      a.wLayoutType != b.wLayoutType)
    return FALSE;
  // The compared flags already match, so testing one record's flag answers for both.
  if ((a.wJobFinishFlags & JFREC_NUP) != 0) {
    const ROTATIONREC& ra = a.RotationRec;
    const ROTATIONREC& rb = b.RotationRec;
    const bool sameRotation =
        ra.wRotKind == rb.wRotKind && ra.wRotPortrait == rb.wRotPortrait && ra.wRotLandscape == rb.wRotLandscape &&
        ra.bRotFlip1 == rb.bRotFlip1 && ra.bRotFlip2 == rb.bRotFlip2 && ra.bRotFlip3 == rb.bRotFlip3 &&
        ra.wRotMode == rb.wRotMode && ra.wRotPortrait2 == rb.wRotPortrait2 && ra.wRotLandscape2 == rb.wRotLandscape2 &&
        ra.wAnglePortrait == rb.wAnglePortrait && ra.wAngleLandscape == rb.wAngleLandscape;
    if (!sameRotation || a.wPageLayoutKind != b.wPageLayoutKind || a.wReserved49 != b.wReserved49 ||
        a.wNupColumns != b.wNupColumns || a.wNupRows != b.wNupRows)
      return FALSE;
  }
  if ((a.wJobFinishFlags & JFREC_BORDERS) != 0) {
    const BORDERSPEC& ba = a.BorderSpec;
    const BORDERSPEC& bb = b.BorderSpec;
    if (ba.wBorderKind != bb.wBorderKind || ba.wBorderMarks != bb.wBorderMarks || ba.crBorder != bb.crBorder ||
        ba.wLineStyle != bb.wLineStyle || ba.wLineWidth != bb.wLineWidth || ba.wLineWidth2 != bb.wLineWidth2 ||
        ba.wLineGap != bb.wLineGap)
      return FALSE;
  }
  return TRUE;
}

// Both PDEVs must have the same finishing type. When a document has started and the finishing
// record differs, the model is asked before the PostScript core's reset runs, so a refusal returns
// before anything has been exchanged here.
BOOL jfResetPDEV(DHPDEV dhpdevOld, DHPDEV dhpdevNew) {
  PDEVHEADER* oldPdev = PdevOfHandle(dhpdevOld);
  PDEVHEADER* newPdev = PdevOfHandle(dhpdevNew);
  if (oldPdev == nullptr || newPdev == nullptr || oldPdev->iJobFinishType != newPdev->iJobFinishType) return Refuse();
  JobFinishState* oldSt = StateOf(oldPdev);
  JobFinishState* newSt = StateOf(newPdev);
  const bool started = oldSt != nullptr && (oldSt->dwDocFlags & kDocStarted) != 0;
  bool equal = true;
  bool allowed = false;
  if (newSt != nullptr && started) {
    equal = CompareJobFinishRec(newSt->JobFinish, oldSt->JobFinish) != FALSE;
    if (!equal) {
      allowed = ModelAllowsReset(newPdev);
      if (!allowed) return Refuse();
    }
  }
  const auto reset = reinterpret_cast<PFN_PDLRESETPDEV>(PdlSlot(newPdev, CORE_SLOT_RESETPDEV));
  if (reset == nullptr || !reset(dhpdevOld, dhpdevNew)) return Refuse();
  if (newSt == nullptr || oldSt == nullptr) return TRUE;
  // With no document started there is no recording to move; the names and resident fonts given so
  // far go to the new PDEV.
  if (!started) {
    SwapDocumentInputs(oldSt, newSt);
    return TRUE;
  }
  if (!equal && !allowed) return Refuse();

  // The recording moves to the new PDEV; each PDEV keeps its own surface and its own table.
  BYTE* pageDevmode = CopyPageDevmode(newPdev);
  // The copy is made before the swaps, so running out of memory leaves each state with its PDEV.
  if (pageDevmode == nullptr) return FALSE;
  std::swap(oldPdev->lpJobFinishState, newPdev->lpJobFinishState);
  // From here on oldSt, which holds the recording, belongs to newPdev, and newSt to oldPdev.
  SwapSurfaceFields(oldSt, newSt);
  // The table pointer has to follow the state its PDEV now holds. Left alone, newPdev would point
  // into newSt, which is freed when the old PDEV is disabled.
  oldPdev->lpFuncTable = &newSt->MergedTable;
  newPdev->lpFuncTable = &oldSt->MergedTable;
  CoreHeapFree(oldSt->lpPageDevmode);
  oldSt->lpPageDevmode = pageDevmode;
  WriteCounters(newPdev, oldSt);
  return TRUE;
}

void FreePageList(JobFinishState* st) {
  for (JfPageNode* n = st->lpPageHead; n != nullptr;) {
    // The link is read before the node that holds it is freed.
    JfPageNode* next = n->lpNext;
    CoreHeapFree(n->lpDevmode);
    CoreHeapFree(n);
    n = next;
  }
  st->lpPageHead = st->lpPageTail = nullptr;
  CoreHeapFree(st->lpPageDevmode);
  st->lpPageDevmode = nullptr;
  CoreHeapFree(st->lpBitmapSizes);
  st->lpBitmapSizes = nullptr;
  st->nBitmaps = st->nBitmapsMax = 0;
}

void FreeDocumentLists(JobFinishState* st) {
  FreePageList(st);
  FreePaletteCache(st);
  FreeFontTables(&st->Tables);
  FreeQueuedEscapes(st);
}

void FreeStateContents(JobFinishState* st) {
  FreeDocumentLists(st);
  for (BYTE** name : {&st->lpPrinterName, &st->lpDocName, &st->lpJournalName, &st->lpOutputName}) {
    CoreHeapFree(*name);
    *name = nullptr;
  }
  st->cbPrinterName = st->cbDocName = st->cbJournalName = st->cbOutputName = 0;
  // The casts let differently typed pointers share one loop, which clears each pointer after
  // freeing it so that no stale address remains.
  for (void** p : {reinterpret_cast<void**>(&st->lpResidentFonts), &st->lpEmbeddedFonts,
                   reinterpret_cast<void**>(&st->lpWriteBuffer), &st->lpPenBuffer, &st->lpSubstQuery,
                   reinterpret_cast<void**>(&st->lpPageDevmode)}) {
    CoreHeapFree(*p);
    *p = nullptr;
  }
  st->nResidentFonts = st->nEmbeddedFonts = st->nEmbeddedFontsMax = 0;
}

void jfDisablePDEV(DHPDEV dhpdev) {
  PDEVHEADER* pdev = PdevOfHandle(dhpdev);
  if (pdev == nullptr) return;
  if (auto* st = static_cast<JobFinishState*>(pdev->lpJobFinishState)) {
    FreeStateContents(st);
    // The state was built with placement new in pool memory, so its destructor is called by hand
    // before the block is returned.
    st->~JobFinishState();
    CoreHeapFree(st);
    pdev->lpJobFinishState = nullptr;
  }
  CoreHeapTrim();
  const auto disable = reinterpret_cast<PFN_PDLDISABLEPDEV>(PdlSlot(pdev, CORE_SLOT_DISABLEPDEV));
  // The core's DisablePDEV comes last, as nothing here uses the PDEV after it.
  if (disable != nullptr) disable(dhpdev);
}

}  // namespace velq::finishing
