// Page control on PDEVs of the test program's core (the core's resources and the language
// library as data modules), in states the family-A data do not reach by themselves: the job start
// at StartDoc, a font-download job, and the core's own N-up with a sheet left half filled.
#include <gtest/gtest.h>

#include <string>

#include "platform/kernel/module.h"
#include "pscore/document/document_control.h"
#include "tests/pscore/fixtures/pdev_fixture.h"
#include "tests/support/dsc_checker.h"
#include "tests/support/ghostscript.h"

namespace velq::pscore::test {
namespace {

// Each byte of the path becomes one UTF-16 unit, which is right for ASCII paths only. The module
// is loaded as data, for its resources, and none of its code runs.
HMODULE DataModule(const std::string& path) {
  const std::u16string wide(path.begin(), path.end());
  return LoadLibraryExW(wide.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
}

// A filled square of 600 units a side with its corner at 600,600. Apart from setgray the operators
// are short names that PostScript itself lacks, so the mark works only after the job has defined
// them.
const char kMark[] = "gs 0 setgray 600 600 M 600 0 rlt 0 600 rlt -600 0 rlt cp f gr\n";

class PageControlTest : public PdevTest {
 protected:
  void SetUp() override {
    PdevTest::SetUp();
    core = DataModule(std::string(VELQ_TEST_MODULE_DIR) + "/VelqCorePs.DLL");
    lang = DataModule(std::string(VELQ_DRIVER_DIR_A) + "/Velq2t1.DLL");
    ASSERT_NE(core, nullptr);
    ASSERT_NE(lang, nullptr);
    GetFuncTable(core);
    velq::test::McbSpec spec;
    spec.langRes = lang;
    UseModel(spec);
    so.dhpdev = nullptr;
  }
  // The steps undo SetUp in reverse: the base class finishes first, then the core's handle is
  // withdrawn with a null call, and only then are the libraries freed.
  void TearDown() override {
    PdevTest::TearDown();
    GetFuncTable(nullptr);
    FreeLibrary(lang);
    FreeLibrary(core);
  }
  // The tests share one surface, and each call points it at the PDEV given, so a returned pointer
  // serves one PDEV at a time.
  SURFOBJ* Surface(PDEV* pdev) {
    so.dhpdev = reinterpret_cast<DHPDEV>(pdev);
    return &so;
  }
  // Pages with the mark on each.
  void Pages(PDEV* pdev, int n) {
    for (int i = 0; i < n; ++i) {
      EXPECT_TRUE(pdlStartPage(Surface(pdev)));
      WriteBytes(pdev->out, kMark, sizeof kMark - 1, kModePostScript);
      EXPECT_TRUE(pdlSendPage(Surface(pdev)));
    }
  }

  // The handles start as null because gtest calls TearDown even when an assertion stopped SetUp
  // before they were loaded.
  HMODULE core = nullptr;
  HMODULE lang = nullptr;
  SURFOBJ so{};
};

TEST_F(PageControlTest, AModelThatAsksForItGetsTheJobStartAtStartDoc) {
  PDEV* pdev = Enable();
  ASSERT_NE(pdev, nullptr);
  // The flag is set on the PDEV after Enable and before StartDoc, the call whose output it
  // changes.
  pdev->fStartJobAtStartDoc = TRUE;
  ASSERT_TRUE(pdlStartDoc(Surface(pdev), const_cast<LPWSTR>(u"Early"), 1));
  // Taken before any page begins, so whatever it holds was written by StartDoc itself.
  const std::string atStartDoc = Output(pdev);
  EXPECT_EQ(atStartDoc.compare(0, 9, "\x1B%-12345X"), 0);
  EXPECT_NE(atStartDoc.find("%%BeginSetup\n"), std::string::npos);
  EXPECT_EQ(atStartDoc.find("%%Page:"), std::string::npos);
  Pages(pdev, 2);
  EXPECT_TRUE(pdlEndDoc(Surface(pdev), 0));
  const std::string job = Output(pdev);
  // The finished job must begin with the very bytes seen at StartDoc: the later calls may only add
  // to them.
  EXPECT_EQ(job.compare(0, atStartDoc.size(), atStartDoc), 0);
  const velq::test::JobParts parts = velq::test::SplitJob(job);
  EXPECT_TRUE(parts.problems.empty());
  // The search starts at byte 20 to pass over the job start near the front, behind the 9-byte
  // escape sequence; a later hit would be a second one.
  EXPECT_EQ(job.find("@PJL JOB", 20), std::string::npos) << "one job start";
  const velq::test::DscReport dsc = velq::test::CheckDsc(parts.postscript);
  EXPECT_TRUE(dsc.ok()) << dsc.Describe();
  EXPECT_EQ(dsc.pages, 2);
}

TEST_F(PageControlTest, AFontDownloadJobWritesNoPageListsAndNoShowpage) {
  std::vector<BYTE> image = DefaultImage();
  StoreSetting(image.data(), velq::model::setting::fDownloadingFont, 1);
  PDEV* pdev = Enable(AsDevmode(image));
  ASSERT_NE(pdev, nullptr);
  ASSERT_TRUE(pdlStartDoc(Surface(pdev), const_cast<LPWSTR>(u"Fonts"), 1));
  for (int i = 0; i < 2; ++i) {
    EXPECT_TRUE(pdlStartPage(Surface(pdev)));
    EXPECT_TRUE(pdlSendPage(Surface(pdev)));
  }
  EXPECT_TRUE(pdlEndDoc(Surface(pdev), 0));
  const std::string job = Output(pdev);
  const velq::test::JobParts parts = velq::test::SplitJob(job);
  ASSERT_TRUE(parts.hasJobHeader);
  // gtest evaluates the message only when the check fails, so front() is not called on an empty
  // list.
  EXPECT_TRUE(parts.problems.empty()) << parts.problems.front();
  EXPECT_EQ(parts.postscript, "") << "no document after the job header";
  EXPECT_EQ(parts.after, "\x1B%-12345X@PJL EOJ\n\x1B%-12345X") << "but the end of the PJL job";
  EXPECT_EQ(job.find("showpage"), std::string::npos);
}

// Two logical pages per sheet (the core's own N-up) and three pages: the second sheet holds one
// page, and the document end forces it out.
TEST_F(PageControlTest, DocumentEndForcesOutAHalfFilledSheet) {
  std::vector<BYTE> image = DefaultImage();
  StoreSetting(image.data(), velq::model::setting::iMultiImage, 1);  // 2-up
  PDEV* pdev = Enable(AsDevmode(image));
  ASSERT_NE(pdev, nullptr);
  // Set before StartDoc, so that the core and not the model places the two pages on each sheet.
  pdev->fNupByModel = FALSE;
  ASSERT_TRUE(pdlStartDoc(Surface(pdev), const_cast<LPWSTR>(u"Two up"), 1));
  Pages(pdev, 3);
  // Three pages at two per sheet make two sheets. The count is 2 before EndDoc, so a sheet counts
  // from its first page and not when it is full.
  EXPECT_EQ(pdev->header.iPageCount, 2) << "physical pages";
  EXPECT_TRUE(pdlEndDoc(Surface(pdev), 0));
  const std::string job = Output(pdev);
  const velq::test::JobParts parts = velq::test::SplitJob(job);
  const velq::test::DscReport dsc = velq::test::CheckDsc(parts.postscript);
  EXPECT_TRUE(dsc.ok()) << dsc.Describe();
  // The DSC comments number logical pages, three of them, while page setups go by the sheet.
  EXPECT_EQ(dsc.pages, 3);
  EXPECT_EQ(dsc.pageSetups, 2) << "one page setup per sheet";
  // Page 1 leaves its sheet open, page 2 completes it, page 3 is ended by the document end.
  const size_t p1 = parts.postscript.find("%%Page:1 1"), p2 = parts.postscript.find("%%Page:2 2");
  const size_t p3 = parts.postscript.find("%%Page:3 3"), trailer = parts.postscript.find("%%Trailer");
  // A page comment that is not found gives npos, the largest value, which breaks this chain. The
  // cuts below depend on the order holding.
  ASSERT_TRUE(p1 < p2 && p2 < p3 && p3 < trailer);
  EXPECT_NE(parts.postscript.substr(p1, p2 - p1).find("/fNUpDone 0 def"), std::string::npos);
  EXPECT_NE(parts.postscript.substr(p2, p3 - p2).find("/fNUpDone 1 def"), std::string::npos);
  const std::string last = parts.postscript.substr(p3, trailer - p3);
  // The end of page 3 leaves the sheet open with 0; the document end then sets 1 and prints the
  // sheet. Both therefore stand between the last page comment and the trailer.
  EXPECT_NE(last.find("/fNUpDone 0 def\r\nrsej\n"), std::string::npos);
  EXPECT_NE(last.find("/fNUpDone 1 def\r\nshowpage\n"), std::string::npos);
  velq::test::GsOptions options;
  options.args = {"-dFIXEDRESOLUTION"};
  const velq::test::RenderResult r = velq::test::RenderPostScript(job, 36, false, options);
  EXPECT_TRUE(r.run.ok()) << r.run.Transcript();
  ASSERT_EQ(r.pages.size(), 2u);
  for (const auto& page : r.pages) EXPECT_GT(page.CountDark(), 100);
}

}  // namespace
}  // namespace velq::pscore::test
