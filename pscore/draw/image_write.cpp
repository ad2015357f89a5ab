// The image writer: a source bitmap's rows converted to the samples of its header and written
// through the image's filters.
#include <cstring>

#include "model/psl2data.h"
#include "platform/base/errors.h"
#include "platform/engine/engine.h"
#include "pscore/actions/model_readers.h"
#include "pscore/draw/image.h"
#include "pscore/output/filter_dct.h"
#include "pscore/output/filter_stack.h"
#include "pscore/output/writer.h"
#include "pscore/pdev/pdev.h"
#include "pscore/pool/core_pool.h"

namespace velq::pscore {
namespace {

// Turns a source bitmap's rows into the samples that the image header announced and sends them
// through the filters to the output. WriteImage checks the source, classifies its colour
// conversion, writes the header, pushes the filters, converts row by row with RowWriter, then pops
// the filters and closes the image. The header comes before filters and conversion because it
// fills the layout and may change the flags that both depend on. Sources of 16 bits and more
// become three bytes a pixel; smaller ones stay packed unless the layout asks for expansion.
constexpr int64_t kMaxPixels = int64_t{1} << 31;
// The widest source: a converted row (3 bytes a pixel) stays well inside one 32-bit write.
constexpr int64_t kMaxWidth = int64_t{1} << 28;

// Holds the conversion state of one image. The buffer is borrowed and must have room for a whole
// converted row; the last translated pixel is remembered from one row to the next.
struct RowWriter {
  PDEV* pdev;
  XLATEOBJ* pxlo;
  INT bpp;
  INT conversion;
  const ImageLayout* layout;
  BYTE* buffer;
  ULONG lastPixel = 0;
  BYTE lastRgb[3] = {0, 0, 0};
  // Zero is a valid pixel value, so this flag, not lastPixel, tells whether lastRgb can be used.
  bool haveLast = false;

