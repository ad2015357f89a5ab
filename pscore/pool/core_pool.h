// The rendering core's private pool: a boundary-tag allocator on reserved and committed virtual
// memory, guarded by one recursive critical section.
//
// Each rendering core compiles this library in and so has a pool of its own (hidden visibility
// keeps two cores' statics apart). The module's pool is reached through the CoreHeap* functions;
// CorePool objects of their own serve tests and tools.
//
// Block layout, native 64-bit form. Every block is a multiple of 16 bytes with an 8-byte tag at
// each end: the header just before the caller's pointer and the footer in the block's last eight
// bytes. A tag holds the block size in bytes (tags and payload together), bit 0 set when the block
// is allocated. The caller's pointer is 8 bytes into the block, so a block of size s offers s - 16
// bytes. Free blocks keep two 8-byte links (next, previous) at the start of their payload, so the
// smallest block is 32 bytes.
//
// A region starts with an 8-byte start marker (value 1: the allocated footer of a block before the
// region), its first block's header follows, and its last eight committed bytes are the end marker
// (value 1: an allocated header of size 0). Regions start on a page boundary, so blocks start at 8
// modulo 16 and every caller's pointer is 16-byte aligned.
//
// Sizes (the 32-bit original had 4-byte tags, 16-byte minimum blocks and 8-byte alignment):
//   request 0        -> NULL
//   request 1-16     -> 32-byte block
//   request 17-32    -> 48-byte block
//   request n > 16   -> n + 16 rounded up to 16
//   split            -> when at least 32 bytes are left over
//
// In the sanitizer build free payloads and all tags are poisoned; the pool unpoisons what it
// touches for the time it touches it, and an allocation unpoisons exactly the bytes asked for.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/base/types.h"
#include "platform/kernel/sync.h"

namespace velq::pscore {

class CorePool {
 public:
  static constexpr size_t kTagSize = 8;
  static constexpr size_t kGranule = 16;
  static constexpr size_t kOverhead = 2 * kTagSize;  // header and footer
  static constexpr size_t kMinBlock = 32;            // tags and two links
  static constexpr size_t kSplitRemainder = 32;      // a larger remainder becomes a free block
  static constexpr size_t kRegionSize = 0x400000;    // 4 MB reservations (or multiples)
  static constexpr size_t kCommitStep = 0x10000;     // the pool grows in 64 KB steps
  static constexpr size_t kPageSize = 0x1000;        // commits go page by page
  static constexpr int kMaxRegions = 64;

  // The block size for a request of n bytes; 0 for a request of 0 bytes or one that overflows.
  static constexpr size_t BlockSizeFor(size_t n) {
    if (n == 0 || n > SIZE_MAX - kOverhead - kGranule) return 0;
    size_t b = (n + kOverhead + kGranule - 1) & ~(kGranule - 1);
    return b < kMinBlock ? kMinBlock : b;
  }

  struct Region {
    uintptr_t start;
    size_t length;  // committed bytes, start marker and end marker included
  };
  struct BlockInfo {
    uintptr_t block;  // the header's address
    size_t size;
  };

  // Trivially constructible so that a module's pool can live in zero-initialised statics; Init must
  // run before any other call.
  CorePool() = default;
  CorePool(const CorePool&) = delete;
  CorePool& operator=(const CorePool&) = delete;

  void Init();
  // Gives every region back and deletes the critical section; the pool may be initialised again.
  void Destroy();

  void* Alloc(size_t n);
  void Free(void* p);
  // Resizes an allocated block in place: growing takes a free follower (all of it, or the part
  // needed when at least kMinBlock bytes stay free), shrinking gives back a tail of at least
  // kMinBlock bytes. NULL when the block cannot grow in place, for a size of 0 and for a pointer
  // that is not an allocated block; the block then stays as it was.
  void* Resize(void* p, size_t n);
  // Resize in place, else grow into a free predecessor (moving the data down), else allocate,
  // copy and free. A size of 0 frees the block (NULL); no block allocates. NULL when no memory
  // can be had: the old block then stays valid.
  void* Realloc(void* p, size_t n);

