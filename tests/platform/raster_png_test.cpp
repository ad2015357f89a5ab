// PNG capture: a surface written by the raster core and read back by libpng with the same pixels.
#include <gtest/gtest.h>
#include <png.h>

#include <random>
#include <string>

#include "tests/platform/raster_fixtures.h"
#include "tests/support/scratch_dir.h"

namespace {

using namespace velq::plat::raster;
using velq::test::FillRandom;
using velq::test::MakeBitmap;

// On failure this returns an empty vector and leaves *w and *h as they were, so the caller's zeros
// make its size assertions fail.
std::vector<png_byte> ReadPng(const std::string& path, png_uint_32* w, png_uint_32* h) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return {};
  // The format is set between the two calls because PNG_IMAGE_SIZE reads it: with RGB a 7x5 image
  // needs 105 bytes, whatever pixel format the file holds.
  image.format = PNG_FORMAT_RGB;
  std::vector<png_byte> buf(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, buf.data(), 0, nullptr)) return {};
  *w = image.width;
  *h = image.height;
  return buf;
}

TEST(RasterPng, WrittenAndReadBackWithTheSamePixels) {
  velq::test::ScratchDir dir;
  std::mt19937 rng(17);
  struct Case {
    ULONG format;
    std::vector<ULONG> palette;
    bool topDown;
  };
  // Seven pixels at 1 bpp leave one bit of the byte unused, and the cases cover both row orders.
  for (const Case& c : {Case{BMF_24BPP, {}, false}, Case{BMF_1BPP, {0x0000FF, 0xFFEE00}, true}, Case{BMF_16BPP, {}, true}}) {
    auto bm = MakeBitmap(7, 5, c.format, c.topDown, c.palette);
    FillRandom(*bm, rng);
    const std::string path = dir.path() + "/shot.png";
    ASSERT_TRUE(SavePng(bm->view(), bm->colors(), path.c_str()));
    png_uint_32 w = 0, h = 0;
    const auto rgb = ReadPng(path, &w, &h);
    ASSERT_EQ(w, 7u);
    ASSERT_EQ(h, 5u);
    ASSERT_EQ(rgb.size(), 7u * 5u * 3u);
    for (LONG y = 0; y < 5; ++y)
      for (LONG x = 0; x < 7; ++x) {
        const ULONG c2 = bm->colors().ToColor(bm->GetPixel(x, y));
        // Row stride 0 above means tightly packed rows, so pixel (2, 1) starts at byte (7 + 2) * 3
        // = 27.
        const size_t k = static_cast<size_t>(y * 7 + x) * 3;
        // Red goes into the low byte: the bytes FF 00 00 give 0x0000FF, the first palette colour.
        ASSERT_EQ(ULONG{rgb[k]} | (ULONG{rgb[k + 1]} << 8) | (ULONG{rgb[k + 2]} << 16), c2) << x << "," << y;
      }
  }
  // A folder that does not exist fails cleanly.
  auto bm = MakeBitmap(2, 2, BMF_8BPP);
  EXPECT_FALSE(SavePng(bm->view(), bm->colors(), (dir.path() + "/missing/shot.png").c_str()));
}

}  // namespace