  void Map(BYTE* rgb) const {
    if (!pdev->fColourMap) return;
    for (int c = 0; c < 3; ++c) rgb[c] = pdev->abColourMap[c][rgb[c]];
  }
  // Weighs the three mapped values in 256ths: weights 64, 128 and 64 with every mapped value 200
  // give 51200 >> 8, which is 200.
  BYTE Grey(BYTE v) const {
    const BYTE* w = pdev->abGreyWeights;
    return static_cast<BYTE>((w[0] * pdev->abColourMap[0][v] + w[1] * pdev->abColourMap[1][v] +
                              w[2] * pdev->abColourMap[2][v]) >> 8);
  }
  // A row of width pixels from src (bit offset `shift` into its first byte), into buffer; the
  // number of bytes to write.
  size_t Convert(const BYTE* src, int64_t width, INT shift) {
    const ImageLayout& l = *layout;
    BYTE* out = buffer;
    if (bpp >= 16) {
      const INT step = bpp / 8;
      // Tested before the translate bit because ClassifySource sets both for a plain red and blue
      // swap, which needs no call for each pixel.
      if ((conversion & kConvertExchange) != 0) {
        for (int64_t i = 0; i < width; ++i, src += step, out += 3) {
          out[0] = src[2];
          out[1] = src[1];
          out[2] = src[0];
        }
      } else if ((conversion & kConvertTranslate) != 0) {
        for (int64_t i = 0; i < width; ++i, src += step, out += 3) {
          // The bytes are joined low byte first, so 0x34 0x12 becomes 0x1234. The step tests keep
          // the read inside the current pixel.
          ULONG px = src[0] | static_cast<ULONG>(src[1]) << 8;
          if (step >= 3) px |= static_cast<ULONG>(src[2]) << 16;
          if (step == 4) px |= static_cast<ULONG>(src[3]) << 24;
          // A run of equal pixels is translated once.
          if (!haveLast || px != lastPixel) {
            const ULONG c = XLATEOBJ_iXlate(pxlo, px);
            lastRgb[0] = static_cast<BYTE>(c);
            lastRgb[1] = static_cast<BYTE>(c >> 8);
            lastRgb[2] = static_cast<BYTE>(c >> 16);
            // The colour map is applied to the remembered colour here, so this branch returns
            // early; falling through to the mapping loop below would map it twice.
            Map(lastRgb);
            lastPixel = px;
            haveLast = true;
          }
          std::memcpy(out, lastRgb, 3);
        }
        return static_cast<size_t>(width) * 3;
      } else if (step == 3) {
        std::memcpy(out, src, static_cast<size_t>(width) * 3);
      } else {
        // Only 32-bit pixels arrive here, and their fourth byte is dropped; 16-bit ones always
        // carry the translate bit.
        for (int64_t i = 0; i < width; ++i, src += step, out += 3) std::memcpy(out, src, 3);
      }
      if (pdev->fColourMap) {
        BYTE* p = buffer;
        for (int64_t i = 0; i < width; ++i, p += 3) Map(p);
      }
      return static_cast<size_t>(width) * 3;
    }
    // With a shift the input can span one byte more than the output: 8 one-bit pixels at shift 3
    // read 2 bytes and write 1.
    const size_t inBytes = static_cast<size_t>((width * bpp + shift + 7) / 8);
    const size_t rowBytes = static_cast<size_t>((width * bpp + 7) / 8);
    if (l.expand) {
      for (int64_t i = 0; i < width; ++i) {
        const int64_t bit = i * bpp + shift;
        const BYTE byte = src[bit / 8];
        ULONG index;
        if (bpp == 8) {
          index = byte;
        } else if (bpp == 4) {
          // Four-bit pixels start at bit 0 or 4 of a byte, the high half first.
          index = (bit % 8) == 0 ? byte >> 4 : byte & 15;
        } else {
          // Eight equal one-bit pixels are expanded at once, but only when they fill a whole
          // source byte inside the row. Adding 7 here and 1 in the loop moves on by eight.
          if (shift == 0 && (i % 8) == 0 && i + 8 <= width && (byte == 0 || byte == 0xFF)) {
            const BYTE* e = l.palette[byte == 0 ? 0 : 1];
            for (int k = 0; k < 8; ++k, out += 3) std::memcpy(out, e, 3);
            i += 7;
            continue;
          }
          // The leftmost pixel is the top bit: bit 5 of a byte is reached by shifting right 2.
          index = (byte >> (7 - bit % 8)) & 1;
        }
        std::memcpy(out, l.palette[index], 3);
        out += 3;
      }
      return static_cast<size_t>(width) * 3;
    }
    if (shift != 0) {
      for (size_t i = 0; i < rowBytes; ++i) {
        // The last byte has no successor, and zero is used so that nothing past the row's input is
        // read. At shift 3, 0x16 followed by 0xA0 gives 0xB0 | 0x05, or 0xB5.
        const BYTE next = i + 1 < inBytes ? src[i + 1] : 0;
        out[i] = static_cast<BYTE>(src[i] << shift | next >> (8 - shift));
      }
    } else {
      std::memcpy(out, src, rowBytes);
    }
    // Only grey samples are mapped here. A non-zero cPalette means the samples are indices, whose
    // colours were mapped with the palette.
    if (pdev->fColourMap && l.cPalette == 0) {
      if (bpp == 8) {
        for (size_t i = 0; i < rowBytes; ++i) out[i] = Grey(out[i]);
      } else if (bpp == 4) {
        for (size_t i = 0; i < rowBytes; ++i) {
          // Each half is looked up as the top of a byte, 5 as 0x50, and the top four bits of the
          // result are kept.
          const BYTE hi = Grey(static_cast<BYTE>(out[i] & 0xF0)) & 0xF0;
          const BYTE lo = Grey(static_cast<BYTE>((out[i] & 15) << 4)) & 0xF0;
          out[i] = static_cast<BYTE>(hi | lo >> 4);
        }
      }
    }
    return rowBytes;
  }
};

}  // namespace

// Zero marks a format that cannot be drawn, and CheckSource refuses it.
INT SourceBitsPerPixel(ULONG format) {
  switch (format) {
    case BMF_1BPP: return 1;
    case BMF_4BPP: return 4;
    case BMF_8BPP: return 8;
    case BMF_16BPP: return 16;
    case BMF_24BPP: return 24;
    case BMF_32BPP: return 32;
    default: return 0;
  }
}

// Sets the last error itself on refusal, so callers just return FALSE.
BOOL CheckSource(SURFOBJ* pso, XLATEOBJ* pxlo) {
  const INT bpp = pso != nullptr ? SourceBitsPerPixel(pso->iBitmapFormat) : 0;
  bool ok = bpp != 0 && pso->pvScan0 != nullptr && pso->sizlBitmap.cx > 0 && pso->sizlBitmap.cy > 0;
  // A 16-bit pixel can only be turned into red, green and blue by the translation object.
  if (ok && bpp == 16 && pxlo == nullptr) ok = false;
  if (ok && pxlo != nullptr && (pxlo->flXlate & XO_TABLE) != 0 && pxlo->cEntries > kMaxSourceTable) ok = false;
  if (ok) {
    const int64_t cx = pso->sizlBitmap.cx, cy = pso->sizlBitmap.cy;
    const int64_t rowBytes = (cx * bpp + 7) / 8;
    // Bottom-up bitmaps have a negative stride; it is widened before negation so that the smallest
    // LONG does not overflow.
    const int64_t delta = pso->lDelta < 0 ? -static_cast<int64_t>(pso->lDelta) : pso->lDelta;
    if (cx > kMaxWidth || cx * cy > kMaxPixels || delta < rowBytes) ok = false;
  }
  if (!ok) SetLastError(ERROR_INVALID_PARAMETER);
  return ok ? TRUE : FALSE;
}

INT ClassifySource(SURFOBJ* pso, POINTL ptlSrc, XLATEOBJ* pxlo) {
  const INT bpp = SourceBitsPerPixel(pso->iBitmapFormat);
  INT flags = 0;
  if (bpp >= 16) {
    if (pxlo == nullptr) {
      flags = bpp == 32 ? kConvertDropFourth : 0;
    } else if (bpp == 16) {
      flags = kConvertTranslate;
    } else {
      // Single-channel pixels are sent through the translation to see what it does. If each
      // returns unchanged the bytes are already red first; if red and blue trade places a swap is
      // enough; any other answer means translating pixel by pixel.
      const ULONG r = XLATEOBJ_iXlate(pxlo, 0xFF), g = XLATEOBJ_iXlate(pxlo, 0xFF00);
      const ULONG b = XLATEOBJ_iXlate(pxlo, 0xFF0000), a = XLATEOBJ_iXlate(pxlo, 0xFF000000u);
      if (r == 0xFF && g == 0xFF00 && b == 0xFF0000 && a == 0) {
        flags = bpp == 32 ? kConvertDropFourth : 0;
      } else if (r == 0xFF0000 && g == 0xFF00 && b == 0xFF && a == 0) {
        flags = kConvertTranslate | kConvertExchange;
      } else {
        flags = kConvertTranslate;
      }
    }
  }
  // Set when the first pixel starts inside a byte: x 3 at 4 bits is bit 12, which leaves 4. Depths
  // of 8 bits and more never set it.
  if ((static_cast<int64_t>(ptlSrc.x) * bpp) % 8 != 0) flags |= kConvertShift;
  return flags;
}

// Only the bitmap itself is checked here, so the caller must keep the origin, width and height
// inside it.
BOOL WriteImage(PDEV* pdev, SURFOBJ* pso, int64_t width, int64_t height, POINTL ptlSrc, const RECTL& dest,
                XLATEOBJ* pxlo) {
  if (!CheckSource(pso, pxlo)) return FALSE;
  const INT bpp = SourceBitsPerPixel(pso->iBitmapFormat);
  const INT conversion = ClassifySource(pso, ptlSrc, pxlo);
  INT flags = ChooseImageFlags(pdev, width, height, bpp);
  ImageLayout* layout = static_cast<ImageLayout*>(CoreHeapAlloc(sizeof(ImageLayout)));
  if (layout == nullptr) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
  if (!WriteImageHeader(pdev, width, height, bpp, dest, pdev->fMaskInvert, pxlo, &flags, layout)) {
    CoreHeapFree(layout);
    return FALSE;
  }
  JPEGMETHOD jpeg{{0, 50}, {0, 1}, {0, 50}};
  GetJpegParameters(Settings(pdev), &jpeg);
  // Reads the component count from the layout, so it has to follow the header: an expanded palette
  // image is compressed as colour.
  DctParams dct{static_cast<INT>(width), static_cast<INT>(height), layout->components == 3 ? TRUE : FALSE,
                jpeg.quality.iValue, jpeg.fastDct.iValue != 0 ? TRUE : FALSE, jpeg.smoothing.iValue};
  // Blue-first 24-bit rows whose only conversion is the exchange go to the DCT compressor as
  // they are.
  const bool direct = (flags & kImageDct) != 0 && bpp == 24 && !pdev->fColourMap &&
                      conversion == (kConvertTranslate | kConvertExchange);
  dct.blueFirst = direct ? TRUE : FALSE;
  // Must agree with the row size the header announced: 10 pixels take 30 bytes when expanded or
  // true colour, and 2 bytes at 1 bit.
  const int64_t outBytes = layout->expand || bpp >= 16 ? width * 3 : (width * bpp + 7) / 8;
  BYTE* buffer = static_cast<BYTE*>(CoreHeapAlloc(static_cast<size_t>(outBytes) + 1));
  FilterNode* mark = nullptr;
  BOOL ok = buffer != nullptr;
  if (!ok) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  if (ok) ok = PushImageFilters(pdev, flags, &dct, &mark);
  if (ok) {
    RowWriter rows{pdev, pxlo, bpp, conversion, layout, buffer};
    const int64_t bitStart = static_cast<int64_t>(ptlSrc.x) * bpp;
    const BYTE* row = static_cast<const BYTE*>(pso->pvScan0) + static_cast<int64_t>(ptlSrc.y) * pso->lDelta +
                      bitStart / 8;
    // The row pointer already skips whole bytes and this is the rest: x 11 at 1 bit starts in byte
    // 1 with shift 3.
    const INT shift = bpp < 8 ? static_cast<INT>(bitStart % 8) : 0;
    // The row advances in the loop header, so the direct path's continue still moves to the next
    // row.
    for (int64_t y = 0; y < height && ok; ++y, row += pso->lDelta) {
      if (direct) {
        ok = WriteBytes(pdev->out, row, static_cast<DWORD>(width * 3), kModePostScript);
        continue;
      }
      const size_t n = rows.Convert(row, width, shift);
      ok = WriteBytes(pdev->out, buffer, static_cast<DWORD>(n), kModePostScript);
    }
    // Popped even after a failed write, so that this image's filters do not stay on the output.
    if (!PopFiltersTo(pdev->out, mark)) ok = FALSE;
  }
  // Reached also when the buffer or the filters could not be had, because the header has already
  // opened the data section.
  WriteEndData(pdev);
  WriteString(pdev->out, "\nendimage\n", kModePostScript);
  CoreHeapFree(buffer);
  CoreHeapFree(layout);
  return ok;
}

}  // namespace velq::pscore
