// Record 20: a text call with its font, colours, clip, opaque rectangle, characters, advances,
// increment and extra rectangles.
#include <algorithm>

#include "finishing/core/jf_draw.h"
#include "finishing/core/jf_font.h"
#include "finishing/core/jf_journal.h"
#include "finishing/core/jf_text.h"
#include "finishing/core/jf_writer.h"
#include "platform/base/errors.h"
#include "pscore/pool/core_pool.h"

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

// The glyphs of a call in a font: their run, advances and the font's record.
struct Glyphs {
  JfTextRun run;
  LONG* advances = nullptr;
  DWORD fontId = 0;
  ~Glyphs() {
    FreeTextRun(&run);
    CoreHeapFree(advances);
  }
};

DWORD PrepareGlyphs(PDEVHEADER* pdev, JobFinishState* st, STROBJ* pstro, FONTOBJ* pfo, Glyphs* g) {
  DWORD error = GatherTextRun(pstro, &g->run);
  if (error != 0) return error;
  g->advances = static_cast<LONG*>(CoreHeapAlloc(size_t{g->run.count} * sizeof(LONG)));
  if (g->advances == nullptr) return ERROR_NOT_ENOUGH_MEMORY;
  POINTL extent{0, 0};
  error = ComputeAdvances(g->run.origins, g->run.count, g->advances, &extent);
  if (error != 0) return error;
  return WriteFontRecord(pdev, st, pfo, extent, &g->fontId);
}

// n values of `width` bytes each, put by `put`, through a small buffer.
template <typename Put>
DWORD WriteValues(PDEVHEADER* pdev, JobFinishState* st, ULONG n, DWORD width, Put put) {
  BYTE buffer[1024];
  const ULONG perChunk = sizeof buffer / width;
  DWORD error = 0;
  for (ULONG at = 0; error == 0 && at < n;) {
    const ULONG k = std::min(perChunk, n - at);
    for (ULONG i = 0; i < k; ++i) put(buffer + size_t{i} * width, at + i);
    error = JfWriteBytes(pdev, st, buffer, k * width);
    at += k;
  }
  return error;
}

// The characters as the application passed them; without them the glyph handles of a TrueType
// face (the accelerator bits then say so), else blanks: the reader takes n WORDs either way.
DWORD WriteCharacters(PDEVHEADER* pdev, JobFinishState* st, const STROBJ* pstro, const Glyphs& g, bool handles) {
  const ULONG n = g.run.count;
  if (pstro->pwszOrg != nullptr) {
    const WCHAR* text = pstro->pwszOrg;
    return WriteValues(pdev, st, n, 2, [&](BYTE* p, ULONG i) { PutLe16(p, text[i]); });
  }
  return WriteValues(pdev, st, n, 2, [&](BYTE* p, ULONG i) {
    PutLe16(p, handles ? static_cast<WORD>(g.run.glyphs[i]) : WORD{0x0020});
  });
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

  DWORD extraCount = 0;
  if (prclExtra != nullptr) {
    while (extraCount < kMaxExtraRects && !IsEmpty(prclExtra[extraCount])) ++extraCount;
    if (extraCount == kMaxExtraRects) return Fail(st, ERROR_INVALID_PARAMETER);
  }
  // The font's records come before the text's.
  Glyphs g;
  if (hasGlyphs) {
    if (const DWORD error = PrepareGlyphs(pdev, st, pstro, pfo, &g)) return Fail(st, error);
  }
  const bool handles = hasGlyphs && pstro->pwszOrg == nullptr && (pfo->flFontType & FO_TYPE_TRUETYPE) != 0;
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
  if (hasGlyphs) {
    PutLe32(head, g.fontId);
    PutLe32(head + 4, static_cast<DWORD>(g.run.origins[0].x));
    PutLe32(head + 8, static_cast<DWORD>(g.run.origins[0].y));
    PutLe32(head + 12, g.run.count);
  }
  PutLe16(head + 16, static_cast<WORD>(mix));
  PutLe32(head + 18, solidFore != static_cast<ULONG>(-1) ? RecordedColor(st, solidFore) : 0);
  PutLe32(head + 22, opaque ? RecordedColor(st, solidOpaque) : 0);
  head[26] = flags;
  FLONG accel = pstro != nullptr ? pstro->flAccel & kAccelBits : 0;
  if (handles) accel |= SO_GLYPHINDEX_TEXTOUT;
  PutLe16(head + 27, static_cast<WORD>(accel));

  DWORD error = StartJournalRecord(pdev, st, kRecExtTextOut);
  if (error == 0) error = JfWriteBytes(pdev, st, head, sizeof head);
  if (error == 0) error = WriteClip(pdev, st, pco);
  if (error == 0 && opaque) error = WriteRect(pdev, st, *prclOpaque);
  if (error == 0 && hasGlyphs) error = WriteCharacters(pdev, st, pstro, g, handles);
  if (error == 0 && hasGlyphs) {
    const LONG* advances = g.advances;
    error = WriteValues(pdev, st, g.run.count, 4,
                        [&](BYTE* p, ULONG i) { PutLe32(p, static_cast<DWORD>(advances[i])); });
  }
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
