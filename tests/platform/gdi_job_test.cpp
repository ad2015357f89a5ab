// Printing through a printer DC: the order of the driver calls and document events of a job, a
// reset inside the document, aborts, the STARTDOC answers and the abort procedure.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <thread>

#include "tests/platform/gdimods/gdi_fixture.h"
#include "tests/platform/gdimods/trace.h"

namespace {

using velq::test::DcDeleter;
using velq::test::DocInfo;
using velq::test::GdiTest;
using Calls = std::vector<std::string>;

const Calls kCreate = {"ev CREATEDCPRE", "ddi EnablePDEV", "ddi CompletePDEV", "ddi EnableSurface",
                       "ev CREATEDCPOST"};
const Calls kStartDoc = {"ev STARTDOC", "ddi StartDoc", "ev STARTDOCPOST"};
const Calls kPage = {"ev STARTPAGE", "ddi StartPage", "ddi SendPage", "ev ENDPAGE"};
const Calls kEndDoc = {"ev ENDDOC", "ddi EndDoc", "ev ENDDOCPOST"};
const Calls kDelete = {"ev DELETEDC", "ddi DisableSurface", "ddi DisablePDEV"};

Calls Join(std::initializer_list<Calls> parts) {
  Calls all;
  for (const Calls& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

bool Exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

class GdiJobTest : public GdiTest {
 protected:
  void SetUp() override {
    GdiTest::SetUp();
    ASSERT_TRUE(Install(u"Office"));
    ASSERT_TRUE(Install(u"Plain", nullptr));
  }
  HDC Create(const DEVMODEW* dm = nullptr) { return CreateDCW(u"winspool", u"Office", nullptr, dm); }
};

TEST_F(GdiJobTest, ThreePageJobCallsTheDriverAndTheEventsInDocumentOrder) {
  const std::string out = Path("report.prn");
  HDC hdc = Create();
  ASSERT_NE(hdc, nullptr);
  DocInfo doc(u"Report", out);
  const int job = StartDocW(hdc, doc.get());
  ASSERT_GT(job, 0);
  for (int page = 0; page < 3; ++page) {
    ASSERT_GT(StartPage(hdc), 0);
    ASSERT_GT(EndPage(hdc), 0);
  }
  ASSERT_GT(EndDoc(hdc), 0);
  ASSERT_TRUE(DeleteDC(hdc));

  EXPECT_EQ(Sequence(), Join({{"ddi EnableDriver"}, kCreate, kStartDoc, kPage, kPage, kPage, kEndDoc, kDelete}));
  // The PDEV is made for the printer, with the spooler handle as hDriver, which still works when
  // the PDEV is disabled.
  EXPECT_TRUE(Has("ddi EnablePDEV pdev=1 dm=NULL device=Office printer=Office cPat=6 patterns=1 caps=1 devinfo=1"));
  EXPECT_TRUE(Has("ddi DisablePDEV pdev=1 printer=Office"));
  EXPECT_TRUE(Has("ev CREATEDCPRE hdc=0 driver=winspool device=Office dm=NULL ic=0"));
  EXPECT_TRUE(Has("ev CREATEDCPOST hdc=1"));
  EXPECT_TRUE(Has("ev STARTDOC hdc=1 doc=Report output=" + out));
  EXPECT_TRUE(Has("ddi StartDoc pdev=1 doc=Report job=" + std::to_string(job)));
  // ENDDOCPOST comes when the output is complete on disk.
  EXPECT_TRUE(Has("ev ENDDOCPOST hdc=1 complete=1"));
  EXPECT_EQ(velq::test::ReadFileBytes(out),
            "startdoc Report pdev 1\npage 1 pdev 1\npage 2 pdev 1\npage 3 pdev 1\nenddoc\n");
  EXPECT_EQ(GetDeviceCaps(hdc, HORZRES), 0);  // deleted
  EXPECT_EQ(EndDoc(hdc), SP_ERROR);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST_F(GdiJobTest, CallsOutOfOrderFailAndLeaveTheDocumentUsable) {
  HDC hdc = Create();
  ASSERT_NE(hdc, nullptr);
  DcDeleter del{hdc};
  for (auto call : {&StartPage, &EndPage, &EndDoc, &AbortDoc}) {
    EXPECT_EQ(call(hdc), SP_ERROR);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  }
  DocInfo bad(u"Report", Path("x.prn"), 12);
  EXPECT_EQ(StartDocW(hdc, bad.get()), SP_ERROR);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(StartDocW(hdc, nullptr), SP_ERROR);
  // Both sizes of the record are taken.
  DocInfo native(u"Report", Path("native.prn"), static_cast<int>(sizeof(DOCINFOW)));
  ASSERT_GT(StartDocW(hdc, native.get()), 0);
  EXPECT_EQ(StartDocW(hdc, native.get()), SP_ERROR);  // one document at a time
  EXPECT_EQ(EndPage(hdc), SP_ERROR);
  ASSERT_GT(StartPage(hdc), 0);
  EXPECT_EQ(StartPage(hdc), SP_ERROR);
  ASSERT_GT(EndPage(hdc), 0);
  ASSERT_GT(EndDoc(hdc), 0);
  EXPECT_EQ(velq::test::ReadFileBytes(Path("native.prn")), "startdoc Report pdev 1\npage 1 pdev 1\nenddoc\n");
}

TEST_F(GdiJobTest, ResetInsideTheDocumentMovesTheJobToANewPdev) {
  const std::string out = Path("reset.prn");
  const DEVMODEW portrait = Devmode(u"Portrait");
  HDC hdc = Create(&portrait);
  ASSERT_NE(hdc, nullptr);
  DcDeleter del{hdc};
  DocInfo doc(u"Report", out);
  const int job = StartDocW(hdc, doc.get());
  ASSERT_GT(job, 0);
  ASSERT_GT(StartPage(hdc), 0);
  ASSERT_GT(EndPage(hdc), 0);
  EXPECT_EQ(GetDeviceCaps(hdc, HORZRES), 4800);
  ClearTrace();

  const DEVMODEW landscape = Devmode(u"Landscape", true);
  ASSERT_EQ(ResetDCW(hdc, &landscape), hdc);
  EXPECT_EQ(Sequence(), (Calls{"ev RESETDCPRE", "ddi EnablePDEV", "ddi ResetPDEV", "ddi CompletePDEV",
                            "ddi EnableSurface", "ddi DisableSurface", "ddi DisablePDEV", "ddi StartDoc",
                            "ev RESETDCPOST"}));
  EXPECT_TRUE(Has("ev RESETDCPRE hdc=1 dm=Landscape"));
  EXPECT_TRUE(Has("ddi EnablePDEV pdev=2 dm=Landscape device=Office printer=Office"));
  EXPECT_TRUE(Has("ddi ResetPDEV old=1 new=2"));
  EXPECT_TRUE(Has("ddi CompletePDEV pdev=2 same_hdev=1"));
  EXPECT_TRUE(Has("ddi DisablePDEV pdev=1"));
  EXPECT_TRUE(Has("ddi StartDoc pdev=2 doc=Report job=" + std::to_string(job)));
  EXPECT_TRUE(Has("ev RESETDCPOST hdc=1 block=NULL"));
  // The DC answers for the new PDEV and prints on it.
  EXPECT_EQ(GetDeviceCaps(hdc, HORZRES), 6600);
  EXPECT_EQ(GetDeviceCaps(hdc, PHYSICALWIDTH), 7014);
  ASSERT_GT(StartPage(hdc), 0);
  ASSERT_GT(EndPage(hdc), 0);
  ASSERT_GT(EndDoc(hdc), 0);
  EXPECT_EQ(velq::test::ReadFileBytes(out),
            "startdoc Report pdev 1\npage 1 pdev 1\nstartdoc Report pdev 2\npage 1 pdev 2\nenddoc\n");
}

TEST_F(GdiJobTest, ResetTakesTheHandlersBlockAndFailsWithoutLosingTheOldPdev) {
  HDC hdc = Create();
  ASSERT_NE(hdc, nullptr);
  DcDeleter del{hdc};
  DocInfo doc(u"Report", Path("reset.prn"));
  ASSERT_GT(StartDocW(hdc, doc.get()), 0);
  const DEVMODEW given = Devmode(u"Given");

  // Inside a page the DC cannot change its PDEV.
  ASSERT_GT(StartPage(hdc), 0);
  ClearTrace();
  EXPECT_EQ(ResetDCW(hdc, &given), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_TRUE(Sequence().empty());
  ASSERT_GT(EndPage(hdc), 0);

  // RESETDCPRE refuses: no new PDEV and no RESETDCPOST.
  Script("ui.resetdcpre=-1");
  ClearTrace();
  EXPECT_EQ(ResetDCW(hdc, &given), nullptr);
  EXPECT_EQ(Sequence(), (Calls{"ev RESETDCPRE"}));

  // The driver cannot enable the new PDEV: its reason comes back, RESETDCPOST still gets the
  // (empty) block, and the old PDEV goes on.
  Script("drv.enablepdev=fail");
  ClearTrace();
  EXPECT_EQ(ResetDCW(hdc, &given), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY);
  EXPECT_EQ(Sequence(), (Calls{"ev RESETDCPRE", "ddi EnablePDEV", "ev RESETDCPOST"}));
  EXPECT_EQ(GetDeviceCaps(hdc, HORZRES), 4800);

  // A handler that answers with the DEVMODE it was given gets no block back to free.
  Script("ui.resetdcpre=echo");
  ClearTrace();
  ASSERT_EQ(ResetDCW(hdc, &given), hdc);
  EXPECT_TRUE(Has("ddi EnablePDEV pdev=3 dm=Given"));
  EXPECT_TRUE(Has("ev RESETDCPOST hdc=1 block=NULL"));

  // The handler's block replaces the caller's DEVMODE and comes back in RESETDCPOST.
  Script("ui.resetdcpre=replace");
  ClearTrace();
  ASSERT_EQ(ResetDCW(hdc, &given), hdc);
  EXPECT_TRUE(Has("ev RESETDCPRE hdc=1 dm=Given"));
  EXPECT_TRUE(Has("ddi EnablePDEV pdev=4 dm=ResetByUi"));
  EXPECT_TRUE(Has("ddi ResetPDEV old=3 new=4"));
  EXPECT_TRUE(Has("ev RESETDCPOST hdc=1 block=ResetByUi"));
  EXPECT_EQ(GetDeviceCaps(hdc, HORZRES), 6600);  // the block asks for landscape
  ASSERT_GT(EndDoc(hdc), 0);
}

TEST_F(GdiJobTest, AbortDocAndDeleteDcInsideADocumentEndTheJobAsAborted) {
  HDC hdc = Create();
  ASSERT_NE(hdc, nullptr);
  DocInfo doc(u"Report", Path("abort.prn"));
  ASSERT_GT(StartDocW(hdc, doc.get()), 0);
  ASSERT_GT(StartPage(hdc), 0);
  ASSERT_GT(EndPage(hdc), 0);
  ClearTrace();
  ASSERT_GT(AbortDoc(hdc), 0);
  EXPECT_EQ(Sequence(), (Calls{"ev ABORTDOC", "ddi EndDoc"}));
  EXPECT_TRUE(Has("ddi EndDoc pdev=1 fl=1"));
  EXPECT_EQ(EndDoc(hdc), SP_ERROR);  // no document any more
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);

  // The DC prints the next document, and deleting it in the middle aborts that one.
  const int next = StartDocW(hdc, doc.get());
  ASSERT_GT(next, 0);
  ASSERT_GT(StartPage(hdc), 0);
  ClearTrace();
  ASSERT_TRUE(DeleteDC(hdc));
  EXPECT_EQ(Sequence(), Join({{"ev ABORTDOC", "ddi EndDoc"}, kDelete}));
  EXPECT_TRUE(Has("ddi EndDoc pdev=1 fl=1"));
}

TEST_F(GdiJobTest, StartDocEventAnswersReplaceTheOutputOrCancelTheDocument) {
  HDC hdc = Create();
  ASSERT_NE(hdc, nullptr);
  DcDeleter del{hdc};
  const std::string asked = Path("asked.prn"), replaced = Path("replaced.prn");
  DocInfo doc(u"Report", asked);

  // -1: cancelled before the spooler or the driver hear of the document.
  Script("ui.startdoc=-1");
  ClearTrace();
  EXPECT_LE(StartDocW(hdc, doc.get()), 0);
  EXPECT_EQ(GetLastError(), ERROR_PRINT_CANCELLED);
  EXPECT_EQ(Sequence(), (Calls{"ev STARTDOC"}));
  EXPECT_FALSE(Exists(asked));

  // The handler names another output file: the job goes there.
  Script("ui.startdoc=output:" + replaced);
  ClearTrace();
  ASSERT_GT(StartDocW(hdc, doc.get()), 0);
  ASSERT_GT(StartPage(hdc), 0);
  ASSERT_GT(EndPage(hdc), 0);
  ASSERT_GT(EndDoc(hdc), 0);
  EXPECT_EQ(Sequence(), Join({kStartDoc, kPage, kEndDoc}));
  EXPECT_EQ(velq::test::ReadFileBytes(replaced), "startdoc Report pdev 1\npage 1 pdev 1\nenddoc\n");
  EXPECT_FALSE(Exists(asked));
  EXPECT_TRUE(Has("ev ENDDOCPOST hdc=1 complete=1"));
}

TEST_F(GdiJobTest, DriverFailuresAtStartDocAndSendPageKeepTheDriversError) {
  HDC hdc = Create();
  ASSERT_NE(hdc, nullptr);
  DcDeleter del{hdc};
  DocInfo doc(u"Report", Path("fail.prn"));

  Script("drv.startdoc=fail:" + std::to_string(ERROR_NOT_SUPPORTED));
  ClearTrace();
  EXPECT_LE(StartDocW(hdc, doc.get()), 0);
  EXPECT_EQ(GetLastError(), ERROR_NOT_SUPPORTED);
  // The handler hears that the document it saw start did not.
  EXPECT_EQ(Sequence(), (Calls{"ev STARTDOC", "ddi StartDoc", "ev ABORTDOC"}));

  Script("drv.sendpage=fail:" + std::to_string(ERROR_WRITE_FAULT));
  ASSERT_GT(StartDocW(hdc, doc.get()), 0);
  ASSERT_GT(StartPage(hdc), 0);
  ClearTrace();
  EXPECT_LE(EndPage(hdc), 0);
  EXPECT_EQ(GetLastError(), ERROR_WRITE_FAULT);
  EXPECT_EQ(Sequence(), (Calls{"ddi SendPage", "ev ENDPAGE"}));
  Script("");
  ASSERT_GT(StartPage(hdc), 0);  // the page was ended all the same
  ASSERT_GT(EndPage(hdc), 0);
  ASSERT_GT(EndDoc(hdc), 0);
}

// The files of the printer's jobs folder (the spool-owned job files).
std::vector<std::string> JobFiles(const std::string& spoolRoot) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(spoolRoot + "/printers/office/jobs", ec))
    names.push_back(e.path().filename());
  return names;
}

TEST_F(GdiJobTest, AFailedDocumentEndsAsAnAbortedOneAndLeavesNoJobBehind) {
  const std::string doneText = "startdoc Report pdev 1\npage 1 pdev 1\n";
  const struct {
    const char* what;
    const char* script;   // the driver's failure
    DWORD sinkAccepts;    // a failing sink after this many bytes (0: none)
    bool clearSinkBeforeEndDoc;
    DWORD error;          // what EndDoc reports
  } failures[] = {
      {"the driver's EndDoc fails", "drv.enddoc=fail:1117", 0, false, 1117},
      {"the disk fills up in the end of the job", "", static_cast<DWORD>(doneText.size()), false, ERROR_DISK_FULL},
      {"the disk fills up in the page", "", 30, false, ERROR_DISK_FULL},
      {"a page is lost to a full disk that clears before EndDoc", "", 30, true, ERROR_DISK_FULL},
  };
  enum class Output { SpoolFile, NewFile, ExistingFile };
  for (const auto& f : failures) {
    for (Output output : {Output::SpoolFile, Output::NewFile, Output::ExistingFile}) {
      SCOPED_TRACE(std::string(f.what) + (output == Output::SpoolFile ? ", spool file"
                                           : output == Output::NewFile ? ", new file" : ", existing file"));
      const std::string named = output == Output::SpoolFile ? std::string() : Path("failed.prn");
      unlink(Path("failed.prn").c_str());
      if (output == Output::ExistingFile) {
        ASSERT_TRUE(velq::test::WriteFileBytes(named, "the application's file"));
      }
      HDC hdc = Create();
      ASSERT_NE(hdc, nullptr);
      DcDeleter del{hdc};
      if (f.sinkAccepts) {
        ASSERT_TRUE(VelqSpoolSetFailingSink(u"Office", f.sinkAccepts, ERROR_DISK_FULL));
      }
      DocInfo doc(u"Report", named);
      ASSERT_GT(StartDocW(hdc, doc.get()), 0);
      ASSERT_GT(StartPage(hdc), 0);
      EndPage(hdc);  // fails when the page is lost
      Script(f.script);
      if (f.clearSinkBeforeEndDoc) VelqSpoolClearSink(u"Office");
      ClearTrace();
      EXPECT_EQ(EndDoc(hdc), SP_ERROR);
      EXPECT_EQ(GetLastError(), f.error);
      Script("");
      VelqSpoolClearSink(u"Office");
      // The printer interface DLL hears of an aborted document, not of a finished one.
      EXPECT_EQ(Sequence(), (Calls{"ev ENDDOC", "ddi EndDoc", "ev ABORTDOC"}));
      EXPECT_TRUE(JobFiles(Path("spool")).empty());
      if (output == Output::NewFile) {
        EXPECT_FALSE(Exists(named)) << "the file the job made is gone";
      }
      if (output == Output::ExistingFile) {
        EXPECT_TRUE(Exists(named)) << "the application's file stays";
      }

      // The DC prints its next document.
      ASSERT_GT(StartDocW(hdc, doc.get()), 0);
      ASSERT_GT(EndDoc(hdc), 0);
      if (output == Output::SpoolFile) {
        EXPECT_EQ(JobFiles(Path("spool")).size(), 1u);
      }
      for (const std::string& n : JobFiles(Path("spool"))) unlink((Path("spool") + "/printers/office/jobs/" + n).c_str());
    }
  }
}

TEST_F(GdiJobTest, ASpoolRootThatFillsUpLeavesNoJobFileAndNoFinishedJob) {
  // The file-size limit makes the kernel refuse the writes past it, as a full disk does; the job
  // runs in a child so that the limit binds it alone.
  const pid_t pid = fork();
  if (pid == 0) {
    signal(SIGXFSZ, SIG_IGN);
    HDC hdc = Create();
    DocInfo doc(u"Report", "");
    if (!hdc || StartDocW(hdc, doc.get()) <= 0 || StartPage(hdc) <= 0) _exit(10);
    const rlimit limit{30, 30};  // inside the first page
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(11);
    const int endPage = EndPage(hdc);
    const DWORD pageError = GetLastError();
    const int endDoc = EndDoc(hdc);
    const DWORD docError = GetLastError();
    _exit(endPage == SP_ERROR && pageError == ERROR_DISK_FULL && endDoc == SP_ERROR && docError == ERROR_DISK_FULL ? 0 : 12);
  }
  ASSERT_GT(pid, 0);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "EndPage and EndDoc report the full disk";
  EXPECT_TRUE(JobFiles(Path("spool")).empty());
}

TEST_F(GdiJobTest, PrinterWithoutItsInterfaceDllPrintsWithoutEvents) {
  // "Missing" names a printer interface DLL that is not in the driver folder; "Plain" names none.
  ASSERT_TRUE(Install(u"Missing", u"Absent.DLL"));
  int pdev = 0;
  for (const char16_t* printer : {u"Missing", u"Plain"}) {
    SCOPED_TRACE(velq::plat::ToUtf8(printer));
    const std::string id = std::to_string(++pdev);
    const std::string out = Path(velq::plat::ToUtf8(printer) + ".prn");
    ClearTrace();
    HDC hdc = CreateDCW(u"winspool", printer, nullptr, nullptr);
    ASSERT_NE(hdc, nullptr);
    DocInfo doc(u"Report", out);
    ASSERT_GT(StartDocW(hdc, doc.get()), 0);
    ASSERT_GT(StartPage(hdc), 0);
    ASSERT_GT(EndPage(hdc), 0);
    ASSERT_GT(EndDoc(hdc), 0);
    ASSERT_TRUE(DeleteDC(hdc));
    EXPECT_EQ(LinesOf("ev ").size(), 0u);
    EXPECT_TRUE(Has("ddi StartDoc"));
    EXPECT_EQ(velq::test::ReadFileBytes(out), "startdoc Report pdev " + id + "\npage 1 pdev " + id + "\nenddoc\n");
  }
}

// The abort procedure of the tests: it writes its calls into the trace and answers FALSE at the
// call numbered g_stopAt (0: never).
int g_calls = 0;
int g_stopAt = 0;
HDC g_seenDc = nullptr;
bool g_otherThread = false;
std::thread::id g_thread;

BOOL RecordingAbortProc(HDC hdc, int iError) {
  ++g_calls;
  g_seenDc = hdc;
  if (std::this_thread::get_id() != g_thread) g_otherThread = true;
  gdimod::Trace("proc iError=%d", iError);
  return g_calls == g_stopAt ? FALSE : TRUE;
}

class GdiAbortProcTest : public GdiJobTest {
 protected:
  void SetUp() override {
    GdiJobTest::SetUp();
    g_calls = 0;
    g_stopAt = 0;
    g_seenDc = nullptr;
    g_otherThread = false;
    g_thread = std::this_thread::get_id();
  }
};

TEST_F(GdiAbortProcTest, IsCalledAfterEachWriteAndAtEndPageOnThePrintingThread) {
  HDC hdc = Create();
  ASSERT_NE(hdc, nullptr);
  DcDeleter del{hdc};
  ASSERT_EQ(SetAbortProc(hdc, &RecordingAbortProc), 1);
  DocInfo doc(u"Report", Path("proc.prn"));
  ClearTrace();
  ASSERT_GT(StartDocW(hdc, doc.get()), 0);
  for (int page = 0; page < 2; ++page) {
    ASSERT_GT(StartPage(hdc), 0);
    ASSERT_GT(EndPage(hdc), 0);
  }
  ASSERT_GT(EndDoc(hdc), 0);
  // The driver writes once in StartDoc, SendPage and EndDoc.
  const Calls page = {"ev STARTPAGE", "ddi StartPage", "ddi SendPage", "proc iError=0", "ev ENDPAGE", "proc iError=0"};
  EXPECT_EQ(Sequence(), Join({{"ev STARTDOC", "ddi StartDoc", "proc iError=0", "ev STARTDOCPOST"}, page, page,
                           {"ev ENDDOC", "ddi EndDoc", "proc iError=0", "ev ENDDOCPOST"}}));
  EXPECT_EQ(g_seenDc, hdc);
  EXPECT_FALSE(g_otherThread);

  // An IC has no abort procedure.
  HDC ic = CreateICW(u"winspool", u"Office", nullptr, nullptr);
  ASSERT_NE(ic, nullptr);
  EXPECT_EQ(SetAbortProc(ic, &RecordingAbortProc), SP_ERROR);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  DeleteDC(ic);
}

TEST_F(GdiAbortProcTest, FalseAtEndPageCancelsTheJobAndEndDocAbortsIt) {
  HDC hdc = Create();
  ASSERT_NE(hdc, nullptr);
  DcDeleter del{hdc};
  ASSERT_EQ(SetAbortProc(hdc, &RecordingAbortProc), 1);
  g_stopAt = 3;  // StartDoc's write, SendPage's write, then EndPage
  DocInfo doc(u"Report", Path("cancel.prn"));
  ASSERT_GT(StartDocW(hdc, doc.get()), 0);
  ASSERT_GT(StartPage(hdc), 0);
  EXPECT_LE(EndPage(hdc), 0);
  EXPECT_EQ(GetLastError(), ERROR_PRINT_CANCELLED);
  EXPECT_EQ(StartPage(hdc), SP_ERROR);
  EXPECT_EQ(GetLastError(), ERROR_PRINT_CANCELLED);
  ClearTrace();
  EXPECT_EQ(EndDoc(hdc), SP_ERROR);
  EXPECT_EQ(GetLastError(), ERROR_PRINT_CANCELLED);
  // No ENDDOCPOST: the job is not complete.
  EXPECT_EQ(Sequence(), (Calls{"ev ABORTDOC", "ddi EndDoc"}));
  EXPECT_TRUE(Has("ddi EndDoc pdev=1 fl=1"));
  EXPECT_EQ(g_calls, 3);

  // The next document prints.
  g_stopAt = 0;
  ASSERT_GT(StartDocW(hdc, doc.get()), 0);
  ASSERT_GT(EndDoc(hdc), 0);
}

TEST_F(GdiAbortProcTest, FalseDuringStartDocOutputFailsStartDocAsCancelled) {
  HDC hdc = Create();
  ASSERT_NE(hdc, nullptr);
  DcDeleter del{hdc};
  ASSERT_EQ(SetAbortProc(hdc, &RecordingAbortProc), 1);
  g_stopAt = 1;
  DocInfo doc(u"Report", Path("early.prn"));
  ClearTrace();
  EXPECT_LE(StartDocW(hdc, doc.get()), 0);
  EXPECT_EQ(GetLastError(), ERROR_PRINT_CANCELLED);
  EXPECT_EQ(Sequence(), (Calls{"ev STARTDOC", "ddi StartDoc", "proc iError=0", "ev ABORTDOC"}));
}

TEST_F(GdiAbortProcTest, StaysWithTheDcAcrossResetDc) {
  HDC hdc = Create();
  ASSERT_NE(hdc, nullptr);
  DcDeleter del{hdc};
  ASSERT_EQ(SetAbortProc(hdc, &RecordingAbortProc), 1);
  DocInfo doc(u"Report", Path("kept.prn"));
  ASSERT_GT(StartDocW(hdc, doc.get()), 0);
  const DEVMODEW landscape = Devmode(u"Landscape", true);
  ASSERT_EQ(ResetDCW(hdc, &landscape), hdc);
  ClearTrace();
  ASSERT_GT(StartPage(hdc), 0);
  ASSERT_GT(EndPage(hdc), 0);
  EXPECT_EQ(Sequence(), (Calls{"ev STARTPAGE", "ddi StartPage", "ddi SendPage", "proc iError=0", "ev ENDPAGE",
                               "proc iError=0"}));
  EXPECT_TRUE(Has("ddi SendPage pdev=2"));
  ASSERT_GT(EndDoc(hdc), 0);
}

TEST_F(GdiAbortProcTest, GetsTheSpoolersWriteErrorDuringOutputAndAtEndPage) {
  HDC hdc = Create();
  ASSERT_NE(hdc, nullptr);
  DcDeleter del{hdc};
  ASSERT_EQ(SetAbortProc(hdc, &RecordingAbortProc), 1);
  // The disk fills up in the second page.
  const std::string first = "startdoc Report pdev 1\npage 1 pdev 1\n";
  ASSERT_TRUE(VelqSpoolSetFailingSink(u"Office", static_cast<DWORD>(first.size()), ERROR_DISK_FULL));
  DocInfo doc(u"Report", Path("full.prn"));
  ASSERT_GT(StartDocW(hdc, doc.get()), 0);
  ASSERT_GT(StartPage(hdc), 0);
  ASSERT_GT(EndPage(hdc), 0);
  ASSERT_GT(StartPage(hdc), 0);
  ClearTrace();
  EXPECT_LE(EndPage(hdc), 0);
  EXPECT_EQ(GetLastError(), ERROR_DISK_FULL);
  EXPECT_EQ(Sequence(), (Calls{"ddi SendPage", "proc iError=-4", "ev ENDPAGE", "proc iError=-4"}));
  EXPECT_EQ(SP_OUTOFDISK, -4);
  AbortDoc(hdc);
  VelqSpoolClearSink(u"Office");
}

}  // namespace
