// Device-independent bitmaps with their own bits: checked layouts, the colours of their pixels and
// the engine's SURFOBJ view of them.
#include <bit>
#include <cstring>
#include <new>

#include "platform/raster/internal/raster_internal.h"

namespace velq::plat::raster {
namespace {

// Builds bitmaps that own their pixel memory, from a plain description or from a DIB held by the
// caller. FromDib turns the header into a BitmapDesc, lets Create check and allocate, then copies
// the rows in. Create has MakeColors work out how pixel values map to colours, then points both
// the PixelView and the SURFOBJ at the same buffer, so drawing through either reaches the same
// bits. Rows may run up or down in memory, but y counts from the top in the view.
bool ValidMasks(const ULONG m[3], ULONG bpp) {
  const uint64_t limit = bpp >= 32 ? 0xFFFFFFFFull : ((uint64_t{1} << bpp) - 1);
  for (int i = 0; i < 3; ++i) {
    if (m[i] == 0 || m[i] > limit) return false;
    // One run of bits per channel.
    const ULONG shifted = m[i] >> std::countr_zero(m[i]);
    // Adding 1 to an unbroken run carries past it: 0x03E0 shifts down to 0x1F, and 0x1F & 0x20 is
    // 0. A mask with a gap, such as 5, leaves 5 & 6 = 4 and is refused.
    if ((shifted & (shifted + 1)) != 0) return false;
  }
  // No bit may belong to two channels.
  return (m[0] & m[1]) == 0 && (m[0] & m[2]) == 0 && (m[1] & m[2]) == 0;
}

bool MakeColors(const BitmapDesc& d, PixelColors* out) {
  const ULONG bpp = BitsPerPixel(d.format);
  PixelColors c;
  if (bpp <= 8) {
    const size_t most = size_t{1} << bpp;
    c.kind = PAL_INDEXED;
    if (d.palette.empty()) {
      for (size_t i = 0; i < most; ++i) {
        // Without a palette the indices become an even grey ramp from 0 to 255: 1 bit gives 0 and
        // 255, 4 bits go in steps of 17, and 8 bits give the index itself.
        const ULONG g = static_cast<ULONG>(i * 255 / (most - 1));
        c.colors.push_back(g | (g << 8) | (g << 16));
      }
    } else {
      if (d.palette.size() > most) return false;
      // The top byte of an entry is dropped; a palette shorter than the format allows stays short.
      for (ULONG e : d.palette) c.colors.push_back(e & 0xFFFFFFu);
    }
  } else if (bpp == 24 || (bpp == 32 && d.masks[0] == 0 && d.masks[1] == 0 && d.masks[2] == 0)) {
    c.kind = d.redFirst ? PAL_RGB : PAL_BGR;
  } else {
    c.kind = PAL_BITFIELDS;
    // Only 16-bit pixels get here without masks, since 24 bits and unmasked 32 bits were taken
    // above.
    if (d.masks[0] == 0 && d.masks[1] == 0 && d.masks[2] == 0) {
      c.masks[0] = 0x7C00u;  // 16 bits: 5-5-5
      c.masks[1] = 0x03E0u;
      c.masks[2] = 0x001Fu;
    } else {
      if (!ValidMasks(d.masks, bpp)) return false;
      std::memcpy(c.masks, d.masks, sizeof c.masks);
    }
  }
  *out = std::move(c);
  return true;
}

}  // namespace

std::unique_ptr<Bitmap> Bitmap::Create(const BitmapDesc& desc) noexcept {
  return Guarded<std::unique_ptr<Bitmap>>(nullptr, [&]() -> std::unique_ptr<Bitmap> {
    if (desc.cx <= 0 || desc.cy <= 0 || desc.cx > kMaxBitmapSide || desc.cy > kMaxBitmapSide ||
        BitsPerPixel(desc.format) == 0)
      return Fail<std::unique_ptr<Bitmap>>(nullptr, ERROR_INVALID_PARAMETER);
    const uint64_t stride = RowBytes(desc.format, desc.cx);
    const uint64_t total = stride * static_cast<uint64_t>(desc.cy);
    // Checked before allocating; the 32-bit limit also keeps the cast to cjBits below from losing
    // bits.
    if (total > kMaxBitmapBytes || total > 0xFFFFFFFFull) return Fail<std::unique_ptr<Bitmap>>(nullptr, ERROR_NOT_ENOUGH_MEMORY);
    std::unique_ptr<Bitmap> bm(new Bitmap());
    if (!MakeColors(desc, &bm->colors_)) return Fail<std::unique_ptr<Bitmap>>(nullptr, ERROR_INVALID_PARAMETER);
    bm->bits_.assign(static_cast<size_t>(total), 0);
    BYTE* base = bm->bits_.data();
    const auto rows = static_cast<size_t>(desc.cy);
    // The top row lies last in a bottom-up buffer: with 3 rows of 8 bytes, scan0 is base + 16 and
    // the delta -8, so the bottom row lands on base.
    BYTE* scan0 = desc.topDown ? base : base + static_cast<size_t>(stride) * (rows - 1);
    const auto delta = static_cast<ptrdiff_t>(stride);
    // The view and the SURFOBJ keep raw pointers into bits_, so bits_ must not be resized after
    // this.
    bm->view_ = PixelView{scan0, desc.topDown ? delta : -delta, desc.cx, desc.cy, desc.format};
    SURFOBJ& so = bm->so_;
    so.sizlBitmap = SIZEL{desc.cx, desc.cy};
    so.cjBits = static_cast<ULONG>(total);
    so.pvBits = base;
    so.pvScan0 = scan0;
    so.lDelta = static_cast<LONG>(bm->view_.delta);
    so.iUniq = engine::NextUniq();
    so.iBitmapFormat = desc.format;
    so.iType = STYPE_BITMAP;
    so.fjBitmap = desc.topDown ? BMF_TOPDOWN : 0;
    return bm;
  });
}

std::unique_ptr<Bitmap> Bitmap::FromDib(const DibHeader& h, const void* bits, uint64_t cjBits) noexcept {
  return Guarded<std::unique_ptr<Bitmap>>(nullptr, [&]() -> std::unique_ptr<Bitmap> {
    BitmapDesc d;
    switch (h.biBitCount) {
      case 1: d.format = BMF_1BPP; break;
      case 4: d.format = BMF_4BPP; break;
      case 8: d.format = BMF_8BPP; break;
      case 16: d.format = BMF_16BPP; break;
      case 24: d.format = BMF_24BPP; break;
      case 32: d.format = BMF_32BPP; break;
      default: return Fail<std::unique_ptr<Bitmap>>(nullptr, ERROR_INVALID_PARAMETER);
    }
    // The height's sign tells the row order; INT_MIN has no positive height.
    if (h.biHeight == 0 || h.biHeight == INT32_MIN || !bits) return Fail<std::unique_ptr<Bitmap>>(nullptr, ERROR_INVALID_PARAMETER);
    d.cx = h.biWidth;
    d.cy = h.biHeight < 0 ? -h.biHeight : h.biHeight;
    d.topDown = h.biHeight < 0;
    if (h.biCompression == 3) {
      if (h.biBitCount != 16 && h.biBitCount != 32) return Fail<std::unique_ptr<Bitmap>>(nullptr, ERROR_INVALID_PARAMETER);
      std::memcpy(d.masks, h.masks, sizeof d.masks);
      // Checked here as well because MakeColors takes three zero masks to mean a default layout,
      // whereas a header that announces masks must supply real ones.
      if (!ValidMasks(d.masks, h.biBitCount)) return Fail<std::unique_ptr<Bitmap>>(nullptr, ERROR_INVALID_PARAMETER);
    } else if (h.biCompression != 0) {
      return Fail<std::unique_ptr<Bitmap>>(nullptr, ERROR_INVALID_PARAMETER);
    }
    if (h.biBitCount <= 8) {
      const uint64_t most = uint64_t{1} << h.biBitCount;
      if (h.clrUsed > most || h.clrUsed > 256 || (h.clrUsed && !h.palette))
        return Fail<std::unique_ptr<Bitmap>>(nullptr, ERROR_INVALID_PARAMETER);
      // With clrUsed 0 the palette stays empty and MakeColors supplies the grey ramp.
      if (h.clrUsed) d.palette.assign(h.palette, h.palette + h.clrUsed);
    }
    // Create also refuses a width or height that is not positive or is too large, so the casts and
    // products below work on bounded values.
    std::unique_ptr<Bitmap> bm = Create(d);
    if (!bm) return nullptr;
    // Bytes that hold pixels, without padding: 10 pixels of 1 bit need (10 + 7) / 8 = 2. The last
    // row need not be padded, so 3 such rows at stride 4 fit in 4 * 2 + 2 = 10 bytes.
    const uint64_t row = (static_cast<uint64_t>(d.cx) * h.biBitCount + 7) / 8;
    const uint64_t stride = h.stride ? h.stride : RowBytes(d.format, d.cx);
    // The stride holds a row and the rows fit in the bits given.
    if (stride < row || stride > kMaxBitmapBytes || stride * static_cast<uint64_t>(d.cy - 1) + row > cjBits)
      return Fail<std::unique_ptr<Bitmap>>(nullptr, ERROR_INVALID_PARAMETER);
    const BYTE* in = static_cast<const BYTE*>(bits);
    for (LONG i = 0; i < d.cy; ++i) {
      // Row i of the file is the top row when top-down, else the bottom one.
      const LONG y = d.topDown ? i : d.cy - 1 - i;
      // Only the pixel bytes are copied, so the input stride may differ from the bitmap's own and
      // the padding keeps its zeros.
      std::memcpy(bm->view_.Row(y), in + stride * static_cast<uint64_t>(i), static_cast<size_t>(row));
    }
    return bm;
  });
}

ULONG Bitmap::GetPixel(LONG x, LONG y) const noexcept {
  // Outside the bitmap the result is 0, which a caller cannot tell from a pixel whose value is 0.
  if (x < 0 || y < 0 || x >= view_.cx || y >= view_.cy) return 0;
  return view_.Get(x, y);
}

void Bitmap::SetPixel(LONG x, LONG y, ULONG pixel) noexcept {
  if (x < 0 || y < 0 || x >= view_.cx || y >= view_.cy) return;
  view_.Set(x, y, pixel);
}

}  // namespace velq::plat::raster
