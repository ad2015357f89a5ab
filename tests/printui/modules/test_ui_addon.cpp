// PuiTestAddOn.DLL: a UI add-on with DEVMODE parts of its own and a document-event hook that
// records the events it gets.
#include "model/mcb.h"
#include "printui/doc_events.h"
#include "tests/printui/modules/test_modules.h"

// The module keeps one function table and one log, both in its own storage. GetFuncTable returns
// the table, whose hook appends each document event to the log, and TestAddOnLog returns the log
// itself, so a test can set the answer there before it raises events.
#define PUI_EXPORT extern "C" __attribute__((visibility("default")))

PUI_EXPORT const void* GetFuncTable();
PUI_EXPORT puitest::AddOnLog* TestAddOnLog();

namespace {

const INT kDocDefaults[4] = {11, 12, 13, 14};
const INT kPrinterDefaults[2] = {21, 22};
const INT kStateDefaults[3] = {31, 32, 33};

puitest::AddOnLog gLog = {0, 0, {}};

// Events past the 64th are answered but not stored, so count stays within the array and equals the
// number of filled entries.
INT DocumentEvent(HDC hdc, _MCB* mcb, HANDLE hPrinter, HDC, INT iEsc, ULONG cbIn, PVOID, ULONG cbOut, PVOID) {
  if (gLog.count < 64) gLog.events[gLog.count++] = {iEsc, hdc, mcb, hPrinter, cbIn, cbOut};
  return gLog.answer;
}

ADDONFUNCTABLE MakeTable() {
  ADDONFUNCTABLE t{};
  t.iAddOnId = ADDON_ID_WATERMARK;
  t.cbDocPart = sizeof kDocDefaults;
  t.cbPrinterPart = sizeof kPrinterDefaults;
  t.cbStatePart = sizeof kStateDefaults;
  t.lpDocDefaults = kDocDefaults;
  t.lpPrinterDefaults = kPrinterDefaults;
  t.lpStateDefaults = kStateDefaults;
  t.pfnDocumentEvent = reinterpret_cast<PFN_MODELHOOK>(&DocumentEvent);
  return t;
}

const ADDONFUNCTABLE kTable = MakeTable();

}  // namespace

const void* GetFuncTable() { return &kTable; }

puitest::AddOnLog* TestAddOnLog() { return &gLog; }
