// A module's file image as the code-load check sees it: bounded reads from the file, its loadable
// segments, and the translation of a virtual address into the file. For elf_image_check*.cpp.
#pragma once

#include <elf.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace velq::plat::elfcheck {

// [a, a + len) inside [b, b + blen), without overflow.
inline bool Within(uint64_t a, uint64_t len, uint64_t b, uint64_t blen) {
  return a >= b && len <= blen && a - b <= blen - len;
}

class Image {
 public:
  Image(const uint8_t* data, uint64_t size) : data_(data), size_(size) {}

  uint64_t size() const { return size_; }
  bool InFile(uint64_t off, uint64_t len) const { return Within(off, len, 0, size_); }
  template <typename T>
  bool Read(uint64_t off, T* out) const {
    if (!InFile(off, sizeof(T))) return false;
    std::memcpy(out, data_ + off, sizeof(T));
    return true;
  }
  const uint8_t* At(uint64_t off) const { return data_ + off; }

  // The loadable segments, in ascending address order once the program headers passed.
  std::vector<Elf64_Phdr> loads;

  // The file offset of [vaddr, vaddr + len) when it lies in the file-backed part of one loadable
  // segment; *room (when given) is what that part holds from vaddr on.
  bool FileOffset(uint64_t vaddr, uint64_t len, uint64_t* off, uint64_t* room = nullptr) const {
    for (const Elf64_Phdr& p : loads) {
      if (!(p.p_flags & PF_R) || !Within(vaddr, len, p.p_vaddr, p.p_filesz)) continue;
      *off = p.p_offset + (vaddr - p.p_vaddr);
      if (room) *room = p.p_filesz - (vaddr - p.p_vaddr);
      return true;
    }
    return false;
  }
  // Whether [vaddr, vaddr + len) lies in the memory of one loadable segment that has every flag
  // of `flags`.
  bool InMemory(uint64_t vaddr, uint64_t len, uint32_t flags) const {
    for (const Elf64_Phdr& p : loads)
      if ((p.p_flags & flags) == flags && Within(vaddr, len, p.p_vaddr, p.p_memsz)) return true;
    return false;
  }
  // Whether [vaddr, vaddr + len) is file-backed code.
  bool InCode(uint64_t vaddr, uint64_t len) const {
    for (const Elf64_Phdr& p : loads)
      if ((p.p_flags & PF_X) && Within(vaddr, len, p.p_vaddr, p.p_filesz)) return true;
    return false;
  }

 private:
  const uint8_t* data_;
  uint64_t size_;
};

// The dynamic section's entries that the check reads (0 when absent).
struct Dynamic {
  uint64_t tag[DT_NUM] = {};  // indexed by the tags below DT_NUM
  bool has[DT_NUM] = {};
  uint64_t gnuHash = 0, versym = 0, verneed = 0, verneedNum = 0, verdef = 0, verdefNum = 0, flags1 = 0;
  uint64_t relaCount = 0;
  bool hasGnuHash = false, hasVersym = false, hasVerneed = false, hasVerdef = false, hasRelaCount = false;
  std::vector<uint64_t> strings;  // string-table offsets named by DT_NEEDED, DT_SONAME, DT_RPATH, DT_RUNPATH
  bool textrel = false;
};

// The dynamic tables: symbols, hash tables, versions, relocations, initialisers. False when one
// of them leaves the file or disagrees with another.
bool CheckDynamicTables(const Image& img, const Dynamic& dyn, const Elf64_Phdr* tls);

// When the file has section headers: every table the dynamic section names is the section of its
// kind at that address and of that size, and every such section is named. Without section
// headers there is nothing to compare.
bool SectionsAgree(const Image& img, const Elf64_Ehdr& eh, const Elf64_Phdr& dynamic, const Dynamic& dyn);

}  // namespace velq::plat::elfcheck
