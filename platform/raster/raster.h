// The raster core: one small software rasteriser for device-independent bitmaps, serving the
// engine (EngBitBlt), the GDI client's memory DCs and window painting. For the layer itself, never
// for driver code.
//
// Pixels are values in the target's own format (a palette index, or the bytes of a 16, 24 or
// 32-bit pixel read low byte first); colours are 0x00BBGGRR. Every drawing call is clipped by the
// surface and by an optional region before any pixel is touched, and computes coordinates in 64
// bits, so a shape far outside the surface costs only what is visible. Nothing here throws;
// failures answer FALSE or nullptr with the last error set (ERROR_INVALID_PARAMETER for bad input,
// ERROR_NOT_ENOUGH_MEMORY) and leave the target unchanged.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/engine/font_objects.h"
#include "platform/engine/region.h"

namespace velq::plat::raster {

// The most bytes one bitmap's bits may take, and the widest or tallest bitmap.
constexpr uint64_t kMaxBitmapBytes = uint64_t{1} << 30;
constexpr LONG kMaxBitmapSide = 1 << 20;

// Bits per pixel of a BMF_1BPP .. BMF_32BPP format, 0 for any other.
PLATFORM_CPP_API ULONG BitsPerPixel(ULONG iFormat) noexcept;
// Bytes of one row of cx pixels, padded to 4 bytes; 0 when cx or the format is out of range.
PLATFORM_CPP_API uint64_t RowBytes(ULONG iFormat, LONG cx) noexcept;

// How pixel values of a bitmap mean colours. PAL_INDEXED: colors[pixel] (up to 256 entries; an
// index past them reads as black). PAL_BITFIELDS: the three masks (16 and 32 bits). PAL_RGB: red
// in the low byte (a 24-bit bitmap stores red, green, blue); PAL_BGR: blue in the low byte (DIBs:
// blue, green, red).
struct PixelColors {
  ULONG kind = PAL_BGR;
  std::vector<ULONG> colors;
  ULONG masks[3] = {0, 0, 0};  // red, green, blue

  PLATFORM_CPP_API ULONG ToColor(ULONG pixel) const noexcept;
  // Indexed: the nearest entry (the first of equals).
  PLATFORM_CPP_API ULONG FromColor(ULONG color) const noexcept;
};

// Direct access to the pixels of a bitmap SURFOBJ (STYPE_BITMAP with its bits), engine-made or
// not. From() checks the format, the size, that |lDelta| holds a row and, when cjBits is set, that
// every row lies within pvBits .. pvBits + cjBits.
struct PixelView {
  BYTE* scan0 = nullptr;  // the top row
  ptrdiff_t delta = 0;    // bytes from a row to the one below it
  LONG cx = 0;
  LONG cy = 0;
  ULONG format = 0;       // BMF_*

  PLATFORM_CPP_API static BOOL From(const SURFOBJ* pso, PixelView* out) noexcept;
  BYTE* Row(LONG y) const noexcept { return scan0 + static_cast<ptrdiff_t>(y) * delta; }
  // Unchecked single pixels (0 <= x < cx, 0 <= y < cy).
  PLATFORM_CPP_API ULONG Get(LONG x, LONG y) const noexcept;
  PLATFORM_CPP_API void Set(LONG x, LONG y, ULONG pixel) const noexcept;
};

// The layout of a bitmap to make. masks are for BMF_16BPP and BMF_32BPP (all 0: 5-5-5 and
// 8-8-8 blue-low); redFirst makes a 24 or 32-bit bitmap PAL_RGB (compatible with a red-first
// device) instead of PAL_BGR; palette entries (1 to 256, at most 2^bpp) for 1, 4 and 8 bits
// (none: a grey ramp, black and white for 1 bit).
struct BitmapDesc {
  LONG cx = 0;
  LONG cy = 0;
  ULONG format = BMF_32BPP;
  bool topDown = true;
  bool redFirst = false;
  ULONG masks[3] = {0, 0, 0};
  std::vector<ULONG> palette;
};

// A bitmap header as it arrives from outside (a DIB header, a journal record): biHeight negative
// for top-down rows; biCompression 0 (BI_RGB) or 3 (BI_BITFIELDS, with masks); stride 0 for the
// 4-byte-aligned stride; clrUsed palette entries at palette.
struct DibHeader {
  LONG biWidth = 0;
  LONG biHeight = 0;
  USHORT biBitCount = 0;
  ULONG biCompression = 0;
  ULONG masks[3] = {0, 0, 0};
  ULONG clrUsed = 0;
  const ULONG* palette = nullptr;
  uint64_t stride = 0;
};

// A device-independent bitmap with its own bits (rows 4-byte aligned, zero-filled) and an engine
// view of them: surface() is an STYPE_BITMAP SURFOBJ (pvBits, pvScan0, lDelta, fjBitmap) that
// EngBitBlt and drivers draw into.
class PLATFORM_CPP_API Bitmap {
 public:
  // nullptr on failure: sizes below 1 or above kMaxBitmapSide, bits above kMaxBitmapBytes, a bad
  // format, masks or palette.
  static std::unique_ptr<Bitmap> Create(const BitmapDesc& desc) noexcept;
  // A copy of bits described by a header; fails when the stride is below a row or the rows do not
  // fit in cjBits, or the palette is larger than the depth allows or than 256.
  static std::unique_ptr<Bitmap> FromDib(const DibHeader& h, const void* bits, uint64_t cjBits) noexcept;

