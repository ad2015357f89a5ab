// The job-finishing core's services as tables: hash buckets, stream growth, reserve and patch,
// flushing; the module pool consistent and back where it started after each test.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "finishing/core/jf_hash.h"
#include "finishing/core/jf_stream.h"
#include "platform/base/errors.h"
#include "pscore/pool/core_pool.h"

namespace velq::finishing::test {
namespace {

using velq::pscore::CorePool;

// Takes the two boundary tags off each region and then subtracts the free blocks, which leaves the
// bytes held by blocks in use.
size_t PoolBytesInUse() {
  size_t total = 0;
  for (const auto& r : CoreHeapPool().Regions()) total += r.length - 2 * CorePool::kTagSize;
  for (const auto& f : CoreHeapPool().FreeBlocks()) total -= f.size;
  return total;
}

// Each test must give back what it allocates, through FreeFontTables or a StreamFlush whose last
// argument is TRUE, or TearDown reports the difference from the baseline.
class Services : public ::testing::Test {
 protected:
  void SetUp() override {
    CoreHeapInit();
    // Measured after CoreHeapInit, so that anything the initialization itself holds is not counted
    // as left behind.
    baseline = PoolBytesInUse();
  }
  void TearDown() override {
    std::string problem;
    EXPECT_TRUE(CoreHeapPool().Check(&problem)) << problem;
    EXPECT_EQ(PoolBytesInUse(), baseline) << "pool blocks left behind";
  }
  size_t baseline = 0;
};

TEST_F(Services, HashBucketsKindsAndDuplicates) {
  // Zeroed, because the table pointers start as null and the inserts below create the tables they
  // need.
  JfHashTables t{};
  struct Insert {
    DWORD key, value;
    INT kind;
  } inserts[] = {{5, 50, JF_HASH_FONT}, {94, 940, JF_HASH_FONT}, {183, 1830, JF_HASH_FONT},
                 {5, 51, JF_HASH_FONT_NOID}, {7, 1, JF_HASH_ESCSUPPORT}, {94, 941, JF_HASH_FONT}};
  for (const Insert& i : inserts) ASSERT_TRUE(HashInsert(&t, i.key, i.value, i.kind));
  EXPECT_FALSE(HashInsert(&t, 1, 1, 6)) << "an unknown kind";
  ASSERT_NE(t.lpFontTable, nullptr);
  // With 89 buckets, 94 = 89 + 5 and 183 = 2 * 89 + 5 fall in with key 5.
  EXPECT_EQ(t.lpFontTable->dwBuckets, 89u);

  // 5, 94 and 183 share bucket 5; the newest 94 comes first.
  const JfHashItem* head = t.lpFontTable->lpBuckets[5];
  std::vector<DWORD> chain;
  for (const JfHashItem* i = head; i != nullptr; i = i->lpNext) chain.push_back(i->dwValue);
  // A second insert of 94 does not replace the first. It goes in front, so a lookup finds 941
  // while 940 stays in the chain.
  EXPECT_EQ(chain, (std::vector<DWORD>{941, 1830, 940, 50}));
  // Each kind has its own table: 94 is unknown among the fonts without id although the font table
  // has it twice. A missing key reads as 0, so a lookup alone cannot tell it from a stored 0.
  struct Find {
    DWORD key;
    INT kind;
    DWORD value;
  } finds[] = {{5, JF_HASH_FONT, 50},      {94, JF_HASH_FONT, 941}, {183, JF_HASH_FONT, 1830},
               {5, JF_HASH_FONT_NOID, 51}, {94, JF_HASH_FONT_NOID, 0}, {7, JF_HASH_ESCSUPPORT, 1},
               {8, JF_HASH_ESCSUPPORT, 0}, {5, 2, 0}};
  for (const Find& f : finds) EXPECT_EQ(HashLookup(&t, f.key, f.kind), f.value) << f.key << " kind " << f.kind;
  // 272 = 3 * 89 + 5 lands in the filled bucket 5, so the search has to compare keys and reach the
  // end of the chain.
  EXPECT_EQ(HashFind(&t, 272, JF_HASH_FONT), nullptr);
  EXPECT_EQ(HashLookup(nullptr, 5, JF_HASH_FONT), 0u);

  FreeFontTables(&t);
  EXPECT_EQ(t.lpFontTable, nullptr);
  EXPECT_EQ(t.lpFontTableNoId, nullptr);
  EXPECT_EQ(t.lpEscSupportTable, nullptr);
  EXPECT_EQ(HashLookup(&t, 5, JF_HASH_FONT), 0u);
}

// Content written at once, and the capacity afterwards.
TEST_F(Services, StreamsGrowToMultiplesOf8192KeepingTheContent) {
  // The capacity stays above the length, never equal to it: 4095 bytes remain in the borrowed
  // 4096, while exactly 4096 move to an owned buffer of 8192, and 8192 to one of 16384.
  struct Case {
    std::vector<size_t> appends;
    size_t capacity;
    bool owned;
  } cases[] = {
      {{4095}, 4096, false}, {{4096}, 8192, true}, {{4097}, 8192, true},      {{4000, 97}, 8192, true},
      {{8191}, 8192, true},  {{8192}, 16384, true}, {{5000, 5000}, 16384, true}, {{0}, 4096, false},
  };
  for (const Case& c : cases) {
    // Sixteen guard bytes follow the part the stream is told about; a write past its capacity
    // changes them.
    std::vector<BYTE> borrowed(JF_STREAM_BUFFER_SIZE + 16, 0xEE);
    JfStream s;
    InitStream(&s, borrowed.data(), JF_STREAM_BUFFER_SIZE);
    std::vector<BYTE> all;
    for (size_t n : c.appends) {
      std::vector<BYTE> data(n);
      // The pattern depends on what was written before, so a second append that overwrites or
      // repeats the first one is noticed.
      for (size_t i = 0; i < n; ++i) data[i] = static_cast<BYTE>(all.size() + i * 7);
      ASSERT_TRUE(StreamAppend(&s, data.data(), n));
      all.insert(all.end(), data.begin(), data.end());
    }
    EXPECT_EQ(StreamLength(&s), all.size());
    EXPECT_EQ(s.cbCapacity, c.capacity);
    EXPECT_EQ(s.fOwned != 0, c.owned);
    EXPECT_EQ(std::vector<BYTE>(s.lpBuffer, s.lpBuffer + s.cbLength), all);
    for (size_t i = JF_STREAM_BUFFER_SIZE; i < borrowed.size(); ++i) ASSERT_EQ(borrowed[i], 0xEE) << "past the borrowed buffer";
    EXPECT_EQ(StreamFlush(&s, nullptr, nullptr, TRUE), 0u);
  }
}

// A writer returns 0 for success. Any other value, such as the 112 from Refuse, has to come back
// from StreamFlush unchanged.
DWORD Collect(void* context, const void* data, DWORD length) {
  auto* out = static_cast<std::vector<BYTE>*>(context);
  const BYTE* p = static_cast<const BYTE*>(data);
  out->insert(out->end(), p, p + length);
  return 0;
}
DWORD Refuse(void*, const void*, DWORD) { return 112; }

TEST_F(Services, ReserveAndPatchAndFlush) {
  std::vector<BYTE> borrowed(JF_STREAM_BUFFER_SIZE);
  JfStream s;
  InitStream(&s, borrowed.data(), borrowed.size());
  const BYTE head[] = {1, 2};
  ASSERT_TRUE(StreamAppend(&s, head, 2));
  EXPECT_FALSE(StreamPatch(&s, head, 1)) << "nothing reserved";
  ASSERT_TRUE(StreamReserve(&s, 4));
  const BYTE tail[] = {9};
  ASSERT_TRUE(StreamAppend(&s, tail, 1));
  EXPECT_EQ(std::vector<BYTE>(s.lpBuffer, s.lpBuffer + s.cbLength), (std::vector<BYTE>{1, 2, 4, 4, 4, 4, 9}));
  const BYTE five[] = {0xA, 0xB, 0xC, 0xD, 0xE};
  // A patch that is too long is refused without using up the reservation, since the four-byte
  // patch after it still succeeds.
  EXPECT_FALSE(StreamPatch(&s, five, 5)) << "more than the placeholder";
  ASSERT_TRUE(StreamPatch(&s, five, 4));
  EXPECT_FALSE(StreamPatch(&s, five, 4)) << "the place is forgotten";

  // A reservation whose room is made first moves the stream once, before the placeholder.
  std::vector<BYTE> big(4000, 0x11);
  ASSERT_TRUE(StreamAppend(&s, big.data(), big.size()));
  // The stream holds 7 + 4000 = 4007 bytes. Two more would fit in 4096, but the 200 asked for as
  // room would not, so it grows now and the reserved place is already in the new buffer.
  ASSERT_TRUE(StreamReserveFor(&s, 2, 200));
  EXPECT_TRUE(s.fOwned);
  EXPECT_EQ(s.cbCapacity, 8192u);
  const BYTE two[] = {0x77, 0x78};
  ASSERT_TRUE(StreamPatch(&s, two, 2));

  std::vector<BYTE> out;
  EXPECT_EQ(StreamFlush(&s, Collect, &out, FALSE), 0u);
  ASSERT_EQ(out.size(), 7u + 4000u + 2u);
  EXPECT_EQ(std::vector<BYTE>(out.begin(), out.begin() + 7), (std::vector<BYTE>{1, 2, 0xA, 0xB, 0xC, 0xD, 9}));
  EXPECT_EQ(out[4007], 0x77);
  EXPECT_EQ(out[4008], 0x78);
  EXPECT_EQ(StreamLength(&s), 0u);
  EXPECT_FALSE(StreamPatch(&s, two, 2));
  EXPECT_EQ(s.cbCapacity, 8192u) << "an emptied stream keeps its buffer";

  ASSERT_TRUE(StreamAppend(&s, tail, 1));
  // The buffer is released even though the writer failed, as the null pointer shows.
  EXPECT_EQ(StreamFlush(&s, Refuse, nullptr, TRUE), 112u) << "the writer's error";
  EXPECT_EQ(s.lpBuffer, nullptr);
  // A released stream starts again in a buffer of its own.
  ASSERT_TRUE(StreamAppend(&s, tail, 1));
  EXPECT_TRUE(s.fOwned);
  EXPECT_EQ(StreamFlush(&s, nullptr, nullptr, TRUE), 0u);
}

TEST_F(Services, AStreamThatCannotGrowFailsForGood) {
  std::vector<BYTE> borrowed(JF_STREAM_BUFFER_SIZE);
  JfStream s;
  InitStream(&s, borrowed.data(), borrowed.size());
  const BYTE one[] = {1};
  ASSERT_TRUE(StreamAppend(&s, one, 1));
  // More than a stream may hold: refused before anything is read or allocated.
  EXPECT_FALSE(StreamAppend(&s, one, size_t{JF_STREAM_MAX_BYTES}));
  EXPECT_EQ(s.dwError, ERROR_NOT_ENOUGH_MEMORY);
  // Even a single byte that would fit is refused now: the error stays in the stream until the
  // flush reports it.
  EXPECT_FALSE(StreamAppend(&s, one, 1));
  EXPECT_FALSE(StreamReserve(&s, 1));
  std::vector<BYTE> out;
  EXPECT_EQ(StreamFlush(&s, Collect, &out, TRUE), ERROR_NOT_ENOUGH_MEMORY);
  EXPECT_TRUE(out.empty()) << "a failed stream writes nothing";
}

}  // namespace
}  // namespace velq::finishing::test
