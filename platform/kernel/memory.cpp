// Global memory blocks (fixed pointers and movable handles) and virtual memory over mmap.
#include "platform/kernel/memory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "platform/base/errors.h"
#include "platform/base/internal/handle_table.h"

using velq::plat::HandleKind;
using velq::plat::HandleTable;
using velq::plat::KernelObject;
using velq::plat::KindMask;

namespace {

// ---- Global memory --------------------------------------------------------------------------

// One block. A fixed block is known by its data pointer; a movable one by its handle, and also by
// its data pointer for GlobalHandle.
struct GlobalBlock : KernelObject {
  // Null only for a movable block of 0 bytes; otherwise it is also the block's key in byData.
  void* data = nullptr;
  // The size last asked for, which can be less than the memory behind data: a fixed block of 0
  // bytes has 1 byte allocated, and shrinking returns nothing.
  size_t size = 0;
  bool movable = false;
  HANDLE handle = nullptr;
  // Counts GlobalLock calls on a movable block; fixed blocks are not counted.
  uint32_t locks = 0;
  ~GlobalBlock() override { std::free(data); }
};

// mu guards the map and the fields of the blocks already published. For a fixed block the map
// holds the owning reference; a movable block is also held by the handle table.
struct GlobalState {
  std::mutex mu;
  std::unordered_map<const void*, std::shared_ptr<GlobalBlock>> byData;
};

GlobalState& Globals() {
  static GlobalState* s = new GlobalState;  // kept for the life of the process
  return *s;
}

constexpr uint32_t kGlobalKind = KindMask(HandleKind::GlobalMemory);

// The block of a fixed pointer or a movable handle; call with the state's lock held.
std::shared_ptr<GlobalBlock> ResolveBlock(GlobalState& g, const void* h) {
  if (!h) return nullptr;
  auto it = g.byData.find(h);
  // The data pointer of a movable block is not accepted in place of its handle; only GlobalHandle
  // translates one into the other.
  if (it != g.byData.end() && !it->second->movable) return it->second;
  auto b = HandleTable::Instance().Find<GlobalBlock>(const_cast<void*>(h), kGlobalKind);
  return (b && b->movable) ? b : nullptr;
}

void* AllocData(size_t bytes, bool zero) {
  // Even 0 bytes get a real allocation, since a fixed block needs a non-null, distinct address to
  // be known by.
  size_t n = bytes ? bytes : 1;
  return zero ? std::calloc(n, 1) : std::malloc(n);
}

HGLOBAL FailNull(DWORD err) {
  SetLastError(err);
  return nullptr;
}

// Resizes b's memory to bytes; moving it is allowed when mayMove. Returns 0 or the error. Lock held.
DWORD ResizeBlock(GlobalState& g, const std::shared_ptr<GlobalBlock>& b, size_t bytes, bool zero, bool mayMove) {
  // The handle stays valid without memory: GlobalLock then reports ERROR_DISCARDED until a resize
  // gives the block memory again.
  if (b->movable && bytes == 0) {
    if (b->data) g.byData.erase(b->data);
    std::free(b->data);
    b->data = nullptr;
    b->size = 0;
    return NO_ERROR;
  }
  if (!b->data) {  // a movable block of 0 bytes gets memory again
    void* fresh = AllocData(bytes, zero);
    if (!fresh) return ERROR_NOT_ENOUGH_MEMORY;
    g.byData[fresh] = b;
    b->data = fresh;
    b->size = bytes;
    return NO_ERROR;
  }
  // Only the recorded size drops. A block taken from 100 bytes to 40 and then to 80 counts as
  // growing, although its old memory would still hold 80: it moves, 40 bytes are copied and, if
  // asked for, the other 40 are zeroed.
  if (bytes <= b->size) {  // shrinking stays in place
    b->size = bytes;
    return NO_ERROR;
  }
  if (!mayMove) return ERROR_NOT_ENOUGH_MEMORY;
  void* grown = std::malloc(bytes);
  if (!grown) return ERROR_NOT_ENOUGH_MEMORY;
  g.byData[grown] = b;  // may throw: nothing has changed yet
  std::memcpy(grown, b->data, b->size);
  if (zero) std::memset(static_cast<char*>(grown) + b->size, 0, bytes - b->size);
  g.byData.erase(b->data);
  std::free(b->data);
  b->data = grown;
  b->size = bytes;
  return NO_ERROR;
}

// ---- Virtual memory -------------------------------------------------------------------------

constexpr uintptr_t kGranularity = 0x10000;  // reservations start on 64 KB boundaries

// mu also covers the system calls that change a reservation, so map and address space stay in
// step. Which pages are committed is not recorded here; reserved pages are simply PROT_NONE until
// mprotect opens them.
struct VirtualState {
  std::mutex mu;
  std::map<uintptr_t, size_t> regions;  // base -> length of each reservation
};

VirtualState& Virtuals() {
  static VirtualState* s = new VirtualState;  // kept for the life of the process
  return *s;
}

uintptr_t PageSize() {
  static const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  return page;
}

// The mask works only when unit is a power of two: 0x12345 with unit 0x1000 gives 0x12000.
uintptr_t RoundDown(uintptr_t v, uintptr_t unit) { return v & ~(unit - 1); }

// Rounds v up to a multiple of unit; false on overflow.
bool RoundUp(uintptr_t v, uintptr_t unit, uintptr_t* out) {
  // The test comes first because the addition below would wrap around. With unit 0x1000, 0x1001
  // becomes 0x2000 and 0x2000 stays.
  if (v > UINTPTR_MAX - (unit - 1)) return false;
  *out = (v + unit - 1) & ~(unit - 1);
  return true;
}

// Matches whole values, so a protection combined with other bits, or an executable one, is refused
// and *prot is left as it was.
bool ProtectionOf(DWORD flProtect, int* prot) {
  switch (flProtect) {
    case PAGE_NOACCESS: *prot = PROT_NONE; return true;
    case PAGE_READONLY: *prot = PROT_READ; return true;
    case PAGE_READWRITE: *prot = PROT_READ | PROT_WRITE; return true;
    default: return false;
  }
}

// The reservation holding [start, end), or regions.end(). Lock held.
std::map<uintptr_t, size_t>::iterator RegionOf(VirtualState& v, uintptr_t start, uintptr_t end) {
  // upper_bound finds the first reservation that begins after start, so the one before it is the
  // only candidate. With a reservation of 0x3000 bytes at 0x10000, the range 0x12000 to 0x14000
  // fails because it ends past 0x13000. A range across two neighbouring reservations fails too.
  auto it = v.regions.upper_bound(start);
  if (it == v.regions.begin()) return v.regions.end();
  --it;
  if (start < it->first || end > it->first + it->second) return v.regions.end();
  return it;
}

// Reserves len bytes (a multiple of the page size) at want, or anywhere on a 64 KB boundary.
void* Reserve(uintptr_t want, size_t len) {
  // The pages start without access and without swap set aside, so a large reservation costs
  // address space, not memory.
  const int flags = MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE;
  if (want) {
    // MAP_FIXED_NOREPLACE fails when something is already mapped there, where plain MAP_FIXED
    // would silently replace it.
    void* p = mmap(reinterpret_cast<void*>(want), len, PROT_NONE, flags | MAP_FIXED_NOREPLACE, -1, 0);
    if (p == MAP_FAILED) return nullptr;
    if (reinterpret_cast<uintptr_t>(p) != want) {  // a kernel that ignores the flag
      munmap(p, len);
      return nullptr;
    }
    return p;
  }
  if (len > SIZE_MAX - kGranularity) return nullptr;
  // mmap promises only page alignment, so 64 KB extra is taken and both ends are trimmed. For
  // 0x3000 bytes, 0x13000 are mapped; if they start at 0x5000 past a boundary, 0xB000 go from the
  // front and 0x5000 from the back.
  size_t over = len + kGranularity;
  void* p = mmap(nullptr, over, PROT_NONE, flags, -1, 0);
  if (p == MAP_FAILED) return nullptr;
  uintptr_t raw = reinterpret_cast<uintptr_t>(p);
  uintptr_t base = (raw + kGranularity - 1) & ~(kGranularity - 1);
  if (base > raw) munmap(p, base - raw);
  uintptr_t tail = raw + over - (base + len);
  if (tail) munmap(reinterpret_cast<void*>(base + len), tail);
  return reinterpret_cast<void*>(base);
}

BOOL FailFalse(DWORD err) {
  SetLastError(err);
  return FALSE;
}

}  // namespace

