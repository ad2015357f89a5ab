// Record 28: the three blit hooks with their palette, pattern brush, clip, colour adjustment and
// source and mask bitmaps.
#include "finishing/core/jf_bitmap.h"
#include "finishing/core/jf_blit.h"
#include "finishing/core/jf_draw.h"
#include "finishing/core/jf_journal.h"
#include "finishing/core/jf_palette.h"
#include "finishing/core/jf_writer.h"
#include "platform/base/errors.h"
#include "platform/engine/engine.h"

namespace velq::finishing {
namespace {

// Turns one blit call, described by a JfBlit, into a journal record: a fixed 47-byte header, the
// clip, an optional colour adjustment, then the source and mask bitmaps. Parameters and bitmaps
// are checked first, and palette and brush are written next because the header needs the brush
// reference and the bitmap data needs the palette id. Only then is the blit record started. A
// failure after that point is also stored in the job state as a journal error.
constexpr BYTE kRecBlit = 28;
constexpr BYTE kBlitSource = 0x04, kBlitMask = 0x08, kBlitColorAdjust = 0x10;
constexpr size_t kBlitHeaderBytes = 47;

BOOL Refuse(DWORD error) {
  SetLastError(error);
  return FALSE;
}

// The caller computes extents in 64 bits, so right minus left cannot overflow; the casts here keep
// the low 32 bits, which preserves negative coordinates as two's complement.
void PutRect(BYTE* p, int64_t left, int64_t top, int64_t width, int64_t height) {
  PutLe32(p, static_cast<DWORD>(left));
  PutLe32(p + 4, static_cast<DWORD>(top));
  PutLe32(p + 8, static_cast<DWORD>(width));
  PutLe32(p + 12, static_cast<DWORD>(height));
}

}  // namespace

BOOL WriteBlitRecord(const JfBlit& b) {
  PDEVHEADER* pdev = PdevOfSurface(b.pso);
  JobFinishState* st = LiveStateOf(pdev);
  // A state that exists but is not live reports the error stored in it; with no state at all the
  // caller gets ERROR_INVALID_PARAMETER.
  if (st == nullptr) return Refuse(StateOf(pdev) != nullptr ? StateOf(pdev)->dwError : ERROR_INVALID_PARAMETER);
  // A source that is no bitmap cannot be recorded: the destination is erased instead.
  if (b.psoSrc != nullptr && b.psoSrc->iType != STYPE_BITMAP) return EngEraseSurface(b.pso, b.prclDst, 0xFFFFFFFFu);
  if (b.prclDst == nullptr || (b.psoSrc != nullptr && b.prclSrc == nullptr) || (b.psoMask != nullptr && b.pptlMask == nullptr))
    return Refuse(ERROR_INVALID_PARAMETER);
  // The bitmaps are checked before anything is written, so that an unusable one leaves the
  // journal sound.
  JfBitmapArea area{};
  DWORD error = 0;
  // Only success matters here: area is overwritten by the mask check and not used afterwards. A
  // partial blit checks just the source rectangle, a whole one passes null.
  if (b.psoSrc != nullptr && !BitmapAreaOf(b.psoSrc, b.fPartial ? b.prclSrc : nullptr, &area, &error))
    return Refuse(error);
  if (b.psoMask != nullptr && !BitmapAreaOf(b.psoMask, nullptr, &area, &error)) return Refuse(error);

  // Bits 0-1 hold the kind and bits 5-7 the stretch mode, with the presence flags between them.
  // Kind 3 with mode 4 and a source gives 0x03 | 0x80 | 0x04 = 0x87.
  BYTE flags = static_cast<BYTE>((b.dwKind & 3u) | ((b.dwStretchMode & 7u) << 5));
  if (b.psoSrc != nullptr) flags |= kBlitSource;
  if (b.psoMask != nullptr) flags |= kBlitMask;
  if (b.pca != nullptr) flags |= kBlitColorAdjust;
  DWORD paletteId = 0, brush = 0;
  if (b.pxlo != nullptr) error = WritePaletteForBlit(pdev, st, b.pxlo, &paletteId, b.psoSrc != nullptr ? b.psoSrc->iBitmapFormat : 0);
  // A brush can start a journal record of its own, so it has to be finished before the blit record
  // begins; otherwise its bytes would land inside this one.
  if (error == 0 && b.pbo != nullptr) error = WriteBrushRef(pdev, st, b.pbo, &brush);
  if (error != 0) return Refuse(error);

  // Zeroed so that an absent source rectangle or mask point leaves zeros in its slot and later
  // offsets stay fixed.
  BYTE h[kBlitHeaderBytes] = {};
  PutLe16(h, static_cast<WORD>(b.rop4));
  h[2] = flags;
  PutLe32(h + 3, brush);
  const RECTL& d = *b.prclDst;
  PutRect(h + 7, d.left, d.top, int64_t{d.right} - d.left, int64_t{d.bottom} - d.top);
  if (b.prclSrc != nullptr) {
    const RECTL& s = *b.prclSrc;
    int64_t left = s.left, top = s.top;
    const JfBitmapFormat* f = b.psoSrc != nullptr ? BitmapFormatOf(b.psoSrc->iBitmapFormat) : nullptr;
    if (b.fPartial && f != nullptr && f->wCompression == 0) {
      // The recorded bitmap starts at the aligned left edge and the top row of the rectangle.
      const int64_t a = f->dwAlign;
      // The double modulo keeps the offset in 0..a-1 for negative edges too. With a = 8, left 13
      // gives 5, and left -3 gives -3, then 5, then 5.
      left = ((left % a) + a) % a;
      top = 0;
    }
    // The extent comes from the original rectangle, so rebasing left and top does not change width
    // or height.
    PutRect(h + 23, left, top, int64_t{s.right} - s.left, int64_t{s.bottom} - s.top);
  }
  if (b.psoMask != nullptr) {
    PutLe32(h + 39, static_cast<DWORD>(b.pptlMask->x));
    PutLe32(h + 43, static_cast<DWORD>(b.pptlMask->y));
  }
  error = StartJournalRecord(pdev, st, kRecBlit);
  if (error == 0) error = JfWriteBytes(pdev, st, h, sizeof h);
  if (error == 0) error = WriteClip(pdev, st, b.pco);
  if (error == 0 && b.pca != nullptr) error = JfWriteBytes(pdev, st, b.pca, sizeof(COLORADJUSTMENT));
  if (error == 0)
    error = WriteBitmapData(pdev, st, b.psoSrc, b.pxlo, paletteId, nullptr, b.fPartial ? b.prclSrc : nullptr);
  if (error == 0) error = WriteBitmapData(pdev, st, b.psoMask, b.pxlo, 0, nullptr, nullptr);
  // The record is already begun, so an error here leaves it incomplete; the journal is marked as
  // failed, not just this call.
  if (error != 0) {
    SetJournalError(st, error);
    return Refuse(error);
  }
  return TRUE;
}

}  // namespace velq::finishing
