// The placement of logical pages on their sheet: the N-up cells, the scale into them, the
// separator lines, rotation, mirroring and EPS printing; and four pages of a 4-up sheet rendered
// by Ghostscript with the core's own procset, each landing in its quadrant.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/setting_ids.h"
#include "platform/engine/engine.h"
#include "pscore/document/layout_page.h"
#include "tests/pscore/fixtures/action_fixture.h"
#include "tests/support/ghostscript.h"

namespace velq::pscore::test {
namespace {

namespace setting = velq::model::setting;

// The model does not lay N-up out itself: it answers 0 to the N-up question.
BOOL NoModelNup(_MCB*, void*, _CDEVMODE*, void*, INT code, void* data) {
  if (code == 4) static_cast<DWORD*>(data)[1] = 0;
  return TRUE;
}

class LayoutTest : public ActionTest {
 protected:
  // A Letter job at 600 dpi with iMultiImage stored as `nupIndex` (1, 2, 4, 6, 8, 9, 16-up).
  PDEV* Job(INT nupIndex, SHORT orientation, Choices more = {}) {
    mcb->pfnModelJobFinishCallBack = NoModelNup;
    std::vector<BYTE> image = DefaultImage();
    auto* dm = AsDevmode(image);
    dm->dmPaperSize = 1;
    dm->dmOrientation = orientation;
    dm->dmFields |= DM_PAPERSIZE | DM_ORIENTATION;
    StoreSetting(image.data(), setting::iMultiImage, nupIndex);
    for (const auto& [id, value] : more) StoreSetting(image.data(), id, value);
    PDEV* pdev = Enable(dm);
    EXPECT_NE(pdev, nullptr);
    if (pdev != nullptr) {
      EXPECT_FALSE(pdev->fNupByModel);
    }
    return pdev;
  }
  PageLayout At(PDEV* pdev, INT slot, std::string* text = nullptr) {
    pdev->counters.iNupSlot = slot;
    const size_t before = Output(pdev).size();
    PageLayout l = LayoutPage(pdev);
    if (text != nullptr) *text = Written(pdev, before);
    return l;
  }
};

TEST_F(LayoutTest, FourUpOnAPortraitSheetFillsRowsFromTheTop) {
  PDEV* pdev = Job(2, DMORIENT_PORTRAIT);
  ASSERT_NE(pdev, nullptr);
  struct Cell {
    INT column, row, x, y;
  };
  const Cell cells[] = {{0, 1, 13, 395}, {1, 1, 305, 395}, {0, 0, 13, 13}, {1, 0, 305, 13}};
  for (INT slot = 0; slot < 4; ++slot) {
    SCOPED_TRACE(slot);
    const PageLayout l = At(pdev, slot);
    EXPECT_TRUE(l.fNup);
    EXPECT_EQ(l.iColumns, 2);
    EXPECT_EQ(l.iRows, 2);
    EXPECT_EQ(l.iColumn, cells[slot].column);
    EXPECT_EQ(l.iRow, cells[slot].row);
    EXPECT_EQ(l.iCellX, cells[slot].x);
    EXPECT_EQ(l.iCellY, cells[slot].y);
    EXPECT_EQ(l.iCellWidth, 292);
    EXPECT_EQ(l.iCellHeight, 382);
    // 585 x 765 shrinks by 382/765 (the tighter direction) to 292 x 382.
    EXPECT_EQ(l.iScaleNum, 382);
    EXPECT_EQ(l.iScaleDen, 765);
    EXPECT_EQ(l.iPageWidth, 292);
    EXPECT_EQ(l.iPageLength, 382);
    EXPECT_EQ(l.iFlip, 0);
    EXPECT_EQ(l.iRotation, 0);
  }
  std::string text;
  At(pdev, 5, &text);  // slot 5 of a 4-up sheet is slot 1
  EXPECT_EQ(text,
            "292 382 292 382 B clip n\n"
            "5 100 0 0 0 305 395 292 382 292 382 set_sm\n"
            "/nup_scale 382 765 div def\nnup_scale dup scale\n"
            "72 600 div dup scale snpx\n");
}

TEST_F(LayoutTest, TwoUpTurnsThePagesIntoLandscapeCells) {
  PDEV* pdev = Job(1, DMORIENT_PORTRAIT);
  ASSERT_NE(pdev, nullptr);
  for (INT slot = 0; slot < 2; ++slot) {
    SCOPED_TRACE(slot);
    const PageLayout l = At(pdev, slot);
    EXPECT_EQ(l.iColumns, 1);
    EXPECT_EQ(l.iRows, 2);
    EXPECT_EQ(l.iColumn, 0);
    EXPECT_EQ(l.iRow, slot);  // cells wider than high on an upright sheet run upward
    EXPECT_EQ(l.iCellWidth, 585);
    EXPECT_EQ(l.iCellHeight, 382);
    EXPECT_EQ(l.iFlip, 1);
    EXPECT_EQ(l.iScaleNum, 382);
    EXPECT_EQ(l.iScaleDen, 585);
    EXPECT_EQ(l.iPageWidth, 500);  // 765 x 585 exchanged, then scaled
    EXPECT_EQ(l.iPageLength, 382);
  }
}

TEST_F(LayoutTest, ALandscapeJobFillsColumnsAndTurnsByItsRotation) {
  PDEV* pdev = Job(2, DMORIENT_LANDSCAPE);
  ASSERT_NE(pdev, nullptr);
  StoreSetting(JobCopy(pdev), setting::wRotation, 1);  // 90 degrees
  pdev->counters.iSheetOrientation = 1;
  struct Cell {
    INT column, row;
  };
  const Cell cells[] = {{0, 0}, {0, 1}, {1, 0}, {1, 1}};
  for (INT slot = 0; slot < 4; ++slot) {
    const PageLayout l = At(pdev, slot);
    EXPECT_EQ(l.iColumn, cells[slot].column) << slot;
    EXPECT_EQ(l.iRow, cells[slot].row) << slot;
    EXPECT_EQ(l.iFlip, 1);
    EXPECT_EQ(l.iRotation, 270) << "90 is written as 270";
  }
  // On a sheet whose first page was upright the landscape pages turn by half a circle more.
  pdev->counters.iSheetOrientation = 0;
  EXPECT_EQ(At(pdev, 0).iRotation, 90);
}

TEST_F(LayoutTest, SeparatorLinesAreDrawnWithTheSheetsFirstPage) {
  PDEV* pdev = Job(2, DMORIENT_PORTRAIT, {{setting::fMultiSeparatorLines, 1}});
  ASSERT_NE(pdev, nullptr);
  std::string text;
  At(pdev, 0, &text);
  EXPECT_EQ(text.substr(0, text.find("B clip")),
            "gs 0.0 setgray 0.1 sl n\n"
            "13 13 M 0 765 rlt\n305 13 M 0 765 rlt\n597 13 M 0 765 rlt\n"
            "13 13 M 585 0 rlt\n13 395 M 585 0 rlt\n13 777 M 585 0 rlt\n"
            "cp\n s gr\n292 382 0 382 ");
  At(pdev, 1, &text);
  EXPECT_EQ(text.find("setgray"), std::string::npos);
}

TEST_F(LayoutTest, WithoutNupThePageIsTheImageableAreaOrTheWholePaperForEps) {
  struct Case {
    const char* name;
    INT nupIndex;
    bool modelLaysOut;
    Choices settings;
    DWORD jobFlags;
    std::string expected;
  };
  const Case cases[] = {
      {"one up", 0, false, {}, 0, "5 100 0 0 0 13.199 13.199 585.598 765.598 585.598 765.598 set_sm\n72 600 div dup scale snpx\n"},
      {"the model lays 4-up out", 2, true, {}, 0,
       "5 100 0 0 0 13.199 13.199 585.598 765.598 585.598 765.598 set_sm\n72 600 div dup scale snpx\n"},
      {"4-up in an overlay", 2, false, {{setting::iMacroMode, 1}}, 0,
       "5 100 0 0 0 13.199 13.199 585.598 765.598 585.598 765.598 set_sm\n72 600 div dup scale snpx\n"},
      {"EPS output", 2, false, {{setting::iOutputDestination, 1}}, 0,
       "5 100 0 0 0 0 0 612 792 612 792 set_sm\n72 72 div dup scale snpx\n"},
      {"EPS printing", 2, false, {}, kJobEpsPrinting,
       "0 792 translate 1 -1 scale\n5 100 0 0 0 0 0 612 792 612 792 set_sm\n72 72 div dup scale snpx\n"},
      {"EPS printing, mirrored", 0, false, {{setting::fMirror, 1}, {setting::iScale, 50}, {setting::iScalePosition, 1}},
       kJobEpsPrinting,
       "0 792 translate 1 -1 scale\n1 50 0 1 0 0 0 612 792 612 792 set_sm\n72 72 div dup scale snpx\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PDEV* pdev = Job(c.nupIndex, DMORIENT_PORTRAIT, c.settings);
    ASSERT_NE(pdev, nullptr);
    pdev->fNupByModel = c.modelLaysOut ? TRUE : FALSE;
    pdev->out.dwJobFlags |= c.jobFlags;
    std::string text;
    const PageLayout l = At(pdev, 0, &text);
    EXPECT_FALSE(l.fNup);
    EXPECT_EQ(text, c.expected);
    Disable(pdev);
  }
  // A landscape page while EPS printing mirrors instead of flipping the paper; the model's rules
  // turn a mirrored landscape page by 180 degrees.
  PDEV* landscape = Job(0, DMORIENT_LANDSCAPE, {{setting::fMirror, 1}});
  ASSERT_NE(landscape, nullptr);
  landscape->out.dwJobFlags |= kJobEpsPrinting;
  std::string text;
  const PageLayout l = At(landscape, 0, &text);
  EXPECT_EQ(l.iMirror, 0);
  EXPECT_EQ(text, "5 100 180 0 1 0 0 612 792 612 792 set_sm\n72 72 div dup scale snpx\n");
}

// ---- Ghostscript ----------------------------------------------------------------------------

class LayoutGhostscript : public LayoutTest {
 protected:
  void SetUp() override {
    if (!velq::test::GhostscriptAvailable()) GTEST_SKIP() << "gs is not installed";
    LayoutTest::SetUp();
    // The core module itself, for its procset.
    core = EngLoadModule(const_cast<LPWSTR>(u"" VELQ_DRIVER_DIR_A "/Velq2t5.DLL"));
    ASSERT_NE(core, nullptr);
    GetFuncTable(static_cast<HMODULE>(core));
  }
  void TearDown() override {
    if (core == nullptr) return;
    LayoutTest::TearDown();
    GetFuncTable(nullptr);
    EngFreeModule(core);
  }

  // One sheet per slot: the page setup of that slot, then a box around the middle of the page.
  std::string FourSheets(PDEV* pdev) {
    DWORD length = 0;
    const CHAR* procset = FindPSResource(pdev, 1, &length);
    EXPECT_NE(procset, nullptr);
    std::string job = "%!PS\n<< /PageSize [612 792] >> setpagedevice\n";
    job.append(procset, length);
    job += "end\nQVZ_PS_97 begin\n";
    const LONG w = PointsToDevice(pdev->imageableArea.lImageableWidth, 600);
    const LONG h = PointsToDevice(pdev->imageableArea.lImageableLength, 600);
    const size_t from = Output(pdev).size();
    const ACTIONTEXT setup = Numbered(8);
    for (INT slot = 0; slot < 4; ++slot) {
      pdev->counters.iNupSlot = slot;
      RunBuiltInSnippet(pdev, &setup);
      WritePrintf(pdev->out, "0 g %d %d %d %d rectfill\n", w * 3 / 10, h * 3 / 10, w * 4 / 10, h * 4 / 10);
      WriteString(pdev->out, "/fNUpDone 1 def rsej\n", kModePostScript);
    }
    job += Written(pdev, from);
    job += "end\n";
    return job;
  }

  // Which quadrants of a 36 dpi Letter sheet hold dark pixels: top left, top right, bottom left,
  // bottom right.
  static std::vector<bool> Quadrants(const velq::test::Raster& r) {
    const int mx = r.width / 2, my = r.height / 2;
    return {r.CountDark(0, 0, mx, my) > 0, r.CountDark(mx, 0, r.width, my) > 0,
            r.CountDark(0, my, mx, r.height) > 0, r.CountDark(mx, my, r.width, r.height) > 0};
  }

  HANDLE core = nullptr;
};

TEST_F(LayoutGhostscript, FourPagesLandInFourQuadrants) {
  struct Case {
    const char* name;
    SHORT orientation;
    std::vector<std::vector<bool>> sheets;  // quadrants per sheet
  };
  const Case cases[] = {
      {"portrait pages", DMORIENT_PORTRAIT,
       {{true, false, false, false}, {false, true, false, false}, {false, false, true, false},
        {false, false, false, true}}},
      {"landscape pages", DMORIENT_LANDSCAPE,
       {{false, false, true, false}, {true, false, false, false}, {false, false, false, true},
        {false, true, false, false}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PDEV* pdev = Job(2, c.orientation);
    ASSERT_NE(pdev, nullptr);
    const std::string job = FourSheets(pdev);
    const auto result = velq::test::RenderPostScript(job, 36);
    ASSERT_TRUE(result.run.ok()) << result.run.Transcript();
    ASSERT_EQ(result.pages.size(), 4u) << result.run.Transcript();
    for (size_t i = 0; i < 4; ++i) {
      EXPECT_EQ(Quadrants(result.pages[i]), c.sheets[i]) << "sheet " << i;
      // The box is 40% of its page each way, the page about 292 x 382 points: 58 x 76 pixels.
      const long dark = result.pages[i].CountDark();
      EXPECT_GT(dark, 3500);
      EXPECT_LT(dark, 5500);
    }
    Disable(pdev);
    printer->StartJob();
  }
}

}  // namespace
}  // namespace velq::pscore::test
