// The PDEV check, the cancelled-job test and the block of a PDEV.
#include "graphics/prologue.h"

#include <atomic>

namespace velq::graphics {
namespace {

// `pLastPDevice`, kept as the block of the last PDEV that passed the check: the block outlives
// every PDEV, so the fallback never refers to a PDEV that was disabled since.
std::atomic<_MCB*> gLastBlock{nullptr};

}  // namespace

BOOL bValidatePDEV(const void* pdev) {
  if (pdev == nullptr || static_cast<const PDEVHEADER*>(pdev)->dwSignature != PDEV_SIGNATURE) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return TRUE;
}

BOOL bCancelledJob(const PDEVHEADER* pdev) {
  if (pdev->fJobCancelled) {
    SetLastError(ERROR_CANCELLED);
    return FALSE;
  }
  return TRUE;
}

_MCB* FindMCB(const void* pdev) {
  if (pdev == nullptr || static_cast<const PDEVHEADER*>(pdev)->dwSignature != PDEV_SIGNATURE) return gLastBlock.load();
  _MCB* mcb = static_cast<const PDEVHEADER*>(pdev)->lpMCB;
  if (mcb != nullptr) gLastBlock.store(mcb);
  return mcb;
}

}  // namespace velq::graphics
