/*
 * Tests a boundary-tag memory pool by comparing its lists of free blocks, regions and reservations
 * with sizes worked out by hand. Most tests take one behaviour each: rounding of requests,
 * splitting, merging, committing, trimming, growth under the lock. Two more run random allocations
 * and frees, on one thread and then on six with a checker beside them. A fixture test gets its own
 * pool, set up by Init and ended by Check and Destroy; tests that need exact region sizes build a
 * fresh pool for each row. The last test goes through the module's functions instead.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <future>
#include <random>
#include <thread>
#include <vector>

#include "pscore/pool/core_pool.h"

#if defined(VELQ_SANITIZE)
#include <sanitizer/asan_interface.h>
#endif

using velq::pscore::CorePool;

namespace {

constexpr size_t kStep = CorePool::kCommitStep;

// The pool is checked before it is destroyed, so damage that a test body did not notice still
// fails that test. A test may end with blocks still allocated; Check has to accept such a pool.
class PoolTest : public ::testing::Test {
 protected:
  void SetUp() override { pool.Init(); }
  void TearDown() override {
    std::string problem;
    EXPECT_TRUE(pool.Check(&problem)) << problem;
    pool.Destroy();
  }
  // The ASSERT leaves only this helper: the test that called it is marked as failed but runs on.
  void ExpectConsistent() {
    std::string problem;
    ASSERT_TRUE(pool.Check(&problem)) << problem;
  }
  // Turns a payload pointer into the block address that FreeBlocks() reports, which is where the
  // header tag lies, one tag before the payload.
  uintptr_t Header(void* p) { return reinterpret_cast<uintptr_t>(p) - CorePool::kTagSize; }
  // True only for the exact start of a free block. An address in the middle of a merged free block
  // gives false.
  bool IsFree(uintptr_t block) {
    for (const auto& b : pool.FreeBlocks()) {
      if (b.block == block) return true;
    }
    return false;
  }
  // 0 means that no free block starts here. It cannot be mistaken for a size, as the smallest
  // block has 32 bytes.
  size_t FreeSizeAt(uintptr_t block) {
    for (const auto& b : pool.FreeBlocks()) {
      if (b.block == block) return b.size;
    }
    return 0;
  }
  CorePool pool{};
};

// A block is the request plus 16 bytes for its two tags, rounded up to a multiple of 16: 17 + 16 =
// 33 becomes 48, while 112 + 16 = 128 stays. The two requests near SIZE_MAX would wrap around in
// that sum or its rounding, so they give 0, as a request of 0 does.
TEST(CorePoolSizes, BlockSizeTableFollowsTheTagsAndTheMinimumBlock) {
  struct Row {
    size_t request;
    size_t block;
  } rows[] = {{0, 0},   {1, 32},   {8, 32},   {16, 32},    {17, 48},         {32, 48},
              {33, 64}, {100, 128}, {112, 128}, {113, 144}, {SIZE_MAX, 0}, {SIZE_MAX - 20, 0}};
  for (const auto& r : rows) EXPECT_EQ(CorePool::BlockSizeFor(r.request), r.block) << "request " << r.request;
  // A free block must have room for two pointers between its tags, which sets the smallest block.
  static_assert(CorePool::kMinBlock == 2 * CorePool::kTagSize + 2 * sizeof(void*));
}

TEST_F(PoolTest, AllocationsGetTheirBlockSizeAndSixteenByteAlignment) {
  EXPECT_EQ(pool.Alloc(0), nullptr);
  for (size_t n : {size_t{1}, size_t{8}, size_t{16}, size_t{17}, size_t{33}, size_t{1000}, size_t{70000}}) {
    void* p = pool.Alloc(n);
    ASSERT_NE(p, nullptr) << n;
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u) << n;
    EXPECT_EQ(pool.BlockSizeOf(p), CorePool::BlockSizeFor(n)) << n;
    // Writes each requested byte, so that the check after it finds any tag that lies inside the
    // payload.
    std::memset(p, 0xA5, n);
    ExpectConsistent();
  }
}

// A free block c bytes long, with an allocated guard after it, is the smallest fit for b.
TEST_F(PoolTest, SplitsOnlyWhenAtLeastThirtyTwoBytesAreLeftOver) {
  // With 96 bytes free and 80 wanted, 16 are left over, too few for a block, so the caller gets
  // all 96. With 64 wanted, the 32 left over become a free block of their own.
  struct Row {
    size_t freeBlock;
    size_t wanted;
    size_t given;
  } rows[] = {{96, 80, 96},   {96, 64, 64},  {96, 96, 96}, {128, 112, 128},
              {128, 96, 96}, {128, 80, 80}, {64, 32, 32}, {48, 32, 48}};
  for (const auto& r : rows) {
    void* hole = pool.Alloc(r.freeBlock - CorePool::kOverhead);
    // Without the guard the freed hole would merge with the free rest of the region and lose its
    // exact size.
    void* guard = pool.Alloc(1);
    ASSERT_EQ(pool.BlockSizeOf(hole), r.freeBlock);
    pool.Free(hole);
    void* p = pool.Alloc(r.wanted - CorePool::kOverhead);
    ASSERT_EQ(p, hole) << "the hole is the best fit";
    EXPECT_EQ(pool.BlockSizeOf(p), r.given) << r.freeBlock << " for " << r.wanted;
    // Where the remainder would start if the block was split. When the whole hole was given, this
    // address is inside the block or, for 96 of 96, at the guard, so no free block may start
    // there.
    uintptr_t rest = Header(p) + r.wanted;
    if (r.given != r.freeBlock) {
      EXPECT_EQ(FreeSizeAt(rest), r.freeBlock - r.wanted);
    } else {
      EXPECT_FALSE(IsFree(rest));
    }
    ExpectConsistent();
    pool.Free(p);
    pool.Free(guard);
    ExpectConsistent();
  }
}

// Three neighbours of 128 bytes each must end as one free block of 384. The six orders cover
// merging with the block before, with the block after, and with both at once, as when the middle
// one is freed last.
TEST_F(PoolTest, FreeingNeighboursInAnyOrderEndsAsOneBlock) {
  // Must start sorted: next_permutation stops after the last order in sequence, so another start
  // would leave orders out.
  std::vector<int> order = {0, 1, 2};
  do {
    void* b[3];
    for (auto& p : b) p = pool.Alloc(100);
    // Keeps the three blocks apart from the free rest behind them, so that their merged size can
    // be compared exactly.
    void* guard = pool.Alloc(1);
    uintptr_t first = Header(b[0]);
    for (int i : order) {
      pool.Free(b[i]);
      ExpectConsistent();
    }
    EXPECT_EQ(FreeSizeAt(first), 3 * CorePool::BlockSizeFor(100)) << order[0] << order[1] << order[2];
    pool.Free(guard);
    ExpectConsistent();
    // Everything merged back: one free block per region.
    EXPECT_EQ(pool.FreeBlocks().size(), pool.Regions().size());
  } while (std::next_permutation(order.begin(), order.end()));
}

TEST_F(PoolTest, FreeingNullOrAFreeBlockDoesNothing) {
  pool.Free(nullptr);
  void* p = pool.Alloc(40);
  // Holds p's block apart from the free rest, so that its header is still the start of a free
  // block at the second Free.
  void* guard = pool.Alloc(40);
  pool.Free(p);
  auto before = pool.FreeBlocks();
  pool.Free(p);  // its header says free: ignored
  auto after = pool.FreeBlocks();
  ASSERT_EQ(before.size(), after.size());
  for (size_t i = 0; i < before.size(); ++i) EXPECT_EQ(before[i].size, after[i].size);
  pool.Free(guard);
}

// The region's markers take 16 bytes beside the block. A request of kStep - 32 makes a block of
// kStep - 16, which fills one step exactly; one byte more makes a block of kStep and commits a
// second step. The same edge at the region size moves the reservation to its next multiple.
TEST_F(PoolTest, ReservesRegionsOfTheRegionSizeOrTheNextMultiple) {
  const size_t mb4 = CorePool::kRegionSize;
  struct Row {
    size_t request;
    size_t committed;
    size_t reserved;
  } rows[] = {
      {100, kStep, mb4},
      {kStep - 32, kStep, mb4},
      {kStep - 31, 2 * kStep, mb4},  // a block of 64 KB needs a step more for the region's markers
      {mb4 - 32, mb4, mb4},
      {mb4 - 31, mb4 + kStep, 2 * mb4},
      {mb4 + 1, mb4 + kStep, 2 * mb4},
      {2 * mb4 + 5, 2 * mb4 + kStep, 3 * mb4},
  };
  for (const auto& r : rows) {
    // A new pool for each row, as free space or a reservation left by an earlier row would change
    // the lengths.
    CorePool fresh{};
    fresh.Init();
    void* p = fresh.Alloc(r.request);
    ASSERT_NE(p, nullptr) << r.request;
    // Touches the whole request, which would fault if a part of it was not committed.
    std::memset(p, 1, r.request);
    auto regions = fresh.Regions();
    auto reservations = fresh.Reservations();
    ASSERT_EQ(regions.size(), 1u);
    ASSERT_EQ(reservations.size(), 1u);
    EXPECT_EQ(regions[0].length, r.committed) << r.request;
    EXPECT_EQ(reservations[0].length, r.reserved) << r.request;
    std::string problem;
    EXPECT_TRUE(fresh.Check(&problem)) << problem;
    fresh.Destroy();
  }
}

// Each block is kStep + 16 bytes. The first leaves kStep - 32 bytes free in its two steps, too few
// for the second, so the region has to grow to at least three steps, in place and without a second
// reservation.
TEST_F(PoolTest, GrowingTheCurrentReservationExtendsItsRegion) {
  void* a = pool.Alloc(kStep);  // commits two steps
  void* b = pool.Alloc(kStep);  // needs more: the same reservation grows
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  auto regions = pool.Regions();
  ASSERT_EQ(regions.size(), 1u);
  EXPECT_GE(regions[0].length, 2 * CorePool::BlockSizeFor(kStep) + CorePool::kOverhead);
  EXPECT_EQ(regions[0].length % kStep, 0u);
  EXPECT_EQ(pool.Reservations().size(), 1u);
}

// The region: a first allocation of 320 KB, freed; then block A at the region's start and the
// free rest behind it. Trim cuts at the first 64 KB step at or after the free block's payload
// when that lies more than 64 KB above the region's start.
TEST_F(PoolTest, TrimGivesBackWholeStepsAndKeepsMoreThanSixtyFourKilobytes) {
  // The free block's payload starts at blockA + 16 from the region's start. For blockA = kStep -
  // 16 that is exactly 64 KB, which is not above the limit, so nothing is cut; for kStep it is 16
  // bytes further, and the cut falls at 128 KB. Cutting there with blockA = 2 * kStep - 32 would
  // leave 16 free bytes, less than a block, so A takes them.
  struct Row {
    size_t blockA;
    size_t lengthAfter;
    size_t blockAAfter;
    size_t freeTailAfter;  // 0: no free block behind A
  } rows[] = {
      {128, 5 * kStep, 128, 5 * kStep - 16 - 128},              // cut would be at 64 KB: nothing
      {kStep - 16, 5 * kStep, kStep - 16, 4 * kStep},           // the same
      {kStep, 2 * kStep, kStep, kStep - 16},                    // cut at 128 KB
      {2 * kStep - 48, 2 * kStep, 2 * kStep - 48, 32},          // a minimal free block stays
      {2 * kStep - 32, 2 * kStep, 2 * kStep - 16, 0},           // 16 bytes go to block A
      {2 * kStep - 16, 2 * kStep, 2 * kStep - 16, 0},           // the free block vanishes
  };
  for (const auto& r : rows) {
    CorePool p{};
    p.Init();
    // Makes a region of five steps in one go; a small first allocation would commit just one step
    // and leave nothing to trim.
    void* big = p.Alloc(5 * kStep - 64);
    ASSERT_NE(big, nullptr);
    ASSERT_EQ(p.Regions()[0].length, 5 * kStep);
    p.Free(big);
    void* a = p.Alloc(r.blockA - CorePool::kOverhead);
    ASSERT_EQ(p.BlockSizeOf(a), r.blockA);
    EXPECT_EQ(p.Trim(), 0);
    auto region = p.Regions()[0];
    EXPECT_EQ(region.length, r.lengthAfter) << r.blockA;
    EXPECT_GT(region.length, kStep);
    EXPECT_EQ(p.BlockSizeOf(a), r.blockAAfter) << r.blockA;
    auto frees = p.FreeBlocks();
    if (r.freeTailAfter == 0) {
      EXPECT_TRUE(frees.empty()) << r.blockA;
    } else {
      ASSERT_EQ(frees.size(), 1u) << r.blockA;
      EXPECT_EQ(frees[0].size, r.freeTailAfter) << r.blockA;
    }
    std::string problem;
    EXPECT_TRUE(p.Check(&problem)) << problem;
    // The pool goes on from the trimmed end.
    void* more = p.Alloc(3 * kStep);
    // After a cut to two steps this request cannot fit, so the pool has to grow again, and the
    // memset proves that the new memory can be written.
    ASSERT_NE(more, nullptr);
    std::memset(more, 7, 3 * kStep);
    EXPECT_TRUE(p.Check(&problem)) << problem;
    p.Destroy();
  }
}

TEST_F(PoolTest, TrimLeavesARegionEndingInAnAllocatedBlockAlone) {
  // The block is 3 * kStep - 16 bytes and the markers take the other 16, so no free block is left
  // at the end.
  void* a = pool.Alloc(3 * kStep - 32);  // fills its region exactly
  ASSERT_NE(a, nullptr);
  size_t before = pool.Regions()[0].length;
  EXPECT_EQ(pool.Trim(), 0);
  EXPECT_EQ(pool.Regions()[0].length, before);
}

// A recursive section lets growth run under the lock that the allocation already holds (growth
// adds its block, and adding frees it, each taking the lock again). A plain lock would hang here.
TEST_F(PoolTest, GrowsUnderTheLockItAlreadyHolds) {
  // The request exceeds a whole region of the standard size, so it cannot be met without growth.
  // It runs on another thread so that the wait can have a time limit.
  auto grown = std::async(std::launch::async, [this] {
    void* p = pool.Alloc(2 * CorePool::kRegionSize);
    void* q = pool.Alloc(100);
    return p != nullptr && q != nullptr;
  });
  ASSERT_EQ(grown.wait_for(std::chrono::seconds(20)), std::future_status::ready) << "growth deadlocked";
  EXPECT_TRUE(grown.get());
  EXPECT_GE(pool.Regions().size(), 1u);
}

TEST_F(PoolTest, SanitizerBuildPoisonsFreeBlocksTagsAndSlack) {
#if !defined(VELQ_SANITIZE)
  GTEST_SKIP() << "poisoning belongs to the sanitizer build";
#else
  // 20 bytes get a block of 48, whose payload of 32 leaves 12 bytes of slack from p + 20 on.
  auto* p = static_cast<char*>(pool.Alloc(20));
  void* guard = pool.Alloc(1);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(__asan_region_is_poisoned(p, 20), nullptr);
  EXPECT_TRUE(__asan_address_is_poisoned(p + 20)) << "slack behind the request";
  EXPECT_TRUE(__asan_address_is_poisoned(p - 1)) << "header";
  EXPECT_TRUE(__asan_address_is_poisoned(p + pool.BlockSizeOf(p) - CorePool::kTagSize)) << "footer";
  pool.Free(p);
  EXPECT_TRUE(__asan_address_is_poisoned(p)) << "free payload";
  EXPECT_TRUE(__asan_address_is_poisoned(p + 16));
  // The write runs in a child process, so this pool stays as it was. The volatile pointer keeps
  // the compiler from dropping a store that nobody reads.
  EXPECT_DEATH(
      {
        volatile char* q = p;
        q[3] = 1;
      },
      "use-after-poison");
  pool.Free(guard);
#endif
}

// An allocation with the seed of its byte pattern, from which Intact() can work out what Fill()
// wrote.
struct Live {
  unsigned char* p;
  size_t n;
  unsigned char seed;
};

// Must use the same formula as Fill(). The sum is cut to a byte, so seed 250 gives 250, 1, 8 and
// so on; blocks with different seeds differ at each offset, which shows one block written over
// another.
bool Intact(const Live& l) {
  for (size_t i = 0; i < l.n; ++i) {
    if (l.p[i] != static_cast<unsigned char>(l.seed + i * 7)) return false;
  }
  return true;
}

void Fill(const Live& l) {
  for (size_t i = 0; i < l.n; ++i) l.p[i] = static_cast<unsigned char>(l.seed + i * 7);
}

// Five of eight requests are at most 600 bytes; the rare large ones, up to 150000, force growth
// and leave big holes. The size is never 0, so a null from Alloc means a failure.
size_t RandomSize(std::mt19937& rng) {
  switch (rng() % 8) {
    case 0:
      return 1 + rng() % 16;
    case 1:
      return 1 + rng() % 20000;
    case 2:
      return 1 + rng() % 150000;
    default:
      return 1 + rng() % 600;
  }
}

TEST_F(PoolTest, RandomisedWorkloadStaysConsistentAfterEveryStep) {
  // The fixed seed repeats the same sequence in each run, so a step number in a failure message
  // can be reached again.
  std::mt19937 rng(12345);
  std::vector<Live> live;
  for (int step = 0; step < 1500; ++step) {
    // Allocates in about two of three steps, so the set of live blocks keeps growing while holes
    // open between them.
    if (live.empty() || rng() % 3 != 0) {
      size_t n = RandomSize(rng);
      auto* p = static_cast<unsigned char*>(pool.Alloc(n));
      ASSERT_NE(p, nullptr);
      Live l{p, n, static_cast<unsigned char>(rng())};
      Fill(l);
      live.push_back(l);
    } else {
      size_t i = rng() % live.size();
      ASSERT_TRUE(Intact(live[i])) << "step " << step;
      pool.Free(live[i].p);
      // Fills the gap with the last entry, as the order of the live blocks does not matter.
      live[i] = live.back();
      live.pop_back();
    }
    if (step % 100 == 99) {
      EXPECT_EQ(pool.Trim(), 0);
    }
    std::string problem;
    ASSERT_TRUE(pool.Check(&problem)) << "step " << step << ": " << problem;
  }
  for (const auto& l : live) {
    ASSERT_TRUE(Intact(l));
    pool.Free(l.p);
  }
  EXPECT_EQ(pool.Trim(), 0);
  // With all blocks freed, each region must have merged into a single free block.
  EXPECT_EQ(pool.FreeBlocks().size(), pool.Regions().size());
}

// Each worker owns its live blocks and shares only the pool, so a broken pattern means that the
// pool gave the same memory out twice or wrote into a block in use.
TEST_F(PoolTest, ThreadsShareThePoolUnderItsLock) {
  constexpr int kThreads = 6;
  constexpr int kSteps = 4500;
  std::atomic<bool> failed{false};
  std::atomic<bool> done{false};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      std::mt19937 rng(1000 + t);
      std::vector<Live> live;
      for (int step = 0; step < kSteps && !failed; ++step) {
        if (live.size() < 20 || rng() % 2 == 0) {
          size_t n = RandomSize(rng);
          auto* p = static_cast<unsigned char*>(pool.Alloc(n));
          if (p == nullptr) {
            // Stops the other workers at their next step too; the blocks still held are checked
            // and freed below.
            failed = true;
            break;
          }
          Live l{p, n, static_cast<unsigned char>(t * 31 + step)};
          Fill(l);
          live.push_back(l);
        } else {
          size_t i = rng() % live.size();
          if (!Intact(live[i])) failed = true;
          pool.Free(live[i].p);
          live[i] = live.back();
          live.pop_back();
        }
        if (step % 1000 == 999) pool.Trim();
      }
      for (const auto& l : live) {
        if (!Intact(l)) failed = true;
        pool.Free(l.p);
      }
    });
  }
  // The walker runs beside the workers, taking the same lock.
  std::thread walker([&] {
    while (!done) {
      std::string problem;
      if (!pool.Check(&problem)) {
        ADD_FAILURE() << problem;
        failed = true;
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  });
  for (auto& th : threads) th.join();
  // Set only after the workers have ended, so that the walker checks during their whole run. It
  // must come before the walker's join, which would otherwise never return.
  done = true;
  walker.join();
  EXPECT_FALSE(failed);
  ExpectConsistent();
  EXPECT_EQ(pool.FreeBlocks().size(), pool.Regions().size());
}

TEST(ModulePool, TheModuleFunctionsServeOnePoolInitialisedOnce) {
  CoreHeapInit();
  void* p = CoreHeapAlloc(24);
  ASSERT_NE(p, nullptr);
  // p must still be known to the pool with its block of 48 bytes (24 + 16, rounded up).
  CoreHeapInit();  // a second initialisation leaves the pool alone
  EXPECT_EQ(CoreHeapPool().BlockSizeOf(p), CorePool::BlockSizeFor(24));
  EXPECT_EQ(CoreHeapAlloc(0), nullptr);
  CoreHeapFree(p);
  CoreHeapFree(nullptr);
  EXPECT_EQ(CoreHeapTrim(), 0);
  std::string problem;
  EXPECT_TRUE(CoreHeapPool().Check(&problem)) << problem;
}

}  // namespace
