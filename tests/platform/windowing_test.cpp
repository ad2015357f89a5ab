// The headless desktop's first slice: classes, windows, showing and the WM_QUERYOPEN answer,
// extra bytes, the queues across threads and the stock cursor and icon.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "platform/kernel/file.h"
#include "platform/kernel/module.h"
#include "platform/windowing/windowing.h"

namespace {

// Shared by all windows made here and never emptied by Recording, so a test must clear it just
// before the step whose messages it compares.
std::vector<UINT> gSeen;
// The answer Recording gives to WM_QUERYOPEN: 0 keeps a minimised window minimised, nonzero lets
// it open. It keeps its value between tests, so set it before relying on it.
LRESULT gQueryOpen = 0;

// The window procedure behind every class here. Destroying a window posts a quit with code 7, so
// each test that destroys one must also take WM_QUIT off the queue, or the next message loop on
// this thread would end early. WM_USER answers wParam + 1, which shows whether the procedure
// really ran.
LRESULT Recording(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  gSeen.push_back(msg);
  if (msg == WM_QUERYOPEN) return gQueryOpen;
  if (msg == WM_DESTROY) PostQuitMessage(7);
  if (msg == WM_USER) return static_cast<LRESULT>(wParam + 1);
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

WNDCLASSEXW ClassOf(const char16_t* name, int extra = 4) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = &Recording;
  wc.cbWndExtra = extra;
  wc.lpszClassName = name;
  return wc;
}

HWND Make(const char16_t* cls, const char16_t* title = u"Title") {
  return CreateWindowExW(0, cls, title, WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                         nullptr, nullptr, nullptr, nullptr);
}

TEST(Windowing, ClassesAreNamedWithoutRegardToCase) {
  WNDCLASSEXW wc = ClassOf(u"Tobrelay.Case");
  EXPECT_NE(RegisterClassExW(&wc), 0);
  WNDCLASSEXW same = ClassOf(u"TOBRELAY.case");
  EXPECT_EQ(RegisterClassExW(&same), 0);
  EXPECT_EQ(GetLastError(), ERROR_CLASS_ALREADY_EXISTS);
  WNDCLASSEXW bad = ClassOf(u"Small.Size");
  bad.cbSize = 48;  // the 32-bit size
  EXPECT_EQ(RegisterClassExW(&bad), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  HWND w = Make(u"tobrelay.CASE", u"Hello");
  ASSERT_NE(w, nullptr);
  // Room for two letters and the terminator, so "Hello" is cut to "He" and the returned count
  // leaves the terminator out.
  WCHAR title[3];
  EXPECT_EQ(GetWindowTextW(w, title, 3), 2);
  EXPECT_EQ(std::u16string(title), u"He");
  EXPECT_EQ(Make(u"No.Such.Class"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_CANNOT_FIND_WND_CLASS);
  EXPECT_TRUE(DestroyWindow(w));
  EXPECT_FALSE(IsWindow(w));
  MSG m;
  EXPECT_EQ(GetMessageW(&m, nullptr, 0, 0), FALSE);  // WM_DESTROY posted the quit
  EXPECT_EQ(m.message, WM_QUIT);
  EXPECT_EQ(m.wParam, 7u);
}

TEST(Windowing, MinimisedWindowIsRestoredOnlyWhenItAgrees) {
  WNDCLASSEXW wc = ClassOf(u"Show.Class");
  ASSERT_NE(RegisterClassExW(&wc), 0);
  HWND w = Make(u"Show.Class");
  ASSERT_NE(w, nullptr);
  EXPECT_FALSE(IsWindowVisible(w));
  // ShowWindow returns whether the window was visible before the call, not whether it succeeded:
  // false here for a new window, true at the later SW_HIDE.
  EXPECT_FALSE(ShowWindow(w, SW_SHOWMINNOACTIVE));
  EXPECT_TRUE(IsWindowVisible(w));
  EXPECT_TRUE(IsIconic(w));
  gSeen.clear();
  gQueryOpen = 0;
  ShowWindow(w, SW_RESTORE);
  EXPECT_EQ(gSeen, std::vector<UINT>{WM_QUERYOPEN});
  EXPECT_TRUE(IsIconic(w));  // refused
  gQueryOpen = 1;
  ShowWindow(w, SW_SHOWNORMAL);
  EXPECT_FALSE(IsIconic(w));
  EXPECT_TRUE(ShowWindow(w, SW_HIDE));
  EXPECT_FALSE(IsWindowVisible(w));
  EXPECT_TRUE(UpdateWindow(w));
  // WM_CLOSE through DefWindowProcW destroys the window.
  EXPECT_EQ(SendMessageW(w, WM_CLOSE, 0, 0), 0);
  EXPECT_FALSE(IsWindow(w));
  MSG m;
  EXPECT_EQ(GetMessageW(&m, nullptr, 0, 0), FALSE);
}

TEST(Windowing, ExtraBytesAreBoundedByTheClass) {
  WNDCLASSEXW wc = ClassOf(u"Extra.Class", 4);
  ASSERT_NE(RegisterClassExW(&wc), 0);
  HWND w = Make(u"Extra.Class");
  ASSERT_NE(w, nullptr);
  // Returns the previous value, which is 0 because the extra bytes start out zeroed.
  EXPECT_EQ(SetWindowLongW(w, 0, 0x12345678), 0);
  EXPECT_EQ(GetWindowLongW(w, 0), 0x12345678);
  // A LONG takes four bytes, so with four extra bytes only offset 0 fits. Offset 1 would run to
  // byte 5, 4 starts past the end, and -1 lies before the start. The error code matters because 0
  // is also a valid stored value.
  for (int index : {-1, 1, 4}) {
    SetLastError(0);
    EXPECT_EQ(GetWindowLongW(w, index), 0) << index;
    EXPECT_EQ(GetLastError(), ERROR_INVALID_INDEX) << index;
  }
  // A handle of another kind is no window.
  HANDLE file = CreateFileA("/dev/null", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  EXPECT_FALSE(IsWindow(reinterpret_cast<HWND>(file)));
  EXPECT_FALSE(PostMessageW(reinterpret_cast<HWND>(file), WM_USER, 0, 0));
  CloseHandle(file);
  DestroyWindow(w);
  MSG m;
  EXPECT_EQ(GetMessageW(&m, nullptr, 0, 0), FALSE);
}

TEST(Windowing, MessagesCrossThreadsThroughTheQueueOnly) {
  WNDCLASSEXW wc = ClassOf(u"Queue.Class");
  ASSERT_NE(RegisterClassExW(&wc), 0);
  HWND w = Make(u"Queue.Class");
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(SendMessageW(w, WM_USER, 41, 0), 42);
  // Both starting values differ from the expected results, so the checks can't pass unless the
  // other thread stored its own.
  std::atomic<LRESULT> sent{-5};
  std::atomic<BOOL> destroyed{TRUE};
  std::thread other([&] {
    // From another thread the send yields 0 without reaching Recording, which would have answered
    // 2. Posting does work across threads, as the loop below shows.
    sent = SendMessageW(w, WM_USER, 1, 0);  // not a window of this thread
    destroyed = DestroyWindow(w);
    for (int i = 0; i < 100; ++i) PostMessageW(w, WM_USER + 1, static_cast<WPARAM>(i), 0);
    PostMessageW(w, WM_CLOSE, 0, 0);
  });
  // Joining first means all 100 numbered messages and the WM_CLOSE are queued before this thread
  // starts to read.
  other.join();
  EXPECT_EQ(sent.load(), 0);
  EXPECT_FALSE(destroyed.load());
  gSeen.clear();
  MSG m;
  std::vector<WPARAM> order;
  // The closing message comes last: its dispatch destroys the window, Recording posts the quit,
  // and GetMessageW then returns 0. Testing for > 0 also stops the loop on an error result of -1.
  while (GetMessageW(&m, nullptr, 0, 0) > 0) {
    if (m.message == WM_USER + 1) order.push_back(m.wParam);
    TranslateMessage(&m);
    DispatchMessageW(&m);
  }
  ASSERT_EQ(order.size(), 100u);
  for (size_t i = 0; i < order.size(); ++i) EXPECT_EQ(order[i], i);
  EXPECT_FALSE(IsWindow(w));
}

TEST(Windowing, StockCursorAndIconAndNoModuleIcons) {
  EXPECT_NE(LoadCursorW(nullptr, IDC_ARROW), nullptr);
  EXPECT_NE(LoadIconW(nullptr, IDI_APPLICATION), nullptr);
  // With a null instance only the stock identifiers resolve, and 700 isn't one of them. The calls
  // below ask the running program's own module and find no icon there either.
  EXPECT_EQ(LoadIconW(nullptr, MAKEINTRESOURCEW(700)), nullptr);
  HINSTANCE self = reinterpret_cast<HINSTANCE>(GetModuleHandleW(nullptr));
  EXPECT_EQ(LoadIconW(self, MAKEINTRESOURCEW(700)), nullptr);
  EXPECT_EQ(LoadImageW(self, MAKEINTRESOURCEW(702), IMAGE_ICON, 16, 16, 0), nullptr);
}

}  // namespace
