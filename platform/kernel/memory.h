// Global memory blocks and virtual memory.
#pragma once

#include "platform/base/types.h"

#define GMEM_FIXED 0x0000u
#define GMEM_MOVEABLE 0x0002u
#define GMEM_ZEROINIT 0x0040u
#define GMEM_SHARE 0x2000u
#define GMEM_DDESHARE 0x2000u
#define GMEM_MODIFY 0x0080u
#define GPTR (GMEM_FIXED | GMEM_ZEROINIT)
#define GHND (GMEM_MOVEABLE | GMEM_ZEROINIT)

// Fixed blocks are plain pointers; movable blocks are handles of the handle table.
PLATFORM_API HGLOBAL GlobalAlloc(UINT uFlags, SIZE_T dwBytes);
PLATFORM_API HGLOBAL GlobalReAlloc(HGLOBAL hMem, SIZE_T dwBytes, UINT uFlags);
PLATFORM_API HGLOBAL GlobalFree(HGLOBAL hMem);  // NULL on success, hMem on failure
PLATFORM_API LPVOID GlobalLock(HGLOBAL hMem);
PLATFORM_API BOOL GlobalUnlock(HGLOBAL hMem);
PLATFORM_API SIZE_T GlobalSize(HGLOBAL hMem);
PLATFORM_API HGLOBAL GlobalHandle(LPCVOID pMem);

#define MEM_COMMIT 0x00001000u
#define MEM_RESERVE 0x00002000u
#define MEM_DECOMMIT 0x00004000u
#define MEM_RELEASE 0x00008000u
#define PAGE_NOACCESS 0x01u
#define PAGE_READONLY 0x02u
#define PAGE_READWRITE 0x04u

PLATFORM_API LPVOID VirtualAlloc(LPVOID lpAddress, SIZE_T dwSize, DWORD flAllocationType, DWORD flProtect);
PLATFORM_API BOOL VirtualFree(LPVOID lpAddress, SIZE_T dwSize, DWORD dwFreeType);
