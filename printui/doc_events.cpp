// The frame of DrvDocumentEvent: the escapes answered first, the block of the printer, the event,
// the add-ons' hooks and the overlay manager's, and what CREATEDCPRE and STARTDOC add at the end.
#include "printui/doc_events.h"

#include <cstddef>
#include <cstring>
#include <vector>

#include "model/devmode_ownership.h"
#include "platform/base/errors.h"
#include "platform/kernel/memory.h"
#include "platform/spooler/spooler.h"
#include "printui/dc_queries.h"
#include "printui/instruction_page.h"
#include "printui/jf_handoff.h"
#include "printui/mcb_ui.h"
#include "printui/resident_fonts.h"
#include "printui/self_reference.h"
#include "printui/ui_wrappers.h"

namespace velq::printui {
namespace {

// The escapes whose document event answers 1 at once, taken modulo 0x8000.
bool IsPassThrough(int escape) {
  const unsigned e = static_cast<unsigned>(escape) % 0x8000u;
  return e == PASSTHROUGH || e == EPSPRINTING || e == POSTSCRIPT_DATA || (e >= 4115 && e <= 4118);
}

// The event record when it is there and holds `need` bytes.
template <typename T>
const T* Record(ULONG cbIn, const void* pvIn, size_t need = sizeof(T)) {
  return pvIn != nullptr && cbIn >= need ? static_cast<const T*>(pvIn) : nullptr;
}

// The printer's PRINTER_INFO_2, or empty.
std::vector<BYTE> PrinterInfo2(HANDLE h) {
  if (h == nullptr) return {};
  DWORD needed = 0;
  GetPrinterW(h, 2, nullptr, 0, &needed);
  if (needed < sizeof(PRINTER_INFO_2W)) return {};
  std::vector<BYTE> buffer(needed);
  if (!GetPrinterW(h, 2, buffer.data(), needed, &needed)) return {};
  return buffer;
}

// A private setting of a DEVMODE from outside, when the DEVMODE is this driver's own and holds the
// field; 0 (empty) otherwise.
template <typename T>
T OwnField(const _MCB* mcb, const DEVMODEW* dm, size_t offset) {
  T value{};
  if (dm == nullptr || mcb == nullptr) return value;
  const size_t size = static_cast<size_t>(dm->dmSize) + dm->dmDriverExtra;
  ReadOwnDevmodeField(mcb, dm, size, offset, &value, sizeof value);
  return value;
}

bool AsksForFileWithoutName(const _MCB* mcb, const DEVMODEW* dm) {
  if (OwnField<INT>(mcb, dm, offsetof(_CDEVMODE, iOutputDestination)) == 0) return false;
  // The whole file-name field must be there; its first character tells whether it is empty.
  struct FileName {
    WCHAR text[sizeof(_CDEVMODE::szFileName) / sizeof(WCHAR)];
  };
  const size_t size = dm != nullptr ? static_cast<size_t>(dm->dmSize) + dm->dmDriverExtra : 0;
  FileName name{};
  if (!ReadOwnDevmodeField(mcb, dm, size, offsetof(_CDEVMODE, szFileName), &name, sizeof name)) return false;
  return name.text[0] == 0;
}

// CREATEDCPRE: 1 when the model asks at the start of a document, when the DEVMODE asks for output
// to a file without naming one, when the model has a job-finishing core, or for printer class 5.
int CreateDcPreResult(const _MCB* mcb, const DEVMODEW* dm) {
  int result = 0;
  if (mcb->lpModelData->fStartDocQuery != 0) {
    result = 1;
  } else if (AsksForFileWithoutName(mcb, dm) || ModuleFile(mcb->lpModelData, kRowJobFinishCore) != nullptr) {
    result = 1;
  }
  if (mcb->iPrinterClass == 5) result = 1;
  return result;
}

// Step 5: the add-ons' hooks, each under its condition, evaluated on one copy of the DC's DEVMODE.
int RunAddOnHooks(_MCB* mcb, HANDLE hPrinter, HDC hdc, int iEsc, ULONG cbIn, PVOID pvIn, ULONG cbOut, PVOID pvOut,
                  int result) {
  void* dm = nullptr;
  bool read = false;
  const ADDONENTRY* addOns = McbAddOns(mcb);
  for (INT i = 0; i < mcb->iNumberOfAddOns && result != -1; ++i) {
    const ADDONFUNCTABLE* table = addOns[i].lpAddOnFuncTable;
    const auto hook = table != nullptr ? reinterpret_cast<PFN_ADDONDOCUMENTEVENT>(table->pfnDocumentEvent) : nullptr;
    if (hook == nullptr) continue;
    if (addOns[i].lpDependency != nullptr) {
      if (!read) {
        dm = GetDevmodeFromHDC(hdc, nullptr);
        read = true;
      }
      if (dm == nullptr || EvaluateDependencies(mcb, addOns[i].lpDependency, dm, nullptr, 0) == 0) continue;
    }
    const INT r = hook(hdc, mcb, hPrinter, hdc, iEsc, cbIn, pvIn, cbOut, pvOut);
    if (r != 0) result = r;
  }
  if (dm != nullptr) GlobalFree(dm);
  return result;
}

}  // namespace

int DocumentEvent(HANDLE hPrinter, HDC hdc, int iEsc, ULONG cbIn, PVOID pvIn, ULONG cbOut, PVOID pvOut) {
  // Step 1: the escapes answered before anything else.
  const DOCEVENT_ESCAPE* escape = nullptr;
  if (iEsc == DOCUMENTEVENT_ESCAPE) {
    escape = Record<DOCEVENT_ESCAPE>(cbIn, pvIn);
    if (escape == nullptr) return DOCUMENTEVENT_UNSUPPORTED;
    if (escape->iEscape == EPSPRINTING && cbOut <= 0x7FFFFFFFu)
      ExtEscape(hdc, EPSPRINTING_FORWARD, escape->cjInput, static_cast<LPCSTR>(escape->pvInData),
                static_cast<int>(cbOut), static_cast<LPSTR>(pvOut));
    if (IsPassThrough(escape->iEscape)) return DOCUMENTEVENT_SUCCESS;
  }

  // Step 2: the block of the printer.
  const std::vector<BYTE> info = PrinterInfo2(hPrinter);
  if (info.empty()) return DOCUMENTEVENT_UNSUPPORTED;
  const auto* pi = reinterpret_cast<const PRINTER_INFO_2W*>(info.data());
  _MCB* mcb = GetModelDataControlBlock(pi->pPrinterName, nullptr, hPrinter);
  if (mcb == nullptr) return DOCUMENTEVENT_UNSUPPORTED;

  // Step 3: the event.
  int result = DOCUMENTEVENT_UNSUPPORTED;
  const DEVMODEW* createDm = nullptr;
  switch (iEsc) {
    case DOCUMENTEVENT_CREATEDCPRE: {
      const auto* pre = Record<DOCEVENT_CREATEDCPRE>(cbIn, pvIn, offsetof(DOCEVENT_CREATEDCPRE, pdm) + sizeof(PDEVMODEW));
      if (pre == nullptr) return DOCUMENTEVENT_UNSUPPORTED;
      createDm = pre->pdm;
      result = CreateDcPreResult(mcb, createDm);
      if (pvOut != nullptr && cbOut >= sizeof(PDEVMODEW)) std::memcpy(pvOut, &pre->pdm, sizeof(PDEVMODEW));
      break;
    }
    case DOCUMENTEVENT_CREATEDCPOST:
      if (hdc == nullptr) ReleaseSelfReference(hPrinter);
      break;
    case DOCUMENTEVENT_DELETEDC:
      ForgetDcHandOff(hdc);
      ReleaseSelfReference(hPrinter);
      break;
    case DOCUMENTEVENT_RESETDCPRE: {
      const auto* next = Record<PDEVMODEW>(cbIn, pvIn);
      if (next != nullptr && pvOut != nullptr && cbOut >= sizeof(PDEVMODEW)) {
        std::memcpy(pvOut, next, sizeof(PDEVMODEW));
        result = DOCUMENTEVENT_SUCCESS;
      }
      break;
    }
    case DOCUMENTEVENT_STARTDOC:
      // The job-control query and print to file come with their dialogs; the hand-off is made on
      // the DOCINFO the client passed, when there is one.
      result = JFStartDocEvent(hdc, mcb, pvIn != nullptr && cbIn >= sizeof(DOCINFOW)
                                              ? static_cast<DOCINFOW*>(pvIn)
                                              : nullptr);
      break;
    case DOCUMENTEVENT_STARTPAGE:
      if (ExtEscape(hdc, DRVESC_PAGENUMBER, 0, nullptr, 0, nullptr) == 1) JobFinishingDrawInstructionPage(hdc, mcb);
      break;
    case DOCUMENTEVENT_ABORTDOC:
      result = JFEndDocEvent(hdc, mcb, TRUE);
      break;
    case DOCUMENTEVENT_ENDDOCPOST:
      result = JFEndDocEvent(hdc, mcb, FALSE);
      break;
    case DOCUMENTEVENT_STARTDOCPOST:
      SendResidentTrueTypeList(hdc);
      result = DOCUMENTEVENT_SUCCESS;
      break;
    case DOCUMENTEVENT_ESCAPE:
      result = JFDocEventEscape(hPrinter, hdc, mcb, escape->iEscape, escape->cjInput, escape->pvInData, cbOut, pvOut);
      break;
    default:
      break;
  }

  // Step 4, the job identity kept across a reset, comes with the job-control dialog.
  // Step 5: the add-ons, then the overlay manager.
  if (result != DOCUMENTEVENT_FAILURE)
    result = RunAddOnHooks(mcb, hPrinter, hdc, iEsc, cbIn, pvIn, cbOut, pvOut, result);
  if (result != DOCUMENTEVENT_FAILURE) {
    const int r = MacroDocumentEventCallBack(hPrinter, hdc, mcb, iEsc, cbIn, pvIn, cbOut, pvOut);
    if (r != 0) result = r;
  }

  // Step 6: a DC that gets further events keeps the DLL loaded; one that downloads a font gets none.
  if (iEsc == DOCUMENTEVENT_CREATEDCPRE && result == DOCUMENTEVENT_SUCCESS) {
    if (OwnField<BOOL>(mcb, createDm, offsetof(_CDEVMODE, fDownloadingFont)) != 0)
      result = DOCUMENTEVENT_UNSUPPORTED;
    else
      TakeSelfReference(hPrinter);
  }
  // Step 7.
  if (iEsc == DOCUMENTEVENT_STARTDOC && result == DOCUMENTEVENT_FAILURE) SetLastError(ERROR_PRINT_CANCELLED);
  return result;
}

}  // namespace velq::printui
