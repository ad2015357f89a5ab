// Processes started from a command-line string, without a shell.
// The first token (blank-delimited, or quoted) names the program when no application name is
// given; a name without a separator is found in this program's folder, then in PATH. The child's
// argv is the command line split by the platform's rules, and the whole line reaches the child's
// GetCommandLineW verbatim. No descriptor beyond standard input, output and error is inherited,
// whatever bInheritHandles says. A child whose handles are closed without a wait is still reaped.
// The exit code is the child's exit status; after TerminateProcess the code given there; a child
// killed by another signal gives 128 + the signal number. hThread is a Thread-kind handle that
// only waits: it is signalled when the process ends (GetExitCodeThread and ResumeThread do not
// take it); dwThreadId equals dwProcessId. Of the creation flags only CREATE_UNICODE_ENVIRONMENT
// changes anything; of STARTUPINFO only the show command (wShowWindow with STARTF_USESHOWWINDOW),
// which the child reads with GetStartupInfoW/A.
#pragma once

#include "platform/base/errors.h"
#include "platform/base/types.h"
#include "platform/kernel/sync.h"

#ifndef ERROR_DIRECTORY
#define ERROR_DIRECTORY 267u  // lpCurrentDirectory is not a folder
#endif

#define CREATE_UNICODE_ENVIRONMENT 0x00000400u
#define CREATE_DEFAULT_ERROR_MODE 0x04000000u
#define CREATE_NO_WINDOW 0x08000000u
#define DETACHED_PROCESS 0x00000008u
#define NORMAL_PRIORITY_CLASS 0x00000020u
#define STARTF_USESHOWWINDOW 0x00000001u
#define SW_HIDE 0
#define SW_SHOWNORMAL 1
#define SW_SHOWMINIMIZED 2
#define SW_SHOWMINNOACTIVE 7

typedef struct _STARTUPINFOW {
  DWORD cb;
  LPWSTR lpReserved;
  LPWSTR lpDesktop;
  LPWSTR lpTitle;
  DWORD dwX, dwY, dwXSize, dwYSize, dwXCountChars, dwYCountChars, dwFillAttribute;
  DWORD dwFlags;
  WORD wShowWindow;
  WORD cbReserved2;
  LPBYTE lpReserved2;
  HANDLE hStdInput, hStdOutput, hStdError;
} STARTUPINFOW, *LPSTARTUPINFOW;

typedef struct _STARTUPINFOA {
  DWORD cb;
  LPSTR lpReserved;
  LPSTR lpDesktop;
  LPSTR lpTitle;
  DWORD dwX, dwY, dwXSize, dwYSize, dwXCountChars, dwYCountChars, dwFillAttribute;
  DWORD dwFlags;
  WORD wShowWindow;
  WORD cbReserved2;
  LPBYTE lpReserved2;
  HANDLE hStdInput, hStdOutput, hStdError;
} STARTUPINFOA, *LPSTARTUPINFOA;

typedef struct _PROCESS_INFORMATION {
  HANDLE hProcess;
  HANDLE hThread;
  DWORD dwProcessId;
  DWORD dwThreadId;
} PROCESS_INFORMATION, *LPPROCESS_INFORMATION;

// lpEnvironment NULL inherits this process's environment; otherwise a block of NUL-terminated
// "name=value" strings ending with an empty one, UTF-16 with CREATE_UNICODE_ENVIRONMENT, else ANSI.
PLATFORM_API BOOL CreateProcessW(LPCWSTR lpApplicationName, LPWSTR lpCommandLine, LPSECURITY_ATTRIBUTES lpProcessAttributes,
                                 LPSECURITY_ATTRIBUTES lpThreadAttributes, BOOL bInheritHandles, DWORD dwCreationFlags,
                                 LPVOID lpEnvironment, LPCWSTR lpCurrentDirectory, LPSTARTUPINFOW lpStartupInfo,
                                 LPPROCESS_INFORMATION lpProcessInformation);
PLATFORM_API BOOL CreateProcessA(LPCSTR lpApplicationName, LPSTR lpCommandLine, LPSECURITY_ATTRIBUTES lpProcessAttributes,
                                 LPSECURITY_ATTRIBUTES lpThreadAttributes, BOOL bInheritHandles, DWORD dwCreationFlags,
                                 LPVOID lpEnvironment, LPCSTR lpCurrentDirectory, LPSTARTUPINFOA lpStartupInfo,
                                 LPPROCESS_INFORMATION lpProcessInformation);
PLATFORM_API BOOL GetExitCodeProcess(HANDLE hProcess, LPDWORD lpExitCode);
PLATFORM_API BOOL TerminateProcess(HANDLE hProcess, UINT uExitCode);
// The command line of this process: the string its parent passed, verbatim, or, for a program
// started by other means, its arguments joined with the platform's quoting.
PLATFORM_API LPWSTR GetCommandLineW(void);
PLATFORM_API LPSTR GetCommandLineA(void);
// The start-up information of this process: zero but for cb and, when its parent on this layer
// set STARTF_USESHOWWINDOW, that flag and wShowWindow.
PLATFORM_API void GetStartupInfoW(LPSTARTUPINFOW lpStartupInfo);
PLATFORM_API void GetStartupInfoA(LPSTARTUPINFOA lpStartupInfo);
