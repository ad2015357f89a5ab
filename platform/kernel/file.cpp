// Files: CreateFile, ReadFile, WriteFile, SetFilePointer, GetFileSize, FlushFileBuffers,
// DeleteFile, GetFileAttributes.
//
// Every descriptor is opened close-on-exec. Files this layer creates get mode 0600: everything it
// writes (journals, job output, stored paper files, registry and profile files) belongs to the
// user alone. The share mode is accepted and not enforced.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <exception>
#include <memory>

#include "platform/base/errors.h"
#include "platform/base/internal/text.h"
#include "platform/kernel/file.h"
#include "platform/kernel/internal/file_object.h"

namespace velq::plat {

// The descriptor is closed here, when the last shared_ptr to the object goes, so nothing else may
// close fd. Delete-on-close removes the name only if lstat still finds the device and inode
// recorded at open; a name since given to another file, or one that is a symbolic link, is left
// alone. The check runs before close because an open descriptor keeps its inode number from being
// reused, which would make the comparison meaningless.
FileObject::~FileObject() {
  if (fd < 0) return;
  if (deleteOnClose && !path.empty()) {
    struct stat st;
    if (lstat(path.c_str(), &st) == 0 && st.st_dev == dev && st.st_ino == ino) unlink(path.c_str());
  }
  close(fd);
}

// Folds errno values into the nearest Win32 code; several share one. EIO has no case and would end
// as ERROR_INVALID_FUNCTION, so callers that read, write or flush map it themselves first. ENOENT
// always means a missing file here; code that knows the path goes through OpenError for the finer
// answer.
DWORD ErrorFromErrno(int err) {
  switch (err) {
    case 0: return ERROR_SUCCESS;
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR:
    case ELOOP: return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case EBADF:
    case ETXTBSY: return ERROR_ACCESS_DENIED;
    case EEXIST: return ERROR_FILE_EXISTS;
    case EMFILE:
    case ENFILE: return ERROR_TOO_MANY_OPEN_FILES;
    case ENAMETOOLONG: return ERROR_FILENAME_EXCED_RANGE;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return ERROR_DISK_FULL;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    case EPIPE: return ERROR_BROKEN_PIPE;
    case EINVAL: return ERROR_INVALID_PARAMETER;
    case ENOEXEC: return ERROR_BAD_EXE_FORMAT;
    default: return ERROR_INVALID_FUNCTION;
  }
}

// ENOENT does not say which part of a path is missing, so the parent directory is looked up. For
// "/a/b/c.txt", ERROR_PATH_NOT_FOUND comes back if "/a/b" is absent or no directory, else
// ERROR_FILE_NOT_FOUND. "/x" has its slash at 0 and checks "/"; a name without a slash is taken as
// a missing file.
DWORD MissingFileError(const std::string& path) {
  size_t cut = path.find_last_of('/');
  if (cut == std::string::npos) return ERROR_FILE_NOT_FOUND;
  std::string dir = cut == 0 ? std::string("/") : path.substr(0, cut);
  struct stat st;
  if (stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return ERROR_PATH_NOT_FOUND;
  return ERROR_FILE_NOT_FOUND;
}

}  // namespace velq::plat

namespace {

using velq::plat::ErrorFromErrno;
using velq::plat::FileObject;
using velq::plat::HandleKind;
using velq::plat::HandleTable;
using velq::plat::KindMask;

// Applies only when open creates the file, and the umask can narrow it further; an existing file
// keeps its mode, even when truncated.
constexpr mode_t kCreateMode = 0600;

DWORD OpenError(int err, const std::string& path) {
  if (err == ENOENT) return velq::plat::MissingFileError(path);
  return ErrorFromErrno(err);
}

int OpenNoIntr(const char* path, int flags) {
  int fd;
  do {
    fd = open(path, flags, kCreateMode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// Opens path for the disposition; *existed tells whether a file was there before. -1 with errno
// on failure.
int OpenForDisposition(const std::string& path, int accessFlags, DWORD disposition, bool* existed) {
  const char* p = path.c_str();
  int base = accessFlags | O_CLOEXEC;
  *existed = false;
  switch (disposition) {
    case CREATE_NEW:
      // O_EXCL makes the test and the creation one step in the kernel, so two callers cannot both
      // create the file. The loser gets EEXIST, reported as ERROR_FILE_EXISTS.
      return OpenNoIntr(p, base | O_CREAT | O_EXCL);
    case OPEN_EXISTING: {
      int fd = OpenNoIntr(p, base);
      *existed = fd >= 0;
      return fd;
    }
    case TRUNCATE_EXISTING: {
      int fd = OpenNoIntr(p, base | O_TRUNC);
      *existed = fd >= 0;
      return fd;
    }
    case CREATE_ALWAYS:
    case OPEN_ALWAYS: {
      int trunc = disposition == CREATE_ALWAYS ? O_TRUNC : 0;
      // Exclusive creation first tells whether the file existed; a file removed between the two
      // attempts is tried again, and a name that stays unresolvable (a dangling link) is opened
      // the ordinary way.
      for (int attempt = 0; attempt < 3; ++attempt) {
        int fd = OpenNoIntr(p, base | O_CREAT | O_EXCL);
        // Success here means this call created the file, so *existed stays false. Errors other
        // than EEXIST are final; only EEXIST leads on to opening what is there.
        if (fd >= 0 || errno != EEXIST) return fd;
        fd = OpenNoIntr(p, base | trunc);
        if (fd >= 0) {
          *existed = true;
          return fd;
        }
        // ENOENT right after EEXIST means the name vanished in between or is a dangling link. Both
        // go round again, and after three rounds the open below, without O_EXCL, creates the
        // link's target.
        if (errno != ENOENT) return -1;
      }
      return OpenNoIntr(p, base | O_CREAT | trunc);
    }
    default:
      errno = EINVAL;
      return -1;
  }
}

HANDLE CreateFileNative(const std::string& path, DWORD access, DWORD disposition, DWORD flags) {
  if (path.empty()) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  // Relies on the five dispositions being consecutive numbers, CREATE_NEW lowest and
  // TRUNCATE_EXISTING highest.
  if (disposition < CREATE_NEW || disposition > TRUNCATE_EXISTING) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  bool wantRead = (access & GENERIC_READ) != 0;
  bool wantWrite = (access & GENERIC_WRITE) != 0;
  if (disposition == TRUNCATE_EXISTING && !wantWrite) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  // With neither generic right the file is still opened O_RDONLY, since open needs some mode.
  // canRead stays false then, so ReadFile refuses the handle while GetFileSize and SetFilePointer
  // work.
  int accessFlags = wantWrite ? (wantRead ? O_RDWR : O_WRONLY) : O_RDONLY;
  bool existed = false;
  int fd = OpenForDisposition(path, accessFlags, disposition, &existed);
  if (fd < 0) {
    SetLastError(OpenError(errno, path));
    return INVALID_HANDLE_VALUE;
  }
  struct stat st;
  // Opening a directory read-only succeeds on Linux, so it must be caught after the open. It gets
  // ERROR_ACCESS_DENIED, the same code that EISDIR gives when write access was asked for. No
  // FileObject owns fd yet, hence the explicit close.
  if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    close(fd);
    SetLastError(ERROR_ACCESS_DENIED);
    return INVALID_HANDLE_VALUE;
  }
  auto obj = std::make_shared<FileObject>();
  obj->fd = fd;
  obj->path = path;
  obj->canRead = wantRead;
  obj->canWrite = wantWrite;
  // Taken from the open descriptor and not from the path, so they identify the file really opened
  // even if the name has changed hands since. The destructor compares against them.
  obj->dev = st.st_dev;
  obj->ino = st.st_ino;
  obj->deleteOnClose = (flags & FILE_FLAG_DELETE_ON_CLOSE) != 0;
  // The object already owns fd, so if Insert fails there is no close here: dropping the last
  // reference runs the destructor, which also honours delete-on-close.
  HANDLE h = HandleTable::Instance().Insert(HandleKind::File, obj);
  if (!h) {
    SetLastError(ERROR_TOO_MANY_OPEN_FILES);
    return INVALID_HANDLE_VALUE;
  }
  // These two dispositions succeed either way, so the last error carries the extra answer:
  // ERROR_ALREADY_EXISTS beside a valid handle means the file was there before. The others clear
  // it to ERROR_SUCCESS.
  bool reportsExisting = disposition == CREATE_ALWAYS || disposition == OPEN_ALWAYS;
  SetLastError(reportsExisting && existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
  return h;
}

// Sets the last error itself, so callers just return their failure value on null. Holding the
// returned pointer keeps the object, and with it the descriptor, alive until the call ends.
std::shared_ptr<FileObject> FindFile(HANDLE h) {
  auto f = HandleTable::Instance().Find<FileObject>(h, KindMask(HandleKind::File));
  if (!f) SetLastError(ERROR_INVALID_HANDLE);
  return f;
}

}  // namespace

PLATFORM_API HANDLE CreateFileW(LPCWSTR lpFileName, DWORD dwDesiredAccess, DWORD, LPSECURITY_ATTRIBUTES,
                                DWORD dwCreationDisposition, DWORD dwFlagsAndAttributes, HANDLE) {
  // No exception may cross the API boundary into C-style callers; whatever is thrown, typically a
  // failed allocation, becomes ERROR_NOT_ENOUGH_MEMORY.
  try {
    if (!lpFileName) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return INVALID_HANDLE_VALUE;
    }
    return CreateFileNative(velq::plat::NativePath(lpFileName), dwDesiredAccess, dwCreationDisposition,
                            dwFlagsAndAttributes);
  } catch (...) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return INVALID_HANDLE_VALUE;
  }
}

PLATFORM_API HANDLE CreateFileA(LPCSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode,
                                LPSECURITY_ATTRIBUTES sa, DWORD dwCreationDisposition,
                                DWORD dwFlagsAndAttributes, HANDLE hTemplateFile) {
  try {
    if (!lpFileName) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return INVALID_HANDLE_VALUE;
    }
    std::u16string wide = velq::plat::AnsiToWide(lpFileName);
    return CreateFileW(wide.c_str(), dwDesiredAccess, dwShareMode, sa, dwCreationDisposition,
                       dwFlagsAndAttributes, hTemplateFile);
  } catch (...) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return INVALID_HANDLE_VALUE;
  }
}

