// Realised brushes and their records: hatch realisations with their two colours, brush
// references (solid colours or a record 15 written once per realisation and document), and the
// geometric pen of every stroke.
#include <atomic>
#include <cmath>
#include <cstring>

#include "finishing/core/jf_draw.h"
#include "finishing/core/jf_journal.h"
#include "finishing/core/jf_pattern.h"
#include "finishing/core/jf_writer.h"
#include "platform/base/errors.h"
#include "platform/engine/engine.h"
#include "pscore/pool/core_pool.h"

namespace velq::finishing {
namespace {

// Gives drawing records their brush and pen references. RealizeBrush stores hatch and colours in
// memory tied to the brush; WriteBrushRef later turns a brush into either an inline solid colour
// or the id of a brush record, writing that record on first use in a document. WriteGeometricPen
// resolves its brush through the same route before it starts its own record. The document serial
// kept in each hatch realisation tells whether its record id belongs to the current journal.
constexpr DWORD kSolidRef = 0x80000000u;
constexpr BYTE kBrushHatch = 2;
constexpr DWORD kPenGeometric = 0x10000, kPenBevel = 0x1000, kPenMiter = 0x2000, kPenSquare = 0x100,
                kPenButt = 0x200;
constexpr size_t kPenFixedBytes = 24;

std::atomic<DWORD> gDocSerial{0};

// A float truncated toward zero, held to the range of a LONG (NaN gives 0).
LONG Truncate(FLOATL e) {
  if (std::isnan(e)) return 0;
  // The float constant rounds up to 2147483648, and the next float below it is 2147483520, so
  // whatever passes this test fits a LONG. Without these bounds the cast would be undefined. In
  // range, 2.9 gives 2 and -2.9 gives -2.
  if (e >= 2147483647.0f) return 0x7FFFFFFF;
  if (e <= -2147483648.0f) return static_cast<LONG>(0x80000000u);
  return static_cast<LONG>(e);
}

// Applies the stroke's world-to-device transform (identity without one).
bool Apply(XFORMOBJ* pxo, POINTL* pts, ULONG n) {
  return pxo == nullptr || XFORMOBJ_bApplyXform(pxo, XF_LTOL, n, pts, pts) != FALSE;
}

DWORD WriteHatchRecord(PDEVHEADER* pdev, JobFinishState* st, JfRealizedBrush* rb) {
  DWORD error = StartJournalRecord(pdev, st, kRecCreateBrush);
  if (error != 0) return error;
  // The id is derived from the journal position right after the start, before the body is written;
  // WriteGeometricPen forms its ids the same way.
  const DWORD id = st->dwJournalPos - 1;
  BYTE b[16];
  PutLe32(b, id);
  b[4] = kBrushHatch;
  b[5] = 0;
  // Colour 1 goes before colour 0. The body is id, kind, a zero byte, two colours and the hatch: 4
  // + 1 + 1 + 4 + 4 + 2 = 16 bytes.
  PutLe32(b + 6, RecordedColor(st, rb->crColor1));
  PutLe32(b + 10, RecordedColor(st, rb->crColor0));
  PutLe16(b + 14, static_cast<WORD>(rb->dwHatch));
  error = JfWriteBytes(pdev, st, b, sizeof b);
  if (error != 0) return SetJournalError(st, error);
  // Set only after the body is written, so a failed write does not leave the realisation claiming
  // a record.
  rb->dwRecordId = id;
  rb->dwDocSerial = st->dwDocSerial;
  return 0;
}

}  // namespace

DWORD NextDocumentSerial() {
  DWORD serial = ++gDocSerial;
  // Zero is skipped when the counter wraps from 0xFFFFFFFF, because a freshly cleared realisation
  // carries serial 0. The atomic increment gives concurrent callers different numbers.
  if (serial == 0) serial = ++gDocSerial;
  return serial;
}

DWORD RecordedColor(const JobFinishState* st, ULONG color) {
  // In monochrome the colour is an index of which only bit 0 counts, so 0 and 1 pick the two
  // palette entries. Otherwise the top byte is cleared, which keeps it free for the
  // solid-reference bit.
  if (st->fMonochrome) return st->aMonoPalette[color & 1u];
  return color & 0xFFFFFFu;
}

BOOL RealizeBrush(BRUSHOBJ* pbo, SURFOBJ* psoTarget, SURFOBJ* psoPattern, SURFOBJ*, XLATEOBJ* pxlo, ULONG iHatch) {
  if (pbo == nullptr || StateOf(PdevOfSurface(psoTarget)) == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Pattern brushes share the entry point; WriteBrushRef makes the same split later by comparing
  // dwHatch with HS_DDI_MAX.
  if (iHatch >= HS_DDI_MAX) return RealizePatternBrush(pbo, StateOf(PdevOfSurface(psoTarget)), psoPattern, pxlo, iHatch);
  auto* rb = static_cast<JfRealizedBrush*>(BRUSHOBJ_pvAllocRbrush(pbo, sizeof(JfRealizedBrush)));
  if (rb == nullptr) return FALSE;
  // Clearing sets dwRecordId to 0, which makes the first WriteBrushRef write the record.
  std::memset(rb, 0, sizeof *rb);
  rb->dwHatch = iHatch;
  // White and black stand unless the translation table holds at least two entries.
  rb->crColor0 = 0xFFFFFF;
  rb->crColor1 = 0;
  if (pxlo != nullptr && pxlo->pulXlate != nullptr && pxlo->cEntries >= 2) {
    rb->crColor0 = pxlo->pulXlate[0];
    rb->crColor1 = pxlo->pulXlate[1];
  }
  pbo->pvRbrush = rb;
  return TRUE;
}

DWORD WriteBrushRef(PDEVHEADER* pdev, JobFinishState* st, BRUSHOBJ* pbo, DWORD* ref) {
  *ref = 0;
  if (pbo == nullptr) return SetJournalError(st, ERROR_INVALID_PARAMETER);
  // An iSolidColor of 0xFFFFFFFF marks a brush that is not solid. A solid one needs no record: in
  // colour mode 0x0000FF becomes the reference 0x800000FF.
  if (pbo->iSolidColor != 0xFFFFFFFFu) {
    *ref = kSolidRef | RecordedColor(st, pbo->iSolidColor);
    return 0;
  }
  // BRUSHOBJ_pvGetRbrush makes the engine realise the brush through the driver if that has not
  // happened yet.
  auto* rb = static_cast<JfRealizedBrush*>(pbo->pvRbrush != nullptr ? pbo->pvRbrush : BRUSHOBJ_pvGetRbrush(pbo));
  // No realisation (a failed one): the drawing cannot be recorded.
  if (rb == nullptr) return SetJournalError(st, ERROR_NOT_SUPPORTED);
  if (rb->dwHatch >= HS_DDI_MAX) return WritePatternRef(pdev, st, rb, ref);
  // A realisation GDI kept from an earlier document names a record of that journal: write it
  // again into this one.
  if (rb->dwRecordId == 0 || rb->dwDocSerial != st->dwDocSerial) {
    if (DWORD error = WriteHatchRecord(pdev, st, rb)) return error;
  }
  *ref = rb->dwRecordId;
  return 0;
}

DWORD WriteGeometricPen(PDEVHEADER* pdev, JobFinishState* st, BRUSHOBJ* pbo, const LINEATTRS* pla, XFORMOBJ* pxo,
                        DWORD* penId) {
  *penId = 0;
  if (pla == nullptr) return SetJournalError(st, ERROR_INVALID_PARAMETER);
  // The style count is ignored without a style array. The size is computed in 64 bits so that a
  // huge count cannot wrap below the limit; three entries need 24 + 12 = 36 bytes.
  const uint64_t n = pla->pstyle != nullptr ? pla->cstyle : 0;
  const uint64_t need = kPenFixedBytes + 4 * n;
  if (need > JF_STREAM_MAX_BYTES) return SetJournalError(st, ERROR_INVALID_DATA);
  DWORD brush = 0;
  // Must come before the pen record starts, since it may write a brush record of its own.
  if (DWORD error = WriteBrushRef(pdev, st, pbo, &brush)) return error;
  // The buffer belongs to the job state and is reused from pen to pen, growing only when needed.
  // Pointer and size change together, after the reallocation succeeded.
  if (need > st->cbPenBuffer) {
    void* grown = CoreHeapRealloc(st->lpPenBuffer, static_cast<size_t>(need));
    if (grown == nullptr) return SetJournalError(st, ERROR_NOT_ENOUGH_MEMORY);
    st->lpPenBuffer = grown;
    st->cbPenBuffer = static_cast<DWORD>(need);
  }
  const bool geometric = (pla->fl & LA_GEOMETRIC) != 0;
  // elWidth is a union: a cosmetic line holds an integer in l, a geometric one a float in e. The
  // style entries below are read by the same rule.
  DWORD style = 0, width = static_cast<DWORD>(pla->elWidth.l);
  if (geometric) {
    style = kPenGeometric;
    if (pla->iJoin == JOIN_BEVEL) style |= kPenBevel;
    if (pla->iJoin == JOIN_MITER) style |= kPenMiter;
    if (pla->iEndCap == ENDCAP_SQUARE) style |= kPenSquare;
    if (pla->iEndCap == ENDCAP_BUTT) style |= kPenButt;
    // The pen's width in device units: the length of the transformed vertical of the world
    // width, so that rotated and flipped jobs keep their line widths.
    POINTL pts[2] = {{0, 0}, {0, Truncate(pla->elWidth.e)}};
    if (!Apply(pxo, pts, 2)) return SetJournalError(st, ERROR_INVALID_PARAMETER);
    // Subtracting the transformed origin removes any translation. A vector of (3, 4) gives width
    // 5, and (2, 2) gives 2.83, rounded to 3; doubles keep the squares from overflowing.
    const double dx = static_cast<double>(pts[1].x) - pts[0].x, dy = static_cast<double>(pts[1].y) - pts[0].y;
    const double len = std::floor(std::sqrt(dx * dx + dy * dy) + 0.5);
    width = len >= 4294967295.0 ? 0xFFFFFFFFu : static_cast<DWORD>(len);
  }
  BYTE* b = static_cast<BYTE*>(st->lpPenBuffer);
  DWORD error = StartJournalRecord(pdev, st, kRecGeometricPen);
  if (error != 0) return error;
  const DWORD id = st->dwJournalPos - 1;
  PutLe32(b, id);
  PutLe32(b + 4, brush);
  PutLe32(b + 8, style);
  PutLe32(b + 12, width);
  PutLe32(b + 16, static_cast<DWORD>(Truncate(pla->eMiterLimit)));
  PutLe32(b + 20, static_cast<DWORD>(n));
  for (uint64_t i = 0; i < n; ++i) {
    const FLOAT_LONG& e = pla->pstyle[i];
    PutLe32(b + kPenFixedBytes + 4 * i, static_cast<DWORD>(geometric ? Truncate(e.e) : e.l));
  }
  error = JfWriteBytes(pdev, st, b, static_cast<DWORD>(need));
  if (error != 0) return SetJournalError(st, error);
  *penId = id;
  return 0;
}

}  // namespace velq::finishing
