// Registry keys and values over the file-backed store.
#include <sys/stat.h>

#include <cstring>
#include <new>

#include "platform/base/internal/roots.h"
#include "platform/base/internal/text.h"
#include "platform/registry/internal/name_codec.h"
#include "platform/registry/internal/posix_io.h"
#include "platform/registry/internal/registry_key.h"
#include "platform/spooler/internal/printer_store.h"

namespace velq::plat::reg {

namespace {

using store::StoredValue;
using store::ValueStore;

// Keys are folders, and each value call runs on the store that belongs to its key's folder. A
// predefined or opened handle gives a hive and a path of names, which LocateKey turns into a
// location: a plain folder, a printer, or a printer's data kept by the spooler. OpenOrCreate
// stores that location with the granted rights in a handle-table object. Value calls then go
// through TargetOf, which checks the rights and selects the store before anything is read or
// written. The user-value functions bypass handles and rights, and reach the current user's keys
// by path.
constexpr size_t kMaxKeyPart = 255;
// Lies in the key's own folder, beside the folders of its subkeys.
constexpr const char* kValuesFile = ".values";

// The printers subtree, folded: System\CurrentControlSet\control\Print\Printers.
const std::u16string kPrintersPath[] = {u"system", u"currentcontrolset", u"control", u"print", u"printers"};
// Must equal the number of entries in kPrintersPath, since both loops below index the array up to
// it. Those entries must stay in folded form because they are compared with the output of
// FoldName.
constexpr size_t kPrintersDepth = 5;

std::string HiveFolder(Hive h) {
  return RegistryRoot() + (h == Hive::CurrentUser ? "/HKEY_CURRENT_USER" : "/HKEY_LOCAL_MACHINE");
}

bool IsPrintersSubtree(Hive hive, const std::vector<std::u16string>& parts) {
  // "Printers" itself is not part of the subtree. At least a sixth part is needed, which LocateKey
  // then reads as the printer name.
  if (hive != Hive::LocalMachine || parts.size() <= kPrintersDepth) return false;
  for (size_t i = 0; i < kPrintersDepth; ++i)
    if (store::FoldName(parts[i]) != kPrintersPath[i]) return false;
  return true;
}

// The keys on the way to the printers subtree always exist, as they do on the platform.
bool IsPrintersAncestor(Hive hive, const std::vector<std::u16string>& parts) {
  // An empty path passes too, as the loop has nothing to compare. "System\CurrentControlSet"
  // passes, "System\Other" does not.
  if (hive != Hive::LocalMachine || parts.size() > kPrintersDepth) return false;
  for (size_t i = 0; i < parts.size(); ++i)
    if (store::FoldName(parts[i]) != kPrintersPath[i]) return false;
  return true;
}

// Splits a "\"-separated key path; empty parts are skipped. False for a part that is too long.
bool SplitKeyPath(LPCWSTR sub, std::vector<std::u16string>* parts) {
  // Parts are appended, never cleared, so the caller's base path stays in front. A null subkey
  // adds nothing and names the base key itself.
  if (!sub) return true;
  std::u16string cur;
  for (const WCHAR* p = sub;; ++p) {
    if (*p == u'\\' || *p == 0) {
      // Leading, doubled and trailing separators produce empty parts, which are dropped: "A\\B\"
      // gives "A" and "B".
      if (!cur.empty()) {
        // 255 characters pass and 256 fail. Earlier parts have been appended by then, so the
        // caller must discard the list on false.
        if (cur.size() > kMaxKeyPart) return false;
        parts->push_back(cur);
      }
      cur.clear();
      if (*p == 0) break;
    } else {
      cur.push_back(*p);
    }
  }
  return true;
}

std::shared_ptr<RegistryKeyObject> FindKey(HKEY h) {
  return HandleTable::Instance().Find<RegistryKeyObject>(h, KindMask(HandleKind::RegistryKey));
}

// The hive and path of a key handle (predefined or opened).
LONG BaseOf(HKEY h, Hive* hive, std::vector<std::u16string>* parts, REGSAM* access) {
  // Predefined keys are constants outside the handle table, so they have to be recognised before
  // the lookup. They carry full access and an empty path.
  if (h == HKEY_CURRENT_USER || h == HKEY_LOCAL_MACHINE) {
    *hive = h == HKEY_CURRENT_USER ? Hive::CurrentUser : Hive::LocalMachine;
    parts->clear();
    *access = KEY_ALL_ACCESS;
    return ERROR_SUCCESS;
  }
  auto key = FindKey(h);
  if (!key) return static_cast<LONG>(ERROR_INVALID_HANDLE);
  *hive = key->hive;
  *parts = key->parts;
  *access = key->access;
  return ERROR_SUCCESS;
}

bool IsDirectory(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// MAXIMUM_ALLOWED replaces the whole mask with full access; any other mask is kept as it was asked
// for.
REGSAM Granted(REGSAM sam) { return (sam & MAXIMUM_ALLOWED) ? KEY_ALL_ACCESS : sam; }

LONG OpenOrCreate(HKEY hKey, LPCWSTR lpSubKey, REGSAM sam, bool create, PHKEY phkResult, LPDWORD disposition) {
  // After this check the result is cleared before anything else can fail, so an error leaves the
  // caller with a null key.
  if (!phkResult) return static_cast<LONG>(ERROR_INVALID_PARAMETER);
  *phkResult = nullptr;
  Hive hive = Hive::CurrentUser;
  std::vector<std::u16string> parts;
  REGSAM baseAccess = 0;
  LONG rc = BaseOf(hKey, &hive, &parts, &baseAccess);
  if (rc != ERROR_SUCCESS) return rc;
  // Taken before the subkey is appended, to tell later whether the call goes below the base key.
  const size_t baseDepth = parts.size();
  if (!SplitKeyPath(lpSubKey, &parts)) return static_cast<LONG>(ERROR_INVALID_PARAMETER);

  KeyLocation loc;
  DWORD found = LocateKey(hive, parts, &loc);
  bool existed = false;
  if (found == ERROR_SUCCESS) {
    // For a plain key, success from LocateKey only means that a folder name could be built. The
    // hive root and the ancestors of the printers subtree count as existing without a folder, a
    // printer location was already confirmed by the spooler, and any other key needs its folder on
    // disk.
    existed = loc.kind != KeyKind::Plain || parts.empty() || IsPrintersAncestor(hive, parts) || IsDirectory(loc.dir);
  } else if (found != ERROR_FILE_NOT_FOUND) {
    return static_cast<LONG>(found);
  }
  if (!existed) {
    if (!create) return static_cast<LONG>(ERROR_FILE_NOT_FOUND);
    // The spooler owns the printers subtree: the registry makes no keys there.
    if (found != ERROR_SUCCESS) return static_cast<LONG>(ERROR_ACCESS_DENIED);
    // The right is needed only below the base key. Opening the base itself again with an empty
    // subkey may make its missing folder without it.
    if (parts.size() > baseDepth && !(baseAccess & KEY_CREATE_SUB_KEY)) return static_cast<LONG>(ERROR_ACCESS_DENIED);
    // Mode 0700 limits the folders to their owner. The error is taken from errno straight away,
    // before another call can overwrite it.
    if (!MakeDirs(RegistryRoot(), 0700) || !MakeDirs(loc.dir, 0700))
      return static_cast<LONG>(store::Win32FromErrno(errno, ERROR_CANTWRITE));
  }

  // The object has its own copy of path and location, so the new key stays usable after the base
  // key is closed.
  auto obj = std::make_shared<RegistryKeyObject>();
  obj->hive = hive;
  obj->parts = std::move(parts);
  obj->access = Granted(sam);
  obj->location = loc;
  HANDLE h = HandleTable::Instance().Insert(HandleKind::RegistryKey, obj);
  if (!h) return static_cast<LONG>(ERROR_NOT_ENOUGH_MEMORY);
  *phkResult = static_cast<HKEY>(h);
  if (disposition) *disposition = existed ? REG_OPENED_EXISTING_KEY : REG_CREATED_NEW_KEY;
  return ERROR_SUCCESS;
}

// The store and rights of an opened key for a value call.
struct ValueTarget {
  // False for a printer's own key, which holds no values: queries and deletes then report not
  // found, and writes are denied.
  bool hasValues = false;
  // Lets RegSetValueExW make folders for plain keys only, as a printer's folder belongs to the
  // spooler.
  bool plain = false;
  // An empty placeholder until TargetOf fills it in; use it only when hasValues is true.
  ValueStore values{"", ""};
};

LONG TargetOf(HKEY h, REGSAM need, ValueTarget* t) {
  KeyLocation loc;
  REGSAM access = KEY_ALL_ACCESS;
  if (h == HKEY_CURRENT_USER || h == HKEY_LOCAL_MACHINE) {
    loc.kind = KeyKind::Plain;
    loc.dir = HiveFolder(h == HKEY_CURRENT_USER ? Hive::CurrentUser : Hive::LocalMachine);
  } else {
    auto key = FindKey(h);
    if (!key) return static_cast<LONG>(ERROR_INVALID_HANDLE);
    access = key->access;
    // The location found at opening is used again, so value calls do not look the printer up a
    // second time.
    loc = key->location;
  }
  // All the needed bits must be present. A key opened with KEY_READ (0x20019) lacks KEY_SET_VALUE
  // (0x2), so writes through it are denied.
  if ((access & need) != need) return static_cast<LONG>(ERROR_ACCESS_DENIED);
  t->hasValues = KeyValues(loc, &t->values);
  t->plain = loc.kind == KeyKind::Plain;
  return ERROR_SUCCESS;
}

// The default value is stored under the empty name, so null and "" reach the same value.
std::u16string ValueName(LPCWSTR name) { return name ? std::u16string(name, WideLength(name)) : std::u16string(); }

}  // namespace

// For paths outside the printers subtree this builds a folder name and succeeds without looking at
// the disk, so callers must check existence themselves. Inside the subtree the printer has to be
// known to the spooler.
DWORD LocateKey(Hive hive, const std::vector<std::u16string>& parts, KeyLocation* out) {
  if (IsPrintersSubtree(hive, parts)) {
    // The key name stands for the printer name with every "\" written as ",".
    std::u16string printer = parts[kPrintersDepth];
    for (auto& c : printer)
      if (c == u',') c = u'\\';
    std::string folder;
    spool::PrinterConfig cfg;
    if (spool::FindPrinter(printer, &folder, &cfg) != ERROR_SUCCESS) return ERROR_FILE_NOT_FOUND;
    // Six parts name the printer and seven, ending in "PrinterDriverData", name its data. Anything
    // else below a printer is reported as not found.
    if (parts.size() == kPrintersDepth + 1) {
      *out = KeyLocation{KeyKind::PrinterKey, folder};
      return ERROR_SUCCESS;
    }
    if (parts.size() == kPrintersDepth + 2 && store::FoldName(parts[kPrintersDepth + 1]) == u"printerdriverdata") {
      *out = KeyLocation{KeyKind::PrinterData, folder};
      return ERROR_SUCCESS;
    }
    return ERROR_FILE_NOT_FOUND;
  }
  std::string dir = HiveFolder(hive);
  // Each part is encoded on its own, so the slashes added here are the ones that separate key
  // levels.
  for (const auto& p : parts) dir += "/" + store::EncodeNameComponent(p);
  *out = KeyLocation{KeyKind::Plain, dir};
  return ERROR_SUCCESS;
}

// On false the output store is left untouched.
bool KeyValues(const KeyLocation& loc, store::ValueStore* out) {
  switch (loc.kind) {
    case KeyKind::Plain: *out = ValueStore(loc.dir, kValuesFile); return true;
    case KeyKind::PrinterData: *out = spool::DataStore(loc.dir); return true;
    case KeyKind::PrinterKey: return false;
  }
  return false;
}

namespace {
// The path is copied because a string_view need not end in NUL, where SplitKeyPath stops.
// LocateKey cannot fail here, as the printers subtree exists only in the machine hive. Neither
// result is passed on, so each part of the path must keep within kMaxKeyPart.
KeyLocation UserKey(std::u16string_view path) {
  std::vector<std::u16string> parts;
  std::u16string p(path);
  SplitKeyPath(p.c_str(), &parts);
  KeyLocation loc;
  LocateKey(Hive::CurrentUser, parts, &loc);
  return loc;
}
}  // namespace

DWORD ReadUserValue(std::u16string_view path, std::u16string_view name, store::StoredValue* out) {
  DWORD rc = ValueStore(UserKey(path).dir, kValuesFile).Get(name, out);
  // A key whose folder is missing and a key without the value look alike to the caller.
  return rc == ERROR_PATH_NOT_FOUND ? ERROR_FILE_NOT_FOUND : rc;
}

DWORD LoadUserValues(std::u16string_view path, std::vector<store::StoredValue>* out) {
  DWORD rc = ValueStore(UserKey(path).dir, kValuesFile).Load(out);
  // A key that was never written is an empty list and not an error, so callers can list it without
  // a check.
  if (rc == ERROR_PATH_NOT_FOUND) {
    out->clear();
    return ERROR_SUCCESS;
  }
  return rc;
}

DWORD UpdateUserValues(std::u16string_view path, const std::function<DWORD(std::vector<store::StoredValue>&)>& edit) {
  KeyLocation loc = UserKey(path);
  // Unlike the two readers above, this makes the key's folder, so that a first write has a place
  // to go.
  if (!MakeDirs(RegistryRoot(), 0700) || !MakeDirs(loc.dir, 0700)) return store::Win32FromErrno(errno, ERROR_CANTWRITE);
  return ValueStore(loc.dir, kValuesFile).Update(edit);
}

}  // namespace velq::plat::reg

using namespace velq::plat;
using namespace velq::plat::reg;

// The class, options and security attributes are ignored, so a key asked for as volatile is stored
// like any other.
PLATFORM_API LONG RegCreateKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD, LPWSTR, DWORD, REGSAM samDesired,
                                  LPSECURITY_ATTRIBUTES, PHKEY phkResult, LPDWORD lpdwDisposition) {
  try {
    return OpenOrCreate(hKey, lpSubKey, samDesired, true, phkResult, lpdwDisposition);
  } catch (...) {
    return static_cast<LONG>(ERROR_NOT_ENOUGH_MEMORY);
  }
}

