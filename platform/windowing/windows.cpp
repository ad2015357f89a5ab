// Windows: creation and destruction, showing, the title and the extra bytes.
#include <cstring>

#include "platform/kernel/sync.h"
#include "platform/windowing/internal/desktop.h"

namespace velq::plat::win {

// Creates windows as shared objects in the handle table and takes them from WM_NCCREATE to
// WM_NCDESTROY through the procedure of their class. Calls turn a handle into its Window with
// FindWindow, or with Checked where a bad handle must set the last error. The shared pointer keeps
// the object alive while a procedure runs, even if that procedure destroys the window.
std::shared_ptr<Window> FindWindow(HWND hwnd) {
  return HandleTable::Instance().Find<Window>(reinterpret_cast<HANDLE>(hwnd), KindMask(HandleKind::Window));
}

namespace {
std::shared_ptr<Window> Checked(HWND hwnd) {
  auto w = FindWindow(hwnd);
  if (!w) SetLastError(ERROR_INVALID_WINDOW_HANDLE);
  return w;
}
}  // namespace

}  // namespace velq::plat::win

using namespace velq::plat;
using namespace velq::plat::win;

HWND CreateWindowExW(DWORD, LPCWSTR lpClassName, LPCWSTR lpWindowName, DWORD dwStyle, int, int, int, int, HWND, HMENU,
                     HINSTANCE, LPVOID lpParam) {
  auto cls = FindClass(lpClassName);
  if (!cls) {
    SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
    return nullptr;
  }
  auto w = std::make_shared<Window>();
  w->cls = cls;
  w->proc = cls->wc.lpfnWndProc;
  w->title = lpWindowName != nullptr ? std::u16string(lpWindowName) : std::u16string();
  // Visibility and the minimised state are tracked in their own flags, so the stored style leaves
  // these two bits out.
  w->style = dwStyle & ~(WS_VISIBLE | WS_MINIMIZE);
  w->thread = GetCurrentThreadId();
  w->extra.assign(static_cast<size_t>(cls->wc.cbWndExtra), 0);
  QueueOf(w->thread);
  HANDLE h = HandleTable::Instance().Insert(HandleKind::Window, w);
  if (h == nullptr) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  // Set before the first message, because the procedure receives this handle.
  w->hwnd = reinterpret_cast<HWND>(h);
  const LPARAM param = reinterpret_cast<LPARAM>(lpParam);
  // A refused WM_NCCREATE skips WM_CREATE. Both carry lpParam itself as their lParam.
  if (w->proc(w->hwnd, WM_NCCREATE, 0, param) == 0 || w->proc(w->hwnd, WM_CREATE, 0, param) == -1) {
    DestroyWindow(w->hwnd);
    // Set after DestroyWindow, whose messages run the procedure and may change the last error.
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if ((dwStyle & WS_MINIMIZE) != 0) w->minimised = true;
  if ((dwStyle & WS_VISIBLE) != 0) ShowWindow(w->hwnd, w->minimised ? SW_SHOWMINNOACTIVE : SW_SHOW);
  return w->hwnd;
}

BOOL DestroyWindow(HWND hwnd) {
  auto w = Checked(hwnd);
  if (!w) return FALSE;
  if (w->thread != GetCurrentThreadId()) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  // A procedure may call DestroyWindow again while handling WM_DESTROY; the flag ends that call
  // without sending the messages twice.
  if (w->destroying) return TRUE;
  w->destroying = true;
  w->proc(hwnd, WM_DESTROY, 0, 0);
  w->proc(hwnd, WM_NCDESTROY, 0, 0);
  // Removed last, so the handle still resolves while the procedure handles both messages.
  HandleTable::Instance().Remove(reinterpret_cast<HANDLE>(hwnd), KindMask(HandleKind::Window));
  return TRUE;
}

BOOL IsWindow(HWND hwnd) { return FindWindow(hwnd) ? TRUE : FALSE; }

LRESULT DefWindowProcW(HWND hwnd, UINT msg, WPARAM, LPARAM) {
  switch (msg) {
    // CreateWindowExW needs a non-zero answer here; for WM_CREATE the default 0 passes, as -1 is
    // the refusal.
    case WM_NCCREATE: return TRUE;
    case WM_CLOSE: DestroyWindow(hwnd); return 0;
    case WM_QUERYOPEN: return TRUE;
    default: return 0;
  }
}

BOOL ShowWindow(HWND hwnd, int nCmdShow) {
  auto w = Checked(hwnd);
  if (!w) return FALSE;
  const BOOL was = w->visible ? TRUE : FALSE;
  switch (nCmdShow) {
    case SW_HIDE:
      w->visible = false;
      break;
    case SW_SHOWMINNOACTIVE:
    case SW_SHOWMINIMIZED:
    case SW_MINIMIZE:
      w->visible = true;
      w->minimised = true;
      break;
    // SW_SHOW and SW_SHOWNOACTIVATE send no WM_QUERYOPEN and leave a minimised window minimised,
    // just visible.
    default:
      // A restore of a minimised window asks the window first.
      if (w->minimised && nCmdShow != SW_SHOW && nCmdShow != SW_SHOWNOACTIVATE) {
        if (w->proc(hwnd, WM_QUERYOPEN, 0, 0) == 0) {
          w->visible = true;
          break;
        }
        w->minimised = false;
      }
      w->visible = true;
      break;
  }
  return was;
}

BOOL UpdateWindow(HWND hwnd) { return Checked(hwnd) ? TRUE : FALSE; }

BOOL IsWindowVisible(HWND hwnd) {
  auto w = FindWindow(hwnd);
  return w && w->visible ? TRUE : FALSE;
}

BOOL IsIconic(HWND hwnd) {
  auto w = FindWindow(hwnd);
  return w && w->minimised ? TRUE : FALSE;
}

int GetWindowTextW(HWND hwnd, LPWSTR lpString, int nMaxCount) {
  auto w = Checked(hwnd);
  if (!w || lpString == nullptr || nMaxCount <= 0) return 0;
  // A 10-character title with nMaxCount 4 gives 3 characters and the null, and returns 3. The
  // check above keeps nMaxCount - 1 from going negative.
  const size_t n = std::min(w->title.size(), static_cast<size_t>(nMaxCount - 1));
  std::memcpy(lpString, w->title.data(), n * sizeof(WCHAR));
  lpString[n] = 0;
  return static_cast<int>(n);
}

LONG GetWindowLongW(HWND hwnd, int nIndex) {
  auto w = Checked(hwnd);
  if (!w) return 0;
  // The sign is tested first because the cast would turn a negative index into a huge one. With 8
  // extra bytes, index 4 passes (4 + 4 = 8) and 5 fails.
  if (nIndex < 0 || static_cast<size_t>(nIndex) + 4 > w->extra.size()) {
    SetLastError(ERROR_INVALID_INDEX);
    return 0;
  }
  LONG v;
  // Copied bytewise, since the index need not be a multiple of 4.
  std::memcpy(&v, w->extra.data() + nIndex, 4);
  return v;
}

LONG SetWindowLongW(HWND hwnd, int nIndex, LONG dwNewLong) {
  auto w = Checked(hwnd);
  if (!w) return 0;
  if (nIndex < 0 || static_cast<size_t>(nIndex) + 4 > w->extra.size()) {
    SetLastError(ERROR_INVALID_INDEX);
    return 0;
  }
  LONG old;
  std::memcpy(&old, w->extra.data() + nIndex, 4);
  std::memcpy(w->extra.data() + nIndex, &dwNewLong, 4);
  // A previous value of 0 looks the same as a failure; the last error is set on failure alone.
  return old;
}
