// The code-load check, part two: the tables the dynamic section names. Each must lie in the
// file-backed part of a loadable segment, and they must agree: the symbol count that the hash
// tables give covers every symbol a relocation, a version entry or a hash chain names; names lie
// in the string table; relocations write into writable memory; what the dynamic linker calls
// (initialisers, indirect-function resolvers) lies in code.
#include <algorithm>

#include "platform/kernel/internal/elf_image.h"

namespace velq::plat::elfcheck {

namespace {

constexpr uint64_t kMaxSymbols = 1u << 20;
constexpr uint64_t kMaxVersions = 4096;

struct Tables {
  const Image& img;
  const Dynamic& dyn;
  const Elf64_Phdr* tls;
  uint64_t strOff = 0, strSize = 0;
  uint64_t symOff = 0, symCount = 0;
  uint64_t maxVersion = 1;  // 0 local and 1 global are always there
};

// A table of `len` bytes at `vaddr` inside the file: its file offset.
bool Table(const Image& img, uint64_t vaddr, uint64_t len, uint64_t* off) { return img.FileOffset(vaddr, len, off); }

bool StringOk(const Tables& t, uint64_t offset) { return offset < t.strSize; }  // the table ends with NUL

bool StringTableOk(Tables& t) {
  const Dynamic& d = t.dyn;
  if (!d.has[DT_STRTAB]) return d.strings.empty() && !d.has[DT_SYMTAB];
  if (!d.has[DT_STRSZ] || d.tag[DT_STRSZ] == 0 || !Table(t.img, d.tag[DT_STRTAB], d.tag[DT_STRSZ], &t.strOff))
    return false;
  t.strSize = d.tag[DT_STRSZ];
  if (t.img.At(t.strOff)[t.strSize - 1] != 0) return false;
  return std::all_of(d.strings.begin(), d.strings.end(), [&](uint64_t s) { return StringOk(t, s); });
}

// The SysV hash table: nbucket, nchain, buckets, chains; every index below nchain and no chain
// that runs in a circle. Its nchain is the symbol count.
bool SysvHashOk(const Tables& t, uint64_t* count) {
  uint64_t off = 0;
  uint32_t head[2];
  if (!Table(t.img, t.dyn.tag[DT_HASH], sizeof head, &off) || !t.img.Read(off, &head)) return false;
  const uint64_t nbucket = head[0], nchain = head[1];
  if (nbucket == 0 || nchain == 0 || nchain > kMaxSymbols) return false;
  if (!Table(t.img, t.dyn.tag[DT_HASH], (2 + nbucket + nchain) * 4, &off)) return false;
  const uint8_t* words = t.img.At(off) + 8;
  auto word = [&](uint64_t i) {
    uint32_t v;
    std::memcpy(&v, words + i * 4, 4);
    return uint64_t{v};
  };
  for (uint64_t i = 0; i < nbucket + nchain; ++i)
    if (word(i) >= nchain) return false;
  // Each symbol is on one chain: more steps than symbols means chains that meet or circle.
  uint64_t steps = 0;
  for (uint64_t b = 0; b < nbucket; ++b)
    for (uint64_t s = word(b); s != 0; s = word(nbucket + s))
      if (++steps > nchain) return false;
  *count = nchain;
  return true;
}

// The GNU hash table: header, Bloom words, buckets, and chains that each end with a word whose
// low bit is set. The highest chain index reached gives the symbol count.
bool GnuHashOk(const Tables& t, uint64_t* count) {
  uint64_t off = 0, room = 0;
  uint32_t head[4];
  if (!t.img.FileOffset(t.dyn.gnuHash, sizeof head, &off, &room) || !t.img.Read(off, &head)) return false;
  const uint64_t nbucket = head[0], symoffset = head[1], bloom = head[2], shift = head[3];
  if (nbucket == 0 || nbucket > kMaxSymbols || symoffset > kMaxSymbols || bloom == 0 || (bloom & (bloom - 1)) != 0 ||
      bloom > kMaxSymbols || shift >= 64)
    return false;
  const uint64_t fixed = 16 + bloom * 8 + nbucket * 4;
  if (fixed > room) return false;
  const uint8_t* buckets = t.img.At(off) + 16 + bloom * 8;
  const uint64_t chainWords = (room - fixed) / 4;
  const uint8_t* chains = buckets + nbucket * 4;
  uint64_t highest = symoffset;  // one past the last symbol
  uint64_t steps = 0;            // the chains of a sound table do not overlap
  for (uint64_t b = 0; b < nbucket; ++b) {
    uint32_t first;
    std::memcpy(&first, buckets + b * 4, 4);
    if (first == 0) continue;
    if (first < symoffset) return false;
    for (uint64_t i = first;; ++i) {
      if (i - symoffset >= chainWords || i >= kMaxSymbols || ++steps > chainWords) return false;
      uint32_t h;
      std::memcpy(&h, chains + (i - symoffset) * 4, 4);
      if (h & 1) {
        highest = std::max(highest, i + 1);
        break;
      }
    }
  }
  *count = highest;
  return true;
}

// One past the highest symbol index that a relocation table names (its own bounds checked).
bool MaxSymbolOf(const Image& img, uint64_t vaddr, uint64_t size, uint64_t* named) {
  if (size % sizeof(Elf64_Rela) != 0) return false;
  uint64_t off = 0;
  if (!img.FileOffset(vaddr, size, &off)) return false;
  for (uint64_t i = 0; i < size / sizeof(Elf64_Rela); ++i) {
    Elf64_Rela r;
    std::memcpy(&r, img.At(off + i * sizeof r), sizeof r);
    *named = std::max<uint64_t>(*named, ELF64_R_SYM(r.r_info) + 1);
  }
  return *named <= kMaxSymbols;
}

bool RelocSymbols(const Tables& t, uint64_t* named) {
  const Dynamic& d = t.dyn;
  if (d.has[DT_RELA] && d.has[DT_RELASZ] && !MaxSymbolOf(t.img, d.tag[DT_RELA], d.tag[DT_RELASZ], named)) return false;
  if (d.has[DT_JMPREL] && d.has[DT_PLTRELSZ] && !MaxSymbolOf(t.img, d.tag[DT_JMPREL], d.tag[DT_PLTRELSZ], named))
    return false;
  return true;
}

bool SymbolsOk(Tables& t) {
  const Dynamic& d = t.dyn;
  // A shared object is found by its symbols: the dynamic linker reads these without asking.
  if (!d.has[DT_SYMTAB] || !d.has[DT_STRTAB] || !d.has[DT_SYMENT] || d.tag[DT_SYMENT] != sizeof(Elf64_Sym)) return false;
  if (!d.has[DT_HASH] && !d.hasGnuHash) return false;  // no way to know the count
  uint64_t sysv = 0, gnu = 0;
  if (d.has[DT_HASH] && !SysvHashOk(t, &sysv)) return false;
  if (d.hasGnuHash && !GnuHashOk(t, &gnu)) return false;
  if (d.has[DT_HASH] && d.hasGnuHash && gnu > sysv) return false;  // the two disagree
  // An empty GNU hash table cannot say how many unhashed symbols come before its first one; the
  // symbols the relocations name must be there as well.
  uint64_t named = 0;
  if (!RelocSymbols(t, &named)) return false;
  t.symCount = std::max<uint64_t>({sysv, gnu, named, 1});
  if (d.has[DT_HASH] && t.symCount > sysv) return false;  // the SysV table counts them all
  if (!Table(t.img, d.tag[DT_SYMTAB], t.symCount * sizeof(Elf64_Sym), &t.symOff)) return false;
  for (uint64_t i = 1; i < t.symCount; ++i) {
    Elf64_Sym s;
    if (!t.img.Read(t.symOff + i * sizeof s, &s) || !StringOk(t, s.st_name)) return false;
    if (s.st_shndx == SHN_UNDEF || s.st_shndx == SHN_ABS) continue;
    switch (ELF64_ST_TYPE(s.st_info)) {
      case STT_FUNC:
      case STT_GNU_IFUNC:  // called by the dynamic linker itself
        if (!t.img.InCode(s.st_value, 1)) return false;
        break;
      case STT_TLS:
        if (!t.tls || !Within(s.st_value, s.st_size, 0, t.tls->p_memsz)) return false;
        break;
      case STT_OBJECT:
      case STT_COMMON:
        if (!t.img.InMemory(s.st_value, s.st_size, 0)) return false;
        break;
      default:  // section and marker symbols may point one past a segment
        if (!t.img.InMemory(s.st_value, 0, 0)) return false;
        break;
    }
  }
  return true;
}

// A chain of version records: each at the previous one plus its "next" offset, the last with 0.
// `count` is what the dynamic section says; the chain must have exactly that many.
template <typename Rec, typename Each>
bool VersionChainOk(const Tables& t, uint64_t vaddr, uint64_t count, Each each) {
  if (count == 0 || count > kMaxVersions) return false;
  uint64_t off = 0, room = 0;
  if (!t.img.FileOffset(vaddr, sizeof(Rec), &off, &room)) return false;
  uint64_t pos = 0;
  for (uint64_t n = 1;; ++n) {
    Rec r;
    if (pos > room || room - pos < sizeof r || !t.img.Read(off + pos, &r)) return false;
    if (!each(r, off + pos, room - pos)) return false;
    if (r.next() == 0) return n == count;
    if (n == count) return false;
    pos += r.next();
  }
}

struct Verneed : Elf64_Verneed {
  uint64_t next() const { return vn_next; }
};
struct Verdef : Elf64_Verdef {
  uint64_t next() const { return vd_next; }
};

bool VersionsOk(Tables& t) {
  const Dynamic& d = t.dyn;
  if (d.hasVerneed) {
    bool ok = VersionChainOk<Verneed>(t, d.verneed, d.verneedNum, [&](const Verneed& r, uint64_t at, uint64_t room) {
      if (r.vn_version != VER_NEED_CURRENT || !StringOk(t, r.vn_file) || r.vn_cnt == 0) return false;
      uint64_t pos = r.vn_aux;
      for (uint64_t k = 0; k < r.vn_cnt; ++k) {
        Elf64_Vernaux a;
        if (pos > room || room - pos < sizeof a || !t.img.Read(at + pos, &a) || !StringOk(t, a.vna_name)) return false;
        t.maxVersion = std::max<uint64_t>(t.maxVersion, a.vna_other & 0x7fff);
        if ((a.vna_next == 0) != (k + 1 == r.vn_cnt)) return false;
        pos += a.vna_next;
      }
      return true;
    });
    if (!ok) return false;
  }
  if (d.hasVerdef) {
    bool ok = VersionChainOk<Verdef>(t, d.verdef, d.verdefNum, [&](const Verdef& r, uint64_t at, uint64_t room) {
      if (r.vd_version != VER_DEF_CURRENT || r.vd_cnt == 0) return false;
      t.maxVersion = std::max<uint64_t>(t.maxVersion, r.vd_ndx & 0x7fff);
      uint64_t pos = r.vd_aux;
      for (uint64_t k = 0; k < r.vd_cnt; ++k) {
        Elf64_Verdaux a;
        if (pos > room || room - pos < sizeof a || !t.img.Read(at + pos, &a) || !StringOk(t, a.vda_name)) return false;
        if ((a.vda_next == 0) != (k + 1 == r.vd_cnt)) return false;
        pos += a.vda_next;
      }
      return true;
    });
    if (!ok) return false;
  }
  if ((d.hasVerneed || d.hasVerdef) && !d.hasVersym) return false;  // versions without their index
  if (d.hasVersym) {  // one entry per symbol, each naming a version the chains above define
    uint64_t off = 0;
    if (!Table(t.img, d.versym, t.symCount * 2, &off)) return false;
    for (uint64_t i = 0; i < t.symCount; ++i) {
      Elf64_Half v;
      std::memcpy(&v, t.img.At(off + i * 2), 2);
      if ((v & 0x7fff) > t.maxVersion) return false;
    }
  }
  return true;
}

// Where a relocation may write: writable memory, or any segment when the module asks for text
// relocations.
bool TargetOk(const Tables& t, uint64_t vaddr, uint64_t len) {
  return t.img.InMemory(vaddr, len, t.dyn.textrel ? 0 : PF_W);
}

// Initialiser slots get their values from RELATIVE relocations; remembered to check them.
struct Relocated {
  uint64_t slot;
  uint64_t value;
  bool known;  // false: the value comes from another module's symbol
};

bool RelaOk(const Tables& t, uint64_t vaddr, uint64_t size, std::vector<Relocated>* relative) {
  if (size == 0) return true;
  if (size % sizeof(Elf64_Rela) != 0) return false;
  uint64_t off = 0;
  if (!Table(t.img, vaddr, size, &off)) return false;
  for (uint64_t i = 0; i < size / sizeof(Elf64_Rela); ++i) {
    Elf64_Rela r;
    std::memcpy(&r, t.img.At(off + i * sizeof r), sizeof r);
    const uint64_t sym = ELF64_R_SYM(r.r_info);
    const uint32_t type = ELF64_R_TYPE(r.r_info);
    if (sym >= t.symCount) return false;
    uint64_t len = 8;
    switch (type) {
      case R_X86_64_NONE: continue;
      case R_X86_64_RELATIVE: relative->push_back({r.r_offset, static_cast<uint64_t>(r.r_addend), true}); break;
      case R_X86_64_IRELATIVE:  // the addend is a resolver the dynamic linker calls
        if (!t.img.InCode(static_cast<uint64_t>(r.r_addend), 1)) return false;
        break;
      case R_X86_64_64: {
        Elf64_Sym s{};
        if (sym != 0) std::memcpy(&s, t.img.At(t.symOff + sym * sizeof s), sizeof s);
        const bool own = sym == 0 || (s.st_shndx != SHN_UNDEF && s.st_shndx != SHN_ABS);
        relative->push_back({r.r_offset, s.st_value + static_cast<uint64_t>(r.r_addend), own});
        break;
      }
      case R_X86_64_GLOB_DAT:
      case R_X86_64_JUMP_SLOT:
        if (sym == 0) return false;
        break;
      case R_X86_64_DTPMOD64:
      case R_X86_64_DTPOFF64:
      case R_X86_64_TPOFF64:
        if (sym == 0 && !t.tls) return false;
        break;
      case R_X86_64_TLSDESC:
        if (sym == 0 && !t.tls) return false;
        len = 16;
        break;
      case R_X86_64_PC32:
      case R_X86_64_32:
      case R_X86_64_32S: len = 4; break;
      default: return false;  // COPY and the rest belong in no module of ours
    }
    if (!TargetOk(t, r.r_offset, len)) return false;
  }
  return true;
}

bool RelrOk(const Tables& t) {
  const Dynamic& d = t.dyn;
  if (!d.has[DT_RELR]) return !d.has[DT_RELRSZ];
  const uint64_t size = d.tag[DT_RELRSZ];
  if (!d.has[DT_RELRENT] || d.tag[DT_RELRENT] != 8 || size % 8 != 0) return false;
  uint64_t off = 0;
  if (!Table(t.img, d.tag[DT_RELR], size, &off)) return false;
  uint64_t where = 0;
  bool started = false;
  for (uint64_t i = 0; i < size / 8; ++i) {
    uint64_t e;
    std::memcpy(&e, t.img.At(off + i * 8), 8);
    if ((e & 1) == 0) {
      if (!TargetOk(t, e, 8)) return false;
      where = e + 8;
      started = true;
      continue;
    }
    if (!started) return false;
    for (uint64_t bit = 1; bit < 64; ++bit)
      if (((e >> bit) & 1) && !TargetOk(t, where + (bit - 1) * 8, 8)) return false;
    where += 63 * 8;
  }
  return true;
}

bool RelocationsOk(const Tables& t, std::vector<Relocated>* relative) {
  const Dynamic& d = t.dyn;
  if (d.has[DT_REL] || d.has[DT_RELSZ]) return false;  // this machine uses RELA only
  if (d.has[DT_RELA] != d.has[DT_RELASZ] || d.has[DT_RELA] != d.has[DT_RELAENT] ||
      (d.has[DT_RELAENT] && d.tag[DT_RELAENT] != sizeof(Elf64_Rela)))
    return false;
  if (d.has[DT_RELA] && !RelaOk(t, d.tag[DT_RELA], d.tag[DT_RELASZ], relative)) return false;
  // The first RELACOUNT relocations are applied as RELATIVE ones without looking at their type.
  if (d.hasRelaCount) {
    const uint64_t n = d.has[DT_RELA] ? d.tag[DT_RELASZ] / sizeof(Elf64_Rela) : 0;
    uint64_t off = 0;
    if (d.relaCount > n || (n && !t.img.FileOffset(d.tag[DT_RELA], d.tag[DT_RELASZ], &off))) return false;
    for (uint64_t i = 0; i < d.relaCount; ++i) {
      Elf64_Rela r;
      std::memcpy(&r, t.img.At(off + i * sizeof r), sizeof r);
      if (ELF64_R_TYPE(r.r_info) != R_X86_64_RELATIVE) return false;
    }
  }
  if (d.has[DT_JMPREL] != d.has[DT_PLTRELSZ]) return false;
  if (d.has[DT_JMPREL]) {
    if (!d.has[DT_PLTREL] || d.tag[DT_PLTREL] != DT_RELA || !d.has[DT_PLTGOT]) return false;
    if (!RelaOk(t, d.tag[DT_JMPREL], d.tag[DT_PLTRELSZ], relative)) return false;
  }
  if (d.has[DT_PLTGOT] && !t.img.InMemory(d.tag[DT_PLTGOT], 24, PF_W)) return false;
  return RelrOk(t);
}

// An initialiser or finaliser array: in writable memory, and every slot, after its relocation,
// pointing into code. A slot that no RELATIVE relocation fills keeps the value in the file.
bool ArrayOk(const Tables& t, int tag, int sizeTag, const std::vector<Relocated>& relative) {
  const Dynamic& d = t.dyn;
  if (d.has[tag] != d.has[sizeTag]) return false;
  if (!d.has[tag]) return true;
  const uint64_t vaddr = d.tag[tag], size = d.tag[sizeTag];
  if (size % 8 != 0 || !t.img.InMemory(vaddr, size, 0)) return false;
  if (size == 0) return true;
  uint64_t off = 0;
  if (!Table(t.img, vaddr, size, &off)) return false;
  for (uint64_t i = 0; i < size / 8; ++i) {
    const uint64_t slot = vaddr + i * 8;
    uint64_t value;
    std::memcpy(&value, t.img.At(off + i * 8), 8);
    bool known = true;
    for (const Relocated& r : relative)
      if (r.slot == slot) {
        value = r.value;
        known = r.known;
      }
    if (known && !t.img.InCode(value, 1)) return false;
  }
  return true;
}

}  // namespace

bool CheckDynamicTables(const Image& img, const Dynamic& dyn, const Elf64_Phdr* tls) {
  Tables t{img, dyn, tls};
  if (!StringTableOk(t) || !SymbolsOk(t) || !VersionsOk(t)) return false;
  std::vector<Relocated> relative;
  if (!RelocationsOk(t, &relative)) return false;
  if (dyn.has[DT_INIT] && !img.InCode(dyn.tag[DT_INIT], 1)) return false;
  if (dyn.has[DT_FINI] && !img.InCode(dyn.tag[DT_FINI], 1)) return false;
  return ArrayOk(t, DT_INIT_ARRAY, DT_INIT_ARRAYSZ, relative) && ArrayOk(t, DT_FINI_ARRAY, DT_FINI_ARRAYSZ, relative) &&
         ArrayOk(t, DT_PREINIT_ARRAY, DT_PREINIT_ARRAYSZ, relative);
}

}  // namespace velq::plat::elfcheck
