// Creation, completion, reset and destruction of a PDEV (slots 0-3).
#include <cstring>
#include <new>

#include "model/devmode_validate.h"
#include "model/setting_ids.h"
#include "platform/base/errors.h"
#include "platform/engine/engine.h"
#include "pscore/pdev/devinfo.h"
#include "pscore/output/filter_stack.h"
#include "pscore/output/framed_records.h"
#include "pscore/output/spool_plugin.h"
#include "pscore/pdev/functable.h"
#include "pscore/pdev/gdiinfo.h"
#include "pscore/actions/model_readers.h"
#include "pscore/actions/option_access.h"
#include "pscore/pdev/pdev.h"
#include "pscore/text/text_output.h"
#include "pscore/pdev/pdev_limits.h"
#include "pscore/pool/core_pool.h"
#include "pscore/output/writer.h"

namespace setting = velq::model::setting;

namespace velq::pscore {
namespace {

// A block whose layout the core can use: parts in order, a default image, at least this
// build's _CDEVMODE.
bool LayoutUsable(const _MCB* mcb) {
  return mcb != nullptr && mcb->lpDefaultDM != nullptr && mcb->iOffsetPS >= CDM_PUBLIC_SIZE &&
         mcb->iOffsetSS >= mcb->iOffsetPS && mcb->iCompleteDevmodeSize >= mcb->iOffsetSS &&
         mcb->iCompleteDevmodeSize >= static_cast<INT>(sizeof(_CDEVMODE)) &&
         mcb->iCompleteDevmodeSize <= kMaxDevmodeSize;
}

BYTE* Bytes(_CDEVMODE* dm) { return reinterpret_cast<BYTE*>(dm); }

// The printer-sticky part: the model's defaults, replaced by the stored printer data when the
// printer holds exactly one part's worth.
void LoadPrinterPart(PDEV* pdev, HANDLE hPrinter) {
  _MCB* mcb = pdev->header.lpMCB;
  BYTE* part = Bytes(JobCopy(pdev)) + mcb->iOffsetPS;
  const DWORD size = static_cast<DWORD>(mcb->iOffsetSS - mcb->iOffsetPS);
  std::memcpy(part, Bytes(mcb->lpDefaultDM) + mcb->iOffsetPS, size);
  if (mcb->pfnGetPrinterDataFromRegistry == nullptr || size == 0) return;
  DWORD stored = 0;
  if (!mcb->pfnGetPrinterDataFromRegistry(hPrinter, &stored, nullptr, 0) || stored != size) return;
  mcb->pfnGetPrinterDataFromRegistry(hPrinter, &stored, part, size);
  // Stored data are outside input: its options are held to their ranges as a DEVMODE's are.
  SanitizePrinterPart(mcb, JobCopy(pdev));
}

void FillSurfaceInfo(PDEV* pdev) {
  SurfaceInfo* info = pdev->lpSurfaceInfo;
  const bool colour = JobCopy(pdev)->dm.dmColor == DMCOLOR_COLOR;
  info->bDepthCode = colour ? 8 : 2;
  info->bColourKind = colour ? kSurfaceColour : 1;
  info->bPlaneCode = colour ? 1 : 0xFF;
  info->bPlaneCode2 = info->bPlaneCode;
  const BYTE* adjustment = GetSettingAddress(Settings(pdev), setting::coloradj);
  if (adjustment != nullptr) std::memcpy(&info->ColourAdjustment, adjustment, sizeof(info->ColourAdjustment));
}

// The core state of a new PDEV; FALSE when a table could not be had.
BOOL InitPDEV(PDEV* pdev) {
  const CoreSettings& s = Settings(pdev);
  pdev->header.dwSignature = PDEV_SIGNATURE;
  pdev->dwSignatureEnd = PDEV_SIGNATURE;
  pdev->out.dwJobFlags = 0;
  ComputePageGeometry(pdev);
  INT memory = GetPrinterMemory(s);
  pdev->cbFontBudget = memory > 0 ? static_cast<DWORD>(memory) : 0;
  pdev->header.iPageCount = 0;
  pdev->counters.iLogicalPageCount = 0;
  pdev->counters.iSheetCount = 0;
  pdev->fCopyShadowAtPageStart = TRUE;
  pdev->iCopies = GetCopyLimit(s);
  ResetGraphicsState(pdev);
  if (!AllocFontRecords(pdev)) return FALSE;
  pdev->iResolution = static_cast<WORD>(DeviceResolution(pdev));
  pdev->iScale = DeviceScale(pdev);
  pdev->lScale = static_cast<LONG>((pdev->iScale / 100) << 8);
  pdev->iScaledResolution = static_cast<INT>(static_cast<int64_t>(pdev->iScale) * pdev->iResolution / 100);
  pdev->header.szlPageDevice = {PointsToDevice(pdev->imageableArea.lImageableWidth, UnitResolution(pdev)),
                                PointsToDevice(pdev->imageableArea.lImageableLength, UnitResolution(pdev))};
  InitRecordBuffer(pdev->out, FramingRequested(s));
  pdev->snapshots = SnapshotStack{};
  return TRUE;
}

// Everything a PDEV holds, and the PDEV. Nothing more is written from the moment it starts.
void FreePDEV(PDEV* pdev) {
  pdev->out.dwJobFlags |= kJobDisabling;
  if (pdev->hpalDefault != nullptr) {
    EngDeletePalette(pdev->hpalDefault);
    pdev->hpalDefault = nullptr;
  }
  PopAllFilters(pdev->out);
  FreeRecordBuffer(pdev->out);
  // A document that never reached its EndDoc: the plug-in's job is aborted and the plug-in closed.
  CloseSplPlugIn(pdev->out, TRUE);
  FreeSuppliedFonts(pdev);
  FreeDeviceFonts(pdev);
  FreeTTFontSubTable(pdev);
  FreeFontRecords(pdev);
  FreeGraphicsState(pdev);
  FreeSnapshots(pdev);
  if (pdev->lpSurfaceInfo != nullptr) {
    CoreHeapFree(pdev->lpSurfaceInfo->lpColourBuffer);
    CoreHeapFree(pdev->lpSurfaceInfo);
    pdev->lpSurfaceInfo = nullptr;
  }
  pdev->header.dwSignature = 0;
  pdev->dwSignatureEnd = 0;
  CoreHeapFree(pdev);
}

DHPDEV Fail(PDEV* pdev, DWORD error) {
  FreePDEV(pdev);
  SetLastError(error);
  return nullptr;
}

}  // namespace

BOOL IsCorePdev(const void* p) {
  if (p == nullptr) return FALSE;
  const PDEV* pdev = static_cast<const PDEV*>(p);
  return pdev->header.dwSignature == PDEV_SIGNATURE && pdev->dwSignatureEnd == PDEV_SIGNATURE;
}

INT UnitResolution(const PDEV* pdev) {
  return (pdev->out.dwJobFlags & kJobEpsPrinting) != 0 ? 72 : pdev->iResolution;
}

}  // namespace velq::pscore

