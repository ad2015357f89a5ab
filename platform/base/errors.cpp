/*
 * Keeps one last-error code per thread, so threads never overwrite each other's.
 */
#include "platform/base/errors.h"

namespace {
thread_local DWORD tLastError = ERROR_SUCCESS;
}

PLATFORM_API void SetLastError(DWORD dwErrCode) { tLastError = dwErrCode; }

PLATFORM_API DWORD GetLastError(void) { return tLastError; }
