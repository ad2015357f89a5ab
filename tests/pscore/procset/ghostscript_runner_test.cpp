// The Ghostscript runner of the test support, against small jobs whose result is known.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/ghostscript.h"
#include "tests/support/scratch_dir.h"

namespace velq::test {
namespace {

// A skip in SetUp keeps the test body from running, so these tests are reported as skipped where
// gs is missing. The parser test at the end needs no gs and does not use this fixture.
class GhostscriptRunner : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!GhostscriptAvailable()) GTEST_SKIP() << "gs is not installed";
  }
};

// A 2 x 2 inch page, its left half black.
const char kHalfBlack[] =
    "%!PS\n<< /PageSize [144 144] >> setpagedevice\n"
    "0 0 72 144 rectfill showpage\n";

// At 36 dots per inch the 144-point page is 72 pixels wide, and the black half ends exactly at
// pixel 36. No pixel is partly covered, so the dark counts can be compared exactly.
TEST_F(GhostscriptRunner, RendersPagesToRastersWhosePixelsCanBeProbed) {
  RenderResult r = RenderPostScript(kHalfBlack, 36);
  ASSERT_TRUE(r.run.ok()) << r.run.Transcript();
  ASSERT_EQ(r.pages.size(), 1u);
  const Raster& page = r.pages[0];
  EXPECT_EQ(page.width, 72);
  EXPECT_EQ(page.height, 72);
  EXPECT_EQ(page.channels, 1);
  EXPECT_LT(page.Grey(10, 10), 64);
  EXPECT_GT(page.Grey(60, 10), 192);
  EXPECT_EQ(page.CountDark(0, 0, 36, 72), 36 * 72);
  EXPECT_EQ(page.CountDark(36, 0, 72, 72), 0);
  EXPECT_EQ(page.Grey(-1, 5), 255) << "outside the raster reads white";
}

// The third argument asks for colour; without it the same call gives one channel, as in the test
// above.
TEST_F(GhostscriptRunner, ColourRastersKeepTheirChannels) {
  const char job[] = "%!PS\n<< /PageSize [72 72] >> setpagedevice 1 0 0 setrgbcolor 0 0 72 72 rectfill showpage\n";
  RenderResult r = RenderPostScript(job, 36, true);
  ASSERT_TRUE(r.run.ok()) << r.run.Transcript();
  ASSERT_EQ(r.pages.size(), 1u);
  EXPECT_EQ(r.pages[0].channels, 3);
  EXPECT_GT(r.pages[0].Channel(5, 5, 0), 200);
  EXPECT_LT(r.pages[0].Channel(5, 5, 1), 50);
  EXPECT_LT(r.pages[0].Channel(5, 5, 2), 50);
}

// rectfill takes x, y, width and height, so 10 20 30 40 has its upper right corner at 40, 60. The
// second showpage has nothing drawn before it: it must still count as a page, with an empty box.
TEST_F(GhostscriptRunner, CountsPagesAndReadsBoundingBoxes) {
  std::string job = "%!PS\n<< /PageSize [200 200] >> setpagedevice\n"
                    "10 20 30 40 rectfill showpage\n"
                    "showpage\n"
                    "100 100 50 50 rectfill showpage\n";
  RenderResult r = RenderPostScript(job, 18);
  ASSERT_TRUE(r.run.ok()) << r.run.Transcript();
  EXPECT_EQ(r.pages.size(), 3u);
  BBoxResult b = BoundingBoxes(job);
  ASSERT_TRUE(b.run.ok()) << b.run.Transcript();
  ASSERT_EQ(b.pages.size(), 3u);
  EXPECT_NEAR(b.pages[0].llx, 10, 0.5);
  EXPECT_NEAR(b.pages[0].lly, 20, 0.5);
  EXPECT_NEAR(b.pages[0].urx, 40, 0.5);
  EXPECT_NEAR(b.pages[0].ury, 60, 0.5);
  EXPECT_EQ(b.pages[1].urx, 0) << "a blank page";
  EXPECT_NEAR(b.pages[2].llx, 100, 0.5);
  EXPECT_NEAR(b.pages[2].ury, 150, 0.5);
}

TEST_F(GhostscriptRunner, ExtractsText) {
  GsRun t = ExtractText("%!PS\n/Helvetica findfont 20 scalefont setfont 72 500 moveto (Velq judge) show showpage\n");
  ASSERT_TRUE(t.ok()) << t.Transcript();
  EXPECT_NE(t.out.find("Velq judge"), std::string::npos) << t.out;
}

