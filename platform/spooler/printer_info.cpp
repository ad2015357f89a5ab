// Printer and driver information records: GetPrinterW, SetPrinterW, EnumPrintersW,
// GetPrinterDriverW and GetPrinterDriverDirectoryW.
#include <unistd.h>

#include <cstring>

#include "platform/base/internal/roots.h"
#include "platform/base/internal/text.h"
#include "platform/registry/internal/name_codec.h"
#include "platform/registry/internal/posix_io.h"
#include "platform/registry/registry.h"
#include "platform/spooler/internal/printer_handle.h"
#include "platform/spooler/spooler.h"

namespace velq::plat::spool {

namespace {

// Answers queries about printers and their driver by laying out records in the caller's buffer,
// and stores the one setting SetPrinterW accepts. A query loads the printer's configuration from
// its folder, or lists all printers, then runs the same filling code twice through a Packer: once
// without a buffer to learn the size, once to write. The size goes to *pcbNeeded before the buffer
// is checked, so callers can ask first and call again. GetPrinterDriverDirectoryW returns a bare
// path and needs no Packer.
constexpr char16_t kEnvironment[] = u"Windows NT x86";

// Lays records out in a caller's buffer: fixed records first, then their strings and blocks.
// Run once without a buffer to measure, then again to write.
class Packer {
 public:
  // Variable data starts behind the fixed records, rounded up to 8: 20 bytes of records put the
  // first string at offset 24.
  Packer(LPBYTE base, size_t fixedBytes) : base_(base), pos_(Align(fixedBytes, 8)) {}

  // Returns null while measuring but moves pos_ exactly as when writing, which keeps the two
  // passes in step. Three characters at offset 24 take (3 + 1) * 2 = 8 bytes and leave pos_ at 32.
  // An empty string still takes 2 bytes for its terminator.
  LPWSTR String(std::u16string_view s) {
    pos_ = Align(pos_, 2);
    LPWSTR at = base_ ? reinterpret_cast<LPWSTR>(base_ + pos_) : nullptr;
    if (at) {
      if (!s.empty()) std::memcpy(at, s.data(), s.size() * 2);
      at[s.size()] = 0;
    }
    pos_ += (s.size() + 1) * 2;
    return at;
  }
  // Blocks start at a multiple of 8 from the base, as they are handed out as structures; after a
  // string ending at 30 the block begins at 32.
  void* Block(const std::string& bytes) {
    pos_ = Align(pos_, 8);
    void* at = base_ ? base_ + pos_ : nullptr;
    if (at) std::memcpy(at, bytes.data(), bytes.size());
    pos_ += bytes.size();
    return at;
  }
  size_t size() const { return pos_; }

