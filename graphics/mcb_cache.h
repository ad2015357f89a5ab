// The rendering side's model control blocks: one block per model index, built on first use with
// the modules the model's module table names and kept, with those modules, for the life of the
// process; and the two overlay hooks that run when a PDEV is made or reset.
#pragma once

#include "model/mcb.h"
#include "platform/base/devmode.h"
#include "platform/base/types.h"
#include "pscore/pdev/pdev_header.h"

namespace velq::graphics {

// `aLPMCB`: one slot per model index.
inline constexpr INT kCacheSlots = 8;

// The block of the model that the DEVMODE (when it carries this driver's private part up to
// iPrinterIndex and names that model) or else the device name (else the DEVMODE's device name)
// resolves to, built on first use. NULL when no model has that name (ERROR_UNKNOWN_PRINTER_DRIVER)
// or the block cannot be built (the error of the failing step: ERROR_MOD_NOT_FOUND for a missing
// PostScript core, ERROR_PROC_NOT_FOUND for a core without GetFuncTable or without a table,
// ERROR_NOT_ENOUGH_MEMORY); nothing is cached then, so a later call tries again. `pdm` is
// dmSize + dmDriverExtra bytes long.
_MCB* GetModelDataControlBlock(LPCWSTR pDeviceName, const DEVMODEW* pdm, HANDLE hPrinter);

// Builds the block of a model index of the model table (inside the cache's lock).
_MCB* CreateModelControlBlock(INT modelIndex, const void* devmodeOrName);

// Overlay hook at PDEV creation: for a model with an overlay descriptor, clears the DEVMODE's EMF
// setting when the overlay file named by the printer value "MacroCreateName" cannot be loaded, or,
// without that value, when an overlay is asked for. `pdm` may be NULL.
void MacroEnablePDEV(_MCB* mcb, DEVMODEW* pdm, HANDLE hPrinter);
// Overlay hook at reset: the overlay settings of the old PDEV's settings go to the new one's.
BOOL MacroResetPDEV(PDEVHEADER* oldPdev, PDEVHEADER* newPdev);

// Tests: the blocks built so far are no longer found (they stay allocated and reachable, with
// their modules loaded). Called inside the cache's lock.
void RetireControlBlocks();

}  // namespace velq::graphics
