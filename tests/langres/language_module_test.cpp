// A language library as a module, built into one test program per family with the library's
// path in VELQ_LANGRES_LIBRARY: a library without imports whose only export is its entry, whose
// resources (the PostScript resources 6 and 20, the paper and paper-source names) are found
// through a code load, a data load and the engine's module load alike, all in US English, and
// whose truncated or damaged copies have no resources at all. Both families carry the same template ids.
#include <elf.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "platform/base/errors.h"
#include "platform/engine/engine.h"
#include "platform/kernel/module.h"
#include "platform/resource/resource.h"
#include "tests/langres/velq2t1_template_table.h"
#include "tests/support/scratch_dir.h"

namespace {

#ifndef VELQ_LANGRES_LIBRARY
#error "VELQ_LANGRES_LIBRARY names the library under test"
#endif
const std::string kLibrary = VELQ_LANGRES_LIBRARY;

std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }
LPCWSTR W(const std::u16string& s) { return reinterpret_cast<LPCWSTR>(s.c_str()); }

// The DT_NEEDED entries of an ELF shared object, read from its dynamic segment.
std::vector<std::string> NeededLibraries(const std::string& bytes, bool* ok) {
  *ok = false;
  std::vector<std::string> needed;
  if (bytes.size() < sizeof(Elf64_Ehdr) || std::memcmp(bytes.data(), ELFMAG, SELFMAG) != 0) return needed;
  Elf64_Ehdr eh;
  std::memcpy(&eh, bytes.data(), sizeof eh);
  if (eh.e_ident[EI_CLASS] != ELFCLASS64 || eh.e_phentsize != sizeof(Elf64_Phdr)) return needed;
  if (eh.e_phoff + static_cast<uint64_t>(eh.e_phnum) * sizeof(Elf64_Phdr) > bytes.size()) return needed;
  std::vector<Elf64_Phdr> ph(eh.e_phnum);
  std::memcpy(ph.data(), bytes.data() + eh.e_phoff, ph.size() * sizeof(Elf64_Phdr));
  // File offset of a virtual address, through the loadable segments.
  auto offsetOf = [&](uint64_t vaddr) -> uint64_t {
    for (const auto& p : ph)
      if (p.p_type == PT_LOAD && vaddr >= p.p_vaddr && vaddr < p.p_vaddr + p.p_filesz)
        return vaddr - p.p_vaddr + p.p_offset;
    return UINT64_MAX;
  };
  for (const auto& p : ph) {
    if (p.p_type != PT_DYNAMIC) continue;
    if (p.p_offset + p.p_filesz > bytes.size()) return needed;
    std::vector<Elf64_Dyn> dyn(p.p_filesz / sizeof(Elf64_Dyn));
    std::memcpy(dyn.data(), bytes.data() + p.p_offset, dyn.size() * sizeof(Elf64_Dyn));
    uint64_t strtab = UINT64_MAX;
    for (const auto& d : dyn)
      if (d.d_tag == DT_STRTAB) strtab = offsetOf(d.d_un.d_ptr);
    for (const auto& d : dyn) {
      if (d.d_tag == DT_NULL) break;
      if (d.d_tag != DT_NEEDED) continue;
      if (strtab == UINT64_MAX || strtab + d.d_un.d_val >= bytes.size()) return needed;
      needed.emplace_back(bytes.c_str() + strtab + d.d_un.d_val);
    }
    *ok = true;
  }
  return needed;
}

// The symbols of the dynamic symbol table, from the section headers: those the module defines
// and those it needs from elsewhere.
struct DynamicSymbols {
  bool ok = false;
  std::vector<std::string> defined, undefined;
};

