// Threads on POSIX threads: creation (also suspended), exit codes, ids and Sleep.
#include <pthread.h>
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <memory>
#include <thread>

#include "platform/base/errors.h"
#include "platform/kernel/internal/sync_object.h"
#include "platform/kernel/sync.h"

using velq::plat::HandleKind;
using velq::plat::HandleTable;
using velq::plat::KindMask;
using velq::plat::SyncCond;
using velq::plat::SyncLock;

namespace {

// A thread made by CreateThread. Its state is guarded by SyncLock(); the running thread holds a
// reference of its own, so closing the handle leaves it running.
struct ThreadObject : velq::plat::SyncObject {
  LPTHREAD_START_ROUTINE start = nullptr;
  LPVOID param = nullptr;
  uint32_t tid = 0;  // known once the thread runs
  uint32_t suspendCount = 0;
  bool finished = false;
  DWORD exitCode = STILL_ACTIVE;
  bool exitCalled = false;  // ExitThread gave the code
  DWORD exitCallCode = 0;

  bool Ready(uint32_t) const override { return finished; }
  void Consume(uint32_t) override {}
};

// The CreateThread thread running on this thread, if any.
thread_local ThreadObject* tSelf = nullptr;

// Marks the thread finished on the way out, after a return as well as during the unwinding of
// ExitThread.
struct FinishGuard {
  ThreadObject* self;
  DWORD* result;
  ~FinishGuard() {
    {
      std::lock_guard<std::mutex> lock(SyncLock());
      self->exitCode = self->exitCalled ? self->exitCallCode : *result;
      self->finished = true;
    }
    SyncCond().notify_all();
    tSelf = nullptr;
  }
};

void* ThreadMain(void* arg) {
  std::shared_ptr<ThreadObject> self;
  {
    auto* holder = static_cast<std::shared_ptr<ThreadObject>*>(arg);
    self = std::move(*holder);
    delete holder;
  }
  tSelf = self.get();
  {
    std::unique_lock<std::mutex> lock(SyncLock());
    self->tid = GetCurrentThreadId();
    SyncCond().notify_all();
    SyncCond().wait(lock, [&] { return self->suspendCount == 0; });
  }
  DWORD result = 0;
  {
    FinishGuard guard{self.get(), &result};
    result = self->start(self->param);
  }
  return nullptr;
}

// The stack size the platform's default threads get.
size_t DefaultStackSize() {
  pthread_attr_t attr;
  size_t size = 0;
  if (pthread_attr_init(&attr) == 0) {
    pthread_attr_getstacksize(&attr, &size);
    pthread_attr_destroy(&attr);
  }
  return size;
}

std::shared_ptr<ThreadObject> FindThread(HANDLE h) {
  return std::dynamic_pointer_cast<ThreadObject>(HandleTable::Instance().Lookup(h, KindMask(HandleKind::Thread)));
}

}  // namespace

PLATFORM_API HANDLE CreateThread(LPSECURITY_ATTRIBUTES, SIZE_T dwStackSize, LPTHREAD_START_ROUTINE lpStartAddress,
                                 LPVOID lpParameter, DWORD dwCreationFlags, LPDWORD lpThreadId) {
  if (!lpStartAddress) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::shared_ptr<ThreadObject> t;
  HANDLE h = nullptr;
  try {
    t = std::make_shared<ThreadObject>();
    t->start = lpStartAddress;
    t->param = lpParameter;
    t->suspendCount = (dwCreationFlags & CREATE_SUSPENDED) ? 1 : 0;
    h = HandleTable::Instance().Insert(HandleKind::Thread, t);
  } catch (...) {
    h = nullptr;
  }
  if (!h) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
  if (dwStackSize > DefaultStackSize()) pthread_attr_setstacksize(&attr, dwStackSize);
  auto* holder = new (std::nothrow) std::shared_ptr<ThreadObject>(t);
  pthread_t thread;
  int rc = holder ? pthread_create(&thread, &attr, ThreadMain, holder) : ENOMEM;
  pthread_attr_destroy(&attr);
  if (rc != 0) {
    delete holder;
    HandleTable::Instance().Remove(h, KindMask(HandleKind::Thread));
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  std::unique_lock<std::mutex> lock(SyncLock());
  SyncCond().wait(lock, [&] { return t->tid != 0; });
  if (lpThreadId) *lpThreadId = t->tid;
  return h;
}

PLATFORM_API DWORD ResumeThread(HANDLE hThread) {
  auto t = FindThread(hThread);
  if (!t) {
    SetLastError(ERROR_INVALID_HANDLE);
    return static_cast<DWORD>(-1);
  }
  DWORD previous;
  {
    std::lock_guard<std::mutex> lock(SyncLock());
    previous = t->suspendCount;
    if (t->suspendCount > 0) --t->suspendCount;
  }
  if (previous == 1) SyncCond().notify_all();
  return previous;
}

PLATFORM_API BOOL GetExitCodeThread(HANDLE hThread, LPDWORD lpExitCode) {
  auto t = FindThread(hThread);
  if (!t) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (!lpExitCode) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::lock_guard<std::mutex> lock(SyncLock());
  *lpExitCode = t->exitCode;
  return TRUE;
}

// Asked of the kernel each time (not cached), so that it stays right in a forked child.
PLATFORM_API DWORD GetCurrentThreadId(void) { return static_cast<DWORD>(syscall(SYS_gettid)); }

PLATFORM_API DWORD GetCurrentProcessId(void) { return static_cast<DWORD>(getpid()); }

PLATFORM_API void ExitThread(DWORD dwExitCode) {
  if (ThreadObject* self = tSelf) {
    std::lock_guard<std::mutex> lock(SyncLock());
    self->exitCalled = true;
    self->exitCallCode = dwExitCode;
  }
  // Unwinds the thread's frames; the guard in ThreadMain records the code.
  pthread_exit(nullptr);
}

PLATFORM_API void Sleep(DWORD dwMilliseconds) {
  if (dwMilliseconds == 0) {
    sched_yield();
    return;
  }
  if (dwMilliseconds == INFINITE) {
    for (;;) pause();
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(dwMilliseconds));
}
