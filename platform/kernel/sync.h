// Critical sections, events, semaphores, mutexes, threads and waits.
#pragma once

#include "platform/base/types.h"

#ifndef ERROR_NOT_OWNER
#define ERROR_NOT_OWNER 288u
#endif
#ifndef ERROR_TOO_MANY_POSTS
#define ERROR_TOO_MANY_POSTS 298u
#endif

// Recursive critical section. The storage is opaque; InitializeCriticalSection must run first.
// The thread that entered it n times leaves it n times; other threads wait meanwhile.
typedef struct _CRITICAL_SECTION {
  alignas(16) unsigned char opaque[64];
} CRITICAL_SECTION, *PCRITICAL_SECTION, *LPCRITICAL_SECTION;

PLATFORM_API void InitializeCriticalSection(LPCRITICAL_SECTION cs);
PLATFORM_API void EnterCriticalSection(LPCRITICAL_SECTION cs);
PLATFORM_API BOOL TryEnterCriticalSection(LPCRITICAL_SECTION cs);
PLATFORM_API void LeaveCriticalSection(LPCRITICAL_SECTION cs);
PLATFORM_API void DeleteCriticalSection(LPCRITICAL_SECTION cs);

typedef struct _SECURITY_ATTRIBUTES {
  DWORD nLength;
  LPVOID lpSecurityDescriptor;
  BOOL bInheritHandle;
} SECURITY_ATTRIBUTES, *PSECURITY_ATTRIBUTES, *LPSECURITY_ATTRIBUTES;

// Events, semaphores and mutexes live in this process only: a non-NULL name is refused
// (ERROR_NOT_SUPPORTED) rather than silently making an object nobody else can open. The security
// attributes are ignored (no handle is inherited). Failures return NULL with the last error set.
PLATFORM_API HANDLE CreateEventW(LPSECURITY_ATTRIBUTES sa, BOOL bManualReset, BOOL bInitialState, LPCWSTR lpName);
// A manual-reset event stays signalled until ResetEvent and releases every waiter; an auto-reset
// event releases one waiter and turns unsignalled again.
PLATFORM_API BOOL SetEvent(HANDLE hEvent);
PLATFORM_API BOOL ResetEvent(HANDLE hEvent);
// 0 <= lInitialCount <= lMaximumCount and lMaximumCount > 0, else ERROR_INVALID_PARAMETER.
PLATFORM_API HANDLE CreateSemaphoreW(LPSECURITY_ATTRIBUTES sa, LONG lInitialCount, LONG lMaximumCount, LPCWSTR lpName);
// lReleaseCount must be > 0 (ERROR_INVALID_PARAMETER); a release past the maximum changes nothing
// and fails with ERROR_TOO_MANY_POSTS. *lpPreviousCount (optional) receives the count before.
PLATFORM_API BOOL ReleaseSemaphore(HANDLE hSemaphore, LONG lReleaseCount, LPLONG lpPreviousCount);
// A mutex is owned by one thread at a time and may be taken again by its owner (each wait needs
// its ReleaseMutex). ReleaseMutex by another thread fails with ERROR_NOT_OWNER.
PLATFORM_API HANDLE CreateMutexW(LPSECURITY_ATTRIBUTES sa, BOOL bInitialOwner, LPCWSTR lpName);
PLATFORM_API BOOL ReleaseMutex(HANDLE hMutex);

typedef DWORD (*LPTHREAD_START_ROUTINE)(LPVOID lpParameter);
#define CREATE_SUSPENDED 0x00000004u
// A thread runs lpStartAddress(lpParameter); its exit code is the routine's result or ExitThread's
// argument. dwStackSize 0 takes the default; a larger size is honoured, a smaller one is not (the
// default is the least). Closing the handle does not stop the thread. *lpThreadId (optional) gets
// the id that GetCurrentThreadId returns inside the thread. CREATE_SUSPENDED: the routine starts at
// the ResumeThread that brings the suspend count to 0. NULL with the last error on failure.
PLATFORM_API HANDLE CreateThread(LPSECURITY_ATTRIBUTES sa, SIZE_T dwStackSize, LPTHREAD_START_ROUTINE lpStartAddress,
                                 LPVOID lpParameter, DWORD dwCreationFlags, LPDWORD lpThreadId);
// The suspend count before the call (0: it was running), or (DWORD)-1 with the last error.
PLATFORM_API DWORD ResumeThread(HANDLE hThread);
// STILL_ACTIVE while the thread has not ended (also while suspended), then its exit code.
PLATFORM_API BOOL GetExitCodeThread(HANDLE hThread, LPDWORD lpExitCode);
PLATFORM_API DWORD GetCurrentThreadId(void);
PLATFORM_API DWORD GetCurrentProcessId(void);
// Ends the calling thread with dwExitCode; the frames between unwind (destructors run).
PLATFORM_API void ExitThread(DWORD dwExitCode);
// Sleep(0) gives up the rest of the time slice; INFINITE never returns.
PLATFORM_API void Sleep(DWORD dwMilliseconds);

#define STILL_ACTIVE 259u
#define WAIT_OBJECT_0 0u
#define WAIT_ABANDONED 0x80u
#define WAIT_FAILED 0xFFFFFFFFu
#ifndef WAIT_TIMEOUT
#define WAIT_TIMEOUT 258u
#endif
#define MAXIMUM_WAIT_OBJECTS 64u

// Waits for an event, semaphore, mutex, thread or process: WAIT_OBJECT_0 when signalled (taking
// an auto-reset event's signal, a semaphore count or the mutex), WAIT_TIMEOUT when dwMilliseconds
// pass (0: test only; INFINITE: no limit), WAIT_FAILED with ERROR_INVALID_HANDLE for any other
// handle.
PLATFORM_API DWORD WaitForSingleObject(HANDLE hHandle, DWORD dwMilliseconds);
// bWaitAll FALSE: WAIT_OBJECT_0 + the lowest index signalled, taking that object only. TRUE:
// WAIT_OBJECT_0 once every object is signalled at the same time, taking them all together.
// nCount must be 1..MAXIMUM_WAIT_OBJECTS and, for bWaitAll, no object may appear twice
// (ERROR_INVALID_PARAMETER); a bad handle gives WAIT_FAILED with ERROR_INVALID_HANDLE.
PLATFORM_API DWORD WaitForMultipleObjects(DWORD nCount, const HANDLE* lpHandles, BOOL bWaitAll, DWORD dwMilliseconds);
// Closes a kernel handle: files, mappings, events, semaphores, mutexes, threads, processes and
// find handles. The object goes with its last reference (a running thread keeps its own). Any
// other handle (modules, global memory, printers, keys...) fails with ERROR_INVALID_HANDLE.
PLATFORM_API BOOL CloseHandle(HANDLE hObject);
