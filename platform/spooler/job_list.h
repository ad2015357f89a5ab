// The job list of a printer: every job the spooler starts on the printer, with its document name,
// its output file and its state, kept in the printer's folder so that other processes (the print
// command waiting for a second pass, velq-spool) can follow it.
//
// A job is listed as started by StartDocPrinterW, marked done by EndDocPrinter (or by ClosePrinter
// ending it) and aborted by AbortPrinter or by an end whose output could not be closed. The list
// holds the last kMaxListedJobs jobs, oldest first; each change is made under the list's lock and
// replaces the file atomically. Recording is no condition of the job: a list that cannot be written
// leaves the job running without an entry.
//
// The file is one line per job, the four values separated by tabs: the job id, the document name,
// the output file and the state ("started", "done", "aborted"). Names are UTF-8, with "\\", tab,
// newline, carriage return and every other control character written as "\\", "\t", "\n", "\r" and
// "\xHH", so that no name can break a line or a field. Reading it back checks every line: one that
// is too long, lacks a field, has a bad id, state or escape is passed over.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/base/types.h"

namespace velq::plat {

enum class SpoolJobState { Started, Done, Aborted };

struct SpoolJob {
  DWORD id = 0;           // 1 .. 0x7FFFFFFF
  std::string document;   // UTF-8, at most kMaxJobDocumentChars characters of the job's name
  std::string output;     // the native path of the file the job wrote, UTF-8
  SpoolJobState state = SpoolJobState::Started;
};

inline constexpr size_t kMaxListedJobs = 64;
// A longer document name is kept cut to this many UTF-16 units.
inline constexpr size_t kMaxJobDocumentChars = 256;
// Output paths longer than this (in UTF-16 units) are not listed; no file of such a name opens.
inline constexpr size_t kMaxJobOutputChars = 4096;
// The longest line the list holds: both names at their longest, every character escaped.
inline constexpr size_t kMaxJobLineBytes = 32 + 4 * (kMaxJobDocumentChars + kMaxJobOutputChars);

// The printer's job list, oldest first (empty when it has none). ERROR_SUCCESS, or
// ERROR_INVALID_PRINTER_NAME for a printer that is not installed, or the store's read error.
PLATFORM_CPP_API DWORD ReadPrinterJobList(std::u16string_view printer, std::vector<SpoolJob>* jobs);

// "started", "done" or "aborted".
PLATFORM_CPP_API const char* SpoolJobStateName(SpoolJobState state);
// A job as its line (without the newline), names escaped.
PLATFORM_CPP_API std::string FormatJobLine(const SpoolJob& job);
// The job of a line (without the newline); false for a line that is not one.
PLATFORM_CPP_API bool ParseJobLine(std::string_view line, SpoolJob* job);

}  // namespace velq::plat