// A fixed block is returned as its data pointer, a movable one as a handle. The memory is obtained
// before the lock is taken, and on failure the block's destructor frees it.
PLATFORM_API HGLOBAL GlobalAlloc(UINT uFlags, SIZE_T dwBytes) {
  try {
    GlobalState& g = Globals();
    auto b = std::make_shared<GlobalBlock>();
    b->movable = (uFlags & GMEM_MOVEABLE) != 0;
    b->size = dwBytes;
    if (!b->movable || dwBytes != 0) {
      b->data = AllocData(dwBytes, (uFlags & GMEM_ZEROINIT) != 0);
      if (!b->data) return FailNull(ERROR_NOT_ENOUGH_MEMORY);
    }
    std::lock_guard<std::mutex> lock(g.mu);
    if (!b->movable) {
      g.byData[b->data] = b;
      return b->data;
    }
    b->handle = HandleTable::Instance().Insert(HandleKind::GlobalMemory, b);
    if (!b->handle) return FailNull(ERROR_NOT_ENOUGH_MEMORY);
    if (b->data) g.byData[b->data] = b;
    return b->handle;
  } catch (...) {
    return FailNull(ERROR_NOT_ENOUGH_MEMORY);
  }
}

PLATFORM_API HGLOBAL GlobalReAlloc(HGLOBAL hMem, SIZE_T dwBytes, UINT uFlags) {
  try {
    GlobalState& g = Globals();
    std::lock_guard<std::mutex> lock(g.mu);
    auto b = ResolveBlock(g, hMem);
    if (!b) return FailNull(ERROR_INVALID_HANDLE);
    // With GMEM_MODIFY the size is ignored and only the change from fixed to movable has an
    // effect. After it the old pointer no longer names the block: callers must go on with the
    // returned handle.
    if (uFlags & GMEM_MODIFY) {
      if (b->movable || !(uFlags & GMEM_MOVEABLE)) return hMem;
      HANDLE h = HandleTable::Instance().Insert(HandleKind::GlobalMemory, b);
      if (!h) return FailNull(ERROR_NOT_ENOUGH_MEMORY);
      // Set only once the handle exists, so a full handle table leaves the block fixed and still
      // usable.
      b->movable = true;
      b->handle = h;
      return h;
    }
    // A locked movable block has pointers in use, so it grows only if the caller passes
    // GMEM_MOVEABLE. A fixed block may move without the flag, which is why the result must replace
    // the old pointer.
    bool mayMove = !b->movable || b->locks == 0 || (uFlags & GMEM_MOVEABLE) != 0;
    DWORD err = ResizeBlock(g, b, dwBytes, (uFlags & GMEM_ZEROINIT) != 0, mayMove);
    if (err != NO_ERROR) return FailNull(err);
    return b->movable ? b->handle : b->data;
  } catch (...) {
    return FailNull(ERROR_NOT_ENOUGH_MEMORY);
  }
}

