// The player program: its start in twelve steps, the main window, the player thread and the
// close of the window, which never overlaps the thread's use of the context.
#include "platform/kernel/file.h"
#include "platform/kernel/sync.h"
#include "platform/windowing/windowing.h"
#include "player/program.h"

namespace velq::player {

namespace {

// Set by PlayerMain and PlayerRun before the window is created, because WndProc is called by the
// system and gets no context argument.
PlayerGlobals* gProgram = nullptr;  // the program's one context, for the window procedure
// Non-null from CreateThread until PlayerRun closes the handle. WndProc takes null to mean that
// there is no thread to wait for.
HANDLE gThread = nullptr;
// Atomic because the player thread sets it while WndProc reads it on the window's thread.
std::atomic<bool> gThreadFinished{false};

constexpr int kIconLarge = 700, kIconSmall = 702;
constexpr ULONG_PTR kBackgroundBrush = 13;  // the system colour index 12 plus one

}  // namespace

// Needs g->hLangLib, which supplies the icons, and the class name string. If the large icon is
// missing, the system's application icon takes its place and hIconSm stays null.
BOOL InitInstance(PlayerGlobals* g) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(WNDCLASSEXW);
  wc.style = 0;
  wc.lpfnWndProc = &WndProc;
  wc.cbClsExtra = 0;
  wc.cbWndExtra = 4;
  wc.hInstance = g->hInstance;
  wc.hIcon = LoadIconW(g->hLangLib, MAKEINTRESOURCEW(kIconLarge));
  if (wc.hIcon != nullptr)
    wc.hIconSm = static_cast<HICON>(LoadImageW(g->hLangLib, MAKEINTRESOURCEW(kIconSmall), IMAGE_ICON, 16, 16, 0));
  else
    wc.hIcon = LoadIconW(nullptr, IDI_APPLICATION);
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(kBackgroundBrush);
  wc.lpszClassName = jfGetString(g, kStrClassName, 0);
  return wc.lpszClassName != nullptr && RegisterClassExW(&wc) != 0 ? TRUE : FALSE;
}

// Reads the flags straight from the loaded bytes, before the player thread has parsed any record.
// Byte 0 is the record type, so the field lies one byte beyond its offset in the layout. A short
// journal or another first record gives FALSE, and the window is shown minimised.
BOOL QueryHideTobrelay(PlayerGlobals* g) {
  const auto& b = g->journalBytes;
  if (b.size() < 1 + journal::layout::kDocHeadSize || b[0] != journal::JR_DOCHEAD) return FALSE;
  const uint16_t flags = journal::Le16(b.data() + 1 + journal::OffsetOf(journal::layout::kDocHead, "flags"));
  return (flags & journal::layout::kDocFlagHidePlayer) != 0 ? TRUE : FALSE;
}

// contextPointer is the address of a local variable in PlayerRun, which stays valid because
// PlayerRun waits for this thread before it returns. The loop ends on an error code or when
// PlayerDone reports the end.
DWORD PlayerFunc(void* contextPointer) {
  PlayerGlobals* g = *static_cast<PlayerGlobals**>(contextPointer);
  while (PlayTheNextRecord(g) == 0 && PlayerDone(g) == 0) {
  }
  if (g->iError != 0) jfReportError(g, g->iError);
  // Must be set before the message is posted. Otherwise WndProc could take this WM_CLOSE for a
  // user's close, only ask for a stop, and no further WM_CLOSE would follow.
  gThreadFinished = true;
  PostMessageW(static_cast<HWND>(g->hwnd), WM_CLOSE, 0, 0);
  return static_cast<DWORD>(g->iError);
}

