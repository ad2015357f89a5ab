// Installing a printer, and the printer-event protocol that follows it.
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

#include "platform/base/internal/roots.h"
#include "platform/base/internal/text.h"
#include "platform/kernel/module.h"
#include "platform/registry/internal/posix_io.h"
#include "platform/spooler/internal/printer_store.h"
#include "platform/spooler/spooler.h"

namespace velq::plat::spool {

namespace {

constexpr char16_t kDefaultPort[] = u"LPT1:";
// The smallest DEVMODE whose size fields can be read.
constexpr size_t kMinDevmode = offsetof(DEVMODEW, dmDriverExtra) + sizeof(WORD);

std::u16string Wide(LPCWSTR s) { return s ? std::u16string(s, WideLength(s)) : std::u16string(); }

// A file name of the driver directory: no separators, not "." or "..".
bool IsBareName(const std::u16string& s) {
  if (s == u"." || s == u"..") return false;
  for (char16_t c : s)
    if (c == u'/' || c == u'\\' || c < 0x20) return false;
  return true;
}

bool IsRegularFile(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

BOOL Fail(DWORD err) {
  SetLastError(err);
  return FALSE;
}

// Removes an installed printer's folder (after a failed printer event).
void RemoveInstalled(const std::string& folder) {
  std::string grave = PrintersFolder() + "/.del-XXXXXX";
  if (mkdtemp(grave.data()) && rename(folder.c_str(), grave.c_str()) == 0) {
    store::RemoveTree(grave);
  } else {
    rmdir(grave.c_str());
    store::RemoveTree(folder);
  }
}

// PRINTER_EVENT_INITIALIZE to the printer interface DLL, when it is there and has the export.
// False with the handler's error when the handler refuses.
bool InitializeEvent(const PrinterConfig& cfg, DWORD* err) {
  if (cfg.configFile.empty()) return true;
  const std::u16string path = cfg.driverDir + u"/" + cfg.configFile;
  if (!IsRegularFile(ToUtf8(path))) return true;
  HMODULE ui = LoadLibraryW(path.c_str());
  if (!ui) return true;
  auto event = reinterpret_cast<PFN_DRVPRINTEREVENT>(reinterpret_cast<void (*)()>(GetProcAddress(ui, "DrvPrinterEvent")));
  bool ok = true;
  if (event) {
    std::u16string name = cfg.name;  // the handler takes a writable string
    SetLastError(ERROR_SUCCESS);
    if (!event(name.data(), PRINTER_EVENT_INITIALIZE, 0, 0)) {
      ok = false;
      *err = GetLastError() ? GetLastError() : ERROR_INVALID_FUNCTION;
    }
  }
  FreeLibrary(ui);
  return ok;
}

}  // namespace

}  // namespace velq::plat::spool

using namespace velq::plat;
using namespace velq::plat::spool;

PLATFORM_API BOOL VelqInstallPrinter(LPCWSTR pPrinterName, LPCWSTR pDriverName, LPCWSTR pDriverDirectory,
                                     LPCWSTR pDriverPath, LPCWSTR pConfigFile, LPCWSTR pDataFile, LPCWSTR pPortName,
                                     const DEVMODEW* pDevMode) {
  try {
    PrinterConfig cfg;
    cfg.name = Wide(pPrinterName);
    if (!IsValidPrinterName(cfg.name)) return Fail(ERROR_INVALID_PRINTER_NAME);
    cfg.driverName = Wide(pDriverName);
    if (cfg.driverName.empty()) return Fail(ERROR_UNKNOWN_PRINTER_DRIVER);
    if (!pDriverDirectory || !pDriverDirectory[0]) return Fail(ERROR_PATH_NOT_FOUND);
    char resolved[PATH_MAX];
    const std::string dir = NativePath(pDriverDirectory);
    struct stat st;
    if (!realpath(dir.c_str(), resolved) || stat(resolved, &st) != 0 || !S_ISDIR(st.st_mode))
      return Fail(ERROR_PATH_NOT_FOUND);
    cfg.driverDir = FromUtf8(resolved);
    cfg.driverPath = Wide(pDriverPath);
    cfg.configFile = Wide(pConfigFile);
    cfg.dataFile = Wide(pDataFile);
    if (cfg.driverPath.empty() || !IsBareName(cfg.driverPath) || !IsBareName(cfg.configFile) ||
        !IsBareName(cfg.dataFile))
      return Fail(ERROR_INVALID_PARAMETER);
    if (!IsRegularFile(ToUtf8(cfg.driverDir + u"/" + cfg.driverPath))) return Fail(ERROR_UNKNOWN_PRINTER_DRIVER);
    cfg.port = pPortName && pPortName[0] ? Wide(pPortName) : std::u16string(kDefaultPort);
    if (pDevMode) {
      if (pDevMode->dmSize < kMinDevmode) return Fail(ERROR_INVALID_PARAMETER);
      cfg.devmode.assign(reinterpret_cast<const char*>(pDevMode),
                         static_cast<size_t>(pDevMode->dmSize) + pDevMode->dmDriverExtra);
    }

    const std::string printers = PrintersFolder();
    if (!MakeDirs(SpoolRoot(), 0700) || !MakeDirs(printers, 0700))
      return Fail(store::Win32FromErrno(errno, ERROR_CANTWRITE));
    const std::string folder = PrinterFolder(cfg.name);
    if (lstat(folder.c_str(), &st) == 0) return Fail(ERROR_PRINTER_ALREADY_EXISTS);

    // Build the folder aside and move it into place in one step, so that the printer appears
    // complete or not at all.
    std::string building = printers + "/.new-XXXXXX";
    if (!mkdtemp(building.data())) return Fail(store::Win32FromErrno(errno, ERROR_CANTWRITE));
    DWORD rc = SettingsStore(building).Update([&](std::vector<store::StoredValue>& values) {
      values = ConfigValues(cfg);
      return static_cast<DWORD>(ERROR_SUCCESS);
    });
    if (rc == ERROR_SUCCESS && mkdir((building + "/jobs").c_str(), 0700) != 0)
      rc = store::Win32FromErrno(errno, ERROR_CANTWRITE);
    if (rc == ERROR_SUCCESS && rename(building.c_str(), folder.c_str()) != 0)
      rc = (errno == EEXIST || errno == ENOTEMPTY) ? ERROR_PRINTER_ALREADY_EXISTS
                                                   : store::Win32FromErrno(errno, ERROR_CANTWRITE);
    if (rc != ERROR_SUCCESS) {
      store::RemoveTree(building);
      return Fail(rc);
    }

    DWORD err = ERROR_SUCCESS;
    if (!InitializeEvent(cfg, &err)) {
      RemoveInstalled(folder);
      return Fail(err);
    }
    return TRUE;
  } catch (...) {
    return Fail(ERROR_NOT_ENOUGH_MEMORY);
  }
}
