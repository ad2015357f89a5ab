// Jobs of an application on a family-A printer with job finishing on, through the GDI client,
// the graphics DLL and the job-finishing core into the journal file that the hand-off module
// names: the file and its privacy, the abort, a reset between pages, a failing sink, hostile
// escapes, the PIN and the stroke fallback; each also through the real printer interface DLL.
#include <sys/stat.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>

#include "finishing/journal/path.h"
#include "model/devmode.h"
#include "platform/gdi/dc_state.h"
#include "tests/road/road_fixture.h"

namespace {

using velq::test::RoadDc;
using namespace velq::journal;

// The cases that run with the test hand-off module and again with the real printer interface DLL.
using RoadEitherUiTest = velq::test::WithEitherUi<velq::test::RoadTest>;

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
TEST_P(RoadEitherUiTest, ATwoUpJobGivesAJournalFileThatDecodes) {
  std::vector<BYTE> dm = Devmode({{"iMultiImage", "1"}});
  reinterpret_cast<_CDEVMODE*>(dm.data())->iRotationRule = 0;
  RoadDc dc{CreateDC(dm)};
  ASSERT_NE(dc.hdc, nullptr);
  PrintBoxes(dc.hdc, 2);
  const std::string path = HandedJournal();
  ASSERT_FALSE(path.empty()) << "no journal handed over";
  EXPECT_EQ(Has("ev STARTDOC"), !RealUi()) << "the hand-off of the module the printer names";
  if (!RealUi()) {
    EXPECT_EQ(NamedJournal(), path) << "the file named at STARTDOC";
  }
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
TEST_P(RoadEitherUiTest, AbortDocDeletesTheJournalFile) {
  RoadDc dc{CreateDC(Devmode({{"iMultiImage", "1"}}))};
  ASSERT_NE(dc.hdc, nullptr);
  ASSERT_GT(StartDoc(dc.hdc), 0) << GetLastError();
  ASSERT_GT(StartPage(dc.hdc), 0);
  EXPECT_TRUE(Rectangle(dc.hdc, 10, 10, 300, 300));
  const std::string path = NamedJournal();
  ASSERT_FALSE(path.empty());
  struct stat st{};
  EXPECT_EQ(stat(path.c_str(), &st), 0) << "the journal exists while the job runs";
  ASSERT_GT(AbortDoc(dc.hdc), 0) << GetLastError();
  if (!RealUi()) {
    EXPECT_EQ(After("ev ABORTDOC deleted="), "1 " + path);
  }
  EXPECT_NE(stat(path.c_str(), &st), 0);
  EXPECT_FALSE(Has("ev JOURNAL"));
  std::error_code ec;
  EXPECT_TRUE(std::filesystem::is_empty(tempDir_, ec)) << "nothing left in the temporary folder";
}

// Without job finishing the module leaves the job alone: no journal, the application's output.
TEST_P(RoadEitherUiTest, APlainJobHasNoJournal) {
  RoadDc dc{CreateDC(Devmode({}))};
  ASSERT_NE(dc.hdc, nullptr);
  const std::u16string out = velq::plat::FromUtf8(*scratch_ / "plain.ps");
  DOCINFOW di{};
  di.cbSize = sizeof di;
  di.lpszDocName = u"Plain";
  di.lpszOutput = out.c_str();
  ASSERT_GT(StartDocW(dc.hdc, &di), 0) << GetLastError();
  EXPECT_EQ(NamedJournal(), "");
  EXPECT_EQ(Has("ev STARTDOC recording=0"), !RealUi());
  ASSERT_GT(StartPage(dc.hdc), 0);
  EXPECT_TRUE(Rectangle(dc.hdc, 10, 10, 300, 300));
  ASSERT_GT(EndPage(dc.hdc), 0);
  ASSERT_GT(EndDoc(dc.hdc), 0) << GetLastError();
  EXPECT_FALSE(Has("ev JOURNAL"));
  const std::string ps = velq::test::ReadFileBytes(*scratch_ / "plain.ps");
  EXPECT_NE(ps.find("%!PS-Adobe"), std::string::npos) << "PostScript, not a journal";
  EXPECT_NE(ps.find("%%EOF"), std::string::npos);
}

// The journal of a finished job, decoded; the test fails when there is none or it does not
// pass the strict lint.
struct Decoded {
  std::vector<uint8_t> file;
  Journal j;
};
::testing::AssertionResult Decode(const std::string& path, Decoded* d) {
  if (path.empty()) return ::testing::AssertionFailure() << "no journal handed over";
  const std::string bytes = velq::test::ReadFileBytes(path);
  d->file.assign(bytes.begin(), bytes.end());
  const std::string lint = velq::test::JournalLint(d->file, true);
  if (!lint.empty()) return ::testing::AssertionFailure() << lint;
  ParseError err;
  if (!OpenJournal(d->file, d->j, &err)) return ::testing::AssertionFailure() << err.rule << " " << err.detail;
  return ::testing::AssertionSuccess();
}

// ResetDCW between the pages from A4 to Letter: the DEVMODE of the reset (record 2) comes before
// page 2's entry, and the page entries carry the two paper codes.
TEST_P(RoadEitherUiTest, AResetBetweenPagesRecordsTheNewPaperForTheNextPage) {
  const std::vector<BYTE> a4 = Devmode({{"iMultiImage", "1"}}, "A4");
  const std::vector<BYTE> letter = Devmode({{"iMultiImage", "1"}}, "Letter");
  const short a4Code = reinterpret_cast<const DEVMODEW*>(a4.data())->dmPaperSize;
  const short letterCode = reinterpret_cast<const DEVMODEW*>(letter.data())->dmPaperSize;
  ASSERT_NE(a4Code, letterCode);
  RoadDc dc{CreateDC(a4)};
  ASSERT_NE(dc.hdc, nullptr);
  ASSERT_GT(StartDoc(dc.hdc), 0) << GetLastError();
  ASSERT_GT(StartPage(dc.hdc), 0);
  EXPECT_TRUE(Rectangle(dc.hdc, 10, 10, 300, 300));
  ASSERT_GT(EndPage(dc.hdc), 0);
  ASSERT_EQ(ResetDCW(dc.hdc, reinterpret_cast<const DEVMODEW*>(letter.data())), dc.hdc) << GetLastError();
  ASSERT_GT(StartPage(dc.hdc), 0);
  EXPECT_TRUE(Rectangle(dc.hdc, 20, 20, 300, 300));
  ASSERT_GT(EndPage(dc.hdc), 0);
  ASSERT_GT(EndDoc(dc.hdc), 0) << GetLastError();

  Decoded d;
  ASSERT_TRUE(Decode(HandedJournal(), &d));
  std::vector<SummaryPage> pages;
  ParseError err;
  ASSERT_TRUE(ReadPageSummary(d.j, pages, nullptr, &err)) << err.rule;
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_EQ(pages[0].resetPos, 0u) << "page 1 under the document's DEVMODE";
  EXPECT_EQ(pages[0].entry.paperSize, a4Code);
  ASSERT_NE(pages[1].resetPos, 0u) << "a record 2 before page 2";
  EXPECT_LT(pages[1].resetPos, pages[1].entryPos);
  EXPECT_GT(pages[1].resetPos, pages[0].entryPos);
  EXPECT_EQ(pages[1].entry.paperSize, letterCode);
  ASSERT_GE(pages[1].resetDevmode.size(), 80u);
  EXPECT_EQ(static_cast<short>(pages[1].resetDevmode[78] | pages[1].resetDevmode[79] << 8), letterCode)
      << "record 2's DEVMODE names the new paper";
  std::filesystem::remove(HandedJournal());
}

// A sink that fails after some bytes: the journal gets no trailer, EndDoc fails, the module is
// told to abort and deletes the file; the next document on the DC fails the same way.
TEST_P(RoadEitherUiTest, AFailingSinkFailsTheDocumentAndLeavesNoJournal) {
  RoadDc dc{CreateDC(Devmode({{"iMultiImage", "1"}}))};
  ASSERT_NE(dc.hdc, nullptr);
  ASSERT_TRUE(VelqSpoolSetFailingSink(velq::test::kRoadModel, 600, ERROR_DISK_FULL));
  for (int doc = 0; doc < 2; ++doc) {
    SCOPED_TRACE(doc);
    unlink(tracePath_.c_str());
    bool failed = StartDoc(dc.hdc) <= 0;
    const std::string path = NamedJournal();
    if (!failed) {
      for (int i = 0; i < 3 && StartPage(dc.hdc) > 0; ++i) {
        for (int k = 0; k < 20; ++k) Rectangle(dc.hdc, 10 + k, 10 + k, 300 + k, 300);
        EndPage(dc.hdc);
      }
      failed = EndDoc(dc.hdc) <= 0;
    }
    EXPECT_TRUE(failed) << "the document failed";
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DISK_FULL));
    EXPECT_FALSE(Has("ev JOURNAL")) << "no journal handed to the player";
    // The real DLL's journal of a document that failed at StartDoc is gone when it returns.
    if (!RealUi()) {
      ASSERT_FALSE(path.empty());
      EXPECT_EQ(After("ev ABORTDOC deleted="), "1 " + path);
    }
    EXPECT_FALSE(!path.empty() && std::filesystem::exists(path));
    std::error_code ec;
    EXPECT_TRUE(std::filesystem::is_empty(tempDir_, ec)) << "no journal left";
  }
  VelqSpoolClearSink(velq::test::kRoadModel);
}

