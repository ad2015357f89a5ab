// Objects that WaitForSingleObject and WaitForMultipleObjects accept (events, semaphores, mutexes,
// threads, processes) derive from Waitable.
#pragma once

#include "platform/base/internal/handle_table.h"

namespace velq::plat {

struct Waitable : KernelObject {
  // Waits until the object is signalled or timeoutMs (INFINITE: no limit) passes. On success the
  // wait takes what it consumes (an auto-reset event's signal, a semaphore count, a mutex).
  // Returns true when signalled, false on timeout.
  virtual bool Wait(uint32_t timeoutMs) = 0;
  // Non-blocking form of Wait(0) used by multi-object waits.
  virtual bool TryAcquire() { return Wait(0); }
};

constexpr uint32_t kWaitableKinds = KindMask(HandleKind::Event, HandleKind::Semaphore, HandleKind::Mutex,
                                             HandleKind::Thread, HandleKind::Process);

}  // namespace velq::plat
