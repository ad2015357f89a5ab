// The pool's resizing on the 64-bit block sizes: growing into a free follower, failing when it is
// in use, realloc moving the block (into a free predecessor or elsewhere), shrinking that keeps the
// block or splits at the minimum block; the pool checked after every step.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "pscore/pool/core_pool.h"

using velq::pscore::CorePool;

namespace {

class PoolResize : public ::testing::Test {
 protected:
  void SetUp() override { pool.Init(); }
  void TearDown() override {
    Consistent();
    pool.Destroy();
  }
  void Consistent() {
    std::string problem;
    ASSERT_TRUE(pool.Check(&problem)) << problem;
  }
  static uintptr_t Header(const void* p) { return reinterpret_cast<uintptr_t>(p) - CorePool::kTagSize; }
  size_t FreeSizeAt(uintptr_t block) {
    for (const auto& b : pool.FreeBlocks()) {
      if (b.block == block) return b.size;
    }
    return 0;
  }
  // Consecutive blocks of the given request sizes, each right after the previous one.
  std::vector<void*> Row(std::initializer_list<size_t> sizes) {
    std::vector<void*> v;
    for (size_t n : sizes) {
      void* p = pool.Alloc(n);
      EXPECT_NE(p, nullptr);
      if (!v.empty()) {
        EXPECT_EQ(Header(p), Header(v.back()) + pool.BlockSizeOf(v.back()));
      }
      v.push_back(p);
    }
    return v;
  }
  static void Fill(void* p, size_t n, unsigned char seed) {
    for (size_t i = 0; i < n; ++i) static_cast<unsigned char*>(p)[i] = static_cast<unsigned char>(seed + i);
  }
  static bool Holds(const void* p, size_t n, unsigned char seed) {
    for (size_t i = 0; i < n; ++i)
      if (static_cast<const unsigned char*>(p)[i] != static_cast<unsigned char>(seed + i)) return false;
    return true;
  }
  CorePool pool{};
};

TEST_F(PoolResize, GrowsIntoAFreeFollower) {
  struct Case {
    const char* what;
    size_t follower;  // request of the free follower
    size_t to;        // new request of the first block (a 32-byte block of 16)
    size_t block;     // its block size afterwards
    size_t freeAfter; // the free block left behind it, 0 none
  } cases[] = {
      {"part of the follower", 100, 60, 80, 80},           // 32 + 128: 80 taken, 80 left
      {"one granule of the follower", 100, 32, 48, 112},   // the rest starts on its links
      {"a rest below the minimum stays", 100, 128, 160, 0},  // needs 144, the rest of 16 goes with it
      {"all of the follower", 100, 144, 160, 0},
      {"follower too small", 16, 100, 32, 32},
  };
  for (const Case& c : cases) {
    auto v = Row({16, c.follower, 16});
    Fill(v[0], 16, 7);
    pool.Free(v[1]);
    Consistent();
    void* p = pool.Resize(v[0], c.to);
    const bool grows = c.block != 32;
    EXPECT_EQ(p, grows ? v[0] : nullptr) << c.what;
    EXPECT_EQ(pool.BlockSizeOf(v[0]), c.block) << c.what;
    EXPECT_EQ(FreeSizeAt(Header(v[0]) + c.block), c.freeAfter) << c.what;
    EXPECT_TRUE(Holds(v[0], 16, 7)) << c.what;
    if (grows) std::memset(v[0], 0x33, c.to);
    Consistent();
    pool.Free(v[0]);
    pool.Free(v[2]);
    Consistent();
  }
}

TEST_F(PoolResize, FailsInPlaceWhenTheFollowerIsInUseAndReallocMoves) {
  auto v = Row({16, 16, 16});
  Fill(v[1], 16, 3);
  EXPECT_EQ(pool.Resize(v[1], 100), nullptr);
  EXPECT_EQ(pool.BlockSizeOf(v[1]), 32u);
  Consistent();
  void* moved = pool.Realloc(v[1], 100);
  ASSERT_NE(moved, nullptr);
  EXPECT_NE(moved, v[1]);
  EXPECT_EQ(pool.BlockSizeOf(moved), 128u);
  EXPECT_TRUE(Holds(moved, 16, 3));
  EXPECT_EQ(FreeSizeAt(Header(v[1])), 32u) << "the old block is free";
  Consistent();
  pool.Free(moved);
  pool.Free(v[0]);
  pool.Free(v[2]);
}

TEST_F(PoolResize, ReallocMovesDownIntoAFreePredecessor) {
  struct Case {
    const char* what;
    size_t predecessor;
    size_t to;
    size_t block;
    size_t freeAfter;
  } cases[] = {
      {"excess given back", 100, 100, 128, 32},  // 128 + 32: 128 used, 32 free
      {"excess below the minimum kept", 100, 128, 160, 0},  // needs 144 of 160
  };
  for (const Case& c : cases) {
    auto v = Row({16, c.predecessor, 16, 16});
    Fill(v[2], 16, 9);
    pool.Free(v[1]);
    void* p = pool.Realloc(v[2], c.to);
    EXPECT_EQ(p, v[1]) << c.what;
    EXPECT_EQ(pool.BlockSizeOf(p), c.block) << c.what;
    EXPECT_TRUE(Holds(p, 16, 9)) << c.what;
    EXPECT_EQ(FreeSizeAt(Header(p) + c.block), c.freeAfter) << c.what;
    std::memset(p, 0x44, c.to);
    Consistent();
    pool.Free(p);
    pool.Free(v[0]);
    pool.Free(v[3]);
    Consistent();
  }
}

TEST_F(PoolResize, ShrinkKeepsTheBlockOrSplitsAtTheMinimum) {
  struct Case {
    size_t from, to;
    size_t block;      // afterwards
    size_t freeAfter;  // the tail given back (merged with a free follower when there is one)
    bool followerFree;
  } cases[] = {
      {48, 40, 64, 0, false},    // 64 -> 56 rounds to 64: unchanged
      {100, 90, 128, 0, false},  // 128 -> 112: 16 left, below the minimum
      {80, 48, 64, 32, false},   // 96 -> 64: a 32-byte tail
      {100, 20, 48, 80, false},
      {100, 20, 48, 80 + 64, true},
      {48, 40, 64, 64, true},    // unchanged; the free follower stays as it is
  };
  for (const Case& c : cases) {
    auto v = Row({c.from, 48, 16});
    Fill(v[0], c.to, 1);
    if (c.followerFree) pool.Free(v[1]);
    void* p = pool.Resize(v[0], c.to);
    EXPECT_EQ(p, v[0]) << c.from << " -> " << c.to;
    EXPECT_EQ(pool.BlockSizeOf(p), c.block) << c.from << " -> " << c.to;
    EXPECT_EQ(FreeSizeAt(Header(p) + c.block), c.freeAfter) << c.from << " -> " << c.to;
    EXPECT_TRUE(Holds(p, c.to, 1));
    Consistent();
    pool.Free(p);
    if (!c.followerFree) pool.Free(v[1]);
    pool.Free(v[2]);
    Consistent();
  }
}

TEST_F(PoolResize, EdgeSizes) {
  void* p = pool.Alloc(40);
  Fill(p, 40, 5);
  EXPECT_EQ(pool.Resize(p, 0), nullptr);
  EXPECT_EQ(pool.BlockSizeOf(p), 64u) << "a resize to 0 keeps the block";
  EXPECT_EQ(pool.Resize(p, SIZE_MAX), nullptr);
  EXPECT_EQ(pool.Realloc(p, SIZE_MAX), nullptr);
  EXPECT_TRUE(Holds(p, 40, 5)) << "a failed realloc keeps the old block";
  EXPECT_EQ(pool.Resize(p, 48), p);
  Consistent();
  EXPECT_EQ(pool.Realloc(p, 0), nullptr);  // frees
  Consistent();
  EXPECT_EQ(pool.Resize(nullptr, 10), nullptr);
  void* q = pool.Realloc(nullptr, 10);
  ASSERT_NE(q, nullptr);
  EXPECT_EQ(pool.BlockSizeOf(q), 32u);
  pool.Free(q);
}

// The module's wrappers reach the module's pool.
TEST(PoolResizeModule, WrappersUseTheModulePool) {
  CoreHeapInit();
  void* p = CoreHeapAlloc(16);
  ASSERT_NE(p, nullptr);
  void* q = CoreHeapRealloc(p, 5000);
  ASSERT_NE(q, nullptr);
  EXPECT_EQ(CoreHeapPool().BlockSizeOf(q), CorePool::BlockSizeFor(5000));
  EXPECT_EQ(CoreHeapResize(q, 100), q);
  EXPECT_EQ(CoreHeapPool().BlockSizeOf(q), CorePool::BlockSizeFor(100));
  CoreHeapFree(q);
  std::string problem;
  EXPECT_TRUE(CoreHeapPool().Check(&problem)) << problem;
}

}  // namespace
