// Jobs: where their bytes go, every byte or an error, the test sinks, and the job's states.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>

#include "tests/platform/spoolmods/spool_fixture.h"

namespace {

using velq::test::PrinterCloser;
using velq::test::ReadFileBytes;
using velq::test::SpoolTest;
using velq::test::WriteFileBytes;

// Bytes that differ from write to write, so that a lost or doubled buffer shows.
std::string Pattern(size_t n, unsigned seed) {
  // The i >> 8 term is needed because i * 31 alone repeats after 256 bytes. With seed 1, byte 0 is
  // 17 and byte 256 is 18, so a buffer shifted by a whole 256-byte block also shows.
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 31 + seed * 17 + (i >> 8)) & 0xFF);
  return s;
}

// Gives the job's id, or 0 on failure with the reason in GetLastError. The three strings are
// locals so that the pointers in di stay valid until the call returns. An empty output becomes a
// null output name, which leaves the choice of destination to the printer's port.
DWORD StartDoc(HANDLE h, const std::string& output) {
  std::u16string doc = u"Test document", out = velq::plat::FromUtf8(output), type = u"RAW";
  DOC_INFO_1W di{doc.data(), output.empty() ? nullptr : out.data(), type.data()};
  return StartDocPrinterW(h, 1, reinterpret_cast<LPBYTE>(&di));
}

// The cast is there because WritePrinter takes a non-const buffer. An empty string still passes a
// valid pointer, with length 0.
bool Write(HANDLE h, const std::string& bytes, DWORD* written) {
  return WritePrinter(h, const_cast<char*>(bytes.data()), static_cast<DWORD>(bytes.size()), written) != FALSE;
}

// lstat looks at the name itself, so a symlink is not followed. A missing file gives 0, which
// fails a comparison with 0600 instead of stopping the test.
mode_t ModeOf(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

// Gives a test its own printer "Jobs" and one open handle, on which jobs are started one after
// another.
class JobTest : public SpoolTest {
 protected:
  void SetUp() override {
    SpoolTest::SetUp();
    ASSERT_TRUE(Install(u"Jobs", nullptr));
    h_ = Open(u"Jobs", PRINTER_ACCESS_USE);
    ASSERT_NE(h_, nullptr);
  }
  void TearDown() override {
    // A failed assertion in SetUp skips the test body but still runs TearDown, so the handle may
    // be null here.
    if (h_) ClosePrinter(h_);
    // Tests that set a sink do not take it off themselves. It is cleared by printer name, before
    // the base class tears down.
    VelqSpoolClearSink(u"Jobs");
    SpoolTest::TearDown();
  }
  HANDLE h_ = nullptr;
};

TEST_F(JobTest, WritesReachTheOutputFileByteForByteAndPrivately) {
  const std::string out = *scratch_ / "out.prn";
  ASSERT_NE(StartDoc(h_, out), 0u);
  std::string expect;
  // The 0 in the middle checks that an empty write succeeds, reports 0 bytes and leaves the job
  // going for the sizes after it.
  const size_t sizes[] = {1, 4096, 0, 3, 1 << 20, 4095};
  for (size_t i = 0; i < std::size(sizes); ++i) {
    const std::string b = Pattern(sizes[i], static_cast<unsigned>(i));
    // 12345 is none of the sizes, so a call that leaves the count unset is noticed, even for the
    // empty write.
    DWORD written = 12345;
    ASSERT_TRUE(Write(h_, b, &written)) << i;
    EXPECT_EQ(written, b.size());
    expect += b;
  }
  ASSERT_TRUE(EndDocPrinter(h_));
  EXPECT_EQ(ReadFileBytes(out), expect);
  EXPECT_EQ(ModeOf(out), 0600u);
}

TEST_F(JobTest, NamedOutputFilesAreReusedOrRefused) {
  struct Case {
    const char* what;
    const char* existing;  // contents of an existing file, or nullptr
    mode_t mode;
    bool symlink;  // the name is a symlink to a file holding "existing"
    bool ok;
  } cases[] = {
      {"new file", nullptr, 0, false, true},
      {"existing empty file", "", 0600, false, true},
      {"existing file with data", "old contents that must go", 0644, false, true},
      {"symlink", "target", 0600, true, false},
  };
  int n = 0;
  for (const auto& c : cases) {
    // A fresh name per case keeps one case's file from being the next one's existing file.
    const std::string out = *scratch_ / ("named" + std::to_string(n++));
    const std::string target = out + ".target";
    ino_t inode = 0;
    if (c.existing) {
      const std::string& file = c.symlink ? target : out;
      ASSERT_TRUE(WriteFileBytes(file, c.existing));
      // The mode is set explicitly because the umask affects the one a new file gets. The 0644
      // case then shows that the job narrows the mode of a reused file to 0600.
      chmod(file.c_str(), c.mode);
      if (c.symlink) {
        ASSERT_EQ(symlink(target.c_str(), out.c_str()), 0);
      }
      struct stat st;
      lstat(out.c_str(), &st);
      inode = st.st_ino;
    }
    const DWORD job = StartDoc(h_, out);
    if (!c.ok) {
      EXPECT_EQ(job, 0u) << c.what;
      EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED) << c.what;
      // A refused case must give "existing": it is compared here without a null check.
      EXPECT_EQ(ReadFileBytes(target), c.existing) << c.what << ": the target was touched";
      continue;
    }
    ASSERT_NE(job, 0u) << c.what;
    DWORD written = 0;
    ASSERT_TRUE(Write(h_, "job data", &written));
    ASSERT_TRUE(EndDocPrinter(h_));
    // The old 25 bytes are longer than the 8 written, so this also shows that the reused file was
    // truncated.
    EXPECT_EQ(ReadFileBytes(out), "job data") << c.what;
    EXPECT_EQ(ModeOf(out), 0600u) << c.what;
    if (c.existing) {
      struct stat st;
      lstat(out.c_str(), &st);
      EXPECT_EQ(st.st_ino, inode) << c.what << ": the file was replaced, not reused";
    }
  }
}

