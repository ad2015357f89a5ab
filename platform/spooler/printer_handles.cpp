// Opening, closing and deleting printers.
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/base/internal/roots.h"
#include "platform/base/internal/text.h"
#include "platform/registry/internal/posix_io.h"
#include "platform/spooler/internal/job_list.h"
#include "platform/spooler/internal/printer_handle.h"
#include "platform/spooler/spooler.h"

namespace velq::plat::spool {

namespace {

// Opens, closes and deletes printers, and holds the helpers that the job calls share for ending a
// job. OpenPrinterW finds the printer's folder, fixes the granted rights and puts a PrinterObject
// in the handle table; later calls get it back through LookupPrinter and test the rights stored in
// it. A job still open at ClosePrinter is ended there, under the object's lock. DeletePrinter
// works on the folder alone and leaves the handle to be closed separately.
constexpr DWORD kMaximumAllowed = 0x02000000u;
// Rights that change the printer and so need its folder to be writable.
constexpr DWORD kChangingRights = PRINTER_ACCESS_ADMINISTER | DELETE | WRITE_DAC | WRITE_OWNER;

// Turns generic rights into printer rights, since later checks test only specific bits. Asking for
// nothing gives PRINTER_ACCESS_USE, and GENERIC_READ | DELETE becomes PRINTER_READ | DELETE.
DWORD MapAccess(DWORD desired) {
  if (desired == 0) return PRINTER_ACCESS_USE;
  DWORD a = desired & ~(GENERIC_READ | GENERIC_WRITE | GENERIC_EXECUTE | GENERIC_ALL | kMaximumAllowed);
  if (desired & GENERIC_READ) a |= PRINTER_READ;
  if (desired & GENERIC_WRITE) a |= PRINTER_WRITE;
  if (desired & GENERIC_EXECUTE) a |= PRINTER_EXECUTE;
  if (desired & (GENERIC_ALL | kMaximumAllowed)) a |= PRINTER_ALL_ACCESS;
  return a;
}

}  // namespace

// Covers an object dropped with its job file still open. CloseJobFile leaves fd at -1, so a file
// it has closed is not closed twice.
PrinterObject::~PrinterObject() {
  if (job.fd >= 0) close(job.fd);
}

std::shared_ptr<PrinterObject> LookupPrinter(HANDLE h) {
  auto p = HandleTable::Instance().Find<PrinterObject>(h, KindMask(HandleKind::Printer));
  if (!p) SetLastError(ERROR_INVALID_HANDLE);
  return p;
}

// Succeeds when no file is open; *err is written only on failure.
bool CloseJobFile(JobState& job, DWORD* err) {
  bool ok = true;
  if (job.fd >= 0 && close(job.fd) != 0) {
    *err = store::Win32FromErrno(errno, ERROR_WRITE_FAULT);
    ok = false;
  }
  // The descriptor is given up even when close fails: its number may already belong to another
  // file, so a second close could hit that one.
  job.fd = -1;
  return ok;
}

void ListJobEnd(const PrinterObject& printer, const JobState& job, bool aborted) {
  RecordJobState(printer.folder, job.id, job.document, job.path, aborted ? SpoolJobState::Aborted : SpoolJobState::Done);
}

void RemoveJobOutput(const JobState& job) {
  // A named output that existed before the job is kept, though the job has truncated it. Only
  // spool files and files the job created go further.
  if (!job.ownFile && !job.createdFile) return;
  // Only the file the job wrote: a name that now leads elsewhere is left alone.
  auto same = [&](const struct stat& st) { return S_ISREG(st.st_mode) && st.st_dev == job.dev && st.st_ino == job.ino; };
  struct stat st;
  if (job.ownFile) {
    const int dirFd = store::OpenDirBelow(SpoolRoot(), job.jobsDir, false);
    if (dirFd < 0) return;
    if (fstatat(dirFd, job.leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && same(st)) unlinkat(dirFd, job.leaf.c_str(), 0);
    close(dirFd);
    return;
  }
  if (lstat(job.path.c_str(), &st) == 0 && same(st)) unlink(job.path.c_str());
}

}  // namespace velq::plat::spool

using namespace velq::plat;
using namespace velq::plat::spool;

PLATFORM_API BOOL OpenPrinterW(LPWSTR pPrinterName, LPHANDLE phPrinter, LPPRINTER_DEFAULTSW pDefault) {
  try {
    if (!phPrinter) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    *phPrinter = nullptr;
    if (!pPrinterName) {
      SetLastError(ERROR_INVALID_PRINTER_NAME);
      return FALSE;
    }
    std::string folder;
    PrinterConfig cfg;
    DWORD rc = FindPrinter(std::u16string_view(pPrinterName, WideLength(pPrinterName)), &folder, &cfg);
    if (rc != ERROR_SUCCESS) {
      SetLastError(rc);
      return FALSE;
    }
    const DWORD access = MapAccess(pDefault ? pDefault->DesiredAccess : 0);
    // The :: is needed because the local variable access hides the function of that name.
    if ((access & kChangingRights) && ::access(folder.c_str(), W_OK) != 0) {
      SetLastError(ERROR_ACCESS_DENIED);
      return FALSE;
    }
    auto obj = std::make_shared<PrinterObject>();
    obj->name = cfg.name;
    obj->folder = folder;
    obj->access = access;
    HANDLE h = HandleTable::Instance().Insert(HandleKind::Printer, obj);
    if (!h) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return FALSE;
    }
    *phPrinter = h;
    return TRUE;
  } catch (...) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
}

