// Damaged copies of the resource test module, loaded as data files: a section that is cut or
// points outside the file, blob headers and directory entries with offsets past the end, sizes
// that overflow, entries out of order or repeated, names outside the name pool, damaged string
// blocks and version blocks. Every lookup fails cleanly with an error (also under the sanitizers).
// This program never loads the module as code, so it also shows that data loads run none.
#include <elf.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

#include "platform/base/errors.h"
#include "platform/base/internal/text.h"
#include "platform/kernel/module.h"
#include "platform/resource/blob_format.h"
#include "platform/resource/resource.h"
#include "tests/support/scratch_dir.h"

namespace {

namespace rsrc = velq::rsrc;
using velq::plat::FromUtf8;
using velq::test::ReadFileBytes;
using velq::test::ScratchDir;
using velq::test::WriteFileBytes;

const std::string kModulePath = std::string(VELQ_TEST_MODULE_DIR) + "/VelqResTest.DLL";
constexpr UINT kStringMain = 7002;  // "Main"
constexpr WORD kDialogMain = 1000;

uint32_t Get32(const std::string& f, size_t at) { return rsrc::ReadU32(reinterpret_cast<const uint8_t*>(f.data() + at)); }
uint16_t Get16(const std::string& f, size_t at) { return rsrc::ReadU16(reinterpret_cast<const uint8_t*>(f.data() + at)); }
// Stores the low byte first, so 0x12345 becomes 45 23 01 00. On a 64-bit ELF field this changes
// only the low half, and the high half keeps its value.
void Put32(std::string& f, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) f[at + i] = static_cast<char>(v >> (8 * i));
}
void Put16(std::string& f, size_t at, uint16_t v) {
  f[at] = static_cast<char>(v);
  f[at + 1] = static_cast<char>(v >> 8);
}

// Where the parts of the module file are, found by the test itself from the ELF headers and the
// blob's documented layout.
struct Layout {
  size_t shdrAt = 0;     // the .rsrc section header in the file
  size_t nameAt = 0;     // its name in the section-name table
  // sec is an offset in the file, while entries, names and data below are offsets from the start
  // of the blob. Add sec before using one of them to index the file.
  size_t sec = 0, secSize = 0;
  size_t blobSize = 0, entries = 0, count = 0, names = 0, data = 0;

  size_t Entry(size_t i) const { return sec + entries + i * rsrc::kEntrySize; }
  // The US English entry with numeric type and name, or SIZE_MAX.
  size_t Find(const std::string& f, uint32_t type, uint32_t name) const {
    for (size_t i = 0; i < count; ++i) {
      // Type and name are compared as whole 32-bit keys. An entry whose key carries the kKeyIsName
      // flag holds a pool offset, so it doesn't match a plain number.
      if (Get32(f, Entry(i) + rsrc::ent::kType) == type && Get32(f, Entry(i) + rsrc::ent::kName) == name &&
          Get16(f, Entry(i) + rsrc::ent::kLanguage) == rsrc::kLangEnglishUS) {
        return i;
      }
    }
    return SIZE_MAX;
  }
  size_t DataOf(const std::string& f, size_t i) const { return sec + Get32(f, Entry(i) + rsrc::ent::kOffset); }
};