TEST_F(SpoolTest, JobsWithoutAnOutputNameGoToAFilePortOrThePrintersFolder) {
  const std::string port = *scratch_ / "port.prn";
  // The port's name is itself the path of a file, while the second printer's port names a device.
  ASSERT_TRUE(Install(u"FilePort", nullptr, velq::plat::FromUtf8(port).c_str()));
  ASSERT_TRUE(Install(u"DevicePort", nullptr, u"LPT1:"));
  HANDLE file = Open(u"FilePort", PRINTER_ACCESS_USE), device = Open(u"DevicePort", PRINTER_ACCESS_USE);
  ASSERT_NE(file, nullptr);
  ASSERT_NE(device, nullptr);
  PrinterCloser c1{file}, c2{device};
  DWORD written = 0;
  ASSERT_NE(StartDoc(file, ""), 0u);
  ASSERT_TRUE(Write(file, "to the port", &written));
  ASSERT_TRUE(EndDocPrinter(file));
  EXPECT_EQ(ReadFileBytes(port), "to the port");
  EXPECT_EQ(ModeOf(port), 0600u);

  // A port name as the document's output ("LPT1:") is no file name either.
  const DWORD job = StartDoc(device, "LPT1:");
  ASSERT_NE(job, 0u);
  ASSERT_TRUE(Write(device, "spooled", &written));
  ASSERT_TRUE(EndDocPrinter(device));
  std::string spooled;
  // The search is recursive, so the test depends on the file's name, job id plus ".prn", and not
  // on the folder's layout below "printers".
  for (const auto& e : std::filesystem::recursive_directory_iterator(spoolRoot_ + "/printers"))
    if (e.path().filename() == std::to_string(job) + ".prn") spooled = e.path();
  ASSERT_FALSE(spooled.empty());
  EXPECT_EQ(ReadFileBytes(spooled), "spooled");
  EXPECT_EQ(ModeOf(spooled), 0600u);
  EXPECT_FALSE(std::filesystem::exists(*scratch_ / "LPT1:"));
}

TEST_F(JobTest, TheFailingSinksErrorReachesTheCaller) {
  struct Case {
    DWORD accepted, error;
  } cases[] = {{5000, ERROR_DISK_FULL}, {0, ERROR_PRINT_CANCELLED}, {4096, 0}};
  int n = 0;
  for (const auto& c : cases) {
    // The name differs in case from the installed "Jobs", so the sink must be found regardless of
    // case.
    ASSERT_TRUE(VelqSpoolSetFailingSink(u"JOBS", c.accepted, c.error));
    const std::string out = *scratch_ / ("fail" + std::to_string(n++));
    ASSERT_NE(StartDoc(h_, out), 0u);
    const std::string a = Pattern(4096, 1), b = Pattern(4096, 2);
    DWORD written = 0;
    const bool first = Write(h_, a, &written);
    EXPECT_EQ(first, c.accepted >= 4096) << c.accepted;
    if (first) {
      EXPECT_EQ(written, 4096u);
      // One case expects error 0, which a stale value could hide. 12345 shows that the failing
      // write really sets the error.
      SetLastError(12345);
      EXPECT_FALSE(Write(h_, b, &written));
      EXPECT_EQ(written, c.accepted - 4096);
    } else {
      EXPECT_EQ(written, c.accepted);
    }
    EXPECT_EQ(GetLastError(), c.error) << c.accepted;
    // A failed write does not end the job: it must still be closed, or the next StartDoc on this
    // handle would be refused.
    ASSERT_TRUE(EndDocPrinter(h_));
    // Exactly the accepted prefix is in the file, across the boundary of the two buffers.
    EXPECT_EQ(ReadFileBytes(out), (a + b).substr(0, c.accepted));
  }
}

