// The UI side's model control blocks: one block per model index, built on first use with the
// modules of the UI side (UI core, language and font resources, the UI add-ons) and kept until
// the DLL is detached.
#pragma once

#include "model/mcb.h"
#include "platform/base/devmode.h"
#include "platform/base/types.h"

namespace velq::printui {

// Module table rows the UI side loads or names.
inline constexpr INT kRowLanguage = 1;
inline constexpr INT kRowFonts = 2;
inline constexpr INT kRowUiCore = 3;
inline constexpr INT kRowReservedAddOn = 7;
inline constexpr INT kRowJobFinishCore = 8;

// The block of a printer: the model that the DEVMODE names for itself (when it carries the private
// part up to iPrinterIndex and names that model), else the model of the printer's own DEVMODE
// (the printer given by hPrinter, else opened by the printer name, else by the DEVMODE's
// dmDeviceName), else of the device name (the DEVMODE's szDeviceName, else the printer's driver
// name). NULL when no model has that name or the DLL is not attached (ERROR_UNKNOWN_PRINTER_DRIVER)
// or when the block cannot be built (nothing is cached then; a later call tries again). `pdm` is
// dmSize + dmDriverExtra bytes long; one whose dmSize does not cover its own size fields is not
// read.
_MCB* GetModelDataControlBlock(LPCWSTR pPrinterName, const DEVMODEW* pdm, HANDLE hPrinter);

// Builds the block of a model index (inside the cache's lock). NULL (with the error) when the
// block or its default DEVMODE cannot be made; the modules it loaded are freed then.
_MCB* CreateModelControlBlock(INT modelIndex, LPCWSTR pPrinterName);

// The file a module row names, or NULL.
LPCWSTR ModuleFile(const MODELDATA* md, INT row);

}  // namespace velq::printui