// Finds .rsrc by comparing each section's name in the table that e_shstrndx selects, then copies
// the blob header's offsets. It uses the header fields without bounds checks, so the file must be
// intact; the fixture runs it on the original before any damage.
bool Locate(const std::string& f, Layout* l) {
  Elf64_Ehdr eh;
  // The headers are copied out because a position inside a string's bytes need not be aligned for
  // the ELF structures.
  std::memcpy(&eh, f.data(), sizeof eh);
  Elf64_Shdr strtab;
  std::memcpy(&strtab, f.data() + eh.e_shoff + size_t{eh.e_shstrndx} * eh.e_shentsize, sizeof strtab);
  for (size_t i = 0; i < eh.e_shnum; ++i) {
    Elf64_Shdr sh;
    size_t at = eh.e_shoff + i * eh.e_shentsize;
    std::memcpy(&sh, f.data() + at, sizeof sh);
    if (std::strcmp(f.data() + strtab.sh_offset + sh.sh_name, ".rsrc") != 0) continue;
    l->shdrAt = at;
    l->nameAt = strtab.sh_offset + sh.sh_name;
    l->sec = sh.sh_offset;
    l->secSize = sh.sh_size;
    l->blobSize = Get32(f, l->sec + rsrc::hdr::kBlobSize);
    l->count = Get32(f, l->sec + rsrc::hdr::kEntryCount);
    l->entries = Get32(f, l->sec + rsrc::hdr::kEntriesOffset);
    l->names = Get32(f, l->sec + rsrc::hdr::kNamesOffset);
    l->data = Get32(f, l->sec + rsrc::hdr::kDataOffset);
    return true;
  }
  return false;
}

class DamagedModules : public ::testing::Test {
 protected:
  void SetUp() override {
    original_ = ReadFileBytes(kModulePath);
    // Locate copies a whole ELF header at once, so the size has to be checked before it is called.
    ASSERT_GT(original_.size(), sizeof(Elf64_Ehdr));
    ASSERT_TRUE(Locate(original_, &layout_));
    // The damage cases address entries 0 to 3 and the last one, so a module with few entries would
    // make them overlap or miss.
    ASSERT_GE(layout_.count, 10u);
    // With the section on a multiple of 8, an offset in the blob has the same alignment up to 8
    // bytes as its position in the file. The misaligned-data case can therefore work on blob
    // offsets alone.
    ASSERT_EQ(layout_.sec % 8, 0u);
  }

  // A damaged copy under a name of its own (data loads of one file share a record).
  std::string Copy(const std::function<void(std::string&, const Layout&)>& damage) {
    // Damage is applied to a new copy of the original bytes, so one case doesn't add to another.
    std::string f = original_;
    damage(f, layout_);
    std::string path = dir_ / ("copy" + std::to_string(++copies_) + ".DLL");
    EXPECT_TRUE(WriteFileBytes(path, f));
    return path;
  }

