// Critical sections, events, semaphores, mutexes, the waits and CloseHandle.
#include "platform/kernel/sync.h"

#include <pthread.h>

#include <chrono>
#include <memory>
#include <new>
#include <vector>

#include "platform/base/errors.h"
#include "platform/kernel/internal/sync_object.h"

using velq::plat::HandleKind;
using velq::plat::HandleTable;
using velq::plat::KindMask;
using velq::plat::SyncCond;
using velq::plat::SyncLock;
using velq::plat::SyncObject;
using velq::plat::Waitable;

namespace velq::plat {

// One lock guards the state of events, semaphores and mutexes together. Per-object locks would not
// let a wait-all test several objects and take them in a single step.
std::mutex& SyncLock() {
  static std::mutex* mu = new std::mutex;  // kept for the life of the process
  return *mu;
}

// Shared by the waiters of all SyncObjects, so a wake-up says only that something changed; each
// waiter must test its own object again.
std::condition_variable& SyncCond() {
  static std::condition_variable* cv = new std::condition_variable;
  return *cv;
}

// Ready and Consume run under one hold of SyncLock, so no other thread can take the signal between
// the test and the taking. The predicate absorbs spurious wake-ups and those meant for other
// objects. A timeout of 0 tests once and returns.
bool SyncObject::Wait(uint32_t timeoutMs) {
  uint32_t tid = GetCurrentThreadId();
  std::unique_lock<std::mutex> lock(SyncLock());
  auto ready = [&] { return Ready(tid); };
  if (timeoutMs == INFINITE) {
    SyncCond().wait(lock, ready);
  } else if (!SyncCond().wait_for(lock, std::chrono::milliseconds(timeoutMs), ready)) {
    return false;
  }
  Consume(tid);
  return true;
}

// Takes SyncLock itself, and that mutex is not recursive: a caller already holding it must use
// Ready and Consume instead.
bool SyncObject::TryAcquire() {
  uint32_t tid = GetCurrentThreadId();
  std::lock_guard<std::mutex> lock(SyncLock());
  if (!Ready(tid)) return false;
  Consume(tid);
  return true;
}

}  // namespace velq::plat

namespace {

// The storage of a CRITICAL_SECTION: a recursive mutex.
struct CriticalSectionImpl {
  pthread_mutex_t mutex;
};
// The caller owns the storage, so a platform whose pthread_mutex_t outgrows or over-aligns it must
// fail to compile here rather than overwrite the caller's memory.
static_assert(sizeof(CriticalSectionImpl) <= sizeof(CRITICAL_SECTION::opaque));
static_assert(alignof(CriticalSectionImpl) <= alignof(CRITICAL_SECTION));

CriticalSectionImpl* Impl(LPCRITICAL_SECTION cs) { return reinterpret_cast<CriticalSectionImpl*>(cs->opaque); }

// Ready and Consume are called with SyncLock held. Consuming clears an auto-reset event, so one
// waiter gets through per signal; a manual-reset event stays signalled for the rest.
struct EventObject : SyncObject {
  bool manual = false;
  bool signalled = false;
  bool Ready(uint32_t) const override { return signalled; }
  void Consume(uint32_t) override {
    if (!manual) signalled = false;
  }
};

// Keeps 0 <= count <= maximum: creation and ReleaseSemaphore check the upper bound, and Consume
// may run only after Ready has seen a count above 0.
struct SemaphoreObject : SyncObject {
  LONG count = 0;
  LONG maximum = 0;
  bool Ready(uint32_t) const override { return count > 0; }
  void Consume(uint32_t) override { --count; }
};

// Ready for its owner as well as when free, so a second wait by the owner raises depth to 2
// instead of blocking, and two releases are then needed.
struct MutexObject : SyncObject {
  uint32_t owner = 0;  // thread id, 0: free
  uint32_t depth = 0;
  bool Ready(uint32_t tid) const override { return depth == 0 || owner == tid; }
  void Consume(uint32_t tid) override {
    owner = tid;
    ++depth;
  }
};

HANDLE FailNull(DWORD err) {
  SetLastError(err);
  return nullptr;
}

BOOL FailFalse(DWORD err) {
  SetLastError(err);
  return FALSE;
}

// The table shares ownership of the object; if no handle can be made, the reference passed in is
// dropped here.
HANDLE Publish(HandleKind kind, std::shared_ptr<SyncObject> obj) {
  HANDLE h = HandleTable::Instance().Insert(kind, std::move(obj));
  return h ? h : FailNull(ERROR_NOT_ENOUGH_MEMORY);
}

// Null for an unknown handle or one of another kind. The returned reference keeps the object alive
// through the caller's work, even if another thread closes the handle meanwhile.
template <typename T>
std::shared_ptr<T> FindObject(HANDLE h, HandleKind kind) {
  return std::dynamic_pointer_cast<T>(HandleTable::Instance().Lookup(h, KindMask(kind)));
}

constexpr uint32_t kClosableKinds =
    KindMask(HandleKind::File, HandleKind::Mapping, HandleKind::Event, HandleKind::Semaphore, HandleKind::Mutex,
             HandleKind::Thread, HandleKind::Process, HandleKind::Find);

// A waited-for object: one of ours (tested and taken under SyncLock) or another area's.
struct WaitEntry {
  // Held for the whole wait, so closing the handle from another thread does not destroy an object
  // still being waited for.
  std::shared_ptr<Waitable> object;
  // The same object seen as a SyncObject, not a second reference; null marks another area's
  // object.
  SyncObject* own = nullptr;
};

// Another area's object cannot wake the shared condition variable: waits that include one look
// again at this interval.
constexpr auto kForeignPoll = std::chrono::milliseconds(2);

}  // namespace

