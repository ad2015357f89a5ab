// POSIX file helpers of the registry and the spooler: error codes, whole-file reads, complete
// writes and atomic replacement of a file under an exclusive lock.
#pragma once

#include <functional>
#include <string>

#include "platform/base/types.h"

namespace velq::plat::store {

// The platform error code for an errno value; fallback for values without a closer match.
DWORD Win32FromErrno(int err, DWORD fallback);

// Reads the whole regular file (no symlink followed). False with *err (errno) on failure;
// ENOENT when it does not exist.
bool ReadWholeFile(const std::string& path, std::string* out, int* err);

// Writes every byte, looping over short writes and EINTR. *written gets what was written.
bool WriteAll(int fd, const void* data, size_t size, size_t* written, int* err);

// Opens the folder `dir` as a descriptor for the *at calls (O_PATH, close-on-exec). When `root` is
// not empty, dir must be root or lie below it: root is opened as named (it comes from the
// environment) and every component below it with O_NOFOLLOW | O_DIRECTORY, so that a link
// planted inside the root cannot lead out of it; with create, missing components are made
// (mode 0700). With an empty root, dir is opened as named. -1 with errno on failure (ELOOP or
// ENOTDIR for a component that is a link, EINVAL for a dir outside root).
int OpenDirBelow(const std::string& root, const std::string& dir, bool create);

// Makes a new folder "<prefix><random>" (mode 0700) inside the folder of dirFd; its name in
// *name. False with errno kept.
bool MakeTempDirAt(int dirFd, const std::string& prefix, std::string* name);

// Removes the entry `name` of the folder dirFd and, for a folder, everything below it; no link is
// followed. False with errno kept.
bool RemoveTreeAt(int dirFd, const std::string& name);

// What an update of a file decides.
enum class UpdateResult { Write, Unchanged, Remove };

// Replaces dir/name atomically while holding an exclusive flock on dir/name.lock: edit receives
// the current contents (nullptr when the file does not exist) and fills the new contents; the new
// file is written beside the old one (mode 0600, fsync) and renamed over it. Edit returns its own
// error code through *code (ERROR_SUCCESS to go on). Returns the platform error code.
// With a root, dir is opened as OpenDirBelow opens it, and every file inside it without
// following a link.
DWORD AtomicUpdateFile(const std::string& dir, const std::string& name,
                       const std::function<UpdateResult(const std::string* current, std::string* next, DWORD* code)>& edit,
                       const std::string& root = std::string());

// Reads dir/name as AtomicUpdateFile leaves it: missing is an empty result with *exists false.
DWORD ReadStoreFile(const std::string& dir, const std::string& name, std::string* out, bool* exists,
                    const std::string& root = std::string());

// Removes a folder and everything below it (no symlink followed). False with errno kept.
bool RemoveTree(const std::string& path);

}  // namespace velq::plat::store
