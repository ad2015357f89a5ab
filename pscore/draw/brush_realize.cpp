// DrvRealizeBrush: a compact copy of every brush that is not a solid colour. Pattern rows are
// kept as the pattern's surface has them, except that 16- and 32-bit patterns, and 24-bit ones
// whose bytes are not red first, are converted to 24-bit red, green, blue rows stored top-down.
// The record's size is worked out in 64 bits; a pattern whose record cannot be allocated in one
// block fails with ERROR_INVALID_PARAMETER.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "pscore/draw/draw.h"
#include "pscore/pdev/pdev.h"

namespace velq::pscore {
namespace {

constexpr uint64_t kHeaderSize = offsetof(RealizedBrush, abBits);
constexpr uint64_t kMaxRecord = 0x7FFFFFF0u;

ULONG BitsPerPixel(ULONG format) {
  switch (format) {
    case BMF_1BPP: return 1;
    case BMF_4BPP: return 4;
    case BMF_8BPP: return 8;
    default: return 24;
  }
}

// A 24-bit pattern whose translation does not leave red, green and blue where they are.
bool TranslatesChannels(XLATEOBJ* pxlo) {
  if (pxlo == nullptr) return false;
  return XLATEOBJ_iXlate(pxlo, 0xFF) != 0xFF || XLATEOBJ_iXlate(pxlo, 0xFF00) != 0xFF00 ||
         XLATEOBJ_iXlate(pxlo, 0xFF0000) != 0xFF0000;
}

ULONG PixelAt(const BYTE* row, LONG x, ULONG format) {
  switch (format) {
    case BMF_16BPP: return static_cast<ULONG>(row[2 * x] | row[2 * x + 1] << 8);
    case BMF_24BPP: return static_cast<ULONG>(row[3 * x] | row[3 * x + 1] << 8 | row[3 * x + 2] << 16);
    default: return static_cast<ULONG>(row[4 * x] | row[4 * x + 1] << 8 | row[4 * x + 2] << 16) |
                    static_cast<ULONG>(row[4 * x + 3]) << 24;
  }
}

// Each pixel through the translation into red, green, blue bytes, visual rows from the top.
void ConvertRows(RealizedBrush* rb, const SURFOBJ* pat, XLATEOBJ* pxlo, uint64_t stride) {
  for (ULONG y = 0; y < rb->cy; ++y) {
    const BYTE* src = static_cast<const BYTE*>(pat->pvScan0) + static_cast<ptrdiff_t>(y) * pat->lDelta;
    BYTE* dst = rb->abBits + y * stride;
    std::memset(dst, 0, stride);
    for (ULONG x = 0; x < rb->cx; ++x) {
      ULONG c = PixelAt(src, static_cast<LONG>(x), pat->iBitmapFormat);
      if (pxlo != nullptr) c = XLATEOBJ_iXlate(pxlo, c);
      dst[3 * x] = static_cast<BYTE>(c);
      dst[3 * x + 1] = static_cast<BYTE>(c >> 8);
      dst[3 * x + 2] = static_cast<BYTE>(c >> 16);
    }
  }
}

// The rows byte for byte in memory order, from the lowest address.
void CopyRows(RealizedBrush* rb, const SURFOBJ* pat, uint64_t stride) {
  const uint64_t delta = static_cast<uint64_t>(std::llabs(pat->lDelta));
  for (ULONG r = 0; r < rb->cy; ++r) {
    std::memcpy(rb->abBits + r * stride, static_cast<const BYTE*>(pat->pvBits) + r * delta, stride);
  }
}

}  // namespace

ULONG PaletteEntry(const RealizedBrush& rb, ULONG i, ULONG fallback) {
  if (i >= rb.cColors) return fallback;
  const auto* palette = reinterpret_cast<const ULONG*>(reinterpret_cast<const BYTE*>(&rb) + rb.dpColors);
  ULONG c = 0;
  std::memcpy(&c, palette + i, sizeof c);
  return c & 0xFFFFFF;
}

}  // namespace velq::pscore

using namespace velq::pscore;

BOOL pdlRealizeBrush(BRUSHOBJ* pbo, SURFOBJ* psoTarget, SURFOBJ* psoPattern, SURFOBJ*, XLATEOBJ* pxlo, ULONG iHatch) {
  PDEV* pdev = DrawingPdev(psoTarget);
  if (DrawingGate(pdev) < 0) return FALSE;
  if (pbo == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const bool pattern = iHatch >= HS_DDI_MAX && psoPattern != nullptr;
  if (iHatch > HS_DDI_MAX && psoPattern == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  ULONG format = 0, cx = 0, cy = 0;
  bool convert = false;
  uint64_t stride = 0, bits = 0;
  if (pattern) {
    format = psoPattern->iBitmapFormat;
    if (format < BMF_1BPP || format > BMF_32BPP || psoPattern->sizlBitmap.cx <= 0 || psoPattern->sizlBitmap.cy <= 0) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    cx = static_cast<ULONG>(psoPattern->sizlBitmap.cx);
    cy = static_cast<ULONG>(psoPattern->sizlBitmap.cy);
    convert = format == BMF_16BPP || format == BMF_32BPP || (format == BMF_24BPP && TranslatesChannels(pxlo));
    if (format == BMF_16BPP && pxlo == nullptr) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    stride = (uint64_t{cx} * BitsPerPixel(format) + 31) / 32 * 4;
    if (stride > kMaxRecord || uint64_t{cy} > kMaxRecord / stride) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    bits = stride * cy;
    // The rows the surface must hold.
    const uint64_t srcRow = (uint64_t{cx} * (format == BMF_16BPP ? 16 : format == BMF_32BPP ? 32 : BitsPerPixel(format)) + 7) / 8;
    const uint64_t delta = static_cast<uint64_t>(std::llabs(psoPattern->lDelta));
    if (psoPattern->pvScan0 == nullptr || psoPattern->pvBits == nullptr || delta < srcRow || (!convert && delta < stride)) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
  }
  const bool table = pxlo != nullptr && (pxlo->flXlate & XO_TABLE) != 0 && pxlo->pulXlate != nullptr;
  const uint64_t colours = table ? pxlo->cEntries : 0;
  const uint64_t size = kHeaderSize + bits + colours * 4;
  if (colours > kMaxRecord / 4 || size > kMaxRecord) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  auto* rb = static_cast<RealizedBrush*>(BRUSHOBJ_pvAllocRbrush(pbo, static_cast<ULONG>(size)));
  if (rb == nullptr) return FALSE;
  std::memset(rb, 0, kHeaderSize);
  rb->iHatch = iHatch;
  rb->cColors = static_cast<ULONG>(colours);
  rb->dpColors = static_cast<ULONG>(kHeaderSize + bits);
  if (colours > 0) std::memcpy(reinterpret_cast<BYTE*>(rb) + rb->dpColors, pxlo->pulXlate, colours * 4);
  if (pattern) {
    rb->cx = cx;
    rb->cy = cy;
    // Copied rows are in memory order: row 0 is the top row exactly when the rows run downward.
    rb->fjBitmap = (psoPattern->fjBitmap & ~BMF_TOPDOWN) | (psoPattern->lDelta > 0 ? BMF_TOPDOWN : 0);
    if (convert) {
      rb->iFormat = BMF_24BPP;
      rb->fjBitmap |= BMF_TOPDOWN;
      ConvertRows(rb, psoPattern, pxlo, stride);
    } else {
      rb->iFormat = format;
      CopyRows(rb, psoPattern, stride);
    }
  }
  pbo->pvRbrush = rb;
  return TRUE;
}
