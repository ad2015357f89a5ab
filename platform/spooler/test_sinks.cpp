// Test sinks: capture or fail the writes of a printer's jobs in this process.
#include "platform/spooler/internal/test_sinks.h"

#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/base/errors.h"
#include "platform/base/internal/text.h"
#include "platform/registry/internal/name_codec.h"
#include "platform/spooler/spooler.h"

namespace velq::plat::spool {

namespace {

// A sink works in one of two modes: accepted and error matter only when failing is true, and
// writes grows only when it is false.
struct Sink {
  bool failing = false;
  DWORD accepted = 0;
  DWORD error = 0;
  std::vector<std::string> writes;
};

struct Sinks {
  // Guards the map and the sinks in it, so it stays held while an iterator or a reference into a
  // sink is in use.
  std::mutex mu;
  std::map<std::u16string, Sink> byPrinter;  // folded printer names
};

Sinks& State() {
  static Sinks* s = new Sinks;  // lives for the process: jobs may write during exit
  return *s;
}

// Must fold just as SinkBeforeWrite and SinkAfterWrite do, or a sink that was set would not be
// found. The exported functions reject NULL before calling it.
std::u16string Key(LPCWSTR name) { return store::FoldName(std::u16string_view(name, WideLength(name))); }

}  // namespace

// Decides how many bytes of the next write may pass, and whether it must then fail and with which
// error. jobBytes is what the job has written so far; the sink keeps no running total, so each job
// gets the full allowance.
SinkVerdict SinkBeforeWrite(std::u16string_view printer, uint64_t jobBytes, size_t size) {
  auto& s = State();
  std::lock_guard<std::mutex> lock(s.mu);
  auto it = s.byPrinter.find(store::FoldName(printer));
  if (it == s.byPrinter.end() || !it->second.failing) return {size, false, 0};
  const uint64_t limit = it->second.accepted;
  if (jobBytes + size <= limit) return {size, false, 0};
  // With a limit of 100, a job at 90 writing 20 gets room 10 and fails; at 80 the same write ends
  // exactly on the limit and passes. At or past the limit room is 0, which also avoids unsigned
  // underflow.
  const size_t room = jobBytes >= limit ? 0 : static_cast<size_t>(limit - jobBytes);
  return {room, true, it->second.error};
}

// Copies the bytes, so the record does not depend on the caller's buffer afterwards.
void SinkAfterWrite(std::u16string_view printer, const void* data, size_t size) {
  auto& s = State();
  std::lock_guard<std::mutex> lock(s.mu);
  auto it = s.byPrinter.find(store::FoldName(printer));
  if (it == s.byPrinter.end() || it->second.failing) return;
  it->second.writes.emplace_back(static_cast<const char*>(data), size);
}

}  // namespace velq::plat::spool

using namespace velq::plat::spool;

PLATFORM_API BOOL VelqSpoolSetCaptureSink(LPCWSTR pPrinterName) {
  if (!pPrinterName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  try {
    auto& s = State();
    std::lock_guard<std::mutex> lock(s.mu);
    // Assigning a new Sink also discards earlier captures, so the count restarts at 0.
    s.byPrinter[Key(pPrinterName)] = Sink();
    return TRUE;
  } catch (...) {
    // Exceptions stop here instead of crossing the exported function, and all of them are reported
    // as this error.
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
}

PLATFORM_API BOOL VelqSpoolSetFailingSink(LPCWSTR pPrinterName, DWORD cbAccepted, DWORD dwError) {
  if (!pPrinterName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  try {
    auto& s = State();
    std::lock_guard<std::mutex> lock(s.mu);
    Sink sink;
    sink.failing = true;
    sink.accepted = cbAccepted;
    sink.error = dwError;
    s.byPrinter[Key(pPrinterName)] = std::move(sink);
    return TRUE;
  } catch (...) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
}

PLATFORM_API BOOL VelqSpoolClearSink(LPCWSTR pPrinterName) {
  if (!pPrinterName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  try {
    auto& s = State();
    std::lock_guard<std::mutex> lock(s.mu);
    // Clearing a printer that has no sink succeeds too.
    s.byPrinter.erase(Key(pPrinterName));
    return TRUE;
  } catch (...) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
}

// 0 can mean no captures, a failing sink or no sink at all.
PLATFORM_API DWORD VelqSpoolCapturedWriteCount(LPCWSTR pPrinterName) {
  if (!pPrinterName) return 0;
  try {
    auto& s = State();
    std::lock_guard<std::mutex> lock(s.mu);
    auto it = s.byPrinter.find(Key(pPrinterName));
    return it == s.byPrinter.end() ? 0 : static_cast<DWORD>(it->second.writes.size());
  } catch (...) {
    return 0;
  }
}

PLATFORM_API DWORD VelqSpoolGetCapturedWrite(LPCWSTR pPrinterName, DWORD dwIndex, LPBYTE pBuf, DWORD cbBuf) {
  if (!pPrinterName) return 0xFFFFFFFFu;
  try {
    auto& s = State();
    std::lock_guard<std::mutex> lock(s.mu);
    auto it = s.byPrinter.find(Key(pPrinterName));
    if (it == s.byPrinter.end() || dwIndex >= it->second.writes.size()) return 0xFFFFFFFFu;
    const std::string& w = it->second.writes[dwIndex];
    const size_t n = w.size() < cbBuf ? w.size() : cbBuf;
    if (pBuf && n) std::memcpy(pBuf, w.data(), n);
    // Returns the full size even if less was copied: a 10-byte write with cbBuf 4 copies 4 and
    // returns 10. A NULL pBuf therefore just asks for the size.
    return static_cast<DWORD>(w.size());
  } catch (...) {
    return 0xFFFFFFFFu;
  }
}
