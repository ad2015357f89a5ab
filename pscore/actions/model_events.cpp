// Model events: each maps to a list of the model data or of the model's PostScript record.
#include "pscore/actions/model_events.h"

#include "pscore/actions/action_list.h"
#include "pscore/actions/option_access.h"
#include "pscore/pdev/pdev.h"

namespace velq::pscore {
namespace {

// Finds the action list that belongs to a job event and runs it. Five events take their list from
// the model data, the others from the PostScript record, and RunModelEvent hands the result to
// RunActionList with the job copy and the page geometry.
const ACTIONENTRY* ModelDataList(const _MCB* mcb, INT index) {
  // The table returns the address of a field that itself holds the list pointer, so either level
  // may be null.
  const auto* field = static_cast<const ACTIONENTRY* const*>(CoreModelTable(mcb, index));
  return field != nullptr ? *field : nullptr;
}

}  // namespace

const ACTIONENTRY* ModelEventList(const PDEV* pdev, INT event) {
  const _MCB* mcb = pdev->header.lpMCB;
  switch (event) {
    case kEventStartDocument: return ModelDataList(mcb, 11);
    case kEventEndDocument: return ModelDataList(mcb, 12);
    case kEventAbort: return ModelDataList(mcb, 13);
    case kEventStartPage: return ModelDataList(mcb, 14);
    case kEventEndPage: return ModelDataList(mcb, 15);
    default: break;
  }
  // Looked up only now, so a model without this record still has its document, page and abort
  // lists.
  const PSL2DATA* p = CorePSL2Data(mcb);
  if (p == nullptr) return nullptr;
  switch (event) {
    case kEventJobControlProlog: return p->lpActJCLProlog;
    case kEventBeforeJobStart: return p->lpActBeforeJobStart;
    case kEventAfterDocumentEnd: return p->lpActAfterDocEnd;
    case kEventStartLogicalPage: return p->lpActStartLogicalPage;
    case kEventEndLogicalPage: return p->lpActEndLogicalPage;
    default: return nullptr;
  }
}

void RunModelEvent(PDEV* pdev, INT event) {
  if ((pdev->out.dwJobFlags & kJobDisabling) != 0) return;
  const ACTIONENTRY* list = ModelEventList(pdev, event);
  if (list != nullptr) RunActionList(pdev, list, JobCopy(pdev), &pdev->header.PaperGeometry);
}

}  // namespace velq::pscore
