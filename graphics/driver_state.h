// The graphics DLL's process-wide state and its module helpers: the driver directory (where the
// cores, the language library and the add-ons are loaded from), its own instance, the engine
// version, the dispatch array handed to GDI, the lock of the model-control-block cache, and the
// model table that the cache resolves device names with. Nothing here is freed before the process
// ends.
#pragma once

#include "model/mcb.h"
#include "model/modeldata.h"
#include "platform/base/types.h"
#include "platform/engine/ddi_enable.h"
#include "platform/engine/ddi_types.h"
#include "platform/kernel/sync.h"

namespace velq::graphics {

// Rows of the dispatch table: the most pairs GDI can be handed.
inline constexpr ULONG kDispatchRows = 42;

struct DriverState {
  // The graphics DLL's directory with a trailing separator; replaced at process attach.
  WCHAR szDriverDirectory[MAX_PATH];
  HINSTANCE hInstance;   // the DLL's own instance (hDriverDLL of every block)
  ULONG iEngineVersion;  // kept from DrvEnableDriver, not read again
  DRVFN aDispatch[kDispatchRows];
  ULONG cDispatch;
};

DriverState& State();

// The DLL entry: on process attach the instance is kept and the driver directory is worked out
// from the DLL's own file. TRUE for every reason.
BOOL GraphicsDllEntry(HINSTANCE hInstance, DWORD reason, LPVOID reserved);

// `csMCBList`: guards the model-control-block cache and the loading of modules. Initialised by the
// first DrvEnableDriver only (or the first block asked for by a host without one), never deleted;
// the same first call binds the model layer's condition evaluator to the blocks' cores.
void InitMcbListLockOnce();
LPCRITICAL_SECTION McbListLock();

// The driver directory joined with a file name (260 characters at most); NULL or an empty name,
// or a path that does not fit, gives NULL. LibLoadImage loads the file as code (LoadLibraryW),
// LibLoadModule for its resources only (EngLoadModule).
HMODULE LibLoadImage(LPCWSTR fileName);
HANDLE LibLoadModule(LPCWSTR fileName);
// The per-PDEV and per-driver initialisations of the DLL's support library: nothing to do; TRUE.
BOOL LibInitialise(HDEV hdev);
BOOL MiniLibInitialise();

// The device-name table the cache works with: the model layer's, unless a test replaced it.
const DEVICENAMEENTRY* ModelTable(INT* count);

// A host that links this code instead of loading the DLL (tests, the print command) has no DLL
// entry: it names the driver directory itself. The name is copied with a separator added; FALSE
// when it does not fit.
BOOL SetDriverDirectory(LPCWSTR directory);

// Tests: a device-name table of made-up models (NULL: the model layer's own) of at most as many
// rows as the model layer's. The blocks cached so far are retired: kept reachable but no longer
// found, so that the new table's models get blocks of their own.
void SetModelTableForTesting(const DEVICENAMEENTRY* table, INT count);

}  // namespace velq::graphics
