// Plain jobs on the road's printer (with either printer interface DLL): with job finishing off,
// the job-finishing core leaves the PostScript alone. The same job printed with the core's file in the driver folder and without it
// gives the same PJL and DSC lines and the same pixels.
#include "tests/road/road_fixture.h"
#include "tests/support/dsc_checker.h"
#include "tests/support/ghostscript.h"

namespace {

using velq::test::RoadDc;

using RoadPlainTest = velq::test::WithEitherUi<velq::test::RoadTest>;

constexpr char16_t kWithoutCore[] = u"Without Finishing";

TEST_P(RoadPlainTest, APlainJobIsTheSameWithoutTheFinishingCore) {
  ASSERT_NO_FATAL_FAILURE(InstallCopy(kWithoutCore, *scratch_ / "driver-nojf", "Velq2tJ.DLL"));
  {  // the second printer's graphics DLL really runs without the core: nothing records there
    RoadDc dc{CreateDC(Devmode({{"iMultiImage", "1"}}), kWithoutCore)};
    ASSERT_NE(dc.hdc, nullptr);
    ASSERT_GT(StartDoc(dc.hdc), 0) << GetLastError();
    EXPECT_EQ(NamedJournal(), "");
    EXPECT_EQ(Has("ev STARTDOC recording=0"), !RealUi());
    AbortDoc(dc.hdc);
    unlink(tracePath_.c_str());
  }
  std::string jobs[2];
  const char16_t* printers[2] = {velq::test::kRoadModel, kWithoutCore};
  for (int i = 0; i < 2; ++i) {
    RoadDc dc{CreateDC(Devmode({}), printers[i])};
    ASSERT_NE(dc.hdc, nullptr);
    const std::string path = *scratch_ / ("plain" + std::to_string(i) + ".prn");
    const std::u16string out = velq::plat::FromUtf8(path);
    DOCINFOW di{};
    di.cbSize = sizeof di;
    di.lpszDocName = u"Plain";
    di.lpszOutput = out.c_str();
    ASSERT_GT(StartDocW(dc.hdc, &di), 0) << GetLastError();
    for (int page = 0; page < 2; ++page) {
      ASSERT_GT(StartPage(dc.hdc), 0);
      EXPECT_TRUE(Rectangle(dc.hdc, 100 + 200 * page, 100, 900, 700));
      EXPECT_TRUE(MoveToEx(dc.hdc, 50, 1200, nullptr));
      EXPECT_TRUE(LineTo(dc.hdc, 1500, 1300));
      ASSERT_GT(EndPage(dc.hdc), 0);
    }
    ASSERT_GT(EndDoc(dc.hdc), 0) << GetLastError();
    jobs[i] = velq::test::ReadFileBytes(path);
    ASSERT_FALSE(jobs[i].empty());
  }
  EXPECT_FALSE(Has("ev JOURNAL"));
  const velq::test::JobParts a = velq::test::SplitJob(jobs[0]), b = velq::test::SplitJob(jobs[1]);
  EXPECT_TRUE(a.hasJobHeader);
  EXPECT_EQ(a.pjlLines, b.pjlLines);
  const velq::test::DscReport da = velq::test::CheckDsc(a.postscript), db = velq::test::CheckDsc(b.postscript);
  EXPECT_TRUE(da.ok()) << da.Describe();
  auto comments = [](const velq::test::DscReport& r) {
    std::vector<std::string> out;
    for (const std::string& c : r.comments)
      if (c.rfind("%%CreationDate", 0) != 0) out.push_back(c);
    return out;
  };
  EXPECT_EQ(comments(da), comments(db));
  EXPECT_EQ(da.pages, 2);
  if (!velq::test::GhostscriptAvailable()) GTEST_SKIP() << "no Ghostscript";
  const velq::test::RenderResult ra = velq::test::RenderPostScript(a.postscript);
  const velq::test::RenderResult rb = velq::test::RenderPostScript(b.postscript);
  ASSERT_EQ(ra.pages.size(), 2u);
  ASSERT_EQ(rb.pages.size(), 2u);
  for (size_t p = 0; p < 2; ++p) {
    EXPECT_GT(ra.pages[p].CountDark(), 0) << "page " << p << " drawn";
    EXPECT_TRUE(ra.pages[p] == rb.pages[p]) << "page " << p;
  }
}

INSTANTIATE_TEST_SUITE_P(Ui, RoadPlainTest, ::testing::Bool(), velq::test::UiName);

}  // namespace
