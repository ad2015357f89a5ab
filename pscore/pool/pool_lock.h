// A scope guard for the pool's recursive critical section.
#pragma once

#include "platform/kernel/sync.h"

namespace velq::pscore {

class PoolLock {
 public:
  explicit PoolLock(CRITICAL_SECTION* cs) : cs_(cs) { EnterCriticalSection(cs_); }
  ~PoolLock() { LeaveCriticalSection(cs_); }
  PoolLock(const PoolLock&) = delete;
  PoolLock& operator=(const PoolLock&) = delete;

 private:
  CRITICAL_SECTION* cs_;
};

}  // namespace velq::pscore