  static HMODULE LoadData(const std::string& path) {
    std::u16string p = FromUtf8(path);
    return LoadLibraryExW(p.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  }

  ScratchDir dir_{"resource-corrupt"};
  std::string original_;
  Layout layout_;
  int copies_ = 0;
};

// Every lookup of a module whose resource section is unusable fails with the same error.
void ExpectNoResources(HMODULE h, const std::string& path) {
  // The last error is cleared first, so the code checked afterwards can't be left over from an
  // earlier call.
  SetLastError(0);
  EXPECT_EQ(FindResourceW(h, MAKEINTRESOURCEW(kDialogMain), RT_DIALOG), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_RESOURCE_DATA_NOT_FOUND);
  EXPECT_EQ(FindResourceW(h, u"PPAGEUP", u"METAFILE"), nullptr);
  EXPECT_EQ(FindResourceExW(h, u"METAFILE", MAKEINTRESOURCEW(17), 0x407), nullptr);
  // The buffer starts with a character in it, so finding 0 there shows that the failed call wrote
  // the terminator itself.
  WCHAR buf[16] = {u'x'};
  EXPECT_EQ(LoadStringW(h, kStringMain, buf, 16), 0);
  EXPECT_EQ(buf[0], 0);
  const WCHAR* p = u"x";
  // With a length of 0, LoadStringW stores a pointer to the string in the resource instead of
  // copying it. p starts out non-null to show that a failure resets it.
  EXPECT_EQ(LoadStringW(h, kStringMain, reinterpret_cast<LPWSTR>(&p), 0), 0);
  EXPECT_EQ(p, nullptr);
  // Preset to a nonzero value, so the 0 below must come from the failed call.
  ULONG size = 99;
  EXPECT_EQ(EngFindResource(h, 6, 259, &size), nullptr);
  EXPECT_EQ(size, 0u);
  // The version functions take a path and not a module handle, so they open the file again and
  // have to meet the same damage on their own.
  std::u16string wpath = FromUtf8(path);
  SetLastError(0);
  EXPECT_EQ(GetFileVersionInfoSizeW(wpath.c_str(), nullptr), 0u);
  EXPECT_EQ(GetLastError(), ERROR_RESOURCE_DATA_NOT_FOUND);
}

TEST_F(DamagedModules, IntactCopyFindsEverythingWithoutRunningCode) {
  // An unchanged copy is the baseline: since these lookups succeed, the failures in the other
  // tests come from the damage and not from copying or renaming the file.
  std::string path = Copy([](std::string&, const Layout&) {});
  HMODULE h = LoadData(path);
  ASSERT_NE(h, nullptr);
  EXPECT_NE(FindResourceW(h, MAKEINTRESOURCEW(kDialogMain), RT_DIALOG), nullptr);
  WCHAR buf[16];
  // The result counts the characters of "Main" without the terminator.
  EXPECT_EQ(LoadStringW(h, kStringMain, buf, 16), 4);
  ULONG size = 0;
  EXPECT_NE(EngFindResource(h, 6, 259, &size), nullptr);
  EXPECT_GT(size, 3u);
  std::u16string wpath = FromUtf8(path);
  EXPECT_GT(GetFileVersionInfoSizeW(wpath.c_str(), nullptr), 0u);
  // A resource handle of one module is refused by another.
  HMODULE other = LoadData(kModulePath);
  ASSERT_NE(other, nullptr);
  // The two files have equal bytes but different paths, so they must be separate modules.
  // Otherwise the foreign-handle check below would prove nothing.
  ASSERT_NE(other, h);
  HRSRC r = FindResourceW(h, MAKEINTRESOURCEW(kDialogMain), RT_DIALOG);
  SetLastError(0);
  // The same resource exists in the other module too, so only the owner of the handle can be the
  // reason for the refusal.
  EXPECT_EQ(SizeofResource(other, r), 0u);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_GT(SizeofResource(h, r), 0u);
  FreeLibrary(other);
  FreeLibrary(h);
  EXPECT_EQ(std::getenv("VELQ_RESTEST_CONSTRUCTED"), nullptr) << "a data-file load ran the module's constructor";
  EXPECT_EQ(std::getenv("VELQ_RESTEST_ATTACHED"), nullptr) << "a data-file load ran the module's entry";
}

TEST_F(DamagedModules, DamagedSectionsAndDirectoriesLeaveNoResources) {
  using Damage = std::function<void(std::string&, const Layout&)>;
  // Returns a function because the layout is known only when the damage runs: entry(0, field)(l)
  // is the file position of that field in entry 0. The cases using it capture by copy, since it is
  // a local lambda.
  auto entry = [](size_t i, size_t field) {
    return [i, field](const Layout& l) { return l.Entry(i) + field; };
  };
  // Each case damages one spot, yet ExpectNoResources demands that unrelated lookups fail as well.
  // The directory therefore has to be checked as a whole before any entry is used; a check of only
  // the matching entry would still find the dialog after entry 3 is repeated.
  const struct {
    const char* what;
    Damage damage;
  } kCases[] = {
      {"section renamed", [](std::string& f, const Layout& l) { f[l.nameAt + 4] = 'x'; }},
      {"file cut inside the section", [](std::string& f, const Layout& l) { f.resize(l.sec + l.secSize / 2); }},
      {"file cut inside the blob header", [](std::string& f, const Layout& l) { f.resize(l.sec + 20); }},
      {"section size past the end of the file",
       [](std::string& f, const Layout& l) {
         // The size alone equals the whole file, and the section starts after the ELF header, so
         // its end falls beyond the file.
         Put32(f, l.shdrAt + offsetof(Elf64_Shdr, sh_size), static_cast<uint32_t>(f.size()));
       }},
      {"section offset past the end of the file",
       [](std::string& f, const Layout& l) {
         Put32(f, l.shdrAt + offsetof(Elf64_Shdr, sh_offset), static_cast<uint32_t>(f.size() + 64));
       }},
      {"section size that wraps around",
       [](std::string& f, const Layout& l) {
         // Both halves are set, which makes the 64-bit size 2^64 - 1. Offset plus size then wraps
         // to offset - 1, so a check that only compares the sum with the file size would accept
         // it.
         Put32(f, l.shdrAt + offsetof(Elf64_Shdr, sh_size), 0xFFFFFFFFu);
         Put32(f, l.shdrAt + offsetof(Elf64_Shdr, sh_size) + 4, 0xFFFFFFFFu);
       }},
      {"section headers past the end of the file",
       [](std::string& f, const Layout&) { Put32(f, offsetof(Elf64_Ehdr, e_shoff), static_cast<uint32_t>(f.size())); }},
      {"too many section headers", [](std::string& f, const Layout&) { Put16(f, offsetof(Elf64_Ehdr, e_shnum), 0xFEFF); }},
      {"section name index outside the table",
       [](std::string& f, const Layout& l) { Put32(f, l.shdrAt + offsetof(Elf64_Shdr, sh_name), 0x7FFFFFFF); }},
      {"bad blob magic", [](std::string& f, const Layout& l) { f[l.sec] ^= 1; }},
      {"unknown blob version", [](std::string& f, const Layout& l) { Put16(f, l.sec + rsrc::hdr::kVersion, 2); }},
      {"blob longer than its section",
       [](std::string& f, const Layout& l) {
         // The section itself is intact here; the blob merely claims 8 bytes more than the section
         // holds.
         Put32(f, l.sec + rsrc::hdr::kBlobSize, static_cast<uint32_t>(l.secSize + 8));
       }},
      {"entry count past the end",
       [](std::string& f, const Layout& l) { Put32(f, l.sec + rsrc::hdr::kEntryCount, 0xFFFFFFFFu); }},
      {"entries offset past the end",
       [](std::string& f, const Layout& l) { Put32(f, l.sec + rsrc::hdr::kEntriesOffset, 0x7FFFFFF0u); }},
      {"name pool past the data",
       [](std::string& f, const Layout& l) { Put32(f, l.sec + rsrc::hdr::kNamesSize, 0xFFFFFF00u); }},
      {"data offset past the end",
       [=](std::string& f, const Layout& l) {
         Put32(f, entry(0, rsrc::ent::kOffset)(l), static_cast<uint32_t>(l.blobSize + 64));
       }},
      {"size that overflows 32 bits",
       [=](std::string& f, const Layout& l) {
         // The start is valid and only the end is wrong. In 32 bits data + 0xFFFFFFF8 wraps to
         // data - 8, which looks as if it lay inside the blob.
         Put32(f, entry(0, rsrc::ent::kOffset)(l), static_cast<uint32_t>(l.data));
         Put32(f, entry(0, rsrc::ent::kSize)(l), 0xFFFFFFF8u);
       }},
      {"data inside the directory",
       [=](std::string& f, const Layout& l) {
         // This offset is within the blob, so a test against the blob's size alone would pass it.
         // It must also be refused for lying before the data area.
         Put32(f, entry(0, rsrc::ent::kOffset)(l), static_cast<uint32_t>(l.entries));
       }},
      {"misaligned data",
       [=](std::string& f, const Layout& l) {
         Put32(f, entry(1, rsrc::ent::kOffset)(l), Get32(f, entry(1, rsrc::ent::kOffset)(l)) + 2);
       }},
      {"entries out of order",
       [](std::string& f, const Layout& l) {
         // Swapping two entries leaves each of them valid by itself, so only a comparison between
         // neighbours can notice.
         std::string first = f.substr(l.Entry(0), rsrc::kEntrySize);
         f.replace(l.Entry(0), rsrc::kEntrySize, f.substr(l.Entry(1), rsrc::kEntrySize));
         f.replace(l.Entry(1), rsrc::kEntrySize, first);
       }},
      {"an entry that repeats an earlier one",
       [](std::string& f, const Layout& l) {
         // Entry 3 becomes a copy of entry 2 while the count stays the same. The order must
         // therefore be strictly increasing: a check that allowed equal neighbours would let this
         // through.
         f.replace(l.Entry(3), rsrc::kEntrySize, f.substr(l.Entry(2), rsrc::kEntrySize));
       }},
      {"numeric id above a WORD", [=](std::string& f, const Layout& l) { Put32(f, entry(0, rsrc::ent::kType)(l), 0x12345); }},
      {"name outside the name pool",
       [](std::string& f, const Layout& l) {
         // The kKeyIsName flag marks the key as an offset to a name, and that offset is 100 bytes
         // past the blob's end.
         Put32(f, l.Entry(l.count - 1) + rsrc::ent::kName, rsrc::kKeyIsName | static_cast<uint32_t>(l.blobSize + 100));
       }},
      {"name running out of the name pool",
       [](std::string& f, const Layout& l) {
         uint32_t key = Get32(f, l.Entry(l.count - 1) + rsrc::ent::kType);  // METAFILE, a name
         ASSERT_TRUE(key & rsrc::kKeyIsName);
         // Without its flag the key is the name's offset in the blob. The 16-bit value stored
         // there is raised to 0x7FFF, so the name starts inside the pool and runs out of it.
         Put16(f, l.sec + (key & ~rsrc::kKeyIsName), 0x7FFF);
       }},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    std::string path = Copy(c.damage);
    HMODULE h = LoadData(path);
    ASSERT_NE(h, nullptr) << "the loader maps any ELF file as data";
    ExpectNoResources(h, path);
    FreeLibrary(h);
  }
}

TEST_F(DamagedModules, DamagedStringBlockFailsOnlyItsStrings) {
  // String blocks hold 16 strings and are numbered from 1. For 7002 the block is 437 + 1 = 438,
  // and the string sits in slot 7002 - 437 * 16 = 10.
  const uint32_t block = (kStringMain >> 4) + 1;
  const size_t i = layout_.Find(original_, rsrc::kTypeString, block);
  ASSERT_NE(i, SIZE_MAX);
  for (int slot : {0, 10}) {  // an early count breaks the walk; the string's own count its copy
    SCOPED_TRACE(slot);
    std::string path = Copy([&](std::string& f, const Layout& l) {
      size_t at = l.DataOf(f, i);
      // Each slot is a 16-bit count followed by that many 16-bit characters, so a slot with 4
      // characters takes 10 bytes and an empty one 2. The walk reads the counts before `slot`,
      // which are still undamaged.
      for (int k = 0; k < slot; ++k) at += 2 + 2 * size_t{Get16(f, at)};
      Put16(f, at, 0x7FFF);
    });
    HMODULE h = LoadData(path);
    ASSERT_NE(h, nullptr);
    WCHAR buf[16] = {u'x'};
    // The expected error differs from that of an unusable section: the block is found, and its
    // contents prove bad only when a string is read.
    SetLastError(0);
    EXPECT_EQ(LoadStringW(h, kStringMain, buf, 16), 0);
    EXPECT_EQ(buf[0], 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_DATA);
    char abuf[16] = {'x'};
    EXPECT_EQ(LoadStringA(h, kStringMain, abuf, 16), 0);
    EXPECT_EQ(abuf[0], 0);
    EXPECT_NE(FindResourceW(h, MAKEINTRESOURCEW(kDialogMain), RT_DIALOG), nullptr) << "the rest stays usable";
    // String 700 is in block 43 + 1 = 44, so the damage to block 438 must not reach it.
    EXPECT_EQ(LoadStringW(h, 700, buf, 16), 10) << "another block";
    FreeLibrary(h);
  }
}

TEST_F(DamagedModules, DamagedVersionBlocksNeitherLoopNorOverread) {
  const size_t i = layout_.Find(original_, rsrc::kTypeVersion, 1);
  ASSERT_NE(i, SIZE_MAX);
  // The root has 6 bytes of header and a 32-byte key, "VS_VERSION_INFO" with its NUL. That makes
  // 38, padded to 40, and the 52 bytes of the fixed part bring it to 92.
  constexpr size_t kFirstChild = 92;  // StringFileInfo follows the root's header and fixed part
  const struct {
    const char* what;
    std::function<void(std::string&, size_t)> damage;
    // True where the damage lies below the root: the size can still be read, and only a query that
    // walks into the children meets the bad data. The two root cases break the length that the
    // size call itself depends on.
    bool sized;  // GetFileVersionInfoSizeW still answers
  } kCases[] = {
      {"a child of length 0", [](std::string& f, size_t v) { Put16(f, v + kFirstChild, 0); }, true},
      {"a child longer than its parent", [](std::string& f, size_t v) { Put16(f, v + kFirstChild, 0xFFFF); }, true},
      {"a key without terminator",
       [](std::string& f, size_t v) {
         size_t child = v + kFirstChild;
         // The loop starts after the child's three 16-bit header fields, so the length it reads
         // again on each pass isn't overwritten. The key then fills the child to its end with no
         // NUL to stop at.
         for (size_t k = child + 6; k < child + Get16(f, child); ++k) f[k] = 'K';
       },
       true},
      {"a string value without terminator",
       [](std::string& f, size_t v) {
         // "\StringFileInfo\040904B0\CompanyName" = "Tovar": overwrite its NUL.
         size_t value = v + kFirstChild + 36 + 24 + 32;
         // The offset adds up the headers on the way: 6 + 30 for StringFileInfo, 6 + 18 for
         // 040904B0, and 6 + 24 padded to 32 for CompanyName. Finding the T confirms that the sum
         // hits the value before anything is overwritten.
         ASSERT_EQ(Get16(f, value), u'T');
         // The five characters of "Tovar" take 10 bytes, so the NUL is at offset 10.
         Put16(f, value + 10, u'!');
       },
       true},
      {"a root longer than its resource",
       [](std::string& f, size_t v) { Put16(f, v, static_cast<uint16_t>(Get16(f, v) + 8)); }, false},
      {"a root shorter than a header", [](std::string& f, size_t v) { Put16(f, v, 4); }, false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    // The damage function gets the file position of the version data, so its offsets count from
    // the root block's length field.
    std::string path = Copy([&](std::string& f, const Layout& l) { c.damage(f, l.DataOf(f, i)); });
    std::u16string wpath = FromUtf8(path);
    SetLastError(0);
    DWORD size = GetFileVersionInfoSizeW(wpath.c_str(), nullptr);
    // The root cases end here: one claims 8 bytes more than its resource has, the other claims 4
    // bytes, less than its own 6-byte header.
    if (!c.sized) {
      EXPECT_EQ(size, 0u);
      EXPECT_EQ(GetLastError(), ERROR_INVALID_DATA);
      continue;
    }
    ASSERT_GT(size, 0u);
    // The buffer has just the reported size, so a query that reads past the block leaves the
    // allocation, where a sanitizer can catch it.
    std::vector<uint8_t> block(size);
    ASSERT_TRUE(GetFileVersionInfoW(wpath.c_str(), 0, size, block.data()));
    LPVOID p = nullptr;
    UINT len = 0;
    EXPECT_TRUE(VerQueryValueW(block.data(), u"\\", &p, &len)) << "the fixed part precedes the damage";
    // The query must come back at all, which a child of length 0 would prevent if the walk
    // advanced by that length alone, and it must fail instead of returning text without an end.
    EXPECT_FALSE(VerQueryValueW(block.data(), u"\\StringFileInfo\\040904B0\\CompanyName", &p, &len));
  }
}

}  // namespace
