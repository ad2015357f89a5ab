// Private temporary files. The temporary folder belongs to the user alone (mode 0700, not a
// symbolic link) and its path carries no blank, tab or quote, so that it can stand unquoted in a
// command line; the folder path is short enough for every name made in it to stay under MAX_PATH.
// New names are "<folder><prefix, at most 3 characters><hex, upper case>.TMP", created
// exclusively with mode 0600 without following a link planted at the name.
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <string>

#include "platform/base/errors.h"
#include "platform/base/internal/roots.h"
#include "platform/base/internal/text.h"
#include "platform/kernel/file.h"
#include "platform/kernel/internal/file_object.h"

namespace {

using velq::plat::ErrorFromErrno;

constexpr size_t kLongestName = 3 + 4 + 4;  // prefix, four hex digits, ".TMP"

bool Fail(DWORD err) {
  SetLastError(err);
  return false;
}

UINT FailName(DWORD err) {
  SetLastError(err);
  return 0;
}

// Opens the configured folder as a directory without following a final link; creates it (and
// missing parents) with mode 0700 when it is absent.
int OpenTempFolder(const std::string& root) {
  const int flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
  int fd = open(root.c_str(), flags);
  if (fd >= 0 || errno != ENOENT) return fd;
  size_t cut = root.find_last_of('/');
  if (cut > 0 && !velq::plat::MakeDirs(root.substr(0, cut), 0700)) return -1;
  if (mkdir(root.c_str(), 0700) == 0) {
    // The umask may have taken bits away; the mode is set without following a link.
    fchmodat(AT_FDCWD, root.c_str(), 0700, AT_SYMLINK_NOFOLLOW);
  } else if (errno != EEXIST) {
    return -1;
  }
  return open(root.c_str(), flags);
}

// The private temporary folder with its trailing "/", checked; false with the last error set.
bool PrivateTempFolder(std::u16string* out) {
  std::string root = velq::plat::TempRoot();
  if (root.empty() || root[0] != '/') return Fail(ERROR_PATH_NOT_FOUND);
  for (char c : root)
    if (c == ' ' || c == '\t' || c == '"' || static_cast<unsigned char>(c) < 0x20) return Fail(ERROR_INVALID_NAME);
  std::u16string path = velq::plat::FromUtf8(root) + u"/";
  if (path.size() + kLongestName >= MAX_PATH) return Fail(ERROR_FILENAME_EXCED_RANGE);
  int fd = OpenTempFolder(root);
  if (fd < 0) {
    // A link or something other than a folder at the configured name is refused.
    return Fail(errno == ELOOP || errno == ENOTDIR || errno == EEXIST ? ERROR_ACCESS_DENIED : ErrorFromErrno(errno));
  }
  struct stat st;
  bool ok = fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid() && (st.st_mode & 0777) == 0700;
  close(fd);
  if (!ok) return Fail(ERROR_ACCESS_DENIED);
  *out = std::move(path);
  return true;
}

template <typename Char>
DWORD HandOut(const std::basic_string<Char>& path, DWORD size, Char* buffer) {
  auto len = static_cast<DWORD>(path.size());
  if (!buffer || size <= len) return len + 1;
  path.copy(buffer, len);
  buffer[len] = 0;
  return len;
}

std::atomic<uint32_t>& NextNumber() {
  static std::atomic<uint32_t> next{[] {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint32_t>(ts.tv_nsec / 1000000 + ts.tv_sec * 1000) ^ (static_cast<uint32_t>(getpid()) << 4);
  }()};
  return next;
}

std::u16string HexName(const std::u16string& dirAndPrefix, uint32_t number) {
  char hex[16];
  std::snprintf(hex, sizeof hex, "%X", number);
  std::u16string name = dirAndPrefix;
  for (const char* p = hex; *p; ++p) name.push_back(static_cast<char16_t>(*p));
  return name + u".TMP";
}

// The name for path/prefix/unique in *name; with unique 0 the file is created. Returns the number
// used, 0 with the last error set on failure.
UINT MakeTempName(LPCWSTR lpPathName, LPCWSTR lpPrefixString, UINT uUnique, std::u16string* name) {
  if (!lpPathName) return FailName(ERROR_INVALID_PARAMETER);
  std::u16string dir(lpPathName, velq::plat::WideLength(lpPathName));
  if (dir.empty()) return FailName(ERROR_DIRECTORY);
  for (char16_t& c : dir)
    if (c == u'\\') c = u'/';
  if (dir.back() != u'/') dir.push_back(u'/');
  std::u16string stem = dir;
  for (size_t i = 0; lpPrefixString && i < 3 && lpPrefixString[i]; ++i) stem.push_back(lpPrefixString[i]);
  if (stem.size() + 8 >= MAX_PATH) return FailName(ERROR_BUFFER_OVERFLOW);
  if (uUnique != 0) {
    *name = HexName(stem, uUnique & 0xFFFFu);
    return uUnique;
  }
  uint32_t start = NextNumber().fetch_add(1);
  for (uint32_t i = 0; i < 0xFFFFu; ++i) {
    uint32_t number = (start + i) % 0xFFFFu + 1;  // 1..0xFFFF
    std::u16string candidate = HexName(stem, number);
    std::string native = velq::plat::ToUtf8(candidate);
    int fd;
    do {
      fd = open(native.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    } while (fd < 0 && errno == EINTR);
    if (fd >= 0) {
      close(fd);
      NextNumber().store(number);  // the next call goes on from here
      *name = std::move(candidate);
      return number;
    }
    if (errno == EEXIST) continue;  // taken, or a link planted at the name
    if (errno == ENOENT || errno == ENOTDIR) return FailName(ERROR_DIRECTORY);
    return FailName(ErrorFromErrno(errno));
  }
  return FailName(ERROR_FILE_EXISTS);
}

}  // namespace

PLATFORM_API DWORD GetTempPathW(DWORD nBufferLength, LPWSTR lpBuffer) {
  try {
    std::u16string path;
    if (!PrivateTempFolder(&path)) return 0;
    return HandOut(path, nBufferLength, lpBuffer);
  } catch (...) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
}

PLATFORM_API DWORD GetTempPathA(DWORD nBufferLength, LPSTR lpBuffer) {
  try {
    std::u16string path;
    if (!PrivateTempFolder(&path)) return 0;
    std::string ansi = velq::plat::WideToAnsi(path);
    if (velq::plat::AnsiToWide(ansi.c_str()) != path) {  // not expressible in the ANSI code page
      SetLastError(ERROR_INVALID_NAME);
      return 0;
    }
    return HandOut(ansi, nBufferLength, lpBuffer);
  } catch (...) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
}

PLATFORM_API UINT GetTempFileNameW(LPCWSTR lpPathName, LPCWSTR lpPrefixString, UINT uUnique, LPWSTR lpTempFileName) {
  try {
    if (!lpTempFileName) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return 0;
    }
    std::u16string name;
    UINT number = MakeTempName(lpPathName, lpPrefixString, uUnique, &name);
    if (number == 0) return 0;
    name.copy(lpTempFileName, name.size());
    lpTempFileName[name.size()] = 0;
    return number;
  } catch (...) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
}

PLATFORM_API UINT GetTempFileNameA(LPCSTR lpPathName, LPCSTR lpPrefixString, UINT uUnique, LPSTR lpTempFileName) {
  try {
    if (!lpPathName || !lpTempFileName) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return 0;
    }
    std::u16string path = velq::plat::AnsiToWide(lpPathName);
    std::u16string prefix = velq::plat::AnsiToWide(lpPrefixString);
    std::u16string name;
    UINT number = MakeTempName(path.c_str(), lpPrefixString ? prefix.c_str() : nullptr, uUnique, &name);
    if (number == 0) return 0;
    std::string ansi = velq::plat::WideToAnsi(name);
    ansi.copy(lpTempFileName, ansi.size());
    lpTempFileName[ansi.size()] = 0;
    return number;
  } catch (...) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
}
