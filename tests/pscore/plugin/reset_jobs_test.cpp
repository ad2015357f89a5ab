// Resets of the PDEV during a document through the family-A core, as ResetDC makes them: the
// document goes on in the new PDEV as one job (one header, page numbers going on, one plug-in
// job with a continuous record stream), a change of duplex or paper starts a new sheet side or
// sheet, a reset before StartDoc hands nothing over, and a change of job mode is refused.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/base/devmode.h"
#include "platform/base/errors.h"
#include "pscore/pdev/pdev.h"
#include "tests/pscore/plugin/spl_fixture.h"

namespace velq::pscore::test {
namespace {

const std::u16string kPlugIn = u"VelqSplTest.DLL";

void Landscape(_CDEVMODE* dm) {
  dm->dm.dmOrientation = DMORIENT_LANDSCAPE;
  dm->dm.dmFields |= DM_ORIENTATION;
}
void Duplex(_CDEVMODE* dm) {
  dm->dm.dmDuplex = DMDUP_VERTICAL;
  dm->dm.dmFields |= DM_DUPLEX;
}
void Simplex(_CDEVMODE* dm) {
  dm->dm.dmDuplex = DMDUP_SIMPLEX;
  dm->dm.dmFields |= DM_DUPLEX;
}

size_t Count(const std::string& s, const std::string& what) {
  size_t n = 0;
  for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + 1)) ++n;
  return n;
}

TEST_F(SplJobTest, AResetInsideAFramedJobKeepsOnePlugInJobAndOneRecordStream) {
  SetPlugInName(kPlugIn);
  ResetJobSpec spec;
  spec.modelData = PlugInModel(kPlugIn, true);
  spec.pages = 3;
  spec.settings = Duplex;
  spec.resets = {{1, Landscape}, {2, Simplex}};
  const ResetJobResult job = RunWithResets(spec);
  ASSERT_EQ(job.resets, (std::vector<BOOL>{TRUE, TRUE}));
  EXPECT_TRUE(job.endDoc);
  EXPECT_TRUE(job.stream.empty()) << "the spooler got bytes of a plug-in's job";
  const std::string job7 = std::to_string(kPlugInJob);
  EXPECT_EQ(CallNames(), (std::vector<std::string>{
                             "StartDoc " + std::to_string(reinterpret_cast<uintptr_t>(printer->handle())) + " 7",
                             "StartPage " + job7, "EndPage " + job7, "StartPage " + job7, "EndPage " + job7,
                             "StartPage " + job7, "EndPage " + job7, "EndDoc " + job7, "Close " + job7}));
  std::vector<FramedRecord> records;
  ASSERT_TRUE(ParseRecords(PlugInBytes(), &records));
  const std::string postscript = PostScriptOf(records);
  EXPECT_EQ(Count(postscript, "%!PS-Adobe"), 1u);
  EXPECT_TRUE(HasLinesInOrder(postscript, {"%%Page:1 1", "%%Page:2 2", "%%Page:3 3", "%%EOF"}));
  ExpectRenders(postscript, 3, kLetterAt36, "Test Job", false);
}

TEST_F(SplJobTest, AResetBeforeStartDocHandsNothingOver) {
  SetPlugInName(kPlugIn);
  ResetJobSpec spec;
  spec.modelData = PlugInModel(kPlugIn, true);
  spec.pages = 2;
  PageReset before;
  before.beforeStartDoc = true;
  before.afterReset = [](PDEVHEADER* h) {
    const PDEV* pdev = PdevOf(h);
    EXPECT_EQ(pdev->out.dwJobFlags & (kJobContinued | kJobStartDocCalled), 0u);
    EXPECT_TRUE(pdev->out.plugIn.fProbe) << "the new PDEV looks for its plug-in itself";
    EXPECT_EQ(pdev->header.iPageCount, 0);
  };
  spec.resets = {before};
  const ResetJobResult job = RunWithResets(spec);
  ASSERT_EQ(job.resets, (std::vector<BOOL>{TRUE}));
  const std::string job7 = std::to_string(kPlugInJob);
  EXPECT_EQ(CallNames().size(), 7u);
  std::vector<FramedRecord> records;
  ASSERT_TRUE(ParseRecords(PlugInBytes(), &records));
  const std::string postscript = PostScriptOf(records);
  EXPECT_TRUE(HasLinesInOrder(postscript, {"%%Page:1 1", "%%Page:2 2", "%%EOF"}));
  ExpectRenders(postscript, 2, kLetterAt36, "Test Job");
}

