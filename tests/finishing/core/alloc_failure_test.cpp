// The services without memory: a stream that cannot grow reports the allocation error and never
// ends short of what was appended, a hash insert reports it, a failed realloc keeps the old block.
// A test program of its own, because it takes every region the module pool may reserve.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "finishing/core/jf_hash.h"
#include "finishing/core/jf_stream.h"
#include "platform/base/errors.h"
#include "pscore/pool/core_pool.h"
#include "tests/pscore/fixtures/pool_exhaustion.h"

namespace velq::finishing::test {
namespace {

using velq::pscore::test::PoolExhaustion;

class NoMemory : public ::testing::Test {
 protected:
  void SetUp() override { CoreHeapInit(); }
  void TearDown() override {
    std::string problem;
    EXPECT_TRUE(CoreHeapPool().Check(&problem)) << problem;
  }
};

DWORD Collect(void* context, const void* data, DWORD length) {
  auto* out = static_cast<std::vector<BYTE>*>(context);
  out->insert(out->end(), static_cast<const BYTE*>(data), static_cast<const BYTE*>(data) + length);
  return 0;
}

TEST_F(NoMemory, StreamsReportTheErrorAndWriteNothing) {
  struct Case {
    const char* what;
    size_t before;  // appended while memory lasts
    size_t grow;    // then appended without memory
  } cases[] = {{"leaving the borrowed buffer", 100, 5000}, {"reallocating its own buffer", 6000, 3000}};
  for (const Case& c : cases) {
    std::vector<BYTE> borrowed(JF_STREAM_BUFFER_SIZE);
    JfStream s;
    InitStream(&s, borrowed.data(), borrowed.size());
    std::vector<BYTE> data(c.before + c.grow, 0x5C);
    ASSERT_TRUE(StreamAppend(&s, data.data(), c.before)) << c.what;
    const BYTE* before = s.lpBuffer;
    {
      PoolExhaustion full(0);
      SetLastError(0);
      EXPECT_FALSE(StreamAppend(&s, data.data(), c.grow)) << c.what;
      EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY) << c.what;
      EXPECT_EQ(s.lpBuffer, before) << c.what << ": the old buffer stays";
      EXPECT_EQ(StreamLength(&s), c.before) << c.what;
    }
    // Memory is back, but the record would be short: the stream stays failed.
    EXPECT_FALSE(StreamAppend(&s, data.data(), 1)) << c.what;
    EXPECT_FALSE(StreamReserve(&s, 4)) << c.what;
    std::vector<BYTE> out;
    EXPECT_EQ(StreamFlush(&s, Collect, &out, TRUE), ERROR_NOT_ENOUGH_MEMORY) << c.what;
    EXPECT_TRUE(out.empty()) << c.what;
  }
}

TEST_F(NoMemory, HashInsertReportsTheError) {
  JfHashTables t{};
  {
    PoolExhaustion full(0);
    EXPECT_FALSE(HashInsert(&t, 5, 1, JF_HASH_FONT)) << "no table";
  }
  ASSERT_TRUE(HashInsert(&t, 5, 1, JF_HASH_FONT));
  {
    PoolExhaustion full(0);
    EXPECT_FALSE(HashInsert(&t, 94, 2, JF_HASH_FONT)) << "no item";
    EXPECT_EQ(HashLookup(&t, 5, JF_HASH_FONT), 1u);
    EXPECT_EQ(HashFind(&t, 94, JF_HASH_FONT), nullptr);
  }
  FreeFontTables(&t);
}

TEST_F(NoMemory, AFailedReallocKeepsTheOldBlock) {
  void* p = CoreHeapAlloc(40);
  ASSERT_NE(p, nullptr);
  std::memset(p, 0x6D, 40);
  void* guard = CoreHeapAlloc(16);
  {
    PoolExhaustion full(0);
    EXPECT_EQ(CoreHeapRealloc(p, 100000), nullptr);
  }
  for (int i = 0; i < 40; ++i) ASSERT_EQ(static_cast<BYTE*>(p)[i], 0x6D);
  CoreHeapFree(p);
  CoreHeapFree(guard);
}

}  // namespace
}  // namespace velq::finishing::test
