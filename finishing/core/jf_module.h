// The job-finishing core's module-level entry points: what the module's two exports do. Kept apart
// from the state so that the module's entry can declare its own GetFuncTable.
#pragma once

#include "platform/base/types.h"
#include "pscore/pdev/pdev_header.h"

namespace velq::finishing {

#define JF_FUNC_SLOT_COUNT 30
#define JF_SLOT_FONTMANAGEMENT 29

// What GetFuncTable returns: 30 entry points, then the first-call flag (1 until the first call).
struct JobFinishFuncTable {
  PFN apfnSlots[JF_FUNC_SLOT_COUNT];
  DWORD fFirstCall;
};

// The body of the export GetFuncTable: the first call initialises the pool and clears the flag.
JobFinishFuncTable* JfGetFuncTable();
// The body of the export jfWriteDev: writes nothing, returns the length.
DWORD JfWriteDev(PDEVHEADER* pdev, DWORD ignored, const void* data, DWORD length);
// The address the PDEV's pfnWriteDev takes while it records (the module's export, set by the
// module's entry; NULL in a test build without it).
void SetJfWriteDevEntry(PFN_PDLWRITEDEV entry);
PFN_PDLWRITEDEV JfWriteDevEntry();

}  // namespace velq::finishing
