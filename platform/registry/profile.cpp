// Profile values: win.ini (with its "Intl" section kept in the registry) and private ini files.
#include <cstring>

#include "platform/base/internal/roots.h"
#include "platform/base/internal/text.h"
#include "platform/registry/internal/ini_text.h"
#include "platform/registry/internal/name_codec.h"
#include "platform/registry/internal/posix_io.h"
#include "platform/registry/internal/registry_key.h"

namespace {

using velq::plat::ini::IniText;
using velq::plat::store::StoredValue;

// Each profile request goes to one of two places: the "Intl" section of win.ini is answered from
// per-user registry values, and everything else from ini text. Strings are read through GetString
// and integers through GetValue; both load and parse the file again on every call, so this code
// keeps no state between calls. Writes exist for win.ini alone and go through WriteWinIni, which
// edits the current content inside an update callback. The exported functions pick the path and
// the winIni flag, and turn exceptions into failure or default results.
constexpr char16_t kIntlKey[] = u"Control Panel\\International";

// Null and empty look the same after this, so callers test for null first wherever it has its own
// meaning, such as listing or deleting.
std::u16string Wide(LPCWSTR s) { return s ? std::u16string(s, velq::plat::WideLength(s)) : std::u16string(); }

std::string WinIniDir() { return velq::plat::RegistryRoot(); }

// The file of a private profile name: bare names live in the system directory.
std::string IniPath(LPCWSTR file) {
  std::string p = velq::plat::NativePath(file);
  // Only "/" is looked for, so this test has to come after the conversion by NativePath.
  if (p.find('/') == std::string::npos) return velq::plat::SystemRoot() + "/" + p;
  return p;
}

IniText ReadIni(const std::string& path) {
  std::string bytes;
  int err = 0;
  // A file that cannot be read counts as an empty one: the error is dropped, and lookups end in
  // the caller's default.
  if (!velq::plat::store::ReadWholeFile(path, &bytes, &err)) return IniText();
  return IniText(bytes);
}

bool IsIntl(LPCWSTR app) { return app && velq::plat::store::NamesEqual(Wide(app), u"intl"); }

// The text of a registry string value (up to its first NUL), or of a DWORD in decimal.
bool ValueText(const StoredValue& v, std::u16string* out) {
  if (v.type == REG_SZ || v.type == REG_EXPAND_SZ) {
    // An odd last byte is dropped: 5 bytes give 2 characters. The bytes are copied rather than
    // cast because the byte string promises no char16_t alignment.
    std::u16string s(v.data.size() / 2, u'\0');
    if (!s.empty()) std::memcpy(s.data(), v.data.data(), s.size() * 2);
    size_t nul = s.find(u'\0');
    if (nul != std::u16string::npos) s.resize(nul);
    *out = s;
    return true;
  }
  // A DWORD of any other size falls through to false, which LookupIntl passes on as a missing key.
  if (v.type == REG_DWORD && v.data.size() == 4) {
    DWORD d;
    std::memcpy(&d, v.data.data(), 4);
    *out = velq::plat::FromUtf8(std::to_string(d));
    return true;
  }
  return false;
}

// The size n counts the terminator, and the zero test must come first because n - 1 would wrap.
// With 5 characters and n = 4, three are copied, buf[3] becomes NUL and 3 is returned.
DWORD CopyString(std::u16string_view s, LPWSTR buf, DWORD n) {
  if (!buf || n == 0) return 0;
  const size_t k = s.size() < n - 1 ? s.size() : n - 1;
  if (k) std::memcpy(buf, s.data(), k * 2);
  buf[k] = 0;
  return static_cast<DWORD>(k);
}

// Names each followed by a NUL, and one more NUL at the end.
DWORD CopyList(const std::vector<std::u16string>& items, LPWSTR buf, DWORD n) {
  if (!buf || n == 0) return 0;
  std::u16string joined;
  for (const auto& i : items) {
    joined += i;
    joined.push_back(0);
  }
  // An empty list still gets both terminators when there is room for them, so a caller walking the
  // list stops at once.
  if (joined.empty()) {
    buf[0] = 0;
    if (n > 1) buf[1] = 0;
    return 0;
  }
  // The joined text already has a NUL after each name, so one more is needed. "ab" and "c" join to
  // 5 characters: n = 6 takes them all and returns 5, while n = 5 keeps "ab" and its NUL, adds two
  // NULs and returns 3.
  if (joined.size() + 1 <= n) {
    std::memcpy(buf, joined.data(), joined.size() * 2);
    buf[joined.size()] = 0;
    return static_cast<DWORD>(joined.size());
  }
  // Here n is 1, and n - 2 below would wrap to a huge copy length.
  if (n < 2) {
    buf[0] = 0;
    return 0;
  }
  std::memcpy(buf, joined.data(), (n - 2) * 2);
  buf[n - 2] = 0;
  buf[n - 1] = 0;
  return n - 2;
}

std::u16string DefaultText(LPCWSTR def) {
  std::u16string d = Wide(def);
  while (!d.empty() && (d.back() == u' ' || d.back() == u'\t')) d.pop_back();
  return d;
}

// Looks a profile value up: true with the value, false when the key is missing.
bool LookupIntl(LPCWSTR key, std::u16string* out) {
  StoredValue v;
  // Any read failure, not just a missing value, sends the caller to its default.
  if (velq::plat::reg::ReadUserValue(kIntlKey, Wide(key), &v) != ERROR_SUCCESS) return false;
  return ValueText(v, out);
}

DWORD GetString(LPCWSTR app, LPCWSTR key, LPCWSTR def, LPWSTR buf, DWORD n, const std::string& path, bool winIni) {
  if (!buf || n == 0) return 0;
  // This test comes before the file is read, so for win.ini the registry alone answers for "Intl".
  // In a private file "Intl" is an ordinary section.
  if (winIni && IsIntl(app)) {
    if (!key) {
      std::vector<StoredValue> values;
      velq::plat::reg::LoadUserValues(kIntlKey, &values);
      std::vector<std::u16string> names;
      for (const auto& v : values) names.push_back(v.name);
      return CopyList(names, buf, n);
    }
    std::u16string v;
    return CopyString(LookupIntl(key, &v) ? v : DefaultText(def), buf, n);
  }
  IniText text = ReadIni(path);
  // A null section name lists the sections whatever the key is.
  if (!app) {
    std::vector<std::u16string> sections = text.Sections();
    if (winIni) {
      std::vector<StoredValue> values;
      velq::plat::reg::LoadUserValues(kIntlKey, &values);
      // The registry-backed section is not in the file's text, so it is added by hand, and only
      // when it holds values.
      if (!values.empty()) sections.push_back(u"Intl");
    }
    return CopyList(sections, buf, n);
  }
  if (!key) return CopyList(text.Keys(Wide(app)), buf, n);
  std::u16string v;
  // The default is used only when the lookup fails; a value found empty is returned empty.
  return CopyString(text.Find(Wide(app), Wide(key), &v) ? v : DefaultText(def), buf, n);
}

// True with the value of a key; false when it is missing.
bool GetValue(LPCWSTR app, LPCWSTR key, const std::string& path, bool winIni, std::u16string* out) {
  // Integers have no listing form, so a null section or key counts as missing and yields the
  // caller's default.
  if (!app || !key) return false;
  if (winIni && IsIntl(app)) return LookupIntl(key, out);
  return ReadIni(path).Find(Wide(app), Wide(key), out);
}

// Parsing stops at the first non-digit and wraps modulo 2^32. " -12x" gives 0 - 12 = 4294967284,
// which reads as -12 in an INT; "4294967297" gives 1; text without digits gives 0.
UINT ParseInt(const std::u16string& s) {
  size_t i = 0;
  while (i < s.size() && (s[i] == u' ' || s[i] == u'\t')) ++i;
  bool neg = false;
  // The increment steps over either sign, but only "-" sets neg.
  if (i < s.size() && (s[i] == u'-' || s[i] == u'+')) neg = s[i++] == u'-';
  uint32_t v = 0;
  for (; i < s.size() && s[i] >= u'0' && s[i] <= u'9'; ++i) v = v * 10u + static_cast<uint32_t>(s[i] - u'0');
  return neg ? 0u - v : v;
}

// Keys and values of a profile line end at a line break, so that no text adds lines of its own.
std::u16string OneLine(std::u16string s) {
  size_t cut = s.find_first_of(u"\r\n");
  if (cut != std::u16string::npos) s.resize(cut);
  return s;
}

BOOL WriteWinIni(LPCWSTR app, LPCWSTR key, LPCWSTR value) {
  if (!app) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  DWORD rc;
  if (IsIntl(app)) {
    rc = velq::plat::reg::UpdateUserValues(kIntlKey, [&](std::vector<StoredValue>& values) -> DWORD {
      if (!key) {
        // A null key deletes the whole section, which here means every value of the registry key.
        values.clear();
        return ERROR_SUCCESS;
      }
      const std::u16string k = OneLine(Wide(key));
      for (auto it = values.begin(); it != values.end(); ++it) {
        if (!velq::plat::store::NamesEqual(it->name, k)) continue;
        if (value) {
          std::u16string s = OneLine(Wide(value));
          // The type is reset too, so a value that was a DWORD becomes a string.
          it->type = REG_SZ;
          // The stored size includes the terminator: "12" takes 6 bytes.
          it->data.assign(reinterpret_cast<const char*>(s.c_str()), (s.size() + 1) * 2);
        } else {
          // Erasing invalidates the iterator, so the loop must be left right after it.
          values.erase(it);
        }
        return ERROR_SUCCESS;
      }
      if (value) {
        std::u16string s = OneLine(Wide(value));
        values.push_back(StoredValue{k, REG_SZ, std::string(reinterpret_cast<const char*>(s.c_str()), (s.size() + 1) * 2)});
      }
      // Deleting a key that is not there also ends here and succeeds.
      return ERROR_SUCCESS;
    });
  } else {
    // win.ini lies in the registry root, which may not exist before the first write.
    if (!velq::plat::MakeDirs(WinIniDir(), 0700)) {
      SetLastError(velq::plat::store::Win32FromErrno(errno, ERROR_CANTWRITE));
      return FALSE;
    }
    rc = velq::plat::store::AtomicUpdateFile(
        WinIniDir(), "win.ini", [&](const std::string* current, std::string* next, DWORD*) {
          IniText text = current ? IniText(*current) : IniText();
          std::u16string k = OneLine(Wide(key)), v = OneLine(Wide(value));
          // Null pointers, not empty strings, carry a deletion: k and v are empty for null
          // arguments, so the original pointers decide what is passed.
          if (!text.Write(OneLine(Wide(app)), key ? &k : nullptr, value ? &v : nullptr))
            return velq::plat::store::UpdateResult::Unchanged;
          *next = text.Serialize();
          return velq::plat::store::UpdateResult::Write;
        });
  }
  if (rc != ERROR_SUCCESS) {
    SetLastError(rc);
    return FALSE;
  }
  return TRUE;
}

}  // namespace

