// The differential job's images (road_differential.h): device-independent bitmaps at 1, 4, 8, 24
// and 32 bits a pixel. The journal's source bitmaps, decoded with the format library and their
// palettes, hold the pixels that the trace driver received.
#include <cstdio>
#include <map>
#include <filesystem>
#include <sstream>

#include "finishing/journal/bitmap.h"
#include "tests/road/road_differential.h"

namespace {

using namespace velq::journal;

// The pixel lists of the trace's blit lines, in call order ("RRGGBB" words as the trace writes
// them, rows from the top).
std::vector<std::string> TracePixels(const std::vector<std::string>& lines) {
  std::vector<std::string> out;
  for (const std::string& l : lines) {
    if (l.rfind("ddi BitBlt ", 0) != 0 && l.rfind("ddi CopyBits ", 0) != 0 && l.rfind("ddi StretchBlt ", 0) != 0)
      continue;
    const size_t at = l.find(" px=");
    if (at == std::string::npos) continue;
    const size_t end = l.find(' ', at + 4);
    out.push_back(l.substr(at + 4, end == std::string::npos ? std::string::npos : end - at - 4));
  }
  return out;
}

// The pixels of a recorded source bitmap in the trace's words: palette entries and direct pixels
// are blue, green, red bytes, written as the trace's colour 0x00BBGGRR.
std::string JournalPixels(const Bitmap& b, const std::map<uint32_t, Palette>& palettes) {
  const uint32_t rows = static_cast<uint32_t>(b.height < 0 ? -b.height : b.height);
  std::vector<uint8_t> image;
  TileWalkResult res;
  EXPECT_TRUE(DecodeTiledImage(BitmapShape{static_cast<uint32_t>(b.width), rows, b.bpp}, b.data, image, &res, 1 << 20));
  const uint64_t stride = RowBytes(b.bpp, static_cast<uint64_t>(b.width));
  if (image.size() < stride * rows) return "short";
  const auto pal = palettes.find(b.paletteId);
  auto word = [](const uint8_t* p) {
    char w[8];
    std::snprintf(w, sizeof w, "%02X%02X%02X", p[0], p[1], p[2]);
    return std::string(w);
  };
  std::string out;
  for (uint32_t r = 0; r < rows; ++r) {
    const uint32_t stored = b.height < 0 ? r : rows - 1 - r;  // from the top
    const uint8_t* row = image.data() + stride * stored;
    if (r) out += "/";
    for (int32_t x = 0; x < b.width; ++x) {
      if (x) out += ",";
      if (b.bpp <= 8) {
        const unsigned bit = static_cast<unsigned>(x) * b.bpp;
        const unsigned idx = (row[bit / 8] >> (8 - b.bpp - bit % 8)) & ((1u << b.bpp) - 1);
        if (pal == palettes.end() || (idx + 1) * 4 > pal->second.colours.size()) return "no palette entry";
        out += word(pal->second.colours.data() + idx * 4);
      } else {
        out += word(row + static_cast<size_t>(x) * (b.bpp / 8));
      }
    }
  }
  return out;
}

using velq::test::RoadDifferentialTest;

TEST_P(RoadDifferentialTest, TheJournalHoldsTheBitmapsTheDriverReceived) {
  std::vector<std::string> twin;
  ASSERT_TRUE(RunJob(&twin));
  const std::vector<std::string> driver = TracePixels(twin);
  ASSERT_EQ(driver.size(), 5u);
  std::map<uint32_t, Palette> palettes;
  std::vector<std::string> recorded;
  std::vector<unsigned> depths;
  for (const Record& r : velq::test::PageRecords(j_)) {
    if (r.type == JR_DIBPALETTE) palettes[static_cast<uint32_t>(r.pos)] = r.palette;
    if (r.type == JR_STRETCHDIB && r.blit.hasSource) {
      recorded.push_back(JournalPixels(r.blit.source, palettes));
      depths.push_back(r.blit.source.bpp);
    }
  }
  EXPECT_EQ(depths, (std::vector<unsigned>{1, 4, 8, 24, 32}));
  ASSERT_EQ(recorded.size(), driver.size());
  for (size_t i = 0; i < driver.size(); ++i) EXPECT_EQ(recorded[i], driver[i]) << "image " << i;
}

}  // namespace