// Null comes back on success and hMem itself on failure. Freeing null does nothing and succeeds.
PLATFORM_API HGLOBAL GlobalFree(HGLOBAL hMem) {
  if (!hMem) return nullptr;
  std::shared_ptr<GlobalBlock> b;  // freed after the lock is let go
  std::shared_ptr<KernelObject> removed;
  {
    GlobalState& g = Globals();
    std::lock_guard<std::mutex> lock(g.mu);
    b = ResolveBlock(g, hMem);
    if (!b) {
      SetLastError(ERROR_INVALID_HANDLE);
      return hMem;
    }
    // The key must go before the memory does: once freed, the address can be given to a new block,
    // whose entry would then be erased.
    if (b->data) g.byData.erase(b->data);
    if (b->movable) removed = HandleTable::Instance().Remove(b->handle, kGlobalKind);
  }
  return nullptr;
}

PLATFORM_API LPVOID GlobalLock(HGLOBAL hMem) {
  GlobalState& g = Globals();
  std::lock_guard<std::mutex> lock(g.mu);
  auto b = ResolveBlock(g, hMem);
  if (!b) return FailNull(ERROR_INVALID_HANDLE);
  // A fixed block is always in place, so its pointer is returned without counting and GlobalUnlock
  // has nothing to undo.
  if (!b->movable) return b->data;
  if (!b->data) return FailNull(ERROR_DISCARDED);
  ++b->locks;
  return b->data;
}