DynamicSymbols ReadDynamicSymbols(const std::string& bytes) {
  DynamicSymbols out;
  if (bytes.size() < sizeof(Elf64_Ehdr) || std::memcmp(bytes.data(), ELFMAG, SELFMAG) != 0) return out;
  Elf64_Ehdr eh;
  std::memcpy(&eh, bytes.data(), sizeof eh);
  if (eh.e_shentsize != sizeof(Elf64_Shdr) ||
      eh.e_shoff + static_cast<uint64_t>(eh.e_shnum) * sizeof(Elf64_Shdr) > bytes.size())
    return out;
  std::vector<Elf64_Shdr> sh(eh.e_shnum);
  std::memcpy(sh.data(), bytes.data() + eh.e_shoff, sh.size() * sizeof(Elf64_Shdr));
  for (const auto& s : sh) {
    if (s.sh_type != SHT_DYNSYM || s.sh_link >= sh.size() || s.sh_entsize != sizeof(Elf64_Sym)) continue;
    const Elf64_Shdr& str = sh[s.sh_link];
    if (s.sh_offset + s.sh_size > bytes.size() || str.sh_offset + str.sh_size > bytes.size()) return out;
    for (uint64_t at = s.sh_offset + sizeof(Elf64_Sym); at + sizeof(Elf64_Sym) <= s.sh_offset + s.sh_size;
         at += sizeof(Elf64_Sym)) {
      Elf64_Sym sym;
      std::memcpy(&sym, bytes.data() + at, sizeof sym);
      if (sym.st_name >= str.sh_size) return out;
      std::string name(bytes.c_str() + str.sh_offset + sym.st_name);
      if (name.empty() || ELF64_ST_TYPE(sym.st_info) == STT_SECTION) continue;
      (sym.st_shndx == SHN_UNDEF ? out.undefined : out.defined).push_back(name);
    }
    out.ok = true;
  }
  return out;
}

TEST(LanguageModule, ExportsOnlyItsEntryAndNeedsNoSymbol) {
  DynamicSymbols symbols = ReadDynamicSymbols(velq::test::ReadFileBytes(kLibrary));
  ASSERT_TRUE(symbols.ok) << "no dynamic symbol table";
  EXPECT_EQ(symbols.defined, std::vector<std::string>{"DllInitialize"});
  EXPECT_EQ(symbols.undefined, std::vector<std::string>{});
}

TEST(LanguageModule, HasNoImports) {
  std::string bytes = velq::test::ReadFileBytes(kLibrary);
  ASSERT_FALSE(bytes.empty()) << kLibrary;
  bool ok = false;
  std::vector<std::string> needed = NeededLibraries(bytes, &ok);
  ASSERT_TRUE(ok) << "no dynamic segment";
  EXPECT_TRUE(needed.empty()) << "needs " << needed.front();
}

// A PostScript resource through the engine's lookup, after checking its framing (WORD n, n bytes,
// NUL, size n + 3).
std::string PsResource(HANDLE module, int id) {
  ULONG size = 0;
  const auto* p = static_cast<const uint8_t*>(EngFindResource(module, id, 259, &size));
  if (!p) return "<missing>";
  size_t n = static_cast<size_t>(p[0] | (p[1] << 8));
  if (size != n + 3 || p[size - 1] != 0) return "<bad framing>";
  return std::string(reinterpret_cast<const char*>(p + 2), n);
}

std::string String(HMODULE module, UINT id) {
  WCHAR buffer[128] = {};
  int n = LoadStringW(module, id, buffer, 128);
  return std::string(buffer, buffer + n);  // the texts are ASCII
}

