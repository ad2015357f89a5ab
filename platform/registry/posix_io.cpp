/*
 * Reads, replaces and removes files relative to open folder descriptors, so that a folder renamed
 * or swapped for a link midway cannot redirect a later step. OpenDirBelow walks to the folder one
 * component at a time, and the *At helpers then work on single names inside it. An update holds a
 * lock on a companion file while it reads the current contents, calls the edit and renames a
 * finished temporary file into place. Plain reads take no lock, because the rename shows them
 * either the old file or the new one. Errors travel as errno values and become platform codes at
 * the outer functions.
 */
#include "platform/registry/internal/posix_io.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sys/random.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/base/errors.h"
#include "platform/base/internal/roots.h"

namespace velq::plat::store {

DWORD Win32FromErrno(int err, DWORD fallback) {
  switch (err) {
    // An errno of 0 reaches this function when a step failed without setting one, so it gives the
    // fallback rather than success.
    case 0: return fallback;
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    // ELOOP is what O_NOFOLLOW yields for a link, so a link in place of a file is reported as
    // denied access.
    case ELOOP:
    case ETXTBSY: return ERROR_ACCESS_DENIED;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return ERROR_DISK_FULL;
    case EEXIST: return ERROR_ALREADY_EXISTS;
    case ENAMETOOLONG: return ERROR_FILENAME_EXCED_RANGE;
    case EMFILE:
    case ENFILE: return ERROR_TOO_MANY_OPEN_FILES;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    case EPIPE: return ERROR_BROKEN_PIPE;
    case EINVAL: return ERROR_INVALID_PARAMETER;
    case ENXIO:
    case ENODEV: return ERROR_FILE_NOT_FOUND;
    default: return fallback;
  }
}

namespace {

// Reads the whole regular file `name` of the folder dirFd (AT_FDCWD: a path), no link followed.
bool ReadWholeFileAt(int dirFd, const std::string& name, std::string* out, int* err) {
  out->clear();
  // Without O_NONBLOCK, opening a FIFO that has no writer would hang here, before the file type
  // can be checked.
  int fd = openat(dirFd, name.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) {
    *err = errno;
    return false;
  }
  // The type is taken from the open descriptor, not the name, so it describes the very file that
  // is read below.
  struct stat st;
  if (fstat(fd, &st) != 0) {
    *err = errno;
    close(fd);
    return false;
  }
  if (!S_ISREG(st.st_mode)) {
    *err = S_ISDIR(st.st_mode) ? EISDIR : EACCES;
    close(fd);
    return false;
  }
  // The size is just a hint for the buffer; the loop reads to end of file, so a file that grows or
  // shrinks meanwhile is still handled.
  out->reserve(static_cast<size_t>(st.st_size));
  char buf[16384];
  for (;;) {
    ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      *err = errno;
      close(fd);
      return false;
    }
    if (n == 0) break;
    out->append(buf, static_cast<size_t>(n));
  }
  close(fd);
  return true;
}

// Closes a descriptor at the end of a scope.
struct FdCloser {
  int fd;
  ~FdCloser() {
    if (fd >= 0) close(fd);
  }
};

// Six bytes give twelve hex digits. If getrandom fails, process id and counter vary the name
// instead. Uniqueness does not rest on this: callers create with an exclusive call and try again
// on EEXIST.
std::string RandomSuffix() {
  unsigned char bytes[6] = {};
  if (getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) {
    static std::atomic<unsigned> counter{0};
    const unsigned v = static_cast<unsigned>(getpid()) * 2654435761u + ++counter;
    std::memcpy(bytes, &v, sizeof v);
  }
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  for (unsigned char b : bytes) {
    out.push_back(kHex[b >> 4]);
    out.push_back(kHex[b & 15]);
  }
  return out;
}

}  // namespace

bool ReadWholeFile(const std::string& path, std::string* out, int* err) { return ReadWholeFileAt(AT_FDCWD, path, out, err); }

