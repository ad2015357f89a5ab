// Printer DCs and information contexts: creation with the CREATEDC events and the PDEV chain, and
// deletion.
#include "platform/gdi/internal/device_context.h"

#include <sys/stat.h>

#include "platform/kernel/module.h"

namespace velq::plat::gdi {

namespace {

// A GetPrinterW or GetPrinterDriverW record in a buffer of its own; empty on failure.
template <typename Get>
std::vector<BYTE> Record(Get get) {
  // The first call only asks for the size, so its result is ignored and needed alone decides. A
  // size of 0 and a failed second call both give an empty vector, which is all that callers test.
  DWORD needed = 0;
  get(nullptr, 0, &needed);
  if (needed == 0) return {};
  std::vector<BYTE> buf(needed);
  if (!get(buf.data(), needed, &needed)) return {};
  return buf;
}


// What the spooler knows of the printer: its graphics DLL, its printer interface DLL (empty when
// none) and its default DEVMODE (empty when none). False with the last error.
bool ReadPrinter(HANDLE h, std::u16string* driverPath, std::u16string* configFile, std::vector<BYTE>* devmode) {
  std::vector<BYTE> drv = Record([&](LPBYTE b, DWORD cb, LPDWORD need) {
    return GetPrinterDriverW(h, nullptr, 2, b, cb, need);
  });
  if (drv.empty()) return false;
  // The record's string pointers hold only as long as drv does, so both paths are copied into the
  // caller's strings here.
  const auto* di = reinterpret_cast<const DRIVER_INFO_2W*>(drv.data());
  *driverPath = Wide(di->pDriverPath);
  *configFile = Wide(di->pConfigFile);
  std::vector<BYTE> info = Record([&](LPBYTE b, DWORD cb, LPDWORD need) { return GetPrinterW(h, 2, b, cb, need); });
  if (info.empty()) return false;
  const auto* pi = reinterpret_cast<const PRINTER_INFO_2W*>(info.data());
  devmode->clear();
  if (pi->pDevMode) CopyDevmode(pi->pDevMode, devmode);
  return true;
}

// The printer interface DLL and its DrvDocumentEvent, when the file is there and exports it.
void LoadInterfaceDll(const std::u16string& path, DeviceContext& dc) {
  if (path.empty()) return;
  struct stat st;
  if (stat(ToUtf8(path).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return;
  // A DLL that will not load, or that lacks the export, just leaves the DC without events. That is
  // no failure of the creation, so the last error must not show it.
  LastErrorKeeper keep;
  HMODULE ui = LoadLibraryW(path.c_str());
  if (!ui) return;
  auto event = reinterpret_cast<PFN_DRVDOCUMENTEVENT>(
      reinterpret_cast<void (*)()>(GetProcAddress(ui, "DrvDocumentEvent")));
  if (!event) {
    FreeLibrary(ui);
    return;
  }
  dc.uiModule = ui;
  dc.docEvent = event;
  dc.events = true;
}

// Releases what a DC holds besides its PDEV: the write observer, the spooler handle and the
// printer interface DLL. The last error is kept.
void ReleaseHoldings(DeviceContext& dc) {
  LastErrorKeeper keep;
  UnwatchJobWrites(dc);
  if (dc.hPrinter) ClosePrinter(dc.hPrinter);
  // The fields are reset as they are released, so a second call neither closes the printer nor
  // frees the DLL again.
  dc.hPrinter = nullptr;
  if (dc.uiModule) FreeLibrary(dc.uiModule);
  dc.uiModule = nullptr;
  dc.docEvent = nullptr;
  dc.events = false;
}

// Each step leans on the one before: printer, driver, interface DLL, CREATEDCPRE, PDEV, handle,
// CREATEDCPOST. A failure undoes what the earlier steps took and returns nullptr.
HDC CreateDeviceContext(LPCWSTR pwszDriver, LPCWSTR pwszDevice, const DEVMODEW* pdm, bool ic) {
  if (!pwszDevice || !pwszDevice[0]) return Fail<HDC>(nullptr, ERROR_INVALID_PARAMETER);
  std::vector<BYTE> callerDm;
  if (pdm && !CopyDevmode(pdm, &callerDm)) return Fail<HDC>(nullptr, ERROR_INVALID_PARAMETER);

  auto dc = std::make_shared<DeviceContext>();
  // Held to the end, because the handle can be looked up from other threads as soon as it is in
  // the table, before the pen and brush are set. Declared after dc, so the mutex is unlocked
  // before this reference goes.
  std::lock_guard<std::recursive_mutex> lock(dc->mu);
  dc->ic = ic;
  dc->driverArg = Wide(pwszDriver);
  dc->device = Wide(pwszDevice);
  PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ACCESS_USE};
  std::u16string name = dc->device;
  if (!OpenPrinterW(name.data(), &dc->hPrinter, &defaults)) return nullptr;

  std::u16string driverPath, configFile;
  std::vector<BYTE> defaultDm;
  if (!ReadPrinter(dc->hPrinter, &driverPath, &configFile, &defaultDm) ||
      !(dc->driver = BindGraphicsDriver(driverPath))) {
    ReleaseHoldings(*dc);
    return nullptr;
  }
  LoadInterfaceDll(configFile, *dc);

  // CREATEDCPRE with the DEVMODE the DC would use; the handler may hand another.
  std::vector<BYTE> devmode = callerDm.empty() ? std::move(defaultDm) : std::move(callerDm);
  DOCEVENT_CREATEDCPRE pre{dc->driverArg.data(), dc->device.data(),
                           devmode.empty() ? nullptr : reinterpret_cast<DEVMODEW*>(devmode.data()), ic ? TRUE : FALSE};
  PDEVMODEW chosen = nullptr;
  // Cleared first so that, after a failure, ERROR_SUCCESS means the handler set no error of its
  // own; ERROR_CANCELLED then stands in.
  SetLastError(ERROR_SUCCESS);
  const int preResult = SendEvent(*dc, nullptr, DOCUMENTEVENT_CREATEDCPRE, sizeof pre, &pre, sizeof chosen, &chosen);
  if (preResult == DOCUMENTEVENT_FAILURE) {
    if (GetLastError() == ERROR_SUCCESS) SetLastError(ERROR_CANCELLED);
    ReleaseHoldings(*dc);
    return nullptr;
  }
  // This silences the handler for the rest of the DC's life, CREATEDCPOST and DELETEDC included.
  // The DLL itself stays loaded until ReleaseHoldings.
  if (preResult == DOCUMENTEVENT_UNSUPPORTED) dc->events = false;
  if (chosen) {
    std::vector<BYTE> handed;
    // The handler's DEVMODE is copied, not kept. If it cannot be copied, the one passed to
    // CREATEDCPRE stays in use.
    if (CopyDevmode(chosen, &handed)) devmode = std::move(handed);
  }

  Pdev p;
  bool ok = EnablePdev(*dc, std::move(devmode), &p);
  if (ok) {
    ok = CompletePdev(*dc->driver, p);
    if (!ok) DisablePdev(*dc->driver, p);
  }
  HANDLE h = nullptr;
  if (ok) {
    dc->pdev = std::move(p);
    h = HandleTable::Instance().Insert(HandleKind::Gdi, dc);
    if (!h) {
      DisablePdev(*dc->driver, dc->pdev);
      // Set after DisablePdev, so that nothing the driver does while shutting down can replace it.
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      ok = false;
    }
  }
  if (!ok) {
    {
      LastErrorKeeper keep;
      PDEVMODEW none = nullptr;
      // A handler that saw CREATEDCPRE gets its CREATEDCPOST on failure too, with a null DC and a
      // null DEVMODE, so it can free what it allocated. This has to come before ReleaseHoldings,
      // which unloads the DLL.
      SendEvent(*dc, nullptr, DOCUMENTEVENT_CREATEDCPOST, sizeof none, &none, 0, nullptr);
    }
    ReleaseHoldings(*dc);
    return nullptr;
  }
  dc->hdc = reinterpret_cast<HDC>(h);
  dc->attrs.pen = ObjectRef(StockObject(BLACK_PEN));
  dc->attrs.brush = ObjectRef(StockObject(WHITE_BRUSH));
  if (!ic) WatchJobWrites(*dc);
  PDEVMODEW used = dc->pdev.Devmode();
  // The input is the address of the DEVMODE pointer, so the size given is that of a pointer and
  // not of the DEVMODE.
  SendEvent(*dc, dc->hdc, DOCUMENTEVENT_CREATEDCPOST, sizeof used, &used, 0, nullptr);
  return dc->hdc;
}

}  // namespace

std::shared_ptr<DeviceContext> FindDC(HDC hdc) {
  auto obj = HandleTable::Instance().Lookup(hdc, KindMask(HandleKind::Gdi));
  // A GDI handle of another type fails the cast and is reported as invalid. The returned reference
  // keeps the DC alive after its handle is removed, but does not lock it; callers take dc->mu
  // themselves.
  auto dc = std::dynamic_pointer_cast<DeviceContext>(obj);
  if (!dc) SetLastError(ERROR_INVALID_HANDLE);
  return dc;
}

int SendEvent(DeviceContext& dc, HDC hdc, int event, ULONG cbIn, PVOID pvIn, ULONG cbOut, PVOID pvOut) {
  if (!dc.events || !dc.docEvent) return DOCUMENTEVENT_UNSUPPORTED;
  // Counts the handler calls in progress on this DC, nested ones included; the destructor takes
  // the count back even when an exception passes.
  struct Depth {
    int& d;
    explicit Depth(int& v) : d(v) { ++d; }
    ~Depth() { --d; }
  } depth(dc.eventDepth);
  return dc.docEvent(dc.hPrinter, hdc, event, cbIn, pvIn, cbOut, pvOut);
}

}  // namespace velq::plat::gdi

using namespace velq::plat;
using namespace velq::plat::gdi;

PLATFORM_API HDC CreateDCW(LPCWSTR pwszDriver, LPCWSTR pwszDevice, LPCWSTR, const DEVMODEW* pdm) {
  return Guarded<HDC>(nullptr, [&] { return CreateDeviceContext(pwszDriver, pwszDevice, pdm, false); });
}

PLATFORM_API HDC CreateICW(LPCWSTR pwszDriver, LPCWSTR pwszDevice, LPCWSTR, const DEVMODEW* pdm) {
  return Guarded<HDC>(nullptr, [&] { return CreateDeviceContext(pwszDriver, pwszDevice, pdm, true); });
}

PLATFORM_API BOOL DeleteDC(HDC hdc) {
  return Guarded<BOOL>(FALSE, [&]() -> BOOL {
    auto dc = FindDC(hdc);
    if (!dc) return FALSE;
    std::lock_guard<std::recursive_mutex> lock(dc->mu);
    // Two threads can both find the DC before either removes the handle. The second gets the lock
    // later and stops here, as does a handler that calls DeleteDC again from within DELETEDC.
    if (dc->deleting) return Fail<BOOL>(FALSE, ERROR_INVALID_HANDLE);
    dc->deleting = true;
    if (dc->memory) {
      DeleteMemoryDC(*dc);
      HandleTable::Instance().Remove(hdc, KindMask(HandleKind::Gdi));
      return TRUE;
    }
    if (dc->doc != DocState::None) AbortDocument(*dc);
    // The handler still needs the DLL and the printer handle, so ReleaseHoldings comes last, after
    // the PDEV is disabled.
    SendEvent(*dc, hdc, DOCUMENTEVENT_DELETEDC, 0, nullptr, 0, nullptr);
    DisablePdev(*dc->driver, dc->pdev);
    HandleTable::Instance().Remove(hdc, KindMask(HandleKind::Gdi));
    ReleaseHoldings(*dc);
    // Another thread may still hold a reference to the DC, so the saved states and selected
    // objects are dropped now and not with the last reference.
    dc->saved.clear();
    dc->attrs = DcAttributes{};  // lets go of the selected objects
    return TRUE;
  });
}
