// Bitmap playback over the recording printer: palettes, the bitmaps rebuilt from their tiles at
// every depth, the monochrome road, blits without a source, and malformed bitmaps failing cleanly.
#include <gtest/gtest.h>

#include "finishing/journal/records.h"
#include "player/bitmaps.h"
#include "tests/player/vector_fixture.h"

namespace {

using namespace velq::test;

class BitmapTest : public VectorTest {
 protected:
  void SetUp() override {
    VectorTest::SetUp();
    Script("drv.pixels=1");
  }
  // The blit calls of the trace, without their PDEV's number.
  std::vector<std::string> Blits() const {
    std::vector<std::string> out;
    for (std::string line : Lines()) {
      if (line.rfind("ddi BitBlt", 0) != 0 && line.rfind("ddi CopyBits", 0) != 0 &&
          line.rfind("ddi StretchBlt", 0) != 0 && line.rfind("ddi StrokePath", 0) != 0)
        continue;
      const size_t at = line.find(" pdev=");
      if (at != std::string::npos) line.erase(at, line.find(' ', at + 1) - at);
      out.push_back(line);
    }
    return out;
  }
};

TEST_F(BitmapTest, Probe) {
  ASSERT_EQ(PlayPage([&](JournalBuilder& b) {
              JBlit blit;
              blit.dst = {10, 20, 3, 2};
              blit.src = {0, 0, 3, 2};
              JBitmap bm;
              bm.width = 3;
              bm.height = -2;
              bm.bpp = 8;
              bm.paletteId = b.Palette({0x00FF0000, 0x0000FF00, 0x000000FF, 0x00123456});
              bm.rows = {{0, 1, 2}, {3, 2, 1}};
              blit.source = bm;
              b.Blit(blit);
            }),
            0)
      << debug_;
  for (auto& l : Blits()) std::cout << l << "\n";
}

}  // namespace
