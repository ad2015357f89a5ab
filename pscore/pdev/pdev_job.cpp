// The PDEV's job counters, its evaluation of condition programs and the model's N-up answer.
#include "model/setting_ids.h"
#include "pscore/actions/evaluator.h"
#include "pscore/actions/option_access.h"
#include "pscore/pdev/pdev.h"

namespace setting = velq::model::setting;

namespace velq::pscore {
namespace {

// Evaluates condition programs against the PDEV's shadow settings and page count, asks the model
// for its N-up answer, and keeps the job's page counters. The counters live in the PDEV and are
// copied into its settings whenever ResetJobCounters runs.
constexpr INT kJobFinishQueryNup = 4;

}  // namespace

INT EvaluateOnPDEV(PDEV* pdev, const INT* program, void* bufferA) {
  return pdlEvaluateDependencies(pdev->header.lpMCB, program, bufferA, ShadowCopy(pdev), pdev->header.iPageCount);
}

INT QueryJobFinishOption(_MCB* mcb, void* pdev, _CDEVMODE* dm) {
  if (mcb == nullptr || mcb->pfnModelJobFinishCallBack == nullptr) return 1;
  // The callback's return value is ignored and the answer is read from the second element; the
  // preset 1 stands if the callback writes nothing.
  DWORD answer[2] = {1, 1};
  mcb->pfnModelJobFinishCallBack(mcb, pdev, dm, nullptr, kJobFinishQueryNup, answer);
  return static_cast<INT>(answer[1]);
}

void ResetJobCounters(PDEV* pdev, INT increment, BOOL reset) {
  JobCounters& c = pdev->jobCounters;
  const CoreSettings& s = Settings(pdev);
  // A nonzero increment wins: with reset also set, the pages only advance and nothing restarts.
  if (increment != 0) {
    c.iPhysicalPage += increment;
    c.iJobPage += increment;
  } else if (reset) {
    c = JobCounters{1, 1, 0, -1, 0, 0, 1, 0};
    SetSetting(s, setting::iInstructionPageNumber, c.iInstructionPage);
    SetSetting(s, setting::iTotalJobPages, c.iTotalJobPages);
    SetSetting(s, setting::iTotalPhysicalPages, c.iTotalPhysicalPages);
    SetSetting(s, setting::iInsertedBlankPage, c.fInsertedBlankPage);
    SetSetting(s, setting::iCopyNumber, c.iCopyNumber);
  }
  // Reached on every path, so a call with neither increment nor reset just stores the two page
  // numbers again.
  SetSetting(s, setting::iPhysicalPageNumber, c.iPhysicalPage);
  SetSetting(s, setting::iJobPageNumber, c.iJobPage);
}

}  // namespace velq::pscore
