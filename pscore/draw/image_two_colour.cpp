// One-colour bitmaps: a source of white and one other colour is written as an image mask in that
// colour.
#include <cstring>
#include <utility>

#include "model/setting_ids.h"
#include "pscore/actions/option_access.h"
#include "platform/base/errors.h"
#include "pscore/draw/draw.h"
#include "pscore/draw/graphics_state.h"
#include "pscore/draw/image.h"
#include "pscore/output/filter_stack.h"
#include "pscore/output/writer.h"
#include "pscore/pdev/pdev.h"
#include "pscore/pool/core_pool.h"

namespace velq::pscore {
namespace {

// Scans the source pixels under the destination and, if they hold only white and one other colour,
// writes them as a one-bit mask painted in that colour. The source is read twice through
// PixelReader: the first pass only looks for a second non-white colour, and the second packs the
// bits. A refusal by the first pass comes before any output. Source and destination are matched
// pixel for pixel, so clamping one moves or shrinks the other.
constexpr DWORD kPiece = 32;

// The colour of a pixel as red, green, blue.
struct PixelReader {
  const SURFOBJ* pso;
  const BYTE (*palette)[3];  // 8 bits: red, green, blue of each index
  bool redFirst;             // 24 bits: byte 0 is red
  // Does no bounds check: x and y must already be clamped to the bitmap. A negative lDelta walks
  // upwards from pvScan0.
  void Rgb(int64_t x, int64_t y, BYTE* rgb) const {
    const BYTE* row = static_cast<const BYTE*>(pso->pvScan0) + y * pso->lDelta;
    if (palette != nullptr) {
      std::memcpy(rgb, palette[row[x]], 3);
    } else {
      const BYTE* p = row + x * 3;
      rgb[0] = redFirst ? p[0] : p[2];
      rgb[1] = p[1];
      rgb[2] = redFirst ? p[2] : p[0];
    }
  }
};

bool White(const BYTE* rgb) { return rgb[0] == 255 && rgb[1] == 255 && rgb[2] == 255; }

}  // namespace

BOOL DrawTwoColourBitmap(PDEV* pdev, SURFOBJ* pso, POINTL ptlSrc, const RECTL& dest, CLIPOBJ* pco, XLATEOBJ* pxlo) {
  if (pso == nullptr || pso->iType != STYPE_BITMAP || pso->pvScan0 == nullptr) return FALSE;
  // An 8-bit source is taken only with a table, since its indices have no colours otherwise.
  const bool eight = pso->iBitmapFormat == BMF_8BPP && pxlo != nullptr && (pxlo->flXlate & XO_TABLE) != 0 &&
                     pxlo->pulXlate != nullptr;
  if (!eight && pso->iBitmapFormat != BMF_24BPP) return FALSE;
  // The pixel reads below rely on this check that a row's stride covers the bitmap's width.
  if (!CheckSource(pso, pxlo)) return FALSE;
  PixelReader reader{pso, nullptr, true};
  BYTE (*palette)[3] = nullptr;
  if (eight) {
    palette = static_cast<BYTE(*)[3]>(CoreHeapAlloc(256 * 3));
    if (palette == nullptr) return FALSE;
    const ULONG n = pxlo->cEntries < 256 ? pxlo->cEntries : 256;
    // All 256 entries are filled, black past the table's end, so any source byte is a valid index.
    for (ULONG i = 0; i < 256; ++i) {
      const ULONG c = i < n ? pxlo->pulXlate[i] : 0;
      palette[i][0] = static_cast<BYTE>(c);
      palette[i][1] = static_cast<BYTE>(c >> 8);
      palette[i][2] = static_cast<BYTE>(c >> 16);
    }
    reader.palette = palette;
  } else if (pxlo != nullptr) {
    // Only the exchange bit is read, and the source position affects only the shift bit, so a zero
    // origin will do.
    reader.redFirst = (ClassifySource(pso, POINTL{0, 0}, pxlo) & kConvertExchange) == 0;
  }
  int64_t x0 = ptlSrc.x, y0 = ptlSrc.y;
  int64_t w = static_cast<int64_t>(dest.right) - dest.left, h = static_cast<int64_t>(dest.bottom) - dest.top;
  if (w < 0) w = -w;
  if (h < 0) h = -h;
  RECTL to = dest;
  // A source starting left of the bitmap loses those columns on both sides: x0 of -3 with a
  // destination from 10 to 30 gives w 17 and left 13.
  if (x0 < 0) { w += x0; to.left -= static_cast<LONG>(x0); x0 = 0; }
  if (y0 < 0) { h += y0; to.top -= static_cast<LONG>(y0); y0 = 0; }
  // A source that starts beyond the bitmap makes w zero or negative; the scan then runs over
  // nothing and the empty case below returns.
  if (w > pso->sizlBitmap.cx - x0) w = pso->sizlBitmap.cx - x0;
  if (h > pso->sizlBitmap.cy - y0) h = pso->sizlBitmap.cy - y0;
  BYTE colour[3] = {0, 0, 0};
  bool found = false;
  for (int64_t y = 0; y < h; ++y) {
    for (int64_t x = 0; x < w; ++x) {
      BYTE rgb[3];
      reader.Rgb(x0 + x, y0 + y, rgb);
      // White is skipped before the comparison, so an all-white source passes with the colour left
      // black.
      if (White(rgb)) continue;
      if (!found) {
        std::memcpy(colour, rgb, 3);
        found = true;
      } else if (std::memcmp(colour, rgb, 3) != 0) {
        CoreHeapFree(palette);
        return FALSE;
      }
    }
  }
  // An empty area counts as drawn, and leaves before an image of no size could be written.
  if (w <= 0 || h <= 0) {
    CoreHeapFree(palette);
    return TRUE;
  }
  // The far edges follow the clamped size: left 13 and w 15 give right 28.
  if (dest.right >= dest.left) to.right = static_cast<LONG>(to.left + w);
  if (dest.bottom >= dest.top) to.bottom = static_cast<LONG>(to.top + h);
  // The clip test gets an ordered rectangle, while to keeps its direction and so the sign of the
  // width and height written below.
  RECTL clipTest = to;
  if (clipTest.right < clipTest.left) std::swap(clipTest.left, clipTest.right);
  if (clipTest.bottom < clipTest.top) std::swap(clipTest.top, clipTest.bottom);
  const BOOL clipped = SelectClip(pdev, pco, nullptr, &clipTest);
  BOOL ok = EnsureResources(pdev, kJobProcsetUtilities | kJobProcsetImages);
  CoreOutput& out = pdev->out;
  if (ok) {
    if (pdev->fColourMap) {
      // Mapping waits until the scan is over, because the scan compares unmapped source colours.
      for (int c = 0; c < 3; ++c) colour[c] = pdev->abColourMap[c][colour[c]];
    }
    WritePrintf(out, "%d 256 div %d 256 div %d 256 div r\n", colour[0], colour[1], colour[2]);
    // written past the colour cache: the next colour must be written again
    pdev->gs.ulColor = kColourNotWritten;
    INT flags = ChooseImageFlags(pdev, w, h, 1);
    // The mask has one-bit samples and DCT takes 8-bit ones, so run length replaces it; that is
    // also why no DCT parameters are passed to the filters.
    if ((flags & kImageDct) != 0) flags = (flags & ~kImageDct) | kImageRunLength;
    const BOOL smooth = GetSetting(Settings(pdev), velq::model::setting::fBitmapSmoothing) != 0 ? TRUE : FALSE;
    WritePrintf(out, "%l %l %d %l %l %l %l %b [%d %d] %d beginimage\n", static_cast<INT>(w), static_cast<INT>(h), 1,
                static_cast<INT>(static_cast<int64_t>(to.right) - to.left),
                static_cast<INT>(static_cast<int64_t>(to.bottom) - to.top), static_cast<INT>(to.left),
                static_cast<INT>(to.top), smooth, 0, 1, ImageProcIndex(flags));
    const int64_t rowBytes = (w + 7) / 8;
    WriteBeginData(pdev, h, rowBytes, flags, 5);
    WriteString(out, "imsk\n", kModePostScript);
    FilterNode* mark = nullptr;
    ok = PushImageFilters(pdev, flags, nullptr, &mark);
    if (ok) {
      BYTE piece[kPiece];
      for (int64_t y = 0; y < h && ok; ++y) {
        DWORD used = 0;
        for (int64_t bx = 0; bx < rowBytes && ok; ++bx) {
          BYTE b = 0;
          for (int k = 0; k < 8; ++k) {
            const int64_t x = bx * 8 + k;
            // Padding bits past the row's end start as white: with w 10 the low six bits of the
            // second byte are set.
            BYTE rgb[3] = {255, 255, 255};
            if (x < w) reader.Rgb(x0 + x, y0 + y, rgb);
            // The leftmost pixel goes to the top bit, and a set bit means white.
            if (White(rgb)) b |= static_cast<BYTE>(0x80 >> k);
          }
          piece[used++] = b;
          // A row is sent in pieces, the last one short: 40 bytes go out as 32 and then 8.
          if (used == kPiece || bx + 1 == rowBytes) {
            ok = WriteBytes(out, piece, used, kModePostScript);
            used = 0;
          }
        }
      }
      if (!PopFiltersTo(out, mark)) ok = FALSE;
    }
    // The header has opened the data section by now, so it is closed even when the filters or a
    // write failed.
    WriteEndData(pdev);
    WriteString(out, "\nendimage\n", kModePostScript);
  }
  if (clipped) RestoreGraphicsState(pdev);
  CoreHeapFree(palette);
  return ok;
}

}  // namespace velq::pscore