PLATFORM_API DWORD GetProfileStringW(LPCWSTR lpAppName, LPCWSTR lpKeyName, LPCWSTR lpDefault, LPWSTR lpReturnedString,
                                     DWORD nSize) {
  try {
    return GetString(lpAppName, lpKeyName, lpDefault, lpReturnedString, nSize, WinIniDir() + "/win.ini", true);
  } catch (...) {
    // Exceptions must not cross the exported boundary, so whatever is thrown is reported as lack
    // of memory.
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
}

PLATFORM_API UINT GetProfileIntW(LPCWSTR lpAppName, LPCWSTR lpKeyName, INT nDefault) {
  try {
    std::u16string v;
    if (!GetValue(lpAppName, lpKeyName, WinIniDir() + "/win.ini", true, &v)) return static_cast<UINT>(nDefault);
    return ParseInt(v);
  } catch (...) {
    // Unlike the string calls, a failure here gives the default and sets no last error.
    return static_cast<UINT>(nDefault);
  }
}

PLATFORM_API BOOL WriteProfileStringW(LPCWSTR lpAppName, LPCWSTR lpKeyName, LPCWSTR lpString) {
  try {
    return WriteWinIni(lpAppName, lpKeyName, lpString);
  } catch (...) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
}

PLATFORM_API DWORD GetPrivateProfileStringW(LPCWSTR lpAppName, LPCWSTR lpKeyName, LPCWSTR lpDefault,
                                            LPWSTR lpReturnedString, DWORD nSize, LPCWSTR lpFileName) {
  try {
    // Without a file name the call means win.ini, including its registry-backed "Intl" section.
    if (!lpFileName) return GetProfileStringW(lpAppName, lpKeyName, lpDefault, lpReturnedString, nSize);
    return GetString(lpAppName, lpKeyName, lpDefault, lpReturnedString, nSize, IniPath(lpFileName), false);
  } catch (...) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
}

PLATFORM_API UINT GetPrivateProfileIntW(LPCWSTR lpAppName, LPCWSTR lpKeyName, INT nDefault, LPCWSTR lpFileName) {
  try {
    if (!lpFileName) return GetProfileIntW(lpAppName, lpKeyName, nDefault);
    std::u16string v;
    if (!GetValue(lpAppName, lpKeyName, IniPath(lpFileName), false, &v)) return static_cast<UINT>(nDefault);
    return ParseInt(v);
  } catch (...) {
    return static_cast<UINT>(nDefault);
  }
}