PLATFORM_API LONG RegCreateKeyW(HKEY hKey, LPCWSTR lpSubKey, PHKEY phkResult) {
  return RegCreateKeyExW(hKey, lpSubKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, phkResult, nullptr);
}

PLATFORM_API LONG RegOpenKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD, REGSAM samDesired, PHKEY phkResult) {
  try {
    return OpenOrCreate(hKey, lpSubKey, samDesired, false, phkResult, nullptr);
  } catch (...) {
    return static_cast<LONG>(ERROR_NOT_ENOUGH_MEMORY);
  }
}

PLATFORM_API LONG RegOpenKeyW(HKEY hKey, LPCWSTR lpSubKey, PHKEY phkResult) {
  return RegOpenKeyExW(hKey, lpSubKey, 0, KEY_ALL_ACCESS, phkResult);
}

PLATFORM_API LONG RegQueryValueExW(HKEY hKey, LPCWSTR lpValueName, LPDWORD, LPDWORD lpType, LPBYTE lpData,
                                   LPDWORD lpcbData) {
  try {
    // Without a size there is no way to know how much the buffer can take.
    if (lpData && !lpcbData) return static_cast<LONG>(ERROR_INVALID_PARAMETER);
    ValueTarget t;
    LONG rc = TargetOf(hKey, KEY_QUERY_VALUE, &t);
    if (rc != ERROR_SUCCESS) return rc;
    if (!t.hasValues) return static_cast<LONG>(ERROR_FILE_NOT_FOUND);
    store::StoredValue v;
    DWORD got = t.values.Get(ValueName(lpValueName), &v);
    if (got == ERROR_PATH_NOT_FOUND) got = ERROR_FILE_NOT_FOUND;
    if (got != ERROR_SUCCESS) return static_cast<LONG>(got);
    const auto size = static_cast<DWORD>(v.data.size());
    // Set before the size check, so the caller learns the type even when the buffer is too small.
    if (lpType) *lpType = v.type;
    // With both data and size null, the call still tells whether the value exists and gives its
    // type.
    if (!lpData) {
      if (lpcbData) *lpcbData = size;
      return ERROR_SUCCESS;
    }
    // A 10-byte value with a 4-byte buffer sets the size to 10 and copies nothing, so the caller
    // can retry with enough room.
    if (*lpcbData < size) {
      *lpcbData = size;
      return static_cast<LONG>(ERROR_MORE_DATA);
    }
    if (size) std::memcpy(lpData, v.data.data(), size);
    *lpcbData = size;
    return ERROR_SUCCESS;
  } catch (...) {
    return static_cast<LONG>(ERROR_NOT_ENOUGH_MEMORY);
  }
}

