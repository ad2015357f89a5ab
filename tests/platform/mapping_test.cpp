/*
 * Checks file mappings over scratch files and over anonymous memory. A test creates a mapping from
 * a file handle, or from INVALID_HANDLE_VALUE for plain memory, maps views of it, and compares the
 * views with the file's bytes or with each other. View offsets must be multiples of 64 KB, so most
 * of the files and offsets are built from k64K. The last test gathers the requests that must fail,
 * each with its error code.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <string>

#include "platform/base/errors.h"
#include "platform/base/internal/text.h"
#include "platform/kernel/file.h"
#include "tests/support/scratch_dir.h"

using velq::test::ReadFileBytes;
using velq::test::ScratchDir;
using velq::test::WriteFileBytes;

namespace {

// The granularity of view offsets: an offset of 4096, though on a page boundary, is refused in the
// error test below.
constexpr DWORD k64K = 64 * 1024;

// The file must already exist. Failure gives INVALID_HANDLE_VALUE rather than null, so callers
// compare with that.
HANDLE Open(const std::string& path, DWORD access) {
  return CreateFileW(velq::plat::FromUtf8(path).c_str(), access, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
}

// Letters that differ from one 64 KB block to the next at the same position, so a view mapped at
// the wrong block is noticed. Index 0 gives 'A'; index 65536 gives (2031616 + 1) % 26 = 3, which
// is 'D'.
std::string Pattern(size_t n) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>('A' + (i * 31 + i / k64K) % 26);
  return s;
}

// Maps a file whole and from its third 64 KB block, and closes the handles in the order they were
// opened while the views are still in use.
TEST(FileMapping, ReadViewsSeeTheFileWholeAndAtAnOffset) {
  ScratchDir dir("mapread");
  // The extra 123 bytes make the file end in the middle of a page.
  std::string bytes = Pattern(3 * k64K + 123);
  ASSERT_TRUE(WriteFileBytes(dir / "f", bytes));
  HANDLE f = Open(dir / "f", GENERIC_READ);
  ASSERT_NE(f, INVALID_HANDLE_VALUE);
  // A maximum size of 0 takes the file's current size.
  HANDLE m = CreateFileMappingW(f, nullptr, PAGE_READONLY, 0, 0, nullptr);
  ASSERT_NE(m, nullptr);
  // The mapping keeps the file: its handle may go first.
  EXPECT_TRUE(CloseHandle(f));
  // A view size of 0 reaches from the offset to the end of the mapping.
  auto* whole = static_cast<const char*>(MapViewOfFile(m, FILE_MAP_READ, 0, 0, 0));
  ASSERT_NE(whole, nullptr);
  EXPECT_EQ(std::string(whole, bytes.size()), bytes);
  auto* part = static_cast<const char*>(MapViewOfFile(m, FILE_MAP_READ, 0, 2 * k64K, 0));
  ASSERT_NE(part, nullptr);
  EXPECT_EQ(std::string(part, bytes.size() - 2 * k64K), bytes.substr(2 * k64K));
  // And the view keeps the mapping.
  EXPECT_TRUE(CloseHandle(m));
  // Both the file handle and the mapping handle are closed by now, so only the view itself keeps
  // this memory readable.
  EXPECT_EQ(std::memcmp(part, bytes.data() + 2 * k64K, 100), 0);
  EXPECT_TRUE(UnmapViewOfFile(whole));
  EXPECT_TRUE(UnmapViewOfFile(part));
}

// Puts two views on one mapping and writes through each at a different place, so the file's final
// content tells which write reached it.
TEST(FileMapping, WriteViewsReachTheFileAndCopyViewsDoNot) {
  ScratchDir dir("mapwrite");
  std::string bytes = Pattern(5000);
  ASSERT_TRUE(WriteFileBytes(dir / "f", bytes));
  HANDLE f = Open(dir / "f", GENERIC_READ | GENERIC_WRITE);
  ASSERT_NE(f, INVALID_HANDLE_VALUE);
  HANDLE m = CreateFileMappingW(f, nullptr, PAGE_READWRITE, 0, 0, nullptr);
  ASSERT_NE(m, nullptr);
  auto* copy = static_cast<char*>(MapViewOfFile(m, FILE_MAP_COPY, 0, 0, 0));
  auto* view = static_cast<char*>(MapViewOfFile(m, FILE_MAP_ALL_ACCESS, 0, 0, 0));
  ASSERT_NE(copy, nullptr);
  ASSERT_NE(view, nullptr);
  // This goes to the copy view's own pages. It must show neither in the file nor in the expected
  // bytes at the end, which differ from the original only at 4000.
  std::memcpy(copy + 10, "private", 7);
  std::memcpy(view + 4000, "shared!", 7);
  // Written through: a read of the file sees the view's bytes while the view is mapped.
  char back[7];
  DWORD n = 0;
  // ReadFile starts at the handle's file pointer, so it is moved to where the shared view was
  // written.
  ASSERT_EQ(SetFilePointer(f, 4000, nullptr, FILE_BEGIN), 4000u);
  ASSERT_TRUE(ReadFile(f, back, 7, &n, nullptr));
  EXPECT_EQ(std::string(back, n), "shared!");
  EXPECT_TRUE(UnmapViewOfFile(view));
  EXPECT_TRUE(UnmapViewOfFile(copy));
  CloseHandle(m);
  CloseHandle(f);
  std::string expected = bytes;
  expected.replace(4000, 7, "shared!");
  EXPECT_EQ(ReadFileBytes(dir / "f"), expected);
}

// Asks for 128 KB over a file of 3 bytes, first read-only and then read-write.
TEST(FileMapping, ALargerSizeGrowsTheFileOfAReadWriteMappingOnly) {
  ScratchDir dir("mapgrow");
  ASSERT_TRUE(WriteFileBytes(dir / "f", "abc"));
  HANDLE f = Open(dir / "f", GENERIC_READ | GENERIC_WRITE);
  ASSERT_NE(f, INVALID_HANDLE_VALUE);
  SetLastError(0);
  // A read-only mapping cannot extend the file, so the call fails and the size stays at 3.
  EXPECT_EQ(CreateFileMappingW(f, nullptr, PAGE_READONLY, 0, 2 * k64K, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY);
  EXPECT_EQ(GetFileSize(f, nullptr), 3u);
  HANDLE m = CreateFileMappingW(f, nullptr, PAGE_READWRITE, 0, 2 * k64K, nullptr);
  ASSERT_NE(m, nullptr);
  // The file grows when the mapping is created, before any view exists.
  EXPECT_EQ(GetFileSize(f, nullptr), 2 * k64K);
  // The second 64 KB block, which lies wholly in the grown part.
  auto* tail = static_cast<char*>(MapViewOfFile(m, FILE_MAP_WRITE, 0, k64K, 0));
  ASSERT_NE(tail, nullptr);
  tail[k64K - 1] = 'Z';  // the last byte of the grown file
  EXPECT_TRUE(UnmapViewOfFile(tail));
  CloseHandle(m);
  CloseHandle(f);
  std::string after = ReadFileBytes(dir / "f");
  ASSERT_EQ(after.size(), 2 * k64K);
  EXPECT_EQ(after.substr(0, 3), "abc");
  EXPECT_EQ(after.back(), 'Z');
}

// INVALID_HANDLE_VALUE asks for memory with no file behind it. Here a size is required, as there
// is no file to take it from.
TEST(FileMapping, AnonymousMemorySharedByItsViews) {
  HANDLE m = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 3 * k64K, nullptr);
  ASSERT_NE(m, nullptr);
  auto* a = static_cast<unsigned char*>(MapViewOfFile(m, FILE_MAP_WRITE, 0, 0, 0));
  // This view covers only the second block, so b[5] and a[k64K + 5] are the same byte.
  auto* b = static_cast<unsigned char*>(MapViewOfFile(m, FILE_MAP_READ, 0, k64K, k64K));
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(a[3 * k64K - 1], 0);  // zero-filled
  a[k64K + 5] = 0x5A;
  EXPECT_EQ(b[5], 0x5A);
  EXPECT_TRUE(UnmapViewOfFile(a));
  EXPECT_TRUE(UnmapViewOfFile(b));
  CloseHandle(m);
}

// Runs tables of bad requests for mappings and views, then checks unmapping with a wrong address
// and unmapping twice.
TEST(FileMapping, ErrorsAsThePlatformGivesThem) {
  ScratchDir dir("maperr");
  ASSERT_TRUE(WriteFileBytes(dir / "f", Pattern(2 * k64K)));
  ASSERT_TRUE(WriteFileBytes(dir / "empty", ""));
  HANDLE ro = Open(dir / "f", GENERIC_READ);
  // Opened for writing too, so that the failure for the empty file comes from its size and not
  // from missing access.
  HANDLE empty = Open(dir / "empty", GENERIC_READ | GENERIC_WRITE);
  ASSERT_NE(ro, INVALID_HANDLE_VALUE);
  ASSERT_NE(empty, INVALID_HANDLE_VALUE);
  struct CreateCase {
    const char* name;
    HANDLE file;
    DWORD protect;
    DWORD size;
    DWORD error;
  } creates[] = {
      {"read-write on a read-only handle", ro, PAGE_READWRITE, 0, ERROR_ACCESS_DENIED},
      {"empty file, size 0", empty, PAGE_READWRITE, 0, ERROR_FILE_INVALID},
      {"unknown protection", ro, 0x40, 0, ERROR_INVALID_PARAMETER},
      {"anonymous without a size", INVALID_HANDLE_VALUE, PAGE_READWRITE, 0, ERROR_INVALID_PARAMETER},
      {"not a file handle", nullptr, PAGE_READONLY, 0, ERROR_INVALID_HANDLE},
  };
  for (const auto& c : creates) {
    SCOPED_TRACE(c.name);
    // Cleared so that the code checked below must come from this call and not from an earlier
    // case.
    SetLastError(0);
    EXPECT_EQ(CreateFileMappingW(c.file, nullptr, c.protect, 0, c.size, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), c.error);
  }
  HANDLE m = CreateFileMappingW(ro, nullptr, PAGE_READONLY, 0, 0, nullptr);
  ASSERT_NE(m, nullptr);
  // The mapping is exactly 2 * k64K long. An offset equal to that leaves nothing to map, and k64K
  // + 1 bytes from the second block is one byte too many.
  struct ViewCase {
    const char* name;
    DWORD access;
    DWORD offset;
    SIZE_T size;
    DWORD error;
  } views[] = {
      {"write view of a read-only mapping", FILE_MAP_WRITE, 0, 0, ERROR_ACCESS_DENIED},
      {"offset off the granularity", FILE_MAP_READ, 4096, 0, ERROR_MAPPED_ALIGNMENT},
      {"offset at the end", FILE_MAP_READ, 2 * k64K, 0, ERROR_ACCESS_DENIED},
      {"size past the end", FILE_MAP_READ, k64K, k64K + 1, ERROR_ACCESS_DENIED},
      {"no access", 0, 0, 0, ERROR_INVALID_PARAMETER},
  };
  for (const auto& c : views) {
    SCOPED_TRACE(c.name);
    SetLastError(0);
    EXPECT_EQ(MapViewOfFile(m, c.access, 0, c.offset, c.size), nullptr);
    EXPECT_EQ(GetLastError(), c.error);
  }
  auto* v = static_cast<char*>(MapViewOfFile(m, FILE_MAP_READ, 0, 0, 10));
  ASSERT_NE(v, nullptr);
  SetLastError(0);
  EXPECT_FALSE(UnmapViewOfFile(v + 1));  // only the base address unmaps
  EXPECT_EQ(GetLastError(), ERROR_INVALID_ADDRESS);
  EXPECT_TRUE(UnmapViewOfFile(v));
  // The first unmap ended the view, so its base address is no longer known.
  EXPECT_FALSE(UnmapViewOfFile(v));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_ADDRESS);
  CloseHandle(m);
  CloseHandle(ro);
  CloseHandle(empty);
}

}  // namespace