PLATFORM_API void InitializeCriticalSection(LPCRITICAL_SECTION cs) {
  if (!cs) return;
  // Builds the mutex inside the caller's structure, without allocating.
  auto* impl = new (cs->opaque) CriticalSectionImpl;
  pthread_mutexattr_t attr;
  pthread_mutexattr_init(&attr);
  // Without the recursive type, a thread entering a section it already holds would block on
  // itself.
  pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
  pthread_mutex_init(&impl->mutex, &attr);
  pthread_mutexattr_destroy(&attr);
}

PLATFORM_API void EnterCriticalSection(LPCRITICAL_SECTION cs) {
  if (cs) pthread_mutex_lock(&Impl(cs)->mutex);
}

PLATFORM_API BOOL TryEnterCriticalSection(LPCRITICAL_SECTION cs) {
  return (cs && pthread_mutex_trylock(&Impl(cs)->mutex) == 0) ? TRUE : FALSE;
}

PLATFORM_API void LeaveCriticalSection(LPCRITICAL_SECTION cs) {
  if (cs) pthread_mutex_unlock(&Impl(cs)->mutex);
}

PLATFORM_API void DeleteCriticalSection(LPCRITICAL_SECTION cs) {
  if (!cs) return;
  pthread_mutex_destroy(&Impl(cs)->mutex);
  Impl(cs)->~CriticalSectionImpl();
}

PLATFORM_API HANDLE CreateEventW(LPSECURITY_ATTRIBUTES, BOOL bManualReset, BOOL bInitialState, LPCWSTR lpName) {
  if (lpName) return FailNull(ERROR_NOT_SUPPORTED);
  try {
    auto e = std::make_shared<EventObject>();
    e->manual = bManualReset != FALSE;
    e->signalled = bInitialState != FALSE;
    return Publish(HandleKind::Event, e);
  } catch (...) {
    return FailNull(ERROR_NOT_ENOUGH_MEMORY);
  }
}

