// Small fixtures for the raster core's tests: bitmaps of a format, random pixels, and the pixels
// of a view copied out.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

#include "platform/raster/raster.h"

namespace velq::test {

inline std::unique_ptr<plat::raster::Bitmap> MakeBitmap(LONG cx, LONG cy, ULONG format, bool topDown = true,
                                                        std::vector<ULONG> palette = {}, bool redFirst = false) {
  plat::raster::BitmapDesc d;
  d.cx = cx;
  d.cy = cy;
  d.format = format;
  d.topDown = topDown;
  d.redFirst = redFirst;
  d.palette = std::move(palette);
  auto bm = plat::raster::Bitmap::Create(d);
  if (!bm) ADD_FAILURE() << "Bitmap::Create failed";
  return bm;
}

// Every pixel random within the format's depth.
inline void FillRandom(plat::raster::Bitmap& bm, std::mt19937& rng) {
  const ULONG bpp = plat::raster::BitsPerPixel(bm.format());
  const ULONG mask = bpp >= 32 ? 0xFFFFFFFFu : ((1u << bpp) - 1);
  for (LONG y = 0; y < bm.height(); ++y)
    for (LONG x = 0; x < bm.width(); ++x) bm.SetPixel(x, y, static_cast<ULONG>(rng()) & mask);
}

inline std::vector<ULONG> Pixels(const plat::raster::PixelView& v) {
  std::vector<ULONG> out;
  for (LONG y = 0; y < v.cy; ++y)
    for (LONG x = 0; x < v.cx; ++x) out.push_back(v.Get(x, y));
  return out;
}

}  // namespace velq::test