PLATFORM_API BOOL ReadFile(HANDLE hFile, LPVOID lpBuffer, DWORD nNumberOfBytesToRead,
                           LPDWORD lpNumberOfBytesRead, LPOVERLAPPED lpOverlapped) {
  if (lpNumberOfBytesRead) *lpNumberOfBytesRead = 0;
  auto f = FindFile(hFile);
  if (!f) return FALSE;
  if (lpOverlapped || (!lpBuffer && nNumberOfBytesToRead)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!f->canRead) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  auto* p = static_cast<unsigned char*>(lpBuffer);
  DWORD done = 0;
  // read may return less than asked, so the loop runs until the request is filled or the file
  // ends. Asking for 100 bytes with 60 left gives 60, then 0, and returns TRUE with a count of 60;
  // at the end of the file it is TRUE with 0.
  while (done < nNumberOfBytesToRead) {
    ssize_t n = read(f->fd, p + done, nNumberOfBytesToRead - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      int err = errno;
      // Bytes read before the error are still reported, and the file position has already moved
      // past them.
      if (lpNumberOfBytesRead) *lpNumberOfBytesRead = done;
      SetLastError(err == EIO ? ERROR_READ_FAULT : ErrorFromErrno(err));
      return FALSE;
    }
    if (n == 0) break;  // end of file
    done += static_cast<DWORD>(n);
  }
  if (lpNumberOfBytesRead) *lpNumberOfBytesRead = done;
  return TRUE;
}

