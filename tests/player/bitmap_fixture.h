// Bitmap pages over the recording printer: the blits of the trace with the pixels of their
// sources (up to 512 pixels, else a hash of the bits), and the pixel lists a bitmap should give.
#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "tests/player/vector_fixture.h"

namespace velq::test {

inline std::string Hex6(uint32_t v) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%06X", v & 0xFFFFFF);
  return buf;
}

// The trace's pixel list of w x h pixels, top row first, each the colour (0x00BBGGRR) of its pixel.
inline std::string PixelList(int w, int h, const std::function<uint32_t(int x, int y)>& colour) {
  std::string out;
  for (int y = 0; y < h; ++y) {
    if (y) out += "/";
    for (int x = 0; x < w; ++x) out += (x ? "," : "") + Hex6(colour(x, y));
  }
  return out;
}

// One blit of a whole bitmap at (10, 20), drawn w x h.
inline JBlit WholeBitmapBlit(const JBitmap& bm, int32_t w, int32_t h) {
  JBlit blit;
  blit.dst = {10, 20, w, h};
  blit.src = {0, 0, bm.width, bm.height < 0 ? -bm.height : bm.height};
  blit.source = bm;
  return blit;
}

class BitmapTraceTest : public VectorTest {
 protected:
  void SetUp() override {
    VectorTest::SetUp();
    Script("drv.pixels=1");
  }
  // The drawing calls of the trace, without their PDEV's number.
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
  static std::string FieldOf(const std::string& line, const std::string& name) {
    const size_t at = line.find(" " + name + "=");
    if (at == std::string::npos) return "none";
    const size_t from = at + name.size() + 2;
    return line.substr(from, line.find(' ', from) - from);
  }
};

}  // namespace velq::test