namespace {
BOOL SetEventState(HANDLE hEvent, bool signalled) {
  auto e = FindObject<EventObject>(hEvent, HandleKind::Event);
  if (!e) return FailFalse(ERROR_INVALID_HANDLE);
  {
    std::lock_guard<std::mutex> lock(SyncLock());
    e->signalled = signalled;
  }
  // Waiters on different objects share the condition variable, so waking just one could pick a
  // thread this event does not concern. Resetting makes nobody ready and needs no wake-up.
  if (signalled) SyncCond().notify_all();
  return TRUE;
}
}  // namespace

PLATFORM_API BOOL SetEvent(HANDLE hEvent) { return SetEventState(hEvent, true); }

PLATFORM_API BOOL ResetEvent(HANDLE hEvent) { return SetEventState(hEvent, false); }

PLATFORM_API HANDLE CreateSemaphoreW(LPSECURITY_ATTRIBUTES, LONG lInitialCount, LONG lMaximumCount, LPCWSTR lpName) {
  if (lpName) return FailNull(ERROR_NOT_SUPPORTED);
  if (lMaximumCount <= 0 || lInitialCount < 0 || lInitialCount > lMaximumCount)
    return FailNull(ERROR_INVALID_PARAMETER);
  try {
    auto s = std::make_shared<SemaphoreObject>();
    s->count = lInitialCount;
    s->maximum = lMaximumCount;
    return Publish(HandleKind::Semaphore, s);
  } catch (...) {
    return FailNull(ERROR_NOT_ENOUGH_MEMORY);
  }
}

PLATFORM_API BOOL ReleaseSemaphore(HANDLE hSemaphore, LONG lReleaseCount, LPLONG lpPreviousCount) {
  auto s = FindObject<SemaphoreObject>(hSemaphore, HandleKind::Semaphore);
  if (!s) return FailFalse(ERROR_INVALID_HANDLE);
  if (lReleaseCount <= 0) return FailFalse(ERROR_INVALID_PARAMETER);
  {
    std::lock_guard<std::mutex> lock(SyncLock());
    // Compares with the room left, since adding to the count first could overflow LONG. With count
    // 3 and maximum 5, a release of 3 exceeds the room of 2 and leaves the count alone.
    if (lReleaseCount > s->maximum - s->count) return FailFalse(ERROR_TOO_MANY_POSTS);
    if (lpPreviousCount) *lpPreviousCount = s->count;
    s->count += lReleaseCount;
  }
  SyncCond().notify_all();
  return TRUE;
}

PLATFORM_API HANDLE CreateMutexW(LPSECURITY_ATTRIBUTES, BOOL bInitialOwner, LPCWSTR lpName) {
  if (lpName) return FailNull(ERROR_NOT_SUPPORTED);
  try {
    auto m = std::make_shared<MutexObject>();
    // No lock is needed: the object has no handle yet, so no other thread can reach it. Depth
    // starts at 1, which the creator must release.
    if (bInitialOwner) m->Consume(GetCurrentThreadId());
    return Publish(HandleKind::Mutex, m);
  } catch (...) {
    return FailNull(ERROR_NOT_ENOUGH_MEMORY);
  }
}

PLATFORM_API BOOL ReleaseMutex(HANDLE hMutex) {
  auto m = FindObject<MutexObject>(hMutex, HandleKind::Mutex);
  if (!m) return FailFalse(ERROR_INVALID_HANDLE);
  {
    std::lock_guard<std::mutex> lock(SyncLock());
    if (m->depth == 0 || m->owner != GetCurrentThreadId()) return FailFalse(ERROR_NOT_OWNER);
    // The owner is cleared only by the outermost release; going from depth 2 to 1 keeps the mutex
    // held.
    if (--m->depth == 0) m->owner = 0;
  }
  SyncCond().notify_all();
  return TRUE;
}

PLATFORM_API DWORD WaitForSingleObject(HANDLE hHandle, DWORD dwMilliseconds) {
  return WaitForMultipleObjects(1, &hHandle, FALSE, dwMilliseconds);
}

