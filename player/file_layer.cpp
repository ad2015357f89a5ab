// The player's file layer: whole reads and writes, seeks and positions relative to the journal's
// base offset, and the temporary file names.
#include <algorithm>

#include "platform/kernel/file.h"
#include "player/player.h"

namespace velq::player {

namespace {
constexpr DWORD kRandomAccess = 0x10000000u;  // FILE_FLAG_RANDOM_ACCESS: a hint only
// Keeps each count within a DWORD: a transfer of 2.5 GiB goes as 1 GiB, 1 GiB and 0.5 GiB.
constexpr DWORD kChunk = 1u << 30;            // one ReadFile or WriteFile at most
}  // namespace

// Writing takes the file exclusively and creates it if missing, but keeps what it already holds;
// reading needs an existing file and admits other readers. Failure returns INVALID_HANDLE_VALUE,
// not null.
HANDLE jfOpenFile(PlayerGlobals* g, const char* name, BOOL write) {
  SECURITY_ATTRIBUTES sa{};
  sa.nLength = 12;
  sa.lpSecurityDescriptor = nullptr;
  sa.bInheritHandle = FALSE;
  HANDLE h = write ? CreateFileA(name, GENERIC_READ | GENERIC_WRITE, 0, &sa, OPEN_ALWAYS,
                                 kRandomAccess | FILE_ATTRIBUTE_NORMAL, nullptr)
                   : CreateFileA(name, GENERIC_READ, FILE_SHARE_READ, &sa, OPEN_EXISTING,
                                 kRandomAccess | FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE && g != nullptr) Fail(g, 1, "file.open");
  return h;
}

// A short read is a failure: meeting the end of the file early returns 1 with the buffer partly
// filled.
int jfReadHuge(HANDLE h, void* buffer, uint64_t count) {
  auto* p = static_cast<uint8_t*>(buffer);
  while (count > 0) {
    const DWORD want = static_cast<DWORD>(std::min<uint64_t>(count, kChunk));
    DWORD got = 0;
    if (!ReadFile(h, p, want, &got, nullptr) || got != want) return 1;
    p += got;
    count -= got;
  }
  return 0;
}

int jfWriteHuge(HANDLE h, const void* buffer, uint64_t count) {
  const auto* p = static_cast<const uint8_t*>(buffer);
  while (count > 0) {
    const DWORD want = static_cast<DWORD>(std::min<uint64_t>(count, kChunk));
    DWORD put = 0;
    if (!WriteFile(h, p, want, &put, nullptr) || put != want) return 1;
    p += put;
    count -= put;
  }
  return 0;
}

int jfSeekFile(HANDLE h, PlayerGlobals* g, int64_t distance, DWORD method) {
  // Only FILE_BEGIN is shifted: with a base of 1000, distance 500 goes to file position 1500. The
  // other methods already start from a real position.
  if (method == FILE_BEGIN && g != nullptr) distance += g->dwBaseOffset;
  if (method == FILE_BEGIN && distance < 0) return 1;
  LONG high = static_cast<LONG>(static_cast<uint64_t>(distance) >> 32);
  // 0xFFFFFFFF can be the valid low half of a position, so only the last error tells failure, and
  // it must be cleared first.
  SetLastError(NO_ERROR);
  const DWORD low = SetFilePointer(h, static_cast<LONG>(static_cast<uint32_t>(distance)), &high, method);
  return low == INVALID_SET_FILE_POINTER && GetLastError() != NO_ERROR ? 1 : 0;
}

int64_t jfTellFile(HANDLE h, PlayerGlobals* g) {
  LONG high = 0;
  SetLastError(NO_ERROR);
  const DWORD low = SetFilePointer(h, 0, &high, FILE_CURRENT);
  if (low == INVALID_SET_FILE_POINTER && GetLastError() != NO_ERROR) return -1;
  int64_t pos = static_cast<int64_t>((static_cast<uint64_t>(static_cast<uint32_t>(high)) << 32) | low);
  if (g != nullptr) pos -= g->dwBaseOffset;
  return pos;
}

int jfCloseFile(HANDLE h) {
  if (h == nullptr || h == INVALID_HANDLE_VALUE) return 0;
  return CloseHandle(h) ? 0 : 1;
}

BOOL jfDeleteFile(const char* name) { return DeleteFileA(name); }

// The caller needs room for MAX_PATH characters, since the whole buffer is copied. With a unique
// number of 0 GetTempFileNameA also creates the empty file, so the caller has a file to delete.
BOOL jfGetTempFilename(const char* prefix, char* out) {
  char path[MAX_PATH];
  const DWORD n = GetTempPathA(MAX_PATH, path);
  if (n == 0 || n >= MAX_PATH) return FALSE;
  char name[MAX_PATH];
  if (GetTempFileNameA(path, prefix, 0, name) == 0) return FALSE;
  std::copy(name, name + MAX_PATH, out);
  return TRUE;
}

}  // namespace velq::player