// The caller owns the returned descriptor and must close it. During the walk exactly one
// descriptor is held: each component is opened relative to its parent, which is then closed.
int OpenDirBelow(const std::string& root, const std::string& dir, bool create) {
  constexpr int kDir = O_PATH | O_DIRECTORY | O_CLOEXEC;
  if (root.empty()) return open(dir.c_str(), kDir);
  std::string rest;
  if (dir != root) {
    // The "/" test stops a mere text prefix from passing: with root "/r/reg", "/r/registry" is
    // refused and "/r/reg/a" leaves "a" to walk.
    if (dir.size() <= root.size() || dir.compare(0, root.size(), root) != 0 || dir[root.size()] != '/') {
      errno = EINVAL;
      return -1;
    }
    rest = dir.substr(root.size() + 1);
  }
  if (create && !MakeDirs(root, 0700)) return -1;
  int fd = open(root.c_str(), kDir);
  if (fd < 0) return -1;
  size_t pos = 0;
  while (pos < rest.size()) {
    size_t next = rest.find('/', pos);
    if (next == std::string::npos) next = rest.size();
    const std::string part = rest.substr(pos, next - pos);
    pos = next + 1;
    if (part.empty() || part == ".") continue;
    // O_NOFOLLOW does not stop "..", which is a real folder entry and could climb above root.
    if (part == "..") {
      close(fd);
      errno = EINVAL;
      return -1;
    }
    int child = openat(fd, part.c_str(), kDir | O_NOFOLLOW);
    if (child < 0 && errno == ENOENT && create) {
      // EEXIST means someone else made the folder after the failed open, so it is opened like one
      // made here. The second open still refuses a link.
      if (mkdirat(fd, part.c_str(), 0700) == 0 || errno == EEXIST) child = openat(fd, part.c_str(), kDir | O_NOFOLLOW);
    }
    // close may overwrite errno, so the result of the open is saved first.
    const int e = errno;
    close(fd);
    if (child < 0) {
      errno = e;
      return -1;
    }
    fd = child;
  }
  return fd;
}

bool MakeTempDirAt(int dirFd, const std::string& prefix, std::string* name) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string n = prefix + RandomSuffix();
    if (mkdirat(dirFd, n.c_str(), 0700) == 0) {
      *name = std::move(n);
      return true;
    }
    // A taken name is worth another try; any other error would repeat. After 100 collisions errno
    // is still EEXIST.
    if (errno != EEXIST) return false;
  }
  return false;
}

