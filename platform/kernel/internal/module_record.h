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

struct ModuleRecord : KernelObject {
  std::string path;        // absolute native path of the file
  bool dataOnly = false;   // loaded as a data file or through the engine: no code ran
  void* dl = nullptr;      // dlopen handle of a code load, else nullptr
  const uint8_t* image = nullptr;  // the whole file, mapped read-only (nullptr for built-ins)
  size_t imageSize = 0;
  bool builtin = false;    // a stand-in from the table of built-in modules

  // Resource directory parsed from the image on first use by the resource area.
  std::once_flag resourceOnce;
  std::shared_ptr<void> resourceCache;

  ~ModuleRecord() override;
};

// The record of a module handle (code, data or engine load), or nullptr.
PLATFORM_CPP_API std::shared_ptr<ModuleRecord> FindModuleRecord(HMODULE h);

}  // namespace velq::plat
