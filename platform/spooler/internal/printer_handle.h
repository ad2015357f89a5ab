// An open printer handle: the printer it names, the rights granted, and its job.
#pragma once

#include <sys/types.h>

#include <memory>
#include <mutex>
#include <string>

#include "platform/base/internal/handle_table.h"
#include "platform/spooler/internal/printer_store.h"

namespace velq::plat::spool {

struct JobState {
  DWORD id = 0;         // 0: no job
  std::u16string document;  // the document's name, for the job list
  int fd = -1;          // the output file while the job runs
  std::string path;     // the output file
  bool ownFile = false; // a file of the printer's jobs folder
  std::string jobsDir;  // for such a file: the jobs folder and the file's name in it
  std::string leaf;
  bool createdFile = false;  // a named output file that this job created (not one it reused)
  dev_t dev = 0;        // the identity of the output file, to remove only that one
  ino_t ino = 0;
  bool aborted = false; // ended by AbortPrinter: writes fail with ERROR_PRINT_CANCELLED
  bool inPage = false;
  DWORD pages = 0;
  uint64_t bytes = 0;   // bytes written to the output file
};

struct PrinterObject : KernelObject {
  std::u16string name;  // as installed
  std::string folder;
  DWORD access = 0;
  std::mutex mu;        // guards job
  JobState job;
  ~PrinterObject() override;
};

// The object of a printer handle, or nullptr (the last error is then ERROR_INVALID_HANDLE).
std::shared_ptr<PrinterObject> LookupPrinter(HANDLE h);
// Ends the running job of a handle whose mutex is held: closes the output file. False with *err
// when closing reported a failure.
bool CloseJobFile(JobState& job, DWORD* err);
// Marks the job done or aborted in the printer's job list.
void ListJobEnd(const PrinterObject& printer, const JobState& job, bool aborted);
// Removes the output file of a job that did not complete, when the job owns it: a file of the
// jobs folder, or a named file the job created. A file the job reused stays.
void RemoveJobOutput(const JobState& job);

}  // namespace velq::plat::spool
