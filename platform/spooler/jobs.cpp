// Print jobs: the job's output file and the document and page calls.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/base/internal/roots.h"
#include "platform/base/internal/text.h"
#include "platform/registry/internal/posix_io.h"
#include "platform/spooler/internal/job_list.h"
#include "platform/spooler/internal/printer_handle.h"
#include "platform/spooler/internal/test_sinks.h"
#include "platform/spooler/internal/write_observer.h"
#include "platform/spooler/spooler.h"

namespace velq::plat::spool {

namespace {

std::u16string Wide(LPCWSTR s) { return s ? std::u16string(s, WideLength(s)) : std::u16string(); }

// Opens a named output file for a job: created 0600 or truncated and reused, never through a
// symlink, a regular file only. *created tells which. -1 with *err on failure.
int OpenNamedOutput(const std::string& path, bool* created, DWORD* err) {
  *created = true;
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0 && errno == EEXIST) {
    *created = false;
    // O_NONBLOCK keeps a FIFO without a reader from blocking the open; such a file is refused below.
    fd = open(path.c_str(), O_WRONLY | O_TRUNC | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  }
  if (fd < 0) {
    *err = store::Win32FromErrno(errno, ERROR_ACCESS_DENIED);
    return -1;
  }
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    *err = ERROR_ACCESS_DENIED;
    return -1;
  }
  int flags = fcntl(fd, F_GETFL);
  if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  // A reused file becomes private like a new one (when it is ours to change).
  if ((st.st_mode & 07777) != 0600) fchmod(fd, 0600);
  return fd;
}

// A new file of the printer's jobs folder for job id. Every folder below the spool root is
// opened without following a link, so a planted link cannot move the job out of the root.
int OpenSpoolFile(const std::string& folder, DWORD id, JobState* job, DWORD* err) {
  job->jobsDir = folder + "/jobs";
  job->leaf = std::to_string(id) + ".prn";
  job->path = job->jobsDir + "/" + job->leaf;
  const int dirFd = store::OpenDirBelow(SpoolRoot(), job->jobsDir, true);
  if (dirFd < 0) {
    *err = store::Win32FromErrno(errno, ERROR_PATH_NOT_FOUND);
    return -1;
  }
  int fd = -1;
  for (int attempt = 0; attempt < 2 && fd < 0; ++attempt) {
    fd = openat(dirFd, job->leaf.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0 && errno != EEXIST) break;
    if (fd < 0) unlinkat(dirFd, job->leaf.c_str(), 0);  // left by an earlier job of a wrapped-around id
  }
  const int e = errno;
  close(dirFd);
  if (fd < 0) *err = store::Win32FromErrno(e, ERROR_CANTWRITE);
  return fd;
}

// Runs the body of an exported call; no exception leaves it.
template <typename F>
BOOL Guarded(F body) {
  try {
    return body();
  } catch (...) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
}

bool IsFilePort(const std::u16string& port) { return !port.empty() && (port[0] == u'/' || port[0] == u'\\'); }

// The job checks that every page and write call makes. False with the last error set.
bool RunningJob(const JobState& job) {
  if (job.id == 0) {
    SetLastError(ERROR_SPL_NO_STARTDOC);
    return false;
  }
  if (job.aborted) {
    SetLastError(ERROR_PRINT_CANCELLED);
    return false;
  }
  return true;
}

}  // namespace

}  // namespace velq::plat::spool

using namespace velq::plat;
using namespace velq::plat::spool;

PLATFORM_API DWORD StartDocPrinterW(HANDLE hPrinter, DWORD Level, LPBYTE pDocInfo) {
  try {
    auto obj = LookupPrinter(hPrinter);
    if (!obj) return 0;
    if (Level != 1) {
      SetLastError(ERROR_INVALID_LEVEL);
      return 0;
    }
    if (!pDocInfo) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return 0;
    }
    DOC_INFO_1W di;
    std::memcpy(&di, pDocInfo, sizeof di);
    std::lock_guard<std::mutex> lock(obj->mu);
    if (obj->job.id != 0 && !obj->job.aborted) {
      SetLastError(ERROR_INVALID_PRINTER_STATE);
      return 0;
    }
    PrinterConfig cfg;
    if (LoadPrinterConfig(obj->folder, &cfg) != ERROR_SUCCESS) {
      SetLastError(ERROR_INVALID_PRINTER_NAME);
      return 0;
    }
    const DWORD id = NextJobId();
    if (id == 0) return 0;

    JobState job;
    job.id = id;
    job.document = Wide(di.pDocName);
    DWORD err = ERROR_SUCCESS;
    const std::u16string output = Wide(di.pOutputFile);
    if (!output.empty() && output.back() != u':') {
      job.path = NativePath(di.pOutputFile);
      job.fd = OpenNamedOutput(job.path, &job.createdFile, &err);
    } else if (IsFilePort(cfg.port)) {
      job.path = NativePath(cfg.port.c_str());
      job.fd = OpenNamedOutput(job.path, &job.createdFile, &err);
    } else {
      job.ownFile = true;
      job.fd = OpenSpoolFile(obj->folder, id, &job, &err);
    }
    if (job.fd < 0) {
      SetLastError(err);
      return 0;
    }
    struct stat st;
    if (fstat(job.fd, &st) == 0) {
      job.dev = st.st_dev;
      job.ino = st.st_ino;
    }
    obj->job = std::move(job);
    RecordJobState(obj->folder, id, obj->job.document, obj->job.path, SpoolJobState::Started);
    return id;
  } catch (...) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
}

