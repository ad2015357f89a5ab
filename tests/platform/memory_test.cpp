/*
 * Checks the global heap calls and the virtual memory calls. The heap tests cover fixed blocks,
 * whose handle is the data pointer, and movable blocks, whose handle must be locked to get a
 * pointer, through allocation, resizing, conversion and misuse. The virtual memory tests reserve,
 * commit, decommit and release address ranges, and read the real page protection from
 * /proc/self/maps instead of relying on return values alone. Many failure checks set the last
 * error beforehand, so that the code they read is the one the call left.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/base/errors.h"
#include "platform/kernel/memory.h"
#include "platform/kernel/sync.h"

namespace {

// True when n is 0, as there is no byte to refuse.
bool AllZero(const void* p, size_t n) {
  auto* b = static_cast<const unsigned char*>(p);
  for (size_t i = 0; i < n; ++i)
    if (b[i] != 0) return false;
  return true;
}

// For a fixed block the handle is the address of the data, so locking and looking up the handle
// both give back the same value. GlobalFree returns null on success.
TEST(GlobalMemory, FixedBlocksArePlainPointers) {
  HGLOBAL h = GlobalAlloc(GPTR, 100);
  ASSERT_NE(h, nullptr);
  EXPECT_TRUE(AllZero(h, 100));
  EXPECT_EQ(GlobalSize(h), 100u);
  EXPECT_EQ(GlobalLock(h), h);
  EXPECT_EQ(GlobalHandle(h), h);
  EXPECT_TRUE(GlobalUnlock(h));
  std::memset(h, 0x5A, 100);  // the whole block is ours
  EXPECT_EQ(GlobalFree(h), nullptr);

  // A fixed block of size 0 is still a real block with a non-null handle, and has to be freed.
  HGLOBAL empty = GlobalAlloc(GMEM_FIXED, 0);
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(GlobalSize(empty), 0u);
  EXPECT_EQ(GlobalFree(empty), nullptr);
}

// Follows the lock count of a movable block up to 2 and back to 0, and checks that the handle is a
// number from 32 to 0x7FFFFFFF and not the data's address.
TEST(GlobalMemory, MovableBlocksAreSmallHandlesWithALockCount) {
  HGLOBAL h = GlobalAlloc(GHND, 64);
  ASSERT_NE(h, nullptr);
  uintptr_t v = reinterpret_cast<uintptr_t>(h);
  EXPECT_GE(v, 32u);
  EXPECT_LE(v, 0x7FFFFFFFu);
  EXPECT_EQ(GlobalSize(h), 64u);

  void* p = GlobalLock(h);
  ASSERT_NE(p, nullptr);
  EXPECT_NE(p, h);
  EXPECT_TRUE(AllZero(p, 64));
  EXPECT_EQ(GlobalLock(h), p);  // lock count 2
  EXPECT_EQ(GlobalHandle(p), h);
  EXPECT_TRUE(GlobalUnlock(h));  // still locked once
  // Set to some other error first, so that NO_ERROR below shows the call reset it. That is how a
  // caller tells "now unlocked" from a failure, since both return FALSE.
  SetLastError(ERROR_ACCESS_DENIED);
  EXPECT_FALSE(GlobalUnlock(h));  // now unlocked: FALSE with no error
  EXPECT_EQ(GetLastError(), NO_ERROR);
  EXPECT_FALSE(GlobalUnlock(h));  // was not locked
  EXPECT_EQ(GetLastError(), ERROR_NOT_LOCKED);
  EXPECT_EQ(GlobalFree(h), nullptr);
  // Once the block is freed, its old data pointer leads to no handle.
  EXPECT_EQ(GlobalHandle(p), nullptr);
}

// Takes one movable block through growing, a refused growth, shrinking and growing again, then
// grows a fixed block.
TEST(GlobalMemory, ReAllocKeepsContentsAndZeroesTheGrownTail) {
  // Movable: the handle stays, the tail is zero with GMEM_ZEROINIT.
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 16);
  ASSERT_NE(h, nullptr);
  std::memset(GlobalLock(h), 0xAB, 16);
  GlobalUnlock(h);
  // The handle stays the same, but the data may move, so the pointer has to be fetched again with
  // GlobalLock.
  EXPECT_EQ(GlobalReAlloc(h, 4096, GMEM_ZEROINIT), h);
  EXPECT_EQ(GlobalSize(h), 4096u);
  // This lock is held through the next steps, which depend on the block being locked.
  auto* p = static_cast<unsigned char*>(GlobalLock(h));
  for (int i = 0; i < 16; ++i) EXPECT_EQ(p[i], 0xAB) << i;
  EXPECT_TRUE(AllZero(p + 16, 4096 - 16));

  // Locked: growing without GMEM_MOVEABLE must not move it under the caller's pointer.
  SetLastError(0);
  EXPECT_EQ(GlobalReAlloc(h, 1 << 20, GMEM_ZEROINIT), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY);
  // The refused call must leave the size and the contents as they were.
  EXPECT_EQ(GlobalSize(h), 4096u);
  EXPECT_EQ(GlobalLock(h), p);  // unchanged block (lock count 2 now)
  GlobalUnlock(h);
  EXPECT_EQ(GlobalReAlloc(h, 8, 0), h);  // shrinking in place is fine while locked
  EXPECT_EQ(GlobalSize(h), 8u);
  // GMEM_MOVEABLE allows the move even while the block is locked. p may be stale from here on,
  // which is why the data is read through q.
  EXPECT_EQ(GlobalReAlloc(h, 1 << 20, GMEM_MOVEABLE | GMEM_ZEROINIT), h);
  auto* q = static_cast<unsigned char*>(GlobalLock(h));
  EXPECT_EQ(q[7], 0xAB);
  // Bytes 8 to 15 held 0xAB before the shrink to 8, so they show whether zeroing starts at the
  // current size or at an older, larger one.
  EXPECT_TRUE(AllZero(q + 8, (1 << 20) - 8));  // the grown tail counts from the current size
  // The block is still locked here; freeing does not wait for the count to reach zero.
  EXPECT_EQ(GlobalFree(h), nullptr);

  // Fixed: the returned pointer is the block.
  auto* f = static_cast<unsigned char*>(GlobalAlloc(GMEM_FIXED, 8));
  ASSERT_NE(f, nullptr);
  std::memset(f, 0x11, 8);
  // Here the flag lets a fixed block change its address. The result is the only pointer to use
  // afterwards, as f may be gone.
  auto* g = static_cast<unsigned char*>(GlobalReAlloc(f, 100000, GMEM_MOVEABLE | GMEM_ZEROINIT));
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(GlobalSize(g), 100000u);
  EXPECT_EQ(g[7], 0x11);
  EXPECT_TRUE(AllZero(g + 8, 100000 - 8));
  // The block may also have grown in place, and then f is still valid, so the old pointer is
  // checked only after a move.
  if (g != f) {
    EXPECT_EQ(GlobalSize(f), 0u);  // the old pointer is no block any more
  }
  EXPECT_EQ(GlobalFree(g), nullptr);
}

// Covers movable blocks without memory, and the change of a fixed block into a movable one.
TEST(GlobalMemory, EmptyMovableBlocksAndModify) {
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 0);
  ASSERT_NE(h, nullptr);
  // A movable block of size 0 has a handle but no memory, so locking it fails as for a discarded
  // block. The resize below gives it memory under the same handle.
  EXPECT_EQ(GlobalLock(h), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_DISCARDED);
  EXPECT_EQ(GlobalReAlloc(h, 32, GMEM_ZEROINIT), h);
  void* p = GlobalLock(h);
  ASSERT_NE(p, nullptr);
  EXPECT_TRUE(AllZero(p, 32));
  GlobalUnlock(h);
  EXPECT_EQ(GlobalFree(h), nullptr);

  // GMEM_MODIFY turns a fixed block into a movable one in place.
  void* f = GlobalAlloc(GPTR, 24);
  ASSERT_NE(f, nullptr);
  // With GMEM_MODIFY the size argument is not applied: 0 is passed and the block keeps its 24
  // bytes. The data stays at f, which is now what locking m returns.
  HGLOBAL m = GlobalReAlloc(f, 0, GMEM_MODIFY | GMEM_MOVEABLE);
  ASSERT_NE(m, nullptr);
  EXPECT_NE(m, f);
  EXPECT_EQ(GlobalLock(m), f);
  EXPECT_EQ(GlobalHandle(f), m);
  EXPECT_EQ(GlobalSize(m), 24u);
  // GlobalFree gives back its argument on failure. f is now only the data's address, and the block
  // must be freed through m.
  EXPECT_EQ(GlobalFree(f), f);  // no longer a fixed block
  EXPECT_EQ(GlobalFree(m), nullptr);
}

// Passes things that are not live blocks to the global calls, then passes a live block to the
// kernel object calls.
TEST(GlobalMemory, BadBlocksFailAndKindsAreNotMixed) {
  int onStack = 0;
  HGLOBAL freed = GlobalAlloc(GHND, 8);
  ASSERT_EQ(GlobalFree(freed), nullptr);
  void* freedFixed = GlobalAlloc(GPTR, 8);
  ASSERT_EQ(GlobalFree(freedFixed), nullptr);
  HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  ASSERT_NE(event, nullptr);
  // A stack address, a freed block of each kind, a live kernel handle and an arbitrary number. The
  // calls have to reject them by looking them up, as reading memory at such an address could
  // crash.
  const HGLOBAL bad[] = {&onStack, freed, freedFixed, event, reinterpret_cast<HGLOBAL>(0x1234)};
  for (HGLOBAL h : bad) {
    SetLastError(0);
    EXPECT_EQ(GlobalFree(h), h);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_EQ(GlobalLock(h), nullptr);
    EXPECT_EQ(GlobalSize(h), 0u);
    EXPECT_FALSE(GlobalUnlock(h));
    EXPECT_EQ(GlobalReAlloc(h, 16, 0), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  }
  // Null is accepted, and the result is the same as for a successful free.
  EXPECT_EQ(GlobalFree(nullptr), nullptr);
  EXPECT_EQ(GlobalHandle(&onStack), nullptr);
  // A movable block is no kernel object, and stays usable after being refused.
  HGLOBAL h = GlobalAlloc(GHND, 8);
  SetLastError(0);
  EXPECT_FALSE(CloseHandle(h));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_EQ(WaitForSingleObject(h, 0), WAIT_FAILED);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  // The refused CloseHandle and wait must not have released or damaged the block.
  EXPECT_NE(GlobalLock(h), nullptr);
  EXPECT_EQ(GlobalFree(h), nullptr);
  EXPECT_TRUE(CloseHandle(event));
}

// The protection of the mapping that holds addr, from /proc/self/maps ("rw-p", "---p"...).
std::string ProtectionAt(const void* addr) {
  std::ifstream maps("/proc/self/maps");
  std::string line;
  uintptr_t a = reinterpret_cast<uintptr_t>(addr);
  // A line begins with a range and its permissions, such as "7f0000000000-7f0000010000 rw-p", in
  // hex without a prefix. The upper end is exclusive, so an address equal to it belongs to the
  // next mapping, if any.
  while (std::getline(maps, line)) {
    std::istringstream in(line);
    std::string range, perms;
    in >> range >> perms;
    size_t dash = range.find('-');
    uintptr_t lo = std::stoull(range.substr(0, dash), nullptr, 16);
    uintptr_t hi = std::stoull(range.substr(dash + 1), nullptr, 16);
    if (a >= lo && a < hi) return perms;
  }
  return "unmapped";
}

// The page size that the expected results below are worked out with.
constexpr size_t kPage = 4096;

// Takes a range of 1 MB through its whole life, checking after each step which pages are
// accessible and what they contain.
TEST(VirtualMemory, ReserveCommitDecommitRelease) {
  const size_t size = 1 << 20;
  auto* base = static_cast<unsigned char*>(VirtualAlloc(nullptr, size, MEM_RESERVE, PAGE_NOACCESS));
  ASSERT_NE(base, nullptr);
  // Reservations begin on a 64 KB boundary.
  EXPECT_EQ(reinterpret_cast<uintptr_t>(base) % 0x10000, 0u);
  // Reserved pages that are not committed show up as a mapping without any access, unlike released
  // ones, which are not mapped at all.
  EXPECT_EQ(ProtectionAt(base), "---p");
  EXPECT_EQ(ProtectionAt(base + size - 1), "---p");

  // Commit the two pages holding [base + page + 10, +page); the result is the first page.
  unsigned char* second = base + kPage;
  // Counted from base, the request covers bytes 4106 to 8201, which touches the pages at 4096 and
  // 8192. Both are committed whole, and the result is rounded down to the first.
  EXPECT_EQ(VirtualAlloc(second + 10, kPage, MEM_COMMIT, PAGE_READWRITE), second);
  EXPECT_EQ(ProtectionAt(second), "rw-p");
  EXPECT_EQ(ProtectionAt(second + 2 * kPage - 1), "rw-p");
  EXPECT_EQ(ProtectionAt(base), "---p");
  // The page before and the page after the two must still be only reserved.
  EXPECT_EQ(ProtectionAt(second + 2 * kPage), "---p");
  EXPECT_TRUE(AllZero(second, 2 * kPage));
  std::memset(second, 0xC3, 2 * kPage);

  // Committing again keeps the contents.
  EXPECT_EQ(VirtualAlloc(second, kPage, MEM_COMMIT, PAGE_READWRITE), second);
  EXPECT_EQ(second[kPage - 1], 0xC3);

  // Decommit the first of them: it reads as zero when committed again, the other keeps its data.
  EXPECT_TRUE(VirtualFree(second, kPage, MEM_DECOMMIT));
  EXPECT_EQ(ProtectionAt(second), "---p");
  EXPECT_EQ(second[kPage], 0xC3);
  // Committed read-only this time, so the protection comes from the new call and not from the
  // earlier commit.
  EXPECT_EQ(VirtualAlloc(second, kPage, MEM_COMMIT, PAGE_READONLY), second);
  EXPECT_EQ(ProtectionAt(second), "r--p");
  EXPECT_TRUE(AllZero(second, kPage));

  // Decommit with size 0 from the base: the whole reservation.
  EXPECT_TRUE(VirtualFree(base, 0, MEM_DECOMMIT));
  EXPECT_EQ(ProtectionAt(second + kPage), "---p");
  // A size of 1 still commits a whole page. That page held 0xC3 until the decommit, so the zeros
  // checked next show its contents were dropped.
  EXPECT_EQ(VirtualAlloc(second + kPage, 1, MEM_COMMIT, PAGE_READWRITE), second + kPage);
  EXPECT_TRUE(AllZero(second + kPage, kPage));

  EXPECT_TRUE(VirtualFree(base, 0, MEM_RELEASE));
  EXPECT_EQ(ProtectionAt(base), "unmapped");
  SetLastError(0);
  EXPECT_FALSE(VirtualFree(base, 0, MEM_RELEASE));  // already gone
  EXPECT_EQ(GetLastError(), ERROR_INVALID_ADDRESS);
  // Committing at a given address needs a reservation there, and this one has been released.
  EXPECT_EQ(VirtualAlloc(second, kPage, MEM_COMMIT, PAGE_READWRITE), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_ADDRESS);
}

// With a null address, MEM_COMMIT alone also reserves the range, so both flag sets must behave
// alike.
TEST(VirtualMemory, ReserveAndCommitInOneCall) {
  for (DWORD type : {MEM_RESERVE | MEM_COMMIT, MEM_COMMIT}) {
    // One byte over three pages, 12289 bytes, is rounded up to four pages, 16384 bytes.
    auto* p = static_cast<unsigned char*>(VirtualAlloc(nullptr, 3 * kPage + 1, type, PAGE_READWRITE));
    ASSERT_NE(p, nullptr) << type;
    EXPECT_EQ(ProtectionAt(p + 4 * kPage - 1), "rw-p");  // whole pages
    EXPECT_TRUE(AllZero(p, 4 * kPage));
    p[4 * kPage - 1] = 1;
    EXPECT_TRUE(VirtualFree(p, 0, MEM_RELEASE));
  }
}

// Checks that a taken range is refused and that the same range can be reserved once it is free.
TEST(VirtualMemory, ReserveAtAnAddress) {
  auto* p = static_cast<unsigned char*>(VirtualAlloc(nullptr, 0x40000, MEM_RESERVE, PAGE_NOACCESS));
  ASSERT_NE(p, nullptr);
  // The range is taken: a second reservation there fails.
  EXPECT_EQ(VirtualAlloc(p + 0x10000, 0x10000, MEM_RESERVE, PAGE_NOACCESS), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_ADDRESS);
  ASSERT_TRUE(VirtualFree(p, 0, MEM_RELEASE));
  // Free again: reserve and commit there, the address rounded down to 64 KB.
  EXPECT_EQ(VirtualAlloc(p + 0x10010, 0x100, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE), p + 0x10000);
  // The address asked for lies 0x10 bytes into the block; the release below has to use the rounded
  // address that the call returned.
  EXPECT_EQ(ProtectionAt(p + 0x10010), "rw-p");
  EXPECT_TRUE(VirtualFree(p + 0x10000, 0, MEM_RELEASE));
}

// Runs tables of bad allocations and bad frees around one reservation of 16 pages, which must come
// through unchanged.
TEST(VirtualMemory, BadRequestsFail) {
  auto* base = static_cast<unsigned char*>(VirtualAlloc(nullptr, 16 * kPage, MEM_RESERVE, PAGE_NOACCESS));
  ASSERT_NE(base, nullptr);
  int onStack = 0;
  struct AllocCase {
    const char* name;
    void* addr;
    SIZE_T size;
    DWORD type;
    DWORD protect;
    DWORD error;
  };
  // The last case starts in the final page, 15, and asks for two, so it runs one page past the
  // end; a range that is only partly inside is refused as a whole.
  const AllocCase allocs[] = {
      {"zero size", nullptr, 0, MEM_RESERVE, PAGE_READWRITE, ERROR_INVALID_PARAMETER},
      {"no type", nullptr, kPage, 0, PAGE_READWRITE, ERROR_INVALID_PARAMETER},
      {"decommit as type", nullptr, kPage, MEM_DECOMMIT, PAGE_READWRITE, ERROR_INVALID_PARAMETER},
      {"executable", nullptr, kPage, MEM_COMMIT, 0x40, ERROR_INVALID_PARAMETER},
      {"no protection", nullptr, kPage, MEM_COMMIT, 0, ERROR_INVALID_PARAMETER},
      {"commit outside", &onStack, 4, MEM_COMMIT, PAGE_READWRITE, ERROR_INVALID_ADDRESS},
      {"commit past the end", base + 15 * kPage, 2 * kPage, MEM_COMMIT, PAGE_READWRITE, ERROR_INVALID_ADDRESS},
  };
  for (const AllocCase& c : allocs) {
    SetLastError(0);
    EXPECT_EQ(VirtualAlloc(c.addr, c.size, c.type, c.protect), nullptr) << c.name;
    EXPECT_EQ(GetLastError(), c.error) << c.name;
  }
  struct FreeCase {
    const char* name;
    void* addr;
    SIZE_T size;
    DWORD type;
    DWORD error;
  };
  // Release takes the exact base address and a size of 0, even when the size given is the true
  // one. Decommit takes a range, which has to lie within one reservation.
  const FreeCase frees[] = {
      {"release with a size", base, 16 * kPage, MEM_RELEASE, ERROR_INVALID_PARAMETER},
      {"release inside", base + kPage, 0, MEM_RELEASE, ERROR_INVALID_ADDRESS},
      {"release null", nullptr, 0, MEM_RELEASE, ERROR_INVALID_ADDRESS},
      {"both types", base, 0, MEM_RELEASE | MEM_DECOMMIT, ERROR_INVALID_PARAMETER},
      {"no type", base, 0, 0, ERROR_INVALID_PARAMETER},
      {"decommit outside", &onStack, 4, MEM_DECOMMIT, ERROR_INVALID_ADDRESS},
      {"decommit past the end", base + 15 * kPage, 2 * kPage, MEM_DECOMMIT, ERROR_INVALID_ADDRESS},
  };
  for (const FreeCase& c : frees) {
    SetLastError(0);
    EXPECT_FALSE(VirtualFree(c.addr, c.size, c.type)) << c.name;
    EXPECT_EQ(GetLastError(), c.error) << c.name;
  }
  EXPECT_EQ(ProtectionAt(base), "---p");  // none of that touched the reservation
  EXPECT_TRUE(VirtualFree(base, 0, MEM_RELEASE));
}

}  // namespace
