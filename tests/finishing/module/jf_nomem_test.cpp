// The job-finishing core without memory: a three-page job run by this program's own copy of the
// core (so that its pool is the one the test exhausts), with the pool exhausted during each of the
// job's calls in turn. No crash, no trailer over a journal the lint refuses, every later hook
// fails, and the pool is whole and holds nothing of the job after the PDEV is disabled. And the
// two modules' pools are apart: with this program's pool exhausted the installed core records.
// A test program of its own, because it takes every region the pool may reserve.
#include <functional>

#include "finishing/core/jf_module.h"
#include "pscore/pool/core_pool.h"
#include "tests/finishing/module/jf_journal_expect.h"
#include "tests/pscore/fixtures/pool_exhaustion.h"

namespace {

using velq::pscore::test::PoolExhaustion;
using velq::test::TestCoreTable;

// The bytes of the pool's blocks in use: what its regions commit less their markers and what is
// free.
size_t UsedBytes() {
  size_t n = 0;
  for (const auto& r : CoreHeapPool().Regions()) n += r.length - 16;
  for (const auto& b : CoreHeapPool().FreeBlocks()) n -= b.size;
  return n;
}

class JfNoMemoryTest : public velq::test::JfJournalHarness {
 protected:
  // The job's calls, from before StartDoc to EndDoc.
  std::vector<std::function<bool()>> Steps(DHPDEV p) {
    return {
        [this, p] {
          const WORD eps = 1;
          return Escape(p, 33, sizeof eps, &eps) == 1;
        },
        [this, p] { return BeginJob(p) != FALSE; },
        [this, p] {
          static const BYTE pass[] = {2, 0, 'o', 'k'};
          return Escape(p, 19, sizeof pass, pass) == 2;
        },
        [this, p] { return StartPage(p) != FALSE; },
        [this, p] { return SendPage(p) != FALSE; },
        [this, p] { return StartPage(p) != FALSE; },
        [this, p] {
          const WORD off = 0;
          return Escape(p, 33, sizeof off, &off) == 1;
        },
        [this, p] { return SendPage(p) != FALSE; },
        [this, p] { return StartPage(p) != FALSE; },
        [this, p] { return SendPage(p) != FALSE; },
        [this, p] { return EndJob(p) != FALSE; },
    };
  }
};

TEST_F(JfNoMemoryTest, EveryCallOfAThreePageJobWithoutMemory) {
  _MCB* mcb = velq::graphics::GetModelDataControlBlock(velq::test::kJfModel, nullptr, nullptr);
  ASSERT_NE(mcb, nullptr);
  struct Restore {
    _MCB* mcb;
    const void* table;
    ~Restore() { mcb->lpJobFinishFuncTable = table; }
  } restore{mcb, mcb->lpJobFinishFuncTable};
  mcb->lpJobFinishFuncTable = velq::finishing::JfGetFuncTable();
  const size_t steps = 11;
  size_t usedBefore = 0;
  // The first run has all the memory and sets the measure; then each call in turn has none.
  for (size_t k = steps; k != steps + 1; k = k == steps ? 0 : k + 1) {
    SCOPED_TRACE("no memory in call " + std::to_string(k));
    DHPDEV p = Enable(RecordingDevmode());
    ASSERT_NE(p, nullptr);
    {
      TestCoreTable core(Header(p)->lpMCB, nullptr);
      auto calls = Steps(p);
      ASSERT_EQ(calls.size(), steps);
      std::vector<bool> ok;
      for (size_t i = 0; i < calls.size(); ++i) {
        if (i == k) {
          PoolExhaustion full(0);
          ok.push_back(calls[i]());
        } else {
          ok.push_back(calls[i]());
        }
      }
      if (jobOpen_) EndJob(p);
      const auto first = std::find(ok.begin(), ok.end(), false);
      EXPECT_TRUE(std::none_of(first, ok.end(), [](bool b) { return b; })) << "every later hook fails";
      const std::vector<BYTE> file = JournalFile();
      if (first == ok.end())
        EXPECT_EQ(Lint(file), "") << "a call that needed no memory";
      else
        EXPECT_NE(Lint(file), "") << "no trailer";
      Disable(p);
    }
    std::string problem;
    EXPECT_TRUE(CoreHeapPool().Check(&problem)) << problem;
    if (k == steps)
      usedBefore = UsedBytes();
    else
      EXPECT_EQ(UsedBytes(), usedBefore) << "the job's blocks went back";
    if (k == steps - 1) break;
  }
}

TEST_F(JfNoMemoryTest, TheInstalledCoreHasAPoolOfItsOwn) {
  PoolExhaustion full(0);
  ASSERT_EQ(CoreHeapAlloc(16), nullptr);
  DHPDEV p = Enable(RecordingDevmode());
  ASSERT_NE(p, nullptr);
  ASSERT_TRUE(BeginJob(p)) << GetLastError();
  ASSERT_TRUE(StartPage(p)) << GetLastError();
  ASSERT_TRUE(SendPage(p)) << GetLastError();
  ASSERT_TRUE(EndJob(p)) << GetLastError();
  EXPECT_EQ(Lint(Journal()), "");
}

}  // namespace
