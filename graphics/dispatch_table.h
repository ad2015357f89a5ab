// The driver's entry: `DrvEnableDriver` with the dispatch table, `DrvDisableDriver` and
// `DrvQueryDriverInfo`.
//
// `entire_fn_table` has one row per DDI function the graphics DLL can hook: {core slot, INDEX_Drv
// number, hook}. GDI is handed, in row order, the {INDEX_Drv number, hook} pairs of the rows whose
// slot the PostScript core's table fills; a core that fills more slots gets more hooks without a
// change here.
#pragma once

#include "graphics/driver_state.h"
#include "platform/base/types.h"
#include "platform/engine/ddi_enable.h"
#include "platform/engine/ddi_types.h"

namespace velq::graphics {

typedef struct _DISPATCHENTRY {
  DWORD dwCoreSlot;
  DWORD dwDdiIndex;
  PFN pfnHook;
} DISPATCHENTRY;

extern const DISPATCHENTRY entire_fn_table[kDispatchRows];

// Loads the PostScript core of the first model of the model table (once as code, once for its
// resources), asks it for its table, and fills pded with the pairs of the filled rows (version
// 0x20000). FALSE when the core cannot be loaded (ERROR_MOD_NOT_FOUND) or hands out no table
// (ERROR_PROC_NOT_FOUND). The core stays loaded: its GetFuncTable made process-wide state that an
// unload would lose, and the first control block loads it for good anyway.
BOOL CreateDispatchTable(DRVENABLEDATA* pded);

// Engine versions below 0x20000: ERROR_BAD_DRIVER_LEVEL; a DRVENABLEDATA smaller than the record
// (or none): ERROR_INVALID_PARAMETER. A later call builds the table again but keeps the block
// cache and its lock.
BOOL EnableDriver(ULONG iEngineVersion, ULONG cj, DRVENABLEDATA* pded);
// Does nothing: what the DLL made lives as long as the process.
void DisableDriver();
// DRVQUERY_USERMODE: *pcbNeeded 4, and the DWORD 1 (a user-mode driver) into a buffer of at least
// 4 bytes (else ERROR_INSUFFICIENT_BUFFER); any other mode ERROR_INVALID_PARAMETER.
BOOL QueryDriverInfo(DWORD dwMode, PVOID pBuffer, DWORD cbBuf, PDWORD pcbNeeded);

}  // namespace velq::graphics