PLATFORM_API BOOL StartPagePrinter(HANDLE hPrinter) {
  return Guarded([&]() -> BOOL {
    auto obj = LookupPrinter(hPrinter);
    if (!obj) return FALSE;
    std::lock_guard<std::mutex> lock(obj->mu);
    if (!RunningJob(obj->job)) return FALSE;
    obj->job.inPage = true;
    obj->job.pages += 1;
    return TRUE;
  });
}

PLATFORM_API BOOL EndPagePrinter(HANDLE hPrinter) {
  return Guarded([&]() -> BOOL {
    auto obj = LookupPrinter(hPrinter);
    if (!obj) return FALSE;
    std::lock_guard<std::mutex> lock(obj->mu);
    if (!RunningJob(obj->job)) return FALSE;
    obj->job.inPage = false;
    return TRUE;
  });
}

// The write itself; WritePrinter lets the handle's write observer see it.
static BOOL WriteToJob(HANDLE hPrinter, LPVOID pBuf, DWORD cbBuf, LPDWORD pcWritten) {
  try {
    if (!pcWritten) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    *pcWritten = 0;
    auto obj = LookupPrinter(hPrinter);
    if (!obj) return FALSE;
    std::lock_guard<std::mutex> lock(obj->mu);
    JobState& job = obj->job;
    if (!RunningJob(job)) return FALSE;
    if (cbBuf == 0) return TRUE;
    if (!pBuf) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    const SinkVerdict verdict = SinkBeforeWrite(obj->name, job.bytes, cbBuf);
    size_t written = 0;
    int errnum = 0;
    const bool ok = store::WriteAll(job.fd, pBuf, verdict.accept, &written, &errnum);
    job.bytes += written;
    *pcWritten = static_cast<DWORD>(written);
    if (!ok) {
      SetLastError(store::Win32FromErrno(errnum, ERROR_WRITE_FAULT));
      return FALSE;
    }
    if (verdict.fail) {
      SetLastError(verdict.error);
      return FALSE;
    }
    SinkAfterWrite(obj->name, pBuf, cbBuf);
    return TRUE;
  } catch (...) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
}

PLATFORM_API BOOL WritePrinter(HANDLE hPrinter, LPVOID pBuf, DWORD cbBuf, LPDWORD pcWritten) {
  return ObserveWrite(hPrinter, WriteToJob(hPrinter, pBuf, cbBuf, pcWritten));
}

PLATFORM_API BOOL EndDocPrinter(HANDLE hPrinter) {
  return Guarded([&]() -> BOOL {
    auto obj = LookupPrinter(hPrinter);
    if (!obj) return FALSE;
    std::lock_guard<std::mutex> lock(obj->mu);
    JobState& job = obj->job;
    if (job.id == 0) {
      SetLastError(ERROR_SPL_NO_STARTDOC);
      return FALSE;
    }
    const bool aborted = job.aborted;
    DWORD err = ERROR_SUCCESS;
    const bool closed = CloseJobFile(job, &err);
    if (!closed && !aborted) RemoveJobOutput(job);  // its end may not have reached the disk
    if (!aborted) ListJobEnd(*obj, job, !closed);
    job = JobState();
    if (aborted) {
      SetLastError(ERROR_PRINT_CANCELLED);
      return FALSE;
    }
    if (!closed) {
      SetLastError(err);
      return FALSE;
    }
    return TRUE;
  });
}

PLATFORM_API BOOL AbortPrinter(HANDLE hPrinter) {
  return Guarded([&]() -> BOOL {
    auto obj = LookupPrinter(hPrinter);
    if (!obj) return FALSE;
    std::lock_guard<std::mutex> lock(obj->mu);
    JobState& job = obj->job;
    if (job.id == 0) {
      SetLastError(ERROR_SPL_NO_STARTDOC);
      return FALSE;
    }
    if (job.aborted) return TRUE;
    DWORD err = ERROR_SUCCESS;
    CloseJobFile(job, &err);
    RemoveJobOutput(job);
    job.aborted = true;
    ListJobEnd(*obj, job, true);
    return TRUE;
  });
}
