// The writer's numbers as Ghostscript reads them: the same page written with binary number tokens
// and with decimal text renders the same, and lands where the numbers say.
#include <gtest/gtest.h>

#include <string>

#include "pscore/output/writer.h"
#include "tests/pscore/fixtures/output_fixture.h"
#include "tests/support/ghostscript.h"

namespace velq::pscore::test {
namespace {

class WriterGhostscript : public OutputTest {
 protected:
  void SetUp() override {
    if (!velq::test::GhostscriptAvailable()) GTEST_SKIP() << "gs is not installed";
    OutputTest::SetUp();
  }

  // Rectangles and a line whose numbers take every token size, on a 200 x 200 point page.
  std::string Page(bool binary) {
    Restart();
    out.fBinaryTokens = out.fBinaryTokensPage = binary ? TRUE : FALSE;
    EXPECT_TRUE(WriteString(out, "%!PS\n<< /PageSize [200 200] >> setpagedevice\n", kModePostScript));
    EXPECT_GT(WritePrintf(out, "%d %d translate\n", -40000, 150), 0);
    EXPECT_GT(WritePrintf(out, "%d %d %d %d rectfill\n", 40010, -140, 30, 20), 0);  // 10..40 x 10..30
    EXPECT_GT(WritePrintf(out, "%d %d translate\n", 40000, -150), 0);
    EXPECT_GT(WritePrintf(out, "%d %d %d %d rectfill\n", 128, 40, -20, 30), 0);  // 108..128 x 40..70
    EXPECT_TRUE(WriteIntegers(out, 4, 150, 150, -127, -30));                    // 23..150 x 120..150
    EXPECT_TRUE(WriteString(out, " rectfill\n", kModePostScript));
    INT square[] = {60, 80, 20, 20};  // 60..80 x 80..100
    EXPECT_TRUE(WriteIntegerArray(out, square, 4));
    EXPECT_TRUE(WriteString(out, "rectfill\n", kModePostScript));
    EXPECT_GT(WritePrintf(out, "%d %d translate\n", 32767, -32768), 0);
    EXPECT_GT(WritePrintf(out, "%d %d %d %d rectfill\n", -32597, 32938, 20, 20), 0);  // 170..190 x 170..190
    EXPECT_GT(WritePrintf(out, "%d %d translate\n", -32767, 32768), 0);
    // 10.5 190.25 moveto 90.75 190.25 lineto, 1.5 wide.
    EXPECT_GT(WritePrintf(out, "%f %f moveto %f %f lineto %f setlinewidth stroke\n", 0xA80, 0xBE40, 0x5AC0, 0xBE40,
                          0x180),
              0);
    EXPECT_TRUE(WriteString(out, "showpage\n", kModePostScript));
    EXPECT_TRUE(FlushOutput(out));
    return printer->Stream();
  }
};

TEST_F(WriterGhostscript, BinaryTokensAndTextDrawTheSamePage) {
  std::string text = Page(false);
  std::string binary = Page(true);
  EXPECT_EQ(text.find('\x88'), std::string::npos);
  EXPECT_NE(binary.find('\x88'), std::string::npos) << "8-bit tokens";
  EXPECT_NE(binary.find('\x87'), std::string::npos) << "16-bit tokens";
  EXPECT_NE(binary.find('\x85'), std::string::npos) << "32-bit tokens";
  EXPECT_LT(binary.size(), text.size());

  auto a = velq::test::RenderPostScript(text, 72);
  auto b = velq::test::RenderPostScript(binary, 72);
  ASSERT_TRUE(a.run.ok()) << a.run.Transcript();
  ASSERT_TRUE(b.run.ok()) << b.run.Transcript();
  ASSERT_EQ(a.pages.size(), 1u);
  ASSERT_EQ(b.pages.size(), 1u);
  EXPECT_TRUE(a.pages[0] == b.pages[0]);

  const auto& page = b.pages[0];
  ASSERT_EQ(page.height, 200);
  auto dark = [&](int x, int y) { return page.Grey(x, 199 - y) < 128; };
  EXPECT_TRUE(dark(25, 20));
  EXPECT_TRUE(dark(118, 55));
  EXPECT_TRUE(dark(86, 135));
  EXPECT_TRUE(dark(70, 90));
  EXPECT_TRUE(dark(180, 180));
  EXPECT_TRUE(dark(50, 190));
  EXPECT_FALSE(dark(100, 100));
  EXPECT_FALSE(dark(45, 20));
  EXPECT_FALSE(dark(95, 190));
  // Nothing else: the dark area is the five rectangles and the line.
  long expected = 30 * 20 + 20 * 30 + 127 * 30 + 20 * 20 + 20 * 20;
  EXPECT_NEAR(page.CountDark(), expected + 80 * 2, 120);
}

}  // namespace
}  // namespace velq::pscore::test
