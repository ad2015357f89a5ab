// The bitmap writers of the core: source bitmaps as PostScript Level 2 images through the image
// procedures (resource 5), one-colour bitmaps as image masks, and the blit entries (slots 22-24).
#pragma once

#include <cstdint>

#include "platform/base/types.h"
#include "platform/engine/ddi_objects.h"
#include "platform/engine/ddi_types.h"

namespace velq::pscore {

struct PDEV;

// Image flags: at most one compressor, at most one encoder.
constexpr INT kImageRunLength = 0x01;
constexpr INT kImageAscii85 = 0x02;
constexpr INT kImageProtocol = 0x04;  // the binary protocol encoder (TBCP)
constexpr INT kImageLzw = 0x08;
constexpr INT kImageDct = 0x40;
constexpr INT kImageFlate = 0x80;
constexpr INT kImageCompressors = kImageRunLength | kImageLzw | kImageDct | kImageFlate;

// Conversion flags of a source.
constexpr INT kConvertShift = 0x01;
constexpr INT kConvertTranslate = 0x02;
constexpr INT kConvertExchange = 0x04;
constexpr INT kConvertDropFourth = 0x08;

// The largest palette a source table may bring; larger tables are refused as bad input.
constexpr ULONG kMaxSourceTable = 1u << 16;

// One source bitmap to draw: the part of pso at (x, y) of width x height pixels onto the
// destination rectangle (which may be mirrored: right < left or bottom < top).
struct ImageRequest {
  PDEV* pdev;
  CLIPOBJ* pco;
  SURFOBJ* pso;
  int64_t width;
  int64_t height;
  POINTL ptlSrc;
  RECTL rclDest;
  XLATEOBJ* pxlo;
};

// The bits per pixel of a source format; 0 for a format the image writer does not take.
INT SourceBitsPerPixel(ULONG iBitmapFormat);
// Whether the source can be drawn at all (format, XLATEOBJ, table size, bits, sizes in range);
// FALSE with ERROR_INVALID_PARAMETER otherwise.
BOOL CheckSource(SURFOBJ* pso, XLATEOBJ* pxlo);

INT ClassifySource(SURFOBJ* pso, POINTL ptlSrc, XLATEOBJ* pxlo);
INT ChooseImageFlags(PDEV* pdev, int64_t width, int64_t height, INT bitsPerPixel);
INT ImageProcIndex(INT flags);
// Pushes the encoder and the compressor of the flags; *mark receives the head to pop back to.
BOOL PushImageFilters(PDEV* pdev, INT flags, const void* params, struct FilterNode** mark);
void WriteBeginData(PDEV* pdev, int64_t rows, int64_t bytesPerRow, INT flags, INT operatorLength);
void WriteEndData(PDEV* pdev);
BOOL EnsureResources(PDEV* pdev, DWORD mask);

// What the header decided about the samples.
struct ImageLayout {
  INT outBits;      // bits per sample component on the stream (1, 4 or 8)
  INT components;   // 1 or 3
  BOOL expand;      // indices expanded through palette to 8-bit RGB (DCT)
  ULONG cPalette;   // entries of palette
  BYTE palette[256][3];  // red, green, blue after the colour maps
};
// bitsPerPixel is the source's (1, 4, 8, 16, 24 or 32); the samples go out as the layout says.
BOOL WriteImageHeader(PDEV* pdev, int64_t width, int64_t height, INT bitsPerPixel, const RECTL& dest,
                      BOOL decodeInverted, XLATEOBJ* pxlo, INT* flags, ImageLayout* layout);

BOOL WriteImage(PDEV* pdev, SURFOBJ* pso, int64_t width, int64_t height, POINTL ptlSrc, const RECTL& dest,
                XLATEOBJ* pxlo);
BOOL DrawBitmap(const ImageRequest& request, BOOL stretch);
BOOL DrawTwoColourBitmap(PDEV* pdev, SURFOBJ* pso, POINTL ptlSrc, const RECTL& dest, CLIPOBJ* pco, XLATEOBJ* pxlo);

// The hand-off of the raster operations PostScript cannot express.
BOOL EngineBlit(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclTrg,
                POINTL* pptlSrc, POINTL* pptlMask, BRUSHOBJ* pbo, POINTL* pptlBrush, ROP4 rop4);

}  // namespace velq::pscore

// Slots 22-24.
BOOL pdlBitBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclTrg,
               POINTL* pptlSrc, POINTL* pptlMask, BRUSHOBJ* pbo, POINTL* pptlBrush, ROP4 rop4);
BOOL pdlStretchBlt(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                   COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest, RECTL* prclSrc, POINTL* pptlMask,
                   ULONG iMode);
BOOL pdlCopyBits(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDest, POINTL* pptlSrc);
