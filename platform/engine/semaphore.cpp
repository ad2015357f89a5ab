// Engine semaphores: re-entrant locks behind HSEMAPHORE.
#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/engine/internal/engine_state.h"

namespace velq::plat::engine {
namespace {

// A lock that its holding thread may take again. depth counts the Acquire calls not yet released
// and owner names the holder; both change only under mu, which is held for this bookkeeping and
// not for as long as the caller owns the semaphore.
struct EngineSemaphore : KernelObject {
  std::mutex mu;
  std::condition_variable freed;
  std::thread::id owner;
  unsigned depth = 0;

  void Acquire() {
    const auto self = std::this_thread::get_id();
    std::unique_lock<std::mutex> lock(mu);
    if (depth != 0 && owner == self) {
      ++depth;
      return;
    }
    // The wait gives up mu while it sleeps, so the owner can enter Release. The condition is
    // tested again after a wake because another thread may have taken the semaphore first.
    freed.wait(lock, [&] { return depth == 0; });
    owner = self;
    depth = 1;
  }

  void Release() {
    std::unique_lock<std::mutex> lock(mu);
    // A release by a thread that does not hold the semaphore changes nothing.
    if (depth == 0 || owner != std::this_thread::get_id()) return;
    if (--depth == 0) {
      owner = std::thread::id();
      // Unlocked before the notify so that the woken thread does not at once block on mu.
      lock.unlock();
      freed.notify_one();
    }
  }
};

std::shared_ptr<EngineSemaphore> FindSemaphore(HSEMAPHORE hsem) {
  return std::dynamic_pointer_cast<EngineSemaphore>(HandleTable::Instance().Lookup(hsem, KindMask(HandleKind::Other)));
}

}  // namespace
}  // namespace velq::plat::engine

using namespace velq::plat;
using namespace velq::plat::engine;

PLATFORM_API HSEMAPHORE EngCreateSemaphore(void) {
  return Guarded<HSEMAPHORE>(nullptr, []() -> HSEMAPHORE {
    HANDLE h = HandleTable::Instance().Insert(HandleKind::Other, std::make_shared<EngineSemaphore>());
    if (!h) return Fail<HSEMAPHORE>(nullptr, ERROR_NOT_ENOUGH_MEMORY);
    return reinterpret_cast<HSEMAPHORE>(h);
  });
}

PLATFORM_API void EngAcquireSemaphore(HSEMAPHORE hsem) {
  GuardedVoid([&] {
    if (auto sem = FindSemaphore(hsem)) sem->Acquire();
  });
}

PLATFORM_API void EngReleaseSemaphore(HSEMAPHORE hsem) {
  GuardedVoid([&] {
    if (auto sem = FindSemaphore(hsem)) sem->Release();
  });
}

PLATFORM_API void EngDeleteSemaphore(HSEMAPHORE hsem) {
  GuardedVoid([&] {
    if (FindSemaphore(hsem)) HandleTable::Instance().Remove(hsem, KindMask(HandleKind::Other));
  });
}
