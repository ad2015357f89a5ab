// The installed-font database: its private copy and the walk over its records.
#include <cstring>

#include "model/setting_ids.h"
#include "platform/base/errors.h"
#include "platform/kernel/file.h"
#include "platform/kernel/sync.h"
#include "platform/registry/registry.h"
#include "platform/spooler/spooler.h"
#include "pscore/actions/option_access.h"
#include "pscore/pdev/pdev.h"
#include "pscore/pool/core_pool.h"
#include "pscore/text/device_font_record.h"
#include "pscore/text/device_fonts.h"

namespace setting = velq::model::setting;

namespace velq::pscore {
namespace {

// Reads the installed-font database into a pool block once and walks its chain of records there.
// LoadFontDataBase must run before ForEachInstalledFont, which finds nothing without the copy and
// hands its callback pointers into it; these end with FreeFontDataBase. CountInstalledFonts is a
// walk whose callback parses each record and drops the result.
constexpr DWORD kMaxPathBytes = 2 * 1024;

// The path the printer data value names, terminated; FALSE when there is none.
bool DataBasePath(HANDLE hPrinter, WCHAR* path, DWORD capacity) {
  WCHAR value[] = u"FontDataBase";
  DWORD type = 0;
  DWORD needed = 0;
  GetPrinterDataW(hPrinter, value, &type, nullptr, 0, &needed);
  // At least one character and a terminator, and at most 2046 of the 2048 bytes. The last WCHAR
  // thus stays zero from the memset and ends the path even if the stored value has no terminator.
  if (needed < sizeof(WCHAR) * 2 || needed > capacity * sizeof(WCHAR) - sizeof(WCHAR)) return false;
  std::memset(path, 0, capacity * sizeof(WCHAR));
  // The size passed is the one just checked, so a value that has grown since the first call cannot
  // overrun path.
  if (GetPrinterDataW(hPrinter, value, &type, reinterpret_cast<BYTE*>(path), needed, &needed) != ERROR_SUCCESS ||
      type != REG_SZ) {
    return false;
  }
  return path[0] != 0;
}

}  // namespace

BOOL LoadFontDataBase(PDEV* pdev) {
  DeviceFontState& f = pdev->fontState;
  // TRUE here does not mean that a copy exists: in these modes nothing is read, and a walk without
  // a copy returns 0.
  if (GetSetting(Settings(pdev), setting::fDownloadingFont) != 0) return TRUE;
  if (f.lpFontDataBase != nullptr) return TRUE;
  WCHAR path[kMaxPathBytes / sizeof(WCHAR)];
  if (!DataBasePath(pdev->header.hPrinter, path, sizeof path / sizeof path[0])) return FALSE;
  HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return FALSE;
  DWORD high = 0;
  const DWORD low = GetFileSize(file, &high);
  BOOL ok = FALSE;
  // The lower limit lets the walk read the first offset at 12 and "FONT" at 16 to 19.
  if (low != INVALID_FILE_SIZE && high == 0 && low >= kFontDataBaseMinSize && low <= kFontDataBaseMaxSize) {
    auto* copy = static_cast<BYTE*>(CoreHeapAlloc(low));
    DWORD read = 0;
    // The state is set only after a complete read, so a short one leaves no copy behind.
    if (copy != nullptr && ReadFile(file, copy, low, &read, nullptr) && read == low) {
      f.lpFontDataBase = copy;
      f.cbFontDataBase = low;
      ok = TRUE;
    } else {
      CoreHeapFree(copy);
    }
  }
  CloseHandle(file);
  return ok;
}

void FreeFontDataBase(PDEV* pdev) {
  CoreHeapFree(pdev->fontState.lpFontDataBase);
  // Cleared so that a later load reads the file again.
  pdev->fontState.lpFontDataBase = nullptr;
  pdev->fontState.cbFontDataBase = 0;
}

INT ForEachInstalledFont(PDEV* pdev, void* context, PFN_INSTALLEDFONT callback) {
  const BYTE* db = pdev->fontState.lpFontDataBase;
  const DWORD size = pdev->fontState.cbFontDataBase;
  if (db == nullptr || size < kFontDataBaseMinSize || std::memcmp(db + 16, "FONT", 4) != 0) return 0;
  DWORD off = ReadStoredDword(db + 12);
  INT result = 0;
  for (INT visited = 0; off != 0 && visited < kMaxInstalledFonts; ++visited) {
    if (off < kFontDataBaseMinSize || off > size || size - off < kFontDataBaseRecordHeader) return 0;
    const DWORD stated = ReadStoredDword(db + off + 4);
    const DWORD room = size - off - kFontDataBaseRecordHeader;
    // For a record at 20 its payload starts at 316; in a file of 516 bytes it may have up to 200.
    // Untagged records must pass too, though they are not called back.
    if (stated == 0 || stated > room) return 0;
    const BYTE* payload = db + off + kFontDataBaseRecordHeader;
    if (stated >= 4 && std::memcmp(payload, kDeviceFontTag, 4) == 0) {
      result = callback(context, payload, stated);
      if (result == 0) return 0;
    }
    const DWORD next = ReadStoredDword(db + off);
    // Each record lies after the one before it, so the walk cannot come back.
    if (next != 0 && next <= off) break;
    off = next;
  }
  return result;
}

namespace {

INT CountOne(void* context, const BYTE* payload, DWORD size) {
  DeviceFont* font = ParseDeviceFontRecord(payload, size, TRUE);
  if (font != nullptr) {
    // Counts records that really give a copy, so one that fails its checks, or finds no pool room,
    // is left out.
    ++*static_cast<INT*>(context);
    FreeDeviceFont(font);
  }
  return 1;
}

}  // namespace

INT CountInstalledFonts(PDEV* pdev) {
  INT count = 0;
  // The walk's result is ignored: records counted before a malformed one still count.
  ForEachInstalledFont(pdev, &count, &CountOne);
  return count;
}

}  // namespace velq::pscore
