// The registry, the profile (win.ini and private ini files) and the user's locale.
//
// The registry is file-backed under the registry root (VELQ_REGISTRY_ROOT, by default
// $VELQ_HOME/registry): one folder per key, named by an encoding of the key name that cannot leave
// the root, holding the key's values in one store file. Key and value names compare without
// regard to case. Every write replaces the store file atomically (a temporary file renamed under
// an exclusive lock), so a reader in any process sees either the old or the new values.
//
// The machine's printers subtree
//   HKEY_LOCAL_MACHINE "System\CurrentControlSet\control\Print\Printers\<name>\PrinterDriverData"
// is the printer data of the spooler's printer <name> (every "," of the key name standing for a
// "\" of the printer name, as the callers build it): its values are the ones GetPrinterDataW and
// SetPrinterDataW see. Keys below Printers exist only for installed printers and cannot be created
// by the registry calls.
//
// Registry calls return their error code (ERROR_SUCCESS, ERROR_FILE_NOT_FOUND, ERROR_MORE_DATA,
// ERROR_ACCESS_DENIED, ERROR_INVALID_HANDLE, ERROR_INVALID_PARAMETER, ...) and leave the last error
// alone.
#pragma once

#include "platform/base/errors.h"
#include "platform/base/types.h"
#include "platform/kernel/sync.h"

VELQ_DECLARE_HANDLE(HKEY);
typedef HKEY* PHKEY;
typedef DWORD REGSAM;
typedef DWORD LCTYPE;

// Predefined keys: small values that no handle of the handle table takes.
#define HKEY_CURRENT_USER (reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(1)))
#define HKEY_LOCAL_MACHINE (reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(2)))

#define REG_NONE 0u
#define REG_SZ 1u
#define REG_EXPAND_SZ 2u
#define REG_BINARY 3u
#define REG_DWORD 4u
#define REG_MULTI_SZ 7u

#define KEY_QUERY_VALUE 0x0001u
#define KEY_SET_VALUE 0x0002u
#define KEY_CREATE_SUB_KEY 0x0004u
#define KEY_ENUMERATE_SUB_KEYS 0x0008u
#define KEY_NOTIFY 0x0010u
#define KEY_CREATE_LINK 0x0020u
#define KEY_READ 0x00020019u
#define KEY_WRITE 0x00020006u
#define KEY_EXECUTE 0x00020019u
#define KEY_ALL_ACCESS 0x000F003Fu
#define MAXIMUM_ALLOWED 0x02000000u

#define REG_OPTION_NON_VOLATILE 0x00000000u
#define REG_OPTION_VOLATILE 0x00000001u
#define REG_CREATED_NEW_KEY 0x00000001u
#define REG_OPENED_EXISTING_KEY 0x00000002u

// lpSubKey NULL or empty opens hKey itself again. Key names are "\"-separated paths; each part is
// at most 255 characters. RegCreateKeyW and RegOpenKeyW grant KEY_ALL_ACCESS.
PLATFORM_API LONG RegCreateKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD Reserved, LPWSTR lpClass, DWORD dwOptions,
                                  REGSAM samDesired, LPSECURITY_ATTRIBUTES lpSecurityAttributes, PHKEY phkResult,
                                  LPDWORD lpdwDisposition);
PLATFORM_API LONG RegCreateKeyW(HKEY hKey, LPCWSTR lpSubKey, PHKEY phkResult);
PLATFORM_API LONG RegOpenKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD ulOptions, REGSAM samDesired, PHKEY phkResult);
PLATFORM_API LONG RegOpenKeyW(HKEY hKey, LPCWSTR lpSubKey, PHKEY phkResult);
// lpValueName NULL or empty names the key's default (unnamed) value. Size rules: lpData NULL with
// lpcbData set asks for the size (ERROR_SUCCESS, *lpcbData = size); a buffer smaller than the value
// gives ERROR_MORE_DATA with *lpcbData = size and leaves the buffer alone; a missing value gives
// ERROR_FILE_NOT_FOUND. lpType, when given, receives the type on success and on ERROR_MORE_DATA.
PLATFORM_API LONG RegQueryValueExW(HKEY hKey, LPCWSTR lpValueName, LPDWORD lpReserved, LPDWORD lpType, LPBYTE lpData,
                                   LPDWORD lpcbData);
