// The document and page calls of a printer DC, with their document events, and the abort
// procedure.
#include "platform/gdi/internal/device_context.h"
#include "platform/spooler/internal/write_observer.h"

namespace velq::plat::gdi {

namespace {

LPWSTR OrNull(std::u16string& s, LPCWSTR given) { return given ? s.data() : nullptr; }

// The abort procedure's iError for a write error of the spooler.
int AbortProcError(DWORD err) {
  if (err == ERROR_SUCCESS) return 0;
  return err == ERROR_DISK_FULL ? SP_OUTOFDISK : SP_ERROR;
}

// Asks the DC's abort procedure whether the job goes on; a FALSE answer marks the job cancelled.
bool AskAbortProc(DeviceContext& dc, DWORD err) {
  if (!dc.abortProc || dc.cancelled) return true;
  LastErrorKeeper keep;
  if (dc.abortProc(dc.hdc, AbortProcError(err))) return true;
  dc.cancelled = true;
  return false;
}

bool OnJobWrite(void* context, DWORD error) noexcept {
  try {
    auto dc = FindDC(static_cast<HDC>(context));
    if (!dc) return true;
    std::lock_guard<std::recursive_mutex> lock(dc->mu);
    if (dc->doc == DocState::None) return true;
    if (error != ERROR_SUCCESS) dc->spoolError = error;
    return AskAbortProc(*dc, error);
  } catch (...) {
    return true;
  }
}

// The DC of a document or page call: a DC, not an IC.
std::shared_ptr<DeviceContext> FindPrinterDC(HDC hdc) {
  auto dc = FindDC(hdc);
  if (dc && (dc->ic || dc->memory)) return Fail<std::shared_ptr<DeviceContext>>(nullptr, ERROR_INVALID_HANDLE);
  return dc;
}

template <typename F>
BOOL CallOr(F fn, BOOL absent, auto... args) {
  return fn ? fn(args...) : absent;
}

int StartDocument(DeviceContext& dc, const DOCINFOW* lpdi) {
  if (!lpdi || (lpdi->cbSize != DOCINFOW_SIZE_COMPAT && lpdi->cbSize != static_cast<int>(sizeof(DOCINFOW))) ||
      dc.doc != DocState::None)
    return Fail(SP_ERROR, ERROR_INVALID_PARAMETER);
  DOCINFOW di = *lpdi;
  di.cbSize = sizeof(DOCINFOW);
  if (SendEvent(dc, dc.hdc, DOCUMENTEVENT_STARTDOCPRE, sizeof di, &di, 0, nullptr) == DOCUMENTEVENT_FAILURE)
    return Fail(SP_ERROR, ERROR_PRINT_CANCELLED);

  // The names as the handler left them.
  std::u16string docName = Wide(di.lpszDocName), output = Wide(di.lpszOutput), datatype = Wide(di.lpszDatatype);
  DOC_INFO_1W d1{OrNull(docName, di.lpszDocName), OrNull(output, di.lpszOutput), OrNull(datatype, di.lpszDatatype)};
  const DWORD job = StartDocPrinterW(dc.hPrinter, 1, reinterpret_cast<LPBYTE>(&d1));
  auto undo = [&] {
    LastErrorKeeper keep;
    SendEvent(dc, dc.hdc, DOCUMENTEVENT_ABORTDOC, 0, nullptr, 0, nullptr);
  };
  if (job == 0) {
    undo();
    return SP_ERROR;
  }
  dc.doc = DocState::InDoc;
  dc.jobId = job;
  dc.docName = docName;
  dc.cancelled = false;
  dc.spoolError = ERROR_SUCCESS;

  SetLastError(ERROR_SUCCESS);
  auto startDoc = dc.driver->Fn<PFN_DrvStartDoc>(INDEX_DrvStartDoc);
  if (!CallOr(startDoc, TRUE, dc.pdev.pso, dc.docName.data(), job)) {
    LastErrorKeeper keep;  // the driver's reason
    AbortPrinter(dc.hPrinter);
    EndDocPrinter(dc.hPrinter);
    dc.doc = DocState::None;
    undo();
    return SP_ERROR;
  }
  if (dc.cancelled) {  // the abort procedure stopped the job while the driver wrote
    AbortDocument(dc);
    return Fail(SP_ERROR, ERROR_PRINT_CANCELLED);
  }
  SendEvent(dc, dc.hdc, DOCUMENTEVENT_STARTDOCPOST, 0, nullptr, 0, nullptr);
  return static_cast<int>(job);
}

int StartDocPage(DeviceContext& dc) {
  if (dc.doc != DocState::InDoc) return Fail(SP_ERROR, ERROR_INVALID_PARAMETER);
  if (dc.cancelled) return Fail(SP_ERROR, ERROR_PRINT_CANCELLED);
  SendEvent(dc, dc.hdc, DOCUMENTEVENT_STARTPAGE, 0, nullptr, 0, nullptr);
  if (dc.cancelled) return Fail(SP_ERROR, ERROR_PRINT_CANCELLED);
  if (dc.doc != DocState::InDoc) return Fail(SP_ERROR, ERROR_INVALID_PARAMETER);  // the handler ended it
  if (!StartPagePrinter(dc.hPrinter)) return SP_ERROR;
  dc.doc = DocState::InPage;
  SetLastError(ERROR_SUCCESS);
  auto startPage = dc.driver->Fn<PFN_DrvStartPage>(INDEX_DrvStartPage);
  if (!CallOr(startPage, TRUE, dc.pdev.pso)) {
    LastErrorKeeper keep;
    EndPagePrinter(dc.hPrinter);
    dc.doc = DocState::InDoc;
    return SP_ERROR;
  }
  return 1;
}

int EndDocPage(DeviceContext& dc) {
  if (dc.doc != DocState::InPage) return Fail(SP_ERROR, ERROR_INVALID_PARAMETER);
  SetLastError(ERROR_SUCCESS);
  auto sendPage = dc.driver->Fn<PFN_DrvSendPage>(INDEX_DrvSendPage);
  bool ok = CallOr(sendPage, TRUE, dc.pdev.pso) != FALSE;
  DWORD err = GetLastError();
  dc.doc = DocState::InDoc;
  if (!EndPagePrinter(dc.hPrinter) && ok) {
    ok = false;
    err = GetLastError();
  }
  SendEvent(dc, dc.hdc, DOCUMENTEVENT_ENDPAGE, 0, nullptr, 0, nullptr);
  AskAbortProc(dc, dc.spoolError);
  if (ok && dc.cancelled) {
    ok = false;
    err = ERROR_PRINT_CANCELLED;
  }
  if (dc.cancelled) AbortPrinter(dc.hPrinter);
  if (!ok) return Fail(SP_ERROR, err);
  return 1;
}

int EndDocument(DeviceContext& dc) {
  if (dc.doc == DocState::None) return Fail(SP_ERROR, ERROR_INVALID_PARAMETER);
  if (dc.cancelled) {
    AbortDocument(dc);
    return Fail(SP_ERROR, ERROR_PRINT_CANCELLED);
  }
  SendEvent(dc, dc.hdc, DOCUMENTEVENT_ENDDOCPRE, 0, nullptr, 0, nullptr);
  SetLastError(ERROR_SUCCESS);
  auto endDoc = dc.driver->Fn<PFN_DrvEndDoc>(INDEX_DrvEndDoc);
  bool ok = CallOr(endDoc, TRUE, dc.pdev.pso, FLONG{0}) != FALSE;
  DWORD err = GetLastError();
  // A write of the document that failed leaves a hole in the output, whatever the driver says.
  if (ok && dc.spoolError != ERROR_SUCCESS) {
    ok = false;
    err = dc.spoolError;
  }
  dc.doc = DocState::None;
  if (ok && !dc.cancelled && !EndDocPrinter(dc.hPrinter)) {
    ok = false;
    err = GetLastError();  // the spooler removed what it could not complete
  } else if (!ok || dc.cancelled) {
    // A document that failed ends as a cancelled one: the spooler drops the partial output
    // instead of keeping it as a finished job.
    LastErrorKeeper keep;
    AbortPrinter(dc.hPrinter);
    EndDocPrinter(dc.hPrinter);
  }
  if (!ok || dc.cancelled) {  // no complete output
    if (dc.cancelled) err = ERROR_PRINT_CANCELLED;
    dc.cancelled = false;
    SendEvent(dc, dc.hdc, DOCUMENTEVENT_ABORTDOC, 0, nullptr, 0, nullptr);
    return Fail(SP_ERROR, err);
  }
  SendEvent(dc, dc.hdc, DOCUMENTEVENT_ENDDOCPOST, 0, nullptr, 0, nullptr);
  return 1;
}

}  // namespace

void AbortDocument(DeviceContext& dc) {
  LastErrorKeeper keep;
  SendEvent(dc, dc.hdc, DOCUMENTEVENT_ABORTDOC, 0, nullptr, 0, nullptr);
  auto endDoc = dc.driver->Fn<PFN_DrvEndDoc>(INDEX_DrvEndDoc);
  if (endDoc) endDoc(dc.pdev.pso, ED_ABORTDOC);
  AbortPrinter(dc.hPrinter);
  EndDocPrinter(dc.hPrinter);
  dc.doc = DocState::None;
  dc.cancelled = false;
}

void WatchJobWrites(DeviceContext& dc) { spool::SetWriteObserver(dc.hPrinter, &OnJobWrite, dc.hdc); }

void UnwatchJobWrites(DeviceContext& dc) {
  if (dc.hPrinter) spool::SetWriteObserver(dc.hPrinter, nullptr, nullptr);
}

}  // namespace velq::plat::gdi