PLATFORM_API BOOL WriteFile(HANDLE hFile, LPCVOID lpBuffer, DWORD nNumberOfBytesToWrite,
                            LPDWORD lpNumberOfBytesWritten, LPOVERLAPPED lpOverlapped) {
  if (lpNumberOfBytesWritten) *lpNumberOfBytesWritten = 0;
  auto f = FindFile(hFile);
  if (!f) return FALSE;
  if (lpOverlapped || (!lpBuffer && nNumberOfBytesToWrite)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!f->canWrite) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  const auto* p = static_cast<const unsigned char*>(lpBuffer);
  DWORD done = 0;
  while (done < nNumberOfBytesToWrite) {
    ssize_t n = write(f->fd, p + done, nNumberOfBytesToWrite - done);
    if (n < 0 && errno == EINTR) continue;
    // A write that takes nothing while bytes remain would make the loop spin forever, so 0 is
    // treated as a full disk.
    if (n <= 0) {
      int err = n == 0 ? ENOSPC : errno;
      if (lpNumberOfBytesWritten) *lpNumberOfBytesWritten = done;
      SetLastError(err == EIO ? ERROR_WRITE_FAULT : ErrorFromErrno(err));
      return FALSE;
    }
    done += static_cast<DWORD>(n);
  }
  if (lpNumberOfBytesWritten) *lpNumberOfBytesWritten = done;
  return TRUE;
}

