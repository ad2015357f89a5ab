// The rendering core's pool: allocation, release with merging, growth and trimming.
#include "pscore/pool/core_pool.h"
#include "pscore/pool/pool_lock.h"
#include "pscore/pool/pool_poison.h"

#include <algorithm>
#include <cstring>

#include "platform/kernel/memory.h"

#if defined(VELQ_SANITIZE)
#include <sanitizer/lsan_interface.h>
#endif

namespace velq::pscore {
namespace {

constexpr uint64_t kAllocated = 1;
constexpr uint64_t kMarker = 1;  // start and end markers of a region

constexpr size_t RoundUp(size_t v, size_t step) { return (v + step - 1) / step * step; }

}  // namespace

// Tags and links live in poisoned memory (except the sentinel's, which live in the pool object):
// every access unpoisons its eight bytes for the moment of the access.
uint64_t CorePool::Word(uintptr_t a) const {
  bool plain = IsSentinel(a);
  if (!plain) Unpoison(a, kTagSize);
  uint64_t v;
  std::memcpy(&v, reinterpret_cast<const void*>(a), kTagSize);
  if (!plain) Poison(a, kTagSize);
  return v;
}

void CorePool::SetWord(uintptr_t a, uint64_t v) {
  bool plain = IsSentinel(a);
  if (!plain) Unpoison(a, kTagSize);
  std::memcpy(reinterpret_cast<void*>(a), &v, kTagSize);
  if (!plain) Poison(a, kTagSize);
}

void CorePool::SetTags(uintptr_t blk, size_t size, uint64_t bits) {
  SetWord(blk, static_cast<uint64_t>(size) | bits);
  SetWord(blk + size - kTagSize, static_cast<uint64_t>(size) | bits);
}

void CorePool::Init() {
  if (initialised_) return;
  InitializeCriticalSection(&lock_);
  sentinel_[0] = 0;
  sentinel_[1] = sentinel_[2] = SentinelBlock();
  sentinel_[3] = 0;
  rover_ = SentinelBlock();
  regionCount_ = 0;
  reservationCount_ = 0;
  reserveStart_ = commitPos_ = reserveEnd_ = 0;
  used_ = highWater_ = 0;
  initialised_ = true;
}

void CorePool::Destroy() {
  if (!initialised_) return;
  while (reservationCount_ > 0) Release(reservations_[reservationCount_ - 1].start);
  DeleteCriticalSection(&lock_);
  initialised_ = false;
}

void CorePool::Unlink(uintptr_t blk) {
  uintptr_t p = Prev(blk);
  uintptr_t n = Next(blk);
  SetNext(p, n);
  SetPrev(n, p);
}

void CorePool::InsertAfterSentinel(uintptr_t blk) {
  uintptr_t s = SentinelBlock();
  uintptr_t n = Next(s);
  SetNext(blk, n);
  SetPrev(blk, s);
  SetPrev(n, blk);
  SetNext(s, blk);
}

void CorePool::ReplaceInList(uintptr_t oldBlk, uintptr_t newBlk) {
  uintptr_t p = Prev(oldBlk);
  uintptr_t n = Next(oldBlk);
  SetNext(newBlk, n);
  SetPrev(newBlk, p);
  SetNext(p, newBlk);
  SetPrev(n, newBlk);
}

// One walk around the list from the roving pointer: an exact fit at once, else the smallest
// larger block.
uintptr_t CorePool::Search(size_t b) {
  uintptr_t best = 0;
  size_t bestSize = SIZE_MAX;
  uintptr_t start = rover_;
  uintptr_t cur = start;
  do {
    size_t s = static_cast<size_t>(Word(cur) & ~kAllocated);
    if (s == b) return cur;
    if (s > b && s < bestSize) {
      best = cur;
      bestSize = s;
    }
    cur = Next(cur);
  } while (cur != start);
  return best;
}

void* CorePool::Take(uintptr_t blk, size_t b, size_t requested) {
  size_t c = static_cast<size_t>(Word(blk) & ~kAllocated);
  if (c - b >= kSplitRemainder) {
    // The remainder stays in the list in the old block's place.
    uintptr_t rem = blk + b;
    SetTags(rem, c - b, 0);
    ReplaceInList(blk, rem);
    rover_ = rem;
    SetTags(blk, b, kAllocated);
  } else {
    if (rover_ == blk) rover_ = Next(blk);
    Unlink(blk);
    SetTags(blk, c, kAllocated);
  }
  AddUsed(static_cast<size_t>(Word(blk) & ~kAllocated));
  Unpoison(blk + kTagSize, requested);
  return reinterpret_cast<void*>(blk + kTagSize);
}

void* CorePool::Alloc(size_t n) {
  size_t b = BlockSizeFor(n);
  if (b == 0) return nullptr;
  PoolLock lock(&lock_);
  uintptr_t blk = Search(b);
  if (blk == 0 && Grow(b) == 0) blk = Search(b);
  return blk != 0 ? Take(blk, b, n) : nullptr;
}

void CorePool::Free(void* p) {
  if (p == nullptr) return;
  PoolLock lock(&lock_);
  uintptr_t blk = reinterpret_cast<uintptr_t>(p) - kTagSize;
  uint64_t h = Word(blk);
  if ((h & kAllocated) == 0) return;
  size_t size = static_cast<size_t>(h & ~kAllocated);
  used_ -= size;
  bool mergedWithPrevious = false;
  uint64_t prevFooter = Word(blk - kTagSize);
  if ((prevFooter & kAllocated) == 0) {
    blk -= static_cast<size_t>(prevFooter);
    size += static_cast<size_t>(prevFooter);
    mergedWithPrevious = true;
  }
  uintptr_t next = blk + size;
  uint64_t nextHeader = Word(next);
  if ((nextHeader & kAllocated) == 0) {
    if (rover_ == next) rover_ = Next(next);
    Unlink(next);
    size += static_cast<size_t>(nextHeader);
  }
  Poison(blk + kTagSize, size - kOverhead);
  SetTags(blk, size, 0);
  if (!mergedWithPrevious) InsertAfterSentinel(blk);
}

int CorePool::Grow(size_t blockSize) {
  if (blockSize > SIZE_MAX / 2) return -1;
  // Room for the block and, in a new region, its start and end markers.
  size_t e = RoundUp(blockSize + kOverhead, kCommitStep);
  PoolLock lock(&lock_);
  size_t done = 0;
  if (commitPos_ < reserveEnd_) {
    size_t n = std::min(e, static_cast<size_t>(reserveEnd_ - commitPos_));
    if (!Commit(commitPos_, n)) return -1;
    if (AddBlock(commitPos_, n) != 0) {
      Decommit(commitPos_, n);
      return -1;
    }
    commitPos_ += n;
    done = n;
    if (n == e) return 0;
  }
  if (reservationCount_ == kMaxReservations) return -1;
  uintptr_t start = 0;
  size_t reserved = 0;
  if (!Reserve(RoundUp(e, kRegionSize), &start, &reserved)) return -1;
  size_t length = (start == reserveEnd_) ? e - done : e;
  if (!Commit(start, length)) {
    Release(start);
    return -1;
  }
  if (AddBlock(start, length) != 0) {
    Decommit(start, length);
    Release(start);
    return -1;
  }
  reserveStart_ = start;
  commitPos_ = start + length;
  reserveEnd_ = start + reserved;
  return 0;
}

BOOL CorePool::Reserve(size_t size, uintptr_t* start, size_t* reserved) {
  if (reservationCount_ == kMaxReservations) return FALSE;
  void* p = VirtualAlloc(nullptr, size, MEM_RESERVE, PAGE_NOACCESS);
  if (p == nullptr) return FALSE;
  *start = reinterpret_cast<uintptr_t>(p);
  *reserved = size;
  reservations_[reservationCount_++] = {*start, size};
#if defined(VELQ_SANITIZE)
  // Pointers kept in pool blocks keep what they point to reachable for the leak checker.
  __lsan_register_root_region(p, size);
#endif
  return TRUE;
}

BOOL CorePool::Commit(uintptr_t start, size_t length) {
  for (size_t off = 0; off < length; off += kPageSize) {
    if (VirtualAlloc(reinterpret_cast<void*>(start + off), kPageSize, MEM_COMMIT, PAGE_READWRITE) == nullptr) {
      if (off > 0) Decommit(start, off);
      return FALSE;
    }
  }
  return TRUE;
}

BOOL CorePool::Decommit(uintptr_t start, size_t length) {
  Unpoison(start, length);
  return VirtualFree(reinterpret_cast<void*>(start), length, MEM_DECOMMIT);
}

BOOL CorePool::Release(uintptr_t start) {
  for (int i = 0; i < reservationCount_; ++i) {
    if (reservations_[i].start != start) continue;
    size_t size = reservations_[i].size;
    Unpoison(start, size);
#if defined(VELQ_SANITIZE)
    __lsan_unregister_root_region(reinterpret_cast<void*>(start), size);
#endif
    reservations_[i] = reservations_[--reservationCount_];
    // Regions inside the reservation go with it.
    for (int r = 0; r < regionCount_;) {
      if (regions_[r].start >= start && regions_[r].start < start + size) {
        for (int k = r + 1; k < regionCount_; ++k) regions_[k - 1] = regions_[k];
        --regionCount_;
      } else {
        ++r;
      }
    }
    if (reserveStart_ == start) reserveStart_ = commitPos_ = reserveEnd_ = 0;
    return VirtualFree(reinterpret_cast<void*>(start), 0, MEM_RELEASE);
  }
  return FALSE;
}

int CorePool::AddBlock(uintptr_t start, size_t length) {
  if (length < kMinBlock) return -1;
  PoolLock lock(&lock_);
  Region* joined = nullptr;
  for (int i = 0; i < regionCount_; ++i) {
    if (regions_[i].start + regions_[i].length == start) joined = &regions_[i];
  }
  uintptr_t blk;
  size_t size;
  if (joined != nullptr) {
    // The old end marker becomes the new block's header.
    size = length & ~(kGranule - 1);
    blk = start - kTagSize;
    joined->length += size;
  } else {
    if (regionCount_ == kMaxRegions || length < kMinBlock + kOverhead) return -1;
    size = (length - kOverhead) & ~(kGranule - 1);
    regions_[regionCount_++] = {start, size + kOverhead};
    SetWord(start, kMarker);
    blk = start + kTagSize;
  }
  SetTags(blk, size, kAllocated);
  SetWord(blk + size, kMarker);
  used_ += size;  // the new block goes to the free list as a freed one, which is not counted
  Free(reinterpret_cast<void*>(blk + kTagSize));
  return 0;
}

int CorePool::Trim() {
  PoolLock lock(&lock_);
  for (;;) {
    Region* r = LastRegion();
    if (r == nullptr) return 0;
    uintptr_t regionStart = r->start;
    uintptr_t end = regionStart + r->length;
    // 64 KB boundaries are counted from the region's start: the pool commits in such steps.
    if (r->length % kCommitStep != 0) return 0;
    uint64_t lastFooter = Word(end - 2 * kTagSize);
    if ((lastFooter & kAllocated) != 0) return 0;
    uintptr_t last = end - kTagSize - static_cast<size_t>(lastFooter);
    uintptr_t cut = regionStart + RoundUp(last + kTagSize - regionStart, kCommitStep);
    if (!(cut < end && cut - regionStart > kCommitStep)) return 0;
    size_t keep = cut - kTagSize - last;
    if (keep >= kMinBlock) {
      SetTags(last, keep, 0);
    } else {
      if (rover_ == last) rover_ = Next(last);
      Unlink(last);
      if (keep > 0) {
        // Too small for a free block: the allocated block before it takes the bytes.
        uint64_t prevFooter = Word(last - kTagSize);
        size_t prevSize = static_cast<size_t>(prevFooter & ~kAllocated);
        SetTags(last - prevSize, prevSize + keep, kAllocated);
        used_ += keep;
      }
    }
    SetWord(cut - kTagSize, kMarker);
    r->length = cut - regionStart;
    if (commitPos_ > cut) commitPos_ = std::max(cut, reserveStart_);
    // Decommit reservation by reservation: a region may span two adjacent reservations.
    for (int i = 0; i < reservationCount_; ++i) {
      uintptr_t lo = std::max(cut, reservations_[i].start);
      uintptr_t hi = std::min(end, reservations_[i].start + reservations_[i].size);
      if (lo < hi && !Decommit(lo, hi - lo)) return -1;
    }
  }
}

}  // namespace velq::pscore

namespace {
// Zero-initialised and trivially destructible: the module's pool lives as long as the module.
velq::pscore::CorePool gCorePool;
}  // namespace

void CoreHeapInit() { gCorePool.Init(); }
void* CoreHeapAlloc(size_t size) { return gCorePool.Alloc(size); }
void CoreHeapFree(void* p) { gCorePool.Free(p); }
int CoreHeapTrim() { return gCorePool.Trim(); }
velq::pscore::CorePool& CoreHeapPool() { return gCorePool; }
