// The spool root on disk:
//   printers/<encoded name>/   one folder per printer, holding
//       printer                the printer's settings (a value store: name, driver, files, port, DEVMODE)
//       data                   the printer data (a value store)
//       jobs/<id>.prn          output of jobs whose port is not a file
//       joblist                the printer's last jobs (job_list.h), under "joblist.lock"
//   drivers/                   the printer driver directory
//   .jobid                     the last job id (under ".jobid.lock")
// Names in printers/ that begin with "." are installs and removals in progress. Every folder and
// file below the spool root is opened without following a link (posix_io.h's OpenDirBelow), so a
// link planted inside the root cannot lead its job files, printer data or settings elsewhere.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/base/types.h"
#include "platform/registry/internal/value_store.h"

namespace velq::plat::spool {

struct PrinterConfig {
  std::u16string name;        // as installed
  std::u16string driverName;  // the model name
  std::u16string driverDir;   // absolute native path, no trailing separator
  std::u16string driverPath;  // graphics DLL, a bare file name of driverDir
  std::u16string configFile;  // printer interface DLL, a bare file name (may be empty)
  std::u16string dataFile;    // a bare file name (may be empty)
  std::u16string port;
  std::string devmode;        // dmSize + dmDriverExtra bytes, or empty
  DWORD dsAction = 0;         // the last directory action set with SetPrinterW level 7
};

// Printer names: not empty, at most 220 characters, no "\" or "," and no control characters.
bool IsValidPrinterName(std::u16string_view name);
// The folder of all printers, and the folder a printer of that name has (whether or not it exists).
std::string PrintersFolder();
std::string PrinterFolder(std::u16string_view name);
store::ValueStore SettingsStore(const std::string& folder);
store::ValueStore DataStore(const std::string& folder);

// An installed printer: ERROR_SUCCESS with its folder and settings, else ERROR_INVALID_PRINTER_NAME
// (unknown or invalid name, a "\\server\name" connection) or the store's error.
DWORD FindPrinter(std::u16string_view name, std::string* folder, PrinterConfig* cfg);
DWORD LoadPrinterConfig(const std::string& folder, PrinterConfig* cfg);
std::vector<store::StoredValue> ConfigValues(const PrinterConfig& cfg);
// Every installed printer, sorted by name without regard to case.
DWORD ListPrinters(std::vector<PrinterConfig>* out);
// Whether a driver file can be used: a folder inside the spool root must be reached without a
// link below the root, and the file (when named) be a regular file in it, not a link. Folders
// outside the root are not judged.
bool DriverFileOk(const std::string& dir, const std::string& file);
// The next job id of the spool root (1 .. 0x7FFFFFFF, then 1 again); 0 on failure (last error set).
DWORD NextJobId();

// Wide-string conversions of stored strings: REG_SZ data with its terminator.
std::string WideBytes(std::u16string_view s);
std::u16string WideFromBytes(const std::string& data);

}  // namespace velq::plat::spool