void ExpectResources(HMODULE module, const char* how) {
  EXPECT_NE(PsResource(module, 6).find("/ErrHandler {"), std::string::npos) << how;
  EXPECT_NE(PsResource(module, 20).find("QVZ_PS_97 begin"), std::string::npos) << how;
  // The resources are US English, not language-neutral: a German lookup finds nothing.
  for (int id : {6, 20}) {
    EXPECT_NE(FindResourceExW(module, MAKEINTRESOURCEW(259), MAKEINTRESOURCEW(id),
                              MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US)),
              nullptr)
        << how << " " << id;
    EXPECT_EQ(FindResourceExW(module, MAKEINTRESOURCEW(259), MAKEINTRESOURCEW(id), MAKELANGID(0x07, 0x01)), nullptr)
        << how << " " << id;
  }
  struct Case {
    UINT id;
    const char* text;
  } cases[] = {
      {7070, "Letter"}, {7076, "A4"}, {7082, "Japanese Post Card"}, {7083, "Custom Paper Size"},
      {7084, "Booklet Invoice on Letter"}, {7103, "Pamphlet B4 on B4"}, {7154, "Auto Select"},
      {7156, "Bypass Tray(manual)"}, {7162, "Large Capacity Tray"},
  };
  for (const Case& c : cases) EXPECT_EQ(String(module, c.id), c.text) << how << " " << c.id;
  for (UINT id = 7070; id <= 7103; ++id) EXPECT_FALSE(String(module, id).empty()) << how << " " << id;
  for (UINT id = 7154; id <= 7162; ++id) EXPECT_FALSE(String(module, id).empty()) << how << " " << id;
}

TEST(LanguageModule, CodeLoadRunsOnlyTheEntryAndFindsTheResources) {
  std::u16string path = Wide(kLibrary);
  HMODULE module = LoadLibraryW(W(path));
  ASSERT_NE(module, nullptr) << GetLastError();
  EXPECT_GE(reinterpret_cast<uintptr_t>(module), 32u);
  FARPROC entry = GetProcAddress(module, "DllInitialize");
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(GetProcAddress(module, reinterpret_cast<LPCSTR>(static_cast<uintptr_t>(1))), entry) << "ordinal 1";
  auto init = reinterpret_cast<PDLL_ENTRY>(reinterpret_cast<void (*)()>(entry));
  for (DWORD reason : {DLL_PROCESS_ATTACH, DLL_THREAD_ATTACH, DLL_THREAD_DETACH, DLL_PROCESS_DETACH}) {
    EXPECT_EQ(init(reinterpret_cast<HINSTANCE>(module), reason, nullptr), TRUE) << reason;
  }
  ExpectResources(module, "code load");
  EXPECT_TRUE(FreeLibrary(module));
}

