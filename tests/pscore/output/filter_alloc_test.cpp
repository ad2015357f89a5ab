// Filters that cannot be had: with the core pool exhausted a push fails and leaves the stack as
// it was, whether the node, the state or zlib's memory is missing, and whole-job compression
// writes nothing. A test program of its own, because it takes every region the pool may reserve.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "model/devmode.h"
#include "model/setting_ids.h"
#include "pscore/output/filter_dct.h"
#include "pscore/output/filter_stack.h"
#include "pscore/output/filter_whole_job.h"
#include "pscore/actions/option_access.h"
#include "pscore/pool/core_pool.h"
#include "tests/pscore/fixtures/filter_support.h"
#include "tests/pscore/fixtures/output_fixture.h"
#include "tests/pscore/fixtures/pool_exhaustion.h"
#include "tests/support/mcb_builder.h"

namespace velq::pscore::test {
namespace {

// Whether a block of n bytes can be had (and gives it back).
bool PoolHasRoomFor(size_t n) {
  void* p = CoreHeapAlloc(n);
  CoreHeapFree(p);
  return p != nullptr;
}

const WORD kAllTypes[] = {kFilterSink, kFilterRunLength, kFilterAscii85, kFilterTbcp,     kFilterLzw,
                          kFilterString, kFilterAsciiHex, kFilterDct,   kFilterFlate};

class FilterAllocation : public ::testing::Test {
 protected:
  void SetUp() override { CoreHeapInit(); }
  void TearDown() override {
    std::string problem;
    EXPECT_TRUE(CoreHeapPool().Check(&problem)) << problem;
    EXPECT_TRUE(ModulePoolIsEmpty()) << "a failed push left pool blocks behind";
  }
  DctParams dct{16, 16, TRUE, 75, TRUE, 0};
  const void* ParamsFor(WORD type) const { return type == kFilterDct ? &dct : nullptr; }
};

TEST_F(FilterAllocation, NoNodeNoState) {
  // No room at all, then room for the node but not its state.
  for (size_t room : {size_t{0}, sizeof(FilterNode)}) {
    PoolExhaustion full(room);
    ASSERT_FALSE(PoolHasRoomFor(room + CorePool::kGranule + 1));
    for (WORD type : kAllTypes) {
      EncoderStack stack;
      FilterNode* mark = reinterpret_cast<FilterNode*>(0x1);
      EXPECT_FALSE(PushFilter(stack.out, type, ParamsFor(type), &mark)) << "type " << type << ", room " << room;
      EXPECT_EQ(stack.out.lpFilterTop, stack.bottom.node()) << "the stack is unchanged";
      EXPECT_EQ(mark, reinterpret_cast<FilterNode*>(0x1)) << "no mark for a failed push";
      EXPECT_TRUE(stack.bottom.bytes().empty());
      if (room > 0) {
        EXPECT_TRUE(PoolHasRoomFor(room)) << "type " << type << " kept the node";
      }
    }
  }
}

TEST_F(FilterAllocation, FlateWithoutRoomForZlib) {
  // Room for the node and the state (a z_stream and 8,192 bytes), not for zlib's 64 KB window.
  const size_t room = 20000;
  PoolExhaustion full(room);
  EncoderStack stack;
  EXPECT_FALSE(stack.Push(kFilterFlate));
  EXPECT_EQ(stack.out.lpFilterTop, stack.bottom.node());
  EXPECT_TRUE(PoolHasRoomFor(room)) << "the node, the state and zlib's first blocks are given back";
  // The same room serves the encoders whose state fits.
  EXPECT_TRUE(stack.Push(kFilterAscii85));
  EXPECT_TRUE(stack.Write("abcd"));
  EXPECT_TRUE(stack.Close());
  EXPECT_EQ(stack.bottom.bytes(), "@:E_W~>");
}

class WholeJobAllocation : public FilterAllocation {
 protected:
  void SetUp() override {
    FilterAllocation::SetUp();
    mcb = velq::test::BuildModelControlBlock(velq::test::McbSpec{});
    ASSERT_NE(mcb, nullptr);
    size_t size = static_cast<size_t>(mcb->iCompleteDevmodeSize);
    storage.assign((size + 7) / 8, 0);
    std::memcpy(storage.data(), mcb->lpDefaultDM, size);
    const auto* f = velq::model::kLayout.FindSetting(velq::model::setting::fLZW);
    ASSERT_NE(f, nullptr);
    INT lzw = 1;
    std::memcpy(reinterpret_cast<BYTE*>(storage.data()) + f->offset, &lzw, 4);
  }
  velq::test::McbPtr mcb;
  std::vector<uint64_t> storage;
};

TEST_F(WholeJobAllocation, StartWritesNothingWhenAFilterCannotBeHad) {
  // No room; room for the ASCII85 encoder but not the LZW encoder's tables.
  for (size_t room : {size_t{0}, size_t{2000}}) {
    PoolExhaustion full(room);
    EncoderStack stack;
    stack.out.settings = CoreSettings{mcb.get(), reinterpret_cast<_CDEVMODE*>(storage.data())};
    stack.out.iOutputProtocol = 1;
    stack.out.dwPageFlags = kPageBegun;
    EXPECT_FALSE(StartWholeJobCompression(stack.out)) << "room " << room;
    EXPECT_EQ(stack.out.lpFilterTop, stack.bottom.node());
    EXPECT_FALSE(stack.out.fWholeJobCompression);
    EXPECT_EQ(stack.out.lpCompressionMark, nullptr);
    EXPECT_TRUE(stack.bottom.bytes().empty()) << "no decoding line without its filters";
    if (room > 0) {
      EXPECT_TRUE(PoolHasRoomFor(room));
    }
  }
  // With the pool back the same call works.
  EncoderStack stack;
  stack.out.settings = CoreSettings{mcb.get(), reinterpret_cast<_CDEVMODE*>(storage.data())};
  stack.out.iOutputProtocol = 1;
  stack.out.dwPageFlags = kPageBegun;
  ASSERT_TRUE(StartWholeJobCompression(stack.out));
  EXPECT_TRUE(stack.out.fWholeJobCompression);
  ASSERT_TRUE(EndWholeJobCompression(stack.out));
  EXPECT_EQ(stack.bottom.bytes().substr(0, 13), "\ncurrentfile ");
}

}  // namespace
}  // namespace velq::pscore::test