// Escapes of the application on a recording DC: a late 15221 naming another file, and short and
// oversized inputs to the name escapes. The job records as if they had not come, and 15220 still
// gives the module's file.
TEST_P(RoadEitherUiTest, HostileEscapesOfTheApplicationChangeNothing) {
  RoadDc dc{CreateDC(Devmode({{"iMultiImage", "1"}}))};
  ASSERT_NE(dc.hdc, nullptr);
  ASSERT_GT(StartDoc(dc.hdc), 0) << GetLastError();
  const std::string path = NamedJournal();
  ASSERT_FALSE(path.empty());
  const std::string other = *scratch_ / "other.jnl";
  std::u16string late = velq::plat::FromUtf8(other);
  late.resize(260, u'\0');
  ExtEscape(dc.hdc, 15221, 520, reinterpret_cast<LPCSTR>(late.data()), 0, nullptr);
  const std::vector<char> big(70000, 'x');
  for (int esc : {15221, 15223, 15225, 15228}) {
    ExtEscape(dc.hdc, esc, 1, big.data(), 0, nullptr);
    ExtEscape(dc.hdc, esc, static_cast<int>(big.size()), big.data(), 0, nullptr);
  }
  char small[3] = {};
  ExtEscape(dc.hdc, 15220, 0, nullptr, 3, small);
  ASSERT_GT(StartPage(dc.hdc), 0);
  EXPECT_TRUE(Rectangle(dc.hdc, 10, 10, 300, 300));
  ASSERT_GT(EndPage(dc.hdc), 0);
  ASSERT_GT(EndDoc(dc.hdc), 0) << GetLastError();
  EXPECT_EQ(HandedJournal(), path) << "15220 gives the module's file";
  EXPECT_FALSE(std::filesystem::exists(other));
  Decoded d;
  ASSERT_TRUE(Decode(path, &d));
  EXPECT_EQ(d.j.trailer.pages, 1u);
  std::filesystem::remove(path);
}