  SURFOBJ* surface() noexcept { return &so_; }
  const PixelView& view() const noexcept { return view_; }
  const PixelColors& colors() const noexcept { return colors_; }
  LONG width() const noexcept { return view_.cx; }
  LONG height() const noexcept { return view_.cy; }
  ULONG format() const noexcept { return view_.format; }
  ULONG GetPixel(LONG x, LONG y) const noexcept;  // 0 outside the bitmap
  void SetPixel(LONG x, LONG y, ULONG pixel) noexcept;  // ignored outside

 private:
  Bitmap() = default;
  std::vector<BYTE> bits_;
  SURFOBJ so_{};
  PixelView view_;
  PixelColors colors_;
};

// The six standard 8 x 8 hatch surfaces (HS_HORIZONTAL .. HS_DIAGCROSS): 1 bit, top-down, line
// pixels as 1 bits; the horizontal line is row 0, the vertical line column 0, HS_FDIAGONAL the
// pixels (i, i) (falling from top left to bottom right), HS_BDIAGONAL (7 - i, i). Made once and
// kept for the process; nullptr for any other style.
PLATFORM_CPP_API SURFOBJ* HatchSurface(ULONG iHatch) noexcept;

// A translation of source pixels into target pixels.
class PLATFORM_CPP_API Translation {
 public:
  Translation() = default;  // the identity
  // Through an XLATEOBJ (nullptr: the identity); sources of up to 8 bits are tabled.
  static Translation FromXlate(XLATEOBJ* pxlo, ULONG srcFormat) noexcept;
  // Between two bitmaps' colours with the mixed-format rules: a 1-bit source maps 0 to textColor
  // and 1 to bkColor (1-bit to 1-bit copies as is); a colour source into a 1-bit target gives 1
  // for bkColor and 0 for every other colour; otherwise colour by colour.
  static Translation ForBitmaps(const PixelColors& src, ULONG srcFormat, const PixelColors& dst, ULONG dstFormat,
                                ULONG textColor, ULONG bkColor) noexcept;
  ULONG operator()(ULONG pixel) const noexcept;
  bool ok() const noexcept { return ok_; }  // false when a table could not be made

 private:
  enum class Kind { kIdentity, kTable, kXlate, kColors, kToMono };
  Kind kind_ = Kind::kIdentity;
  std::vector<ULONG> table_;
  XLATEOBJ* pxlo_ = nullptr;
  PixelColors src_, dst_;
  ULONG bk_ = 0;  // kToMono: the colour that gives 1
  bool ok_ = true;
};

// A brush in target pixels: a solid pixel, or a pattern placed by the brush origin (ox, oy) so
// that target pixel (x, y) shows pattern pixel ((x + ox) mod cx, (y + oy) mod cy), row 0 the
// pattern's top row.
struct Brush {
  bool solid = true;
  ULONG pixel = 0;
  LONG cx = 0;
  LONG cy = 0;
  std::vector<ULONG> pattern;  // cx * cy target pixels, row by row from the top
  LONG ox = 0;
  LONG oy = 0;

