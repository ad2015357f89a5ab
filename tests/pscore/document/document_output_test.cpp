// Encapsulated output, the error handler's page, and writes that do not reach the printer.
#include <cstring>
#include <vector>

#include "platform/base/errors.h"
#include "pscore/pdev/pdev.h"
#include "tests/pscore/fixtures/document_jobs_fixture.h"

namespace velq::pscore::test {
namespace {

// An EPS job of two pages: one page only, the EPSF header, no PJL, and an EPS that another job can
// include (it leaves nothing on the operand stack and its showpage does nothing).
TEST_F(DocumentJobTest, EpsOutputIsOneEncapsulatedPage) {
  JobSpec spec;
  spec.pages = 2;
  spec.settings = [](_CDEVMODE* dm) { SetField(dm, "iOutputDestination", 1); };
  // EPS output is laid out in points (its unit resolution is 72): a mark of an inch, an inch in.
  // The second page draws a mark of its own, which must not reach the output; its write is refused.
  static const char kMark[] = "gs 0 setgray 72 72 M 72 0 rlt 0 72 rlt -72 0 rlt cp f gr\n";
  static const char kSecondMark[] = "gs 0 setgray 216 216 M 72 0 rlt 0 72 rlt -72 0 rlt cp f gr\n";
  std::vector<BOOL> written;
  spec.draw = [&written](int page, PDEVHEADER* pdev) {
    const char* mark = page == 0 ? kMark : kSecondMark;
    written.push_back(Modules().writeDev(pdev, 0, mark, static_cast<DWORD>(std::strlen(mark))));
  };
  const JobResult job = Run(spec);
  EXPECT_EQ(written, (std::vector<BOOL>{TRUE, FALSE}));
  EXPECT_EQ(job.stream.find("216 216 M"), std::string::npos);
  ASSERT_TRUE(job.enabled);
  EXPECT_TRUE(job.startDoc && job.endDoc);
  ASSERT_EQ(job.stream.compare(0, 24, "%!PS-Adobe-3.0 EPSF-3.0\n"), 0) << job.stream.substr(0, 80);
  const velq::test::JobParts parts = velq::test::SplitJob(job.stream);
  EXPECT_FALSE(parts.hasJobHeader);
  EXPECT_EQ(parts.after, "") << "no job end after an EPS";
  const velq::test::DscReport dsc = velq::test::CheckDsc(parts.postscript, velq::test::DscOptions{true, false});
  EXPECT_TRUE(dsc.ok()) << dsc.Describe();
  EXPECT_EQ(dsc.pages, 1);
  EXPECT_EQ(dsc.trailerPages, 1);
  EXPECT_TRUE(HasLinesInOrder(parts.postscript, {"%%BeginResource: procset QVZ_EPS_97", "%%EndResource", "%%EndProlog",
                                                 "%%BeginSetup", "QVZ_EPS_97 begin", "userdict begin", "%%EndSetup",
                                                 "%%Page:1 1", "startpage", "rsej", "%%Trailer", "end end ",
                                                 "%%Pages: 1", "%%EOF"}));
  EXPECT_TRUE(HasLinesInOrder(parts.postscript, {"%%BeginSetup", "/showpage {} def", "0 0 moveto"}));
  for (const char* absent : {"statusdict begin", " #C", "@PJL", "settransfer\n", "setpagedevice\r\n"}) {
    EXPECT_EQ(parts.postscript.find(absent), std::string::npos) << absent;
  }

  // Included in a page of another job.
  const std::string host = "<< /PageSize [612 792] >> setpagedevice\n/EpsSave save def\n" + job.stream +
                           "\n(operands: ) print count =\nEpsSave restore showpage\n";
  const velq::test::RenderResult r = velq::test::RenderPostScript(host, 36, false, GsArgs());
  EXPECT_TRUE(r.run.ok()) << r.run.Transcript();
  EXPECT_NE(r.run.out.find("operands: 0"), std::string::npos) << r.run.out;
  ASSERT_EQ(r.pages.size(), 1u);
  // The page is the whole paper: the mark is an inch from the paper's corner, and the second page's
  // mark three inches in is nowhere.
  EXPECT_GT(r.pages[0].CountDark(38, 38, 70, 70), 32 * 32 * 9 / 10);
  EXPECT_EQ(r.pages[0].CountDark(100, 100, 152, 152), 0);
}

// A PostScript error inside a page: the language library's error handler prints a page that names
// the error, the offending command and the job (the interpreter then ends the job).
TEST_F(DocumentJobTest, APostScriptErrorPrintsTheErrorHandlersPage) {
  JobSpec spec;
  spec.pages = 2;
  spec.draw = [](int page, PDEVHEADER* pdev) {
    static const char kError[] = "nosuchoperator\n";
    if (page == 0) Modules().writeDev(pdev, 0, kError, sizeof kError - 1);
  };
  const JobResult job = Run(spec);
  ASSERT_TRUE(job.enabled);
  const velq::test::RenderResult r = velq::test::RenderPostScript(job.stream, 36, false, GsArgs());
  ASSERT_FALSE(r.pages.empty()) << r.run.Transcript();
  // The error page's frame: black bars along its edges.
  EXPECT_GT(r.pages.back().CountDark(0, 0, r.pages.back().width, 30), r.pages.back().width * 5);
  const velq::test::GsRun text = velq::test::ExtractText(job.stream, GsArgs());
  for (const char* words : {"PostScript Error", "Job Name: Test Job", "undefined", "nosuchoperator"}) {
    EXPECT_NE(text.out.find(words), std::string::npos) << words << "\n" << text.out;
  }
  // Without the error handler the interpreter reports the error itself and prints no such page.
  spec.settings = [](_CDEVMODE* dm) { SetField(dm, "fErrHandler", 0); };
  const JobResult plain = Run(spec);
  EXPECT_EQ(plain.stream.find("ErrHandler"), std::string::npos);
  const velq::test::GsRun plainText = velq::test::ExtractText(plain.stream, GsArgs());
  EXPECT_EQ(plainText.out.find("PostScript Error"), std::string::npos);
  EXPECT_NE(plainText.Transcript().find("undefined"), std::string::npos) << plainText.Transcript();
}

// A write the spooler refuses: the job still runs to its end, and StartPage, SendPage and EndDoc
// report the loss with the spooler's error.
TEST_F(DocumentJobTest, AFailedWriteIsReportedAndTheSequenceRunsToItsEnd) {
  JobSpec spec;
  spec.pages = 3;
  const JobResult whole = Run(spec);
  ASSERT_TRUE(whole.endDoc);
  const DWORD size = static_cast<DWORD>(whole.stream.size());
  ASSERT_GT(size, 2 * 4096u);

  struct Inspected {
    INT pages = -1;
    BOOL failed = FALSE;
    DWORD jobFlags = 0;
    BOOL started = TRUE;
  } seen;
  inspect = [&seen](PDEVHEADER* h) {
    const PDEV* pdev = reinterpret_cast<const PDEV*>(h);
    seen = {h->iPageCount, pdev->out.fOutputFailed, pdev->out.dwJobFlags, pdev->out.fDocumentStarted};
  };

  // Refused during the job start, at the first StartPage: every later answer says so.
  printer->FailAfter(4096, ERROR_DISK_FULL);
  JobResult early = Run(spec);
  EXPECT_TRUE(early.startDoc);
  EXPECT_EQ(early.startPage, (std::vector<BOOL>{FALSE, FALSE, FALSE}));
  EXPECT_EQ(early.sendPage, (std::vector<BOOL>{FALSE, FALSE, FALSE}));
  EXPECT_FALSE(early.endDoc);
  EXPECT_EQ(early.lastError, static_cast<DWORD>(ERROR_DISK_FULL));
  EXPECT_EQ(seen.pages, 3) << "every page still ran";
  EXPECT_TRUE(seen.failed);
  EXPECT_EQ(seen.jobFlags & kJobStartDocCalled, 0u) << "EndDoc ran to its end";
  EXPECT_FALSE(seen.started);

  // Refused at the very end (a failure without an error code): only EndDoc reports it.
  printer->FailAfter(size - 10, 0);
  JobResult late = Run(spec);
  EXPECT_EQ(late.startPage, (std::vector<BOOL>{TRUE, TRUE, TRUE}));
  EXPECT_EQ(late.sendPage, (std::vector<BOOL>{TRUE, TRUE, TRUE}));
  EXPECT_FALSE(late.endDoc);
  EXPECT_EQ(late.lastError, static_cast<DWORD>(ERROR_WRITE_FAULT));

  // The next job of the printer is whole again.
  inspect = nullptr;
  printer->CaptureAll();
  const JobResult again = Run(spec);
  EXPECT_TRUE(again.startDoc && again.endDoc);
  EXPECT_EQ(again.stream, whole.stream);
}

}  // namespace
}  // namespace velq::pscore::test