PLATFORM_API BOOL ClosePrinter(HANDLE hPrinter) {
  try {
    // Removing the handle first stops new lookups, while a call that already holds the object
    // keeps it alive; the lock below waits for such a call to finish. The handle is gone even if
    // FALSE is returned later.
    auto obj = std::static_pointer_cast<PrinterObject>(
        HandleTable::Instance().Remove(hPrinter, KindMask(HandleKind::Printer)));
    if (!obj) {
      SetLastError(ERROR_INVALID_HANDLE);
      return FALSE;
    }
    std::lock_guard<std::mutex> lock(obj->mu);
    DWORD err = ERROR_SUCCESS;
    bool ok = CloseJobFile(obj->job, &err);
    // An aborted job was listed by AbortPrinter already, so it gets no second entry here.
    if (obj->job.id != 0 && !obj->job.aborted) ListJobEnd(*obj, obj->job, !ok);
    obj->job = JobState();
    if (!ok) {
      SetLastError(err);
      return FALSE;
    }
    return TRUE;
  } catch (...) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
}

PLATFORM_API BOOL DeletePrinter(HANDLE hPrinter) {
  try {
    auto obj = LookupPrinter(hPrinter);
    if (!obj) return FALSE;
    if (!(obj->access & DELETE)) {
      SetLastError(ERROR_ACCESS_DENIED);
      return FALSE;
    }
    // Move the folder out of the way in one step, then remove it at leisure; inside the printers
    // folder reached without following a link.
    const int printers = store::OpenDirBelow(SpoolRoot(), PrintersFolder(), false);
    std::string grave;
    // The part after the last slash: "/x/printers/p1" gives "p1".
    const std::string leaf = obj->folder.substr(obj->folder.rfind('/') + 1);
    // MakeTempDirAt leaves an empty folder, which renameat may replace in one step. Until that
    // succeeds the printer is whole; afterwards its old name is free.
    if (printers < 0 || !store::MakeTempDirAt(printers, ".del-", &grave) ||
        renameat(printers, leaf.c_str(), printers, grave.c_str()) != 0) {
      // The error is taken from errno before the cleanup below, whose calls may overwrite it.
      DWORD err = errno == ENOENT ? ERROR_INVALID_PRINTER_NAME : store::Win32FromErrno(errno, ERROR_ACCESS_DENIED);
      if (printers >= 0) {
        if (!grave.empty()) unlinkat(printers, grave.c_str(), AT_REMOVEDIR);
        close(printers);
      }
      SetLastError(err);
      return FALSE;
    }
    // The result is not looked at: the printer has already lost its name, so the call succeeds
    // even if some files stay behind.
    store::RemoveTreeAt(printers, grave);
    close(printers);
    return TRUE;
  } catch (...) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
}
