// File mappings and their views. A mapping keeps its file open after the file's handle is
// closed, and a view keeps its mapping; each goes when the last of them does. Mappings of
// INVALID_HANDLE_VALUE are anonymous shared memory, so that every view of one mapping sees the
// same bytes.
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <memory>
#include <mutex>

#include "platform/base/errors.h"
#include "platform/kernel/file.h"
#include "platform/kernel/internal/file_object.h"

namespace {

using velq::plat::ErrorFromErrno;
using velq::plat::FileObject;
using velq::plat::HandleKind;
using velq::plat::HandleTable;
using velq::plat::KindMask;

constexpr uint64_t kGranularity = 64 * 1024;  // offsets of views are multiples of this

// Held by shared_ptr from the handle table and from each view, so closing the handle leaves the
// views working. The destructor closes only the memory file; a mapped file's descriptor stays with
// its FileObject.
struct MappingObject : velq::plat::KernelObject {
  std::shared_ptr<FileObject> file;  // the mapped file, or null for anonymous memory
  int anonFd = -1;                   // memory file of an anonymous mapping
  DWORD protect = 0;                 // PAGE_READONLY, PAGE_READWRITE or PAGE_WRITECOPY
  uint64_t size = 0;

  int fd() const { return file ? file->fd : anonFd; }
  ~MappingObject() override {
    if (anonFd >= 0) close(anonFd);
  }
};

// What UnmapViewOfFile needs later: munmap wants the length, which the caller does not pass, and
// the reference keeps the mapping alive until then.
struct View {
  size_t length;
  std::shared_ptr<MappingObject> mapping;
};

// Views by the exact base address that mmap returned; mu guards the map.
struct ViewTable {
  std::mutex mu;
  std::map<const void*, View> views;
};

ViewTable& Views() {
  static ViewTable* table = new ViewTable;  // kept for the life of the process
  return *table;
}

HANDLE Fail(DWORD err) {
  SetLastError(err);
  return nullptr;
}

}  // namespace

PLATFORM_API HANDLE CreateFileMappingW(HANDLE hFile, LPSECURITY_ATTRIBUTES, DWORD flProtect, DWORD dwMaximumSizeHigh,
                                       DWORD dwMaximumSizeLow, LPCWSTR) {
  try {
    DWORD protect = flProtect & 0xFFu;  // the section attributes above are accepted
    if (protect != PAGE_READONLY && protect != PAGE_READWRITE && protect != PAGE_WRITECOPY)
      return Fail(ERROR_INVALID_PARAMETER);
    // The two halves make one 64-bit size: high 1 and low 0 ask for 4 GiB. The limit below keeps
    // the value within the signed off_t used by ftruncate and mmap.
    uint64_t size = (static_cast<uint64_t>(dwMaximumSizeHigh) << 32) | dwMaximumSizeLow;
    if (size > static_cast<uint64_t>(INT64_MAX)) return Fail(ERROR_INVALID_PARAMETER);
    auto m = std::make_shared<MappingObject>();
    m->protect = protect;
    if (hFile == INVALID_HANDLE_VALUE) {
      if (size == 0) return Fail(ERROR_INVALID_PARAMETER);
      // Views of this descriptor share its pages, and ftruncate makes them read as zero at first.
      // On a later failure the destructor of m closes it.
      m->anonFd = memfd_create("velq-mapping", MFD_CLOEXEC);
      if (m->anonFd < 0) return Fail(ErrorFromErrno(errno));
      if (ftruncate(m->anonFd, static_cast<off_t>(size)) != 0) return Fail(ERROR_NOT_ENOUGH_MEMORY);
    } else {
      m->file = HandleTable::Instance().Find<FileObject>(hFile, KindMask(HandleKind::File));
      if (!m->file) return Fail(ERROR_INVALID_HANDLE);
      // A copy-on-write mapping needs only read access, because its changes stay in private pages
      // and never reach the file.
      if (!m->file->canRead || (protect == PAGE_READWRITE && !m->file->canWrite)) return Fail(ERROR_ACCESS_DENIED);
      struct stat st;
      if (fstat(m->file->fd, &st) != 0) return Fail(ErrorFromErrno(errno));
      auto fileSize = static_cast<uint64_t>(st.st_size);
      // Size 0 means the file's present length, so an empty file leaves nothing to map and is
      // refused.
      if (size == 0) {
        if (fileSize == 0) return Fail(ERROR_FILE_INVALID);
        size = fileSize;
      } else if (size > fileSize) {
        // Only a read-write mapping may grow its file to the size asked for.
        if (protect != PAGE_READWRITE) return Fail(ERROR_NOT_ENOUGH_MEMORY);
        int rc;
        do {
          rc = ftruncate(m->file->fd, static_cast<off_t>(size));
        } while (rc != 0 && errno == EINTR);
        // EFBIG and EINVAL here mean that the file cannot be grown to that length, which is
        // reported as a full disk.
        if (rc != 0) return Fail(errno == EFBIG || errno == EINVAL ? ERROR_DISK_FULL : ErrorFromErrno(errno));
      }
    }
    // Fixed from here on: MapViewOfFile checks offsets and lengths against this value, not against
    // the file's later length.
    m->size = size;
    HANDLE h = HandleTable::Instance().Insert(HandleKind::Mapping, m);
    if (!h) return Fail(ERROR_NOT_ENOUGH_MEMORY);
    SetLastError(ERROR_SUCCESS);
    return h;
  } catch (...) {
    return Fail(ERROR_NOT_ENOUGH_MEMORY);
  }
}

