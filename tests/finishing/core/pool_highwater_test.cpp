// The pool's count of the bytes in use and its high-water mark, held against a walk of its regions
// and free list through random allocations, releases, resizes, reallocations and trims.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "pscore/pool/core_pool.h"

using velq::pscore::CorePool;

namespace {

class PoolHighWater : public ::testing::Test {
 protected:
  void SetUp() override { pool.Init(); }
  void TearDown() override { pool.Destroy(); }
  // What the regions commit less their two markers and the free blocks.
  size_t Walked() {
    size_t n = 0;
    for (const auto& r : pool.Regions()) n += r.length - 2 * CorePool::kTagSize;
    for (const auto& b : pool.FreeBlocks()) n -= b.size;
    return n;
  }
  CorePool pool{};
};

TEST_F(PoolHighWater, FollowsEveryKindOfCall) {
  std::mt19937 rng(5);
  std::uniform_int_distribution<int> op(0, 99);
  auto size = [&] { return op(rng) < 5 ? 20000 + rng() % 300000 : 1 + rng() % 3000; };
  std::vector<void*> live;
  size_t seen = 0;
  for (int step = 0; step < 4000; ++step) {
    const int k = op(rng);
    const size_t markBefore = pool.HighWaterBytes();
    std::string what;
    bool rises = true;  // the mark may rise only with the use after the call
    if (k < 40 || live.empty()) {
      what = "alloc";
      if (void* p = pool.Alloc(size())) live.push_back(p);
    } else if (k < 70) {
      what = "free";
      const size_t i = rng() % live.size();
      pool.Free(live[i]);
      live.erase(live.begin() + static_cast<std::ptrdiff_t>(i));
      rises = false;
    } else if (k < 82) {
      what = "resize";
      pool.Resize(live[rng() % live.size()], size());
    } else if (k < 97) {
      what = "realloc";
      void*& p = live[rng() % live.size()];
      if (void* q = pool.Realloc(p, size())) p = q;
      rises = false;  // a move holds both blocks for a moment: checked below as a bound only
    } else {
      what = "trim";
      pool.Trim();
      rises = false;
    }
    SCOPED_TRACE(what + " at step " + std::to_string(step));
    const size_t used = Walked();
    ASSERT_EQ(pool.UsedBytes(), used);
    seen = std::max(seen, used);
    if (rises) {
      ASSERT_EQ(pool.HighWaterBytes(), std::max(markBefore, used));
    } else if (what != "realloc") {
      ASSERT_EQ(pool.HighWaterBytes(), markBefore);
    }
    ASSERT_GE(pool.HighWaterBytes(), seen);
  }
  std::string problem;
  EXPECT_TRUE(pool.Check(&problem)) << problem;
}

TEST_F(PoolHighWater, ABlockGoneAgainStaysInTheMarkUntilItIsReset) {
  void* small = pool.Alloc(100);
  const size_t base = pool.UsedBytes();
  EXPECT_EQ(base, pool.BlockSizeOf(small));
  void* big = pool.Alloc(500000);
  ASSERT_NE(big, nullptr);
  const size_t bigBlock = pool.BlockSizeOf(big);
  pool.Free(big);
  EXPECT_EQ(pool.UsedBytes(), base);
  EXPECT_EQ(pool.HighWaterBytes(), base + bigBlock);
  pool.ResetHighWater();
  EXPECT_EQ(pool.HighWaterBytes(), base);
  // Moving a block holds the old and the new one at once.
  void* moved = pool.Alloc(64);
  void* blocker = pool.Alloc(64);  // keeps `moved` from growing in place
  pool.ResetHighWater();
  const size_t before = pool.UsedBytes();
  void* grown = pool.Realloc(moved, 4000);
  ASSERT_NE(grown, nullptr);
  EXPECT_NE(grown, moved);
  EXPECT_EQ(pool.HighWaterBytes(), before + pool.BlockSizeOf(grown));
  pool.Free(grown);
  pool.Free(blocker);
  pool.Free(small);
  EXPECT_EQ(pool.UsedBytes(), 0u);
}

}  // namespace