PLATFORM_API DWORD SetFilePointer(HANDLE hFile, LONG lDistanceToMove, PLONG lpDistanceToMoveHigh,
                                  DWORD dwMoveMethod) {
  auto f = FindFile(hFile);
  if (!f) return INVALID_SET_FILE_POINTER;
  // With a high part the two halves form one signed 64-bit distance. The low half goes through
  // uint32_t because sign extension would overwrite the high half: high -1 and low -10 give
  // 0xFFFFFFFFFFFFFFF6, which is -10. Without a high part the low one is itself signed.
  int64_t distance = lpDistanceToMoveHigh
                         ? static_cast<int64_t>((static_cast<uint64_t>(static_cast<uint32_t>(*lpDistanceToMoveHigh)) << 32) |
                                                static_cast<uint32_t>(lDistanceToMove))
                         : static_cast<int64_t>(lDistanceToMove);
  int64_t origin;
  if (dwMoveMethod == FILE_BEGIN) {
    origin = 0;
  } else if (dwMoveMethod == FILE_CURRENT) {
    // Moving by 0 from SEEK_CUR only reads the position. The end is likewise taken from fstat, so
    // a request refused by the checks below leaves the position untouched.
    off_t cur = lseek(f->fd, 0, SEEK_CUR);
    if (cur < 0) {
      SetLastError(ErrorFromErrno(errno));
      return INVALID_SET_FILE_POINTER;
    }
    origin = cur;
  } else if (dwMoveMethod == FILE_END) {
    struct stat st;
    if (fstat(f->fd, &st) != 0) {
      SetLastError(ErrorFromErrno(errno));
      return INVALID_SET_FILE_POINTER;
    }
    origin = st.st_size;
  } else {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_SET_FILE_POINTER;
  }
  int64_t target;
  if (__builtin_add_overflow(origin, distance, &target)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_SET_FILE_POINTER;
  }
  if (target < 0) {
    SetLastError(ERROR_NEGATIVE_SEEK);
    return INVALID_SET_FILE_POINTER;
  }
  if (!lpDistanceToMoveHigh && target > 0xFFFFFFFFll) {  // the position would not fit the result
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_SET_FILE_POINTER;
  }
  // A target beyond the end is accepted; the file grows only when something is written there.
  if (lseek(f->fd, static_cast<off_t>(target), SEEK_SET) < 0) {
    SetLastError(ErrorFromErrno(errno));
    return INVALID_SET_FILE_POINTER;
  }
  // Position 0x100000005 is returned as high 1 and low 5.
  if (lpDistanceToMoveHigh) *lpDistanceToMoveHigh = static_cast<LONG>(static_cast<uint64_t>(target) >> 32);
  // A valid position whose low part is 0xFFFFFFFF is told apart from failure by NO_ERROR.
  SetLastError(NO_ERROR);
  return static_cast<DWORD>(static_cast<uint64_t>(target) & 0xFFFFFFFFu);
}

