// Finding the ".rsrc" section of an ELF image from its section headers.
#include <elf.h>

#include <cstring>

#include "platform/resource/blob_format.h"
#include "platform/resource/internal/resource_directory.h"

namespace velq::plat {

// The outputs are set only on success and point into image, so they are valid no longer than it
// is. The first section with the name decides, even when its bytes turn out to lie outside the
// image.
bool FindResourceSection(const uint8_t* image, size_t imageSize, const uint8_t** section, size_t* sectionSize) {
  if (!image || imageSize < sizeof(Elf64_Ehdr)) return false;
  Elf64_Ehdr eh;
  std::memcpy(&eh, image, sizeof eh);
  if (std::memcmp(eh.e_ident, ELFMAG, SELFMAG) != 0 || eh.e_ident[EI_CLASS] != ELFCLASS64 ||
      eh.e_ident[EI_DATA] != ELFDATA2LSB) {
    return false;
  }
  // No extended section numbering: a module with 0xFF00 sections or more is not one of ours.
  if (eh.e_shoff == 0 || eh.e_shnum == 0 || eh.e_shnum >= SHN_LORESERVE || eh.e_shstrndx >= eh.e_shnum ||
      eh.e_shentsize < sizeof(Elf64_Shdr)) {
    return false;
  }
  // The offset is checked first, so the subtraction cannot wrap.
  if (eh.e_shoff > imageSize || uint64_t{eh.e_shnum} * eh.e_shentsize > imageSize - eh.e_shoff) return false;
  auto header = [&](size_t i) {
    Elf64_Shdr sh;
    // Copied because the image may not be aligned for the struct. The step is e_shentsize, which
    // may exceed sizeof sh.
    std::memcpy(&sh, image + eh.e_shoff + i * eh.e_shentsize, sizeof sh);
    return sh;
  };
  auto inImage = [&](const Elf64_Shdr& sh) {
    // A SHT_NOBITS section occupies no bytes in the file.
    return sh.sh_type != SHT_NOBITS && sh.sh_offset <= imageSize && sh.sh_size <= imageSize - sh.sh_offset;
  };
  Elf64_Shdr names = header(eh.e_shstrndx);
  if (!inImage(names)) return false;
  const char* strtab = reinterpret_cast<const char*>(image + names.sh_offset);
  // 6 bytes; comparing the NUL as well keeps ".rsrc2" from matching.
  const size_t wanted = sizeof(velq::rsrc::kSectionName);  // with its NUL
  for (size_t i = 0; i < eh.e_shnum; ++i) {
    Elf64_Shdr sh = header(i);
    if (sh.sh_name >= names.sh_size || names.sh_size - sh.sh_name < wanted) continue;
    if (std::memcmp(strtab + sh.sh_name, velq::rsrc::kSectionName, wanted) != 0) continue;
    if (!inImage(sh)) return false;
    *section = image + sh.sh_offset;
    *sectionSize = static_cast<size_t>(sh.sh_size);
    return true;
  }
  return false;
}

}  // namespace velq::plat
