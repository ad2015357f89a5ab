// Damaged module files loaded as code: every cut of the language library and every hostile value
// in a header, a program header, a dynamic entry or a table the dynamic section names either
// loads or fails cleanly with the last error set. Each load runs in a child process so that a
// crash inside the dynamic linker shows as the case that crashed.
#include <elf.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "tests/platform/modules/loader_fixture.h"
#include "tests/support/scratch_dir.h"

using namespace modtest;

namespace {

// How a load in a child ended.
enum class Outcome { Loaded, BadFormat, OtherError, NoError, Crashed };

const char* Name(Outcome o) {
  switch (o) {
    case Outcome::Loaded: return "loaded";
    case Outcome::BadFormat: return "ERROR_BAD_EXE_FORMAT";
    case Outcome::OtherError: return "another error";
    case Outcome::NoError: return "failed without an error";
    case Outcome::Crashed: return "crashed";
  }
  return "?";
}

// Starts a child that loads the file and ends with the outcome as its exit code.
pid_t StartLoad(const std::string& path) {
  const pid_t pid = fork();
  if (pid == 0) {
    SetLastError(ERROR_SUCCESS);
    HMODULE h = LoadLibraryW(W(path).c_str());
    if (h) {
      FreeLibrary(h);
      _exit(0);
    }
    const DWORD e = GetLastError();
    _exit(e == ERROR_BAD_EXE_FORMAT ? 1 : e == ERROR_SUCCESS ? 3 : 2);
  }
  return pid;
}

Outcome Finish(pid_t pid) {
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return Outcome::Crashed;
  switch (WEXITSTATUS(status)) {
    case 0: return Outcome::Loaded;
    case 1: return Outcome::BadFormat;
    case 2: return Outcome::OtherError;
    case 3: return Outcome::NoError;
    default: return Outcome::Crashed;
  }
}

Outcome LoadInChild(const std::string& path) { return Finish(StartLoad(path)); }

std::vector<uint8_t> ReadAll(const std::string& path) {
  const std::string bytes = velq::test::ReadFileBytes(path);
  return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

bool WriteAll(const std::string& path, const uint8_t* data, size_t size) {
  return velq::test::WriteFileBytes(path, std::string(reinterpret_cast<const char*>(data), size));
}

template <typename T>
T Get(const std::vector<uint8_t>& f, uint64_t off) {
  T v{};
  if (off + sizeof v <= f.size()) std::memcpy(&v, f.data() + off, sizeof v);
  return v;
}

// One hostile value written over `width` bytes at `offset`.
struct Mutation {
  std::string what;
  uint64_t offset;
  unsigned width;
  uint64_t value;
};

// Values that lie outside the file, at its edges or just beside the original.
std::vector<uint64_t> Hostile(uint64_t original, uint64_t fileSize) {
  return {0, 1, 7, fileSize - 1, fileSize, fileSize + 4096, 0x7FFFFFFF, 0xFFFFFFFF, ~uint64_t{0}, original + 8,
          original - 8, original << 4};
}

void AddField(std::vector<Mutation>* out, const std::vector<uint8_t>& f, const std::string& what, uint64_t offset,
              unsigned width) {
  uint64_t original = 0;
  std::memcpy(&original, f.data() + offset, width);
  for (uint64_t v : Hostile(original, f.size())) {
    const uint64_t masked = width == 8 ? v : v & ((uint64_t{1} << (width * 8)) - 1);
    if (masked != original) out->push_back({what, offset, width, masked});
  }
}

// The file offset of an address in a loadable segment, or 0.
uint64_t FileOffsetOf(const std::vector<uint8_t>& f, uint64_t vaddr) {
  const auto eh = Get<Elf64_Ehdr>(f, 0);
  for (unsigned i = 0; i < eh.e_phnum; ++i) {
    const auto p = Get<Elf64_Phdr>(f, eh.e_phoff + i * sizeof(Elf64_Phdr));
    if (p.p_type == PT_LOAD && vaddr >= p.p_vaddr && vaddr - p.p_vaddr < p.p_filesz) return p.p_offset + vaddr - p.p_vaddr;
  }
  return 0;
}

// Every field of the ELF header, of each program header and of each dynamic entry, and the words
// that begin the tables the dynamic section names, with relocations pointed outside the module
// or at symbols and types it does not have.
std::vector<Mutation> HeaderMutations(const std::vector<uint8_t>& f) {
  std::vector<Mutation> out;
  const auto eh = Get<Elf64_Ehdr>(f, 0);
  const struct {
    const char* name;
    uint64_t offset;
    unsigned width;
  } fields[] = {{"e_ident class", 4, 1}, {"e_ident data", 5, 1},  {"e_type", 16, 2},    {"e_machine", 18, 2},
                {"e_version", 20, 4},    {"e_phoff", 32, 8},      {"e_shoff", 40, 8},   {"e_ehsize", 52, 2},
                {"e_phentsize", 54, 2},  {"e_phnum", 56, 2},      {"e_shentsize", 58, 2}, {"e_shnum", 60, 2},
                {"e_shstrndx", 62, 2}};
  for (const auto& fld : fields) AddField(&out, f, fld.name, fld.offset, fld.width);

  const struct {
    const char* name;
    uint64_t offset;
    unsigned width;
  } phFields[] = {{"p_type", 0, 4},  {"p_flags", 4, 4},  {"p_offset", 8, 8}, {"p_vaddr", 16, 8},
                  {"p_filesz", 32, 8}, {"p_memsz", 40, 8}, {"p_align", 48, 8}};
  uint64_t dynOff = 0, dynSize = 0;
  for (unsigned i = 0; i < eh.e_phnum; ++i) {
    const uint64_t at = eh.e_phoff + i * sizeof(Elf64_Phdr);
    const auto p = Get<Elf64_Phdr>(f, at);
    if (p.p_type == PT_DYNAMIC) {
      dynOff = p.p_offset;
      dynSize = p.p_filesz;
    }
    for (const auto& fld : phFields)
      AddField(&out, f, "phdr " + std::to_string(i) + " (type " + std::to_string(p.p_type) + ") " + fld.name,
               at + fld.offset, fld.width);
  }

  std::vector<std::pair<std::string, uint64_t>> tables;
  for (uint64_t at = dynOff; at + sizeof(Elf64_Dyn) <= dynOff + dynSize; at += sizeof(Elf64_Dyn)) {
    const auto d = Get<Elf64_Dyn>(f, at);
    const std::string tag = "dynamic tag " + std::to_string(d.d_tag);
    AddField(&out, f, tag + " d_tag", at, 8);
    AddField(&out, f, tag + " d_val", at + 8, 8);
    if (d.d_tag == DT_NULL) break;
    switch (d.d_tag) {
      case DT_HASH:
      case DT_GNU_HASH:
      case DT_VERSYM:
      case DT_VERNEED:
      case DT_VERDEF:
        if (uint64_t off = FileOffsetOf(f, d.d_un.d_ptr)) tables.emplace_back(tag, off);
        break;
      case DT_RELA:
      case DT_JMPREL:
        if (uint64_t off = FileOffsetOf(f, d.d_un.d_ptr)) {
          // The first relocations: their target out of the module, their symbol and type unknown.
          for (unsigned k = 0; k < 4; ++k) {
            const uint64_t r = off + k * sizeof(Elf64_Rela);
            const auto rela = Get<Elf64_Rela>(f, r);
            const std::string what = tag + " entry " + std::to_string(k);
            for (uint64_t v : {uint64_t{0x7FFF00000000}, ~uint64_t{0}, uint64_t{f.size()} << 8})
              out.push_back({what + " r_offset", r, 8, v});
            for (uint64_t sym : {uint64_t{0xFFFFFFFF}, uint64_t{0x10000}})
              out.push_back({what + " symbol", r + 8, 8, (sym << 32) | ELF64_R_TYPE(rela.r_info)});
            for (uint64_t type : {uint64_t{R_X86_64_COPY}, uint64_t{0xFF}, uint64_t{0x7FFFFFFF}})
              out.push_back({what + " type", r + 8, 8, (rela.r_info & ~uint64_t{0xFFFFFFFF}) | type});
          }
        }
        break;
      default: break;
    }
  }
  for (const auto& [tag, off] : tables)
    for (uint64_t w = 0; w < 64 && off + w + 4 <= f.size(); w += 4)
      for (uint64_t v : {uint64_t{0}, uint64_t{0xFFFFFFFF}, uint64_t{0x10000}, uint64_t{Get<uint32_t>(f, off + w)} + 0x1000})
        out.push_back({tag + " table word " + std::to_string(w / 4), off + w, 4, v});
  return out;
}

class CorruptModule : public ::testing::Test {
 protected:
  // Runs every case through a child and reports the ones whose outcome `allowed` refuses.
  void Run(const std::string& fileName,
           const std::vector<std::function<std::vector<uint8_t>(std::string*)>>& cases,
           const std::function<bool(Outcome)>& allowed) {
    // A few children at a time, each with a folder of its own for its copy.
    constexpr size_t kSlots = 4;
    struct Slot {
      pid_t pid = -1;
      std::string what;
    } slots[kSlots];
    std::vector<std::string> wrong;
    auto finish = [&](Slot& slot) {
      if (slot.pid < 0) return;
      const Outcome o = Finish(slot.pid);
      if (!allowed(o)) wrong.push_back(slot.what + ": " + Name(o));
      slot.pid = -1;
    };
    for (size_t k = 0; k < kSlots; ++k) mkdir((scratch_ / std::to_string(k)).c_str(), 0700);
    for (size_t i = 0; i < cases.size(); ++i) {
      Slot& slot = slots[i % kSlots];
      finish(slot);
      const std::string path = scratch_ / (std::to_string(i % kSlots) + "/" + fileName);
      const std::vector<uint8_t> bytes = cases[i](&slot.what);
      ASSERT_TRUE(WriteAll(path, bytes.data(), bytes.size()));
      slot.pid = StartLoad(path);
    }
    for (Slot& slot : slots) finish(slot);
    std::string list;
    for (size_t i = 0; i < wrong.size() && i < 40; ++i) list += "\n  " + wrong[i];
    EXPECT_TRUE(wrong.empty()) << wrong.size() << " of " << cases.size() << " cases:" << list;
  }
  velq::test::ScratchDir scratch_{"corrupt-module"};
};

TEST_F(CorruptModule, EveryCutOfTheLanguageLibraryFailsWithBadFormat) {
  const std::vector<uint8_t> f = ReadAll(std::string(VELQ_DRIVER_DIR_A) + "/Velq2t1.DLL");
  ASSERT_GT(f.size(), 4096u);
  ASSERT_EQ(LoadInChild(std::string(VELQ_DRIVER_DIR_A) + "/Velq2t1.DLL"), Outcome::Loaded);
  std::vector<std::function<std::vector<uint8_t>(std::string*)>> cases;
  for (size_t cut = 0; cut < f.size(); cut += 64)
    cases.push_back([&f, cut](std::string* what) {
      *what = "cut at " + std::to_string(cut);
      return std::vector<uint8_t>(f.begin(), f.begin() + static_cast<long>(cut));
    });
  Run("Velq2t1.DLL", cases, [](Outcome o) { return o == Outcome::BadFormat; });
}

TEST_F(CorruptModule, HostileHeadersAndTablesLoadOrFailCleanly) {
  // The language library (no imports) and a module with imports, versions, relocations and an entry.
  for (const std::string& source : {std::string(VELQ_DRIVER_DIR_A) + "/Velq2t1.DLL", ModulePath("ModCounted.DLL")}) {
    SCOPED_TRACE(source);
    const std::vector<uint8_t> f = ReadAll(source);
    ASSERT_GT(f.size(), sizeof(Elf64_Ehdr));
    const std::vector<Mutation> mutations = HeaderMutations(f);
    ASSERT_GT(mutations.size(), 100u);
    std::vector<std::function<std::vector<uint8_t>(std::string*)>> cases;
    for (const Mutation& m : mutations)
      cases.push_back([&f, m](std::string* what) {
        *what = m.what + " = " + std::to_string(m.value);
        std::vector<uint8_t> b = f;
        std::memcpy(b.data() + m.offset, &m.value, m.width);
        return b;
      });
    Run("Damaged.DLL", cases, [](Outcome o) {
      return o == Outcome::Loaded || o == Outcome::BadFormat || o == Outcome::OtherError;
    });
  }
}

}  // namespace
