// The graphics DLL's process-wide state, its entry and its module helpers.
#include "graphics/driver_state.h"

#include <atomic>

#include "graphics/evaluate_binding.h"
#include "graphics/mcb_cache.h"
#include "platform/base/errors.h"
#include "platform/base/strings.h"
#include "platform/engine/engine.h"
#include "platform/kernel/module.h"

namespace velq::graphics {
namespace {

// The directory the DLL was installed in on the old platform; the entry replaces it.
constexpr char16_t kInitialDirectory[] = u"\\SystemRoot\\system32\\spool\\drivers\\w32x86\\3\\";

DriverState MakeState() {
  DriverState s{};
  lstrcpynW(s.szDriverDirectory, kInitialDirectory, MAX_PATH);
  return s;
}

DriverState gState = MakeState();

CRITICAL_SECTION gMcbList;

std::atomic<const DEVICENAMEENTRY*> gTestTable{nullptr};
std::atomic<INT> gTestCount{0};

bool IsSeparator(WCHAR c) { return c == u'\\' || c == u'/'; }

// The driver directory and the name in one MAX_PATH buffer; false when it does not fit.
bool JoinPath(LPCWSTR fileName, WCHAR (&path)[MAX_PATH]) {
  if (fileName == nullptr || fileName[0] == 0) return false;
  const int dirLength = lstrlenW(gState.szDriverDirectory);
  const int nameLength = lstrlenW(fileName);
  if (dirLength + nameLength >= MAX_PATH) return false;
  lstrcpynW(path, gState.szDriverDirectory, MAX_PATH);
  lstrcpynW(path + dirLength, fileName, MAX_PATH - dirLength);
  return true;
}

}  // namespace

DriverState& State() { return gState; }

BOOL GraphicsDllEntry(HINSTANCE hInstance, DWORD reason, LPVOID) {
  if (reason != DLL_PROCESS_ATTACH) return TRUE;
  gState.hInstance = hInstance;
  WCHAR path[MAX_PATH] = {};
  const DWORD n = GetModuleFileNameW(hInstance, path, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return TRUE;  // the initial directory stays
  DWORD cut = 0;
  for (DWORD i = 0; i < n; ++i)
    if (IsSeparator(path[i])) cut = i + 1;
  path[cut] = 0;
  lstrcpynW(gState.szDriverDirectory, path, MAX_PATH);
  return TRUE;
}

void InitMcbListLockOnce() {
  // A function-local static: initialised exactly once, whichever thread comes first.
  static const bool initialised = [] {
    InitializeCriticalSection(&gMcbList);
    BindRenderingEvaluator();  // the blocks' conditions are evaluated by their PostScript core
    return true;
  }();
  (void)initialised;
}

LPCRITICAL_SECTION McbListLock() {
  InitMcbListLockOnce();  // a host that asks for a block before enabling the driver
  return &gMcbList;
}

HMODULE LibLoadImage(LPCWSTR fileName) {
  WCHAR path[MAX_PATH];
  if (!JoinPath(fileName, path)) return nullptr;
  return LoadLibraryW(path);
}

HANDLE LibLoadModule(LPCWSTR fileName) {
  WCHAR path[MAX_PATH];
  if (!JoinPath(fileName, path)) return nullptr;
  return EngLoadModule(path);
}

BOOL LibInitialise(HDEV) { return TRUE; }

BOOL MiniLibInitialise() { return TRUE; }

const DEVICENAMEENTRY* ModelTable(INT* count) {
  const DEVICENAMEENTRY* table = gTestTable.load();
  if (table != nullptr) {
    *count = gTestCount.load();
    return table;
  }
  *count = iNumDevices;
  return DeviceNameTable;
}

BOOL SetDriverDirectory(LPCWSTR directory) {
  if (directory == nullptr || directory[0] == 0) return FALSE;
  const int n = lstrlenW(directory);
  const bool separated = IsSeparator(directory[n - 1]);
  if (n + (separated ? 0 : 1) >= MAX_PATH) return FALSE;
  lstrcpynW(gState.szDriverDirectory, directory, MAX_PATH);
  if (!separated) {
    gState.szDriverDirectory[n] = u'/';
    gState.szDriverDirectory[n + 1] = 0;
  }
  return TRUE;
}

void SetModelTableForTesting(const DEVICENAMEENTRY* table, INT count) {
  EnterCriticalSection(McbListLock());
  RetireControlBlocks();
  gTestCount.store(table != nullptr ? (count < iNumDevices ? count : iNumDevices) : 0);
  gTestTable.store(table);
  LeaveCriticalSection(McbListLock());
}

}  // namespace velq::graphics
