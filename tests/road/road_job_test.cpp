// Jobs of an application on a family-A printer with job finishing on, through the GDI client,
// the graphics DLL and the job-finishing core into the journal file that the hand-off module
// names: the file, its record 4 and the abort.
#include <sys/stat.h>

#include "model/devmode.h"
#include "tests/road/road_fixture.h"

namespace {

using velq::test::RoadDc;
using namespace velq::journal;

using RoadJournalTest = velq::test::RoadTest;

// The journal file the module made: a "ZMT" name of the per-user temporary folder, the file
// private to the user inside a folder that is.
void ExpectPrivateJournal(const std::string& path, const std::string& tempDir) {
  EXPECT_EQ(path.rfind(tempDir + "/ZMT", 0), 0u) << path;
  EXPECT_EQ(path.substr(path.size() - 4), ".TMP");
  struct stat st{};
  ASSERT_EQ(lstat(path.c_str(), &st), 0) << path;
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  ASSERT_EQ(lstat(tempDir.c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_mode & 07777, 0700u);
}

// A 2-up job: the file the module named at STARTDOC is the one handed over, private to the user,
// and it decodes, passes the strict lint and lists the two pages.
TEST_F(RoadJournalTest, ATwoUpJobGivesAJournalFileThatDecodes) {
  std::vector<BYTE> dm = Devmode({{"iMultiImage", "1"}});
  reinterpret_cast<_CDEVMODE*>(dm.data())->iRotationRule = 0;
  RoadDc dc{CreateDC(dm)};
  ASSERT_NE(dc.hdc, nullptr);
  PrintBoxes(dc.hdc, 2);
  const std::string path = HandedJournal();
  ASSERT_FALSE(path.empty()) << "no journal handed over";
  EXPECT_EQ(After("ev STARTDOC recording=1 journal=").rfind(path, 0), 0u) << "the file named at STARTDOC";
  ExpectPrivateJournal(path, tempDir_);

  const std::vector<uint8_t> file = Bytes(path);
  EXPECT_EQ(velq::test::JournalLint(file, true), "");
  Journal j;
  ParseError err;
  ASSERT_TRUE(OpenJournal(file, j, &err)) << err.rule << " " << err.detail;
  EXPECT_EQ(j.trailer.pages, 2u);
  std::vector<SummaryPage> pages;
  ASSERT_TRUE(ReadPageSummary(j, pages, nullptr, &err)) << err.rule;
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_EQ(pages[0].entry.pageNo, 1);
  EXPECT_EQ(pages[1].entry.pageNo, 2);

  std::filesystem::remove(path);
}

// AbortDoc: the module deletes the journal file, so that no input for the player is left.
TEST_F(RoadJournalTest, AbortDocDeletesTheJournalFile) {
  RoadDc dc{CreateDC(Devmode({{"iMultiImage", "1"}}))};
  ASSERT_NE(dc.hdc, nullptr);
  ASSERT_GT(StartDoc(dc.hdc), 0) << GetLastError();
  ASSERT_GT(StartPage(dc.hdc), 0);
  EXPECT_TRUE(Rectangle(dc.hdc, 10, 10, 300, 300));
  const std::string named = After("ev STARTDOC recording=1 journal=");
  const std::string path = named.substr(0, named.find(' '));
  ASSERT_FALSE(path.empty());
  struct stat st{};
  EXPECT_EQ(stat(path.c_str(), &st), 0) << "the journal exists while the job runs";
  ASSERT_GT(AbortDoc(dc.hdc), 0) << GetLastError();
  EXPECT_EQ(After("ev ABORTDOC deleted="), "1 " + path);
  EXPECT_NE(stat(path.c_str(), &st), 0);
  EXPECT_FALSE(Has("ev JOURNAL"));
  std::error_code ec;
  EXPECT_TRUE(std::filesystem::is_empty(tempDir_, ec)) << "nothing left in the temporary folder";
}

// Without job finishing the module leaves the job alone: no journal, the application's output.
TEST_F(RoadJournalTest, APlainJobHasNoJournal) {
  RoadDc dc{CreateDC(Devmode({}))};
  ASSERT_NE(dc.hdc, nullptr);
  const std::u16string out = velq::plat::FromUtf8(*scratch_ / "plain.ps");
  DOCINFOW di{};
  di.cbSize = sizeof di;
  di.lpszDocName = u"Plain";
  di.lpszOutput = out.c_str();
  ASSERT_GT(StartDocW(dc.hdc, &di), 0) << GetLastError();
  ASSERT_GT(StartPage(dc.hdc), 0);
  EXPECT_TRUE(Rectangle(dc.hdc, 10, 10, 300, 300));
  ASSERT_GT(EndPage(dc.hdc), 0);
  ASSERT_GT(EndDoc(dc.hdc), 0) << GetLastError();
  EXPECT_TRUE(Has("ev STARTDOC recording=0"));
  EXPECT_FALSE(Has("ev JOURNAL"));
  const std::string ps = velq::test::ReadFileBytes(*scratch_ / "plain.ps");
  EXPECT_NE(ps.find("%!PS-Adobe"), std::string::npos) << "PostScript, not a journal";
  EXPECT_NE(ps.find("%%EOF"), std::string::npos);
}

}  // namespace
