// The job list of a printer: each job from its start to its end, oldest first, bounded, every change
// made under the list's lock, names that cannot break its lines, and a damaged file read safely.
#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "platform/spooler/job_list.h"
#include "tests/platform/spoolmods/spool_fixture.h"

namespace {

using velq::plat::FromUtf8;
using velq::plat::SpoolJob;
using velq::plat::SpoolJobState;
using velq::test::PrinterCloser;
using velq::test::ReadFileBytes;
using velq::test::WriteFileBytes;

// Starts a RAW job and returns its id, or 0 on failure. The strings are copied first because
// DOC_INFO_1W holds non-const pointers, and the copies live until the call returns. An empty
// output becomes a null pOutputFile, which lets the spooler choose the file.
DWORD StartDoc(HANDLE h, const std::u16string& document, const std::string& output) {
  std::u16string doc = document, out = FromUtf8(output), type = u"RAW";
  DOC_INFO_1W di{doc.data(), output.empty() ? nullptr : out.data(), type.data()};
  return StartDocPrinterW(h, 1, reinterpret_cast<LPBYTE>(&di));
}

// Each test starts with one installed printer, "Listed", which Jobs() reads unless told otherwise.
class JobListTest : public velq::test::SpoolTest {
 protected:
  void SetUp() override {
    SpoolTest::SetUp();
    ASSERT_TRUE(Install(u"Listed", nullptr));
  }
  // A failed read is recorded as a test failure but does not stop the caller, which goes on with
  // whatever the vector holds.
  static std::vector<SpoolJob> Jobs(const std::u16string& printer = u"Listed") {
    std::vector<SpoolJob> jobs;
    EXPECT_EQ(velq::plat::ReadPrinterJobList(printer, &jobs), ERROR_SUCCESS);
    return jobs;
  }
  // The list's file in the printer's folder.
  std::string ListFile() const {
    // Returns the first file of that name that the walk meets, or an empty string if there is
    // none. With the lists of two printers on disk it could be either one, so call it in tests
    // that use a single printer.
    for (const auto& e : std::filesystem::recursive_directory_iterator(spoolRoot_ + "/printers"))
      if (e.path().filename() == "joblist") return e.path();
    return {};
  }
};

// Runs one job per way of ending, all on the same printer, and reads the list twice for each: once
// while the job is open and once after the handle is closed.
TEST_F(JobListTest, EveryJobIsListedFromItsStartToItsEnd) {
  enum class End { EndDoc, Abort, AbortThenEndDoc, ClosePrinter };
  struct Case {
    const char* what;
    End end;
    bool named;  // the document names an output file; else the job goes to the printer's folder
    SpoolJobState state;
  };
  const Case cases[] = {
      {"EndDocPrinter", End::EndDoc, true, SpoolJobState::Done},
      {"a job of the printer's folder", End::EndDoc, false, SpoolJobState::Done},
      {"AbortPrinter", End::Abort, true, SpoolJobState::Aborted},
      {"AbortPrinter, then EndDocPrinter", End::AbortThenEndDoc, false, SpoolJobState::Aborted},
      {"ClosePrinter ends the job", End::ClosePrinter, true, SpoolJobState::Done},
  };
  // Ids in the order the jobs were started. The list is not cleared between cases, so after each
  // case it must hold as many entries as there are ids here.
  std::vector<DWORD> ids;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HANDLE h = Open(u"Listed", PRINTER_ACCESS_USE);
    ASSERT_NE(h, nullptr);
    // The count of earlier jobs keeps the names apart: the named cases write to out0, out2 and
    // out4.
    const std::string output = c.named ? *scratch_ / (std::string("out") + std::to_string(ids.size())) : "";
    const std::u16string doc = u"Document " + FromUtf8(c.what);
    const DWORD id = StartDoc(h, doc, output);
    ASSERT_NE(id, 0u);
    ids.push_back(id);
    // Read before any data is written: the start alone must put the job in the list, as its last
    // entry.
    std::vector<SpoolJob> jobs = Jobs();
    ASSERT_FALSE(jobs.empty());
    EXPECT_EQ(jobs.back().id, id);
    EXPECT_EQ(jobs.back().state, SpoolJobState::Started);
    EXPECT_EQ(jobs.back().document, velq::plat::ToUtf8(doc));
    if (c.named) {
      EXPECT_EQ(jobs.back().output, output);
    } else {
      // With no output named, the file takes its name from the job id, so job 7 would go to 7.prn.
      EXPECT_EQ(std::filesystem::path(jobs.back().output).filename(), std::to_string(id) + ".prn");
      // rfind with position 0 can only match at the very start, so this checks the prefix.
      EXPECT_EQ(jobs.back().output.rfind(spoolRoot_ + "/printers/", 0), 0u) << jobs.back().output;
    }
    DWORD written = 0;
    ASSERT_TRUE(WritePrinter(h, const_cast<char*>("data"), 4, &written));
    switch (c.end) {
      case End::EndDoc: EXPECT_TRUE(EndDocPrinter(h)); break;
      case End::Abort: EXPECT_TRUE(AbortPrinter(h)); break;
      case End::AbortThenEndDoc:
        EXPECT_TRUE(AbortPrinter(h));
        // The abort has already ended the job, so this call fails, and the state checked below
        // must remain Aborted.
        EXPECT_FALSE(EndDocPrinter(h));
        break;
      case End::ClosePrinter: break;
    }
    // In the ClosePrinter case this is the call that ends the job. In the others the job is over,
    // and closing must not change its recorded state.
    ClosePrinter(h);
    jobs = Jobs();
    // Ending a job changes its entry in place; a second entry for the end would make the list
    // longer than ids.
    ASSERT_EQ(jobs.size(), ids.size());
    EXPECT_EQ(jobs.back().id, id);
    EXPECT_EQ(jobs.back().state, c.state);
  }
  // Oldest first; a job of another printer is not in this one's list.
  ASSERT_TRUE(Install(u"Other", nullptr));
  HANDLE other = Open(u"Other", PRINTER_ACCESS_USE);
  PrinterCloser closer{other};
  ASSERT_NE(StartDoc(other, u"elsewhere", ""), 0u);
  ASSERT_TRUE(EndDocPrinter(other));
  std::vector<DWORD> listed;
  for (const SpoolJob& j : Jobs()) listed.push_back(j.id);
  EXPECT_EQ(listed, ids);
  EXPECT_EQ(Jobs(u"Other").size(), 1u);
  std::vector<SpoolJob> none;
  // An unknown printer is an error of its own, not an empty list.
  EXPECT_EQ(velq::plat::ReadPrinterJobList(u"Nobody", &none), ERROR_INVALID_PRINTER_NAME);
}

