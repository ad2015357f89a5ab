// The loader's record of one loaded module, shared with the resource lookups. A module loaded as
// code and one loaded as a data file have the same handle kind and the same record type; every
// load maps the module's file read-only so that its resources can be read from the image.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

#include "platform/base/internal/handle_table.h"

namespace velq::plat {

struct PLATFORM_CPP_API ModuleRecord : KernelObject {
  std::string path;        // absolute native path of the file
  bool dataOnly = false;   // loaded as a data file or through the engine: no code ran
  void* dl = nullptr;      // dlopen handle of a code load while its handle is open, else nullptr
  const uint8_t* image = nullptr;  // the whole file, mapped read-only (nullptr for built-ins)
  size_t imageSize = 0;
  bool builtin = false;    // a stand-in from the table of built-in modules

  // Resource directory parsed from the image on first use by the resource area.
  std::once_flag resourceOnce;
  std::shared_ptr<void> resourceCache;

  // Drops the resource cache, then unmaps the image. A record outlives its handle while a
  // caller still holds it, so a lookup in progress keeps reading a valid image.
  ~ModuleRecord() override;
};

// The record of a module handle (code, data or engine load), or nullptr.
PLATFORM_CPP_API std::shared_ptr<ModuleRecord> FindModuleRecord(HMODULE h);

// The loader behind LoadLibraryExW, for the layer's own entry points that load a module on behalf
// of driver code (EngLoadModule and the like): callerAddress is an address inside the module that
// asked (normally the __builtin_return_address(0) of the exported function), and a bare name or a
// relative path is resolved in that module's directory. An address inside the platform library
// or nullptr stands for the program. flags are LoadLibraryExW's; the result and the last error
// are LoadLibraryExW's. Free the handle with FreeLibrary.
PLATFORM_CPP_API HMODULE LoadModuleFrom(const void* callerAddress, LPCWSTR path, DWORD flags);

}  // namespace velq::plat
