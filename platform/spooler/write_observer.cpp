// Write observers of printer handles.
#include "platform/spooler/internal/write_observer.h"

#include <map>
#include <mutex>

#include "platform/base/errors.h"
#include "platform/spooler/spooler.h"

namespace velq::plat::spool {

namespace {

struct Entry {
  WriteObserver observer;
  void* context;
};

struct Observers {
  std::mutex mu;
  std::map<HANDLE, Entry> byHandle;
};

Observers& All() {
  static Observers* o = new Observers;
  return *o;
}

// Failures of WritePrinter that happen before anything is written.
bool BeforeAnyWrite(DWORD err) {
  return err == ERROR_SPL_NO_STARTDOC || err == ERROR_PRINT_CANCELLED || err == ERROR_INVALID_HANDLE ||
         err == ERROR_INVALID_PARAMETER;
}

}  // namespace

// A null observer removes the entry, so a stored observer can be called without a null check.
void SetWriteObserver(HANDLE hPrinter, WriteObserver observer, void* context) {
  Observers& all = All();
  std::lock_guard<std::mutex> lock(all.mu);
  if (observer)
    all.byHandle[hPrinter] = Entry{observer, context};
  else
    all.byHandle.erase(hPrinter);
}

BOOL ObserveWrite(HANDLE hPrinter, BOOL ok) {
  const DWORD before = GetLastError();
  const DWORD err = ok ? ERROR_SUCCESS : before;
  // These errors skip the observer. ERROR_PRINT_CANCELLED is among them, so writes refused after
  // an abort do not reach it again.
  if (!ok && BeforeAnyWrite(err)) return ok;
  Entry entry{};
  try {
    Observers& all = All();
    std::lock_guard<std::mutex> lock(all.mu);
    auto it = all.byHandle.find(hPrinter);
    if (it == all.byHandle.end()) return ok;
    // Copies the entry so the lock is released before the callback, which may then call
    // SetWriteObserver without deadlocking.
    entry = it->second;
  } catch (...) {
    return ok;
  }
  if (!entry.observer(entry.context, err)) {
    AbortPrinter(hPrinter);
    // Set after AbortPrinter, which may change the last error itself.
    SetLastError(ERROR_PRINT_CANCELLED);
    return FALSE;
  }
  // Undoes any change the observer made to the last error.
  SetLastError(before);
  return ok;
}

}  // namespace velq::plat::spool