 private:
  // Rounds v up to a multiple of a: for 27 and 8, (27 + 7) / 8 * 8 = 32. A value already on a
  // multiple stays.
  static size_t Align(size_t v, size_t a) { return (v + a - 1) / a * a; }
  LPBYTE base_;
  size_t pos_;
};

// Zero marks a level without a record. GetPrinterW relies on it to refuse the level before
// packing; EnumPrintersW keeps its own, shorter list.
size_t RecordSize(DWORD level) {
  switch (level) {
    case 1: return sizeof(PRINTER_INFO_1W);
    case 2: return sizeof(PRINTER_INFO_2W);
    case 4: return sizeof(PRINTER_INFO_4W);
    case 7: return sizeof(PRINTER_INFO_7W);
    default: return 0;
  }
}

// Fills record number i of the level's array at base (nothing when base is NULL).
void FillRecord(const PrinterConfig& c, DWORD level, LPBYTE base, size_t i, Packer& pk) {
  // Each case makes the same Packer calls with or without a base; a call made in one pass only
  // would make the measured size wrong. Records are built zeroed in a local and copied as bytes,
  // so base need not be aligned for the structure.
  switch (level) {
    case 1: {
      PRINTER_INFO_1W r{};
      r.Flags = PRINTER_ENUM_ICON8;
      // Name and driver joined by commas with an empty third part: "Office" and "Laser" give
      // "Office,Laser,".
      r.pDescription = pk.String(c.name + u"," + c.driverName + u",");
      r.pName = pk.String(c.name);
      r.pComment = pk.String(u"");
      if (base) std::memcpy(base + i * sizeof r, &r, sizeof r);
      break;
    }
    case 2: {
      PRINTER_INFO_2W r{};
      r.pServerName = nullptr;
      r.pPrinterName = pk.String(c.name);
      r.pShareName = pk.String(u"");
      r.pPortName = pk.String(c.port);
      r.pDriverName = pk.String(c.driverName);
      r.pComment = pk.String(u"");
      r.pLocation = pk.String(u"");
      // Without a stored devmode the pointer is null, unlike the text fields, which point to an
      // empty string.
      r.pDevMode = c.devmode.empty() ? nullptr : static_cast<LPDEVMODEW>(pk.Block(c.devmode));
      r.pSepFile = pk.String(u"");
      r.pPrintProcessor = pk.String(u"WinPrint");
      r.pDatatype = pk.String(u"RAW");
      r.pParameters = pk.String(u"");
      r.Attributes = PRINTER_ATTRIBUTE_LOCAL;
      r.Priority = 1;
      if (base) std::memcpy(base + i * sizeof r, &r, sizeof r);
      break;
    }
    case 4: {
      PRINTER_INFO_4W r{};
      r.pPrinterName = pk.String(c.name);
      r.pServerName = nullptr;
      r.Attributes = PRINTER_ATTRIBUTE_LOCAL;
      if (base) std::memcpy(base + i * sizeof r, &r, sizeof r);
      break;
    }
    case 7: {
      PRINTER_INFO_7W r{};
      r.pszObjectGUID = nullptr;
      r.dwAction = c.dsAction;
      if (base) std::memcpy(base + i * sizeof r, &r, sizeof r);
      break;
    }
    default: break;
  }
}

// Measures and, when it fits, writes the records of the printers.
BOOL PackRecords(const std::vector<PrinterConfig>& list, DWORD level, LPBYTE buf, DWORD cbBuf, LPDWORD pcbNeeded) {
  const size_t fixed = RecordSize(level) * list.size();
  Packer measure(nullptr, fixed);
  for (size_t i = 0; i < list.size(); ++i) FillRecord(list[i], level, nullptr, i, measure);
  // The size is reported in a DWORD, so a larger total is refused before the cast below could cut
  // it.
  if (measure.size() > 0xFFFFFFFFu) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
  *pcbNeeded = static_cast<DWORD>(measure.size());
  // Happens only for an empty list, as any record makes the size positive.
  if (measure.size() == 0) return TRUE;  // nothing to write, no buffer needed
  if (cbBuf < measure.size()) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  if (!buf) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // The second pass needs the same list and the same fixed size as the first. Packer has no limit
  // of its own, so the check of cbBuf against the measured size is what keeps the writes inside
  // the buffer.
  Packer write(buf, fixed);
  for (size_t i = 0; i < list.size(); ++i) FillRecord(list[i], level, buf, i, write);
  return TRUE;
}

// Reads the configuration from the folder on every call, so changes made since the printer was
// opened are seen. On false the last error is set, and *obj may be filled all the same.
bool HandleConfig(HANDLE h, std::shared_ptr<PrinterObject>* obj, PrinterConfig* cfg) {
  *obj = LookupPrinter(h);
  if (!*obj) return false;
  if (LoadPrinterConfig((*obj)->folder, cfg) != ERROR_SUCCESS) {
    SetLastError(ERROR_INVALID_PRINTER_NAME);  // removed since it was opened
    return false;
  }
  return true;
}

std::u16string Wide(LPCWSTR s) { return s ? std::u16string(s, WideLength(s)) : std::u16string(); }

// An unset file stays empty rather than becoming the bare folder with a slash.
std::u16string DriverFile(const PrinterConfig& c, const std::u16string& file) {
  return file.empty() ? std::u16string() : c.driverDir + u"/" + file;
}

}  // namespace

}  // namespace velq::plat::spool

using namespace velq::plat;
using namespace velq::plat::spool;