PLATFORM_API DWORD GetFileSize(HANDLE hFile, LPDWORD lpFileSizeHigh) {
  auto f = FindFile(hFile);
  if (!f) return INVALID_FILE_SIZE;
  struct stat st;
  if (fstat(f->fd, &st) != 0) {
    SetLastError(ErrorFromErrno(errno));
    return INVALID_FILE_SIZE;
  }
  auto size = static_cast<uint64_t>(st.st_size);
  if (lpFileSizeHigh) *lpFileSizeHigh = static_cast<DWORD>(size >> 32);
  // A size whose low half is 0xFFFFFFFF equals INVALID_FILE_SIZE, so callers need NO_ERROR to tell
  // it from a failure.
  SetLastError(NO_ERROR);
  return static_cast<DWORD>(size & 0xFFFFFFFFu);
}

PLATFORM_API BOOL FlushFileBuffers(HANDLE hFile) {
  auto f = FindFile(hFile);
  if (!f) return FALSE;
  if (!f->canWrite) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  // EINVAL and EROFS mean the descriptor does not support syncing, as with a pipe, so they count
  // as success.
  if (fsync(f->fd) != 0 && errno != EINVAL && errno != EROFS) {
    SetLastError(errno == EIO ? ERROR_WRITE_FAULT : ErrorFromErrno(errno));
    return FALSE;
  }
  return TRUE;
}

PLATFORM_API BOOL DeleteFileW(LPCWSTR lpFileName) {
  try {
    if (!lpFileName) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    std::string path = velq::plat::NativePath(lpFileName);
    if (path.empty()) {
      SetLastError(ERROR_PATH_NOT_FOUND);
      return FALSE;
    }
    // Removes the name only: handles already open on the file keep working, and a symbolic link
    // goes while its target stays.
    if (unlink(path.c_str()) != 0) {
      SetLastError(OpenError(errno, path));
      return FALSE;
    }
    return TRUE;
  } catch (...) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
}

PLATFORM_API BOOL DeleteFileA(LPCSTR lpFileName) {
  try {
    if (!lpFileName) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    return DeleteFileW(velq::plat::AnsiToWide(lpFileName).c_str());
  } catch (...) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
}

PLATFORM_API DWORD GetFileAttributesW(LPCWSTR lpFileName) {
  try {
    if (!lpFileName) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return INVALID_FILE_ATTRIBUTES;
    }
    std::string path = velq::plat::NativePath(lpFileName);
    struct stat st;
    if (path.empty()) {
      SetLastError(ERROR_PATH_NOT_FOUND);
      return INVALID_FILE_ATTRIBUTES;
    }
    if (stat(path.c_str(), &st) != 0) {
      SetLastError(OpenError(errno, path));
      return INVALID_FILE_ATTRIBUTES;
    }
    DWORD attrs = 0;
    if (S_ISDIR(st.st_mode)) attrs |= FILE_ATTRIBUTE_DIRECTORY;
    // Looks at the owner's write bit alone, not at whether this process could write. A directory
    // with mode 0500 gets both flags; a file with mode 0600 gets none and so
    // FILE_ATTRIBUTE_NORMAL, which is valid only by itself.
    if ((st.st_mode & S_IWUSR) == 0) attrs |= FILE_ATTRIBUTE_READONLY;
    return attrs ? attrs : FILE_ATTRIBUTE_NORMAL;
  } catch (...) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return INVALID_FILE_ATTRIBUTES;
  }
}
