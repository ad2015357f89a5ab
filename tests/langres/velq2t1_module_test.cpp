// Velq2t1.DLL as a module: a library without imports whose only export is its entry, and whose
// resources (the PostScript resources 6 and 20, the paper and paper-source names) are found
// through a code load, a data load and the engine's module load alike.
#include <elf.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/base/errors.h"
#include "platform/engine/engine.h"
#include "platform/kernel/module.h"
#include "platform/resource/resource.h"
#include "tests/support/scratch_dir.h"

namespace {

// Checks the built library from two sides: its raw bytes, parsed as a 64-bit ELF file to list what
// it links against, and its module handles, opened by the code, data and engine loaders. The
// handle tests pass through ExpectResources, which takes a handle and a label naming the load, so
// the same expectations hold for each way in. The lookup helpers turn a failed find into a marker
// or an empty text, which then fails the comparison under that label. Handles are opened and freed
// within one test; only the path is shared.
const std::string kLibrary = std::string(VELQ_DRIVER_DIR_A) + "/Velq2t1.DLL";

std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }
LPCWSTR W(const std::u16string& s) { return reinterpret_cast<LPCWSTR>(s.c_str()); }

// The DT_NEEDED entries of an ELF shared object, read from its dynamic segment.
std::vector<std::string> NeededLibraries(const std::string& bytes, bool* ok) {
  *ok = false;
  // *ok turns true only once a dynamic segment has been read through, so an empty list means "no
  // dependencies" only together with ok.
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
    // The range ends at p_filesz, as memory past it has no bytes in the file. With p_vaddr 0x2000
    // and p_offset 0x1000, address 0x2010 gives offset 0x1010.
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
    // DT_STRTAB may follow the DT_NEEDED entries, so a pass of its own finds it first. It holds a
    // virtual address, while DT_NEEDED holds an offset into that table.
    uint64_t strtab = UINT64_MAX;
    for (const auto& d : dyn)
      if (d.d_tag == DT_STRTAB) strtab = offsetOf(d.d_un.d_ptr);
    for (const auto& d : dyn) {
      if (d.d_tag == DT_NULL) break;
      if (d.d_tag != DT_NEEDED) continue;
      if (strtab == UINT64_MAX || strtab + d.d_un.d_val >= bytes.size()) return needed;
      // The copy stops at the name's NUL, or at the latest at the terminator c_str() keeps after
      // the last byte.
      needed.emplace_back(bytes.c_str() + strtab + d.d_un.d_val);
    }
    *ok = true;
  }
  return needed;
}

TEST(Velq2t1Module, HasNoImports) {
  std::string bytes = velq::test::ReadFileBytes(kLibrary);
  ASSERT_FALSE(bytes.empty()) << kLibrary;
  bool ok = false;
  std::vector<std::string> needed = NeededLibraries(bytes, &ok);
  ASSERT_TRUE(ok) << "no dynamic segment";
  // The message is built only on failure, when the list has a first element, so front() is not
  // reached on an empty list.
  EXPECT_TRUE(needed.empty()) << "needs " << needed.front();
}

// A PostScript resource through the engine's lookup, after checking its framing (WORD n, n bytes,
// NUL, size n + 3).
std::string PsResource(HANDLE module, int id) {
  ULONG size = 0;
  const auto* p = static_cast<const uint8_t*>(EngFindResource(module, id, 259, &size));
  if (!p) return "<missing>";
  // The length is little-endian and counts the text alone: bytes 0x34 0x12 give n = 4660, and the
  // resource must then be 4663 bytes long.
  size_t n = static_cast<size_t>(p[0] | (p[1] << 8));
  if (size != n + 3 || p[size - 1] != 0) return "<bad framing>";
  return std::string(reinterpret_cast<const char*>(p + 2), n);
}

std::string String(HMODULE module, UINT id) {
  WCHAR buffer[128] = {};
  // A missing string gives n = 0 and so an empty result; a text longer than 127 characters would
  // be cut.
  int n = LoadStringW(module, id, buffer, 128);
  return std::string(buffer, buffer + n);  // the texts are ASCII
}

void ExpectResources(HMODULE module, const char* how) {
  EXPECT_NE(PsResource(module, 6).find("/ErrHandler {"), std::string::npos) << how;
  EXPECT_NE(PsResource(module, 20).find("QVZ_PS_97 begin"), std::string::npos) << how;
  // The resources are US English, not language-neutral: a German lookup finds nothing.
  for (int id : {6, 20}) {
    // FindResourceExW takes the type before the name, the reverse of the id and type order in
    // EngFindResource.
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

TEST(Velq2t1Module, CodeLoadRunsOnlyTheEntryAndFindsTheResources) {
  std::u16string path = Wide(kLibrary);
  HMODULE module = LoadLibraryW(W(path));
  ASSERT_NE(module, nullptr) << GetLastError();
  // Under the 16-bit Windows convention a value below 32 is an error code, so a real handle must
  // not fall there.
  EXPECT_GE(reinterpret_cast<uintptr_t>(module), 32u);
  FARPROC entry = GetProcAddress(module, "DllInitialize");
  ASSERT_NE(entry, nullptr);
  // A name pointer whose value fits in 16 bits is taken as an ordinal, not as text.
  EXPECT_EQ(GetProcAddress(module, reinterpret_cast<LPCSTR>(static_cast<uintptr_t>(1))), entry) << "ordinal 1";
  auto init = reinterpret_cast<PDLL_ENTRY>(reinterpret_cast<void (*)()>(entry));
  // The entry is called by hand and must accept each reason. The process-detach call does not
  // unload the module, so the resource checks after it still have a valid handle.
  for (DWORD reason : {DLL_PROCESS_ATTACH, DLL_THREAD_ATTACH, DLL_THREAD_DETACH, DLL_PROCESS_DETACH}) {
    EXPECT_EQ(init(reinterpret_cast<HINSTANCE>(module), reason, nullptr), TRUE) << reason;
  }
  ExpectResources(module, "code load");
  EXPECT_TRUE(FreeLibrary(module));
}

TEST(Velq2t1Module, DataLoadAndEngineLoadFindTheSameResources) {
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
  // Equal sizes must be settled before memcmp, which would otherwise read past the shorter
  // resource.
  ASSERT_EQ(a, b);
  EXPECT_EQ(std::memcmp(pa, pb, a), 0);
  EngFreeModule(engine);
  EXPECT_TRUE(FreeLibrary(data));
}

}  // namespace