PLATFORM_API DWORD WaitForMultipleObjects(DWORD nCount, const HANDLE* lpHandles, BOOL bWaitAll, DWORD dwMilliseconds) {
  // The upper limit also keeps WAIT_OBJECT_0 + i at 63 or less, clear of WAIT_TIMEOUT and
  // WAIT_FAILED.
  if (nCount == 0 || nCount > MAXIMUM_WAIT_OBJECTS || !lpHandles) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return WAIT_FAILED;
  }
  try {
    std::vector<WaitEntry> entries(nCount);
    bool anyForeign = false;
    for (DWORD i = 0; i < nCount; ++i) {
      auto obj = HandleTable::Instance().Lookup(lpHandles[i], velq::plat::kWaitableKinds);
      entries[i].object = std::dynamic_pointer_cast<Waitable>(obj);
      if (!entries[i].object) {
        SetLastError(ERROR_INVALID_HANDLE);
        return WAIT_FAILED;
      }
      entries[i].own = dynamic_cast<SyncObject*>(entries[i].object.get());
      if (!entries[i].own) anyForeign = true;
      // Compares objects, not handle values. A semaphore with count 1 listed twice would pass
      // Ready twice and then be consumed twice, leaving its count at -1.
      if (bWaitAll)
        for (DWORD k = 0; k < i; ++k)
          if (entries[k].object == entries[i].object) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return WAIT_FAILED;
          }
    }
    // A single object of another area waits in its own way.
    if (nCount == 1 && anyForeign) return entries[0].object->Wait(dwMilliseconds) ? WAIT_OBJECT_0 : WAIT_TIMEOUT;

    const uint32_t tid = GetCurrentThreadId();
    // Fixed once, so wake-ups for other objects do not lengthen the wait. For INFINITE the value
    // is computed but not consulted.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(dwMilliseconds);
    std::unique_lock<std::mutex> lock(SyncLock());
    for (;;) {
      if (!bWaitAll) {
        for (DWORD i = 0; i < nCount; ++i) {
          WaitEntry& e = entries[i];
          // Own objects are tested directly because SyncLock is already held. TryAcquire on
          // another area's object tests and takes at once, hence no Consume for it.
          if (e.own ? e.own->Ready(tid) : e.object->TryAcquire()) {
            if (e.own) e.own->Consume(tid);
            return WAIT_OBJECT_0 + i;
          }
        }
      } else {
        bool all = true;
        for (WaitEntry& e : entries)
          if (e.own && !e.own->Ready(tid)) all = false;
        // Another area's objects (processes, their threads) take nothing when acquired.
        for (WaitEntry& e : entries)
          if (all && !e.own && !e.object->TryAcquire()) all = false;
        if (all) {
          // Reached only when the whole set passed under this one hold of the lock; a failed round
          // consumes no own object, so a partial set is never kept.
          for (WaitEntry& e : entries)
            if (e.own) e.own->Consume(tid);
          return WAIT_OBJECT_0;
        }
      }
      if (dwMilliseconds == 0) return WAIT_TIMEOUT;
      if (anyForeign) {
        auto until = std::chrono::steady_clock::now() + kForeignPoll;
        // With 1 ms left, sleeps that 1 ms rather than the full poll interval.
        if (dwMilliseconds != INFINITE && deadline < until) until = deadline;
        SyncCond().wait_until(lock, until);
      } else if (dwMilliseconds == INFINITE) {
        SyncCond().wait(lock);
      } else {
        SyncCond().wait_until(lock, deadline);
      }
      if (dwMilliseconds != INFINITE && std::chrono::steady_clock::now() >= deadline) {
        // One last look, so that a signal that came with the deadline is not lost.
        dwMilliseconds = 0;
      }
    }
  } catch (...) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return WAIT_FAILED;
  }
}

PLATFORM_API BOOL CloseHandle(HANDLE hObject) {
  // The object is destroyed here, outside the table's lock, when this was its last reference.
  auto obj = HandleTable::Instance().Remove(hObject, kClosableKinds);
  if (!obj) return FailFalse(ERROR_INVALID_HANDLE);
  return TRUE;
}
