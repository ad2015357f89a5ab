// The job-finishing core without memory: a three-page job run by this program's own copy of the
// core (so that its pool is the one the test exhausts), with the pool exhausted during each of the
// job's calls in turn. No crash, no trailer over a journal the lint refuses, every later hook
// fails, and the pool is whole and holds nothing of the job after the PDEV is disabled. And the
// two modules' pools are apart: with this program's pool exhausted the installed core records.
// A test program of its own, because it takes every region the pool may reserve.
#include <functional>
#include <random>

#include "finishing/core/jf_module.h"
#include "platform/engine/engine.h"
#include "pscore/pool/core_pool.h"
#include "tests/finishing/module/jf_journal_expect.h"
#include "tests/pscore/fixtures/pool_exhaustion.h"

namespace {

using velq::pscore::CorePool;
using velq::pscore::test::PoolExhaustion;
using velq::test::BitmapSurface;
using velq::test::BrushBuilder;
using velq::test::PathBuilder;
using velq::test::TestCoreTable;
using velq::test::TestDevice;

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

// The program's own core in the model's block for the test's lifetime.
struct OwnCore {
  _MCB* mcb = velq::graphics::GetModelDataControlBlock(velq::test::kJfModel, nullptr, nullptr);
  const void* table = mcb != nullptr ? mcb->lpJobFinishFuncTable : nullptr;
  OwnCore() {
    if (mcb != nullptr) mcb->lpJobFinishFuncTable = velq::finishing::JfGetFuncTable();
  }
  ~OwnCore() {
    if (mcb != nullptr) mcb->lpJobFinishFuncTable = table;
  }
};

void Noise(BitmapSurface& s, LONG cy, unsigned seed) {
  std::mt19937 rng(seed);
  for (LONG y = 0; y < cy; ++y)
    for (LONG i = 0; i < s.Stride(); ++i) s.Row(y)[i] = static_cast<BYTE>(rng());
}

// The pool runs out inside a bitmap that is being recorded: after the rows of a source whose size
// the list can no longer take, between a source written whole and its mask, and in the middle of
// a pattern's rows. The call fails, the sticky error stops the job, no trailer is written, and
// nothing of the job stays in the pool.
TEST_F(JfNoMemoryTest, ThePoolRunsOutInsideABitmap) {
  OwnCore own;
  ASSERT_NE(own.mcb, nullptr);
  using BitBltFn = BOOL (*)(SURFOBJ*, SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, RECTL*, POINTL*, POINTL*, BRUSHOBJ*,
                            POINTL*, ROP4);
  using StretchBltFn = BOOL (*)(SURFOBJ*, SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, COLORADJUSTMENT*, POINTL*, RECTL*,
                                RECTL*, POINTL*, ULONG);
  using FillFn = BOOL (*)(SURFOBJ*, PATHOBJ*, CLIPOBJ*, BRUSHOBJ*, POINTL*, MIX, FLONG);
  BitmapSurface small(8, 4, BMF_8BPP), wideMask(4096, 2, BMF_1BPP), pattern(256, 64, BMF_8BPP);
  Noise(small, 4, 1);
  Noise(wideMask, 2, 2);
  Noise(pattern, 64, 3);
  struct Case {
    const char* what;
    int blitsBefore;  // small blits recorded first, with all the memory
    size_t room;      // what the pool keeps free for the call
    int call;         // 0 BitBlt of the small source, 1 StretchBlt with the wide mask, 2 a pattern fill
    DWORD listedInCall;  // sizes the failing call still lists
  } const cases[] = {
      // 32 sizes fill the list; the row buffer of an 8-pixel row fits, the grown list does not.
      {"the size list cannot grow after the rows", 32, 17, 0, 0},
      // The source's row buffer fits; the mask's, for rows of 512 pixels, does not.
      {"the mask's row buffer after the source", 1, 17, 1, 1},
      // The pattern's stream gets its first 8 KB block; it cannot grow when its rows pass it.
      {"the pattern's stream in the middle of its rows", 1, CorePool::BlockSizeFor(8192) + 4096, 2, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const size_t usedBefore = UsedBytes();
    DHPDEV p = Enable(RecordingDevmode());
    ASSERT_NE(p, nullptr);
    {
      TestCoreTable core(Header(p)->lpMCB, nullptr);
      TestDevice brushDevice(std::vector<DRVFN>{{INDEX_DrvRealizeBrush, TableSlot(p, CORE_SLOT_REALIZEBRUSH)}}, p);
      BrushBuilder brush = BrushBuilder::Pattern(brushDevice.surface(), pattern.get());
      PathBuilder rect;
      rect.Rectangle(RECTL{0, 0, 10, 10});
      RECTL dst{0, 0, 8, 4}, from{0, 0, 8, 2};
      POINTL at{0, 0}, maskAt{0, 0};
      auto blit = [&] {
        return reinterpret_cast<BitBltFn>(TableSlot(p, CORE_SLOT_BITBLT))(Surface(p), small.get(), nullptr, nullptr,
                                                                          nullptr, &dst, &at, &maskAt, nullptr,
                                                                          nullptr, 0xCCCC);
      };
      ASSERT_TRUE(BeginJob(p)) << GetLastError();
      ASSERT_TRUE(StartPage(p)) << GetLastError();
      for (int i = 0; i < c.blitsBefore; ++i) ASSERT_TRUE(blit()) << GetLastError();
      const velq::finishing::JobFinishState* st = State(p);
      const DWORD listed = st->nBitmaps, before = st->dwJournalPos;
      BOOL ok;
      {
        PoolExhaustion full(c.room);
        if (c.call == 0) {
          ok = blit();
        } else if (c.call == 1) {
          ok = reinterpret_cast<StretchBltFn>(TableSlot(p, CORE_SLOT_STRETCHBLT))(
              Surface(p), small.get(), wideMask.get(), nullptr, nullptr, nullptr, nullptr, &dst, &from, &maskAt, 3);
        } else {
          POINTL org{0, 0};
          ok = reinterpret_cast<FillFn>(TableSlot(p, CORE_SLOT_FILLPATH))(Surface(p), rect.get(), nullptr, brush.get(),
                                                                          &org, 0x0D0D, FP_ALTERNATEMODE);
        }
      }
      EXPECT_FALSE(ok);
      EXPECT_NE(st->dwError, 0u) << "the sticky error";
      EXPECT_EQ(st->nBitmaps, listed + c.listedInCall);
      if (c.call == 0) {
        // The record went out up to the bitmap's last row: the type, the header, no clip, the
        // bitmap's header and one coded row (a literal of 8) per row.
        EXPECT_EQ(st->dwJournalPos - before, 1u + 47 + 1 + 20 + 4 * 9);
      }
      EXPECT_FALSE(blit()) << "a later call";
      EXPECT_FALSE(SendPage(p));
      EXPECT_FALSE(EndJob(p));
      EXPECT_NE(Lint(JournalFile()), "") << "no trailer";
      Disable(p);
    }
    std::string problem;
    EXPECT_TRUE(CoreHeapPool().Check(&problem)) << problem;
    EXPECT_EQ(UsedBytes(), usedBefore) << "the job's blocks went back";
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
