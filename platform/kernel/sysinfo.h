// Version, user name, tick count and debugger output.
#pragma once

#include "platform/base/types.h"

typedef struct _OSVERSIONINFOW {
  DWORD dwOSVersionInfoSize;
  DWORD dwMajorVersion;
  DWORD dwMinorVersion;
  DWORD dwBuildNumber;
  DWORD dwPlatformId;
  WCHAR szCSDVersion[128];
} OSVERSIONINFOW, *LPOSVERSIONINFOW;
#define VER_PLATFORM_WIN32_NT 2u

// Reports 5.0 (build 2195, NT platform) unless a test overrides it.
PLATFORM_API BOOL GetVersionExW(LPOSVERSIONINFOW lpVersionInformation);
PLATFORM_API void VelqSetVersionForTesting(DWORD major, DWORD minor);
// *pcbBuffer: in, the buffer's size in characters; out, the length including the terminator
// (or the size needed, with ERROR_INSUFFICIENT_BUFFER).
PLATFORM_API BOOL GetUserNameW(LPWSTR lpBuffer, LPDWORD pcbBuffer);
PLATFORM_API DWORD GetTickCount(void);
// Debugger output goes to standard error, or to the sink a test installs.
PLATFORM_API void OutputDebugStringA(LPCSTR lpOutputString);
PLATFORM_API void OutputDebugStringW(LPCWSTR lpOutputString);
typedef void (*VELQ_DEBUG_SINK)(const char* text, void* context);
PLATFORM_API void VelqSetDebugSink(VELQ_DEBUG_SINK sink, void* context);  // NULL: standard error
