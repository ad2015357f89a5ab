// Per-thread message queues and the message loop calls.
#include <map>

#include "platform/kernel/sync.h"
#include "platform/windowing/internal/desktop.h"

namespace velq::plat::win {

// Keeps one message queue per thread id and moves messages from the posting calls to GetMessageW.
// PostMessageW and PostQuitMessage change a queue under its mutex and then notify the condition
// variable on which GetMessageW waits, while SendMessageW and DispatchMessageW call the window's
// procedure directly. Queues stay in the map once made, and the map's own lock covers just the
// lookup.
std::shared_ptr<Queue> QueueOf(DWORD thread) {
  static std::mutex lock;
  static auto* queues = new std::map<DWORD, std::shared_ptr<Queue>>;
  std::lock_guard<std::mutex> guard(lock);
  auto& q = (*queues)[thread];
  if (!q) q = std::make_shared<Queue>();
  return q;
}

}  // namespace velq::plat::win

using namespace velq::plat::win;

BOOL PostMessageW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // With a NULL window the message goes to the caller's own queue.
  DWORD thread = GetCurrentThreadId();
  if (hwnd != nullptr) {
    auto w = FindWindow(hwnd);
    if (!w) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return FALSE;
    }
    thread = w->thread;
  }
  auto q = QueueOf(thread);
  {
    std::lock_guard<std::mutex> guard(q->mu);
    q->posted.push_back(MSG{hwnd, msg, wParam, lParam, 0, {0, 0}});
  }
  q->cv.notify_all();
  return TRUE;
}

LRESULT SendMessageW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto w = FindWindow(hwnd);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  if (w->thread != GetCurrentThreadId()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  return w->proc(hwnd, msg, wParam, lParam);
}

void PostQuitMessage(int nExitCode) {
  auto q = QueueOf(GetCurrentThreadId());
  {
    std::lock_guard<std::mutex> guard(q->mu);
    // Quit is a flag and not a queued message, so it cannot overtake posted ones. A second call
    // before WM_QUIT is taken replaces the exit code.
    q->quit = true;
    q->quitCode = nExitCode;
  }
  q->cv.notify_all();
}

BOOL GetMessageW(LPMSG lpMsg, HWND hwnd, UINT wMsgFilterMin, UINT wMsgFilterMax) {
  if (lpMsg == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    // This is non-zero, so a loop that tests for FALSE alone would carry on after the failure.
    return -1;
  }
  if (hwnd != nullptr && !FindWindow(hwnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return -1;
  }
  const bool anyMessage = wMsgFilterMin == 0 && wMsgFilterMax == 0;
  auto matches = [&](const MSG& m) {
    return (hwnd == nullptr || m.hwnd == hwnd) &&
           (anyMessage || (m.message >= wMsgFilterMin && m.message <= wMsgFilterMax));
  };
  auto q = QueueOf(GetCurrentThreadId());
  std::unique_lock<std::mutex> guard(q->mu);
  for (;;) {
    for (auto it = q->posted.begin(); it != q->posted.end(); ++it) {
      if (!matches(*it)) continue;
      *lpMsg = *it;
      q->posted.erase(it);
      return TRUE;
    }
    // Reached once no posted message matches. The filter does not apply to WM_QUIT, and clearing
    // the flag delivers it once per request.
    if (q->quit) {
      q->quit = false;
      *lpMsg = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(q->quitCode), 0, 0, {0, 0}};
      return FALSE;
    }
    // Waiting releases the mutex; the loop then scans again, since a wake-up may be spurious or
    // bring a message the filter rejects.
    q->cv.wait(guard);
  }
}

BOOL TranslateMessage(const MSG* lpMsg) {
  (void)lpMsg;
  return FALSE;  // no keyboard input yet, so nothing to translate
}

LRESULT DispatchMessageW(const MSG* lpMsg) {
  if (lpMsg == nullptr || lpMsg->hwnd == nullptr) return 0;
  auto w = FindWindow(lpMsg->hwnd);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  return w->proc(lpMsg->hwnd, lpMsg->message, lpMsg->wParam, lpMsg->lParam);
}