bool RemoveTreeAt(int dirFd, const std::string& name) {
  struct stat st;
  // A missing entry counts as success, so a removal racing with another one does not fail.
  if (fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return errno == ENOENT;
  if (!S_ISDIR(st.st_mode)) return unlinkat(dirFd, name.c_str(), 0) == 0 || errno == ENOENT;
  // The folder is opened for reading because an O_PATH descriptor cannot list entries.
  const int fd = openat(dirFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  // From here d owns fd, and closedir closes both; fd is closed by hand just when fdopendir fails.
  DIR* d = fdopendir(fd);
  if (!d) {
    close(fd);
    return false;
  }
  // The names are collected before anything is deleted, since removing entries during readdir
  // leaves it unspecified what the listing still returns. A failed entry does not stop the rest.
  std::vector<std::string> names;
  while (struct dirent* e = readdir(d)) {
    const std::string n = e->d_name;
    if (n != "." && n != "..") names.push_back(n);
  }
  bool ok = true;
  for (const std::string& n : names)
    if (!RemoveTreeAt(dirfd(d), n)) ok = false;
  closedir(d);
  if (unlinkat(dirFd, name.c_str(), AT_REMOVEDIR) != 0 && errno != ENOENT) ok = false;
  return ok;
}

bool WriteAll(int fd, const void* data, size_t size, size_t* written, int* err) {
  const char* p = static_cast<const char*>(data);
  size_t done = 0;
  while (done < size) {
    ssize_t n = write(fd, p + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      *err = errno;
      if (written) *written = done;
      return false;
    }
    if (n == 0) {  // no progress and no error: treat as a full device
      *err = ENOSPC;
      if (written) *written = done;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  if (written) *written = done;
  return true;
}

namespace {

// Holds an exclusive flock for the lifetime of the object. The lock sits on its own file because
// the rename replaces the data file's inode, and a lock on the old inode would not hold off
// whoever opens the new one. The lock file is left behind on release for the same reason.
class LockFile {
 public:
  LockFile(int dirFd, const std::string& name) {
    fd_ = openat(dirFd, name.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd_ < 0) {
      err_ = errno;
      return;
    }
    // flock waits until the holder lets go; a signal can interrupt the wait, which then starts
    // again.
    while (flock(fd_, LOCK_EX) != 0) {
      if (errno == EINTR) continue;
      err_ = errno;
      close(fd_);
      fd_ = -1;
      return;
    }
  }
  ~LockFile() {
    if (fd_ >= 0) close(fd_);  // closing releases the lock
  }
  LockFile(const LockFile&) = delete;
  LockFile& operator=(const LockFile&) = delete;
  bool ok() const { return fd_ >= 0; }
  int err() const { return err_; }

 private:
  int fd_ = -1;
  int err_ = 0;
};

}  // namespace

namespace {

// The store file `name` of an open folder: missing is an empty result with *exists false.
DWORD ReadStoreFileAt(int dirFd, const std::string& name, std::string* out, bool* exists) {
  int err = 0;
  *exists = ReadWholeFileAt(dirFd, name, out, &err);
  if (*exists) return ERROR_SUCCESS;
  out->clear();
  // A missing file is success with *exists false; other failures must stay errors, or an update
  // would take an unreadable file for an absent one and overwrite it.
  return err == ENOENT ? ERROR_SUCCESS : Win32FromErrno(err, ERROR_CANTREAD);
}

// The error of a folder that OpenDirBelow could not open.
DWORD FolderError(int err, DWORD fallback) { return err == ENOENT ? ERROR_PATH_NOT_FOUND : Win32FromErrno(err, fallback); }

}  // namespace

DWORD ReadStoreFile(const std::string& dir, const std::string& name, std::string* out, bool* exists,
                    const std::string& root) {
  *exists = false;
  out->clear();
  const int dirFd = OpenDirBelow(root, dir, false);
  if (dirFd < 0) return FolderError(errno, ERROR_CANTREAD);
  FdCloser closer{dirFd};
  return ReadStoreFileAt(dirFd, name, out, exists);
}

DWORD AtomicUpdateFile(const std::string& dir, const std::string& name,
                       const std::function<UpdateResult(const std::string* current, std::string* next, DWORD* code)>& edit,
                       const std::string& root) {
  const int dirFd = OpenDirBelow(root, dir, false);
  if (dirFd < 0) return FolderError(errno, ERROR_CANTWRITE);
  FdCloser closer{dirFd};
  // Each call opens the lock file anew, so threads of one process exclude each other too. For that
  // reason edit must not update the same file again: it would wait for its own caller.
  LockFile lock(dirFd, name + ".lock");
  if (!lock.ok()) return lock.err() == ENOENT ? ERROR_PATH_NOT_FOUND : Win32FromErrno(lock.err(), ERROR_CANTWRITE);

  std::string current;
  bool exists = false;
  DWORD rc = ReadStoreFileAt(dirFd, name, &current, &exists);
  if (rc != ERROR_SUCCESS) return rc;
  std::string next;
  DWORD code = ERROR_SUCCESS;
  UpdateResult what = edit(exists ? &current : nullptr, &next, &code);
  // The code is tested before the decision, so an edit that reports an error leaves the file
  // untouched whatever it returned.
  if (code != ERROR_SUCCESS) return code;
  if (what == UpdateResult::Unchanged) return ERROR_SUCCESS;
  if (what == UpdateResult::Remove) {
    if (exists && unlinkat(dirFd, name.c_str(), 0) != 0 && errno != ENOENT) return Win32FromErrno(errno, ERROR_CANTWRITE);
    return ERROR_SUCCESS;
  }

  std::string temp;
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    // The temporary file lies in the same folder because a rename is atomic just within one file
    // system. O_EXCL makes sure no existing file is reused.
    temp = name + ".tmp." + RandomSuffix();
    fd = openat(dirFd, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) return Win32FromErrno(errno, ERROR_CANTWRITE);
  int err = 0;
  bool ok = WriteAll(fd, next.data(), next.size(), nullptr, &err);
  // fsync comes before the rename, so the name never moves to data that has not been flushed. A
  // failure at any step skips the rename and leaves the old file in place.
  if (ok && fsync(fd) != 0) {
    err = errno;
    ok = false;
  }
  // The descriptor is closed even after an earlier failure, but err keeps the first error.
  if (close(fd) != 0 && ok) {
    err = errno;
    ok = false;
  }
  if (ok && renameat(dirFd, temp.c_str(), dirFd, name.c_str()) != 0) {
    err = errno;
    ok = false;
  }
  if (!ok) {
    unlinkat(dirFd, temp.c_str(), 0);
    return Win32FromErrno(err, ERROR_CANTWRITE);
  }
  return ERROR_SUCCESS;
}

bool RemoveTree(const std::string& path) {
  // Splits off the last component: "/a/b" gives "/a" and "b", "/a" gives "/" and "a", and "x"
  // gives "." and "x". Links in the parent path are followed; a link as the last component is
  // itself removed, not its target.
  const size_t cut = path.rfind('/');
  const std::string parent = cut == std::string::npos ? "." : cut == 0 ? "/" : path.substr(0, cut);
  const std::string leaf = cut == std::string::npos ? path : path.substr(cut + 1);
  const int dirFd = open(parent.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (dirFd < 0) return errno == ENOENT;
  const bool ok = RemoveTreeAt(dirFd, leaf);
  const int e = errno;
  close(dirFd);
  errno = e;
  return ok;
}

}  // namespace velq::plat::store
