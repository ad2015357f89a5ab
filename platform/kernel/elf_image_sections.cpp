// The code-load check, part three: the dynamic section against the section headers. The linker
// writes both from the same sections, so in an undamaged file each table the dynamic section
// names is a section of its kind at that address and of that size, every such section is named,
// and every allocated section lies where a loadable segment maps it. A changed address, a cut
// size or a dynamic section that lost entries shows here even where the tables still look sound.
#include <string_view>
#include <vector>

#include "platform/kernel/internal/elf_image.h"

namespace velq::plat::elfcheck {

namespace {

struct Section {
  Elf64_Shdr h;
  std::string_view name;
};

bool Alloc(const Section& s) { return (s.h.sh_flags & SHF_ALLOC) != 0; }

class Sections {
 public:
  explicit Sections(std::vector<Section> all) : all_(std::move(all)) {}

  // The allocated section of a type at an address.
  const Section* At(uint32_t type, uint64_t addr) const {
    for (const Section& s : all_)
      if (Alloc(s) && s.h.sh_type == type && s.h.sh_addr == addr) return &s;
    return nullptr;
  }
  const Section* Named(std::string_view name) const {
    for (const Section& s : all_)
      if (Alloc(s) && s.name == name) return &s;
    return nullptr;
  }
  size_t Count(uint32_t type) const {
    size_t n = 0;
    for (const Section& s : all_) n += Alloc(s) && s.h.sh_type == type;
    return n;
  }
  // The allocated sections of a type inside [addr, addr + size) fill it exactly.
  bool Fill(uint32_t type, uint64_t addr, uint64_t size) const {
    uint64_t sum = 0;
    bool first = false;
    for (const Section& s : all_) {
      if (!Alloc(s) || s.h.sh_type != type || !Within(s.h.sh_addr, s.h.sh_size, addr, size)) continue;
      sum += s.h.sh_size;
      first = first || s.h.sh_addr == addr;
    }
    return (size == 0 || first) && sum == size;
  }
  const std::vector<Section>& all() const { return all_; }

