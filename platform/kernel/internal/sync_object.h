// The synchronisation objects of the kernel area (events, semaphores, mutexes, threads) share one
// lock and one condition variable, so that a multi-object wait can test and take several of them
// in one step. Every change of their state happens under SyncLock() and ends with a notify_all on
// SyncCond().
#pragma once

#include <condition_variable>
#include <mutex>

#include "platform/kernel/internal/waitable.h"

namespace velq::plat {

std::mutex& SyncLock();
std::condition_variable& SyncCond();

struct SyncObject : Waitable {
  // Whether a wait by thread tid would be satisfied now; SyncLock() held.
  virtual bool Ready(uint32_t tid) const = 0;
  // Takes what a satisfied wait by tid consumes; only after Ready(tid). SyncLock() held.
  virtual void Consume(uint32_t tid) = 0;

  bool Wait(uint32_t timeoutMs) override;
  bool TryAcquire() override;
};

}  // namespace velq::plat
