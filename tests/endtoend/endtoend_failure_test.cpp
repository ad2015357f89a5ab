// The road's failure paths: a recording whose writes fail and an aborted document leave no
// journal and start no player; the job list and the debug output say what happened, and the print
// command reports it with its exit code.
#include <sstream>

#include "platform/spooler/spooler.h"
#include "tests/endtoend/endtoend_fixture.h"
#include "tests/support/debug_capture.h"
#include "tools/print/print_job.h"

namespace {

using namespace velq::test;
using velq::plat::SpoolJobState;

TEST_F(EndToEndTest, AFailedRecordingAndAnAbortedDocumentLeaveNoJournalAndStartNoPlayer) {
  const struct {
    const char* what;
    bool writesFail;  // the spooler's writes fail after a few kilobytes: EndDoc fails
    int abortAfter;   // AbortDoc after that many pages
  } cases[] = {
      {"a recording whose writes fail", true, 0},
      {"an aborted document", false, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const size_t before = Jobs().size();
    if (c.writesFail) {
      ASSERT_TRUE(VelqSpoolSetFailingSink(kPrinter, 4096, ERROR_DISK_FULL));
    }
    DebugCapture debug;
    const TestAppResult r = Print(Devmode({{"iMultiImage", "1"}}), 3, "failed.ps", c.abortAfter);
    VelqSpoolClearSink(kPrinter);
    ASSERT_GT(r.job, 0);
    if (c.writesFail) {
      EXPECT_LE(r.ended, 0) << "EndDoc fails";
      EXPECT_EQ(r.endError, static_cast<DWORD>(ERROR_DISK_FULL));
    } else {
      EXPECT_GT(r.ended, 0);
    }
    EXPECT_TRUE(TempFiles().empty()) << "the journal is deleted";
    EXPECT_FALSE(std::filesystem::exists(*scratch_ / "failed.ps")) << "nothing printed the document";
    // The job list: the recorded job aborted, and no job of the player after it.
    const std::vector<velq::plat::SpoolJob> jobs = Jobs();
    ASSERT_EQ(jobs.size(), before + 1);
    EXPECT_EQ(jobs.back().id, static_cast<DWORD>(r.job));
    EXPECT_EQ(jobs.back().state, SpoolJobState::Aborted);
    EXPECT_NE(debug.text().find("Velq2t4: the document was aborted; the journal is deleted: " + jobs.back().output),
              std::string::npos)
        << debug.text();
  }
}

TEST_F(EndToEndTest, ThePrintCommandReportsAFailedRecordingWithItsExitCode) {
  velq::print::PrintRequest request;
  request.driverDir = VELQ_DRIVER_DIR_A;
  request.printer = "End to end";
  request.output = *scratch_ / "command.ps";
  request.pages = 2;
  request.content = velq::print::Content::Vector;
  request.settings.document = {{"fEnableCharSubst", "1"}};
  const size_t before = Jobs().size();
  ASSERT_TRUE(VelqSpoolSetFailingSink(kPrinter, 4096, ERROR_DISK_FULL));
  std::ostringstream out, err;
  const int code = velq::print::RunPrint(request, out, err);
  VelqSpoolClearSink(kPrinter);
  EXPECT_EQ(code, velq::print::kExitFailure) << out.str() << err.str();
  EXPECT_NE(err.str().find("the disk is full (error 112)"), std::string::npos) << err.str();
  EXPECT_FALSE(std::filesystem::exists(request.output));
  EXPECT_TRUE(TempFiles().empty());
  const std::vector<velq::plat::SpoolJob> jobs = Jobs();
  ASSERT_EQ(jobs.size(), before + 1);
  EXPECT_EQ(jobs.back().state, SpoolJobState::Aborted);
}

}  // namespace
