// The exports of the printer interface DLL. Built into the module itself (the tests link the code
// without these). No C++ exception leaves an export.
#include "printui/dll_state.h"
#include "printui/doc_events.h"

#define VELQ_EXPORT extern "C" __attribute__((visibility("default")))

VELQ_EXPORT BOOL DllInitialize(HINSTANCE hModule, DWORD reason, LPVOID reserved);
VELQ_EXPORT int DrvDocumentEvent(HANDLE hPrinter, HDC hdc, int iEsc, ULONG cbIn, PVOID pvIn, ULONG cbOut,
                                 PVOID pvOut);

VELQ_EXPORT BOOL DllInitialize(HINSTANCE hModule, DWORD reason, LPVOID reserved) {
  try {
    return velq::printui::DllEntry(hModule, reason, reserved);
  } catch (...) {
    return TRUE;
  }
}

VELQ_EXPORT int DrvDocumentEvent(HANDLE hPrinter, HDC hdc, int iEsc, ULONG cbIn, PVOID pvIn, ULONG cbOut,
                                 PVOID pvOut) {
  try {
    return velq::printui::DocumentEvent(hPrinter, hdc, iEsc, cbIn, pvIn, cbOut, pvOut);
  } catch (...) {
    return DOCUMENTEVENT_FAILURE;
  }
}
