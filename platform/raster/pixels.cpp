// Pixel formats: row sizes, single pixels of every depth, the meaning of pixel values as colours,
// and views of bitmap surfaces.
#include <bit>
#include <cstdint>

#include "platform/raster/internal/raster_internal.h"

namespace velq::plat::raster {
namespace {

// Translates between bytes in memory, pixel values and 0x00BBGGRR colours. PixelView::From checks
// a surface's size, stride and memory range once, and Get and Set then address pixels with no
// further checks, so their callers must keep coordinates in range. PixelColors works on values
// alone: ToColor and FromColor give a pixel value its meaning through a palette, channel masks or
// a byte order, whatever the memory layout.
ULONG SwapRedBlue(ULONG c) { return ((c & 0xFFu) << 16) | (c & 0xFF00u) | ((c >> 16) & 0xFFu); }

// Scales a channel to 0..255, rounding to nearest. For mask 0x7C00 the shift is 10 and max is 31,
// so a field of 16 gives (16 * 255 + 15) / 31 = 132.
ULONG ChannelToByte(ULONG c, ULONG mask) {
  if (mask == 0) return 0;
  const int shift = std::countr_zero(mask);
  const uint64_t max = mask >> shift;
  return static_cast<ULONG>((((c & mask) >> shift) * 255 + max / 2) / max);
}

// The inverse of ChannelToByte, also rounded: 132 under a 5-bit mask gives (132 * 31 + 127) / 255
// = 16. A zero mask returns early, since max would be 0 and the shift as wide as the type.
ULONG ByteToChannel(ULONG byte, ULONG mask) {
  if (mask == 0) return 0;
  const int shift = std::countr_zero(mask);
  const uint64_t max = mask >> shift;
  return static_cast<ULONG>(((byte * max + 127) / 255) << shift) & mask;
}

}  // namespace

ULONG BitsPerPixel(ULONG iFormat) noexcept {
  switch (iFormat) {
    case BMF_1BPP: return 1;
    case BMF_4BPP: return 4;
    case BMF_8BPP: return 8;
    case BMF_16BPP: return 16;
    case BMF_24BPP: return 24;
    case BMF_32BPP: return 32;
    default: return 0;
  }
}

uint64_t RowBytes(ULONG iFormat, LONG cx) noexcept {
  const ULONG bpp = BitsPerPixel(iFormat);
  if (bpp == 0 || cx <= 0) return 0;
  // Rounds up to whole 32-bit units: 33 pixels at 1 bit need 2 units, so 8 bytes.
  return ((static_cast<uint64_t>(cx) * bpp + 31) / 32) * 4;
}

ULONG PixelColors::ToColor(ULONG pixel) const noexcept {
  switch (kind) {
    case PAL_INDEXED: return pixel < colors.size() ? colors[pixel] & 0xFFFFFFu : 0;
    case PAL_BITFIELDS:
      return ChannelToByte(pixel, masks[0]) | (ChannelToByte(pixel, masks[1]) << 8) |
             (ChannelToByte(pixel, masks[2]) << 16);
    case PAL_BGR: return SwapRedBlue(pixel & 0xFFFFFFu);
    default: return pixel & 0xFFFFFFu;
  }
}

ULONG PixelColors::FromColor(ULONG color) const noexcept {
  color &= 0xFFFFFFu;
  switch (kind) {
    case PAL_INDEXED: {
      // An empty palette falls through the loop and yields index 0.
      ULONG best = 0;
      uint64_t bestDist = UINT64_MAX;
      for (size_t i = 0; i < colors.size(); ++i) {
        uint64_t dist = 0;
        for (int k = 0; k < 3; ++k) {
          const int64_t d = static_cast<int64_t>((colors[i] >> (8 * k)) & 0xFF) - static_cast<int64_t>((color >> (8 * k)) & 0xFF);
          dist += static_cast<uint64_t>(d * d);
        }
        // The strict comparison keeps the lowest index among equally near entries.
        if (dist < bestDist) {
          bestDist = dist;
          best = static_cast<ULONG>(i);
        }
      }
      return best;
    }
    case PAL_BITFIELDS:
      return ByteToChannel(color & 0xFF, masks[0]) | ByteToChannel((color >> 8) & 0xFF, masks[1]) |
             ByteToChannel((color >> 16) & 0xFF, masks[2]);
    case PAL_BGR: return SwapRedBlue(color);
    default: return color;
  }
}

bool ValidView(const PixelView& v) {
  return v.scan0 && v.cx > 0 && v.cy > 0 && BitsPerPixel(v.format) != 0;
}

BOOL PixelView::From(const SURFOBJ* pso, PixelView* out) noexcept {
  if (!pso || !out || pso->iType != STYPE_BITMAP || !pso->pvScan0) return Fail<BOOL>(FALSE, ERROR_INVALID_PARAMETER);
  const LONG cx = pso->sizlBitmap.cx, cy = pso->sizlBitmap.cy;
  if (cx <= 0 || cy <= 0 || cx > kMaxBitmapSide || cy > kMaxBitmapSide) return Fail<BOOL>(FALSE, ERROR_INVALID_PARAMETER);
  // Counts only the bytes the pixels occupy, without 4-byte padding, so a tightly packed surface
  // is accepted: 5 pixels at 24 bits need 15 bytes. An unknown format has 0 bits per pixel, making
  // row 0, which is rejected below.
  const uint64_t row = (static_cast<uint64_t>(cx) * BitsPerPixel(pso->iBitmapFormat) + 7) / 8;
  const int64_t delta = pso->lDelta;
  const uint64_t stride = static_cast<uint64_t>(delta < 0 ? -delta : delta);
  if (row == 0 || stride < row) return Fail<BOOL>(FALSE, ERROR_INVALID_PARAMETER);
  if (pso->cjBits != 0) {
    // Every row within pvBits .. pvBits + cjBits.
    if (!pso->pvBits) return Fail<BOOL>(FALSE, ERROR_INVALID_PARAMETER);
    const auto base = reinterpret_cast<uintptr_t>(pso->pvBits);
    const auto scan0 = reinterpret_cast<uintptr_t>(pso->pvScan0);
    // The last row needs only its pixel bytes, not a full stride: an 8 x 8 hatch with stride 4
    // spans 4 * 7 + 1 = 29 bytes.
    const uint64_t span = stride * static_cast<uint64_t>(cy - 1) + row;
    // With a negative stride the top row has the highest address, so the lowest byte belongs to
    // the bottom row. The next line rejects a subtraction that wrapped below zero.
    const uintptr_t first = delta >= 0 ? scan0 : scan0 - stride * static_cast<uint64_t>(cy - 1);
    if (delta < 0 && scan0 < stride * static_cast<uint64_t>(cy - 1)) return Fail<BOOL>(FALSE, ERROR_INVALID_PARAMETER);
    // Compared by subtraction in this order, so that no sum of address and size can overflow.
    if (first < base || first - base > pso->cjBits || span > pso->cjBits - (first - base))
      return Fail<BOOL>(FALSE, ERROR_INVALID_PARAMETER);
  }
  *out = PixelView{static_cast<BYTE*>(pso->pvScan0), static_cast<ptrdiff_t>(delta), cx, cy, pso->iBitmapFormat};
  return TRUE;
}

ULONG PixelView::Get(LONG x, LONG y) const noexcept {
  const BYTE* row = Row(y);
  switch (format) {
    case BMF_1BPP: return (row[x >> 3] >> (7 - (x & 7))) & 1u;
    // An even x is the high half of the byte.
    case BMF_4BPP: return (x & 1) ? (row[x >> 1] & 0x0Fu) : (row[x >> 1] >> 4);
    case BMF_8BPP: return row[x];
    case BMF_16BPP: return row[2 * x] | (ULONG{row[2 * x + 1]} << 8);
    case BMF_24BPP: return row[3 * x] | (ULONG{row[3 * x + 1]} << 8) | (ULONG{row[3 * x + 2]} << 16);
    case BMF_32BPP:
      return row[4 * x] | (ULONG{row[4 * x + 1]} << 8) | (ULONG{row[4 * x + 2]} << 16) | (ULONG{row[4 * x + 3]} << 24);
    default: return 0;
  }
}

void PixelView::Set(LONG x, LONG y, ULONG pixel) const noexcept {
  BYTE* row = Row(y);
  switch (format) {
    case BMF_1BPP: {
      const BYTE bit = static_cast<BYTE>(0x80u >> (x & 7));
      // Pixels below 8 bits share a byte with their neighbours, so Set reads it and writes it
      // back; two threads setting adjacent pixels could lose one of the changes.
      row[x >> 3] = (pixel & 1u) ? static_cast<BYTE>(row[x >> 3] | bit) : static_cast<BYTE>(row[x >> 3] & ~bit);
      break;
    }
    case BMF_4BPP: {
      BYTE& b = row[x >> 1];
      b = (x & 1) ? static_cast<BYTE>((b & 0xF0u) | (pixel & 0x0Fu)) : static_cast<BYTE>((b & 0x0Fu) | ((pixel & 0x0Fu) << 4));
      break;
    }
    case BMF_8BPP: row[x] = static_cast<BYTE>(pixel); break;
    case BMF_16BPP:
    case BMF_24BPP:
    case BMF_32BPP: {
      const int bytes = static_cast<int>(BitsPerPixel(format) / 8);
      // Stores the low byte first whatever the machine's byte order, matching Get, and needs no
      // alignment.
      for (int k = 0; k < bytes; ++k) row[x * bytes + k] = static_cast<BYTE>(pixel >> (8 * k));
      break;
    }
    default: break;
  }
}

}  // namespace velq::plat::raster
