// GDIINFO and DEVINFO of new PDEVs over papers, orientations, custom paper, edge to edge, EPS
// output and scaling. The expected numbers are worked out from the paper table (1/300 inch) by
// the two truncating conversions: units to 24.8 points, then points to pixels or micrometres.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "model/colorrecords.h"
#include "model/printerdata.h"
#include "model/setting_ids.h"
#include "platform/engine/engine.h"
#include "pscore/pdev/gdiinfo.h"
#include "pscore/actions/option_access.h"
#include "tests/pscore/fixtures/pdev_fixture.h"

namespace velq::pscore::test {
namespace {

namespace setting = velq::model::setting;

// One row is a change to the DEVMODE and the answers it must lead to. AnswersFollowThePageOfTheJob
// applies set to a new default image, makes a PDEV from it and compares the GDIINFO with the other
// columns, so a new column needs a number in each row and a check in that loop.
struct CapsCase {
  const char* name;
  std::function<void(std::vector<BYTE>&)> set;
  LONG horzSize, vertSize;  // negative: micrometres
  // Pixels of the imageable area, while physX and physY cover the whole sheet: 4879 against 5100
  // for Letter.
  ULONG horzRes, vertRes;
  LONG offsetX, offsetY;
  LONG physX, physY;
  // This resolution includes the job's scale and aspect does not: the 50% row has 300 here and 600
  // there.
  ULONG logPixels;
  ULONG aspect, aspectXY, denStyle, htPattern, pelsDpi, htFormat;
};

// A DEVMODE member counts only when dmFields names it, hence the two bits. They are ORed in, so
// Scale can follow on the same image.
void Paper(std::vector<BYTE>& image, SHORT code, SHORT orientation) {
  auto* dm = reinterpret_cast<DEVMODEW*>(image.data());
  dm->dmPaperSize = code;
  dm->dmOrientation = orientation;
  dm->dmFields |= DM_PAPERSIZE | DM_ORIENTATION;
}

// The scale divides the micrometre sizes and multiplies the logical resolution: 50 turns 200658
// into 401316 and 600 into 300, while the pixel counts stay.
void Scale(std::vector<BYTE>& image, SHORT scale) {
  auto* dm = reinterpret_cast<DEVMODEW*>(image.data());
  dm->dmScale = scale;
  dm->dmFields |= DM_SCALE;
}

// Width and length stay as given for landscape too, and the swap shows only in the answer: 2000 x
// 3000 units become 6000 x 4000 pixels.
void Custom(std::vector<BYTE>& image, INT width, INT length, SHORT orientation) {
  Paper(image, 256, orientation);
  StoreSetting(image.data(), setting::iPaperSize, 13);
  StoreSetting(image.data(), setting::iPaperWidth, width);
  StoreSetting(image.data(), setting::iPaperHeight, length);
}

// Letter has an imageable width of 2440 units and a margin of 55. 2440 * 18432 / 300 is cut to
// 149913, and 149913 * 600 / 18432 to 4879, not 4880; the same 149913 gives 206585 micrometres.
// The margin becomes 3379 and then 109. Rounding at either step would change these numbers.
const CapsCase kCases[] = {
    {"Letter portrait", [](auto& i) { Paper(i, 1, 1); },
     -206585, -270085, 4879, 6379, 109, 109, 5100, 6600, 600, 600, 848, 24, 7, 600, 0},
    {"Letter landscape", [](auto& i) { Paper(i, 1, 2); },
     -270085, -206585, 6379, 4879, 109, 109, 6600, 5100, 600, 600, 848, 24, 7, 600, 0},
    {"A4 portrait", [](auto& i) { Paper(i, 9, 1); },
     -200658, -287697, 4739, 6795, 109, 109, 4959, 7015, 600, 600, 848, 24, 7, 600, 0},
    {"A4 landscape at 50%", [](auto& i) { Paper(i, 9, 2), Scale(i, 50); },
     -575394, -401316, 6795, 4739, 109, 109, 7015, 4959, 300, 600, 848, 24, 7, 300, 0},
    {"Letter at 200%", [](auto& i) { Paper(i, 1, 1), Scale(i, 200); },
     -103292, -135042, 4879, 6379, 109, 109, 5100, 6600, 1200, 600, 848, 24, 7, 1200, 0},
    {"custom 2000 x 3000", [](auto& i) { Custom(i, 2000, 3000, 1); },
     -159173, -243839, 3759, 5759, 119, 119, 4000, 6000, 600, 600, 848, 24, 7, 600, 0},
    {"custom landscape", [](auto& i) { Custom(i, 2000, 3000, 2); },
     -243839, -159173, 5759, 3759, 119, 119, 6000, 4000, 600, 600, 848, 24, 7, 600, 0},
    {"Letter edge to edge", [](auto& i) { Paper(i, 1, 1), StoreSetting(i.data(), setting::fEdge2Edge, 1); },
     -215900, -279400, 5100, 6600, 0, 0, 5100, 6600, 600, 600, 848, 24, 7, 600, 0},
    {"EPS output", [](auto& i) { Paper(i, 1, 1), StoreSetting(i.data(), setting::iOutputDestination, 1); },
     -206585, -270085, 585, 765, 13, 13, 612, 792, 72, 72, 101, 2, 3, 600, 0},
    {"colour", [](auto& i) {
       // The row repeats Letter portrait except for its last number: colour moves only the
       // halftone output format, from 0 to 2.
       Paper(i, 1, 1);
       reinterpret_cast<DEVMODEW*>(i.data())->dmColor = DMCOLOR_COLOR;
       reinterpret_cast<DEVMODEW*>(i.data())->dmFields |= DM_COLOR;
     },
     -206585, -270085, 4879, 6379, 109, 109, 5100, 6600, 600, 600, 848, 24, 7, 600, 2},
};

class GdiInfoTest : public PdevTest {
 protected:
  // The base SetUp runs first because the steps below already use mcb and printer. The record must
  // be stored before a test calls Enable, since a new PDEV takes its printer-sticky settings from
  // there.
  void SetUp() override {
    PdevTest::SetUp();
    // The printer's halftone record says 600 device pixels per inch.
    const BYTE* d = reinterpret_cast<const BYTE*>(mcb->lpDefaultDM);
    // The printer-sticky part is the byte range from iOffsetPS up to, but not including,
    // iOffsetSS.
    std::vector<BYTE> part(d + mcb->iOffsetPS, d + mcb->iOffsetSS);
    CDM_DEVHTINFO ht;
    // The layout counts offsets from the start of the whole DEVMODE, so the start of the part is
    // taken off before indexing into it.
    const INT at = velq::model::kLayout.FindSetting(setting::DevHTInfo)->offset - mcb->iOffsetPS;
    std::memcpy(&ht, part.data() + at, sizeof ht);
    ht.DevPelsDPI = 600;
    std::memcpy(part.data() + at, &ht, sizeof ht);
    // Kept for the test, which expects these bytes unchanged in ciDevice.
    colour = ht.ColorInfo;
    // The whole part is saved even though one field changed, because a stored value of another
    // size is ignored in favour of the defaults.
    ASSERT_TRUE(SavePrinterDataToRegistry(printer->handle(), part.data(), static_cast<DWORD>(part.size())));
  }
  CDM_COLORINFO colour{};
};

TEST_F(GdiInfoTest, AnswersFollowThePageOfTheJob) {
  for (const CapsCase& c : kCases) {
    SCOPED_TRACE(c.name);
    std::vector<BYTE> image = DefaultImage();
    c.set(image);
    GDIINFO g;
    DEVINFO d;
    // A fill other than zero makes a field that was never written show up, including those that
    // must come back as 0.
    std::memset(&g, 0xCD, sizeof g);
    std::memset(&d, 0xCD, sizeof d);
    PDEV* pdev = Enable(AsDevmode(image), &g, &d);
    ASSERT_NE(pdev, nullptr);
    EXPECT_EQ(g.ulVersion, 0x400u);
    EXPECT_EQ(g.ulTechnology, 2u);
    EXPECT_EQ(static_cast<LONG>(g.ulHorzSize), c.horzSize);
    EXPECT_EQ(static_cast<LONG>(g.ulVertSize), c.vertSize);
    EXPECT_EQ(g.ulHorzRes, c.horzRes);
    EXPECT_EQ(g.ulVertRes, c.vertRes);
    EXPECT_EQ(g.cBitsPixel, 1u);
    EXPECT_EQ(g.cPlanes, 1u);
    EXPECT_EQ(g.ulNumColors, 8u);
    EXPECT_EQ(g.flRaster, 0u);
    EXPECT_EQ(g.ulLogPixelsX, c.logPixels);
    EXPECT_EQ(g.ulLogPixelsY, c.logPixels);
    EXPECT_EQ(g.flTextCaps, 0x19F7u);
    EXPECT_EQ(g.ulDACRed | g.ulDACGreen | g.ulDACBlue, 0u);
    EXPECT_EQ(g.ulAspectX, c.aspect);
    EXPECT_EQ(g.ulAspectY, c.aspect);
    EXPECT_EQ(g.ulAspectXY, c.aspectXY);
    EXPECT_EQ(g.xStyleStep, 1);
    EXPECT_EQ(g.yStyleStep, 1);
    EXPECT_EQ(static_cast<ULONG>(g.denStyleStep), c.denStyle);
    EXPECT_EQ(g.ptlPhysOffset.x, c.offsetX);
    EXPECT_EQ(g.ptlPhysOffset.y, c.offsetY);
    EXPECT_EQ(g.szlPhysSize.cx, c.physX);
    EXPECT_EQ(g.szlPhysSize.cy, c.physY);
    EXPECT_EQ(std::memcmp(&g.ciDevice, &colour, sizeof colour), 0);
    // The EPS row still expects 600 here although its logical resolution is 72, so this number
    // comes from the halftone record and the scale, not from the output resolution.
    EXPECT_EQ(g.ulDevicePelsDPI, c.pelsDpi);
    EXPECT_EQ(g.ulPrimaryOrder, 4u);
    // The pattern follows the unscaled resolution: the 50% and 200% rows both keep the 7 of 600
    // dpi, where 300 would give 5 and 1200 would give 11.
    EXPECT_EQ(g.ulHTPatternSize, c.htPattern);
    EXPECT_EQ(g.ulHTOutputFormat, c.htFormat);
    EXPECT_EQ(g.flHTFlags, 2u);
    EXPECT_EQ(g.ulNumPalReg | g.ulVRefresh | g.cxHTPat, 0u) << "fields the core does not answer are cleared";

    EXPECT_EQ(d.flGraphicsCaps, 0x211Fu);
    EXPECT_EQ(d.cFonts, 0u) << "no device fonts yet";
    EXPECT_EQ(d.lfDefaultFont.lfHeight, 0);
    EXPECT_EQ(d.lfAnsiVarFont.lfFaceName[0], 0);
    EXPECT_EQ(d.iDitherFormat, BMF_24BPP);
    EXPECT_EQ(d.cxDither, 0);
    EXPECT_EQ(d.cyDither, 0);
    EXPECT_EQ(d.hpalDefault, pdev->hpalDefault);
    ASSERT_NE(d.hpalDefault, nullptr);
    Disable(pdev);
  }
}

TEST_F(GdiInfoTest, ASmallCallerRecordIsFilledOnlyUpToItsSize) {
  // 0 asks for nothing, 4 takes just the first field, and 22 ends in the middle of a 4-byte field,
  // so the copy has to go by bytes and not by fields.
  for (ULONG size : {0u, 4u, 22u, 100u}) {
    SCOPED_TRACE(size);
    BYTE caps[sizeof(GDIINFO)];
    BYTE info[sizeof(DEVINFO)];
    std::memset(caps, 0xCD, sizeof caps);
    std::memset(info, 0xCD, sizeof info);
    PDEV* pdev = Enable(nullptr, reinterpret_cast<GDIINFO*>(caps), reinterpret_cast<DEVINFO*>(info), size, size);
    ASSERT_NE(pdev, nullptr);
    // The full record of the same PDEV is the reference: the caller's bytes must be its prefix,
    // and everything behind them must keep the 0xCD fill.
    const GDIINFO whole = BuildGdiInfo(pdev);
    EXPECT_EQ(std::memcmp(caps, &whole, size), 0);
    for (size_t i = size; i < sizeof caps; ++i) ASSERT_EQ(caps[i], 0xCD) << "GDIINFO byte " << i;
    if (size >= 4) {
      FLONG graphicsCaps;
      std::memcpy(&graphicsCaps, info, 4);
      EXPECT_EQ(graphicsCaps, 0x211Fu);
    }
    for (size_t i = size; i < sizeof info; ++i) ASSERT_EQ(info[i], 0xCD) << "DEVINFO byte " << i;
    Disable(pdev);
  }
}

TEST(HalftonePatternTest, FollowsTheSmallerResolution) {
  struct Case {
    ULONG x, y;
    BOOL smaller;
    ULONG size;
  };
  // The rows sit on both sides of the steps, such as 400 giving 7 and 399 giving 5. With smaller
  // set the answer drops one step: 600 gives 5 instead of 7, and 2400 gives 13 instead of 15.
  const Case cases[] = {
      {2400, 2400, FALSE, 15}, {2399, 2400, FALSE, 13}, {1800, 3000, FALSE, 13}, {1200, 1200, FALSE, 11},
      {900, 1200, FALSE, 9},   {400, 600, FALSE, 7},    {399, 600, FALSE, 5},    {180, 180, FALSE, 5},
      {179, 600, FALSE, 3},    {72, 72, FALSE, 3},      {600, 600, TRUE, 5},     {2400, 2400, TRUE, 13},
  };
  for (const Case& c : cases) EXPECT_EQ(PickDefaultHTPatSize(c.x, c.y, c.smaller), c.size) << c.x << " " << c.y;
}

}  // namespace
}  // namespace velq::pscore::test
