// The printer-sticky part in printer data, and the printer-value helpers.
#include "model/printerdata.h"

#include <cstring>
#include <vector>

#include "platform/base/errors.h"
#include "platform/base/strings.h"
#include "platform/kernel/memory.h"
#include "platform/registry/registry.h"
#include "platform/spooler/spooler.h"

namespace {

// A value name the spooler can take (its parameter is not const).
class ValueName {
 public:
  // text_ starts zeroed and at most kMax - 1 characters are copied, so the name is always
  // terminated. A longer name is cut, and a null name becomes an empty one.
  explicit ValueName(LPCWSTR name) {
    for (size_t i = 0; name != nullptr && name[i] != 0 && i + 1 < kMax; ++i) text_[i] = name[i];
  }
  // "PrinterData" for chunk 0, "PrinterData_<k>" after it.
  static ValueName Chunk(DWORD k) {
    ValueName n(u"PrinterData");
    if (k > 0) VelqFormatW(n.text_, static_cast<int>(kMax), u"PrinterData_%u", static_cast<unsigned>(k));
    return n;
  }
  // The pointer lives only as long as the object. Passing a temporary's get() straight into a call
  // works because the temporary lasts until that call has returned.
  LPWSTR get() { return text_; }

 private:
  static constexpr size_t kMax = 260;
  WCHAR text_[kMax] = {};
};

// Lets a caller set the last error and return FALSE in one statement. MySetDataToRegistry also
// uses it with ERROR_SUCCESS to signal that nothing needed writing.
BOOL Fail(DWORD error) {
  SetLastError(error);
  return FALSE;
}

// Reads exactly `size` bytes of a value of type `expected`; false when it is missing, of another
// type or size, or unreadable. A value of another type only shares the name with ours: it counts
// as absent.
bool ReadExact(HANDLE hPrinter, LPWSTR name, DWORD expected, BYTE* out, DWORD size, DWORD* error) {
  DWORD type = REG_NONE, needed = 0;
  const DWORD rc = GetPrinterDataW(hPrinter, name, &type, out, size, &needed);
  // The type is checked before the result code, so a foreign value too large for the buffer is
  // reported as absent too, not as ERROR_MORE_DATA.
  if ((rc == ERROR_SUCCESS || rc == ERROR_MORE_DATA) && type != expected) {
    *error = ERROR_FILE_NOT_FOUND;
    return false;
  }
  if (rc != ERROR_SUCCESS) {
    *error = rc;
    return false;
  }
  // A value shorter than the buffer reads successfully, so only this comparison catches it.
  if (needed != size) {
    *error = ERROR_INVALID_DATA;
    return false;
  }
  return true;
}

}  // namespace

BOOL SavePrinterDataToRegistry(HANDLE hPrinter, const void* data, DWORD size) {
  if (data == nullptr && size != 0) return Fail(ERROR_INVALID_PARAMETER);
  const BYTE* bytes = static_cast<const BYTE*>(data);
  // 2500 bytes go out as chunks of 1024, 1024 and 452. With size 0 the loop does not run and only
  // a stored size of 0 is written, which the reader treats as no data.
  for (DWORD k = 0, done = 0; done < size; ++k) {
    const DWORD n = size - done < PRINTERDATA_CHUNK_SIZE ? size - done : PRINTERDATA_CHUNK_SIZE;
    const DWORD rc = SetPrinterDataW(hPrinter, ValueName::Chunk(k).get(), REG_BINARY, const_cast<BYTE*>(bytes + done), n);
    if (rc != ERROR_SUCCESS) return Fail(rc);
    done += n;
  }
  DWORD stored = size;
  // Chunks left from an earlier, larger save are not deleted; the reader ignores them because it
  // goes no further than this size.
  const DWORD rc = SetPrinterDataW(hPrinter, ValueName(u"PrinterDataSize").get(), REG_DWORD,
                                   reinterpret_cast<BYTE*>(&stored), sizeof(stored));
  if (rc != ERROR_SUCCESS) return Fail(rc);
  return TRUE;
}