TEST(LanguageModule, DataLoadAndEngineLoadFindTheSameResources) {
  std::u16string path = Wide(kLibrary);
  HMODULE data = LoadLibraryExW(W(path), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(data, nullptr) << GetLastError();
  ExpectResources(data, "data load");
  EXPECT_EQ(GetProcAddress(data, "DllInitialize"), nullptr) << "a data load runs no code";

  HANDLE engine = EngLoadModule(const_cast<LPWSTR>(W(path)));
  ASSERT_NE(engine, nullptr);
  ExpectResources(static_cast<HMODULE>(engine), "engine load");

  // The same bytes through both.
  ULONG a = 0, b = 0;
  const void* pa = EngFindResource(data, 6, 259, &a);
  const void* pb = EngFindResource(engine, 6, 259, &b);
  ASSERT_TRUE(pa && pb);
  ASSERT_EQ(a, b);
  EXPECT_EQ(std::memcmp(pa, pb, a), 0);
  EngFreeModule(engine);
  EXPECT_TRUE(FreeLibrary(data));
}

// Every resource carries language 1033: found for US English, and neither for British English
// nor for German, which would find a language-neutral resource or one of the primary language.
TEST(LanguageModule, EveryResourceIsUsEnglish) {
  std::u16string path = Wide(kLibrary);
  HMODULE data = LoadLibraryExW(W(path), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(data, nullptr) << GetLastError();
  struct Res {
    LPCWSTR type;
    int id;
  };
  std::vector<Res> resources = {{MAKEINTRESOURCEW(259), 6}, {MAKEINTRESOURCEW(259), 20}, {RT_VERSION, 1}};
  for (const auto& t : velq::langres::test::kTemplates) resources.push_back({RT_DIALOG, t.id});
  // The string blocks: block n holds the ids 16 (n - 1) to 16 n - 1.
  for (UINT id = 0; id <= 0xFFFF; ++id) {
    LPCWSTR text = nullptr;
    if (LoadStringW(data, id, reinterpret_cast<LPWSTR>(&text), 0) == 0) continue;
    int block = static_cast<int>(id / 16 + 1);
    if (resources.back().type != RT_STRING || resources.back().id != block) resources.push_back({RT_STRING, block});
  }
  size_t blocks = 0;
  for (const Res& r : resources) {
    blocks += r.type == RT_STRING;
    EXPECT_NE(FindResourceExW(data, r.type, MAKEINTRESOURCEW(r.id), MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US)),
              nullptr)
        << "type " << reinterpret_cast<uintptr_t>(r.type) << " id " << r.id << " error " << GetLastError();
    EXPECT_EQ(FindResourceExW(data, r.type, MAKEINTRESOURCEW(r.id), MAKELANGID(LANG_ENGLISH, 0x02)), nullptr)
        << "type " << reinterpret_cast<uintptr_t>(r.type) << " id " << r.id;
    EXPECT_EQ(FindResourceExW(data, r.type, MAKEINTRESOURCEW(r.id), MAKELANGID(0x07, 0x01)), nullptr)
        << "type " << reinterpret_cast<uintptr_t>(r.type) << " id " << r.id;
  }
  EXPECT_GT(blocks, 20u);
  EXPECT_TRUE(FreeLibrary(data));
}

// A copy of the library with no usable resources: every lookup fails with the last error set,
// through a data load, the engine's load and the version functions alike, and nothing is read
// past the file's end or outside the resource section.
void ExpectNoResources(const std::string& file) {
  std::u16string path = Wide(file);

  SetLastError(0);
  DWORD handle = 0;
  EXPECT_EQ(GetFileVersionInfoSizeW(W(path), &handle), 0u);
  EXPECT_NE(GetLastError(), 0u);
  std::vector<uint8_t> block(4096, 0xAA);
  SetLastError(0);
  EXPECT_FALSE(GetFileVersionInfoW(W(path), 0, static_cast<DWORD>(block.size()), block.data()));
  EXPECT_NE(GetLastError(), 0u);

  SetLastError(0);
  HMODULE data = LoadLibraryExW(W(path), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  if (!data) {
    EXPECT_NE(GetLastError(), 0u) << "a failed load sets the last error";
  } else {
    SetLastError(0);
    EXPECT_EQ(FindResourceW(data, MAKEINTRESOURCEW(1000), RT_DIALOG), nullptr);
    EXPECT_NE(GetLastError(), 0u);
    SetLastError(0);
    EXPECT_EQ(FindResourceW(data, MAKEINTRESOURCEW(1), RT_VERSION), nullptr);
    EXPECT_NE(GetLastError(), 0u);
    WCHAR buffer[32] = {u'x'};
    EXPECT_EQ(LoadStringW(data, 7002, buffer, 32), 0);
    EXPECT_EQ(buffer[0], 0);
    ULONG size = 77;
    EXPECT_EQ(EngFindResource(data, 6, 259, &size), nullptr);
    EXPECT_EQ(size, 0u);
    EXPECT_TRUE(FreeLibrary(data));
  }
  HANDLE engine = EngLoadModule(const_cast<LPWSTR>(W(path)));
  if (engine) {
    ULONG size = 77;
    EXPECT_EQ(EngFindResource(engine, 20, 259, &size), nullptr);
    EXPECT_EQ(size, 0u);
    EngFreeModule(engine);
  }
}

// A truncated copy of the library (its section headers cut off, or more) has no resources.
TEST(LanguageModule, TruncatedCopyFailsEveryLookupCleanly) {
  std::string bytes = velq::test::ReadFileBytes(kLibrary);
  ASSERT_GT(bytes.size(), 4096u);
  velq::test::ScratchDir dir("langres_truncated");
  for (size_t cut : {size_t{0}, size_t{16}, size_t{64}, size_t{4096}, bytes.size() / 4, bytes.size() / 2,
                     bytes.size() - 512, bytes.size() - 1}) {
    SCOPED_TRACE("first " + std::to_string(cut) + " bytes");
    std::string file = dir / ("copy_" + std::to_string(cut) + ".DLL");
    ASSERT_TRUE(velq::test::WriteFileBytes(file, bytes.substr(0, cut)));
    ExpectNoResources(file);
  }
}

// The file offset and size of the resource section, from the section headers; {0, 0} if absent.
std::pair<uint64_t, uint64_t> ResourceSection(const std::string& bytes) {
  if (bytes.size() < sizeof(Elf64_Ehdr) || std::memcmp(bytes.data(), ELFMAG, SELFMAG) != 0) return {0, 0};
  Elf64_Ehdr eh;
  std::memcpy(&eh, bytes.data(), sizeof eh);
  if (eh.e_shentsize != sizeof(Elf64_Shdr) || eh.e_shstrndx >= eh.e_shnum ||
      eh.e_shoff + static_cast<uint64_t>(eh.e_shnum) * sizeof(Elf64_Shdr) > bytes.size())
    return {0, 0};
  std::vector<Elf64_Shdr> sh(eh.e_shnum);
  std::memcpy(sh.data(), bytes.data() + eh.e_shoff, sh.size() * sizeof(Elf64_Shdr));
  const Elf64_Shdr& names = sh[eh.e_shstrndx];
  for (const auto& s : sh) {
    if (names.sh_offset + s.sh_name + 6 > bytes.size()) continue;
    if (std::strcmp(bytes.c_str() + names.sh_offset + s.sh_name, ".rsrc") != 0) continue;
    if (s.sh_offset + s.sh_size > bytes.size()) return {0, 0};
    return {s.sh_offset, s.sh_size};
  }
  return {0, 0};
}

void Put32(std::string& bytes, uint64_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}
uint32_t Get32(const std::string& bytes, uint64_t at) {
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + i])) << (8 * i);
  return v;
}