PLATFORM_API BOOL GetPrinterW(HANDLE hPrinter, DWORD Level, LPBYTE pPrinter, DWORD cbBuf, LPDWORD pcbNeeded) {
  try {
    if (!pcbNeeded) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    std::shared_ptr<PrinterObject> obj;
    PrinterConfig cfg;
    if (!HandleConfig(hPrinter, &obj, &cfg)) return FALSE;
    if (RecordSize(Level) == 0) {
      SetLastError(ERROR_INVALID_LEVEL);
      return FALSE;
    }
    // A list of one record, so a size is always reported and a buffer is always needed.
    return PackRecords({cfg}, Level, pPrinter, cbBuf, pcbNeeded);
  } catch (...) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
}

PLATFORM_API BOOL SetPrinterW(HANDLE hPrinter, DWORD Level, LPBYTE pPrinter, DWORD Command) {
  try {
    std::shared_ptr<PrinterObject> obj;
    PrinterConfig cfg;
    if (!HandleConfig(hPrinter, &obj, &cfg)) return FALSE;
    // The other levels can be read but not set.
    if (Level != 7) {
      SetLastError(ERROR_INVALID_LEVEL);
      return FALSE;
    }
    if (!(obj->access & PRINTER_ACCESS_ADMINISTER)) {
      SetLastError(ERROR_ACCESS_DENIED);
      return FALSE;
    }
    if (!pPrinter || Command != 0) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    PRINTER_INFO_7W info;
    // Copied because the caller's bytes may not be aligned for the structure. Only dwAction is
    // used; the GUID pointer is ignored.
    std::memcpy(&info, pPrinter, sizeof info);
    DWORD rc = SettingsStore(obj->folder).Set(u"DsAction", REG_DWORD, &info.dwAction, sizeof info.dwAction);
    if (rc != ERROR_SUCCESS) {
      SetLastError(rc);
      return FALSE;
    }
    return TRUE;
  } catch (...) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
}

PLATFORM_API BOOL EnumPrintersW(DWORD Flags, LPWSTR Name, DWORD Level, LPBYTE pPrinterEnum, DWORD cbBuf,
                                LPDWORD pcbNeeded, LPDWORD pcReturned) {
  try {
    if (!pcbNeeded || !pcReturned) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    *pcReturned = 0;
    // Only this machine's printers are listed, so a server name is refused while null or empty
    // passes.
    if (Name && Name[0]) {
      SetLastError(ERROR_INVALID_NAME);
      return FALSE;
    }
    // Level 7 has a record size but is open to GetPrinterW only.
    if (Level != 1 && Level != 2 && Level != 4) {
      SetLastError(ERROR_INVALID_LEVEL);
      return FALSE;
    }
    std::vector<PrinterConfig> list;
    // Without PRINTER_ENUM_LOCAL the list stays empty, and the call succeeds with no printers and
    // a needed size of 0.
    if (Flags & PRINTER_ENUM_LOCAL) {
      DWORD rc = ListPrinters(&list);
      if (rc != ERROR_SUCCESS) {
        SetLastError(rc);
        return FALSE;
      }
    }
    // The list is read anew on each call, so a printer added after the size was asked for can make
    // the buffer too small again. On failure *pcReturned stays 0.
    if (!PackRecords(list, Level, pPrinterEnum, cbBuf, pcbNeeded)) return FALSE;
    *pcReturned = static_cast<DWORD>(list.size());
    return TRUE;
  } catch (...) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
}