using namespace velq::plat;
using namespace velq::plat::gdi;

namespace {

// Runs a document or page call on a printer DC under its lock.
template <typename F>
int OnPrinterDC(HDC hdc, F body) {
  return Guarded<int>(SP_ERROR, [&]() -> int {
    auto dc = FindPrinterDC(hdc);
    if (!dc) return SP_ERROR;
    std::lock_guard<std::recursive_mutex> lock(dc->mu);
    if (dc->deleting) return Fail(SP_ERROR, ERROR_INVALID_HANDLE);
    return body(*dc);
  });
}

}  // namespace

PLATFORM_API int StartDocW(HDC hdc, const DOCINFOW* lpdi) {
  return OnPrinterDC(hdc, [&](DeviceContext& dc) { return StartDocument(dc, lpdi); });
}

PLATFORM_API int StartPage(HDC hdc) { return OnPrinterDC(hdc, StartDocPage); }

PLATFORM_API int EndPage(HDC hdc) { return OnPrinterDC(hdc, EndDocPage); }

PLATFORM_API int EndDoc(HDC hdc) { return OnPrinterDC(hdc, EndDocument); }

PLATFORM_API int AbortDoc(HDC hdc) {
  return OnPrinterDC(hdc, [](DeviceContext& dc) {
    if (dc.doc == DocState::None) return Fail(SP_ERROR, ERROR_INVALID_PARAMETER);
    AbortDocument(dc);
    return 1;
  });
}

PLATFORM_API int SetAbortProc(HDC hdc, ABORTPROC lpAbortProc) {
  return OnPrinterDC(hdc, [&](DeviceContext& dc) {
    dc.abortProc = lpAbortProc;
    return 1;
  });
}
