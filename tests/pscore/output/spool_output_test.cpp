/*
 * Checks the way from the writer through the sink filter's buffer to the spooler or to a loaded
 * plug-in. Bytes wait in the buffer until more arrive than it can hold or until a flush, and then
 * go out in order. A send that fails or falls short sets fOutputFailed and an error code, and the
 * failure comes back through the writer's calls. Closing the filters of a job that is being
 * disabled drops what was waiting.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "pscore/output/sink_filter.h"
#include "pscore/output/spool_output.h"
#include "pscore/output/writer.h"
#include "tests/pscore/fixtures/output_fixture.h"

namespace velq::pscore::test {
namespace {

// Random contents make lost, repeated or swapped pieces show up, which a single fill character
// would hide; the seed keeps a failure repeatable.
std::string RandomBytes(size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  std::string s(n, '\0');
  for (auto& c : s) c = static_cast<char>(rng());
  return s;
}

// The parameter is a list of write lengths, carried out in order on one output.
class SinkBuffering : public OutputTest, public ::testing::WithParamInterface<std::vector<DWORD>> {};

TEST_P(SinkBuffering, HandsOnWholeBuffersWithNothingMissing) {
  std::string all;
  unsigned seed = 1;
  for (DWORD n : GetParam()) {
    std::string chunk = RandomBytes(n, seed++);
    ASSERT_TRUE(WriteBytes(out, chunk.data(), n, kModePostScript));
    all += chunk;
  }
  ASSERT_TRUE(FlushOutput(out));
  auto writes = printer->Writes();
  ASSERT_FALSE(writes.empty());
  // Writing the bound as i + 1 leaves out the last write, which may be short, and avoids a
  // subtraction on an unsigned size.
  for (size_t i = 0; i + 1 < writes.size(); ++i) EXPECT_EQ(writes[i].size(), kSinkBufferSize) << "write " << i;
  EXPECT_GE(writes.back().size(), 1u);
  EXPECT_LE(writes.back().size(), kSinkBufferSize);
  EXPECT_EQ(printer->Stream(), all);
  // A second flush has nothing to send.
  ASSERT_TRUE(FlushOutput(out));
  EXPECT_EQ(printer->Writes().size(), writes.size());
}

// The lengths lie around the 4,096-byte buffer and include an empty write in mid-sequence. For
// example, 4095 + 2 + 8192 + 5 = 12,194 bytes must arrive as 4,096, 4,096 and 4,002.
INSTANTIATE_TEST_SUITE_P(WriteSequences, SinkBuffering,
                         ::testing::Values(std::vector<DWORD>{1}, std::vector<DWORD>{4096}, std::vector<DWORD>{4097},
                                           std::vector<DWORD>{1, 4095, 1}, std::vector<DWORD>{4095, 2, 8192, 5},
                                           std::vector<DWORD>{10000, 0, 3, 20000}, std::vector<DWORD>{100000},
                                           std::vector<DWORD>{4096, 4096, 1}));

TEST_F(OutputTest, NothingIsSentBeforeTheBufferFillsOrAFlush) {
  std::string text(4000, 'a');
  ASSERT_TRUE(WriteBytes(out, text.data(), 4000, kModePostScript));
  ASSERT_TRUE(WriteBytes(out, text.data(), 96, kModePostScript));
  EXPECT_TRUE(printer->Writes().empty());
  // The buffer is exactly full after 4,000 + 96 bytes and still waits; it is sent when the next
  // byte needs room.
  ASSERT_TRUE(WriteBytes(out, "b", 1, kModePostScript));
  ASSERT_EQ(printer->Writes().size(), 1u);
  EXPECT_EQ(printer->Writes()[0], std::string(4096, 'a'));
  // A long write fills and sends the buffer and passes on whole pieces until at most 4,096 bytes
  // are left, which wait.
  std::string big(4095 + 4096 + 4096, 'c');
  // With the waiting byte there are 1 + 12,287 = 12,288 bytes. Two pieces of 4,096 go out and the
  // third stays, which makes three writes with the earlier one.
  ASSERT_TRUE(WriteBytes(out, big.data(), static_cast<DWORD>(big.size()), kModePostScript));
  EXPECT_EQ(printer->Writes().size(), 3u);
}

// The job lets some bytes through and then fails; the failure reaches the caller of the writer,
// also when the spooler gave no error code.
TEST_F(OutputTest, AFailedWriteFailsAllTheWayUp) {
  // Each 5,000-byte write leaves a rest: the first sends 4,096 bytes and keeps 904, the second
  // sends again and keeps 1,808. A job that accepts 4,096 or 6,000 bytes therefore fails on the
  // second write, and one that accepts 8,192 on the third.
  struct Row {
    DWORD accepted;
    DWORD error;
    DWORD expectedError;
    int failingWrite;  // index of the 5,000-byte write that fails
  } rows[] = {
      {0, ERROR_DISK_FULL, ERROR_DISK_FULL, 0},
      {0, 0, ERROR_WRITE_FAULT, 0},
      {4096, ERROR_DISK_FULL, ERROR_DISK_FULL, 1},
      {6000, 0, ERROR_WRITE_FAULT, 1},
      {8192, ERROR_PRINT_CANCELLED, ERROR_PRINT_CANCELLED, 2},
  };
  for (const auto& r : rows) {
    Restart();
    printer->FailAfter(r.accepted, r.error);
    std::string chunk(5000, 'x');
    int failedAt = -1;
    for (int i = 0; i < 6 && failedAt < 0; ++i) {
      // Clears the code so that the one checked below must come from the failing write.
      SetLastError(ERROR_SUCCESS);
      if (!WriteBytes(out, chunk.data(), 5000, kModePostScript)) failedAt = i;
    }
    EXPECT_EQ(failedAt, r.failingWrite) << "accepted " << r.accepted;
    EXPECT_EQ(GetLastError(), r.expectedError) << "accepted " << r.accepted;
    EXPECT_TRUE(out.fOutputFailed);
    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(WritePrintf(out, "%s", std::string(9000, 'y').c_str()), -1);
    EXPECT_FALSE(FlushOutput(out));
  }
}

TEST_F(OutputTest, AnEmptySendSucceedsWithoutWriting) {
  EXPECT_TRUE(SendToPrinter(out, "abc", 0));
  EXPECT_TRUE(printer->Writes().empty());
  EXPECT_FALSE(out.fOutputFailed);
}

// A spool plug-in that reports what the test says.
struct PlugInScript {
  BOOL result = TRUE;
  DWORD shortBy = 0;
  DWORD error = 0;
  HANDLE job = nullptr;
  std::string received;
};
// Global because the plug-in callback has no parameter through which a test could pass its own
// state.
PlugInScript gPlugIn;

BOOL ScriptedWritePrinter(HANDLE hJob, LPVOID data, DWORD length, LPDWORD written) {
  gPlugIn.job = hJob;
  gPlugIn.received.append(static_cast<const char*>(data), length);
  *written = length - gPlugIn.shortBy;
  SetLastError(gPlugIn.error);
  return gPlugIn.result;
}

TEST_F(OutputTest, ALoadedPlugInGetsTheOutputAndMustTakeEveryByte) {
  struct Row {
    BOOL result;
    DWORD shortBy;
    DWORD error;
    BOOL sent;
    DWORD expectedError;
  } rows[] = {
      {TRUE, 0, 0, TRUE, 0},
      {TRUE, 1, 0, FALSE, ERROR_WRITE_FAULT},  // a short write loses bytes
      {FALSE, 0, ERROR_DISK_FULL, FALSE, ERROR_DISK_FULL},
      {FALSE, 0, 0, FALSE, ERROR_WRITE_FAULT},
  };
  for (const auto& r : rows) {
    gPlugIn = PlugInScript{r.result, r.shortBy, r.error, nullptr, {}};
    // The row before may have left the failure flag set, and the check at the end of the loop
    // needs a fresh one.
    out.fOutputFailed = FALSE;
    out.plugIn.hModule = ValueToHandle<HMODULE>(0x1000);
    out.plugIn.hJob = ValueToHandle(0x2004);
    out.plugIn.pfnWritePrinter = ScriptedWritePrinter;
    EXPECT_EQ(SendToPrinter(out, "hello", 5), r.sent);
    EXPECT_EQ(gPlugIn.received, "hello");
    EXPECT_EQ(gPlugIn.job, out.plugIn.hJob);
    if (!r.sent) {
      EXPECT_EQ(GetLastError(), r.expectedError);
    }
    EXPECT_EQ(out.fOutputFailed, !r.sent);
  }
  EXPECT_TRUE(printer->Writes().empty()) << "nothing went to the spooler";
  out.plugIn = SplPlugInBinding{};
}

TEST_F(OutputTest, ClosingFiltersWhileDisablingSendsNothing) {
  ASSERT_TRUE(WriteBytes(out, "pending", 7, kModePostScript));
  // The seven bytes are still in the buffer at this point, so popping the filters has something to
  // drop.
  out.dwJobFlags |= kJobDisabling;
  EXPECT_FALSE(WriteBytes(out, "more", 4, kModePostScript));
  EXPECT_FALSE(FlushOutput(out));
  EXPECT_TRUE(PopAllFilters(out));
  EXPECT_TRUE(printer->Writes().empty());
}

}  // namespace
}  // namespace velq::pscore::test