PLATFORM_API BOOL GetPrinterDriverW(HANDLE hPrinter, LPWSTR pEnvironment, DWORD Level, LPBYTE pDriverInfo, DWORD cbBuf,
                                    LPDWORD pcbNeeded) {
  try {
    if (!pcbNeeded) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    std::shared_ptr<PrinterObject> obj;
    PrinterConfig c;
    if (!HandleConfig(hPrinter, &obj, &c)) return FALSE;
    // A null environment means the one supported here.
    if (pEnvironment && !store::NamesEqual(Wide(pEnvironment), kEnvironment)) {
      SetLastError(ERROR_INVALID_ENVIRONMENT);
      return FALSE;
    }
    if (Level != 1 && Level != 2) {
      SetLastError(ERROR_INVALID_LEVEL);
      return FALSE;
    }
    // The driver's files as they are now: inside the spool root, none reached through a link.
    if (Level == 2) {
      const std::string dir = ToUtf8(c.driverDir);
      // Level 1 reports no paths and skips this check. At level 2 it runs even when the caller
      // only asks for the size; unset files are passed over and reported as empty strings.
      for (const std::u16string* f : {&c.driverPath, &c.dataFile, &c.configFile})
        if (!f->empty() && !DriverFileOk(dir, ToUtf8(*f))) {
          SetLastError(ERROR_ACCESS_DENIED);
          return FALSE;
        }
    }
    const size_t fixed = Level == 1 ? sizeof(DRIVER_INFO_1W) : sizeof(DRIVER_INFO_2W);
    // One filler for both passes, so measuring and writing cannot drift apart. It follows the same
    // rule as FillRecord: the Packer calls do not depend on base.
    auto fill = [&](LPBYTE base, Packer& pk) {
      if (Level == 1) {
        DRIVER_INFO_1W r{};
        r.pName = pk.String(c.driverName);
        if (base) std::memcpy(base, &r, sizeof r);
        return;
      }
      DRIVER_INFO_2W r{};
      r.cVersion = 3;
      r.pName = pk.String(c.driverName);
      r.pEnvironment = pk.String(kEnvironment);
      r.pDriverPath = pk.String(DriverFile(c, c.driverPath));
      r.pDataFile = pk.String(DriverFile(c, c.dataFile));
      r.pConfigFile = pk.String(DriverFile(c, c.configFile));
      if (base) std::memcpy(base, &r, sizeof r);
    };
    Packer measure(nullptr, fixed);
    fill(nullptr, measure);
    *pcbNeeded = static_cast<DWORD>(measure.size());
    // There is always one record, so a cbBuf of 0 ends here with the needed size already reported.
    if (cbBuf < measure.size()) {
      SetLastError(ERROR_INSUFFICIENT_BUFFER);
      return FALSE;
    }
    if (!pDriverInfo) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    Packer write(pDriverInfo, fixed);
    fill(pDriverInfo, write);
    return TRUE;
  } catch (...) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
}

PLATFORM_API BOOL GetPrinterDriverDirectoryW(LPWSTR pName, LPWSTR pEnvironment, DWORD Level, LPBYTE pDriverDirectory,
                                             DWORD cbBuf, LPDWORD pcbNeeded) {
  try {
    if (!pcbNeeded) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    if (pName && pName[0]) {
      SetLastError(ERROR_INVALID_NAME);
      return FALSE;
    }
    if (pEnvironment && !store::NamesEqual(Wide(pEnvironment), kEnvironment)) {
      SetLastError(ERROR_INVALID_ENVIRONMENT);
      return FALSE;
    }
    if (Level != 1) {
      SetLastError(ERROR_INVALID_LEVEL);
      return FALSE;
    }
    const std::string dir = SpoolRoot() + "/drivers";
    const int dirFd = store::OpenDirBelow(SpoolRoot(), dir, true);  // a real folder, not a link
    if (dirFd < 0) {
      SetLastError(store::Win32FromErrno(errno, ERROR_PATH_NOT_FOUND));
      return FALSE;
    }
    // The descriptor served only to check the folder; the caller gets its path.
    close(dirFd);
    const std::u16string w = FromUtf8(dir);
    *pcbNeeded = static_cast<DWORD>((w.size() + 1) * 2);
    // The buffer takes the string itself with its terminator, no record: a path of 18 characters
    // needs (18 + 1) * 2 = 38 bytes.
    if (cbBuf < *pcbNeeded) {
      SetLastError(ERROR_INSUFFICIENT_BUFFER);
      return FALSE;
    }
    if (!pDriverDirectory) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    std::memcpy(pDriverDirectory, w.c_str(), *pcbNeeded);
    return TRUE;
  } catch (...) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
}
