// Module records: the read-only image of a module's file, and the lookup of a module handle.
#include "platform/kernel/internal/module_record.h"

#include <elf.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/base/errors.h"
#include "platform/kernel/internal/loader_state.h"

namespace velq::plat {

ModuleRecord::~ModuleRecord() {
  resourceCache.reset();  // may point into the image
  // ProgramRecordLocked ignores a failed mapping, so a record may reach this point without an
  // image.
  if (image) munmap(const_cast<uint8_t*>(image), imageSize);
}

std::shared_ptr<ModuleRecord> FindModuleRecord(HMODULE h) { return FindLoaded(h); }

// The shared pointer keeps the record, and so its mapped image, alive while the caller holds it.
// Callers turn null into ERROR_INVALID_HANDLE.
std::shared_ptr<LoadedModule> FindLoaded(HMODULE h) {
  return HandleTable::Instance().Find<LoadedModule>(h, KindMask(HandleKind::Module));
}

LoaderState& Loader() {
  static LoaderState* state = new LoaderState;  // kept for the life of the process
  return *state;
}

// Fills rec only on success; every failure returns an error code and leaves rec untouched.
DWORD MapModuleImage(const std::string& path, LoadedModule& rec) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno == EACCES || errno == EPERM ? ERROR_ACCESS_DENIED : ERROR_MOD_NOT_FOUND;
  struct stat st{};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return ERROR_MOD_NOT_FOUND;
  }
  // Ensures the header copy below stays inside the mapping; an empty file also ends here, since
  // mmap rejects length 0.
  if (st.st_size < static_cast<off_t>(sizeof(Elf64_Ehdr))) {
    close(fd);
    return ERROR_BAD_EXE_FORMAT;
  }
  size_t size = static_cast<size_t>(st.st_size);
  void* map = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
  // Saved first because close may overwrite errno; the mapping itself outlives the descriptor.
  int mapErrno = errno;
  close(fd);
  if (map == MAP_FAILED) return mapErrno == ENOMEM ? ERROR_NOT_ENOUGH_MEMORY : ERROR_BAD_EXE_FORMAT;

  Elf64_Ehdr eh;
  std::memcpy(&eh, map, sizeof eh);
  bool elf = std::memcmp(eh.e_ident, ELFMAG, SELFMAG) == 0 && eh.e_ident[EI_CLASS] == ELFCLASS64 &&
             eh.e_ident[EI_DATA] == ELFDATA2LSB && (eh.e_type == ET_DYN || eh.e_type == ET_EXEC);
  if (!elf) {
    munmap(map, size);
    return ERROR_BAD_EXE_FORMAT;
  }
  // From here the record owns the mapping and its destructor unmaps it.
  rec.image = static_cast<const uint8_t*>(map);
  rec.imageSize = size;
  // GetModuleHandleW compares this device and inode pair, so different paths to one file match the
  // same module.
  rec.dev = st.st_dev;
  rec.ino = st.st_ino;
  return ERROR_SUCCESS;
}

}  // namespace velq::plat