PLATFORM_API LONG RegSetValueExW(HKEY hKey, LPCWSTR lpValueName, DWORD Reserved, DWORD dwType, const BYTE* lpData,
                                 DWORD cbData);
PLATFORM_API LONG RegDeleteValueW(HKEY hKey, LPCWSTR lpValueName);
PLATFORM_API LONG RegCloseKey(HKEY hKey);

// Profile. win.ini is the file "win.ini" of the registry root, except its section "Intl", which is
// the key HKEY_CURRENT_USER "Control Panel\International" (REG_SZ values), as on the platform.
// Private ini files: a name without a directory is a file of the system directory; other names are
// paths ("\" and "/" alike). Ini files are read as UTF-16 or UTF-8 when they start with a byte-order
// mark, else in the ANSI code page. Sections and keys compare without regard to case; values lose
// surrounding blanks and one pair of enclosing double quotes.
//
// GetProfileStringW / GetPrivateProfileStringW: lpAppName NULL lists the section names, lpKeyName
// NULL the keys of the section, each NUL-terminated with a second NUL at the end. A missing key
// gives lpDefault (NULL: "") without its trailing blanks. The result is the number of characters
// copied without the terminator; a value cut to nSize - 1 characters returns nSize - 1 (a cut
// list, nSize - 2).
PLATFORM_API DWORD GetProfileStringW(LPCWSTR lpAppName, LPCWSTR lpKeyName, LPCWSTR lpDefault, LPWSTR lpReturnedString,
                                     DWORD nSize);
// The decimal number at the start of the value (blanks skipped, optional sign); 0 when the value
// has no digits; nDefault when the key is missing.
PLATFORM_API UINT GetProfileIntW(LPCWSTR lpAppName, LPCWSTR lpKeyName, INT nDefault);
// lpString NULL deletes the key; lpKeyName NULL deletes the section.
PLATFORM_API BOOL WriteProfileStringW(LPCWSTR lpAppName, LPCWSTR lpKeyName, LPCWSTR lpString);
PLATFORM_API DWORD GetPrivateProfileStringW(LPCWSTR lpAppName, LPCWSTR lpKeyName, LPCWSTR lpDefault,
                                            LPWSTR lpReturnedString, DWORD nSize, LPCWSTR lpFileName);
PLATFORM_API UINT GetPrivateProfileIntW(LPCWSTR lpAppName, LPCWSTR lpKeyName, INT nDefault, LPCWSTR lpFileName);

// Locale. The user's values live in HKEY_CURRENT_USER "Control Panel\International" ("iCountry",
// "iMeasure", REG_SZ); without them the locale is the United States one (country "1", measurement
// "1", the U.S. system; "0" is metric). Tests set them with RegSetValueExW or WriteProfileStringW
// ("Intl", ...).
#define LOCALE_USER_DEFAULT 0x0400u
#define LOCALE_SYSTEM_DEFAULT 0x0800u
#define LOCALE_NOUSEROVERRIDE 0x80000000u
#define LOCALE_ICOUNTRY 0x00000005u
#define LOCALE_IMEASURE 0x0000000Du

// cchData 0 asks for the length needed including the terminator; a buffer too small fails with
// ERROR_INSUFFICIENT_BUFFER; another LCTYPE fails with ERROR_INVALID_FLAGS. Returns the characters
// written including the terminator, 0 on failure (with the last error).
PLATFORM_API int GetLocaleInfoW(LCID Locale, LCTYPE LCType, LPWSTR lpLCData, int cchData);
