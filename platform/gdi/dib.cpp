// The DIB reader: the header and table checked in 64 bits before the bits are touched, a SURFOBJ
// over uncompressed bits, and a bounds-checked RLE8 / RLE4 decoder.
#include "platform/gdi/internal/dib.h"

#include <cstring>

#include "platform/base/errors.h"
#include "platform/engine/objects.h"

namespace velq::plat::gdi {

namespace {

bool Bad() {
  SetLastError(ERROR_INVALID_PARAMETER);
  return false;
}

ULONG FormatOf(WORD bits) {
  switch (bits) {
    case 1: return BMF_1BPP;
    case 4: return BMF_4BPP;
    case 8: return BMF_8BPP;
    case 16: return BMF_16BPP;
    case 24: return BMF_24BPP;
    case 32: return BMF_32BPP;
    default: return 0;
  }
}

// An RGBQUAD table entry as a colour 0x00BBGGRR.
ULONG QuadColor(const RGBQUAD& q) {
  return ULONG{q.rgbRed} | (ULONG{q.rgbGreen} << 8) | (ULONG{q.rgbBlue} << 16);
}

}  // namespace

XLATEOBJ* XlateToDevice(const raster::PixelColors& c) {
  std::vector<ULONG> colors(c.colors);
  HPALETTE src = c.kind == PAL_INDEXED
                     ? EngCreatePalette(PAL_INDEXED, static_cast<ULONG>(colors.size()), colors.data(), 0, 0, 0)
                 : c.kind == PAL_BITFIELDS ? EngCreatePalette(PAL_BITFIELDS, 0, nullptr, c.masks[0], c.masks[1], c.masks[2])
                                           : EngCreatePalette(c.kind, 0, nullptr, 0, 0, 0);
  HPALETTE dst = EngCreatePalette(PAL_RGB, 0, nullptr, 0, 0, 0);
  XLATEOBJ* xlo = src && dst ? CreateXlateObject(src, dst) : nullptr;
  if (src) EngDeletePalette(src);
  if (dst) EngDeletePalette(dst);
  return xlo;
}

DibSource::~DibSource() {
  if (xlo_) DeleteXlateObject(xlo_);
}

XLATEOBJ* DibSource::DeviceXlate() {
  if (!xlo_) xlo_ = XlateToDevice(colors_);
  return xlo_;
}

bool DibSource::Open(const BITMAPINFO* pbmi, UINT usage, const void* bits, uint64_t bandRows) {
  if (!pbmi) return Bad();
  if (usage != DIB_RGB_COLORS) return Bad();  // palette indices need a logical palette, which no DC has
  const BITMAPINFOHEADER& h = pbmi->bmiHeader;
  if (h.biSize != sizeof(BITMAPINFOHEADER) || h.biPlanes != 1) return Bad();
  const ULONG format = FormatOf(h.biBitCount);
  if (!format) return Bad();
  // Sides: a positive width, a height whose sign gives the row order, both under the cap.
  if (h.biWidth <= 0 || h.biWidth > kMaxDibSide || h.biHeight == 0 || h.biHeight < -kMaxDibSide ||
      h.biHeight > kMaxDibSide)
    return Bad();
  const bool rle = h.biCompression == BI_RLE8 || h.biCompression == BI_RLE4;
  switch (h.biCompression) {
    case BI_RGB: break;
    case BI_RLE8: if (h.biBitCount != 8 || h.biHeight < 0) return Bad(); break;
    case BI_RLE4: if (h.biBitCount != 4 || h.biHeight < 0) return Bad(); break;
    case BI_BITFIELDS: if (h.biBitCount != 16 && h.biBitCount != 32) return Bad(); break;
    default: return Bad();
  }
  const LONG cx = h.biWidth;
  fullHeight_ = h.biHeight < 0 ? -h.biHeight : h.biHeight;
  bottomUp_ = h.biHeight > 0;
  const uint64_t stride = (static_cast<uint64_t>(cx) * h.biBitCount + 31) / 32 * 4;
  const uint64_t rows = bandRows ? bandRows : static_cast<uint64_t>(fullHeight_);
  if (rows > static_cast<uint64_t>(fullHeight_)) return Bad();
  if (stride * static_cast<uint64_t>(fullHeight_) > kMaxDibBytes) return Bad();

  // The colours: the table (biClrUsed entries, 0 for the full one) or the masks.
  raster::PixelColors c;
  const auto* table = reinterpret_cast<const BYTE*>(pbmi) + sizeof(BITMAPINFOHEADER);
  if (h.biBitCount <= 8) {
    const uint64_t most = uint64_t{1} << h.biBitCount;
    if (h.biClrUsed > most) return Bad();
    const uint64_t n = h.biClrUsed ? h.biClrUsed : most;
    c.kind = PAL_INDEXED;
    c.colors.resize(static_cast<size_t>(n));
    for (size_t i = 0; i < n; ++i) {
      RGBQUAD q;
      std::memcpy(&q, table + i * sizeof(RGBQUAD), sizeof q);
      c.colors[i] = QuadColor(q);
    }
  } else if (h.biCompression == BI_BITFIELDS) {
    c.kind = PAL_BITFIELDS;
    std::memcpy(c.masks, table, sizeof c.masks);
  } else if (h.biBitCount == 16) {
    c.kind = PAL_BITFIELDS;
    c.masks[0] = 0x7C00u;
    c.masks[1] = 0x03E0u;
    c.masks[2] = 0x001Fu;
  } else {
    c.kind = PAL_BGR;
  }
  if (c.kind == PAL_BITFIELDS) {
    // Each mask one run of bits within the pixel, no two overlapping.
    const uint64_t limit = (uint64_t{1} << h.biBitCount) - 1;
    for (ULONG m : c.masks) {
      if (m == 0 || m > limit) return Bad();
      ULONG s = m;
      while (!(s & 1u)) s >>= 1;
      if (s & (s + 1)) return Bad();
    }
    if ((c.masks[0] & c.masks[1]) || (c.masks[0] & c.masks[2]) || (c.masks[1] & c.masks[2])) return Bad();
  }
  if (!bits) return Bad();
  colors_ = std::move(c);

  if (rle) {
    if (h.biSizeImage == 0 || h.biSizeImage > kMaxDibBytes) return Bad();
    if (!DecodeRle(static_cast<const BYTE*>(bits), h.biSizeImage, cx, h.biCompression == BI_RLE4)) return false;
    so_ = *decoded_->surface();
    view_ = decoded_->view();
    return true;
  }

  // The caller's bits, not copied: row 0 of the surface is the top row.
  auto* base = static_cast<BYTE*>(const_cast<void*>(bits));
  const auto n = static_cast<LONG>(rows);
  so_ = SURFOBJ{};
  so_.sizlBitmap = SIZEL{cx, n};
  so_.cjBits = static_cast<ULONG>(stride * rows);
  so_.pvBits = base;
  so_.pvScan0 = bottomUp_ ? base + stride * (rows - 1) : base;
  so_.lDelta = bottomUp_ ? -static_cast<LONG>(stride) : static_cast<LONG>(stride);
  so_.iBitmapFormat = format;
  so_.iType = STYPE_BITMAP;
  so_.fjBitmap = bottomUp_ ? 0 : BMF_TOPDOWN;
  if (!raster::PixelView::From(&so_, &view_)) return Bad();
  return true;
}

}  // namespace velq::plat::gdi