// Starts three jobs more than the list can hold and checks which ones remain.
TEST_F(JobListTest, TheOldestJobsGoBeyondTheListsSize) {
  HANDLE h = Open(u"Listed", PRINTER_ACCESS_USE);
  PrinterCloser closer{h};
  std::vector<DWORD> ids;
  for (size_t i = 0; i < velq::plat::kMaxListedJobs + 3; ++i) {
    ids.push_back(StartDoc(h, u"job", ""));
    ASSERT_NE(ids.back(), 0u);
    ASSERT_TRUE(EndDocPrinter(h));
  }
  const std::vector<SpoolJob> jobs = Jobs();
  ASSERT_EQ(jobs.size(), velq::plat::kMaxListedJobs);
  // The three surplus jobs push out ids[0], ids[1] and ids[2], so the oldest one left is ids[3].
  EXPECT_EQ(jobs.front().id, ids[3]);
  EXPECT_EQ(jobs.back().id, ids.back());
}

// Jobs of several handles at once: no change of the list is lost.
TEST_F(JobListTest, JobsOfSeveralHandlesAtOnceAreAllListed) {
  // 30 jobs in all. The total has to stay within kMaxListedJobs, or the oldest would drop out and
  // the comparison at the end would fail.
  constexpr int kThreads = 6, kJobs = 5;
  std::vector<std::thread> threads;
  // Sized before the threads start, and each thread appends only to its own ids[t], so the vectors
  // need no lock.
  std::vector<std::vector<DWORD>> ids(kThreads);
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      HANDLE h = Open(u"Listed", PRINTER_ACCESS_USE);
      // A thread that cannot open the printer or start a job just stops; the count of expected ids
      // below then comes out short and fails the test.
      if (h == nullptr) return;
      for (int j = 0; j < kJobs; ++j) {
        const DWORD id = StartDoc(h, u"parallel", "");
        if (id == 0) break;
        ids[t].push_back(id);
        EndDocPrinter(h);
      }
      ClosePrinter(h);
    });
  // All threads must be done before ids and the list are read.
  for (auto& t : threads) t.join();
  std::vector<DWORD> expected, listed;
  for (const auto& v : ids) expected.insert(expected.end(), v.begin(), v.end());
  for (const SpoolJob& j : Jobs()) {
    listed.push_back(j.id);
    EXPECT_EQ(j.state, SpoolJobState::Done) << j.id;
  }
  // The order in which jobs of different threads enter the list is not fixed, so both sides are
  // sorted and compared as sets of ids.
  std::sort(expected.begin(), expected.end());
  std::sort(listed.begin(), listed.end());
  // Without this check, jobs that never started would be absent from both sides and the comparison
  // would still pass.
  EXPECT_EQ(expected.size(), static_cast<size_t>(kThreads * kJobs));
  EXPECT_EQ(listed, expected);
}

