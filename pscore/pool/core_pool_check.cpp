// The pool's debug walker and inspection: regions block by block, the free list node by node.
#include <cstdio>

#include "pscore/pool/core_pool.h"
#include "pscore/pool/pool_lock.h"

namespace velq::pscore {
namespace {

// Verifies the pool's two views of its memory against each other: the blocks laid end to end in
// each region, and the circular free list that starts and ends at the sentinel. The region walk
// counts the free blocks, and the list walk must then meet exactly that many. The first mismatch
// stops the check with a text and an address. The remaining functions take the lock and return
// copies or counters.
bool Fail(std::string* problem, const char* what, uintptr_t where) {
  if (problem != nullptr) {
    char text[160];
    std::snprintf(text, sizeof text, "%s at %#llx", what, static_cast<unsigned long long>(where));
    *problem = text;
  }
  return false;
}

}  // namespace

bool CorePool::Check(std::string* problem) {
  PoolLock lock(&lock_);
  return CheckLocked(problem);
}

// The caller holds the lock, since tags and links change in several steps during an allocation or
// a free.
bool CorePool::CheckLocked(std::string* problem) {
  size_t freeCount = 0;
  for (int i = 0; i < regionCount_; ++i) {
    uintptr_t start = regions_[i].start;
    uintptr_t end = start + regions_[i].length;
    // The least is 48 bytes: two 8-byte markers around one 32-byte block.
    if (regions_[i].length < kMinBlock + kOverhead) return Fail(problem, "region too short", start);
    if (Word(start) != 1) return Fail(problem, "start marker", start);
    uintptr_t blk = start + kTagSize;
    // Free merges a block with free neighbours on both sides, so two free blocks in a row mean a
    // missed merge or a damaged tag.
    bool previousFree = false;
    for (;;) {
      uint64_t header = Word(blk);
      // A tag of 1 is size 0 with the allocated bit set, which no real block can have.
      if (header == 1) {
        if (blk != end - kTagSize) return Fail(problem, "end marker before the region's end", blk);
        break;
      }
      size_t size = static_cast<size_t>(header & ~uint64_t{1});
      if (size < kMinBlock || size % kGranule != 0) return Fail(problem, "block size", blk);
      // Subtracting from the end avoids an overflow in blk + size when the size is damaged. It
      // also keeps the footer and the next header inside the region.
      if (size > end - kTagSize - blk) return Fail(problem, "block runs past the region", blk);
      if ((blk + kTagSize) % kGranule != 0) return Fail(problem, "misaligned block", blk);
      if (Word(blk + size - kTagSize) != header) return Fail(problem, "footer differs from header", blk);
      bool isFree = (header & 1) == 0;
      if (isFree && previousFree) return Fail(problem, "two free neighbours", blk);
      if (isFree) ++freeCount;
      previousFree = isFree;
      blk += size;
    }
  }

  uintptr_t s = SentinelBlock();
  if (Word(s) != 0) return Fail(problem, "sentinel size", s);
  // The roving pointer may rest on the sentinel, as it does after Init, and the loop below never
  // visits that node.
  bool roverSeen = rover_ == s;
  size_t listed = 0;
  uintptr_t previous = s;
  for (uintptr_t cur = Next(s); cur != s; cur = Next(cur)) {
    // The count also bounds the walk, so links that form a loop missing the sentinel still end in
    // a failure.
    if (++listed > freeCount) return Fail(problem, "more list nodes than free blocks", cur);
    if (Prev(cur) != previous) return Fail(problem, "broken back link", cur);
    bool inside = false;
    for (int i = 0; i < regionCount_ && !inside; ++i) {
      // The last tag of a region is its end marker, so no block can start there.
      inside = cur > regions_[i].start && cur < regions_[i].start + regions_[i].length - kTagSize;
    }
    if (!inside) return Fail(problem, "list node outside every region", cur);
    if ((Word(cur) & 1) != 0) return Fail(problem, "allocated block in the free list", cur);
    if (cur == rover_) roverSeen = true;
    previous = cur;
  }
  if (Prev(s) != previous) return Fail(problem, "sentinel back link", s);
  if (listed != freeCount) return Fail(problem, "free block missing from the list", s);
  if (!roverSeen) return Fail(problem, "roving pointer off the list", rover_);
  return true;
}

std::vector<CorePool::Region> CorePool::Regions() {
  PoolLock lock(&lock_);
  return std::vector<Region>(regions_, regions_ + regionCount_);
}

std::vector<CorePool::Region> CorePool::Reservations() {
  PoolLock lock(&lock_);
  std::vector<Region> out;
  for (int i = 0; i < reservationCount_; ++i) out.push_back({reservations_[i].start, reservations_[i].size});
  return out;
}

std::vector<CorePool::BlockInfo> CorePool::FreeBlocks() {
  PoolLock lock(&lock_);
  std::vector<BlockInfo> out;
  uintptr_t s = SentinelBlock();
  for (uintptr_t cur = Next(s); cur != s; cur = Next(cur)) {
    // A free block's tag has bit 0 clear, so the word is the size without masking.
    out.push_back({cur, static_cast<size_t>(Word(cur))});
  }
  return out;
}

size_t CorePool::BlockSizeOf(const void* p) {
  PoolLock lock(&lock_);
  // The pointer must be one the pool handed out: the tag is read from the eight bytes before it,
  // with no test for null.
  return static_cast<size_t>(Word(reinterpret_cast<uintptr_t>(p) - kTagSize) & ~uint64_t{1});
}

size_t CorePool::UsedBytes() {
  PoolLock lock(&lock_);
  return used_;
}

size_t CorePool::HighWaterBytes() {
  PoolLock lock(&lock_);
  return highWater_;
}

void CorePool::ResetHighWater() {
  PoolLock lock(&lock_);
  highWater_ = used_;
}

}  // namespace velq::pscore
