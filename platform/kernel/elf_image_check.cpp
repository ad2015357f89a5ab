// The code-load check, part one: the ELF header, the section and program headers, the loadable
// segments, the segments the dynamic linker reads in place (dynamic, notes, TLS, RELRO, unwind
// table) and the dynamic section itself. The tables it names are elf_image_tables.cpp's.
#include <unistd.h>

#include <algorithm>

#include "platform/base/errors.h"
#include "platform/kernel/internal/elf_image.h"
#include "platform/kernel/internal/elf_image_check.h"

namespace velq::plat {

namespace elfcheck {
namespace {

#if !defined(__x86_64__)
#error "the check knows the relocations of x86-64 only"
#endif
constexpr Elf64_Half kMachine = EM_X86_64;

constexpr uint64_t kMaxPhnum = 64;            // our modules have about ten
constexpr uint64_t kMaxAlign = 1ull << 26;    // larger segment alignment is no module of ours
constexpr uint64_t kMaxSpan = 1ull << 32;     // nor is a module that maps 4 GiB
constexpr uint64_t kMaxDynamic = 4096;        // entries

bool PowerOfTwo(uint64_t v) { return v != 0 && (v & (v - 1)) == 0; }

bool HeaderOk(const Image& img, Elf64_Ehdr* eh) {
  if (!img.Read(0, eh)) return false;
  if (std::memcmp(eh->e_ident, ELFMAG, SELFMAG) != 0 || eh->e_ident[EI_CLASS] != ELFCLASS64 ||
      eh->e_ident[EI_DATA] != ELFDATA2LSB || eh->e_ident[EI_VERSION] != EV_CURRENT)
    return false;
  if ((eh->e_type != ET_DYN && eh->e_type != ET_EXEC) || eh->e_machine != kMachine || eh->e_version != EV_CURRENT ||
      eh->e_ehsize != sizeof(Elf64_Ehdr))
    return false;
  if (eh->e_phentsize != sizeof(Elf64_Phdr) || eh->e_phnum == 0 || eh->e_phnum > kMaxPhnum ||
      !img.InFile(eh->e_phoff, uint64_t{eh->e_phnum} * sizeof(Elf64_Phdr)))
    return false;
  return true;
}

// The section headers are no input of the dynamic linker, but the resource lookups read them, and
// a file cut anywhere loses the end of the file where they lie.
bool SectionsOk(const Image& img, const Elf64_Ehdr& eh) {
  if (eh.e_shnum == 0) return eh.e_shoff == 0 && (eh.e_shstrndx == SHN_UNDEF);
  if (eh.e_shentsize != sizeof(Elf64_Shdr) || !img.InFile(eh.e_shoff, uint64_t{eh.e_shnum} * sizeof(Elf64_Shdr)))
    return false;
  if (eh.e_shstrndx != SHN_UNDEF && eh.e_shstrndx >= eh.e_shnum) return false;
  for (uint64_t i = 0; i < eh.e_shnum; ++i) {
    Elf64_Shdr sh;
    if (!img.Read(eh.e_shoff + i * sizeof sh, &sh)) return false;
    if (sh.sh_type != SHT_NOBITS && sh.sh_type != SHT_NULL && !img.InFile(sh.sh_offset, sh.sh_size)) return false;
  }
  return true;
}

bool LoadsOk(Image& img, const std::vector<Elf64_Phdr>& ph) {
  const uint64_t page = static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
  for (const Elf64_Phdr& p : ph) {
    if (p.p_type != PT_LOAD) continue;
    if (p.p_memsz == 0) continue;  // the dynamic linker skips an empty segment
    if (p.p_filesz > p.p_memsz || !img.InFile(p.p_offset, p.p_filesz)) return false;
    // Every segment is read in place by someone; only a writable one may end in zeroed memory.
    if (!(p.p_flags & PF_R) || (!(p.p_flags & PF_W) && p.p_filesz != p.p_memsz)) return false;
    if (!PowerOfTwo(p.p_align) || p.p_align < page || p.p_align > kMaxAlign) return false;
    if (((p.p_vaddr - p.p_offset) & (p.p_align - 1)) != 0) return false;
    if (p.p_vaddr > kMaxSpan || p.p_memsz > kMaxSpan) return false;
    if (!img.loads.empty()) {
      const Elf64_Phdr& prev = img.loads.back();
      // Ascending and apart, in memory and in the file alike.
      if (p.p_vaddr < prev.p_vaddr + prev.p_memsz || p.p_offset < prev.p_offset + prev.p_filesz) return false;
    }
    img.loads.push_back(p);
  }
  if (img.loads.empty()) return false;
  const uint64_t start = img.loads.front().p_vaddr & ~(page - 1);
  const uint64_t end = img.loads.back().p_vaddr + img.loads.back().p_memsz;
  return end - start <= kMaxSpan;
}

// Notes are read in place from memory: every note must end inside the segment.
bool NotesOk(const Image& img, const Elf64_Phdr& p) {
  uint64_t off = 0;
  if (p.p_filesz != p.p_memsz || !img.FileOffset(p.p_vaddr, p.p_filesz, &off)) return false;
  const uint64_t align = p.p_align == 8 ? 8 : 4;
  auto up = [&](uint64_t v) { return (v + align - 1) & ~(align - 1); };
  uint64_t pos = 0;  // each note starts aligned; its name and its descriptor are padded to `align`
  while (pos < p.p_filesz) {
    Elf64_Nhdr n;
    if (p.p_filesz - pos < sizeof n || !img.Read(off + pos, &n)) return false;
    const uint64_t name = pos + sizeof n;
    if (n.n_namesz > p.p_filesz - name) return false;
    const uint64_t desc = up(name + n.n_namesz);
    if (desc > p.p_filesz || n.n_descsz > p.p_filesz - desc) return false;
    pos = up(desc + n.n_descsz);
  }
  return true;
}

// The segments other than PT_LOAD that the dynamic linker or the unwinder use.
bool OtherSegmentsOk(const Image& img, const Elf64_Ehdr& eh, const std::vector<Elf64_Phdr>& ph,
                     const Elf64_Phdr** dynamic, const Elf64_Phdr** tls) {
  *dynamic = nullptr;
  *tls = nullptr;
  uint64_t off = 0;
  for (const Elf64_Phdr& p : ph) {
    switch (p.p_type) {
      case PT_DYNAMIC:
        if (*dynamic) return false;
        *dynamic = &p;
        // Read in place and, on this machine, adjusted in place: file-backed and writable.
        if (p.p_filesz == 0 || p.p_filesz % sizeof(Elf64_Dyn) != 0 || p.p_filesz > p.p_memsz ||
            !img.FileOffset(p.p_vaddr, p.p_filesz, &off) || off != p.p_offset ||
            !img.InMemory(p.p_vaddr, p.p_filesz, PF_W | PF_R))
          return false;
        break;
      case PT_TLS:
        if (*tls) return false;
        *tls = &p;
        if (p.p_filesz > p.p_memsz || (p.p_align > 1 && !PowerOfTwo(p.p_align)) || p.p_align > kMaxAlign ||
            p.p_memsz > kMaxSpan)
          return false;
        if (p.p_filesz && !img.FileOffset(p.p_vaddr, p.p_filesz, &off)) return false;
        break;
      case PT_NOTE:
      case PT_GNU_PROPERTY:
        if (!NotesOk(img, p)) return false;
        break;
      case PT_GNU_RELRO:
        if (!img.InMemory(p.p_vaddr, p.p_memsz, 0)) return false;
        break;
      case PT_GNU_EH_FRAME:
        if (!img.FileOffset(p.p_vaddr, p.p_filesz, &off) || p.p_filesz == 0) return false;
        break;
      case PT_PHDR:
        if (p.p_offset != eh.e_phoff || p.p_filesz < uint64_t{eh.e_phnum} * sizeof(Elf64_Phdr) ||
            !img.FileOffset(p.p_vaddr, p.p_filesz, &off) || off != p.p_offset)
          return false;
        break;
      case PT_INTERP:
        if (!img.InFile(p.p_offset, p.p_filesz)) return false;
        break;
      default:
        break;
    }
  }
  return eh.e_type == ET_EXEC || *dynamic != nullptr;
}

bool IsSingleValued(uint64_t tag) {
  return tag < DT_NUM && tag != DT_NEEDED && tag != DT_NULL;
}

bool ReadDynamic(const Image& img, const Elf64_Phdr& dp, Dynamic* dyn) {
  const uint64_t count = dp.p_filesz / sizeof(Elf64_Dyn);
  if (count > kMaxDynamic) return false;
  for (uint64_t i = 0; i < count; ++i) {
    Elf64_Dyn d;
    if (!img.Read(dp.p_offset + i * sizeof d, &d)) return false;
    const uint64_t tag = static_cast<uint64_t>(d.d_tag);
    const uint64_t v = d.d_un.d_val;
    if (tag == DT_NULL) return true;
    if (IsSingleValued(tag)) {
      if (dyn->has[tag]) return false;  // two answers to one question
      dyn->has[tag] = true;
      dyn->tag[tag] = v;
    }
    auto once = [&](bool* has, uint64_t* slot) {
      if (*has) return false;
      *has = true;
      *slot = v;
      return true;
    };
    bool ok = true;
    switch (tag) {
      case DT_NEEDED:
      case DT_AUXILIARY:
      case DT_FILTER:  // names of other modules: never empty
        if (v == 0) return false;
        dyn->strings.push_back(v);
        break;
      case DT_SONAME:
      case DT_RPATH:
      case DT_RUNPATH: dyn->strings.push_back(v); break;
      case DT_RELACOUNT: ok = once(&dyn->hasRelaCount, &dyn->relaCount); break;
      case DT_TEXTREL: dyn->textrel = true; break;
      case DT_FLAGS:
        if (v & DF_TEXTREL) dyn->textrel = true;
        break;
      case DT_GNU_HASH: ok = once(&dyn->hasGnuHash, &dyn->gnuHash); break;
      case DT_VERSYM: ok = once(&dyn->hasVersym, &dyn->versym); break;
      case DT_VERNEED: ok = once(&dyn->hasVerneed, &dyn->verneed); break;
      case DT_VERDEF: ok = once(&dyn->hasVerdef, &dyn->verdef); break;
      case DT_VERNEEDNUM: dyn->verneedNum = v; break;
      case DT_VERDEFNUM: dyn->verdefNum = v; break;
      case DT_FLAGS_1: dyn->flags1 = v; break;
      default: break;
    }
    if (!ok) return false;
  }
  return false;  // no DT_NULL inside the segment
}

}  // namespace
}  // namespace elfcheck

DWORD CheckCodeImage(const uint8_t* image, size_t size) {
  using namespace elfcheck;
  try {
    Image img(image, size);
    Elf64_Ehdr eh;
    if (!HeaderOk(img, &eh) || !SectionsOk(img, eh)) return ERROR_BAD_EXE_FORMAT;
    std::vector<Elf64_Phdr> ph(eh.e_phnum);
    for (uint64_t i = 0; i < eh.e_phnum; ++i)
      if (!img.Read(eh.e_phoff + i * sizeof(Elf64_Phdr), &ph[i])) return ERROR_BAD_EXE_FORMAT;
    const Elf64_Phdr* dynamic = nullptr;
    const Elf64_Phdr* tls = nullptr;
    if (!LoadsOk(img, ph) || !OtherSegmentsOk(img, eh, ph, &dynamic, &tls)) return ERROR_BAD_EXE_FORMAT;
    if (!dynamic) return ERROR_SUCCESS;  // an executable without one: the dynamic linker refuses it
    Dynamic dyn;
    if (!ReadDynamic(img, *dynamic, &dyn)) return ERROR_BAD_EXE_FORMAT;
    // A position-independent executable is refused by the dynamic linker right after it read the
    // dynamic section, before any table is used.
    if (dyn.flags1 & DF_1_PIE) return ERROR_SUCCESS;
    if (!CheckDynamicTables(img, dyn, tls) || !SectionsAgree(img, eh, *dynamic, dyn)) return ERROR_BAD_EXE_FORMAT;
    return ERROR_SUCCESS;
  } catch (...) {
    return ERROR_NOT_ENOUGH_MEMORY;
  }
}

}  // namespace velq::plat