  static Brush Solid(ULONG pixel) noexcept { return Brush{true, pixel, 0, 0, {}, 0, 0}; }
  // The pattern surface (a bitmap SURFOBJ of up to 1024 x 1024) through the translation; FALSE on
  // a bad surface.
  PLATFORM_CPP_API static BOOL FromPattern(const SURFOBJ* pso, const Translation& xl, LONG ox, LONG oy,
                                           Brush* out) noexcept;
  // A hatch: its line pixels in fg, the rest in bg.
  PLATFORM_CPP_API static BOOL Hatch(ULONG iHatch, ULONG fg, ULONG bg, LONG ox, LONG oy, Brush* out) noexcept;
  ULONG At(int64_t x, int64_t y) const noexcept;
};

// Raster operations. A rop3 byte's bit (P << 2 | S << 1 | D) is the result for pattern P, source
// S and destination D, applied to every bit of the pixels. A rop4 holds the foreground rop3 (where
// the mask is 1, or everywhere without a mask) in bits 0-7 and the background rop3 in bits 8-15.
PLATFORM_CPP_API ULONG ApplyRop3(ULONG rop3, ULONG p, ULONG s, ULONG d) noexcept;
// The rop3 of a binary raster operation R2_BLACK (1) .. R2_WHITE (16); the low four bits are taken.
PLATFORM_CPP_API ULONG Rop2ToRop3(ULONG rop2) noexcept;
PLATFORM_CPP_API bool Rop3UsesSource(ULONG rop3) noexcept;
PLATFORM_CPP_API bool Rop3UsesPattern(ULONG rop3) noexcept;
PLATFORM_CPP_API bool Rop3UsesDest(ULONG rop3) noexcept;

// Fills: the area (and the clip, when given) with the brush through a rop3 of P and D.
PLATFORM_CPP_API BOOL FillRegion(const PixelView& dst, const Region& area, const Region* clip, const Brush& brush,
                                 ULONG rop3) noexcept;
PLATFORM_CPP_API BOOL FillRect(const PixelView& dst, const RECTL& rect, const Region* clip, const Brush& brush,
                               ULONG rop3) noexcept;
// Polygons in 28.4 and paths, ALTERNATE or WINDING, scan converted by the regions.
PLATFORM_CPP_API BOOL FillPolygons(const PixelView& dst, const POINTFIX* ppt, const ULONG* pcpt, ULONG cPolys,
                                   int iFillMode, const Region* clip, const Brush& brush, ULONG rop3) noexcept;
PLATFORM_CPP_API BOOL FillPath(const PixelView& dst, PATHOBJ* ppo, int iFillMode, const Region* clip,
                               const Brush& brush, ULONG rop3) noexcept;

// Cosmetic line styles. A pixel steps the style position by xStep (x-major lines) or yStep
// (y-major lines); entries are lengths in units of den positions, dashes first (the first a gap
// with startGap); alternate lines set every other pixel. position is where the line starts and,
// after the call, where the next line of a figure continues.
struct LineStyle {
  const ULONG* entries = nullptr;
  ULONG count = 0;
  ULONG xStep = 1;
  ULONG yStep = 1;
  ULONG den = 1;
  bool startGap = false;
  bool alternate = false;
  uint64_t position = 0;
};

// A one-pixel line from (x0, y0) to (x1, y1) in device pixels, the last pixel excluded, with a
// rop2 (R2_*) of the pen pixel; style nullptr for a solid line.
PLATFORM_CPP_API BOOL CosmeticLine(const PixelView& dst, LONG x0, LONG y0, LONG x1, LONG y1, const Region* clip,
                                   ULONG pixel, ULONG rop2, LineStyle* style) noexcept;
// A geometric stroke of the path with the line attributes (width, caps, joins, style in device
// units), widened by the regions and filled with the brush.
PLATFORM_CPP_API BOOL StrokePath(const PixelView& dst, PATHOBJ* ppo, const LINEATTRS* pla, const Region* clip,
                                 const Brush& brush, ULONG rop3) noexcept;

// Blits. rclDst (left < right, top < bottom) receives source pixels from ptlSrc on (translated)
// and mask pixels from ptlMask on; src and mask are needed only when the rop4 uses them (the
// mask is 1 bit). Parts of the source or mask outside their bitmaps read as 0.
struct BlitArgs {
  const PixelView* src = nullptr;
  POINTL ptlSrc{0, 0};
  const PixelView* mask = nullptr;
  POINTL ptlMask{0, 0};
  const Brush* brush = nullptr;
  Translation xlate;
  ULONG rop4 = 0xCCCC;
};
PLATFORM_CPP_API BOOL Blit(const PixelView& dst, const RECTL& rclDst, const Region* clip, const BlitArgs& args) noexcept;

// Stretch modes.
#ifndef BLACKONWHITE
#define BLACKONWHITE 1
#define WHITEONBLACK 2
#define COLORONCOLOR 3
#define HALFTONE 4
#endif

// A stretch of the source rectangle onto the destination rectangle; negative extents (right <
// left, bottom < top) mirror. Each target pixel takes the nearest source pixel (HALFTONE as
// COLORONCOLOR); on a shrink BLACKONWHITE ANDs and WHITEONBLACK ORs the source pixels that fall on
// one target pixel (as translated). The mask, when used, is stretched with the source (ptlMask
// is its point for the source rectangle's top left).
PLATFORM_CPP_API BOOL StretchBlit(const PixelView& dst, const RECTL& rclDst, const RECTL& rclSrc, int iMode,
                                  const Region* clip, const BlitArgs& args) noexcept;

// A 1-bit glyph (rows of (cx + 7) / 8 bytes from the top, set bits ink) with its top left at
// (x, y), ink in the pixel.
struct Glyph {
  const BYTE* bits = nullptr;
  LONG cx = 0;
  LONG cy = 0;
  LONG x = 0;
  LONG y = 0;
};
// The glyph of a font object's bitmap placed at a glyph position (its origin on the device).
PLATFORM_CPP_API Glyph GlyphAt(const GLYPHBITS* pgb, POINTL ptl) noexcept;
// The glyphs in textPixel, after the opaque rectangle (when given) in opaquePixel.
PLATFORM_CPP_API BOOL DrawGlyphs(const PixelView& dst, const Glyph* glyphs, size_t n, const Region* clip,
                                 ULONG textPixel, const RECTL* opaque, ULONG opaquePixel) noexcept;

// Writes the surface's pixels as an 8-bit RGB PNG file, colours through `colors`.
PLATFORM_CPP_API BOOL SavePng(const PixelView& v, const PixelColors& colors, const char* path) noexcept;

}  // namespace velq::plat::raster
