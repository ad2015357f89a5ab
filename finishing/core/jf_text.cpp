// Record 20: a text call with its colours, clip, opaque rectangle, increment and extra
// rectangles. Calls with glyphs in a font are refused until this core records fonts.
#include "finishing/core/jf_draw.h"
#include "finishing/core/jf_journal.h"
#include "finishing/core/jf_text.h"
#include "finishing/core/jf_writer.h"
#include "platform/base/errors.h"

namespace velq::finishing {
namespace {

constexpr BYTE kTextPositions = 1, kTextIncrement = 2, kTextExtra = 4, kTextOpaque = 8;
constexpr FLONG kAccelBits = 0x1FF;
// The extra rectangles end at the first all-zero one; more than this is not a text call's
// underline and strike-out bars.
constexpr DWORD kMaxExtraRects = 4096;

bool IsEmpty(const RECTL& r) { return r.left == 0 && r.top == 0 && r.right == 0 && r.bottom == 0; }

BOOL Fail(JobFinishState* st, DWORD error) {
  SetJournalError(st, error);
  return FALSE;
}

void PutRect(BYTE* p, const RECTL& r) {
  PutLe32(p, static_cast<DWORD>(r.left));
  PutLe32(p + 4, static_cast<DWORD>(r.top));
  PutLe32(p + 8, static_cast<DWORD>(r.right));
  PutLe32(p + 12, static_cast<DWORD>(r.bottom));
}

DWORD WriteRect(PDEVHEADER* pdev, JobFinishState* st, const RECTL& r) {
  BYTE b[16];
  PutRect(b, r);
  return JfWriteBytes(pdev, st, b, sizeof b);
}

}  // namespace

BOOL WriteTextRecord(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, RECTL* prclExtra, RECTL* prclOpaque,
                     BRUSHOBJ* pboFore, BRUSHOBJ* pboOpaque, MIX mix) {
  PDEVHEADER* pdev = PdevOfSurface(pso);
  JobFinishState* st = LiveStateOf(pdev);
  if (st == nullptr) {
    SetLastError(StateOf(pdev) != nullptr ? StateOf(pdev)->dwError : ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const bool hasGlyphs = pstro != nullptr && pstro->cGlyphs != 0 && pfo != nullptr;
  if (hasGlyphs) return Fail(st, ERROR_NOT_SUPPORTED);  // needs the font's record 11

  DWORD extraCount = 0;
  if (prclExtra != nullptr) {
    while (extraCount < kMaxExtraRects && !IsEmpty(prclExtra[extraCount])) ++extraCount;
    if (extraCount == kMaxExtraRects) return Fail(st, ERROR_INVALID_PARAMETER);
  }
  const ULONG solidFore = pboFore != nullptr ? pboFore->iSolidColor : static_cast<ULONG>(-1);
  const ULONG solidOpaque = pboOpaque != nullptr ? pboOpaque->iSolidColor : static_cast<ULONG>(-1);
  const bool opaque = prclOpaque != nullptr && solidOpaque != static_cast<ULONG>(-1);
  const ULONG increment = pstro != nullptr ? pstro->ulCharInc : 0;

  BYTE flags = kTextPositions;
  if (increment != 0) flags |= kTextIncrement;
  if (extraCount != 0) flags |= kTextExtra;
  if (opaque) flags |= kTextOpaque;
  BYTE head[29] = {};
  // Without glyphs: font id 0, no origin and count 0.
  PutLe16(head + 16, static_cast<WORD>(mix));
  PutLe32(head + 18, solidFore != static_cast<ULONG>(-1) ? RecordedColor(st, solidFore) : 0);
  PutLe32(head + 22, opaque ? RecordedColor(st, solidOpaque) : 0);
  head[26] = flags;
  PutLe16(head + 27, static_cast<WORD>(pstro != nullptr ? pstro->flAccel & kAccelBits : 0));

  DWORD error = StartJournalRecord(pdev, st, kRecExtTextOut);
  if (error == 0) error = JfWriteBytes(pdev, st, head, sizeof head);
  if (error == 0) error = WriteClip(pdev, st, pco);
  if (error == 0 && opaque) error = WriteRect(pdev, st, *prclOpaque);
  if (error == 0 && increment != 0) {
    BYTE b[4];
    PutLe32(b, increment);
    error = JfWriteBytes(pdev, st, b, sizeof b);
  }
  if (error == 0 && extraCount != 0) {
    BYTE b[4];
    PutLe32(b, extraCount);
    error = JfWriteBytes(pdev, st, b, sizeof b);
    for (DWORD i = 0; error == 0 && i < extraCount; ++i) error = WriteRect(pdev, st, prclExtra[i]);
  }
  if (error != 0) return Fail(st, error);
  return TRUE;
}

}  // namespace velq::finishing
