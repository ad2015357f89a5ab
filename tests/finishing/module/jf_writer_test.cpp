// The journal's byte writer over a spool job of the harness's printer with the capture sink: the
// buffer boundaries, the sticky error of a refused write, and the 4 GiB limit.
#include "finishing/core/jf_writer.h"
#include "pscore/pool/core_pool.h"
#include "tests/finishing/module/jf_harness.h"

namespace {

using velq::finishing::FlushJournal;
using velq::finishing::JfWriteBytes;
using velq::finishing::JobFinishState;
using velq::finishing::kJournalBufferSize;
using velq::test::JfHarness;

class JfWriterTest : public JfHarness {
 protected:
  // The core heap has to exist before the first write, since the state's buffer is given back to
  // it in TearDown. The state starts as all zero bytes: no buffer, position 0 and no error.
  void SetUp() override {
    JfHarness::SetUp();
    CoreHeapInit();
    state_ = std::make_unique<JobFinishState>();
    std::memset(state_.get(), 0, sizeof(JobFinishState));
  }
  void TearDown() override {
    // A test that ends its job itself sets job_ to 0, which keeps the job from being ended twice.
    // The write buffer goes back to the heap before the harness is torn down.
    if (job_ != 0) EndDocPrinter(printer_);
    CoreHeapFree(state_->lpWriteBuffer);
    JfHarness::TearDown();
  }
  // A job of the printer whose writes the capture sink (or a failing sink) sees.
  void StartJob(bool failing = false, DWORD accepted = 0) {
    std::u16string name = velq::test::kJfModel;
    if (failing)
      ASSERT_TRUE(VelqSpoolSetFailingSink(name.c_str(), accepted, ERROR_DISK_FULL));
    else
      ASSERT_TRUE(VelqSpoolSetCaptureSink(name.c_str()));
    std::u16string doc = u"journal", out = velq::plat::FromUtf8(*scratch_ / "journal.bin");
    DOC_INFO_1W di{doc.data(), out.data(), nullptr};
    job_ = StartDocPrinterW(printer_, 1, reinterpret_cast<LPBYTE>(&di));
    ASSERT_NE(job_, 0u);
    pdev_.hPrinter = printer_;
  }
  // The sizes of the writes that reached the sink, in order. A null buffer of 0 bytes asks only
  // for the size of a captured write.
  std::vector<DWORD> Writes() {
    std::u16string name = velq::test::kJfModel;
    std::vector<DWORD> sizes;
    for (DWORD i = 0; i < VelqSpoolCapturedWriteCount(name.c_str()); ++i)
      sizes.push_back(VelqSpoolGetCapturedWrite(name.c_str(), i, nullptr, 0));
    return sizes;
  }
  // Returns the writer's error code, so 0 means success.
  DWORD Write(DWORD size, BYTE fill = 0x5A) {
    std::vector<BYTE> data(size, fill);
    return JfWriteBytes(&pdev_, state_.get(), data.data(), size);
  }

  PDEVHEADER pdev_{};
  std::unique_ptr<JobFinishState> state_;
  DWORD job_ = 0;
};

TEST_F(JfWriterTest, BuffersGoOutWhenFullAndLargeWritesGoOutDirectly) {
  struct Case {
    const char* what;
    std::vector<DWORD> writes;
    // The buffer holds 16384 bytes. 10000 + 6384 fills it exactly and it goes out at once. With
    // 10000 + 10000 the second write adds 6384 bytes to complete the buffer and 3616 stay behind.
    // A write larger than the buffer goes out in one piece, but only after the ten bytes waiting
    // before it, which keeps the order.
    std::vector<DWORD> sent;  // before the final flush
  } cases[] = {
      {"a buffer's worth into an empty buffer", {kJournalBufferSize}, {kJournalBufferSize}},
      {"one byte more", {kJournalBufferSize + 1}, {kJournalBufferSize + 1}},
      {"one byte more after ten", {10, kJournalBufferSize + 1}, {10, kJournalBufferSize + 1}},
      {"a sequence that fills the buffer exactly", {10000, 6384}, {kJournalBufferSize}},
      {"a sequence that passes it", {10000, 10000}, {kJournalBufferSize}},
      {"small writes", {1, 2, 3}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StartJob();
    std::memset(state_.get(), 0, sizeof(JobFinishState));
    uint64_t total = 0;
    for (DWORD w : c.writes) {
      ASSERT_EQ(Write(w), 0u);
      total += w;
      // The position advances when bytes are accepted, not when they reach the spooler.
      EXPECT_EQ(state_->dwJournalPos, total) << "buffered bytes count";
    }
    EXPECT_EQ(Writes(), c.sent);
    ASSERT_EQ(FlushJournal(&pdev_, state_.get()), 0u);
    uint64_t sent = 0;
    for (DWORD s : Writes()) sent += s;
    // The last flush sends whatever is left, for example 16384 + 3616 = 20000 bytes, so nothing is
    // lost or sent twice.
    EXPECT_EQ(sent, total);
    EXPECT_EQ(state_->cbBuffered, 0u);
    EndDocPrinter(printer_);
    job_ = 0;
  }
}

TEST_F(JfWriterTest, TheFirstRefusedWriteStopsTheWriterForGood) {
  // The sink takes 20000 bytes: the first buffer of 16384 fits, the second would make 32768 and is
  // refused.
  StartJob(true, 20000);
  ASSERT_EQ(Write(kJournalBufferSize), 0u);
  EXPECT_EQ(Write(kJournalBufferSize), ERROR_DISK_FULL);
  EXPECT_EQ(state_->dwError, ERROR_DISK_FULL);
  SetLastError(0);
  // A single byte would normally just be buffered. It fails because the stored error is checked
  // first, and that error is also set again as the last error.
  EXPECT_EQ(Write(1), ERROR_DISK_FULL);
  EXPECT_EQ(GetLastError(), ERROR_DISK_FULL);
  EXPECT_EQ(FlushJournal(&pdev_, state_.get()), ERROR_DISK_FULL);
}

TEST_F(JfWriterTest, AJournalStopsBeforeItWouldPassFourGibibytes) {
  StartJob();
  // 0xFFFFFFF0 + 15 = 0xFFFFFFFF is the largest length that 32 bits can hold, so the next byte
  // must be refused.
  state_->dwJournalPos = 0xFFFFFFF0u;
  EXPECT_EQ(Write(15), 0u) << "a length of 0xFFFFFFFF";
  EXPECT_EQ(Write(1), ERROR_DISK_FULL);
  EXPECT_EQ(state_->dwError, ERROR_DISK_FULL);
  EXPECT_EQ(FlushJournal(&pdev_, state_.get()), ERROR_DISK_FULL);
  // The 15 accepted bytes were only buffered, and the flush sends nothing once the error is set.
  EXPECT_TRUE(Writes().empty()) << "nothing of a poisoned journal goes out";
}

}  // namespace