using namespace velq::pscore;

DHPDEV pdlEnablePDEV(_MCB* mcb, DEVMODEW* pdm, LPWSTR, ULONG cPat, HSURF* phsurfPatterns, ULONG cjCaps,
                     ULONG* pdevcaps, ULONG cjDevInfo, DEVINFO* pdi, HDEV, LPWSTR, HANDLE hPrinter) {
  if (!LayoutUsable(mcb)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // 1. One block: the fixed part and three complete settings images (the job copy, the shadow
  // copy, and the job copy as a document found it, which its end restores).
  const size_t size = static_cast<size_t>(mcb->iCompleteDevmodeSize);
  void* block = CoreHeapAlloc(static_cast<size_t>(kPdevFixedSize) + 3 * size);
  if (block == nullptr) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  std::memset(block, 0, static_cast<size_t>(kPdevFixedSize) + 3 * size);
  PDEV* pdev = new (block) PDEV{};

  // 2, 3. Printer, module, directory; the header; the shadow copy full of 0xFF.
  pdev->header.hPrinter = hPrinter;
  pdev->out.hPrinter = hPrinter;
  pdev->hCoreModule = CoreState().hModule;
  LearnCoreDirectory();
  pdev->header.lpMCB = mcb;
  pdev->header.lpFuncTable = &CoreFuncTable();
  pdev->header.iDevmodeOffset = kPdevFixedSize;
  pdev->header.iDevmodeSize = mcb->iCompleteDevmodeSize;
  pdev->header.iShadowDevmodeOffset = kPdevFixedSize + mcb->iCompleteDevmodeSize;
  pdev->header.iPrtStickyOffset = kPdevFixedSize + mcb->iOffsetPS;
  pdev->iDocumentStartOffset = kPdevFixedSize + 2 * mcb->iCompleteDevmodeSize;
  pdev->header.pfnWriteDev = &pdlWriteDev;  // the exported entry, as model and add-on code know it
  std::memset(ShadowCopy(pdev), 0xFF, size);
  _CDEVMODE* job = JobCopy(pdev);
  pdev->header.lpDevmode = job;
  pdev->out.settings = CoreSettings{mcb, job};

  // 4, 5. The printer-sticky part, then the public DEVMODE and document part of the defaults.
  LoadPrinterPart(pdev, hPrinter);
  std::memcpy(job, mcb->lpDefaultDM, static_cast<size_t>(mcb->iOffsetPS));
  // 6, 7. The printer handle as a setting (handles fit in 32 bits); the caller's DEVMODE merged.
  SetSetting(Settings(pdev), setting::hPrinter, static_cast<INT>(reinterpret_cast<intptr_t>(hPrinter)));
  if (mcb->pfnModelMergeEnvironment != nullptr) {
    const DEVMODEW* in = pdm != nullptr ? pdm : &mcb->lpDefaultDM->dm;
    mcb->pfnModelMergeEnvironment(mcb, job, in);
  }
  if (mcb->pfnModelDMtoUICB != nullptr) mcb->pfnModelDMtoUICB(mcb, job);

  // 8. Output: the sink at the bottom of an empty filter stack.
  ApplyDownloadingFontMode(pdev);
  pdev->out.iOutputProtocol = GetSetting(Settings(pdev), setting::fOutputProtocol);
  if (!PushFilter(pdev->out, kFilterSink, nullptr, nullptr)) return Fail(pdev, ERROR_NOT_ENOUGH_MEMORY);
  pdev->out.fWholeJobCompression = FALSE;
  pdev->out.lpCompressionMark = nullptr;

  // 9, 10.
  pdev->lpSurfaceInfo = static_cast<SurfaceInfo*>(CoreHeapAlloc(sizeof(SurfaceInfo)));
  if (pdev->lpSurfaceInfo == nullptr) return Fail(pdev, ERROR_NOT_ENOUGH_MEMORY);
  std::memset(pdev->lpSurfaceInfo, 0, sizeof(SurfaceInfo));
  FillSurfaceInfo(pdev);
  if (!InitPDEV(pdev)) return Fail(pdev, ERROR_NOT_ENOUGH_MEMORY);

  // 11. Colour maps, GDIINFO, the device fonts with their usage table, DEVINFO.
  BuildColourMaps(pdev);
  if (pdevcaps != nullptr) FillGdiInfo(pdev, cjCaps, pdevcaps);
  if (!BuildDeviceFontList(pdev)) return Fail(pdev, ERROR_NOT_ENOUGH_MEMORY);
  ReadTTFontSubTable(pdev, hPrinter);
  if (!FillDevInfo(pdev, pdi != nullptr ? cjDevInfo : 0, pdi)) return Fail(pdev, ERROR_NOT_ENOUGH_MEMORY);

  // 12.
  pdev->iFontLowerLimit = -1;
  pdev->fStartJobAtStartDoc = StartsJobAtStartDoc(Settings(pdev));
  pdev->fNupByModel = QueryJobFinishOption(mcb, pdev, job) != 0 ? TRUE : FALSE;

  // 13.
  for (ULONG i = 0; phsurfPatterns != nullptr && i < cPat; ++i) phsurfPatterns[i] = nullptr;
  ResetJobCounters(pdev, 0, TRUE);
  pdev->out.plugIn.fProbe = TRUE;
  return reinterpret_cast<DHPDEV>(pdev);
}

void pdlCompletePDEV(DHPDEV dhpdev, HDEV hdev) {
  if (IsCorePdev(dhpdev)) PdevOf(dhpdev)->hdev = hdev;
}

void pdlDisablePDEV(DHPDEV dhpdev) {
  if (IsCorePdev(dhpdev)) FreePDEV(PdevOf(dhpdev));
}

ULONG pdlReturnTrue(void*, void*) { return 1; }