// Division by zero raises undefinedresult. The message is looked for in both outputs, so it does
// not matter which one carries it.
TEST_F(GhostscriptRunner, ReportsPostScriptErrorsWithTheirExitCode) {
  RenderResult r = RenderPostScript("%!PS\n1 0 div\nshowpage\n", 18);
  EXPECT_FALSE(r.run.ok());
  EXPECT_NE(r.run.exitCode, 0);
  EXPECT_NE((r.run.out + r.run.err).find("undefinedresult"), std::string::npos) << r.run.Transcript();
}

// The two runs differ only in the list of files that the job may read. readstring gets a buffer of
// 100 bytes but returns just the 6 it read, and pop drops its end-of-file flag, so print writes
// exactly the file's text.
TEST_F(GhostscriptRunner, SafeModeRefusesFilesItWasNotGiven) {
  ScratchDir dir("gsdata");
  std::string data = dir / "data.txt";
  ASSERT_TRUE(WriteFileBytes(data, "secret"));
  std::string job = "%!PS\n(" + data + ") (r) file 100 string readstring pop print flush\n";
  // The job goes in as code after -c; substr(5) cuts off its first line, "%!PS" and the newline.
  GsRun refused = RunGhostscript({"-sDEVICE=nullpage"}, "", GsOptions{60000, {}, {"-c", job.substr(5)}});
  EXPECT_FALSE(refused.ok());
  EXPECT_NE((refused.out + refused.err).find("invalidfileaccess"), std::string::npos) << refused.Transcript();
  GsRun allowed = RunGhostscript({"-sDEVICE=nullpage"}, "", GsOptions{60000, {data}, {"-c", job.substr(5)}});
  ASSERT_TRUE(allowed.ok()) << allowed.Transcript();
  EXPECT_EQ(allowed.out, "secret");
}

// The empty loop can end only by the limit of 500 milliseconds. timedOut tells this end apart from
// a job that fails by itself.
TEST_F(GhostscriptRunner, AJobThatNeverEndsIsKilledAtItsTimeout) {
  ScratchDir dir("gsloop");
  ASSERT_TRUE(WriteFileBytes(dir / "loop.ps", "%!PS\n{} loop\n"));
  GsRun r = RunGhostscript({"-sDEVICE=nullpage"}, dir / "loop.ps", GsOptions{500, {}, {}});
  EXPECT_TRUE(r.timedOut);
  EXPECT_FALSE(r.ok());
}

TEST(PnmParser, ReadsBinaryGreyAndColourImagesAndRefusesBrokenOnes) {
  Raster r;
  const char grey[] = "P5\n# comment\n2 1\n255\n\x10\xF0";
  // The explicit length keeps the pixel bytes as they are and leaves out the literal's closing
  // zero, which is not part of the image.
  ASSERT_TRUE(ParsePnm(std::string(grey, sizeof grey - 1), &r));
  EXPECT_EQ(r.width, 2);
  EXPECT_EQ(r.Grey(0, 0), 0x10);
  EXPECT_EQ(r.Grey(1, 0), 0xF0);
  // The header fields may be separated by spaces as well as by newlines; one whitespace byte after
  // 255 ends the header.
  const char colour[] = "P6 1 1 255\n\x01\x02\x03";
  ASSERT_TRUE(ParsePnm(std::string(colour, sizeof colour - 1), &r));
  EXPECT_EQ(r.channels, 3);
  EXPECT_EQ(r.Channel(0, 0, 2), 3);
  // Grey() on a colour image makes one value of the three channels, here 2 from 1, 2 and 3.
  EXPECT_EQ(r.Grey(0, 0), 2);
  // 2 x 2 grey pixels need 4 bytes, and there is only 1.
  EXPECT_FALSE(ParsePnm("P5\n2 2\n255\n\x01", &r)) << "too few pixels";
  EXPECT_FALSE(ParsePnm("P5\n2 2\n65535\n", &r)) << "16-bit samples";
  // P4 is the packed one-bit format; the parser must refuse it rather than read its bits as grey
  // bytes.
  EXPECT_FALSE(ParsePnm("P4\n1 1\n", &r));
  EXPECT_FALSE(ParsePnm("", &r));
}

}  // namespace
}  // namespace velq::test