PLATFORM_API LONG RegSetValueExW(HKEY hKey, LPCWSTR lpValueName, DWORD, DWORD dwType, const BYTE* lpData,
                                 DWORD cbData) {
  try {
    // Null data with a zero size is allowed and stores an empty value.
    if (!lpData && cbData) return static_cast<LONG>(ERROR_INVALID_PARAMETER);
    ValueTarget t;
    LONG rc = TargetOf(hKey, KEY_SET_VALUE, &t);
    if (rc != ERROR_SUCCESS) return rc;
    if (!t.hasValues) return static_cast<LONG>(ERROR_ACCESS_DENIED);
    // A hive's own folder is made on its first value.
    if (t.plain && (!MakeDirs(RegistryRoot(), 0700) || !MakeDirs(t.values.dir(), 0700)))
      return static_cast<LONG>(store::Win32FromErrno(errno, ERROR_CANTWRITE));
    DWORD w = t.values.Set(ValueName(lpValueName), dwType, lpData, cbData);
    return static_cast<LONG>(w == ERROR_PATH_NOT_FOUND ? ERROR_FILE_NOT_FOUND : w);
  } catch (...) {
    return static_cast<LONG>(ERROR_NOT_ENOUGH_MEMORY);
  }
}

PLATFORM_API LONG RegDeleteValueW(HKEY hKey, LPCWSTR lpValueName) {
  try {
    ValueTarget t;
    // Deleting needs the same right as writing.
    LONG rc = TargetOf(hKey, KEY_SET_VALUE, &t);
    if (rc != ERROR_SUCCESS) return rc;
    if (!t.hasValues) return static_cast<LONG>(ERROR_FILE_NOT_FOUND);
    // No folder is made here, so a key that never had one reports the value as not found.
    DWORD w = t.values.Remove(ValueName(lpValueName));
    return static_cast<LONG>(w == ERROR_PATH_NOT_FOUND ? ERROR_FILE_NOT_FOUND : w);
  } catch (...) {
    return static_cast<LONG>(ERROR_NOT_ENOUGH_MEMORY);
  }
}

PLATFORM_API LONG RegCloseKey(HKEY hKey) {
  // Predefined keys are not in the handle table, so closing them does nothing and they stay
  // usable.
  if (hKey == HKEY_CURRENT_USER || hKey == HKEY_LOCAL_MACHINE) return ERROR_SUCCESS;
  try {
    // Only the table's reference is dropped. A call that already holds the object through its
    // shared pointer can finish, while closing the same handle again reports it as invalid.
    auto obj = HandleTable::Instance().Remove(hKey, KindMask(HandleKind::RegistryKey));
    return obj ? static_cast<LONG>(ERROR_SUCCESS) : static_cast<LONG>(ERROR_INVALID_HANDLE);
  } catch (...) {
    return static_cast<LONG>(ERROR_NOT_ENOUGH_MEMORY);
  }
}
