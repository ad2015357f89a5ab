// A PDEV made when the core pool runs out at every step of its creation: slot 0 answers NULL
// (or a PDEV when only the optional record buffer did not fit), and nothing stays allocated.
// The pool is filled to its last region; the only free memory is one hole of a chosen size.
#include <gtest/gtest.h>

#include <vector>

#include "platform/base/errors.h"
#include "tests/pscore/fixtures/pdev_fixture.h"

namespace velq::pscore::test {
namespace {

class PdevPoolTest : public PdevTest {
 protected:
  void TearDown() override {
    for (void* p : fill) CoreHeapFree(p);
    fill.clear();
    CoreHeapFree(carrier);
    carrier = nullptr;
    PdevTest::TearDown();
  }
  // Allocates until not even the smallest block is left.
  void FillPool() {
    for (size_t size = CorePool::kRegionSize - 64; size > 0; size /= 2) {
      while (void* p = CoreHeapAlloc(size)) fill.push_back(p);
    }
  }
  static size_t FreeBytes() {
    size_t n = 0;
    for (const auto& f : CoreHeapPool().FreeBlocks()) n += f.size;
    return n;
  }
  std::vector<void*> fill;
  void* carrier = nullptr;
};

TEST_F(PdevPoolTest, EveryShortageOnTheWayLeavesThePoolAsItWas) {
  // What one PDEV takes from the pool.
  size_t before = PoolBytesInUse();
  PDEV* probe = Enable();
  ASSERT_NE(probe, nullptr);
  const size_t needed = PoolBytesInUse() - before;
  const size_t pdevBlock = CoreHeapPool().BlockSizeOf(probe);
  Disable(probe);

  // A carrier block reserves the room that the holes are cut from.
  const size_t carrierSize = needed + 64 * 1024;
  carrier = CoreHeapAlloc(carrierSize);
  ASSERT_NE(carrier, nullptr);
  const size_t carrierBlock = CoreHeapPool().BlockSizeOf(carrier);
  FillPool();
  ASSERT_EQ(FreeBytes(), 0u) << "the pool is full";

  int failures = 0, failuresAfterTheBlock = 0, successes = 0;
  for (size_t hole = 4096; hole <= needed + 4096; hole += 512) {
    SCOPED_TRACE(hole);
    CoreHeapFree(carrier);
    void* spacer = CoreHeapAlloc(carrierBlock - hole - CorePool::kOverhead);
    ASSERT_NE(spacer, nullptr);
    ASSERT_EQ(FreeBytes(), hole) << "one hole of the chosen size";
    SetLastError(0);
    PDEV* pdev = Enable();
    if (pdev == nullptr) {
      ++failures;
      if (hole >= pdevBlock) ++failuresAfterTheBlock;
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
    } else {
      ++successes;
      EXPECT_EQ(pdev->header.dwSignature, PDEV_SIGNATURE);
      Disable(pdev);
    }
    EXPECT_EQ(FreeBytes(), hole) << "the hole is whole again";
    std::string problem;
    ASSERT_TRUE(CoreHeapPool().Check(&problem)) << problem;
    CoreHeapFree(spacer);
    carrier = CoreHeapAlloc(carrierSize);
    ASSERT_NE(carrier, nullptr);
  }
  EXPECT_GT(failuresAfterTheBlock, 0) << "shortages after the PDEV's own block were met";
  EXPECT_GT(failures, failuresAfterTheBlock);
  EXPECT_GT(successes, 0);
}

}  // namespace
}  // namespace velq::pscore::test
