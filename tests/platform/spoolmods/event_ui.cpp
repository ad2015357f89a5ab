// A printer interface DLL for the spooler's tests. On PRINTER_EVENT_INITIALIZE it reopens the
// printer with full access, as the driver's handler does, and leaves a trace in the printer data:
// how often it ran, the event and flags it got, what GetPrinterW told it, and a block of data.
// A printer whose model name is "Refuse" makes it fail the event.
#include <cstring>
#include <vector>

#include "platform/base/errors.h"
#include "platform/registry/registry.h"
#include "platform/spooler/spooler.h"

#define SPOOLMOD_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

DWORD ReadDword(HANDLE h, const char16_t* name) {
  DWORD v = 0, type = 0, needed = 0;
  if (GetPrinterDataW(h, const_cast<LPWSTR>(name), &type, reinterpret_cast<LPBYTE>(&v), sizeof v, &needed) !=
      ERROR_SUCCESS)
    return 0;
  return v;
}

bool WriteDword(HANDLE h, const char16_t* name, DWORD v) {
  return SetPrinterDataW(h, const_cast<LPWSTR>(name), REG_DWORD, reinterpret_cast<LPBYTE>(&v), sizeof v) ==
         ERROR_SUCCESS;
}

bool WriteString(HANDLE h, const char16_t* name, const char16_t* s) {
  size_t n = 0;
  while (s[n]) ++n;
  return SetPrinterDataW(h, const_cast<LPWSTR>(name), REG_SZ,
                         reinterpret_cast<LPBYTE>(const_cast<char16_t*>(s)), static_cast<DWORD>((n + 1) * 2)) ==
         ERROR_SUCCESS;
}

}  // namespace

SPOOLMOD_EXPORT BOOL DrvPrinterEvent(LPWSTR pPrinterName, INT DriverEvent, DWORD Flags, LPARAM lParam);

SPOOLMOD_EXPORT BOOL DrvPrinterEvent(LPWSTR pPrinterName, INT DriverEvent, DWORD Flags, LPARAM) {
  PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
  HANDLE h = nullptr;
  if (!OpenPrinterW(pPrinterName, &h, &defaults)) return FALSE;
  DWORD needed = 0;
  GetPrinterW(h, 2, nullptr, 0, &needed);
  std::vector<BYTE> buf(needed ? needed : 1);
  bool refuse = false;
  bool ok = GetPrinterW(h, 2, buf.data(), needed, &needed) != FALSE;
  if (ok) {
    auto* info = reinterpret_cast<PRINTER_INFO_2W*>(buf.data());
    ok = WriteString(h, u"SeenDriver", info->pDriverName) && WriteString(h, u"SeenPort", info->pPortName);
    refuse = std::memcmp(info->pDriverName, u"Refuse", 7 * sizeof(char16_t)) == 0;
  }
  ok = ok && WriteDword(h, u"EventCount", ReadDword(h, u"EventCount") + 1) &&
       WriteDword(h, u"LastEvent", static_cast<DWORD>(DriverEvent)) && WriteDword(h, u"LastFlags", Flags);
  if (ok && DriverEvent == PRINTER_EVENT_INITIALIZE) {
    BYTE block[1500];
    for (size_t i = 0; i < sizeof block; ++i) block[i] = static_cast<BYTE>(i * 7 + 3);
    ok = SetPrinterDataW(h, const_cast<LPWSTR>(u"InitData"), REG_BINARY, block, sizeof block) == ERROR_SUCCESS;
  }
  ClosePrinter(h);
  if (refuse) {
    SetLastError(ERROR_CANCELLED);
    return FALSE;
  }
  return ok ? TRUE : FALSE;
}
