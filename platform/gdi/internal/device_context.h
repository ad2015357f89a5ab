// The DC record: the printer and its spooler handle, the graphics DLL's binding, the PDEV with
// its surface and device answers, the printer interface DLL's event hook, the document state and
// the attributes that the drawing calls keep.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/base/internal/handle_table.h"
#include "platform/base/internal/text.h"
#include "platform/gdi/dc_state.h"
#include "platform/gdi/gdi.h"
#include "platform/gdi/internal/gdi_object.h"
#include "platform/gdi/internal/graphics_driver.h"

namespace velq::plat::gdi {

// A transform applied to row vectors: x' = m11 x + m21 y + dx, y' = m12 x + m22 y + dy.
struct Matrix {
  double m11 = 1, m12 = 0, m21 = 0, m22 = 1, dx = 0, dy = 0;
};

// The state that the drawing calls set and read (mapping, colours, selected objects, clip). It
// belongs to the DC, not to its PDEV: ResetDC leaves it alone, and SaveDC copies it whole.
struct DcAttributes {
  int rop2 = R2_COPYPEN;
  int bkMode = OPAQUE;
  COLORREF bkColor = 0x00FFFFFFu;
  COLORREF textColor = 0;
  int polyFillMode = ALTERNATE;
  int stretchMode = BLACKONWHITE;
  COLORADJUSTMENT colorAdjust{sizeof(COLORADJUSTMENT), 0, 0, 10000, 10000, 10000, 0, 10000, 0, 0, 0, 0};
  UINT textAlign = 0;
  int justifyExtra = 0;
  int justifyCount = 0;
  int charExtra = 0;
  POINT brushOrg{0, 0};
  int graphicsMode = GM_COMPATIBLE;
  FLOAT miterLimit = 10.0f;
  POINT current{0, 0};  // logical units
  int mapMode = MM_TEXT;
  POINT windowOrg{0, 0};
  SIZE windowExt{1, 1};
  POINT viewportOrg{0, 0};
  SIZE viewportExt{1, 1};
  Matrix world;
  ObjectRef pen;
  ObjectRef brush;
  // The clip region in device units, within the surface it was set on; null: no clip. Never
  // changed in place (a new clip is a new region), so that saved states share it.
  std::shared_ptr<const Region> clip;
  ObjectRef font;  // empty: the stock SYSTEM_FONT
};

struct DeviceFontList;
struct TextState;

// One PDEV of the DC: the engine device it was enabled on, the driver's PDEV and surface, its
// answers, and the DEVMODE it was enabled with (kept for its life).
struct Pdev {
  std::vector<BYTE> devmode;  // empty: enabled without a DEVMODE
  HDEV hdev = nullptr;
  DHPDEV dhpdev = nullptr;
  HSURF hsurf = nullptr;
  SURFOBJ* pso = nullptr;
  GDIINFO gdi{};
  DEVINFO devinfo{};
  HSURF patterns[HS_DDI_MAX]{};
  uint64_t serial = 0;  // names the PDEV in brush realisations; never reused
  std::vector<std::weak_ptr<BrushObject>> realised;  // brushes realised on this PDEV
  std::shared_ptr<const DeviceFontList> deviceFonts;  // asked of the driver on first use

  DEVMODEW* Devmode() { return devmode.empty() ? nullptr : reinterpret_cast<DEVMODEW*>(devmode.data()); }
};

enum class DocState { None, InDoc, InPage };

struct PathBracket;

struct DeviceContext : KernelObject {
  // Every call on the DC holds this; event handlers and the abort procedure re-enter on the
  // printing thread.
  std::recursive_mutex mu;

  HDC hdc = nullptr;  // set once the DC is in the handle table
  bool ic = false;
  bool deleting = false;
  std::u16string driverArg;
  std::u16string device;
  HANDLE hPrinter = nullptr;  // the driver's hDriver, open until DeleteDC
  std::shared_ptr<const GraphicsDriver> driver;
  Pdev pdev;
  DcAttributes attrs;
  std::vector<DcAttributes> saved;  // SaveDC levels 1..n

  // The printer interface DLL.
  HMODULE uiModule = nullptr;
  PFN_DRVDOCUMENTEVENT docEvent = nullptr;
  bool events = false;  // false: no (further) events
  int eventDepth = 0;   // > 0 while an event is being delivered

  // The document.
  DocState doc = DocState::None;
  DWORD jobId = 0;
  std::u16string docName;
  bool cancelled = false;   // the abort procedure cancelled the job
  DWORD spoolError = 0;     // the job's last write error
  ABORTPROC abortProc = nullptr;

  // The path of BeginPath .. EndPath (null: none).
  std::shared_ptr<PathBracket> path;

  // A memory DC: no driver; pdev.pso is the selected bitmap's surface, drawn by the raster core.
  bool memory = false;
  ObjectRef bitmap;

  std::shared_ptr<TextState> text;  // the realised font
};

// The DC of hdc, or nullptr with ERROR_INVALID_HANDLE.
std::shared_ptr<DeviceContext> FindDC(HDC hdc);

// Sends a document event to the printer interface DLL when the DC has events; 0 otherwise.
int SendEvent(DeviceContext& dc, HDC hdc, int event, ULONG cbIn, PVOID pvIn, ULONG cbOut, PVOID pvOut);

// A copy of a DEVMODE of dmSize + dmDriverExtra bytes; false when dmSize cannot hold the size
// fields themselves.
bool CopyDevmode(const DEVMODEW* dm, std::vector<BYTE>* out);

// DrvEnablePDEV on a new engine device, with the DEVMODE (taken over), the DC's device name and
// spooler handle. False with the last error; nothing is left to undo then.
bool EnablePdev(DeviceContext& dc, std::vector<BYTE> devmode, Pdev* out);
// DrvCompletePDEV and DrvEnableSurface. False with the last error; DisablePdev undoes what was done.
bool CompletePdev(const GraphicsDriver& drv, Pdev& p);
// DrvDisableSurface (when the surface was enabled), DrvDisablePDEV and the engine device; the last
// error is kept.
void DisablePdev(const GraphicsDriver& drv, Pdev& p);

// Lets a memory DC's bitmap and selected objects go (DeleteDC).
void DeleteMemoryDC(DeviceContext& dc);

// Aborts the DC's document: ABORTDOC, DrvEndDoc(ED_ABORTDOC), the job aborted and ended. The
// last error is kept.
void AbortDocument(DeviceContext& dc);

// The spooler's write observer of a DC's job (the abort procedure), installed and removed with the
// DC.
void WatchJobWrites(DeviceContext& dc);
void UnwatchJobWrites(DeviceContext& dc);

// A copy of a string from outside ("" for NULL).
inline std::u16string Wide(LPCWSTR s) { return s ? std::u16string(s, WideLength(s)) : std::u16string(); }

// Keeps the thread's last error across a scope.
class LastErrorKeeper {
 public:
  LastErrorKeeper() : err_(GetLastError()) {}
  ~LastErrorKeeper() { SetLastError(err_); }
  LastErrorKeeper(const LastErrorKeeper&) = delete;
  LastErrorKeeper& operator=(const LastErrorKeeper&) = delete;

 private:
  DWORD err_;
};

// Runs the body of an exported call; no exception leaves it.
template <typename R, typename F>
R Guarded(R failValue, F&& body) noexcept {
  try {
    return body();
  } catch (...) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return failValue;
  }
}

template <typename R>
R Fail(R value, DWORD error) {
  SetLastError(error);
  return value;
}

}  // namespace velq::plat::gdi
