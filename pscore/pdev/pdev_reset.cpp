// pdlResetPDEV (slot 1): a new PDEV takes the place of the old one, during a document too. A
// started document is handed over whole between pages: its counters, the output stream with its
// filters and whole-job compression, the framed-record state, the snapshots, the fonts the printer
// holds and the spool plug-in, so that the document goes on in the new PDEV as one stream.
#include <cstring>
#include <utility>

#include "model/setting_ids.h"
#include "platform/base/errors.h"
#include "pscore/actions/option_access.h"
#include "pscore/actions/snapshot.h"
#include "pscore/output/framed_records.h"
#include "pscore/output/writer.h"
#include "pscore/pdev/pdev.h"
#include "pscore/pdev/pdev_fonts.h"

namespace setting = velq::model::setting;

namespace velq::pscore {
namespace {

// Bit 8 of the job flags goes with a started document; no part of this core gives it a meaning.
constexpr DWORD kJobBit8 = 0x100;
constexpr DWORD kJobFlagsHandedOver = kJobStartDocCalled | kJobStarted | kJobEpsPrinting | kJobPassThrough | kJobBit8;

INT Get(const PDEV* pdev, INT id) { return GetSetting(Settings(pdev), id); }

// The job counters as the new PDEV's settings, with the repeat number starting at 1.
void StoreJobCounters(PDEV* pdev) {
  const JobCounters& c = pdev->jobCounters;
  const CoreSettings& s = Settings(pdev);
  SetSetting(s, setting::iInstructionPageNumber, c.iInstructionPage);
  SetSetting(s, setting::iInsertedBlankPage, c.fInsertedBlankPage);
  SetSetting(s, setting::iCopyNumber, c.iCopyNumber);
  SetSetting(s, setting::iTotalJobPages, c.iTotalJobPages);
  SetSetting(s, setting::iTotalPhysicalPages, c.iTotalPhysicalPages);
  SetSetting(s, setting::iPhysicalPageNumber, c.iPhysicalPage);
  SetSetting(s, setting::iJobPageNumber, c.iJobPage);
  SetSetting(s, setting::iRepeatNumber, 1);
}

// The page state and the output stream change places.
void ExchangeStream(PDEV* oldPdev, PDEV* newPdev) {
  CoreOutput& o = oldPdev->out;
  CoreOutput& n = newPdev->out;
  std::swap(oldPdev->header.iPageCount, newPdev->header.iPageCount);
  std::swap(oldPdev->counters, newPdev->counters);
  std::swap(o.fDocumentStarted, n.fDocumentStarted);
  std::swap(o.fBinaryTokens, n.fBinaryTokens);
  std::swap(o.fCompressionRequested, n.fCompressionRequested);
  std::swap(o.fWholeJobCompression, n.fWholeJobCompression);
  std::swap(o.lpCompressionMark, n.lpCompressionMark);
  std::swap(o.lpFilterTop, n.lpFilterTop);
  std::swap(oldPdev->fCopyShadowAtPageStart, newPdev->fCopyShadowAtPageStart);
  std::swap(oldPdev->fCopyShadowAtPageEnd, newPdev->fCopyShadowAtPageEnd);
  std::swap(oldPdev->fSetupWritten, newPdev->fSetupWritten);
  std::swap(oldPdev->fAscii85Text, newPdev->fAscii85Text);
  std::swap(o.dwPageFlags, n.dwPageFlags);
}

// The fonts: the usage table is copied when both PDEVs count their fonts alike; the fonts the
// printer holds (their records, the budget used and the format choice) and the supplied-font
// list move, so that the new PDEV sends none of them again and the trailer lists each once.
void MoveFonts(PDEV* oldPdev, PDEV* newPdev) {
  if (oldPdev->cDeviceFonts == newPdev->cDeviceFonts && oldPdev->cResourceFonts == newPdev->cResourceFonts &&
      oldPdev->fontState.lpFontsUsed != nullptr && newPdev->fontState.lpFontsUsed != nullptr) {
    const size_t bytes = (static_cast<size_t>(newPdev->cDeviceFonts) + 7) / 8 + 1;
    std::memcpy(newPdev->fontState.lpFontsUsed, oldPdev->fontState.lpFontsUsed, bytes);
  }
  FreeSuppliedFonts(newPdev);
  newPdev->lpSuppliedFonts = oldPdev->lpSuppliedFonts;
  oldPdev->lpSuppliedFonts = nullptr;
  if (oldPdev->lpFontRecords != nullptr && newPdev->lpFontRecords != nullptr) {
    ClearFontRecords(newPdev);
    std::swap(oldPdev->lpFontRecords, newPdev->lpFontRecords);
    std::swap(oldPdev->cFontRecords, newPdev->cFontRecords);
    std::swap(oldPdev->cFontRecordsMax, newPdev->cFontRecordsMax);
    std::swap(oldPdev->cbFontsUsed, newPdev->cbFontsUsed);
    newPdev->iFontLowerLimit = oldPdev->iFontLowerLimit;
    newPdev->iFontUpperLimit = oldPdev->iFontUpperLimit;
    newPdev->iFontFormat2Switch = oldPdev->iFontFormat2Switch;
  }
}

// Step 2 of the reset: the started document goes to the new PDEV. The only step that can fail
// (the snapshots need pool blocks) comes first, so that a refused reset leaves the old PDEV's
// document where it was.
BOOL HandOverDocument(PDEV* oldPdev, PDEV* newPdev) {
  if (!CopySnapshots(newPdev, oldPdev)) {
    FreeSnapshots(newPdev);
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
  const DWORD oldPageFlags = oldPdev->out.dwPageFlags;

  std::swap(oldPdev->jobCounters, newPdev->jobCounters);
  StoreJobCounters(newPdev);
  ExchangeStream(oldPdev, newPdev);

  // The old buffer goes out through the old PDEV's binding before the binding moves; the binding
  // then moves whole, so that only the PDEV that ends the document closes the plug-in.
  MoveRecordState(newPdev->out, oldPdev->out);
  if (oldPdev->out.fOutputFailed) newPdev->out.fOutputFailed = TRUE;
  newPdev->out.plugIn = oldPdev->out.plugIn;
  oldPdev->out.plugIn = SplPlugInBinding{};

  // A duplex change that leaves a duplex mode starts a new sheet side; a paper change a sheet.
  const INT oldDuplex = Get(oldPdev, setting::iDuplex);
  if (oldDuplex != Get(newPdev, setting::iDuplex) && oldDuplex != 0) {
    newPdev->out.dwPageFlags |= kPageNewSheet | kPageNewSide;
  } else if (Get(oldPdev, setting::iPaperSize) != Get(newPdev, setting::iPaperSize) ||
             Get(oldPdev, setting::iPaperSource) != Get(newPdev, setting::iPaperSource)) {
    newPdev->out.dwPageFlags |= kPageNewSheet;
  }

  if (oldPdev->header.iDevmodeSize == newPdev->header.iDevmodeSize) {
    std::memcpy(ShadowCopy(newPdev), ShadowCopy(oldPdev), static_cast<size_t>(newPdev->header.iDevmodeSize));
  }
  std::memcpy(newPdev->header.szTitle, oldPdev->header.szTitle, sizeof newPdev->header.szTitle);

  newPdev->out.dwJobFlags |= (oldPdev->out.dwJobFlags & kJobFlagsHandedOver) | kJobContinued;
  MoveFonts(oldPdev, newPdev);
  if ((oldPageFlags & kPageOverlaySent) != 0) SetSetting(Settings(newPdev), setting::fOverlayAsForm, 1);
  return TRUE;
}

}  // namespace

}  // namespace velq::pscore

using namespace velq::pscore;

BOOL pdlResetPDEV(DHPDEV oldDhpdev, DHPDEV newDhpdev) {
  if (!IsCorePdev(oldDhpdev) || !IsCorePdev(newDhpdev) || oldDhpdev == newDhpdev) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  PDEV* oldPdev = PdevOf(oldDhpdev);
  PDEV* newPdev = PdevOf(newDhpdev);
  newPdev->out.dwJobFlags = (newPdev->out.dwJobFlags & ~kJobEpsPrinting) | (oldPdev->out.dwJobFlags & kJobEpsPrinting);
  if ((oldPdev->out.dwJobFlags & kJobStartDocCalled) != 0) {
    // The old output goes out first; a document does not change its job mode.
    FlushOutput(oldPdev->out);
    if (oldPdev->header.iJobFinishType != newPdev->header.iJobFinishType) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    if (!HandOverDocument(oldPdev, newPdev)) return FALSE;
  }
  const BYTE* from = GetSettingAddress(Settings(oldPdev), setting::iJobFinishType);
  BYTE* to = GetSettingAddress(Settings(newPdev), setting::iJobFinishType);
  if (from != nullptr && to != nullptr) std::memcpy(to, from, sizeof(INT));
  return TRUE;
}
