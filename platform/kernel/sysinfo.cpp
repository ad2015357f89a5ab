// Version information, the user name, the tick count and debugger output.
#include "platform/kernel/sysinfo.h"

#include <pwd.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "platform/base/errors.h"
#include "platform/base/internal/text.h"
#include "platform/base/strings.h"

// Answers the version, user name, tick count and debugger output calls from POSIX services and two
// pieces of process-wide state. One is the packed version, which GetVersionExW reads and
// VelqSetVersionForTesting replaces. The other is the sink record: both OutputDebugString forms
// convert their text to UTF-8 and hand it to EmitDebug, which picks the sink or standard error
// under a lock. The assertion pins the size callers must pass: five 4-byte fields and 128 two-byte
// characters, 20 + 256 = 276.
static_assert(sizeof(OSVERSIONINFOW) == 276);

namespace {

constexpr DWORD kMajor = 5, kMinor = 0, kBuild = 2195;
// The reported version, major in the high half and minor in the low half.
std::atomic<uint64_t> gVersion{(uint64_t{kMajor} << 32) | kMinor};

// The password database's name for the effective user, else $USER; empty when neither is known.
std::string LoginName() {
  long hint = sysconf(_SC_GETPW_R_SIZE_MAX);
  // sysconf gives -1 when the system names no limit, and the hint is only a starting size in any
  // case.
  std::vector<char> buf(hint > 0 ? static_cast<size_t>(hint) : 4096);
  for (;;) {
    struct passwd pw;
    struct passwd* found = nullptr;
    int rc = getpwuid_r(geteuid(), &pw, buf.data(), buf.size(), &found);
    // A buffer that starts at 4096 bytes doubles up to 1 MiB; if that is still too small, the loop
    // ends and $USER is tried.
    if (rc == ERANGE && buf.size() < (1u << 20)) {
      buf.resize(buf.size() * 2);
      continue;
    }
    // pw_name points into buf, so the name is copied into the returned string before buf goes
    // away.
    if (rc == 0 && found && found->pw_name && found->pw_name[0]) return found->pw_name;
    break;
  }
  const char* user = std::getenv("USER");
  return user ? user : "";
}

struct DebugOutput {
  std::recursive_mutex mu;  // a sink may itself write debugger output
  VELQ_DEBUG_SINK sink = nullptr;
  void* context = nullptr;
};

DebugOutput& Debug() {
  // Never deleted, so output written by destructors at process exit still finds a live mutex.
  static DebugOutput* d = new DebugOutput;  // kept for the life of the process
  return *d;
}

void EmitDebug(const std::string& text) {
  if (text.empty()) return;
  DebugOutput& d = Debug();
  // Held during the sink call too, which is what makes VelqSetDebugSink wait for a call in
  // progress on another thread.
  std::lock_guard<std::recursive_mutex> lock(d.mu);
  if (d.sink) {
    d.sink(text.c_str(), d.context);
  } else {
    std::fputs(text.c_str(), stderr);
    std::fflush(stderr);
  }
}

}  // namespace

PLATFORM_API BOOL GetVersionExW(LPOSVERSIONINFOW lpVersionInformation) {
  if (!lpVersionInformation) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (lpVersionInformation->dwOSVersionInfoSize != sizeof(OSVERSIONINFOW)) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  // One load keeps the halves from the same store; 5.0 is 0x500000000, so the shift gives 5 and
  // the cast 0.
  uint64_t v = gVersion.load();
  lpVersionInformation->dwMajorVersion = static_cast<DWORD>(v >> 32);
  lpVersionInformation->dwMinorVersion = static_cast<DWORD>(v);
  lpVersionInformation->dwBuildNumber = kBuild;
  lpVersionInformation->dwPlatformId = VER_PLATFORM_WIN32_NT;
  std::memset(lpVersionInformation->szCSDVersion, 0, sizeof(lpVersionInformation->szCSDVersion));
  return TRUE;
}

PLATFORM_API void VelqSetVersionForTesting(DWORD major, DWORD minor) {
  if (major == 0 && minor == 0) {
    major = kMajor;
    minor = kMinor;
  }
  gVersion.store((uint64_t{major} << 32) | minor);
}

PLATFORM_API BOOL GetUserNameW(LPWSTR lpBuffer, LPDWORD pcbBuffer) {
  // A NULL buffer with size 0 is a size query: it ends below with the needed size and
  // ERROR_INSUFFICIENT_BUFFER.
  if (!pcbBuffer || (!lpBuffer && *pcbBuffer != 0)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  try {
    std::u16string name = velq::plat::FromUtf8(LoginName());
    if (name.empty()) {
      SetLastError(ERROR_NOT_FOUND);
      return FALSE;
    }
    DWORD need = static_cast<DWORD>(name.size() + 1);
    if (*pcbBuffer < need) {
      *pcbBuffer = need;
      SetLastError(ERROR_INSUFFICIENT_BUFFER);
      return FALSE;
    }
    std::memcpy(lpBuffer, name.c_str(), need * sizeof(WCHAR));
    *pcbBuffer = need;
    return TRUE;
  } catch (...) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
}

PLATFORM_API DWORD GetTickCount(void) {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  // The cast keeps the low 32 bits, so 4294967296 ms reads as 0; unsigned subtraction of two ticks
  // still gives the right interval across one wrap.
  uint64_t ms = static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
  return static_cast<DWORD>(ms);
}

PLATFORM_API void OutputDebugStringA(LPCSTR lpOutputString) {
  if (!lpOutputString) return;
  try {
    // Code page 1252 to UTF-8, byte by byte through the ANSI conversion.
    std::u16string wide;
    int n = MultiByteToWideChar(CP_ACP, 0, lpOutputString, -1, nullptr, 0);
    // The count includes the terminator, so 1 is an empty string and 0 a failed conversion.
    if (n <= 1) return;
    wide.resize(static_cast<size_t>(n));
    MultiByteToWideChar(CP_ACP, 0, lpOutputString, -1, wide.data(), n);
    wide.resize(static_cast<size_t>(n - 1));
    EmitDebug(velq::plat::ToUtf8(std::u16string_view(wide)));
  } catch (...) {
  }
}

PLATFORM_API void OutputDebugStringW(LPCWSTR lpOutputString) {
  if (!lpOutputString) return;
  try {
    EmitDebug(velq::plat::ToUtf8(lpOutputString));
  } catch (...) {
  }
}

PLATFORM_API void VelqSetDebugSink(VELQ_DEBUG_SINK sink, void* context) {
  DebugOutput& d = Debug();
  // Sink and context change together under the lock, so EmitDebug cannot pair one with the other's
  // predecessor.
  std::lock_guard<std::recursive_mutex> lock(d.mu);
  d.sink = sink;
  d.context = context;
}
