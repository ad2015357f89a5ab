// The printer interface DLL's process-wide state: its own module, the cache of the UI side's model
// control blocks (`aLPMCB`) with its lock (`csMCBList`), and the entry that sets them up and
// releases them; and LibLoadImage, which loads a file from the DLL's own directory.
#pragma once

#include "model/mcb.h"
#include "platform/base/types.h"
#include "platform/kernel/sync.h"

namespace velq::printui {

// `aLPMCB`: one slot per model index.
inline constexpr INT kCacheSlots = 16;

// The DLL entry (DllInitialize). Process attach: the module becomes `ghDriverDLL`, `csMCBList`
// is initialised and ModelInitializeCallBack runs. Process detach: every cached block's UI core,
// language, font and add-on modules are freed, then the block; the lock is deleted and
// ModelInitializeCallBack runs again. 1 for every reason.
BOOL DllEntry(HMODULE hModule, DWORD reason, LPVOID reserved);

// `ghDriverDLL`: NULL before the attach and after the detach.
HMODULE DriverModule();

// `csMCBList`, or NULL while the DLL is not attached.
LPCRITICAL_SECTION McbListLock();

// The cache slot of a model index (inside the lock); NULL for an index without a slot.
_MCB** CacheSlot(INT modelIndex);

// The file `fileName` of the DLL's own directory, loaded as code. NULL for a NULL or empty name,
// for a directory and name of 259 characters or more, when the DLL's own file name cannot be read
// and when the load fails.
HMODULE LibLoadImage(LPCWSTR fileName);

}  // namespace velq::printui
