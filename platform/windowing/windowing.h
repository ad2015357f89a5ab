// Windowing, first slice: a headless desktop inside the process. Window classes (names compared
// without regard to case), windows whose handles live in the layer's handle table, per-thread
// message queues, the message loop calls, showing and hiding, window extra bytes, and the stock
// cursor and icon.
//
// Queues belong to threads: a thread gets one when it first creates a window or calls a message
// function. PostMessageW puts a message into the queue of the window's thread from any thread;
// SendMessageW calls the procedure of a window of the calling thread at once (a window of another
// thread fails with ERROR_INVALID_PARAMETER and answers 0). GetMessageW waits for a posted
// message; after PostQuitMessage it answers WM_QUIT (FALSE) once the messages posted before it
// have been taken. Nothing is drawn: UpdateWindow only validates the window.
#pragma once

#include "platform/base/errors.h"
#include "platform/base/types.h"

VELQ_DECLARE_HANDLE(HWND);
VELQ_DECLARE_HANDLE(HICON);
VELQ_DECLARE_HANDLE(HMENU);
VELQ_DECLARE_HANDLE(HBRUSH);
typedef HICON HCURSOR;
typedef WORD ATOM;

#ifndef ERROR_CLASS_ALREADY_EXISTS
#define ERROR_CLASS_ALREADY_EXISTS 1410u
#endif
#ifndef ERROR_CANNOT_FIND_WND_CLASS
#define ERROR_CANNOT_FIND_WND_CLASS 1407u
#endif
#ifndef ERROR_INVALID_WINDOW_HANDLE
#define ERROR_INVALID_WINDOW_HANDLE 1400u
#endif
#ifndef ERROR_ACCESS_DENIED
#define ERROR_ACCESS_DENIED 5u
#endif
#ifndef ERROR_INVALID_INDEX
#define ERROR_INVALID_INDEX 1413u
#endif

// Messages.
#define WM_NULL 0x0000u
#define WM_CREATE 0x0001u
#define WM_DESTROY 0x0002u
#define WM_CLOSE 0x0010u
#define WM_QUIT 0x0012u
#define WM_QUERYOPEN 0x0013u
#define WM_SHOWWINDOW 0x0018u
#define WM_NCCREATE 0x0081u
#define WM_NCDESTROY 0x0082u
#define WM_USER 0x0400u

// Show commands.
#ifndef SW_HIDE
#define SW_HIDE 0
#endif
#ifndef SW_SHOWNORMAL
#define SW_SHOWNORMAL 1
#endif
#ifndef SW_SHOWMINIMIZED
#define SW_SHOWMINIMIZED 2
#endif
#ifndef SW_SHOWMAXIMIZED
#define SW_SHOWMAXIMIZED 3
#endif
#ifndef SW_SHOWNOACTIVATE
#define SW_SHOWNOACTIVATE 4
#endif
#ifndef SW_SHOW
#define SW_SHOW 5
#endif
#ifndef SW_MINIMIZE
#define SW_MINIMIZE 6
#endif
#ifndef SW_SHOWMINNOACTIVE
#define SW_SHOWMINNOACTIVE 7
#endif
#ifndef SW_RESTORE
#define SW_RESTORE 9
#endif
#ifndef SW_SHOWDEFAULT
#define SW_SHOWDEFAULT 10
#endif

// Window styles.
#define WS_OVERLAPPED 0x00000000u
#define WS_CAPTION 0x00C00000u
#define WS_SYSMENU 0x00080000u
#define WS_THICKFRAME 0x00040000u
#define WS_MINIMIZEBOX 0x00020000u
#define WS_MAXIMIZEBOX 0x00010000u
#define WS_OVERLAPPEDWINDOW \
  (WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX)
#define WS_VISIBLE 0x10000000u
#define WS_MINIMIZE 0x20000000u
#define CW_USEDEFAULT (static_cast<int>(0x80000000u))

// Stock cursors and icons, and LoadImageW.
#define IDC_ARROW MAKEINTRESOURCEW(32512)
#define IDI_APPLICATION MAKEINTRESOURCEW(32512)
#define IMAGE_BITMAP 0u
#define IMAGE_ICON 1u
#define IMAGE_CURSOR 2u
#define LR_DEFAULTCOLOR 0x0000u
#define LR_SHARED 0x8000u

