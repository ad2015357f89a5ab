// Model events: the fixed moments of a job at which the core runs one of the model's action lists
// on the job copy with the PDEV's page geometry.
#pragma once

#include "platform/base/types.h"
#include "model/action_list_format.h"

namespace velq::pscore {

struct PDEV;

constexpr INT kEventStartDocument = 0;
constexpr INT kEventEndDocument = 1;
constexpr INT kEventStartPage = 2;  // a physical page
constexpr INT kEventEndPage = 3;
constexpr INT kEventAbort = 4;
constexpr INT kEventJobControlProlog = 0x8001;
constexpr INT kEventBeforeJobStart = 0x8002;
constexpr INT kEventAfterDocumentEnd = 0x8003;
constexpr INT kEventStartLogicalPage = 0x8004;
constexpr INT kEventEndLogicalPage = 0x8005;

// The model's list of an event; NULL for an unknown event or a model without that list.
const ACTIONENTRY* ModelEventList(const PDEV* pdev, INT event);
// Runs it; nothing while the PDEV is being disabled or when there is no list.
void RunModelEvent(PDEV* pdev, INT event);

}  // namespace velq::pscore