PLATFORM_API LPVOID MapViewOfFile(HANDLE hFileMappingObject, DWORD dwDesiredAccess, DWORD dwFileOffsetHigh,
                                  DWORD dwFileOffsetLow, SIZE_T dwNumberOfBytesToMap) {
  try {
    auto m = HandleTable::Instance().Find<MappingObject>(hFileMappingObject, KindMask(HandleKind::Mapping));
    if (!m) return Fail(ERROR_INVALID_HANDLE);
    int prot;
    int share;
    // Write is tested first, so a request that carries several access bits gets the shared
    // writable view rather than a private copy.
    if (dwDesiredAccess & FILE_MAP_WRITE) {  // FILE_MAP_ALL_ACCESS included
      if (m->protect != PAGE_READWRITE) return Fail(ERROR_ACCESS_DENIED);
      prot = PROT_READ | PROT_WRITE;
      share = MAP_SHARED;
    } else if (dwDesiredAccess & FILE_MAP_COPY) {
      prot = PROT_READ | PROT_WRITE;
      // Writes go to private pages, so this works on a mapping of any protection and other views
      // do not see them.
      share = MAP_PRIVATE;
    } else if (dwDesiredAccess & FILE_MAP_READ) {
      prot = PROT_READ;
      share = MAP_SHARED;
    } else {
      return Fail(ERROR_INVALID_PARAMETER);
    }
    uint64_t offset = (static_cast<uint64_t>(dwFileOffsetHigh) << 32) | dwFileOffsetLow;
    // Page alignment is not enough: offset 0x10000 passes, while 0x1000 is refused.
    if (offset % kGranularity != 0) return Fail(ERROR_MAPPED_ALIGNMENT);
    // This check must come before the subtractions below, which would wrap around for an offset
    // past the end.
    if (offset >= m->size) return Fail(ERROR_ACCESS_DENIED);
    // Length 0 maps up to the end: a mapping of 0x18000 bytes at offset 0x10000 gives a view of
    // 0x8000. Comparing with the remainder, instead of adding offset and length, cannot overflow.
    uint64_t length = dwNumberOfBytesToMap ? dwNumberOfBytesToMap : m->size - offset;
    if (length > m->size - offset) return Fail(ERROR_ACCESS_DENIED);
    void* base = mmap(nullptr, static_cast<size_t>(length), prot, share, m->fd(), static_cast<off_t>(offset));
    if (base == MAP_FAILED) return Fail(errno == ENOMEM ? ERROR_NOT_ENOUGH_MEMORY : ErrorFromErrno(errno));
    // The memory is already mapped, so if recording it throws it must be unmapped here; no one
    // else would know its address.
    try {
      std::lock_guard<std::mutex> lock(Views().mu);
      Views().views[base] = View{static_cast<size_t>(length), m};
    } catch (...) {
      munmap(base, static_cast<size_t>(length));
      throw;
    }
    SetLastError(ERROR_SUCCESS);
    return base;
  } catch (...) {
    return Fail(ERROR_NOT_ENOUGH_MEMORY);
  }
}

// Accepts only the address that MapViewOfFile returned, not one inside the view. Dropping the
// view's reference may destroy the mapping if its handle is already closed.
PLATFORM_API BOOL UnmapViewOfFile(LPCVOID lpBaseAddress) {
  std::shared_ptr<MappingObject> keep;  // released after the lock
  ViewTable& t = Views();
  std::lock_guard<std::mutex> lock(t.mu);
  auto it = t.views.find(lpBaseAddress);
  if (it == t.views.end()) {
    SetLastError(ERROR_INVALID_ADDRESS);
    return FALSE;
  }
  // Unmapping and erasing share one lock. Once the memory is gone, another thread's mmap may get
  // the same address, and its new entry must not be the one erased here.
  munmap(const_cast<void*>(lpBaseAddress), it->second.length);
  keep = std::move(it->second.mapping);
  t.views.erase(it);
  return TRUE;
}
