// The numbers a PDEV computes its page from, taken from settings that arrive from outside: a scale
// of 0 or below, a custom paper of no, negative or huge size, a resolution outside its map, and a
// paper the model's table does not have.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <vector>

#include "model/setting_ids.h"
#include "pscore/pdev/gdiinfo.h"
#include "pscore/document/layout_page.h"
#include "pscore/pdev/pdev_limits.h"
#include "tests/pscore/fixtures/option_fixture.h"
#include "tests/pscore/fixtures/pdev_fixture.h"

namespace velq::pscore::test {
namespace {

namespace setting = velq::model::setting;

class PdevLimitsTest : public PdevTest {};

TEST_F(PdevLimitsTest, AScaleOutsideTheModelsRangeIsBroughtInsideIt) {
  struct Case {
    SHORT dmScale;
    INT scale;
    LONG horzSize;  // Letter: 206585 micrometres at 100%
  };
  const Case cases[] = {{0, 10, -2065850}, {-50, 10, -2065850}, {9, 10, -2065850},
                        {400, 400, -51646}, {32767, 400, -51646}, {75, 75, -275446}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dmScale);
    std::vector<BYTE> image = DefaultImage();
    AsDevmode(image)->dmPaperSize = 1;
    AsDevmode(image)->dmScale = c.dmScale;
    AsDevmode(image)->dmFields |= DM_SCALE | DM_PAPERSIZE;
    GDIINFO g{};
    PDEV* pdev = Enable(AsDevmode(image), &g);
    ASSERT_NE(pdev, nullptr);
    EXPECT_EQ(pdev->iScale, c.scale);
    EXPECT_EQ(static_cast<LONG>(g.ulHorzSize), c.horzSize);
    EXPECT_EQ(pdev->iScaledResolution, c.scale * 600 / 100);
    EXPECT_EQ(pdev->lScale, (c.scale / 100) << 8);
    Disable(pdev);
  }
}

// The custom paper, stored in the job copy as outside input may leave it (the escapes copy a
// caller's settings in whole), is held to the model's custom limits: 1183-3513 x 1750-5105.
TEST_F(PdevLimitsTest, ACustomPaperIsHeldToTheModelsLimits) {
  struct Case {
    INT width, length;
    INT paperWidth, paperLength;
  };
  const Case cases[] = {
      {0, 0, 1183, 1750},        {-1, -30000, 1183, 1750},        {INT_MAX, INT_MAX, 3513, 5105},
      {INT_MIN, INT_MAX, 1183, 5105}, {2000, 3000, 2000, 3000},
  };
  PDEV* pdev = Enable();
  ASSERT_NE(pdev, nullptr);
  _CDEVMODE* job = JobCopy(pdev);
  job->dm.dmPaperSize = 256;
  job->dm.dmOrientation = DMORIENT_PORTRAIT;
  StoreSetting(job, setting::iOrientation, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.length);
    StoreSetting(job, setting::iPaperWidth, c.width);
    StoreSetting(job, setting::iPaperHeight, c.length);
    ComputePageGeometry(pdev);
    const PAPERGEOMETRY& g = pdev->header.PaperGeometry;
    EXPECT_EQ(g.iPaperWidth, c.paperWidth);
    EXPECT_EQ(g.iPaperLength, c.paperLength);
    EXPECT_EQ(g.iImageableWidth, c.paperWidth - 120);
    EXPECT_EQ(g.iImageableLength, c.paperLength - 120);
    EXPECT_EQ(g.iLeft, 60);
    EXPECT_EQ(g.iTop, 60);
    const GDIINFO caps = BuildGdiInfo(pdev);
    EXPECT_EQ(caps.szlPhysSize.cx, static_cast<LONG>(int64_t{c.paperWidth} * 18432 / 300 * 600 / 18432));
    EXPECT_GT(caps.ulHorzRes, 0u);
    EXPECT_LT(static_cast<LONG>(caps.ulHorzSize), 0);
  }
  // The same through the caller's DEVMODE.
  std::vector<BYTE> image = DefaultImage();
  AsDevmode(image)->dmPaperSize = 256;
  AsDevmode(image)->dmFields |= DM_PAPERSIZE;
  StoreSetting(image.data(), setting::iPaperSize, 13);
  StoreSetting(image.data(), setting::iPaperWidth, 0);
  StoreSetting(image.data(), setting::iPaperHeight, -5);
  PDEV* fromCaller = Enable(AsDevmode(image));
  ASSERT_NE(fromCaller, nullptr);
  EXPECT_EQ(fromCaller->header.PaperGeometry.iPaperWidth, 1183);
  EXPECT_EQ(fromCaller->header.PaperGeometry.iPaperLength, 1750);
}

