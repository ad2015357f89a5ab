// Data-only module loads for drivers: the file is mapped for its resources and none of its code
// runs. The handle is an ordinary module handle of the loader.
#include "platform/engine/internal/engine_state.h"
#include "platform/kernel/internal/module_record.h"
#include "platform/kernel/module.h"

using namespace velq::plat;

PLATFORM_API HANDLE EngLoadModule(LPWSTR pwsz) {
  const void* caller = __builtin_return_address(0);
  return engine::Guarded<HANDLE>(nullptr, [&]() -> HANDLE {
    if (!pwsz || !pwsz[0]) return engine::Fail<HANDLE>(nullptr, ERROR_INVALID_PARAMETER);
    return reinterpret_cast<HANDLE>(LoadModuleFrom(caller, pwsz, LOAD_LIBRARY_AS_DATAFILE));
  });
}

PLATFORM_API void EngFreeModule(HANDLE h) {
  engine::GuardedVoid([&] {
    HMODULE mod = reinterpret_cast<HMODULE>(h);
    auto rec = FindModuleRecord(mod);
    // Only data loads are the engine's to free; a code module's handle is left alone.
    if (rec && rec->dataOnly) FreeLibrary(mod);
  });
}
