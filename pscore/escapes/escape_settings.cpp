// The private escapes over the job's settings: the job copy read and replaced (15000-15002), the
// job page number (15004) and the journal player's counters (15200-15204, 15208).
#include <algorithm>
#include <cstring>

#include "model/devmode_validate.h"
#include "model/setting_ids.h"
#include "platform/base/errors.h"
#include "pscore/actions/option_access.h"
#include "pscore/escapes/escapes.h"
#include "pscore/pdev/pdev.h"

namespace setting = velq::model::setting;

namespace velq::pscore {
namespace {

// Sets the last error and hands the result back, so a failing check can refuse in one return
// statement.
ULONG Refuse(ULONG result) {
  SetLastError(ERROR_INVALID_PARAMETER);
  return result;
}

// The index counts DWORDs, so index 1 reads bytes 4 to 7. The copy through memcpy means the
// caller's buffer needs no alignment; the caller must have checked the length first.
DWORD ReadDword(const void* p, size_t index) {
  DWORD v;
  std::memcpy(&v, static_cast<const BYTE*>(p) + index * sizeof v, sizeof v);
  return v;
}

DWORD JobCopySize(const PDEV* pdev) { return static_cast<DWORD>(pdev->header.lpMCB->iCompleteDevmodeSize); }

// 15001 takes only a whole image of the job's layout that passes validation; its layout fields
// are stamped again from the control block, as the image is outside input.
ULONG ReplaceJobCopy(PDEV* pdev, ULONG cjIn, const void* pvIn) {
  const _MCB* mcb = pdev->header.lpMCB;
  // The size must match exactly, neither shorter nor longer, because cjIn is also the length of
  // the copy into the job's own image below.
  if (pvIn == nullptr || cjIn != JobCopySize(pdev)) return Refuse(0);
  // Validation runs on the caller's image before anything is copied, so a refused image leaves the
  // job copy as it was.
  if (!IsValidDevmode(mcb, static_cast<const _CDEVMODE*>(pvIn), cjIn)) return Refuse(0);
  _CDEVMODE* copy = JobCopy(pdev);
  std::memcpy(copy, pvIn, cjIn);
  StampLayoutFields(mcb, copy);
  return 1;
}

}  // namespace

// The value goes to both the PDEV's counter and the job's setting. The counter is set first and
// keeps the new value even when SetSetting fails.
BOOL SetTotalPhysicalPages(PDEV* pdev, DWORD value) {
  pdev->jobCounters.iTotalPhysicalPages = static_cast<INT>(value);
  return SetSetting(Settings(pdev), setting::iTotalPhysicalPages, static_cast<INT>(value));
}

BOOL SetTotalJobPages(PDEV* pdev, DWORD value) {
  pdev->jobCounters.iTotalJobPages = static_cast<INT>(value);
  return SetSetting(Settings(pdev), setting::iTotalJobPages, static_cast<INT>(value));
}

// A nonzero value parks the job page and restarts it at 0; zero brings it back. With job page 7,
// value 2 gives saved page 7 and job page 0; a following 0 gives job page 7 and saved page -1.
BOOL SetInstructionPage(PDEV* pdev, DWORD value) {
  JobCounters& c = pdev->jobCounters;
  if (value != 0) {
    c.iInstructionPage = static_cast<INT>(value);
    c.iSavedJobPage = c.iJobPage;
    c.iJobPage = 0;
  } else {
    c.iInstructionPage = 0;
    c.iJobPage = c.iSavedJobPage;
    c.iSavedJobPage = -1;
  }
  const CoreSettings& s = Settings(pdev);
  return SetSetting(s, setting::iInstructionPageNumber, c.iInstructionPage) &&
         SetSetting(s, setting::iJobPageNumber, c.iJobPage);
}

// The repeat number lives only in the settings; the job page is also kept in the PDEV, where
// kJobPageNumber reads it.
BOOL SetRepeatAndJobPage(PDEV* pdev, DWORD repeat, DWORD jobPage) {
  const CoreSettings& s = Settings(pdev);
  pdev->jobCounters.iJobPage = static_cast<INT>(jobPage);
  return SetSetting(s, setting::iRepeatNumber, static_cast<INT>(repeat)) &&
         SetSetting(s, setting::iJobPageNumber, static_cast<INT>(jobPage));
}

// Selector 0 sets the copy number and 1 the inserted blank page; another selector changes nothing
// and gives FALSE.
BOOL SetSideInfo(PDEV* pdev, DWORD selector, DWORD value) {
  const CoreSettings& s = Settings(pdev);
  if (selector == 0) {
    pdev->jobCounters.iCopyNumber = static_cast<INT>(value);
    return SetSetting(s, setting::iCopyNumber, static_cast<INT>(value));
  }
  if (selector == 1) {
    pdev->jobCounters.fInsertedBlankPage = static_cast<INT>(value);
    return SetSetting(s, setting::iInsertedBlankPage, static_cast<INT>(value));
  }
  return FALSE;
}

ULONG SettingsEscape(PDEV* pdev, ULONG iEsc, ULONG cjIn, const void* pvIn, ULONG cjOut, void* pvOut) {
  // The counters' inputs: one DWORD, or a pair.
  const size_t words = (iEsc == esc::kRepeatAndJobPage || iEsc == esc::kCopyAndBlankPage) ? 2 : 1;
  switch (iEsc) {
    case esc::kGetJobSettings:
      if (pvOut == nullptr) return Refuse(0);
      // A short output buffer gets just the leading cjOut bytes and the escape still succeeds;
      // kJobSettingsSize tells the caller the full size.
      std::memcpy(pvOut, JobCopy(pdev), std::min<DWORD>(cjOut, JobCopySize(pdev)));
      return 1;
    case esc::kSetJobSettings:
      return ReplaceJobCopy(pdev, cjIn, pvIn);
    case esc::kJobSettingsSize:
      return JobCopySize(pdev);
    case esc::kJobPageNumber:
      return static_cast<ULONG>(pdev->jobCounters.iJobPage);
    case esc::kTotalPhysicalPages:
    case esc::kTotalJobPages:
    case esc::kInstructionPage:
    case esc::kRepeatAndJobPage:
    case esc::kCopyAndBlankPage:
      break;
    default:
      return kEscapeFailed;
  }
  // Needs 4 bytes, or 8 for the pair escapes, which makes the later read of index 1 stay inside
  // the input. Extra bytes are ignored.
  if (pvIn == nullptr || cjIn < words * sizeof(DWORD)) return Refuse(0);
  const DWORD first = ReadDword(pvIn, 0);
  switch (iEsc) {
    case esc::kTotalPhysicalPages:
      SetTotalPhysicalPages(pdev, first);
      return 1;
    case esc::kTotalJobPages:
      SetTotalJobPages(pdev, first);
      return 1;
    case esc::kInstructionPage:
      SetInstructionPage(pdev, first);
      return 1;
    case esc::kRepeatAndJobPage:
      SetRepeatAndJobPage(pdev, first, ReadDword(pvIn, 1));
      return 1;
    default:
      // Only kCopyAndBlankPage arrives here, since the first switch has already returned for every
      // other escape.
      return SetSideInfo(pdev, first, ReadDword(pvIn, 1)) ? 1 : 0;
  }
}

}  // namespace velq::pscore
