// The pool's resizing: in place, into a free predecessor, or by moving. Only the job-finishing
// core calls these; both rendering cores compile them with the pool.
//
// Block sizes follow BlockSizeFor, and a piece left over becomes a free block only when it holds
// at least kMinBlock bytes (tags and the two free-list links); a smaller piece stays with the block.
#include <algorithm>
#include <cstring>

#include "pscore/pool/core_pool.h"
#include "pscore/pool/pool_lock.h"
#include "pscore/pool/pool_poison.h"

namespace velq::pscore {
namespace {

constexpr uint64_t kAllocated = 1;

}  // namespace

void CorePool::ExposePayload(uintptr_t blk, size_t n) {
  const size_t payload = static_cast<size_t>(Word(blk) & ~kAllocated) - kOverhead;
  Unpoison(blk + kTagSize, n);
  if (payload > n) Poison(blk + kTagSize + n, payload - n);
}

void* CorePool::Resize(void* p, size_t n) {
  if (p == nullptr || n == 0) return nullptr;
  const size_t b = BlockSizeFor(n);
  if (b == 0) return nullptr;
  PoolLock lock(&lock_);
  const uintptr_t blk = reinterpret_cast<uintptr_t>(p) - kTagSize;
  const uint64_t header = Word(blk);
  if ((header & kAllocated) == 0) return nullptr;
  const size_t c = static_cast<size_t>(header & ~kAllocated);
  if (b > c) {
    // The follower must be free and large enough (region end markers count as allocated).
    const uintptr_t next = blk + c;
    const uint64_t nextHeader = Word(next);
    if ((nextHeader & kAllocated) != 0) return nullptr;
    const size_t f = static_cast<size_t>(nextHeader);
    if (c + f < b) return nullptr;
    const size_t rest = c + f - b;
    if (rest >= kMinBlock) {
      const uintptr_t rem = blk + b;
      // The list links first: a growth of one granule puts the rest's header over the
      // follower's previous link.
      ReplaceInList(next, rem);
      SetTags(rem, rest, 0);
      if (rover_ == next) rover_ = rem;
      SetTags(blk, b, kAllocated);
      AddUsed(b - c);
    } else {
      if (rover_ == next) rover_ = Next(next);
      Unlink(next);
      SetTags(blk, c + f, kAllocated);
      AddUsed(f);
    }
  } else if (c - b >= kMinBlock) {
    // The tail becomes a block of its own and is freed (merging with a free follower).
    const uintptr_t tail = blk + b;
    SetTags(blk, b, kAllocated);
    SetTags(tail, c - b, kAllocated);
    Free(reinterpret_cast<void*>(tail + kTagSize));
  }
  ExposePayload(blk, n);
  return p;
}

void* CorePool::Realloc(void* p, size_t n) {
  if (n == 0) {
    Free(p);
    return nullptr;
  }
  if (p == nullptr) return Alloc(n);
  if (void* q = Resize(p, n)) return q;
  const size_t b = BlockSizeFor(n);
  if (b == 0) return nullptr;
  PoolLock lock(&lock_);
  const uintptr_t blk = reinterpret_cast<uintptr_t>(p) - kTagSize;
  const uint64_t header = Word(blk);
  if ((header & kAllocated) == 0) return nullptr;
  const size_t c = static_cast<size_t>(header & ~kAllocated);
  const size_t keep = std::min(c - kOverhead, n);

  // A free predecessor that holds the rest: the data move down to its start.
  const uint64_t prevFooter = Word(blk - kTagSize);
  if ((prevFooter & kAllocated) == 0 && static_cast<size_t>(prevFooter) + c >= b) {
    const size_t ps = static_cast<size_t>(prevFooter);
    const uintptr_t pred = blk - ps;
    if (rover_ == pred) rover_ = Next(pred);
    Unlink(pred);
    const size_t total = ps + c;
    AddUsed(ps);  // a tail left over is freed below
    Unpoison(pred + kTagSize, total - kOverhead);
    std::memmove(reinterpret_cast<void*>(pred + kTagSize), p, keep);
    if (total - b >= kMinBlock) {
      SetTags(pred, b, kAllocated);
      SetTags(pred + b, total - b, kAllocated);
      Free(reinterpret_cast<void*>(pred + b + kTagSize));
    } else {
      SetTags(pred, total, kAllocated);
    }
    ExposePayload(pred, n);
    return reinterpret_cast<void*>(pred + kTagSize);
  }

  // Elsewhere: the old block stays valid when nothing can be had.
  void* q = Alloc(n);
  if (q == nullptr) return nullptr;
  Unpoison(blk + kTagSize, c - kOverhead);
  std::memcpy(q, p, keep);
  Free(p);
  return q;
}

}  // namespace velq::pscore

void* CoreHeapResize(void* p, size_t size) { return CoreHeapPool().Resize(p, size); }
void* CoreHeapRealloc(void* p, size_t size) { return CoreHeapPool().Realloc(p, size); }
