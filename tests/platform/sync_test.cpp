/*
 * Exercises critical sections, events, semaphores, mutexes, multi-object waits and threads,
 * largely by real blocking between threads. Spawn starts a local lambda as a thread; Join waits
 * for it, closes the handle and returns the exit code, which is how many workers report what they
 * saw. The lambdas capture the test's locals by reference, so those locals have to outlive the
 * thread's use of them. A successful wait may change the object it waited for, so the order of the
 * checks within a test matters. Short sleeps give a thread time to block or to misbehave.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "platform/base/errors.h"
#include "platform/base/internal/handle_table.h"
#include "platform/kernel/internal/waitable.h"
#include "platform/kernel/sync.h"

namespace {

using Clock = std::chrono::steady_clock;

// Rounds down to whole milliseconds, so a wait of 59.9 ms counts as 59.
long ElapsedMs(Clock::time_point since) {
  return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - since).count());
}

// Runs fn on a platform thread and returns its handle.
template <typename F>
HANDLE Spawn(F* fn, DWORD flags = 0, DWORD* id = nullptr) {
  // The lambda captures nothing, so it converts to a plain thread routine, and fn travels through
  // the void pointer. Only its address is passed: the callable must stay alive until the thread
  // has finished with it.
  return CreateThread(
      nullptr, 0, [](LPVOID p) -> DWORD { return (*static_cast<F*>(p))(); }, fn, flags, id);
}

// Consumes the handle, so a thread can be joined only once. The exit code is read after the wait,
// as before that it would be STILL_ACTIVE.
DWORD Join(HANDLE thread) {
  EXPECT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
  DWORD code = 0;
  EXPECT_TRUE(GetExitCodeThread(thread, &code));
  EXPECT_TRUE(CloseHandle(thread));
  return code;
}

TEST(CriticalSection, RecursiveOnOneThreadExclusiveAcrossThreads) {
  static_assert(sizeof(CRITICAL_SECTION) == 64);
  CRITICAL_SECTION cs;
  InitializeCriticalSection(&cs);
  EnterCriticalSection(&cs);
  EnterCriticalSection(&cs);  // the owner enters again
  EXPECT_TRUE(TryEnterCriticalSection(&cs));
  // Has to run on another thread, because the owner would simply enter again. On success it leaves
  // at once, so the section is not left owned by a thread that has ended.
  auto tryOther = [&]() -> DWORD {
    if (!TryEnterCriticalSection(&cs)) return 0;
    LeaveCriticalSection(&cs);
    return 1;
  };
  EXPECT_EQ(Join(Spawn(&tryOther)), 0u);
  // Three entries are outstanding here, the successful try included, so these two leaves bring the
  // depth down to one.
  LeaveCriticalSection(&cs);
  LeaveCriticalSection(&cs);
  EXPECT_EQ(Join(Spawn(&tryOther)), 0u);  // still held once
  LeaveCriticalSection(&cs);
  EXPECT_EQ(Join(Spawn(&tryOther)), 1u);

  // Unsynchronised increments stay exact only when the section excludes the other threads.
  long counter = 0;
  auto work = [&]() -> DWORD {
    for (int i = 0; i < 20000; ++i) {
      EnterCriticalSection(&cs);
      EnterCriticalSection(&cs);
      // Splitting the increment into a read and a write, with a yield between them on every 1024th
      // pass, widens the gap in which a second thread could read the same value. Without exclusion
      // updates would be lost and the total would fall short of 4 * 20000 = 80000.
      long v = counter;
      if ((i & 1023) == 0) std::this_thread::yield();
      counter = v + 1;
      LeaveCriticalSection(&cs);
      LeaveCriticalSection(&cs);
    }
    return 0;
  };
  std::vector<HANDLE> threads;
  for (int t = 0; t < 4; ++t) threads.push_back(Spawn(&work));
  for (HANDLE t : threads) Join(t);
  EXPECT_EQ(counter, 80000);
  DeleteCriticalSection(&cs);
}

TEST(Events, ManualAndAutoReset) {
  HANDLE manual = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HANDLE autoEv = CreateEventW(nullptr, FALSE, TRUE, nullptr);
  ASSERT_NE(manual, nullptr);
  ASSERT_NE(autoEv, nullptr);
  EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_TIMEOUT);
  EXPECT_TRUE(SetEvent(manual));
  EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_OBJECT_0);  // stays signalled
  EXPECT_TRUE(ResetEvent(manual));
  EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_TIMEOUT);

  EXPECT_EQ(WaitForSingleObject(autoEv, 0), WAIT_OBJECT_0);  // initially set
  EXPECT_EQ(WaitForSingleObject(autoEv, 0), WAIT_TIMEOUT);   // taken by the first wait
  auto start = Clock::now();
  EXPECT_EQ(WaitForSingleObject(autoEv, 60), WAIT_TIMEOUT);
  // The limit is 5 ms below the requested 60 to leave room for rounding and timer granularity.
  EXPECT_GE(ElapsedMs(start), 55);

  // A manual event releases every waiter; an auto-reset event one per SetEvent.
  for (BOOL manualReset : {TRUE, FALSE}) {
    HANDLE ev = CreateEventW(nullptr, manualReset, FALSE, nullptr);
    std::atomic<int> released{0};
    auto waiter = [&]() -> DWORD {
      if (WaitForSingleObject(ev, INFINITE) == WAIT_OBJECT_0) ++released;
      return 0;
    };
    HANDLE a = Spawn(&waiter), b = Spawn(&waiter);
    // Gives both threads time to block. A late one does no harm, since the signal stays set until
    // a waiter takes it or, for the manual event, until it is reset.
    Sleep(30);
    EXPECT_EQ(released.load(), 0);
    SetEvent(ev);
    if (!manualReset) {
      // The first release has to be seen before the second SetEvent: setting an auto-reset event
      // that is already set adds nothing, so two quick calls could free just one thread and the
      // second Join would hang. The loop gives up after about ten seconds.
      for (int i = 0; i < 10000 && released.load() == 0; ++i) Sleep(1);
      Sleep(30);  // time for a wrongly released second waiter to show
      EXPECT_EQ(released.load(), 1);
      EXPECT_EQ(WaitForSingleObject(ev, 0), WAIT_TIMEOUT);  // the signal went to one waiter
      SetEvent(ev);
    }
    Join(a);
    Join(b);
    EXPECT_EQ(released.load(), 2) << manualReset;
    CloseHandle(ev);
  }
  EXPECT_TRUE(CloseHandle(manual));
  EXPECT_TRUE(CloseHandle(autoEv));
}

TEST(Semaphores, CountsMaximumAndBadArguments) {
  // Starts at 2 with a maximum of 3, so two waits succeed and the third finds the count at 0.
  HANDLE s = CreateSemaphoreW(nullptr, 2, 3, nullptr);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(WaitForSingleObject(s, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(s, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(s, 20), WAIT_TIMEOUT);
  LONG previous = -1;
  EXPECT_TRUE(ReleaseSemaphore(s, 2, &previous));
  EXPECT_EQ(previous, 0);
  SetLastError(0);
  EXPECT_FALSE(ReleaseSemaphore(s, 2, &previous));  // 2 + 2 > 3: nothing changes
  EXPECT_EQ(GetLastError(), ERROR_TOO_MANY_POSTS);
  // The previous count of 2 reported here proves that the refused release added nothing, not even
  // the one unit that would have fitted. The count is now 3, which the three waits further down
  // use up.
  EXPECT_TRUE(ReleaseSemaphore(s, 1, &previous));
  EXPECT_EQ(previous, 2);
  EXPECT_FALSE(ReleaseSemaphore(s, 0, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);

  // A release wakes a waiter on another thread.
  for (int i = 0; i < 3; ++i) ASSERT_EQ(WaitForSingleObject(s, 0), WAIT_OBJECT_0);
  // The thread's exit code is its wait result, so Join hands back WAIT_OBJECT_0 or the timeout.
  auto waiter = [&]() -> DWORD { return WaitForSingleObject(s, 5000); };
  HANDLE t = Spawn(&waiter);
  Sleep(20);
  EXPECT_TRUE(ReleaseSemaphore(s, 1, nullptr));
  EXPECT_EQ(Join(t), WAIT_OBJECT_0);
  EXPECT_TRUE(CloseHandle(s));

  struct Bad {
    LONG initial, maximum;
  };
  // A valid pair needs a maximum above 0 and an initial count from 0 to that maximum; each pair
  // breaks this in its own way.
  for (Bad b : {Bad{0, 0}, Bad{-1, 3}, Bad{4, 3}, Bad{1, -1}}) {
    SetLastError(0);
    EXPECT_EQ(CreateSemaphoreW(nullptr, b.initial, b.maximum, nullptr), nullptr) << b.initial << "/" << b.maximum;
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  }
}

TEST(Mutexes, RecursiveWithAnOwnerThread) {
  // TRUE makes the creating thread the owner at depth 1, so after the wait below two releases are
  // needed to free the mutex.
  HANDLE m = CreateMutexW(nullptr, TRUE, nullptr);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0);  // the owner again: depth 2
  // Folds three findings into one exit code. The last error is kept per thread, so it must be read
  // here, straight after ReleaseMutex, and not by the test's thread.
  auto other = [&]() -> DWORD {
    DWORD r = WaitForSingleObject(m, 0);
    SetLastError(0);
    BOOL released = ReleaseMutex(m);
    DWORD err = GetLastError();
    return (r == WAIT_TIMEOUT && !released && err == ERROR_NOT_OWNER) ? 1 : 0;
  };
  EXPECT_EQ(Join(Spawn(&other)), 1u);
  EXPECT_TRUE(ReleaseMutex(m));
  EXPECT_EQ(Join(Spawn(&other)), 1u);  // still owned once
  EXPECT_TRUE(ReleaseMutex(m));
  SetLastError(0);
  EXPECT_FALSE(ReleaseMutex(m));  // not owned any more
  EXPECT_EQ(GetLastError(), ERROR_NOT_OWNER);

  // Free now: another thread takes it and holds it until it releases.
  HANDLE taken = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HANDLE go = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  // Taking and releasing both happen on this thread because only the owner may release. The taken
  // event tells the test that the mutex is held, and go keeps it held while the test's own wait
  // times out.
  auto holder = [&]() -> DWORD {
    if (WaitForSingleObject(m, 0) != WAIT_OBJECT_0) return 0;
    SetEvent(taken);
    WaitForSingleObject(go, INFINITE);
    return ReleaseMutex(m) ? 1 : 0;
  };
  HANDLE t = Spawn(&holder);
  ASSERT_EQ(WaitForSingleObject(taken, 5000), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(m, 20), WAIT_TIMEOUT);
  SetEvent(go);
  // The mutex may still be held for a moment after go is set, so this wait blocks until the holder
  // releases it.
  EXPECT_EQ(WaitForSingleObject(m, 5000), WAIT_OBJECT_0);
  EXPECT_EQ(Join(t), 1u);
  EXPECT_TRUE(ReleaseMutex(m));
  for (HANDLE h : {m, taken, go}) EXPECT_TRUE(CloseHandle(h));
}

TEST(Waits, AnyAndAll) {
  HANDLE ev = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HANDLE sem = CreateSemaphoreW(nullptr, 1, 5, nullptr);
  HANDLE autoEv = CreateEventW(nullptr, FALSE, TRUE, nullptr);
  // The positions matter, as a wait-any result is WAIT_OBJECT_0 plus the index: ev is 0 and not
  // set, sem is 1 with one count, autoEv is 2 and set.
  HANDLE hs[] = {ev, sem, autoEv};
  // Any: the lowest signalled index, taking only that object.
  EXPECT_EQ(WaitForMultipleObjects(3, hs, FALSE, 0), WAIT_OBJECT_0 + 1);
  EXPECT_EQ(WaitForMultipleObjects(3, hs, FALSE, 0), WAIT_OBJECT_0 + 2);  // the semaphore is spent
  EXPECT_EQ(WaitForMultipleObjects(3, hs, FALSE, 30), WAIT_TIMEOUT);

  // All: nothing is taken unless everything is signalled.
  ReleaseSemaphore(sem, 1, nullptr);
  // sem has a count but ev is not set, so the wait for both times out. Taking sem before ev was
  // ready would lose the count that the next line looks for.
  EXPECT_EQ(WaitForMultipleObjects(2, hs, TRUE, 20), WAIT_TIMEOUT);
  EXPECT_EQ(WaitForSingleObject(sem, 0), WAIT_OBJECT_0);  // its count survived the failed wait
  ReleaseSemaphore(sem, 1, nullptr);
  SetEvent(autoEv);
  SetEvent(ev);
  EXPECT_EQ(WaitForMultipleObjects(3, hs, TRUE, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(sem, 0), WAIT_TIMEOUT);     // taken
  EXPECT_EQ(WaitForSingleObject(autoEv, 0), WAIT_TIMEOUT);  // taken
  EXPECT_EQ(WaitForSingleObject(ev, 0), WAIT_OBJECT_0);     // manual: stays

  // A signal from another thread ends a blocked wait-any.
  ResetEvent(ev);
  HANDLE late = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  HANDLE ws[] = {ev, late};
  // The sleep makes it likely that the test is already blocked when late is set. The event keeps
  // its signal, so the wait also ends if the order is reversed.
  auto setter = [&]() -> DWORD {
    Sleep(20);
    return SetEvent(late);
  };
  HANDLE t = Spawn(&setter);
  EXPECT_EQ(WaitForMultipleObjects(2, ws, FALSE, INFINITE), WAIT_OBJECT_0 + 1);
  Join(t);
  for (HANDLE h : {ev, sem, autoEv, late}) EXPECT_TRUE(CloseHandle(h));
}

TEST(Waits, BadArgumentsAndHandles) {
  HANDLE ev = CreateEventW(nullptr, TRUE, TRUE, nullptr);
  // Closed at once but kept as a value, to have a handle that was valid and no longer is.
  HANDLE closed = CreateEventW(nullptr, TRUE, TRUE, nullptr);
  ASSERT_TRUE(CloseHandle(closed));
  struct Case {
    const char* name;
    std::vector<HANDLE> handles;
    DWORD count;
    BOOL all;
    DWORD error;
  };
  // A wait takes at most 64 handles, so 65 copies of a good one fail on the count alone. In the
  // closed case ev is signalled and comes first, yet the call must still fail: the handles are
  // checked before any signal is reported.
  const Case cases[] = {
      {"no handles", {ev}, 0, FALSE, ERROR_INVALID_PARAMETER},
      {"too many", std::vector<HANDLE>(65, ev), 65, FALSE, ERROR_INVALID_PARAMETER},
      {"twice in wait-all", {ev, ev}, 2, TRUE, ERROR_INVALID_PARAMETER},
      {"closed", {ev, closed}, 2, FALSE, ERROR_INVALID_HANDLE},
      {"null", {nullptr}, 1, FALSE, ERROR_INVALID_HANDLE},
      {"pseudo", {INVALID_HANDLE_VALUE}, 1, FALSE, ERROR_INVALID_HANDLE},
  };
  for (const Case& c : cases) {
    SetLastError(0);
    EXPECT_EQ(WaitForMultipleObjects(c.count, c.handles.data(), c.all, 0), WAIT_FAILED) << c.name;
    EXPECT_EQ(GetLastError(), c.error) << c.name;
  }
  EXPECT_EQ(WaitForMultipleObjects(1, nullptr, FALSE, 0), WAIT_FAILED);
  HANDLE twice[] = {ev, ev};
  EXPECT_EQ(WaitForMultipleObjects(2, twice, FALSE, 0), WAIT_OBJECT_0);  // fine for wait-any
  EXPECT_EQ(WaitForSingleObject(closed, 0), WAIT_FAILED);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  SetLastError(0);
  EXPECT_FALSE(CloseHandle(closed));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_FALSE(SetEvent(closed));
  EXPECT_FALSE(ReleaseMutex(ev));  // an event is no mutex
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  // Named objects are refused for all three kinds, and the error tells this apart from a bad
  // argument.
  for (LPCWSTR name : {u"Global\\x"}) {
    EXPECT_EQ(CreateEventW(nullptr, TRUE, FALSE, name), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_NOT_SUPPORTED);
    EXPECT_EQ(CreateMutexW(nullptr, FALSE, name), nullptr);
    EXPECT_EQ(CreateSemaphoreW(nullptr, 0, 1, name), nullptr);
  }
  EXPECT_TRUE(CloseHandle(ev));
}

// Another area's waitable object (as processes are): signalled when its flag is set, and unable
// to wake the kernel's own waiters.
struct FlagObject : velq::plat::Waitable {
  std::atomic<bool> flag{false};
  // Polls once a millisecond, as setting the flag notifies nobody. The flag is tested before the
  // deadline, so a timeout of 0 still reports a flag that is already set. INFINITE skips the
  // deadline, and a successful wait leaves the flag set, like a manual-reset event.
  bool Wait(uint32_t timeoutMs) override {
    auto until = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!flag) {
      if (timeoutMs != INFINITE && Clock::now() >= until) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }
};

TEST(Waits, ObjectsOfOtherAreasTakePart) {
  auto& table = velq::plat::HandleTable::Instance();
  auto obj = std::make_shared<FlagObject>();
  // The test keeps its own shared_ptr to the object so that it can set the flag behind the handle.
  HANDLE foreign = table.Insert(velq::plat::HandleKind::Process, obj);
  ASSERT_NE(foreign, nullptr);
  HANDLE ev = CreateEventW(nullptr, TRUE, TRUE, nullptr);
  HANDLE hs[] = {foreign, ev};
  EXPECT_EQ(WaitForSingleObject(foreign, 10), WAIT_TIMEOUT);
  EXPECT_EQ(WaitForMultipleObjects(2, hs, FALSE, 0), WAIT_OBJECT_0 + 1);
  EXPECT_EQ(WaitForMultipleObjects(2, hs, TRUE, 20), WAIT_TIMEOUT);
  auto setter = [&]() -> DWORD {
    Sleep(30);
    obj->flag = true;
    return 0;
  };
  HANDLE t = Spawn(&setter);
  // ev is already set, so the result hangs on the flag alone. Setting it wakes no waiter, so the
  // wait has to notice the change by itself well within the ten seconds.
  EXPECT_EQ(WaitForMultipleObjects(2, hs, TRUE, 10000), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForMultipleObjects(2, hs, FALSE, 0), WAIT_OBJECT_0);
  Join(t);
  EXPECT_TRUE(CloseHandle(foreign));  // CloseHandle accepts every kernel kind
  EXPECT_TRUE(CloseHandle(ev));
  // A thread-kind handle made by another area is no thread of ours to resume or read.
  HANDLE alien = table.Insert(velq::plat::HandleKind::Thread, std::make_shared<FlagObject>());
  DWORD code = 0;
  // The kind stored in the table matches here but the object is a FlagObject, so checking the kind
  // alone would not be enough.
  EXPECT_FALSE(GetExitCodeThread(alien, &code));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_EQ(ResumeThread(alien), static_cast<DWORD>(-1));
  EXPECT_TRUE(CloseHandle(alien));
}

// ExitThread from a frame below the routine: the frames unwind.
struct UnwindFlag {
  std::atomic<bool>* flag;
  // Runs only if the stack is unwound; a thread ended without unwinding would leave the flag
  // false.
  ~UnwindFlag() { *flag = true; }
};

void LeaveFromDeepInside(std::atomic<bool>* unwound) {
  UnwindFlag guard{unwound};
  ExitThread(7);
}

TEST(Threads, ExitCodesAndIds) {
  DWORD inside = 0;
  auto returns = [&]() -> DWORD {
    // Written by the new thread and read by the test only after Join, which is what orders the two
    // accesses.
    inside = GetCurrentThreadId();
    return 42;
  };
  DWORD id = 0;
  HANDLE t = Spawn(&returns, 0, &id);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(Join(t), 42u);
  EXPECT_EQ(id, inside);
  EXPECT_NE(id, 0u);
  EXPECT_NE(id, GetCurrentThreadId());
  EXPECT_EQ(GetCurrentThreadId(), GetCurrentThreadId());
  EXPECT_NE(GetCurrentProcessId(), 0u);

  std::atomic<bool> unwound{false};
  std::atomic<bool> after{false};
  auto exits = [&]() -> DWORD {
    LeaveFromDeepInside(&unwound);
    after = true;  // never reached
    return 1;
  };
  EXPECT_EQ(Join(Spawn(&exits)), 7u);
  EXPECT_TRUE(unwound);
  EXPECT_FALSE(after);
}

TEST(Threads, StillActiveWhileRunningAndSuspendedStart) {
  HANDLE go = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  std::atomic<int> ran{0};
  auto body = [&]() -> DWORD {
    ++ran;
    WaitForSingleObject(go, INFINITE);
    return 5;
  };
  HANDLE t = Spawn(&body, CREATE_SUSPENDED);
  ASSERT_NE(t, nullptr);
  Sleep(30);
  EXPECT_EQ(ran.load(), 0);  // not started yet
  DWORD code = 0;
  EXPECT_TRUE(GetExitCodeThread(t, &code));
  EXPECT_EQ(code, STILL_ACTIVE);
  EXPECT_EQ(WaitForSingleObject(t, 10), WAIT_TIMEOUT);
  // The result is the suspend count before the call: 1 for a thread created suspended, then 0 once
  // it runs.
  EXPECT_EQ(ResumeThread(t), 1u);
  while (ran.load() == 0) Sleep(1);
  EXPECT_EQ(ResumeThread(t), 0u);  // running: nothing to resume
  EXPECT_TRUE(GetExitCodeThread(t, &code));
  // STILL_ACTIVE was also the answer before the start, so the code does not tell a suspended
  // thread from a running one; ran does.
  EXPECT_EQ(code, STILL_ACTIVE);  // started, blocked on the event
  SetEvent(go);
  EXPECT_EQ(Join(t), 5u);
  EXPECT_EQ(ran.load(), 1);
  CloseHandle(go);
}

TEST(Threads, ClosingTheHandleDoesNotStopTheThread) {
  HANDLE go = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HANDLE done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  std::atomic<int> result{0};
  auto body = [&]() -> DWORD {
    WaitForSingleObject(go, INFINITE);
    result = 9;
    SetEvent(done);
    return 0;
  };
  HANDLE t = Spawn(&body);
  ASSERT_TRUE(CloseHandle(t));
  // The handle is invalid at once, although the thread behind it is still blocked on go.
  EXPECT_FALSE(CloseHandle(t));
  SetEvent(go);
  // Without a handle the thread cannot be joined, so done reports its progress; result is stored
  // before done is set.
  EXPECT_EQ(WaitForSingleObject(done, 10000), WAIT_OBJECT_0);
  EXPECT_EQ(result.load(), 9);
  CloseHandle(go);
  CloseHandle(done);
}

TEST(Threads, LastErrorIsKeptPerThread) {
  SetLastError(ERROR_ACCESS_DENIED);
  auto body = [&]() -> DWORD {
    // A new thread starts with a last error of 0 and does not inherit ERROR_ACCESS_DENIED from its
    // creator.
    DWORD initial = GetLastError();
    SetLastError(ERROR_INVALID_DATA);
    Sleep(10);
    return initial == 0 && GetLastError() == ERROR_INVALID_DATA ? 1 : 0;
  };
  HANDLE t = Spawn(&body);
  EXPECT_EQ(Join(t), 1u);
  // This also relies on the successful calls inside Join leaving the last error alone.
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
}

TEST(Threads, BadArguments) {
  SetLastError(0);
  EXPECT_EQ(CreateThread(nullptr, 0, nullptr, nullptr, 0, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  HANDLE ev = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  EXPECT_EQ(ResumeThread(ev), static_cast<DWORD>(-1));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  DWORD code = 0;
  EXPECT_FALSE(GetExitCodeThread(ev, &code));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  CloseHandle(ev);
  // A larger stack than the default is honoured: a deep frame fits.
  auto deep = [&]() -> DWORD {
    // The array takes 12 MiB. Writing both ends through volatile keeps it from being dropped and
    // touches the far end of the frame.
    volatile char big[12 << 20];
    big[0] = 1;
    big[sizeof(big) - 1] = 2;
    return static_cast<DWORD>(big[0] + big[sizeof(big) - 1]);
  };
  // Spawn passes a stack size of 0, so this thread is created directly with 64 MiB. The exit code
  // 1 + 2 = 3 shows that both writes were read back.
  HANDLE t = CreateThread(
      nullptr, 64u << 20, [](LPVOID p) -> DWORD { return (*static_cast<decltype(deep)*>(p))(); }, &deep, 0, nullptr);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(Join(t), 3u);
}

}  // namespace
