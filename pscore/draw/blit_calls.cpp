// The blit entries (slots 22-24): the raster operations PostScript can express drawn as images,
// masks and fills; the others handed to the engine.
#include <utility>

#include "model/mcb.h"
#include "platform/base/errors.h"
#include "platform/engine/engine.h"
#include "pscore/document/document_control.h"
#include "pscore/draw/draw.h"
#include "pscore/draw/graphics_state.h"
#include "pscore/draw/image.h"
#include "pscore/output/writer.h"
#include "pscore/pdev/pdev.h"

namespace velq::pscore {
namespace {

constexpr ULONG kBlack = 0;
constexpr ULONG kWhiteColour = 0xFFFFFF;

enum class BlitCase { Engine, Mask, Image, WhiteImage, Black, White, Brush, Nothing, PathOnly };

// The whole 16-bit value is looked up, so both of its bytes have to fit: 0xCCCC (source copy)
// draws the source, 0xF0F0 (pattern copy) the brush, 0x0000 and 0xFFFF plain black and white. A
// value that is not listed, such as 0xCCF0, goes to the engine.
BlitCase CaseOf(ROP4 rop4) {
  switch (rop4) {
    case 0x4444: case 0x44AA: case 0x6666: case 0x66AA: case 0x8888: case 0x88AA:
    case 0xCCCC: case 0xCCAA: case 0xDDDD: case 0xDDAA: case 0xEEEE: case 0xEEAA:
      return BlitCase::Image;
    case 0x1111: case 0x11AA: case 0x2222: case 0x22AA: case 0x3333: case 0x33AA:
    case 0x7777: case 0x77AA: case 0x9999: case 0x99AA: case 0xBBAA: case 0xBBBB:
      return BlitCase::WhiteImage;
    case 0x0000: case 0x00AA:
      return BlitCase::Black;
    case 0xFFFF: case 0xFFAA:
      return BlitCase::White;
    case 0xF0F0: case 0xF0AA: case 0xAAF0: case 0xA0A0:
      return BlitCase::Brush;
    case 0x5A5A: case 0x5AAA:
      return BlitCase::Nothing;
    case 0xAAAA:
      return BlitCase::PathOnly;
    default:
      return BlitCase::Engine;
  }
}

// pdlBitBlt tests these four before CaseOf, because for them the source's format decides the route
// and not the operation alone.
bool MaskRop(ROP4 rop4) { return rop4 == 0x2222 || rop4 == 0x8888 || rop4 == 0xBABA || rop4 == 0xBBBB; }

// Engine rectangles exclude their right and bottom edges, while the path is given the last pixel
// inside: (0, 0, 10, 5) becomes (0, 0, 9, 4).
RECTL Inner(const RECTL& r) { return RECTL{r.left, r.top, r.right - 1, r.bottom - 1}; }

// The mask flags sit on the PDEV and not in the ImageRequest, so they outlast a call. DrawBitmap
// clears them on each of its exits, or the next image would inherit them.
void ClearMasks(PDEV* pdev) {
  pdev->fMaskSource = FALSE;
  pdev->fMaskWhite = FALSE;
  pdev->fMaskInvert = FALSE;
}

// Puts mirrored edges in ascending order for the clip test; the drawing itself keeps the mirrored
// order.
RECTL Normalised(const RECTL& r) {
  RECTL n = r;
  if (n.right < n.left) std::swap(n.left, n.right);
  if (n.bottom < n.top) std::swap(n.top, n.bottom);
  return n;
}

// The colour is set after the clip is selected, so when SelectClip reports a clip, the restore at
// the end takes back the clip and the colour together.
BOOL FillColour(PDEV* pdev, CLIPOBJ* pco, const RECTL& r, ULONG colour) {
  const BOOL clipped = SelectClip(pdev, pco, nullptr, &r);
  SetDeviceColor(pdev, &colour);
  WriteString(pdev->out, "n\n", kModePostScript);
  WriteRect(pdev, Inner(r), FALSE);
  WriteString(pdev->out, "f\n", kModePostScript);
  if (clipped) RestoreGraphicsState(pdev);
  return TRUE;
}

BOOL FillBrush(PDEV* pdev, SURFOBJ* pso, CLIPOBJ* pco, const RECTL& r, BRUSHOBJ* pbo, POINTL* pptlBrush,
               ROP4 rop4) {
  if (pbo == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Destination-and-pattern is painted as a plain pattern copy, so what is already on the page
  // does not show through.
  if (rop4 == 0xA0A0) rop4 = 0xF0F0;
  const BOOL clipped = SelectClip(pdev, pco, nullptr, &r);
  bool pattern = false;
  // 0xFFFFFFFF marks a brush without a solid colour. Of those, only a realized brush with iHatch
  // above 6 is a pattern; FillWithBrush takes the lower values as hatches or a line colour.
  if (pbo->iSolidColor == 0xFFFFFFFFu) {
    const auto* rb = static_cast<const RealizedBrush*>(BRUSHOBJ_pvGetRbrush(pbo));
    pattern = rb != nullptr && rb->iHatch > 6;
  }
  // Solid and hatch fills work on the current path, so the rectangle must be written first. The
  // pattern operators get the area as numbers from the request and need no path.
  if (!pattern) {
    WriteString(pdev->out, "n\n", kModePostScript);
    WriteRect(pdev, Inner(r), FALSE);
  }
  BrushFillRequest request{pdev, pso, FP_WINDINGMODE, pbo, pptlBrush, rop4, r, 0, FALSE};
  // The result is kept until the clip is restored, so a failed fill does not leave the clip in
  // force.
  const BOOL ok = FillWithBrush(request);
  if (clipped) RestoreGraphicsState(pdev);
  return ok;
}

// The checks and the model's say before an image; 1 draw, 0 answer TRUE, -1 answer FALSE.
INT ImageGate(PDEV* pdev, SURFOBJ* psoDest) {
  if (psoDest == nullptr || psoDest->iType != STYPE_DEVICE) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return -1;
  }
  const INT gate = DrawingGate(pdev);
  if (gate < 0) return -1;
  // Inside a path bracket an image is dropped, yet the caller is told it succeeded.
  if (gate > 0 || (pdev->out.dwPageFlags & kPagePathBracket) != 0) return 0;
  return 1;
}

// The model may draw the bitmap itself. Zero, also the answer when there is no hook, means that
// the caller must go on and draw; any other value ends the call with TRUE.
INT AskModel(PDEV* pdev, void* a1, void* a2, void* a3, void* a4, void* a5, void* a6, void* a7, void* a8, void* a9,
             void* a10, void* a11) {
  _MCB* mcb = pdev->header.lpMCB;
  if (mcb == nullptr || mcb->pfnModelOutputBitmap == nullptr) return 0;
  return mcb->pfnModelOutputBitmap(pdev, a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11);
}

BOOL CopyImage(PDEV* pdev, SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDest,
               POINTL* pptlSrc) {
  const INT gate = ImageGate(pdev, psoDest);
  if (gate <= 0) return gate == 0 ? TRUE : FALSE;
  if (prclDest == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  POINTL zero{0, 0};
  if (AskModel(pdev, psoDest, psoSrc, nullptr, pco, pxlo, nullptr, &zero, prclDest, nullptr, prclDest, nullptr) !=
      0) {
    return TRUE;
  }
  const POINTL origin = pptlSrc != nullptr ? *pptlSrc : zero;
  // A copy is one to one, so the source size is taken from the destination. The subtraction is
  // done in 64 bits because the difference of two LONGs can overflow.
  ImageRequest request{pdev, pco, psoSrc,
                       static_cast<int64_t>(prclDest->right) - prclDest->left,
                       static_cast<int64_t>(prclDest->bottom) - prclDest->top, origin, *prclDest, pxlo};
  return DrawBitmap(request, FALSE);
}

// Moves a destination edge by `cut` source pixels of `size`: one for one for a copy, in
// proportion for a stretch.
LONG MoveEdge(LONG edge, int64_t cut, int64_t size, int64_t span, BOOL stretch) {
  if (!stretch) return static_cast<LONG>(edge + (span < 0 ? -cut : cut));
  return size > 0 ? static_cast<LONG>(edge + cut * span / size) : edge;
}

}  // namespace

BOOL DrawBitmap(const ImageRequest& r, BOOL stretch) {
  PDEV* pdev = r.pdev;
  SURFOBJ* pso = r.pso;
  BOOL result = TRUE;
  if (!CheckSource(pso, r.pxlo)) {
    ClearMasks(pdev);
    return FALSE;
  }
  int64_t w = r.width, h = r.height;
  int64_t x = r.ptlSrc.x, y = r.ptlSrc.y;
  RECTL dest = r.rclDest;
  const int64_t spanX = static_cast<int64_t>(dest.right) - dest.left;
  const int64_t spanY = static_cast<int64_t>(dest.bottom) - dest.top;
  // The original size is kept because w and h shrink below, and both ends must be cut at the same
  // scale.
  const int64_t fullW = w, fullH = h;
  // A source that lies wholly outside the bitmap is an error, while one that overlaps it is
  // trimmed.
  if (x >= pso->sizlBitmap.cx || y >= pso->sizlBitmap.cy || x + w <= 0 || y + h <= 0) {
    ClearMasks(pdev);
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // The cut-off parts of the source take their share of the destination with them.
  if (x < 0) {
    // With a bitmap 100 wide, x = -10, w = 120 and a stretch onto 0 to 240, the left edge moves to
    // 20 and w becomes 110. The right-hand test then cuts 10 more and moves the right edge to 220,
    // so 100 pixels fill 200 and the scale stays 2.
    dest.left = MoveEdge(dest.left, -x, fullW, spanX, stretch);
    w += x;
    x = 0;
  }
  if (y < 0) {
    dest.top = MoveEdge(dest.top, -y, fullH, spanY, stretch);
    h += y;
    y = 0;
  }
  if (w > pso->sizlBitmap.cx - x) {
    dest.right = MoveEdge(dest.right, -(w - (pso->sizlBitmap.cx - x)), fullW, spanX, stretch);
    w = pso->sizlBitmap.cx - x;
  }
  if (h > pso->sizlBitmap.cy - y) {
    dest.bottom = MoveEdge(dest.bottom, -(h - (pso->sizlBitmap.cy - y)), fullH, spanY, stretch);
    h = pso->sizlBitmap.cy - y;
  }
  // An empty source that starts inside the bitmap, such as x = 5 with w = 0, passes the test
  // above; it writes nothing and returns TRUE.
  if (w > 0 && h > 0) {
    const RECTL clipTest = Normalised(dest);
    const BOOL clipped = SelectClip(pdev, r.pco, nullptr, &clipTest);
    result = WriteImage(pdev, pso, w, h, POINTL{static_cast<LONG>(x), static_cast<LONG>(y)}, dest, r.pxlo);
    if (clipped) RestoreGraphicsState(pdev);
  }
  ClearMasks(pdev);
  return result;
}

}  // namespace velq::pscore

using namespace velq::pscore;

BOOL pdlBitBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclTrg,
               POINTL* pptlSrc, POINTL* pptlMask, BRUSHOBJ* pbo, POINTL* pptlBrush, ROP4 rop4) {
  PDEV* pdev = DrawingPdev(psoTrg);
  const INT gate = DrawingGate(pdev);
  if (gate < 0) return FALSE;
  if ((pdev->out.dwPageFlags & kPagePathBracket) != 0 || gate > 0) return TRUE;
  // The flags start clear because the branches below only ever set them.
  ClearMasks(pdev);
  auto engine = [&] {
    return EngineBlit(psoTrg, psoSrc, psoMask, pco, pxlo, prclTrg, pptlSrc, pptlMask, pbo, pptlBrush, rop4);
  };
  // This has to come before the branches below, which dereference the rectangle.
  if (prclTrg == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (MaskRop(rop4)) {
    if (psoSrc != nullptr && psoSrc->iType == STYPE_BITMAP && psoSrc->iBitmapFormat == BMF_1BPP) {
      pdev->fMaskSource = TRUE;
      if (rop4 == 0x2222) {
        // destination and not source: the 1 bits blacken, the 0 bits keep the page
        pdev->fMaskInvert = TRUE;
        return CopyImage(pdev, psoTrg, psoSrc, pco, pxlo, prclTrg, pptlSrc);
      }
    } else {
      // A source that is not a one-bit bitmap is tried as a two-colour bitmap, and the engine
      // takes over if that returns FALSE.
      const POINTL origin = pptlSrc != nullptr ? *pptlSrc : POINTL{0, 0};
      if (DrawTwoColourBitmap(pdev, psoSrc, origin, *prclTrg, pco, pxlo)) return TRUE;
      return engine();
    }
  }
  switch (CaseOf(rop4)) {
    case BlitCase::WhiteImage:
      pdev->fMaskWhite = TRUE;
      return CopyImage(pdev, psoTrg, psoSrc, pco, pxlo, prclTrg, pptlSrc);
    case BlitCase::Image:
      return CopyImage(pdev, psoTrg, psoSrc, pco, pxlo, prclTrg, pptlSrc);
    case BlitCase::Black:
      return FillColour(pdev, pco, *prclTrg, kBlack);
    case BlitCase::White:
      return FillColour(pdev, pco, *prclTrg, kWhiteColour);
    case BlitCase::Brush:
      return FillBrush(pdev, psoTrg, pco, *prclTrg, pbo, pptlBrush, rop4);
    case BlitCase::Nothing:
      return TRUE;
    // The destination stays as it is, so the rectangle is added to the path and no paint operator
    // follows.
    case BlitCase::PathOnly: {
      const BOOL clipped = SelectClip(pdev, pco, nullptr, prclTrg);
      WriteRect(pdev, Inner(*prclTrg), FALSE);
      if (clipped) RestoreGraphicsState(pdev);
      return TRUE;
    }
    case BlitCase::Mask:
    case BlitCase::Engine:
    default:
      // The mask branch may have set fMaskSource already, as it does for 0xBABA with a one-bit
      // source, and the engine can come back through pdlCopyBits, where the flag would change the
      // image.
      ClearMasks(pdev);
      return engine();
  }
}

BOOL pdlCopyBits(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDest, POINTL* pptlSrc) {
  // A page cannot be read back, so a copy from a surface that is not a bitmap yields white. It is
  // handled before the PDEV lookup, as the destination need not belong to this device.
  if (psoSrc != nullptr && psoSrc->iType != STYPE_BITMAP) return EngEraseSurface(psoDest, prclDest, 0xFFFFFFFFu);
  PDEV* pdev = DrawingPdev(psoDest);
  if (pdev == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return CopyImage(pdev, psoDest, psoSrc, pco, pxlo, prclDest, pptlSrc);
}

BOOL pdlStretchBlt(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                   COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest, RECTL* prclSrc, POINTL* pptlMask,
                   ULONG) {
  PDEV* pdev = DrawingPdev(psoDest);
  if (pdev == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const INT gate = ImageGate(pdev, psoDest);
  if (gate <= 0) return gate == 0 ? TRUE : FALSE;
  if (prclDest == nullptr || prclSrc == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (AskModel(pdev, psoDest, psoSrc, psoMask, pco, pxlo, pca, pptlHTOrg, prclDest, nullptr, prclSrc, pptlMask) != 0) {
    return TRUE;
  }
  // A mirrored source is the same source onto the mirrored destination.
  RECTL src = *prclSrc, dest = *prclDest;
  // Source 50 to 10 onto 0 to 80 becomes 10 to 50 onto 80 to 0. DrawBitmap then gets a positive
  // source width, and the mirroring shows as a negative destination span.
  if (src.right < src.left) {
    std::swap(src.left, src.right);
    std::swap(dest.left, dest.right);
  }
  if (src.bottom < src.top) {
    std::swap(src.top, src.bottom);
    std::swap(dest.top, dest.bottom);
  }
  ImageRequest request{pdev, pco, psoSrc, static_cast<int64_t>(src.right) - src.left,
                       static_cast<int64_t>(src.bottom) - src.top, POINTL{src.left, src.top}, dest, pxlo};
  return DrawBitmap(request, TRUE);
}
