// The headless desktop's state: classes, windows and the per-thread queues.
#pragma once

#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/base/internal/handle_table.h"
#include "platform/windowing/windowing.h"

namespace velq::plat::win {

struct WindowClass {
  WNDCLASSEXW wc{};
  std::u16string name;
  ATOM atom = 0;
};

struct Window : KernelObject {
  HWND hwnd = nullptr;
  std::shared_ptr<WindowClass> cls;
  WNDPROC proc = nullptr;
  std::u16string title;
  DWORD style = 0;
  DWORD thread = 0;
  std::vector<uint8_t> extra;
  bool visible = false, minimised = false, destroying = false;
};

struct Queue {
  std::mutex mu;
  std::condition_variable cv;
  std::deque<MSG> posted;
  bool quit = false;
  int quitCode = 0;
};

// The queue of a thread, made on first use.
std::shared_ptr<Queue> QueueOf(DWORD thread);
std::shared_ptr<Window> FindWindow(HWND hwnd);
std::shared_ptr<WindowClass> FindClass(LPCWSTR name);
// Upper-case form of a class name, for comparisons without regard to case.
std::u16string FoldName(const std::u16string& name);

}  // namespace velq::plat::win