 private:
  std::vector<Section> all_;
};

// A dynamic table and its section: named exactly when the section is there, at its address.
bool Named(const Sections& s, uint32_t type, bool has, uint64_t addr, const Section** out = nullptr) {
  const size_t count = s.Count(type);
  if (!has) return count == 0;
  const Section* sec = s.At(type, addr);
  if (out) *out = sec;
  return sec != nullptr && count == 1;
}

bool PlacedInSegments(const Image& img, const Sections& s) {
  for (const Section& sec : s.all()) {
    if (!Alloc(sec) || sec.h.sh_size == 0) continue;
    if (sec.h.sh_type == SHT_NOBITS) {
      if (!(sec.h.sh_flags & SHF_TLS) && !img.InMemory(sec.h.sh_addr, sec.h.sh_size, 0)) return false;
      continue;
    }
    uint64_t off = 0;
    if (!img.FileOffset(sec.h.sh_addr, sec.h.sh_size, &off) || off != sec.h.sh_offset) return false;
  }
  return true;
}

bool ArrayAgrees(const Sections& s, uint32_t type, const Dynamic& d, int tag, int sizeTag) {
  const Section* sec = nullptr;
  if (!Named(s, type, d.has[tag], d.tag[tag], &sec)) return false;
  return !sec || sec->h.sh_size == d.tag[sizeTag];
}

// The initialiser and finaliser functions are the starts of their sections. (A module linked with
// its own -init or -fini function is refused: nothing in the file says where that one begins.)
bool CodeEntryAgrees(const Sections& s, std::string_view name, const Dynamic& d, int tag) {
  const Section* sec = s.Named(name);
  if (!d.has[tag]) return sec == nullptr;
  return sec != nullptr && sec->h.sh_addr == d.tag[tag];
}

}  // namespace

bool SectionsAgree(const Image& img, const Elf64_Ehdr& eh, const Elf64_Phdr& dynamic, const Dynamic& d) {
  if (eh.e_shnum == 0) return true;
  // The headers lie in the file (checked before); their names when the name table is sound.
  std::vector<Section> all(eh.e_shnum);
  for (uint64_t i = 0; i < eh.e_shnum; ++i)
    if (!img.Read(eh.e_shoff + i * sizeof(Elf64_Shdr), &all[i].h)) return false;
  if (eh.e_shstrndx == SHN_UNDEF) return false;
  const Elf64_Shdr& names = all[eh.e_shstrndx].h;
  if (names.sh_type != SHT_STRTAB || names.sh_size == 0 || img.At(names.sh_offset)[names.sh_size - 1] != 0) return false;
  for (Section& s : all) {
    if (s.h.sh_name >= names.sh_size) return false;
    s.name = reinterpret_cast<const char*>(img.At(names.sh_offset + s.h.sh_name));
  }
  const Sections s(std::move(all));
  if (!PlacedInSegments(img, s)) return false;

  const Section* dyn = nullptr;
  if (!Named(s, SHT_DYNAMIC, true, dynamic.p_vaddr, &dyn) || dyn->h.sh_size != dynamic.p_filesz) return false;
  // Other string tables may be allocated as well; the one named must be there and match.
  const Section* str = s.At(SHT_STRTAB, d.tag[DT_STRTAB]);
  if (!str || str->h.sh_size != d.tag[DT_STRSZ]) return false;

  const Section* sym = nullptr;
  if (!Named(s, SHT_DYNSYM, d.has[DT_SYMTAB], d.tag[DT_SYMTAB], &sym) || !sym ||
      sym->h.sh_entsize != sizeof(Elf64_Sym) || sym->h.sh_size % sizeof(Elf64_Sym) != 0)
    return false;
  const uint64_t symbols = sym->h.sh_size / sizeof(Elf64_Sym);
  if (!Named(s, SHT_GNU_HASH, d.hasGnuHash, d.gnuHash) || !Named(s, SHT_HASH, d.has[DT_HASH], d.tag[DT_HASH])) return false;
  const Section* ver = nullptr;
  if (!Named(s, SHT_GNU_versym, d.hasVersym, d.versym, &ver) || (ver && ver->h.sh_size != symbols * 2)) return false;
  const Section* need = nullptr;
  if (!Named(s, SHT_GNU_verneed, d.hasVerneed, d.verneed, &need) || (need && need->h.sh_info != d.verneedNum)) return false;
  const Section* def = nullptr;
  if (!Named(s, SHT_GNU_verdef, d.hasVerdef, d.verdef, &def) || (def && def->h.sh_info != d.verdefNum)) return false;

  // Relocations: the two ranges are filled by relocation sections, and no such section is left out.
  if (d.has[DT_RELA] && !s.Fill(SHT_RELA, d.tag[DT_RELA], d.tag[DT_RELASZ])) return false;
  if (d.has[DT_JMPREL] && !s.Fill(SHT_RELA, d.tag[DT_JMPREL], d.tag[DT_PLTRELSZ])) return false;
  for (const Section& sec : s.all()) {
    if (!Alloc(sec) || sec.h.sh_type != SHT_RELA || sec.h.sh_size == 0) continue;
    const bool inRela = d.has[DT_RELA] && Within(sec.h.sh_addr, sec.h.sh_size, d.tag[DT_RELA], d.tag[DT_RELASZ]);
    const bool inPlt = d.has[DT_JMPREL] && Within(sec.h.sh_addr, sec.h.sh_size, d.tag[DT_JMPREL], d.tag[DT_PLTRELSZ]);
    if (!inRela && !inPlt) return false;
  }
  if (d.has[DT_RELR] && !s.Fill(SHT_RELR, d.tag[DT_RELR], d.tag[DT_RELRSZ])) return false;
  if (!d.has[DT_RELR] && s.Count(SHT_RELR) != 0) return false;

  if (!ArrayAgrees(s, SHT_INIT_ARRAY, d, DT_INIT_ARRAY, DT_INIT_ARRAYSZ) ||
      !ArrayAgrees(s, SHT_FINI_ARRAY, d, DT_FINI_ARRAY, DT_FINI_ARRAYSZ) ||
      !ArrayAgrees(s, SHT_PREINIT_ARRAY, d, DT_PREINIT_ARRAY, DT_PREINIT_ARRAYSZ))
    return false;
  if (!CodeEntryAgrees(s, ".init", d, DT_INIT) || !CodeEntryAgrees(s, ".fini", d, DT_FINI)) return false;
  if (d.has[DT_PLTGOT]) {
    const Section* got = s.Named(".got.plt");
    if (!got) got = s.Named(".got");
    if (!got || got->h.sh_addr != d.tag[DT_PLTGOT]) return false;
  }
  return true;
}

}  // namespace velq::plat::elfcheck