TEST_F(PdevLimitsTest, APageOfNoSizeIsLaidOutWithoutDividingByIt) {
  PDEV* pdev = Enable();
  ASSERT_NE(pdev, nullptr);
  pdev->fNupByModel = FALSE;
  StoreSetting(JobCopy(pdev), setting::iMultiImage, 2);  // 4-up
  pdev->orientedArea = ImageableArea{};
  const PageLayout l = LayoutPage(pdev);
  EXPECT_TRUE(l.fNup);
  EXPECT_EQ(l.iPageWidth, 0);
  EXPECT_EQ(l.iScaleNum, 0);
}

// A model without a value map for the resolution: the stored value itself, held to the
// resolutions its table names (600 only).
TEST_F(PdevLimitsTest, AResolutionOutsideItsMapIsHeldToTheModelsResolutions) {
  SyntheticModel& m = Synthetic<31>();
  static const UIVALUEMAP kNoMaps[] = {{UIVALUEMAP_END, nullptr, 0}};
  m.psl2.lpMapUItoValues = kNoMaps;
  UseModel(&m.md);
  PDEV* pdev = Enable();
  ASSERT_NE(pdev, nullptr);
  for (INT stored : {0, -600, 1, 300, 601, 1 << 30}) {
    StoreSetting(JobCopy(pdev), setting::iResolution, stored);
    EXPECT_EQ(DeviceResolution(pdev), 600) << stored;
  }
  // With the family's map a stored value outside the map is its first entry; inside, the entry.
  UseModel(velq::test::McbSpec{});
  PDEV* mapped = Enable();
  ASSERT_NE(mapped, nullptr);
  StoreSetting(JobCopy(mapped), setting::iResolution, 7);
  EXPECT_EQ(DeviceResolution(mapped), 600);
  StoreSetting(JobCopy(mapped), setting::iResolution, 1);
  EXPECT_EQ(DeviceResolution(mapped), 300);
  StoreSetting(JobCopy(mapped), setting::iOutputDestination, 1);
  EXPECT_EQ(DeviceResolution(mapped), 72) << "EPS output";
}

// A paper the table does not have: the model's answer, else the table's first paper.
PAPERGEOMETRY gAnswer{};
INT_PTR AnswerGeometry(_MCB*, void*, void*, INT code, void* data, void*) {
  if (code != MODEL_QUERY_PAPER_GEOMETRY || gAnswer.iPaperWidth == 0) return 0;
  auto* query = static_cast<PAPERGEOMETRYQUERY*>(data);
  EXPECT_NE(query->lpDevmode, nullptr);
  query->Geometry = gAnswer;
  return 1;
}

TEST_F(PdevLimitsTest, APaperOutsideTheTableAsksTheModel) {
  mcb->pfnModelGenericCallBack = AnswerGeometry;
  PDEV* pdev = Enable();
  ASSERT_NE(pdev, nullptr);
  JobCopy(pdev)->dm.dmPaperSize = 999;
  StoreSetting(JobCopy(pdev), setting::iOrientation, 0);
  gAnswer = PAPERGEOMETRY{1200, 1800, 1100, 1700, 50, 50};
  ComputePageGeometry(pdev);
  EXPECT_EQ(std::memcmp(&pdev->header.PaperGeometry, &gAnswer, sizeof gAnswer), 0);
  EXPECT_EQ(pdev->imageableArea.lPaperWidth, 1200 * 18432 / 300);
  gAnswer = PAPERGEOMETRY{};
  ComputePageGeometry(pdev);
  EXPECT_EQ(pdev->header.PaperGeometry.iPaperWidth, 2550) << "the first paper: Letter";
  EXPECT_EQ(pdev->header.PaperGeometry.iImageableLength, 3190);
}

}  // namespace
}  // namespace velq::pscore::test