PLATFORM_API BOOL GlobalUnlock(HGLOBAL hMem) {
  GlobalState& g = Globals();
  std::lock_guard<std::mutex> lock(g.mu);
  auto b = ResolveBlock(g, hMem);
  if (!b) return FailFalse(ERROR_INVALID_HANDLE);
  if (!b->movable) return TRUE;
  if (b->locks == 0) return FailFalse(ERROR_NOT_LOCKED);
  if (--b->locks > 0) return TRUE;
  // FALSE with NO_ERROR means that the last lock is gone, not a failure. After two locks, the
  // first unlock returns TRUE, the second FALSE with NO_ERROR, and a third FALSE with
  // ERROR_NOT_LOCKED.
  return FailFalse(NO_ERROR);
}

// A result of 0 can be an empty block as well as a failure, and success does not clear the last
// error.
PLATFORM_API SIZE_T GlobalSize(HGLOBAL hMem) {
  GlobalState& g = Globals();
  std::lock_guard<std::mutex> lock(g.mu);
  auto b = ResolveBlock(g, hMem);
  if (!b) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  return b->size;
}

PLATFORM_API HGLOBAL GlobalHandle(LPCVOID pMem) {
  GlobalState& g = Globals();
  std::lock_guard<std::mutex> lock(g.mu);
  // Only the start of a block's data is found, not an address inside it.
  auto it = pMem ? g.byData.find(pMem) : g.byData.end();
  if (it == g.byData.end()) return FailNull(ERROR_INVALID_HANDLE);
  return it->second->movable ? it->second->handle : it->second->data;
}