LRESULT WndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  PlayerGlobals* g = gProgram;
  switch (msg) {
    case WM_CLOSE:
      if (g != nullptr && gThread != nullptr && !gThreadFinished) {
        // The thread still plays: it stops at its next record and closes the window itself.
        g->fStopRequest = true;
        return 0;
      }
      // The flag is set before PlayerFunc has returned, and PlayerFunc still reads g->hwnd and
      // g->iError after setting it. The wait therefore has to come before CleanUp.
      if (gThread != nullptr) WaitForSingleObject(gThread, INFINITE);
      if (g != nullptr) CleanUp(g);
      DestroyWindow(hwnd);
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    // Zero refuses to open the window from its minimised state.
    case WM_QUERYOPEN:
      return 0;
    default:
      return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

int PlayerMain(PlayerGlobals* g, HINSTANCE instance, char* commandLine) {
  // 1.
  gProgram = g;
  g->hInstance = instance;
  g->iError = 0;
  char* journalName = nullptr;
  char* libraryName = nullptr;
  bool ok = true;
  // 2. The command line and the language library.
  if (!ProcessJnlCommandLine(g, commandLine, &journalName, &libraryName)) {
    g->dwPageFlags &= ~kPageDeleteJournal;  // nothing is opened, nothing is deleted
    Fail(g, 1, "command line: -j and -l once each are required");
    ok = false;
  } else {
    g->lpszJournal = journalName;
    // Loaded before PlayerRun, whose window class and title are built from this library.
    g->hLangLib = LoadLanguageLibrary(g, libraryName);
    if (g->hLangLib == nullptr) {
      Fail(g, 1, std::string("language library: cannot load ") + libraryName);
      ok = false;
    }
  }
  if (!ok) {
    jfReportError(g, g->iError);
    CleanUp(g);
    return g->iError;
  }
  return PlayerRun(g);
}

int PlayerRun(PlayerGlobals* g) {
  gProgram = g;
  bool ok = true;
  // 3.
  if (!InitInstance(g)) ok = Fail(g, 1, "RegisterClassExW failed") == 0;
  // 4.
  if (ok) {
    g->hwnd = CreateWindowExW(0, jfGetString(g, kStrClassName, 0), jfGetString(g, kStrTitle, 1), WS_OVERLAPPEDWINDOW,
                              CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, g->hInstance,
                              nullptr);
    if (g->hwnd == nullptr) {
      Fail(g, 1, "CreateWindowExW failed");
      jfReportError(g, g->iError);
      CleanUp(g);
      return g->iError;
    }
  }
  // 5. 6. The journal and its trailer; the journal is read into memory.
  if (ok) g->hJournal = jfOpenFile(g, g->lpszJournal, FALSE);
  if (ok && g->iError == 0) CheckJournalTrailer(g);
  if (ok && g->iError == 0) LoadJournal(g);
  // The journal calls report failure through iError, so it is folded into ok here.
  ok = ok && g->iError == 0;
  // 7.
  if (ok) {
    ShowWindow(static_cast<HWND>(g->hwnd), QueryHideTobrelay(g) ? SW_HIDE : SW_SHOWMINNOACTIVE);
    UpdateWindow(static_cast<HWND>(g->hwnd));
  }
  // 8.
  PlayerGlobals* context = g;
  if (ok) {
    // Reset before the thread exists. A value left true would make WM_CLOSE wait for a playing
    // thread without asking it to stop.
    gThreadFinished = false;
    // Even if the thread ends at once, its WM_CLOSE is dispatched only by the loop below, when
    // gThread is already assigned.
    gThread = CreateThread(nullptr, 0, &PlayerFunc, &context, 0, nullptr);
    if (gThread == nullptr) ok = Fail(g, 1, "CreateThread failed") == 0;
  }
  if (!ok) {
    // 12.
    jfReportError(g, g->iError);
    // With a window, WndProc does the cleanup. gThread is null on this path, so it does not wait,
    // and SendMessageW returns only after the handling is complete.
    if (g->hwnd != nullptr)
      SendMessageW(static_cast<HWND>(g->hwnd), WM_CLOSE, 0, 0);
    else
      CleanUp(g);
    return g->iError;
  }
  // 9.
  MSG msg{};
  // Ends on WM_QUIT, which gives 0, and on an error, which gives -1.
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  // 10. 11.
  g->fDone = 1;
  WaitForSingleObject(gThread, INFINITE);
  CloseHandle(gThread);
  gThread = nullptr;
  return g->iError;
}

}  // namespace velq::player