TEST_F(JobTest, TheCaptureSinkRecordsEveryBufferInOrder) {
  ASSERT_TRUE(VelqSpoolSetCaptureSink(u"Jobs"));
  ASSERT_NE(StartDoc(h_, *scratch_ / "captured"), 0u);
  // The first and last buffers are equal, so merging duplicates would change the count.
  const std::string bufs[] = {Pattern(10, 1), Pattern(4096, 2), Pattern(1, 3), Pattern(10, 1)};
  DWORD written = 0;
  for (const auto& b : bufs) ASSERT_TRUE(Write(h_, b, &written));
  ASSERT_TRUE(EndDocPrinter(h_));
  ASSERT_EQ(VelqSpoolCapturedWriteCount(u"jobs"), std::size(bufs));
  for (DWORD i = 0; i < std::size(bufs); ++i) {
    std::string got(bufs[i].size(), '\0');
    EXPECT_EQ(VelqSpoolGetCapturedWrite(u"Jobs", i, reinterpret_cast<LPBYTE>(got.data()),
                                        static_cast<DWORD>(got.size())),
              bufs[i].size());
    EXPECT_EQ(got, bufs[i]) << i;
  }
  // Index 4 is one past the last of four buffers and gives the all-ones failure value.
  EXPECT_EQ(VelqSpoolGetCapturedWrite(u"Jobs", 4, nullptr, 0), 0xFFFFFFFFu);
  // Capturing does not divert the job: the same bytes still reach the output file.
  EXPECT_EQ(ReadFileBytes(*scratch_ / "captured"), bufs[0] + bufs[1] + bufs[2] + bufs[3]);
}

TEST_F(JobTest, AShortWriteOfTheSystemIsAnErrorWithTheBytesWritten) {
  // A file size limit makes the kernel stop a write part-way; the child reports what it saw.
  const std::string out = *scratch_ / "limited";
  // The limit is set in a child because it holds for the whole process, and a lowered hard limit
  // cannot be raised again without privilege.
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // By default SIGXFSZ ends the process. Ignored, it lets the write return an error instead.
    signal(SIGXFSZ, SIG_IGN);
    struct rlimit lim{6000, 6000};
    setrlimit(RLIMIT_FSIZE, &lim);
    DWORD written = 0;
    // 10 means that the start or the first write failed, 11 that the second write reported
    // something wrong, 0 that all was as expected.
    int code = 10;
    if (StartDoc(h_, out) != 0 && Write(h_, Pattern(4096, 1), &written)) {
      const bool ok = Write(h_, Pattern(4096, 2), &written);
      // The first write leaves room for 6000 - 4096 = 1904 bytes, which the second must report
      // along with its failure.
      code = !ok && written == 6000 - 4096 && GetLastError() == ERROR_DISK_FULL ? 0 : 11;
    }
    // _exit leaves without running the rest of the test, TearDown or exit handlers, which belong
    // to the parent.
    _exit(code);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(ReadFileBytes(out).size(), 6000u);
}

TEST_F(JobTest, JobCallsFollowTheJobsState) {
  DWORD written = 0;
  EXPECT_FALSE(Write(h_, "x", &written));
  EXPECT_EQ(GetLastError(), ERROR_SPL_NO_STARTDOC);
  EXPECT_FALSE(StartPagePrinter(h_));
  EXPECT_EQ(GetLastError(), ERROR_SPL_NO_STARTDOC);
  EXPECT_FALSE(EndDocPrinter(h_));
  EXPECT_EQ(GetLastError(), ERROR_SPL_NO_STARTDOC);

  const DWORD first = StartDoc(h_, "");
  ASSERT_NE(first, 0u);
  // A second start is refused while a job is open, and the first job carries on: the page calls
  // below still succeed.
  EXPECT_EQ(StartDoc(h_, ""), 0u);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PRINTER_STATE);
  EXPECT_TRUE(StartPagePrinter(h_));
  EXPECT_TRUE(Write(h_, "page", &written));
  EXPECT_TRUE(EndPagePrinter(h_));
  std::string spooled;
  for (const auto& e : std::filesystem::recursive_directory_iterator(spoolRoot_ + "/printers"))
    if (e.path().filename() == std::to_string(first) + ".prn") spooled = e.path();
  ASSERT_FALSE(spooled.empty());

  // An aborted job's spool file goes, and its later calls are cancelled.
  EXPECT_TRUE(AbortPrinter(h_));
  EXPECT_FALSE(std::filesystem::exists(spooled));
  EXPECT_FALSE(Write(h_, "late", &written));
  EXPECT_EQ(GetLastError(), ERROR_PRINT_CANCELLED);
  EXPECT_FALSE(StartPagePrinter(h_));
  EXPECT_EQ(GetLastError(), ERROR_PRINT_CANCELLED);

  // The next job gets a new id.
  const DWORD second = StartDoc(h_, "");
  EXPECT_GT(second, first);
  EXPECT_TRUE(EndDocPrinter(h_));
  // The job has already ended, yet the error is about the null count pointer, so that check comes
  // before the one for an open job.
  EXPECT_FALSE(WritePrinter(h_, const_cast<char*>("x"), 1, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_FALSE(WritePrinter(reinterpret_cast<HANDLE>(static_cast<uintptr_t>(0x7FF0)), nullptr, 0, &written));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

}  // namespace