BOOL GetPrinterDataFromRegistry(HANDLE hPrinter, DWORD* size, void* buffer, DWORD cbCapacity) {
  DWORD stored = 0;
  DWORD error = ERROR_SUCCESS;
  if (!ReadExact(hPrinter, ValueName(u"PrinterDataSize").get(), REG_DWORD, reinterpret_cast<BYTE*>(&stored), sizeof(stored), &error))
    stored = 0;
  // Set before the capacity check, so a caller that gets ERROR_INSUFFICIENT_BUFFER still learns
  // how much room it needs.
  if (size != nullptr) *size = stored;
  // error is still ERROR_SUCCESS when the size was read correctly but is 0; that case is reported
  // as not found.
  if (stored == 0) return Fail(error == ERROR_SUCCESS ? ERROR_FILE_NOT_FOUND : error);
  if (buffer == nullptr) return TRUE;
  if (stored > cbCapacity) return Fail(ERROR_INSUFFICIENT_BUFFER);

  // All or nothing: the chunks go into a scratch buffer first.
  std::vector<BYTE> scratch(stored);
  for (DWORD k = 0, done = 0; done < stored; ++k) {
    // Must split the data exactly as SavePrinterDataToRegistry does, since ReadExact rejects a
    // chunk whose length differs from n.
    const DWORD n = stored - done < PRINTERDATA_CHUNK_SIZE ? stored - done : PRINTERDATA_CHUNK_SIZE;
    if (!ReadExact(hPrinter, ValueName::Chunk(k).get(), REG_BINARY, scratch.data() + done, n, &error)) {
      // A longer chunk than asked is as wrong as a shorter one.
      return Fail(error == ERROR_MORE_DATA ? ERROR_INVALID_DATA : error);
    }
    done += n;
  }
  std::memcpy(buffer, scratch.data(), stored);
  return TRUE;
}

void* GetDataFromRegistry(HANDLE hPrinter, LPCWSTR valueName, DWORD* size) {
  if (size != nullptr) *size = 0;
  ValueName name(valueName);
  DWORD type = 0, needed = 0;
  // A first call without a buffer only asks for the length. Both success and ERROR_MORE_DATA mean
  // that the value exists.
  const DWORD rc = GetPrinterDataW(hPrinter, name.get(), &type, nullptr, 0, &needed);
  if ((rc != ERROR_SUCCESS && rc != ERROR_MORE_DATA) || needed == 0) return nullptr;
  BYTE* buffer = static_cast<BYTE*>(GlobalAlloc(GPTR, static_cast<SIZE_T>(needed) + sizeof(WCHAR)));
  if (buffer == nullptr) return nullptr;
  DWORD got = 0;
  // The value can change between the two calls, so a different length on the second read discards
  // the buffer.
  if (GetPrinterDataW(hPrinter, name.get(), &type, buffer, needed, &got) != ERROR_SUCCESS || got != needed) {
    GlobalFree(buffer);
    return nullptr;
  }
  if (size != nullptr) *size = needed;
  return buffer;
}

BOOL MySetDataToRegistry(HANDLE hPrinter, LPCWSTR valueName, DWORD type, const void* data, DWORD size) {
  if (data == nullptr && size != 0) return Fail(ERROR_INVALID_PARAMETER);
  ValueName name(valueName);
  DWORD currentType = 0, needed = 0;
  const DWORD rc = GetPrinterDataW(hPrinter, name.get(), &currentType, nullptr, 0, &needed);
  const bool exists = rc == ERROR_SUCCESS || rc == ERROR_MORE_DATA;
  // Deleting is not offered: an empty write to a missing value counts as unchanged.
  if (!exists && size == 0) return Fail(ERROR_SUCCESS);
  // The contents are read back only when the lengths agree, as a different length already proves a
  // change.
  if (exists && needed == size) {
    std::vector<BYTE> current(size);
    DWORD got = 0;
    // Two empty values are equal without a read, which also keeps memcmp away from a null data
    // pointer.
    if (size == 0 || (GetPrinterDataW(hPrinter, name.get(), &currentType, current.data(), size, &got) == ERROR_SUCCESS &&
                      got == size && std::memcmp(current.data(), data, size) == 0))
      return Fail(ERROR_SUCCESS);  // unchanged
  }
  const DWORD written = SetPrinterDataW(hPrinter, name.get(), type, static_cast<BYTE*>(const_cast<void*>(data)), size);
  if (written != ERROR_SUCCESS) return Fail(written);
  return TRUE;
}

BOOL SetDataToRegistry(HANDLE hPrinter, LPCWSTR valueName, const void* data, DWORD size) {
  return MySetDataToRegistry(hPrinter, valueName, REG_BINARY, data, size);
}

BOOL SetStringToRegistry(HANDLE hPrinter, LPCWSTR valueName, LPCWSTR string) {
  if (string == nullptr) return Fail(ERROR_INVALID_PARAMETER);
  // The terminator is counted in the size, so "abc" is stored as 8 bytes.
  const DWORD bytes = static_cast<DWORD>((static_cast<size_t>(lstrlenW(string)) + 1) * sizeof(WCHAR));
  return MySetDataToRegistry(hPrinter, valueName, REG_SZ, string, bytes);
}
