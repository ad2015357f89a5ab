// Pattern brush realisations and their records (29 and 15).
#include "finishing/core/jf_pattern.h"

#include <cstring>

#include "finishing/core/jf_bitmap.h"
#include "finishing/core/jf_journal.h"
#include "finishing/core/jf_palette.h"
#include "finishing/core/jf_writer.h"
#include "platform/base/errors.h"
#include "platform/engine/engine.h"

namespace velq::finishing {
namespace {

// Turns a pattern bitmap into a brush realisation that GDI keeps, and later writes it to the
// journal when a drawing call refers to it. The realisation is one block: the JfRealizedBrush
// header, the palette data, then the encoded bitmap. RealizePatternBrush fills that block;
// WritePatternRef writes the palette and brush records the first time a document needs them and
// afterwards answers with the stored record id.
constexpr BYTE kBrushPattern = 3;

// The realisation's variable part: the palette data (the bit-field flag, then the colours) and
// the encoded bitmap.
BYTE* PaletteData(JfRealizedBrush* rb) { return reinterpret_cast<BYTE*>(rb + 1); }
BYTE* Pattern(JfRealizedBrush* rb) { return PaletteData(rb) + rb->cbPaletteData; }

}  // namespace

BOOL RealizePatternBrush(BRUSHOBJ* pbo, JobFinishState* st, SURFOBJ* psoPattern, XLATEOBJ* pxlo, ULONG iHatch) {
  if (psoPattern == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  JfPalette pal{};
  if (pxlo != nullptr) {
    if (DWORD error = BuildPaletteRecord(st, pxlo, psoPattern->iBitmapFormat, &pal)) {
      SetLastError(error);
      return FALSE;
    }
  }
  JfStream s;
  InitStream(&s, nullptr, 0);
  // The encoded size is not known until the bitmap has been encoded, so it goes into a memory
  // stream first and is copied into the brush block later.
  const DWORD error = WriteBitmapData(nullptr, st, psoPattern, pxlo, 0, &s, nullptr);
  if (error != 0) {
    StreamFlush(&s, nullptr, nullptr, TRUE);
    SetLastError(error);
    return FALSE;
  }
  // The bit-field flag takes 4 bytes and a colour 4 more: 16 colours need 4 + 64 = 68 bytes. The
  // sums are 64-bit, so the limit test sees the true total before the cast to ULONG.
  const uint64_t cbPalette = pxlo != nullptr ? 4 + 4 * uint64_t{pal.wCount} : 0;
  const uint64_t cbPattern = StreamLength(&s);
  const uint64_t total = sizeof(JfRealizedBrush) + cbPalette + cbPattern;
  void* mem = total <= JF_STREAM_MAX_BYTES ? BRUSHOBJ_pvAllocRbrush(pbo, static_cast<ULONG>(total)) : nullptr;
  if (mem == nullptr) {
    StreamFlush(&s, nullptr, nullptr, TRUE);
    SetLastError(total <= JF_STREAM_MAX_BYTES ? ERROR_NOT_ENOUGH_MEMORY : ERROR_INVALID_DATA);
    return FALSE;
  }
  auto* rb = static_cast<JfRealizedBrush*>(mem);
  std::memset(rb, 0, sizeof *rb);
  rb->dwHatch = iHatch;
  rb->crColor0 = 0xFFFFFF;
  rb->cbPaletteData = static_cast<DWORD>(cbPalette);
  rb->nPaletteEntries = pal.wCount;
  rb->dwPaletteCount = pal.wCount;
  rb->cbPattern = static_cast<DWORD>(cbPattern);
  // The pattern's size is in this document's size list: its index is valid in this journal.
  rb->dwDocSerial = st->dwDocSerial;
  if (cbPalette != 0) {
    PutLe32(PaletteData(rb), pal.dwBitfields);
    std::memcpy(PaletteData(rb) + 4, pal.aColors, 4 * size_t{pal.wCount});
  }
  std::memcpy(Pattern(rb), s.lpBuffer, static_cast<size_t>(cbPattern));
  StreamFlush(&s, nullptr, nullptr, TRUE);
  pbo->pvRbrush = rb;
  return TRUE;
}

DWORD WritePatternRef(PDEVHEADER* pdev, JobFinishState* st, JfRealizedBrush* rb, DWORD* ref) {
  if (rb->cbPattern < kBitmapHeaderBytes) return SetJournalError(st, ERROR_INVALID_DATA);
  // The stored id holds while the document is the same; zero, left by the memset at realisation,
  // means that no record has been written.
  if (rb->dwRecordId != 0 && rb->dwDocSerial == st->dwDocSerial) {
    *ref = rb->dwRecordId;
    return 0;
  }
  BYTE* bitmap = Pattern(rb);
  if (rb->dwDocSerial != st->dwDocSerial) {
    // A realisation GDI kept from an earlier document: its bitmap gets an entry of this
    // journal's size list, and the header the new index.
    if (DWORD error = AddBitmapSize(st, rb->cbPattern - static_cast<DWORD>(kBitmapHeaderBytes))) return error;
    PutLe32(bitmap, st->nBitmaps - 1);
    rb->dwDocSerial = st->dwDocSerial;
  }
  DWORD paletteId = 0;
  if (rb->cbPaletteData != 0) {
    JfPalette pal{};
    pal.wCount = static_cast<WORD>(rb->nPaletteEntries);
    std::memcpy(&pal.dwBitfields, PaletteData(rb), 4);
    std::memcpy(pal.aColors, PaletteData(rb) + 4, 4 * size_t{pal.wCount});
    // The palette is a record of its own, so it is written before record 15 is started; otherwise
    // its bytes would land inside the brush record.
    if (DWORD error = WritePaletteRecord(pdev, st, pal, &paletteId)) return error;
  }
  PutLe32(bitmap + 4, paletteId);
  DWORD error = StartJournalRecord(pdev, st, kRecCreateBrush);
  if (error != 0) return error;
  // The type byte has just been written, so the record began one byte back: with the position at
  // 501 the id is 500. It is taken after the start, which may open a page first.
  const DWORD id = st->dwJournalPos - 1;
  BYTE b[10];
  PutLe32(b, id);
  b[4] = kBrushPattern;
  b[5] = 0;
  PutLe32(b + 6, rb->cbPattern);
  error = JfWriteBytes(pdev, st, b, sizeof b);
  if (error == 0) error = JfWriteBytes(pdev, st, bitmap, rb->cbPattern);
  if (error != 0) return SetJournalError(st, error);
  rb->dwRecordId = id;
  *ref = id;
  return 0;
}

}  // namespace velq::finishing