// The job's PIN of confidential printing reaches record 1's DEVMODE, which the replay needs; what
// keeps it private is the file's mode, checked with the file.
TEST_P(RoadEitherUiTest, RecordOneHoldsTheJobsPin) {
  RoadDc dc{CreateDC(Devmode({{"iMultiImage", "1"}, {"iConfidentialPrint", "1"}, {"szPassword", "24680"}}))};
  ASSERT_NE(dc.hdc, nullptr);
  PrintBoxes(dc.hdc, 1);
  const std::string path = HandedJournal();
  Decoded d;
  ASSERT_TRUE(Decode(path, &d));
  ExpectPrivateJournal(path, tempDir_);
  Record r1;
  ParseError err;
  ASSERT_TRUE(ParseRecord(ParseContext{d.j.bytes, &d.j.bitmapSizes}, 0, d.j.bytes.size(), r1, &err)) << err.rule;
  ASSERT_EQ(r1.type, JR_DOCHEAD);
  const size_t at = offsetof(_CDEVMODE, szPassword);
  ASSERT_GE(r1.doc.devmode.size(), at + 6);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(r1.doc.devmode.data() + at), 6), std::string("24680\0", 6));
  std::filesystem::remove(path);
}

// A geometric pen under a non-uniform world transform: the core refuses the stroke and the GDI
// client widens the path itself, so the journal holds a fill of the widened outline and no stroke.
TEST_P(RoadEitherUiTest, AGeometricStrokeUnderAStretchIsRecordedAsItsWidenedOutline) {
  RoadDc dc{CreateDC(Devmode({{"iMultiImage", "1"}}))};
  ASSERT_NE(dc.hdc, nullptr);
  ASSERT_GT(StartDoc(dc.hdc), 0) << GetLastError();
  ASSERT_GT(StartPage(dc.hdc), 0);
  ASSERT_EQ(SetGraphicsMode(dc.hdc, GM_ADVANCED), GM_COMPATIBLE);
  const XFORM stretch{2.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f};
  ASSERT_TRUE(SetWorldTransform(dc.hdc, &stretch));
  LOGBRUSH lb{BS_SOLID, 0, 0};
  HPEN pen = ExtCreatePen(PS_GEOMETRIC | PS_SOLID | PS_ENDCAP_FLAT | PS_JOIN_MITER, 20, &lb, 0, nullptr);
  ASSERT_NE(pen, nullptr);
  HGDIOBJ old = SelectObject(dc.hdc, pen);
  EXPECT_TRUE(MoveToEx(dc.hdc, 100, 300, nullptr));
  EXPECT_TRUE(LineTo(dc.hdc, 600, 300));
  SelectObject(dc.hdc, old);
  DeleteObject(pen);
  ASSERT_GT(EndPage(dc.hdc), 0);
  ASSERT_GT(EndDoc(dc.hdc), 0) << GetLastError();

  Decoded d;
  ASSERT_TRUE(Decode(HandedJournal(), &d));
  std::vector<PathRecord> paths;
  const ParseContext ctx{d.j.bytes, &d.j.bitmapSizes};
  const uint64_t limit = d.j.trailer.bitmapListPos != 0 ? d.j.trailer.bitmapListPos : d.j.trailer.summaryPos;
  for (uint64_t pos = 0; pos < limit;) {
    Record r;
    ParseError err;
    ASSERT_TRUE(ParseRecord(ctx, pos, limit, r, &err)) << err.rule;
    if (r.type == JR_STROKEANDFILL) paths.push_back(r.path);
    pos = r.end;
  }
  ASSERT_EQ(paths.size(), 1u);
  EXPECT_EQ(paths[0].flags & (layout::kPathStroke | layout::kPathFill), layout::kPathFill);
  std::vector<Subpath> subpaths;
  PathError perr;
  ASSERT_TRUE(DecodePath(paths[0].path.data, subpaths, &perr)) << perr.what;
  int64_t x0 = INT64_MAX, x1 = INT64_MIN, y0 = INT64_MAX, y1 = INT64_MIN;
  for (const Subpath& sp : subpaths)
    for (const PathPoint& p : sp.points) {
      x0 = std::min(x0, p.x), x1 = std::max(x1, p.x), y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
    }
  // The line from 200 to 1200 device units, the pen's 20 units across it (in sixteenths).
  EXPECT_EQ(x0, 200 * 16);
  EXPECT_EQ(x1, 1200 * 16);
  EXPECT_EQ(y1 - y0, 20 * 16);
  EXPECT_EQ((y0 + y1) / 2, 300 * 16);
  std::filesystem::remove(HandedJournal());
}

INSTANTIATE_TEST_SUITE_P(Ui, RoadEitherUiTest, ::testing::Bool(), velq::test::UiName);

}  // namespace