  int Grow(size_t blockSize);
  BOOL Reserve(size_t size, uintptr_t* start, size_t* reserved);
  BOOL Commit(uintptr_t start, size_t length);
  BOOL Decommit(uintptr_t start, size_t length);
  BOOL Release(uintptr_t start);
  int AddBlock(uintptr_t start, size_t length);
  int Trim();

  // Inspection (each takes the lock).
  // Walks every region block by block and the free list node by node; false with a description of
  // the first inconsistency.
  bool Check(std::string* problem = nullptr);
  std::vector<Region> Regions();
  std::vector<Region> Reservations();  // {start, reserved bytes}
  std::vector<BlockInfo> FreeBlocks();  // in list order from the sentinel
  // The size of the block behind an allocated pointer (its header, bit 0 cleared).
  size_t BlockSizeOf(const void* p);
  // The bytes of the blocks in use (tags included), and the most they have been since Init or the
  // last ResetHighWater, which starts the mark again at the present use.
  size_t UsedBytes();
  size_t HighWaterBytes();
  void ResetHighWater();

 private:
  struct Reservation {
    uintptr_t start;
    size_t size;
  };

  uintptr_t SentinelBlock() const { return reinterpret_cast<uintptr_t>(&sentinel_[0]); }
  bool IsSentinel(uintptr_t a) const { return a - SentinelBlock() < sizeof(sentinel_); }
  uint64_t Word(uintptr_t a) const;
  void SetWord(uintptr_t a, uint64_t v);
  uintptr_t Next(uintptr_t blk) const { return static_cast<uintptr_t>(Word(blk + kTagSize)); }
  uintptr_t Prev(uintptr_t blk) const { return static_cast<uintptr_t>(Word(blk + 2 * kTagSize)); }
  void SetNext(uintptr_t blk, uintptr_t v) { SetWord(blk + kTagSize, static_cast<uint64_t>(v)); }
  void SetPrev(uintptr_t blk, uintptr_t v) { SetWord(blk + 2 * kTagSize, static_cast<uint64_t>(v)); }
  void SetTags(uintptr_t blk, size_t size, uint64_t bits);
  void Unlink(uintptr_t blk);
  void InsertAfterSentinel(uintptr_t blk);
  void ReplaceInList(uintptr_t oldBlk, uintptr_t newBlk);
  uintptr_t Search(size_t b);
  void* Take(uintptr_t blk, size_t b, size_t requested);
  // The data bytes of a block to be used: the first n accessible, the rest of the payload not.
  void ExposePayload(uintptr_t blk, size_t n);
  Region* LastRegion() { return regionCount_ > 0 ? &regions_[regionCount_ - 1] : nullptr; }
  bool CheckLocked(std::string* problem);
  void AddUsed(size_t n) {
    used_ += n;
    if (used_ > highWater_) highWater_ = used_;
  }

  bool initialised_;
  CRITICAL_SECTION lock_;
  alignas(16) uint64_t sentinel_[4];  // {size tag 0, next, previous, unused}
  uintptr_t rover_;
  Region regions_[kMaxRegions];
  int regionCount_;
  // Every reservation, so that Destroy can give each back; kept apart from the regions because two
  // adjacent reservations may form one region.
  static constexpr int kMaxReservations = 2 * kMaxRegions;
  Reservation reservations_[kMaxReservations];
  int reservationCount_;
  uintptr_t reserveStart_;  // the current reservation
  uintptr_t commitPos_;
  uintptr_t reserveEnd_;
  size_t used_;
  size_t highWater_;
};

}  // namespace velq::pscore

// The module's own pool.
void CoreHeapInit();
void* CoreHeapAlloc(size_t size);
void CoreHeapFree(void* p);
int CoreHeapTrim();
// The job-finishing core's additions (CorePool::Resize and Realloc on the module's pool).
void* CoreHeapResize(void* p, size_t size);
void* CoreHeapRealloc(void* p, size_t size);
// The module's pool object, for the stress tests and the debug walker.
velq::pscore::CorePool& CoreHeapPool();
