// Installing a printer, and the printer-event protocol that follows it.
#include <fcntl.h>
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

// Closes a descriptor at the end of a scope.
struct FdCloser {
  int fd;
  ~FdCloser() {
    if (fd >= 0) close(fd);
  }
};

// Removes an installed printer's folder `leaf` of the printers folder (after a failed printer
// event).
void RemoveInstalled(int printers, const std::string& leaf) {
  std::string grave;
  if (store::MakeTempDirAt(printers, ".del-", &grave) && renameat(printers, leaf.c_str(), printers, grave.c_str()) == 0) {
    store::RemoveTreeAt(printers, grave);
  } else {
    if (!grave.empty()) unlinkat(printers, grave.c_str(), AT_REMOVEDIR);
    store::RemoveTreeAt(printers, leaf);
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
    if (!DriverFileOk(dir, std::string())) return Fail(ERROR_ACCESS_DENIED);  // a link inside the spool root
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

    // The printers folder, reached without following a link below the spool root.
    const std::string printersPath = PrintersFolder();
    const int printers = store::OpenDirBelow(SpoolRoot(), printersPath, true);
    if (printers < 0) return Fail(store::Win32FromErrno(errno, ERROR_CANTWRITE));
    FdCloser closer{printers};
    const std::string folder = PrinterFolder(cfg.name);
    const std::string leaf = folder.substr(printersPath.size() + 1);
    if (fstatat(printers, leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) return Fail(ERROR_PRINTER_ALREADY_EXISTS);

    // Build the folder aside and move it into place in one step, so that the printer appears
    // complete or not at all.
    std::string building;
    if (!store::MakeTempDirAt(printers, ".new-", &building)) return Fail(store::Win32FromErrno(errno, ERROR_CANTWRITE));
    DWORD rc = SettingsStore(printersPath + "/" + building).Update([&](std::vector<store::StoredValue>& values) {
      values = ConfigValues(cfg);
      return static_cast<DWORD>(ERROR_SUCCESS);
    });
    if (rc == ERROR_SUCCESS && mkdirat(printers, (building + "/jobs").c_str(), 0700) != 0)
      rc = store::Win32FromErrno(errno, ERROR_CANTWRITE);
    if (rc == ERROR_SUCCESS && renameat(printers, building.c_str(), printers, leaf.c_str()) != 0)
      rc = (errno == EEXIST || errno == ENOTEMPTY) ? ERROR_PRINTER_ALREADY_EXISTS
                                                   : store::Win32FromErrno(errno, ERROR_CANTWRITE);
    if (rc != ERROR_SUCCESS) {
      store::RemoveTreeAt(printers, building);
      return Fail(rc);
    }

    DWORD err = ERROR_SUCCESS;
    if (!InitializeEvent(cfg, &err)) {
      RemoveInstalled(printers, leaf);
      return Fail(err);
    }
    return TRUE;
  } catch (...) {
    return Fail(ERROR_NOT_ENOUGH_MEMORY);
  }
}
