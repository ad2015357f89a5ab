#include "platform/registry/internal/posix_io.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/base/errors.h"

namespace velq::plat::store {

DWORD Win32FromErrno(int err, DWORD fallback) {
  switch (err) {
    case 0: return fallback;
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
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

bool ReadWholeFile(const std::string& path, std::string* out, int* err) {
  out->clear();
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) {
    *err = errno;
    return false;
  }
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

class LockFile {
 public:
  explicit LockFile(const std::string& path) {
    fd_ = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd_ < 0) {
      err_ = errno;
      return;
    }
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

DWORD ReadStoreFile(const std::string& dir, const std::string& name, std::string* out, bool* exists) {
  int err = 0;
  if (ReadWholeFile(dir + "/" + name, out, &err)) {
    *exists = true;
    return ERROR_SUCCESS;
  }
  *exists = false;
  out->clear();
  if (err == ENOENT) {
    struct stat st;
    // A missing file in an existing folder is an empty store; a missing folder is not.
    if (stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return ERROR_SUCCESS;
    return ERROR_PATH_NOT_FOUND;
  }
  return Win32FromErrno(err, ERROR_CANTREAD);
}

DWORD AtomicUpdateFile(const std::string& dir, const std::string& name,
                       const std::function<UpdateResult(const std::string* current, std::string* next, DWORD* code)>& edit) {
  const std::string path = dir + "/" + name;
  LockFile lock(path + ".lock");
  if (!lock.ok()) return lock.err() == ENOENT ? ERROR_PATH_NOT_FOUND : Win32FromErrno(lock.err(), ERROR_CANTWRITE);

  std::string current;
  bool exists = false;
  DWORD rc = ReadStoreFile(dir, name, &current, &exists);
  if (rc != ERROR_SUCCESS) return rc;
  std::string next;
  DWORD code = ERROR_SUCCESS;
  UpdateResult what = edit(exists ? &current : nullptr, &next, &code);
  if (code != ERROR_SUCCESS) return code;
  if (what == UpdateResult::Unchanged) return ERROR_SUCCESS;
  if (what == UpdateResult::Remove) {
    if (exists && unlink(path.c_str()) != 0 && errno != ENOENT) return Win32FromErrno(errno, ERROR_CANTWRITE);
    return ERROR_SUCCESS;
  }

  std::string temp = path + ".tmp.XXXXXX";
  int fd = mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return Win32FromErrno(errno, ERROR_CANTWRITE);
  int err = 0;
  bool ok = WriteAll(fd, next.data(), next.size(), nullptr, &err);
  if (ok && fsync(fd) != 0) {
    err = errno;
    ok = false;
  }
  if (close(fd) != 0 && ok) {
    err = errno;
    ok = false;
  }
  if (ok && rename(temp.c_str(), path.c_str()) != 0) {
    err = errno;
    ok = false;
  }
  if (!ok) {
    unlink(temp.c_str());
    return Win32FromErrno(err, ERROR_CANTWRITE);
  }
  return ERROR_SUCCESS;
}

bool RemoveTree(const std::string& path) {
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) return errno == ENOENT;
  if (!S_ISDIR(st.st_mode)) return unlink(path.c_str()) == 0 || errno == ENOENT;
  DIR* d = opendir(path.c_str());
  if (!d) return false;
  bool ok = true;
  while (struct dirent* e = readdir(d)) {
    std::string n = e->d_name;
    if (n == "." || n == "..") continue;
    if (!RemoveTree(path + "/" + n)) ok = false;
  }
  closedir(d);
  if (rmdir(path.c_str()) != 0 && errno != ENOENT) ok = false;
  return ok;
}

}  // namespace velq::plat::store
