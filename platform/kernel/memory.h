// Global memory blocks and virtual memory.
#pragma once

#include "platform/base/types.h"

#ifndef ERROR_INVALID_ADDRESS
#define ERROR_INVALID_ADDRESS 487u
#endif
#ifndef ERROR_NOT_LOCKED
#define ERROR_NOT_LOCKED 158u
#endif
#ifndef ERROR_DISCARDED
#define ERROR_DISCARDED 157u
#endif

#define GMEM_FIXED 0x0000u
#define GMEM_MOVEABLE 0x0002u
#define GMEM_ZEROINIT 0x0040u
#define GMEM_SHARE 0x2000u
#define GMEM_DDESHARE 0x2000u
#define GMEM_MODIFY 0x0080u
#define GPTR (GMEM_FIXED | GMEM_ZEROINIT)
#define GHND (GMEM_MOVEABLE | GMEM_ZEROINIT)

// Fixed blocks are plain pointers; movable blocks are handles of the handle table (kind
// GlobalMemory) with a lock count. GMEM_ZEROINIT zeroes the block; GMEM_SHARE has no effect.
// A movable block of 0 bytes has a handle but no memory: GlobalLock gives NULL (ERROR_DISCARDED).
// Failures set the last error: ERROR_INVALID_HANDLE for a value that is not a live block,
// ERROR_NOT_ENOUGH_MEMORY when memory runs out.
PLATFORM_API HGLOBAL GlobalAlloc(UINT uFlags, SIZE_T dwBytes);
// Resizes a block and returns its handle or pointer (NULL on failure; the block is unchanged).
// GMEM_ZEROINIT zeroes the grown tail. A movable block keeps its handle; while it is locked, it
// moves only when uFlags has GMEM_MOVEABLE (so a locked block that must grow without it fails with
// ERROR_NOT_ENOUGH_MEMORY). A fixed block may move when it grows: use the returned pointer.
// GMEM_MODIFY changes no size: with GMEM_MOVEABLE it turns a fixed block into a movable one (the
// memory stays where it is) and returns the new handle; otherwise it returns hMem.
PLATFORM_API HGLOBAL GlobalReAlloc(HGLOBAL hMem, SIZE_T dwBytes, UINT uFlags);
// NULL on success (also for NULL), hMem on failure. A locked movable block is freed as well.
PLATFORM_API HGLOBAL GlobalFree(HGLOBAL hMem);
// A movable block: raises the lock count and returns the memory. A fixed block: the pointer itself.
PLATFORM_API LPVOID GlobalLock(HGLOBAL hMem);
// A movable block: lowers the lock count; TRUE while it stays locked, FALSE with NO_ERROR when it
// reaches 0, FALSE with ERROR_NOT_LOCKED when it was not locked. A fixed block: TRUE.
PLATFORM_API BOOL GlobalUnlock(HGLOBAL hMem);
// The size asked for at allocation (or the last resize); 0 on failure.
PLATFORM_API SIZE_T GlobalSize(HGLOBAL hMem);
// The block whose memory starts at pMem: the pointer itself for a fixed block, the handle for a
// movable one; NULL with ERROR_INVALID_HANDLE otherwise.
PLATFORM_API HGLOBAL GlobalHandle(LPCVOID pMem);

#define MEM_COMMIT 0x00001000u
#define MEM_RESERVE 0x00002000u
#define MEM_DECOMMIT 0x00004000u
#define MEM_RELEASE 0x00008000u
#define PAGE_NOACCESS 0x01u
#define PAGE_READONLY 0x02u
#define PAGE_READWRITE 0x04u

// Pages are the system's (4,096 bytes on x86-64); a reservation starts on a 64 KB boundary and
// covers whole pages.
// MEM_RESERVE reserves address space (lpAddress NULL: anywhere; else at lpAddress rounded down to
// 64 KB, failing with ERROR_INVALID_ADDRESS when that range is in use). MEM_COMMIT with lpAddress
// NULL, or with MEM_RESERVE, reserves and commits at once; MEM_COMMIT alone commits the pages that
// hold [lpAddress, lpAddress + dwSize), which must lie inside one reservation (else
// ERROR_INVALID_ADDRESS), and returns the first page's address. Pages read as zero when first
// committed and again after a decommit; committing a committed page keeps its contents.
// flProtect: PAGE_NOACCESS, PAGE_READONLY or PAGE_READWRITE. A zero size, other allocation types
// or protections fail with ERROR_INVALID_PARAMETER.
PLATFORM_API LPVOID VirtualAlloc(LPVOID lpAddress, SIZE_T dwSize, DWORD flAllocationType, DWORD flProtect);
// MEM_DECOMMIT: the pages holding [lpAddress, lpAddress + dwSize) (dwSize 0: to the end of the
// reservation), inside one reservation. MEM_RELEASE: lpAddress must be a reservation's base
// (else ERROR_INVALID_ADDRESS) and dwSize 0 (else ERROR_INVALID_PARAMETER); the whole reservation
// goes. Any other free type fails with ERROR_INVALID_PARAMETER.
PLATFORM_API BOOL VirtualFree(LPVOID lpAddress, SIZE_T dwSize, DWORD dwFreeType);
