/*
 * Maps printers to folders below the spool root and converts between their stored values and
 * PrinterConfig. FindPrinter goes from a name to its folder and settings, while ListPrinters goes
 * from the folders back to the names; both read through LoadPrinterConfig and reject a folder that
 * does not fit its stored name. Strings are stored as NUL-terminated UTF-16 bytes, so WideBytes
 * and WideFromBytes must stay a matching pair. Job ids come from a counter file in the same root.
 */
#include "platform/spooler/internal/printer_store.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "platform/base/devmode.h"
#include "platform/base/errors.h"
#include "platform/base/internal/roots.h"
#include "platform/registry/internal/name_codec.h"
#include "platform/registry/internal/posix_io.h"
#include "platform/registry/registry.h"

namespace velq::plat::spool {

namespace {

constexpr size_t kMaxPrinterName = 220;

// A missing value and one that is not REG_SZ both come back as an empty string, so callers cannot
// tell them apart.
std::u16string StringOf(const std::vector<store::StoredValue>& values, std::u16string_view name) {
  for (const auto& v : values)
    if (store::NamesEqual(v.name, name) && (v.type == REG_SZ)) return WideFromBytes(v.data);
  return std::u16string();
}

// A stored DEVMODE is handed out only when it is exactly as long as its own size fields say.
bool DevmodeSizeOk(const std::string& dm) {
  // dmSize and dmDriverExtra both lie before dmFields, so this length is enough for the two copies
  // below.
  if (dm.size() < offsetof(DEVMODEW, dmFields)) return false;
  WORD size = 0, extra = 0;
  std::memcpy(&size, dm.data() + offsetof(DEVMODEW, dmSize), 2);
  std::memcpy(&extra, dm.data() + offsetof(DEVMODEW, dmDriverExtra), 2);
  // A dmSize of 220 with a dmDriverExtra of 100 needs exactly 320 bytes; 319 or 321 is refused.
  return size >= offsetof(DEVMODEW, dmFields) && static_cast<size_t>(size) + extra == dm.size();
}

}  // namespace

// Refusing the backslash is what keeps "\\server\printer" names out of FindPrinter. The length
// limit counts UTF-16 units, not characters.
bool IsValidPrinterName(std::u16string_view name) {
  if (name.empty() || name.size() > kMaxPrinterName) return false;
  for (char16_t c : name)
    if (c < 0x20 || c == u'\\' || c == u',') return false;
  return true;
}

std::string PrintersFolder() { return SpoolRoot() + "/printers"; }

std::string PrinterFolder(std::u16string_view name) {
  return PrintersFolder() + "/" + store::EncodeNameComponent(name);
}

store::ValueStore SettingsStore(const std::string& folder) { return store::ValueStore(folder, "printer", SpoolRoot()); }
store::ValueStore DataStore(const std::string& folder) { return store::ValueStore(folder, "data", SpoolRoot()); }

std::string WideBytes(std::u16string_view s) {
  std::string out(reinterpret_cast<const char*>(s.data()), s.size() * 2);
  out.append(2, '\0');
  return out;
}

// Cuts at the first NUL, which drops the terminator WideBytes added. Data without a terminator is
// taken whole, and an odd last byte is ignored: 5 bytes give at most 2 units.
std::u16string WideFromBytes(const std::string& data) {
  std::u16string s(data.size() / 2, u'\0');
  if (!s.empty()) std::memcpy(s.data(), data.data(), s.size() * 2);
  size_t nul = s.find(u'\0');
  if (nul != std::u16string::npos) s.resize(nul);
  return s;
}

// Fills a local config and moves it out at the end, so *cfg is unchanged on failure.
DWORD LoadPrinterConfig(const std::string& folder, PrinterConfig* cfg) {
  std::vector<store::StoredValue> values;
  DWORD rc = SettingsStore(folder).Load(&values);
  if (rc != ERROR_SUCCESS) return rc;
  PrinterConfig c;
  c.name = StringOf(values, u"Name");
  // The name is the one required setting; the other strings may be missing and stay empty.
  if (c.name.empty()) return ERROR_INVALID_PRINTER_NAME;
  c.driverName = StringOf(values, u"DriverName");
  c.driverDir = StringOf(values, u"DriverDirectory");
  c.driverPath = StringOf(values, u"DriverPath");
  c.configFile = StringOf(values, u"ConfigFile");
  c.dataFile = StringOf(values, u"DataFile");
  c.port = StringOf(values, u"Port");
  for (const auto& v : values) {
    // A DEVMODE of the wrong type or length is skipped rather than failing the load, so the
    // printer simply has no default one.
    if (store::NamesEqual(v.name, u"DevMode") && v.type == REG_BINARY && DevmodeSizeOk(v.data)) c.devmode = v.data;
    if (store::NamesEqual(v.name, u"DsAction") && v.type == REG_DWORD && v.data.size() == 4)
      std::memcpy(&c.dsAction, v.data.data(), 4);
  }
  *cfg = std::move(c);
  return ERROR_SUCCESS;
}

std::vector<store::StoredValue> ConfigValues(const PrinterConfig& cfg) {
  std::vector<store::StoredValue> v = {
      {u"Name", REG_SZ, WideBytes(cfg.name)},
      {u"DriverName", REG_SZ, WideBytes(cfg.driverName)},
      {u"DriverDirectory", REG_SZ, WideBytes(cfg.driverDir)},
      {u"DriverPath", REG_SZ, WideBytes(cfg.driverPath)},
      {u"ConfigFile", REG_SZ, WideBytes(cfg.configFile)},
      {u"DataFile", REG_SZ, WideBytes(cfg.dataFile)},
      {u"Port", REG_SZ, WideBytes(cfg.port)},
  };
  // No DEVMODE is stored as no value at all, which loads back as an empty devmode.
  if (!cfg.devmode.empty()) v.push_back({u"DevMode", REG_BINARY, cfg.devmode});
  std::string action(4, '\0');
  std::memcpy(action.data(), &cfg.dsAction, 4);
  v.push_back({u"DsAction", REG_DWORD, action});
  return v;
}

// Every failure, an unreadable store included, is reported as ERROR_INVALID_PRINTER_NAME. The
// outputs are set only on success.
DWORD FindPrinter(std::u16string_view name, std::string* folder, PrinterConfig* cfg) {
  if (!IsValidPrinterName(name)) return ERROR_INVALID_PRINTER_NAME;
  std::string f = PrinterFolder(name);
  PrinterConfig c;
  if (LoadPrinterConfig(f, &c) != ERROR_SUCCESS) return ERROR_INVALID_PRINTER_NAME;
  // A long name shares its folder's hashed name only with itself; check the stored name anyway.
  if (!store::NamesEqual(c.name, name)) return ERROR_INVALID_PRINTER_NAME;
  *folder = std::move(f);
  *cfg = std::move(c);
  return ERROR_SUCCESS;
}

DWORD ListPrinters(std::vector<PrinterConfig>* out) {
  out->clear();
  const std::string root = PrintersFolder();
  const int rootFd = store::OpenDirBelow(SpoolRoot(), root, false);
  // The printers folder may not exist yet; that is an empty list, not an error.
  if (rootFd < 0) return errno == ENOENT ? ERROR_SUCCESS : store::Win32FromErrno(errno, ERROR_CANTREAD);
  // Opens "." relative to rootFd instead of using the path again, so the directory listed is the
  // one OpenDirBelow reached.
  const int listFd = openat(rootFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  close(rootFd);
  DIR* d = listFd < 0 ? nullptr : fdopendir(listFd);
  if (!d) {
    const int e = errno;
    // fdopendir owns listFd only when it succeeds; after that closedir releases it.
    if (listFd >= 0) close(listFd);
    return store::Win32FromErrno(e, ERROR_CANTREAD);
  }
  std::vector<std::string> names;
  while (struct dirent* e = readdir(d)) {
    if (e->d_name[0] == '.') continue;
    names.emplace_back(e->d_name);
  }
  closedir(d);
  for (const auto& n : names) {
    PrinterConfig c;
    const std::string folder = root + "/" + n;
    // Only folders whose name is their printer's own encoding count.
    if (LoadPrinterConfig(folder, &c) == ERROR_SUCCESS && PrinterFolder(c.name) == folder) out->push_back(std::move(c));
  }
  // readdir gives no useful order, so sorting by folded name makes the result independent of the
  // file system and of case.
  std::sort(out->begin(), out->end(), [](const PrinterConfig& a, const PrinterConfig& b) {
    return store::FoldName(a.name) < store::FoldName(b.name);
  });
  return ERROR_SUCCESS;
}

// Compares dir with the spool root both as configured and with symlinks resolved, since a caller
// may hold either spelling. The '/' test stops "/a/spool2" from counting as below "/a/spool".
bool DriverFileOk(const std::string& dir, const std::string& file) {
  const std::string root = SpoolRoot();
  char resolved[PATH_MAX];
  const std::string real = realpath(root.c_str(), resolved) ? std::string(resolved) : root;
  const std::string* below = nullptr;
  for (const std::string* r : {&root, &real})
    if (dir == *r || (dir.size() > r->size() && dir.compare(0, r->size(), *r) == 0 && dir[r->size()] == '/')) below = r;
  if (!below) return true;  // outside the spool root: the installer's own folder
  const int dirFd = store::OpenDirBelow(*below, dir, false);
  if (dirFd < 0) return false;
  struct stat st;
  // An empty file name asks only about the folder. A symlink fails S_ISREG because it is not
  // followed.
  const bool ok = file.empty() || (fstatat(dirFd, file.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode));
  close(dirFd);
  return ok;
}

// Returns 0 only on failure, with the last error set, so valid ids run from 1 to 0x7FFFFFFF.
DWORD NextJobId() {
  const std::string root = SpoolRoot();
  if (!MakeDirs(root, 0700)) {
    SetLastError(store::Win32FromErrno(errno, ERROR_CANTWRITE));
    return 0;
  }
  DWORD id = 0;
  DWORD rc = store::AtomicUpdateFile(root, ".jobid", [&](const std::string* current, std::string* next, DWORD*) {
    unsigned long last = current ? std::strtoul(current->c_str(), nullptr, 10) : 0;
    // A missing or non-numeric file counts as 0 and gives 1; 41 gives 42; 0x7FFFFFFF or more
    // starts again at 1.
    id = (last >= 0x7FFFFFFFul) ? 1u : static_cast<DWORD>(last + 1);
    *next = std::to_string(id) + "\n";
    return store::UpdateResult::Write;
  }, root);
  // The callback sets id before the update has finished, so rc must be checked or an id that was
  // not stored could be handed out.
  if (rc != ERROR_SUCCESS) {
    SetLastError(rc);
    return 0;
  }
  return id;
}

}  // namespace velq::plat::spool
