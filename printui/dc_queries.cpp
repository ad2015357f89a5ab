// The DC's DEVMODE and the recording probe.
#include "printui/dc_queries.h"

#include "platform/kernel/memory.h"

namespace velq::printui {

// Queries a DC through ExtEscape, either copying out its DEVMODE in two calls, size then contents,
// or probing for one escape.
void* GetDevmodeFromHDC(HDC hdc, DWORD* size) {
  // Cleared first, so each failure below leaves 0 beside the NULL result; the real size is stored
  // only after the copy is filled.
  if (size != nullptr) *size = 0;
  if (hdc == nullptr) return nullptr;
  const int bytes = ExtEscape(hdc, DRVESC_DEVMODESIZE, 0, nullptr, 0, nullptr);
  if (bytes <= 0) return nullptr;
  void* copy = GlobalAlloc(GPTR, static_cast<SIZE_T>(bytes));
  if (copy == nullptr) return nullptr;
  if (ExtEscape(hdc, DRVESC_GETDEVMODE, 0, nullptr, bytes, static_cast<LPSTR>(copy)) <= 0) {
    GlobalFree(copy);
    return nullptr;
  }
  if (size != nullptr) *size = static_cast<DWORD>(bytes);
  return copy;
}

BOOL IsJobFinishingAvailable(HDC hdc) {
  if (hdc == nullptr) return FALSE;
  // QUERYESCSUPPORT takes the escape number as input data, hence a variable whose address can be
  // passed.
  const DWORD probe = JFESC_RECORDING_PROBE;
  return ExtEscape(hdc, QUERYESCSUPPORT, sizeof probe, reinterpret_cast<LPCSTR>(&probe), 0, nullptr) > 0 ? TRUE
                                                                                                       : FALSE;
}

}  // namespace velq::printui
