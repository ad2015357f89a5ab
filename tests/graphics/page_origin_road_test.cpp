// Where the device's pixels land on the paper: marks drawn at the printable area's corners through
// the GDI client and the real printer (the family-A graphics DLL and PostScript core at 600 dpi),
// the page rendered by Ghostscript at the same resolution, lie where the device's offsets and
// sizes (GetDeviceCaps) say, within a pixel.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <memory>

#include "graphics/driver_state.h"
#include "graphics/mcb_cache.h"
#include "platform/base/internal/text.h"
#include "platform/gdi/drawing.h"
#include "platform/gdi/gdi.h"
#include "platform/spooler/spooler.h"
#include "tests/support/ghostscript.h"
#include "tests/support/family_a_root.h"
#include "tests/support/scratch_dir.h"
#include "tools/print/job_settings.h"

namespace {

using velq::plat::FromUtf8;
using velq::test::Raster;
using velq::test::ReadFileBytes;
using velq::test::ScratchDir;

class PageOriginRoadTest : public velq::test::FamilyARootTest {
 protected:
  PageOriginRoadTest() : FamilyARootTest("pageorigin") {}
};

// The first and last dark columns and rows of a rectangle of the render (-1 when none).
struct Extent {
  int left = -1, top = -1, right = -1, bottom = -1;
};
Extent DarkExtent(const Raster& page, int x0, int y0, int x1, int y1) {
  Extent e;
  for (int y = std::max(0, y0); y < std::min(page.height, y1); ++y)
    for (int x = std::max(0, x0); x < std::min(page.width, x1); ++x) {
      if (page.Grey(x, y) >= 128) continue;
      if (e.left < 0 || x < e.left) e.left = x;
      if (e.right < 0 || x > e.right) e.right = x;
      if (e.top < 0) e.top = y;
      e.bottom = y;
    }
  return e;
}

TEST_F(PageOriginRoadTest, MarksAtThePrintableCornersLandWhereTheDeviceOffsetsSay) {
  if (!velq::test::GhostscriptAvailable()) GTEST_SKIP() << "no Ghostscript";
  const std::u16string model = u"TOVAR QN-410 PS";
  ASSERT_TRUE(VelqInstallPrinter(model.c_str(), model.c_str(), FromUtf8(VELQ_DRIVER_DIR_A).c_str(), u"Velq2t.DLL",
                                 nullptr, nullptr, nullptr, nullptr));
  _MCB* mcb = velq::graphics::GetModelDataControlBlock(model.c_str(), nullptr, nullptr);
  ASSERT_NE(mcb, nullptr);
  for (const char* paper : {"Letter", "A4", "Executive"}) {
    SCOPED_TRACE(paper);
    std::vector<BYTE> image(reinterpret_cast<BYTE*>(mcb->lpDefaultDM),
                            reinterpret_cast<BYTE*>(mcb->lpDefaultDM) + mcb->iCompleteDevmodeSize);
    velq::print::JobSettings s;
    s.paper = paper;
    velq::print::SettingsReport report;
    std::string why;
    std::vector<BYTE> dm;
    ASSERT_TRUE(velq::print::BuildJobDevmode(mcb, s, reinterpret_cast<_CDEVMODE*>(image.data()), &dm, &report, &why))
        << why;
    HDC hdc = CreateDCW(u"winspool", model.c_str(), nullptr, reinterpret_cast<const DEVMODEW*>(dm.data()));
    ASSERT_NE(hdc, nullptr) << GetLastError();
    ASSERT_EQ(GetDeviceCaps(hdc, LOGPIXELSY), 600);
    const int offX = GetDeviceCaps(hdc, PHYSICALOFFSETX), offY = GetDeviceCaps(hdc, PHYSICALOFFSETY);
    const int vert = GetDeviceCaps(hdc, VERTRES);
    const int physH = GetDeviceCaps(hdc, PHYSICALHEIGHT);
    const std::string out = *scratch_ / (std::string(paper) + ".ps");
    const std::u16string wOut = FromUtf8(out);
    DOCINFOW di{};
    di.cbSize = sizeof di;
    di.lpszDocName = u"Origin";
    di.lpszOutput = wOut.c_str();
    ASSERT_GT(StartDocW(hdc, &di), 0) << GetLastError();
    ASSERT_GT(StartPage(hdc), 0);
    // Squares of 40 pixels in the printable area's top left and bottom left corners.
    ASSERT_TRUE(PatBlt(hdc, 0, 0, 40, 40, BLACKNESS));
    ASSERT_TRUE(PatBlt(hdc, 0, vert - 40, 40, 40, BLACKNESS));
    ASSERT_GT(EndPage(hdc), 0);
    ASSERT_GT(EndDoc(hdc), 0) << GetLastError();
    DeleteDC(hdc);

    // The paper's left strip, its whole height, at 600 dpi.
    velq::test::GsOptions gs;
    gs.args = {"-dFIXEDMEDIA", "-dDEVICEWIDTHPOINTS=60", "-dDEVICEHEIGHTPOINTS=" + std::to_string(physH * 72.0 / 600)};
    const velq::test::RenderResult r = velq::test::RenderPostScript(ReadFileBytes(out), 600, false, gs);
    ASSERT_TRUE(r.run.ok()) << r.run.Transcript();
    ASSERT_EQ(r.pages.size(), 1u);
    const Raster& page = r.pages[0];
    ASSERT_NEAR(page.height, physH, 1);
    const Extent top = DarkExtent(page, 0, 0, page.width, page.height / 2);
    const Extent bottom = DarkExtent(page, 0, page.height / 2, page.width, page.height);
    EXPECT_NEAR(top.left, offX, 1);
    EXPECT_NEAR(top.top, offY, 1);
    EXPECT_NEAR(top.right + 1, offX + 40, 1);
    EXPECT_NEAR(bottom.left, offX, 1);
    EXPECT_NEAR(bottom.bottom + 1, offY + vert, 1);
    EXPECT_NEAR(bottom.top, offY + vert - 40, 1);
  }
}

}  // namespace