PLATFORM_API LPVOID VirtualAlloc(LPVOID lpAddress, SIZE_T dwSize, DWORD flAllocationType, DWORD flProtect) {
  int prot = PROT_NONE;
  if (dwSize == 0 || flAllocationType == 0 || (flAllocationType & ~(MEM_COMMIT | MEM_RESERVE)) ||
      !ProtectionOf(flProtect, &prot))
    return FailNull(ERROR_INVALID_PARAMETER);
  uintptr_t addr = reinterpret_cast<uintptr_t>(lpAddress);
  if (addr > UINTPTR_MAX - dwSize) return FailNull(ERROR_INVALID_PARAMETER);
  uintptr_t end;
  if (!RoundUp(addr + dwSize, PageSize(), &end)) return FailNull(ERROR_NOT_ENOUGH_MEMORY);
  // Without an address there is no reservation to commit into, so MEM_COMMIT alone then reserves
  // and commits in one call.
  bool reserve = (flAllocationType & MEM_RESERVE) != 0 || addr == 0;
  bool commit = (flAllocationType & MEM_COMMIT) != 0;
  try {
    VirtualState& v = Virtuals();
    std::lock_guard<std::mutex> lock(v.mu);
    if (reserve) {
      // The start goes down to a 64 KB boundary but the end only up to a page. With 4 KB pages,
      // 0x1000 bytes at 0x21234 reserve 0x20000 to 0x23000.
      uintptr_t base = RoundDown(addr, kGranularity);
      size_t len = end - base;
      void* p = Reserve(base, len);
      if (!p) return FailNull(addr ? ERROR_INVALID_ADDRESS : ERROR_NOT_ENOUGH_MEMORY);
      // Committing is just opening the pages with mprotect; if that fails, the new reservation is
      // undone before it is recorded.
      if (commit && mprotect(p, len, prot) != 0) {
        munmap(p, len);
        return FailNull(ERROR_NOT_ENOUGH_MEMORY);
      }
      v.regions[reinterpret_cast<uintptr_t>(p)] = len;
      return p;
    }
    uintptr_t start = RoundDown(addr, PageSize());
    // The whole range must lie in one reservation, or mprotect could change memory that
    // VirtualAlloc does not own. Pages already committed keep their contents and only take the new
    // protection.
    if (RegionOf(v, start, end) == v.regions.end()) return FailNull(ERROR_INVALID_ADDRESS);
    if (mprotect(reinterpret_cast<void*>(start), end - start, prot) != 0)
      return FailNull(ERROR_NOT_ENOUGH_MEMORY);
    return reinterpret_cast<void*>(start);
  } catch (...) {
    return FailNull(ERROR_NOT_ENOUGH_MEMORY);
  }
}

PLATFORM_API BOOL VirtualFree(LPVOID lpAddress, SIZE_T dwSize, DWORD dwFreeType) {
  uintptr_t addr = reinterpret_cast<uintptr_t>(lpAddress);
  VirtualState& v = Virtuals();
  if (dwFreeType == MEM_RELEASE) {
    // A release covers the whole reservation, so it takes no size and needs the exact base
    // address.
    if (dwSize != 0) return FailFalse(ERROR_INVALID_PARAMETER);
    std::lock_guard<std::mutex> lock(v.mu);
    auto it = v.regions.find(addr);
    if (addr == 0 || it == v.regions.end()) return FailFalse(ERROR_INVALID_ADDRESS);
    munmap(lpAddress, it->second);
    v.regions.erase(it);
    return TRUE;
  }
  if (dwFreeType != MEM_DECOMMIT) return FailFalse(ERROR_INVALID_PARAMETER);
  if (addr == 0) return FailFalse(ERROR_INVALID_ADDRESS);
  std::lock_guard<std::mutex> lock(v.mu);
  uintptr_t start = RoundDown(addr, PageSize());
  uintptr_t end;
  if (dwSize == 0) {
    // One byte is enough to find the reservation; size 0 then decommits from the page of addr to
    // the reservation's end.
    auto it = RegionOf(v, start, start + 1);
    if (it == v.regions.end()) return FailFalse(ERROR_INVALID_ADDRESS);
    end = it->first + it->second;
  } else if (addr > UINTPTR_MAX - dwSize || !RoundUp(addr + dwSize, PageSize(), &end)) {
    return FailFalse(ERROR_INVALID_PARAMETER);
  }
  if (RegionOf(v, start, end) == v.regions.end()) return FailFalse(ERROR_INVALID_ADDRESS);
  // Dropping the pages of a private anonymous mapping makes them read as zero when touched again.
  void* p = reinterpret_cast<void*>(start);
  // Both steps are needed: madvise gives the memory back, and PROT_NONE makes the pages fault
  // until they are committed again. The reservation itself stays in regions.
  if (madvise(p, end - start, MADV_DONTNEED) != 0 || mprotect(p, end - start, PROT_NONE) != 0)
    return FailFalse(ERROR_INVALID_ADDRESS);
  return TRUE;
}
