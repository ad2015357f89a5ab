// Pattern brushes: CreatePatternBrush and CreateBrushIndirect(BS_PATTERN) keep a copy of the
// bitmap, so that the bitmap may be changed or deleted afterwards.
#include <cstring>

#include "platform/gdi/internal/bitmap_object.h"
#include "platform/gdi/internal/dc_call.h"

namespace velq::plat::gdi {

namespace {

// Duplicates a bitmap and wraps the duplicate in a new brush in the handle table. CopyOf creates a
// bitmap of the same size, format and colours and fills it row by row; MakePatternBrush finds the
// source by handle and stores the result.
std::unique_ptr<raster::Bitmap> CopyOf(const raster::Bitmap& bm) {
  raster::BitmapDesc d;
  d.cx = bm.width();
  d.cy = bm.height();
  d.format = bm.format();
  const raster::PixelColors& c = bm.colors();
  d.redFirst = c.kind == PAL_RGB;
  if (c.kind == PAL_INDEXED) d.palette = c.colors;
  if (c.kind == PAL_BITFIELDS) std::memcpy(d.masks, c.masks, sizeof d.masks);
  auto copy = raster::Bitmap::Create(d);
  if (!copy) return nullptr;
  // Rounded up to whole bytes: 10 pixels at 1 bit each take (10 + 7) / 8 = 2. The product is
  // 64-bit so that wide bitmaps cannot overflow it.
  const size_t row = static_cast<size_t>((static_cast<uint64_t>(d.cx) * raster::BitsPerPixel(d.format) + 7) / 8);
  for (LONG y = 0; y < d.cy; ++y) std::memcpy(copy->view().Row(y), bm.view().Row(y), row);
  return copy;
}

}  // namespace

HBRUSH MakePatternBrush(HGDIOBJ hbm) {
  auto bm = FindBitmap(reinterpret_cast<HBITMAP>(hbm));
  if (!bm) return nullptr;
  std::shared_ptr<raster::Bitmap> copy = CopyOf(*bm->bm);
  if (!copy) return nullptr;
  auto brush = std::make_shared<BrushObject>();
  // The source handle is only kept for GetObjectW to report; drawing uses the copy in pattern.
  brush->lb = LOGBRUSH{BS_PATTERN, 0, reinterpret_cast<ULONG_PTR>(hbm)};
  brush->pattern = std::move(copy);
  return reinterpret_cast<HBRUSH>(InsertObject(brush));
}

}  // namespace velq::plat::gdi

using namespace velq::plat;
using namespace velq::plat::gdi;

PLATFORM_API HBRUSH CreatePatternBrush(HBITMAP hbm) {
  return Guarded<HBRUSH>(nullptr, [&] { return MakePatternBrush(reinterpret_cast<HGDIOBJ>(hbm)); });
}