typedef LRESULT (*WNDPROC)(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

typedef struct tagWNDCLASSEXW {
  UINT cbSize;  // sizeof(WNDCLASSEXW)
  UINT style;
  WNDPROC lpfnWndProc;
  int cbClsExtra;
  int cbWndExtra;
  HINSTANCE hInstance;
  HICON hIcon;
  HCURSOR hCursor;
  HBRUSH hbrBackground;
  LPCWSTR lpszMenuName;
  LPCWSTR lpszClassName;
  HICON hIconSm;
} WNDCLASSEXW;

typedef struct tagPOINT_MSG {
  LONG x;
  LONG y;
} POINT_MSG;

typedef struct tagMSG {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  DWORD time;
  POINT_MSG pt;
} MSG, *LPMSG;

// Classes: cbSize must be sizeof(WNDCLASSEXW), a procedure and a name are required, the extra byte
// counts lie in [0, 40]. A name registered twice fails with ERROR_CLASS_ALREADY_EXISTS. Returns the
// class atom (0 on failure).
PLATFORM_API ATOM RegisterClassExW(const WNDCLASSEXW* wc);
PLATFORM_API BOOL UnregisterClassW(LPCWSTR lpClassName, HINSTANCE hInstance);

// Windows: WM_NCCREATE and WM_CREATE are sent (an answer of FALSE or -1 destroys the window and
// the call fails); WS_VISIBLE shows it. The window belongs to the calling thread.
PLATFORM_API HWND CreateWindowExW(DWORD dwExStyle, LPCWSTR lpClassName, LPCWSTR lpWindowName, DWORD dwStyle, int x,
                                  int y, int nWidth, int nHeight, HWND hWndParent, HMENU hMenu, HINSTANCE hInstance,
                                  LPVOID lpParam);
// Only the window's own thread destroys it (ERROR_ACCESS_DENIED otherwise): WM_DESTROY, then
// WM_NCDESTROY, then the handle is gone.
PLATFORM_API BOOL DestroyWindow(HWND hwnd);
PLATFORM_API BOOL IsWindow(HWND hwnd);
// WM_CLOSE destroys the window; WM_QUERYOPEN answers TRUE; everything else answers 0.
PLATFORM_API LRESULT DefWindowProcW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// SW_HIDE hides; SW_SHOWMINNOACTIVE, SW_SHOWMINIMIZED and SW_MINIMIZE minimise; the others show the
// window restored, which for a minimised window first sends WM_QUERYOPEN: an answer of 0 keeps it
// minimised. Returns whether the window was visible before.
PLATFORM_API BOOL ShowWindow(HWND hwnd, int nCmdShow);
PLATFORM_API BOOL UpdateWindow(HWND hwnd);
PLATFORM_API BOOL IsWindowVisible(HWND hwnd);
PLATFORM_API BOOL IsIconic(HWND hwnd);
// The title; returns its length copied (truncated to nMaxCount - 1 and terminated).
PLATFORM_API int GetWindowTextW(HWND hwnd, LPWSTR lpString, int nMaxCount);
// Window extra bytes: an index in [0, cbWndExtra - 4]; others fail with ERROR_INVALID_INDEX.
PLATFORM_API LONG GetWindowLongW(HWND hwnd, int nIndex);
PLATFORM_API LONG SetWindowLongW(HWND hwnd, int nIndex, LONG dwNewLong);

// Messages.
PLATFORM_API BOOL PostMessageW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
PLATFORM_API LRESULT SendMessageW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// hwnd NULL and a range of 0, 0 take every message; otherwise only those that match. -1 on an
// invalid window filter.
PLATFORM_API BOOL GetMessageW(LPMSG lpMsg, HWND hwnd, UINT wMsgFilterMin, UINT wMsgFilterMax);
PLATFORM_API BOOL TranslateMessage(const MSG* lpMsg);
PLATFORM_API LRESULT DispatchMessageW(const MSG* lpMsg);
PLATFORM_API void PostQuitMessage(int nExitCode);

// Cursors and icons: the stock arrow and application icon with hInstance NULL; a module's icon or
// cursor by its resource name (NULL when the module carries none).
PLATFORM_API HCURSOR LoadCursorW(HINSTANCE hInstance, LPCWSTR lpCursorName);
PLATFORM_API HICON LoadIconW(HINSTANCE hInstance, LPCWSTR lpIconName);
PLATFORM_API HANDLE LoadImageW(HINSTANCE hInst, LPCWSTR name, UINT type, int cx, int cy, UINT fuLoad);

// The entry of a GUI program, defined by the program and called by the layer's program entry
// (the static library velq_winmain) with the command line after the program's token, in code
// page 1252.
int WinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPSTR lpCmdLine, int nShowCmd);