// Sends names holding the list's own separators, backslashes and control characters through the
// spooler, then checks both the names read back and the raw shape of the file.
TEST_F(JobListTest, NamesWithTabsNewlinesAndControlsKeepTheirLines) {
  const std::u16string names[] = {
      u"tab\there", u"two\nlines", u"back\\slash \\t", u"cr\r and \x01\x1f\x7f", u"\t\n", u"Ünïcødé ✓",
  };
  HANDLE h = Open(u"Listed", PRINTER_ACCESS_USE);
  PrinterCloser closer{h};
  for (const std::u16string& n : names) {
    ASSERT_NE(StartDoc(h, n, ""), 0u);
    ASSERT_TRUE(EndDocPrinter(h));
  }
  // A name longer than the list keeps is cut.
  const std::u16string longName(velq::plat::kMaxJobDocumentChars + 50, u'n');
  ASSERT_NE(StartDoc(h, longName, ""), 0u);
  ASSERT_TRUE(EndDocPrinter(h));

  const std::vector<SpoolJob> jobs = Jobs();
  // The six names and the long one, in the order they were started.
  ASSERT_EQ(jobs.size(), std::size(names) + 1);
  for (size_t i = 0; i < std::size(names); ++i) EXPECT_EQ(jobs[i].document, velq::plat::ToUtf8(names[i])) << i;
  EXPECT_EQ(jobs.back().document, std::string(velq::plat::kMaxJobDocumentChars, 'n'));
  // One line per job, four fields each.
  const std::string file = ReadFileBytes(ListFile());
  // A tab or newline written unescaped would raise these counts. Seven jobs must give exactly 7
  // newlines and 21 tabs, three tabs between the four fields of each line.
  EXPECT_EQ(static_cast<size_t>(std::count(file.begin(), file.end(), '\n')), jobs.size());
  EXPECT_EQ(static_cast<size_t>(std::count(file.begin(), file.end(), '\t')), 3 * jobs.size());
}

