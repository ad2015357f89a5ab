// A user-mode spool plug-in for tests: it answers the seven entry points and appends a record of
// every call, with the bytes it receives, to the file that VELQ_SPL_TEST_LOG names.
//
// Log lines: "StartDoc <printer> <job id>", "StartPage <job>", "EndPage <job>", "EndDoc <job>",
// "Abort <job>", "Close <job>", and "Write <job> <n>" followed by the n bytes and a newline.
// Handles are written as decimal numbers. Built as VelqSplTest.DLL; VelqSplNoWrite.DLL is the same
// code without the DrvSplWritePrinter export, and VelqSplZeroJob.DLL (VELQ_SPL_ZERO_JOB) answers
// DrvSplStartDoc with no job.
#include <stdio.h>
#include <stdlib.h>

#include <cstdint>

#include "platform/base/types.h"

extern "C" {
__attribute__((visibility("default"))) BOOL DrvSplAbort(HANDLE hJob);
__attribute__((visibility("default"))) BOOL DrvSplClose(HANDLE hJob);
__attribute__((visibility("default"))) BOOL DrvSplEndDoc(HANDLE hJob);
__attribute__((visibility("default"))) BOOL DrvSplEndPage(HANDLE hJob);
__attribute__((visibility("default"))) HANDLE DrvSplStartDoc(HANDLE hPrinter, DWORD jobId);
__attribute__((visibility("default"))) BOOL DrvSplStartPage(HANDLE hJob);
__attribute__((visibility("default"))) BOOL DrvSplWritePrinter(HANDLE hJob, LPVOID data, DWORD length, LPDWORD written);
}

namespace {

constexpr uintptr_t kJob = 0x5EED;

unsigned long long Number(HANDLE h) { return static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(h)); }

// Appends one line, and the bytes after it when given.
void Log(const char* call, HANDLE h, const void* data = nullptr, DWORD length = 0, bool withLength = false) {
  const char* path = getenv("VELQ_SPL_TEST_LOG");
  if (path == nullptr) return;
  FILE* f = fopen(path, "ab");
  if (f == nullptr) return;
  if (withLength) {
    fprintf(f, "%s %llu %lu\n", call, Number(h), static_cast<unsigned long>(length));
    if (length > 0) fwrite(data, 1, length, f);
    fputc('\n', f);
  } else {
    fprintf(f, "%s %llu\n", call, Number(h));
  }
  fclose(f);
}

}  // namespace

HANDLE DrvSplStartDoc(HANDLE hPrinter, DWORD jobId) {
  const char* path = getenv("VELQ_SPL_TEST_LOG");
  if (path != nullptr) {
    if (FILE* f = fopen(path, "ab")) {
      fprintf(f, "StartDoc %llu %lu\n", Number(hPrinter), static_cast<unsigned long>(jobId));
      fclose(f);
    }
  }
#ifdef VELQ_SPL_ZERO_JOB
  return nullptr;
#else
  return reinterpret_cast<HANDLE>(kJob);
#endif
}

BOOL DrvSplStartPage(HANDLE hJob) {
  Log("StartPage", hJob);
  return TRUE;
}

BOOL DrvSplEndPage(HANDLE hJob) {
  Log("EndPage", hJob);
  return TRUE;
}

BOOL DrvSplWritePrinter(HANDLE hJob, LPVOID data, DWORD length, LPDWORD written) {
  Log("Write", hJob, data, length, true);
  if (written != nullptr) *written = length;
  return TRUE;
}

BOOL DrvSplEndDoc(HANDLE hJob) {
  Log("EndDoc", hJob);
  return TRUE;
}

BOOL DrvSplAbort(HANDLE hJob) {
  Log("Abort", hJob);
  return TRUE;
}

BOOL DrvSplClose(HANDLE hJob) {
  Log("Close", hJob);
  return TRUE;
}