TEST_F(SplJobTest, AResetThatChangesTheJobModeIsRefusedAndTheJobGoesOn) {
  ResetJobSpec spec;
  spec.pages = 2;
  PageReset change{1, Landscape};
  change.newJobFinishType = 1;
  spec.resets = {change};
  const ResetJobResult job = RunWithResets(spec);
  ASSERT_EQ(job.resets, (std::vector<BOOL>{FALSE}));
  EXPECT_EQ(job.resetErrors[0], static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_TRUE(job.endDoc);
  EXPECT_TRUE(HasLinesInOrder(job.stream, {"%%Page:1 1", "%%Page:2 2", "%%EOF"}));
  ExpectRenders(job.stream, 2, kLetterAt36, "Test Job");
}

// What the next page starts after a reset: a new sheet side when duplex changes from a duplex
// mode, a new sheet when the paper or its source changes, else nothing new.
TEST_F(SplJobTest, ADuplexOrPaperChangeStartsANewSheetSideOrSheet) {
  const struct {
    const char* name;
    Edit before, change;
    DWORD flags;
  } cases[] = {
      {"duplex turned off", Duplex, Simplex, kPageNewSheet | kPageNewSide},
      {"duplex turned on", Simplex, Duplex, 0},
      {"landscape only", Duplex, Landscape, 0},
      {"another paper", nullptr,
       [](_CDEVMODE* dm) {
         dm->dm.dmPaperSize = 9;
         dm->dm.dmFields |= DM_PAPERSIZE;
       },
       kPageNewSheet},
      {"another tray", nullptr,
       [](_CDEVMODE* dm) {
         dm->dm.dmDefaultSource = 1;
         dm->dm.dmFields |= DM_DEFAULTSOURCE;
       },
       kPageNewSheet},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ResetJobSpec spec;
    spec.pages = 2;
    spec.settings = c.before;
    PageReset r{1, c.change};
    DWORD seen = 0xFFFFFFFF;
    INT pageCount = -1;
    r.afterReset = [&](PDEVHEADER* h) {
      seen = PdevOf(h)->out.dwPageFlags & (kPageNewSheet | kPageNewSide);
      pageCount = h->iPageCount;
    };
    spec.resets = {r};
    const ResetJobResult job = RunWithResets(spec);
    ASSERT_EQ(job.resets, (std::vector<BOOL>{TRUE}));
    EXPECT_EQ(seen, c.flags);
    EXPECT_EQ(pageCount, 1) << "the page count goes on in the new PDEV";
    EXPECT_EQ(Count(job.stream, "%!PS-Adobe"), 1u);
    EXPECT_TRUE(HasLinesInOrder(job.stream, {"%%Page:1 1", "%%Page:2 2", "%%EOF"}));
  }
}

// Leaving duplex after a front side gives that side its blank back, so that the next page starts
// a new sheet; after a whole sheet (front and back) nothing is added.
TEST_F(SplJobTest, LeavingDuplexAfterAFrontSideAddsItsBlankBackOnly) {
  const struct {
    int duplexPages, pages, rendered;
  } cases[] = {{1, 2, 3}, {2, 3, 3}, {3, 4, 5}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.duplexPages) + " duplex pages");
    ResetJobSpec spec;
    spec.pages = c.pages;
    spec.settings = Duplex;
    spec.resets = {{c.duplexPages, Simplex}};
    const ResetJobResult job = RunWithResets(spec);
    ASSERT_EQ(job.resets, (std::vector<BOOL>{TRUE}));
    const velq::test::RenderResult r = velq::test::RenderPostScript(job.stream, 36, false, GsArgs());
    EXPECT_TRUE(r.run.ok()) << r.run.Transcript();
    ASSERT_EQ(static_cast<int>(r.pages.size()), c.rendered);
    // Every drawn page has its mark; the blank back has none.
    int marked = 0;
    for (const velq::test::Raster& page : r.pages) marked += page.CountDark(46, 46, 75, 75) > 29 * 29 * 9 / 10 ? 1 : 0;
    EXPECT_EQ(marked, c.pages);
  }
}

}  // namespace
}  // namespace velq::pscore::test