// Replaces the list with one good line among many bad ones: the reader must skip each bad line by
// itself, and the next job must write a list without them.
TEST_F(JobListTest, ADamagedListIsReadLineByLineAndRepairedByTheNextJob) {
  HANDLE h = Open(u"Listed", PRINTER_ACCESS_USE);
  PrinterCloser closer{h};
  // This job is run so that the list file exists and can be found; its entry is lost when the file
  // is overwritten below.
  ASSERT_NE(StartDoc(h, u"first", ""), 0u);
  ASSERT_TRUE(EndDocPrinter(h));
  const std::string list = ListFile();
  ASSERT_FALSE(list.empty());
  // The form of a valid line: id, document, output and state, separated by tabs and ended by a
  // newline.
  const std::string good = "7\tgood\t/o\tdone\n";
  // The document alone fills kMaxJobLineBytes, so the id, tabs and other fields take the line over
  // the limit.
  const std::string longLine = "8\t" + std::string(velq::plat::kMaxJobLineBytes, 'a') + "\t/o\tdone\n";
  // These lines cover a wrong number of fields, ids that are zero, too large, zero-padded or not
  // numeric, an unknown state, bad or cut-off escapes, raw control bytes and excess length.
  // 2147483648 is one above the largest id that is accepted. \x41 is refused because it stands for
  // a plain letter, which needs no escape.
  const std::string bad[] = {
      "9\tmissing a field\tdone\n",
      "10\ttoo\tmany\tfields\tdone\n",
      "0\tzero id\t/o\tdone\n",
      "2147483648\tid too large\t/o\tdone\n",
      "012\tleading zero\t/o\tdone\n",
      "x1\tnot a number\t/o\tdone\n",
      "11\tbad state\t/o\tfinished\n",
      "12\tbad \\q escape\t/o\tdone\n",
      "13\tescape at the end \\\t/o\tdone\n",
      "14\tshort \\x4\t/o\tdone\n",
      "15\tnot a control \\x41\t/o\tdone\n",
      "16\traw\x01control\t/o\tdone\n",
      "17\tcarriage\r\t/o\tdone\n",
      longLine,
  };
  std::string damaged = good;
  for (const std::string& b : bad) damaged += b;
  // The fields are in order, but a last line without its newline may have been cut short, so it is
  // not accepted.
  damaged += "18\tno newline at the end\t/o\tdone";
  ASSERT_TRUE(WriteFileBytes(list, damaged));
  std::vector<SpoolJob> jobs = Jobs();
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_EQ(jobs[0].id, 7u);
  EXPECT_EQ(jobs[0].document, "good");
  EXPECT_EQ(jobs[0].output, "/o");

  // The next job keeps what was good and drops the rest.
  const DWORD next = StartDoc(h, u"next", "");
  ASSERT_NE(next, 0u);
  ASSERT_TRUE(EndDocPrinter(h));
  jobs = Jobs();
  // Only the good line and the new job are left.
  ASSERT_EQ(jobs.size(), 2u);
  EXPECT_EQ(jobs[0].id, 7u);
  EXPECT_EQ(jobs[1].id, next);

  // A file larger than any list is not read at all.
  ASSERT_TRUE(WriteFileBytes(list, std::string(velq::plat::kMaxListedJobs * (velq::plat::kMaxJobLineBytes + 1), '\n') + good));
  // The file is kMaxListedJobs full-length lines' worth of newlines plus the good line, so it is
  // over the limit by that line. Even the good line is not returned, yet the read still reports
  // success, which Jobs() checks.
  EXPECT_TRUE(Jobs().empty());
}

// Formats a job and parses the result back, with no printer or file involved.
TEST(JobLine, LinesAndJobsConvertBothWays) {
  struct Case {
    SpoolJob job;
    const char* line;
  };
  // Tab, newline, carriage return and backslash get two-character escapes, and another control
  // byte is written as \x with two hex digits. Empty fields are allowed and leave tabs side by
  // side. The backslashes are doubled once more here by the C++ literals.
  const Case cases[] = {
      {{1, "doc", "/out.ps", SpoolJobState::Started}, "1\tdoc\t/out.ps\tstarted"},
      {{2147483647, "", "", SpoolJobState::Done}, "2147483647\t\t\tdone"},
      {{3, "a\tb\nc\rd\\e", "/x\x01y", SpoolJobState::Aborted}, "3\ta\\tb\\nc\\rd\\\\e\t/x\\x01y\taborted"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(velq::plat::FormatJobLine(c.job), c.line);
    SpoolJob back;
    ASSERT_TRUE(velq::plat::ParseJobLine(c.line, &back)) << c.line;
    EXPECT_EQ(back.id, c.job.id);
    EXPECT_EQ(back.document, c.job.document);
    EXPECT_EQ(back.output, c.job.output);
    EXPECT_EQ(back.state, c.job.state);
  }
}

}  // namespace
