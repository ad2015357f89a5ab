// Vector pages through the player program and the real family-A driver, judged by Ghostscript.
#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/gdi/gdi.h"
#include "tests/finishing/journal_fixtures.h"
#include "tests/player/real_driver_fixture.h"
#include "tests/support/ghostscript.h"

namespace {

using namespace velq::test;

constexpr char16_t kModel[] = u"TOVAR QN-410 PS";

class VectorPagesTest : public PlayerRealDriverTest {
 protected:
  void SetUp() override {
    PlayerRealDriverTest::SetUp();
    ASSERT_TRUE(VelqInstallPrinter(kModel, kModel, FromUtf8(VELQ_DRIVER_DIR_A).c_str(), u"Velq2t.DLL", nullptr,
                                   nullptr, nullptr, nullptr));
    devmode_ = MarkedJobDevmode(kModel, "A4", true);
    ASSERT_FALSE(devmode_.empty());
    HDC ic = CreateICW(u"winspool", kModel, nullptr, reinterpret_cast<const DEVMODEW*>(devmode_.data()));
    ASSERT_NE(ic, nullptr);
    dpi_ = GetDeviceCaps(ic, LOGPIXELSX);
    offsetX_ = GetDeviceCaps(ic, PHYSICALOFFSETX);
    offsetY_ = GetDeviceCaps(ic, PHYSICALOFFSETY);
    printableX_ = GetDeviceCaps(ic, HORZRES);
    printableY_ = GetDeviceCaps(ic, VERTRES);
    physicalY_ = GetDeviceCaps(ic, PHYSICALHEIGHT);
    DeleteDC(ic);
    ASSERT_GT(dpi_, 0);
  }
  JournalBuilder Builder(const std::string& out) const {
    JDocHead doc;
    doc.printer = kModel;
    doc.output = FromUtf8(out);
    doc.document = u"Vector pages";
    doc.devmode = devmode_;
    JournalBuilder b;
    b.DocHead(doc);
    return b;
  }
  // Plays the journal through the program; the output's pages rendered in colour at dpi.
  std::vector<Raster> PlayAndRender(const ByteVec& bytes, const std::string& out, int dpi) {
    const std::string journal = *scratch_ / "job.jnl";
    EXPECT_TRUE(WriteFileBytes(journal, std::string(bytes.begin(), bytes.end())));
    EXPECT_EQ(RunPlayer("-j" + journal + " -lVelq2t1.DLL -d"), 0);
    const RenderResult r = RenderPostScript(ReadFileBytes(out), dpi, true);
    EXPECT_TRUE(r.run.ok()) << r.run.Transcript();
    return r.pages;
  }

  ByteVec devmode_;
  int dpi_ = 0, offsetX_ = 0, offsetY_ = 0, printableX_ = 0, printableY_ = 0, physicalY_ = 0;
};

// A job-finishing record that asks for no arrangement.
JJobFinish Plain() {
  JJobFinish jf;
  jf.wLayoutType = 1;
  jf.wNupColumns = 1;
  jf.wNupRows = 1;
  jf.wJobFinishFlags = 0;
  return jf;
}

bool Blue(const Raster& r, int x, int y) {
  return r.Channel(x, y, 2) > 200 && r.Channel(x, y, 0) < 60 && r.Channel(x, y, 1) < 60;
}

bool Red(const Raster& r, int x, int y) {
  return r.Channel(x, y, 0) > 200 && r.Channel(x, y, 1) < 60 && r.Channel(x, y, 2) < 60;
}

TEST_F(VectorPagesTest, FixtureF2FillsItsDeviceRectangleInRed) {
  const std::string out = *scratch_ / "f2.ps";
  JournalBuilder b = Builder(out);
  b.JobFinish(Plain());
  b.BeginPage();
  // Fixture F2's record 30: fill, R2_COPYPEN, no pen, solid red, alternate, no clip, the closed
  // rectangle 100..200 in whole device units.
  JPathRecord p;
  p.flags = 2;
  p.mix = 0x0D0D;
  p.brush = 0x800000FF;
  p.fillMode = 1;
  p.path.encoded = HexBytes("11 0b 1a 64 64 64 00 00 64 9c 00");
  b.Path(p);
  // A blue mark at the printable area's origin, device (0, 0) to (4, 4), to find it on the media.
  JPathRecord mark = p;
  mark.brush = 0x80FF0000;
  mark.path.encoded.reset();
  mark.path.subpaths = {{0x0B, {{0, 0}, {64, 0}, {64, 64}, {0, 64}}}};
  b.Path(mark);
  b.EndPage();
  const std::vector<Raster> pages = PlayAndRender(b.Build(), out, dpi_);
  ASSERT_EQ(pages.size(), 1u);
  const Raster& page = pages[0];
  // The printable area's origin on the media: the device's offset, moved down by less than a pixel
  // when the media's height in whole points exceeds the paper's.
  int ox = -1, oy = -1;
  for (int y = 0; y < page.height && ox < 0; ++y)
    for (int x = 0; x < page.width && ox < 0; ++x)
      if (Blue(page, x, y)) ox = x, oy = y;
  EXPECT_EQ(ox, offsetX_);
  EXPECT_GE(oy, offsetY_);
  EXPECT_LE(oy, offsetY_ + (page.height - physicalY_ - 1));
  const int x0 = ox + 100, y0 = oy + 100;
  // Red inside, along each edge; not red one pixel outside.
  for (int i = 0; i < 100; i += 11) {
    EXPECT_TRUE(Red(page, x0 + i, y0)) << i;
    EXPECT_TRUE(Red(page, x0 + i, y0 + 99)) << i;
    EXPECT_TRUE(Red(page, x0, y0 + i)) << i;
    EXPECT_TRUE(Red(page, x0 + 99, y0 + i)) << i;
    EXPECT_FALSE(Red(page, x0 + i, y0 - 1)) << i;
    EXPECT_FALSE(Red(page, x0 + i, y0 + 100)) << i;
    EXPECT_FALSE(Red(page, x0 - 1, y0 + i)) << i;
    EXPECT_FALSE(Red(page, x0 + 100, y0 + i)) << i;
  }
  long red = 0;
  for (int y = 0; y < page.height; ++y)
    for (int x = 0; x < page.width; ++x) red += Red(page, x, y) ? 1 : 0;
  EXPECT_EQ(red, 100 * 100);
}

}  // namespace
