// Printer data: typed values stored with the printer.
#include <algorithm>
#include <cstring>

#include "platform/base/internal/text.h"
#include "platform/spooler/internal/printer_handle.h"
#include "platform/spooler/spooler.h"

namespace {

using velq::plat::spool::PrinterObject;

// Reads, writes, deletes and enumerates the named, typed values kept in a store under the
// printer's folder. Every exported call turns the handle into its PrinterObject and opens
// DataStore on that object's folder, so nothing is held here between calls. Reading needs only a
// valid handle; the two changing calls go through Writable first. Errors come back as the return
// value, and store errors pass through StoreError on the way out.
std::u16string ValueName(LPCWSTR name) {
  return name ? std::u16string(name, velq::plat::WideLength(name)) : std::u16string();
}

// A store error as the printer-data calls report it: a printer removed since it was opened is no
// longer a printer.
DWORD StoreError(DWORD rc) { return rc == ERROR_PATH_NOT_FOUND ? ERROR_INVALID_PRINTER_NAME : rc; }

// Checks the rights granted when the handle was opened, not the folder's present permissions. On
// ERROR_ACCESS_DENIED *obj is already filled, so callers must go by the return code and not by the
// pointer.
DWORD Writable(HANDLE h, std::shared_ptr<PrinterObject>* obj) {
  *obj = velq::plat::spool::LookupPrinter(h);
  if (!*obj) return ERROR_INVALID_HANDLE;
  if (!((*obj)->access & PRINTER_ACCESS_ADMINISTER)) return ERROR_ACCESS_DENIED;
  return ERROR_SUCCESS;
}

}  // namespace

PLATFORM_API DWORD GetPrinterDataW(HANDLE hPrinter, LPWSTR pValueName, LPDWORD pType, LPBYTE pData, DWORD nSize,
                                   LPDWORD pcbNeeded) {
  try {
    if (!pcbNeeded) return ERROR_INVALID_PARAMETER;
    auto obj = velq::plat::spool::LookupPrinter(hPrinter);
    if (!obj) return ERROR_INVALID_HANDLE;
    velq::plat::store::StoredValue v;
    DWORD rc = velq::plat::spool::DataStore(obj->folder).Get(ValueName(pValueName), &v);
    if (rc != ERROR_SUCCESS) {
      *pcbNeeded = 0;
      return StoreError(rc);
    }
    const auto size = static_cast<DWORD>(v.data.size());
    *pcbNeeded = size;
    if (pType) *pType = v.type;
    // Size and type are reported before this test, so a caller can ask with nSize 0 and call
    // again. A 10-byte value with nSize 4 gives *pcbNeeded = 10 and ERROR_MORE_DATA, with pData
    // untouched. An empty value succeeds even when pData is null.
    if (size > nSize || (size && !pData)) return ERROR_MORE_DATA;
    if (size) std::memcpy(pData, v.data.data(), size);
    return ERROR_SUCCESS;
  } catch (...) {
    return ERROR_NOT_ENOUGH_MEMORY;
  }
}

PLATFORM_API DWORD SetPrinterDataW(HANDLE hPrinter, LPWSTR pValueName, DWORD Type, LPBYTE pData, DWORD cbData) {
  try {
    std::shared_ptr<PrinterObject> obj;
    DWORD rc = Writable(hPrinter, &obj);
    if (rc != ERROR_SUCCESS) return rc;
    if (!pData && cbData) return ERROR_INVALID_PARAMETER;
    return StoreError(velq::plat::spool::DataStore(obj->folder).Set(ValueName(pValueName), Type, pData, cbData));
  } catch (...) {
    return ERROR_NOT_ENOUGH_MEMORY;
  }
}

PLATFORM_API DWORD DeletePrinterDataW(HANDLE hPrinter, LPWSTR pValueName) {
  try {
    std::shared_ptr<PrinterObject> obj;
    DWORD rc = Writable(hPrinter, &obj);
    if (rc != ERROR_SUCCESS) return rc;
    return StoreError(velq::plat::spool::DataStore(obj->folder).Remove(ValueName(pValueName)));
  } catch (...) {
    return ERROR_NOT_ENOUGH_MEMORY;
  }
}

PLATFORM_API DWORD EnumPrinterDataW(HANDLE hPrinter, DWORD dwIndex, LPWSTR pValueName, DWORD cbValueName,
                                    LPDWORD pcbValueName, LPDWORD pType, LPBYTE pData, DWORD cbData, LPDWORD pcbData) {
  try {
    if (!pcbValueName || !pcbData) return ERROR_INVALID_PARAMETER;
    auto obj = velq::plat::spool::LookupPrinter(hPrinter);
    if (!obj) return ERROR_INVALID_HANDLE;
    std::vector<velq::plat::store::StoredValue> values;
    // The whole list is loaded anew on every call, so dwIndex counts in the store as it is now and
    // may name another value after a change between calls.
    DWORD rc = velq::plat::spool::DataStore(obj->folder).Load(&values);
    if (rc != ERROR_SUCCESS) return StoreError(rc);
    if (cbValueName == 0 && cbData == 0) {
      // The sizes that hold any of the values.
      if (values.empty()) return ERROR_NO_MORE_ITEMS;
      DWORD maxName = 0, maxData = 0;
      for (const auto& v : values) {
        // The name size is in bytes and counts the terminator: 5 characters need (5 + 1) * 2 = 12.
        // The two maxima may come from different values, and dwIndex plays no part in this branch.
        maxName = std::max(maxName, static_cast<DWORD>((v.name.size() + 1) * 2));
        maxData = std::max(maxData, static_cast<DWORD>(v.data.size()));
      }
      *pcbValueName = maxName;
      *pcbData = maxData;
      return ERROR_MORE_DATA;
    }
    if (dwIndex >= values.size()) return ERROR_NO_MORE_ITEMS;
    const auto& v = values[dwIndex];
    const auto nameBytes = static_cast<DWORD>((v.name.size() + 1) * 2);
    const auto dataBytes = static_cast<DWORD>(v.data.size());
    *pcbValueName = nameBytes;
    *pcbData = dataBytes;
    if (pType) *pType = v.type;
    // Both parts must fit before either is copied, so the caller never gets a name without its
    // data.
    if (nameBytes > cbValueName || dataBytes > cbData || !pValueName || (dataBytes && !pData)) return ERROR_MORE_DATA;
    std::memcpy(pValueName, v.name.c_str(), nameBytes);
    if (dataBytes) std::memcpy(pData, v.data.data(), dataBytes);
    return ERROR_SUCCESS;
  } catch (...) {
    return ERROR_NOT_ENOUGH_MEMORY;
  }
}
