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

// Reports 5.0 (build 2195, NT platform, no service-pack text) unless a test overrides it.
// dwOSVersionInfoSize must be sizeof(OSVERSIONINFOW) (276), else FALSE with
// ERROR_INSUFFICIENT_BUFFER; NULL gives ERROR_INVALID_PARAMETER.
PLATFORM_API BOOL GetVersionExW(LPOSVERSIONINFOW lpVersionInformation);
// Makes GetVersionExW report major.minor (same build and platform); (0, 0) restores 5.0.
PLATFORM_API void VelqSetVersionForTesting(DWORD major, DWORD minor);
// The user's login name (from the password database, else $USER).
// *pcbBuffer: in, the buffer's size in characters; out, the length including the terminator
// (or the size needed, with ERROR_INSUFFICIENT_BUFFER). NULL pcbBuffer, or a NULL buffer with a
// non-zero size: ERROR_INVALID_PARAMETER. No name to be found: ERROR_NOT_FOUND.
PLATFORM_API BOOL GetUserNameW(LPWSTR lpBuffer, LPDWORD pcbBuffer);
// Milliseconds of a monotonic clock, wrapping at 2^32.
PLATFORM_API DWORD GetTickCount(void);
// Debugger output goes to standard error, or to the sink a test installs. The sink receives UTF-8
// (OutputDebugStringA's text is taken as code page 1252); calls are serialised, and once
// VelqSetDebugSink returns, no thread is still inside the sink it replaced. NULL text is ignored.
PLATFORM_API void OutputDebugStringA(LPCSTR lpOutputString);
PLATFORM_API void OutputDebugStringW(LPCWSTR lpOutputString);
typedef void (*VELQ_DEBUG_SINK)(const char* text, void* context);
PLATFORM_API void VelqSetDebugSink(VELQ_DEBUG_SINK sink, void* context);  // NULL: standard error