// A copy whose resource directory is damaged (header fields, an entry's place or size, the order
// of the entries), or a file that is no library at all, has no resources either.
TEST(LanguageModule, DamagedCopyFailsEveryLookupCleanly) {
  std::string bytes = velq::test::ReadFileBytes(kLibrary);
  auto [rsrc, rsrcSize] = ResourceSection(bytes);
  ASSERT_GT(rsrcSize, 32u + 2 * 20u) << "no resource section";
  // The directory's header: magic, version, header size, blob size, entry count and offset.
  const uint64_t entries = rsrc + Get32(bytes, rsrc + 16);
  ASSERT_LT(entries + 40, rsrc + rsrcSize);
  struct Damage {
    const char* what;
    uint64_t at;
    uint32_t value;
  } damages[] = {
      {"magic", rsrc, 0x12345678u},
      {"blob size past the section", rsrc + 8, static_cast<uint32_t>(rsrcSize + 4096)},
      {"entry count past the names", rsrc + 12, 0x00FFFFFFu},
      {"entries inside the header", rsrc + 16, 4},
      {"first entry's size past the blob", entries + 16, 0xFFFFFF00u},
      {"first entry's offset unaligned", entries + 12, Get32(bytes, entries + 12) + 1},
      {"first entry's name a dangling string", entries + 4, 0x80000000u | 0x7FFFFFF0u},
      {"entries out of order", entries, 0xFFFFu},
  };
  velq::test::ScratchDir dir("langres_damaged");
  int n = 0;
  for (const Damage& d : damages) {
    SCOPED_TRACE(d.what);
    std::string copy = bytes;
    Put32(copy, d.at, d.value);
    std::string file = dir / ("damaged_" + std::to_string(n++) + ".DLL");
    ASSERT_TRUE(velq::test::WriteFileBytes(file, copy));
    ExpectNoResources(file);
  }
  std::string text = dir / "not_a_library.DLL";
  ASSERT_TRUE(velq::test::WriteFileBytes(text, std::string(8192, 'x')));
  ExpectNoResources(text);
}

}  // namespace
