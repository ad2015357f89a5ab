// The UI side's model callback of the job-finishing road (the block's pfnModelJobFinishCallBack):
// what the printer interface DLL's own events ask of the model.
#pragma once

#include "model/mcb.h"
#include "platform/base/types.h"

namespace velq::printui {

// Code 1 draws the instruction page when the DEVMODE's fInstructionPage is set (the count of pages
// drawn goes into the DWORD at data) and answers DrawInstructionPage's result; code 21 (the
// player's page mark) and every other code answer 0.
BOOL ModelJobFinishCallBack(_MCB* mcb, void* pdev, _CDEVMODE* dm, void* hdc, INT code, void* data);

}  // namespace velq::printui
