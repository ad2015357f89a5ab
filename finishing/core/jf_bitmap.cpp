// The bitmap encoder: the tile walk over a surface's rows with the row coders and packers, RLE
// surfaces passed through, and the bitmap-size list.
#include "finishing/core/jf_bitmap.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "finishing/core/jf_rowcode.h"
#include "finishing/core/jf_writer.h"
#include "finishing/journal/format.h"
#include "platform/base/errors.h"
#include "platform/engine/engine.h"
#include "pscore/pool/core_pool.h"

namespace velq::finishing {
namespace {

// Serialises a surface as a fixed header followed by its data, then lists the data's size.
// WriteBitmapData first settles the area, then encodes through a BitmapOut, which hides whether
// the bytes go to a caller's stream or to the journal. Rows of 8 bits per pixel or less and of 24
// are coded against the row stored before them in the same tile and packed; 16 and 32 bit rows are
// written as they are, and RLE bits are copied whole. The state's nBitmaps is both the index put
// in the header and the slot the size goes into, so it advances only after an encoding has
// succeeded.
constexpr JfBitmapFormat kFormats[] = {
    {1, 0, 512, 8}, {4, 0, 256, 2}, {8, 0, 256, 1}, {16, 0, 256, 1},
    {24, 0, 256, 1}, {32, 0, 256, 1}, {4, 2, 0, 1}, {8, 1, 0, 1},
};
constexpr DWORD kSizeListStep = 32;
// The most decoded bytes one bitmap may hold: the readers' cap.
constexpr uint64_t kMaxBitmapBytes = journal::limits::kMaxBitmapBytes;

// Rounds up to whole bytes: 10 pixels at 1 bit give (10 + 7) / 8 = 2. The 64-bit operands keep the
// product from wrapping.
inline uint64_t RowBytesOf(uint64_t bpp, uint64_t cx) { return (bpp * cx + 7) / 8; }

struct JournalSink {
  PDEVHEADER* pdev;
  JobFinishState* st;
};
DWORD ToJournal(void* context, const void* data, DWORD length) {
  auto* sink = static_cast<JournalSink*>(context);
  return JfWriteBytes(sink->pdev, sink->st, data, length);
}

// Where the bitmap's bytes go: the caller's stream, or the state's stream buffer emptied into the
// journal after every row.
class BitmapOut {
 public:
  // stream_ pointing at own_ is what marks journal mode; Row and the destructor test for it.
  BitmapOut(PDEVHEADER* pdev, JobFinishState* st, JfStream* stream) : sink_{pdev, st}, stream_(stream) {
    if (stream_ == nullptr) {
      InitStream(&own_, st->StreamBuffer, sizeof st->StreamBuffer);
      stream_ = &own_;
    }
  }
  ~BitmapOut() {
    if (stream_ == &own_) StreamFlush(&own_, nullptr, nullptr, TRUE);
  }
  // A copy's stream_ could still point at the own_ of the object it was copied from.
  BitmapOut(const BitmapOut&) = delete;
  BitmapOut& operator=(const BitmapOut&) = delete;
  DWORD Put(const void* data, size_t n) {
    // A refused append that left no error code still has to return nonzero, or the encoders would
    // carry on.
    if (!StreamAppend(stream_, data, n)) return stream_->dwError != 0 ? stream_->dwError : ERROR_NOT_ENOUGH_MEMORY;
    return 0;
  }
  // After a row: the journal takes what the stream holds.
  DWORD Row() { return stream_ == &own_ ? StreamFlush(&own_, &ToJournal, &sink_, FALSE) : 0; }

 private:
  JournalSink sink_;
  JfStream* stream_;
  JfStream own_{};
};

DWORD PutHeader(BitmapOut& out, DWORD index, DWORD paletteId, DWORD cx, DWORD cy, bool topDown,
                const JfBitmapFormat& f) {
  BYTE h[kBitmapHeaderBytes];
  PutLe32(h, index);
  PutLe32(h + 4, paletteId);
  PutLe32(h + 8, cx);
  // A top-down bitmap of one row is stored as bottom-up: its rows are the same.
  const LONG height = topDown && cy > 1 ? -static_cast<LONG>(cy) : static_cast<LONG>(cy);
  // The sign carries the row order: 100 top-down rows are stored as -100, the same rows bottom-up
  // as 100.
  PutLe32(h + 12, static_cast<DWORD>(height));
  PutLe16(h + 16, f.wBpp);
  PutLe16(h + 18, f.wCompression);
  return out.Put(h, sizeof h);
}

DWORD EncodeRle(BitmapOut& out, JobFinishState* st, const SURFOBJ* pso, DWORD paletteId, const JfBitmapFormat& f,
                uint64_t* size) {
  // Checked before the header goes out, so a rejected surface leaves no partial bitmap behind.
  if (pso->sizlBitmap.cx <= 0 || pso->sizlBitmap.cy <= 0 || pso->cjBits == 0 || pso->pvBits == nullptr ||
      pso->cjBits > kMaxBitmapBytes)
    return ERROR_INVALID_PARAMETER;
  const bool topDown = (pso->fjBitmap & BMF_TOPDOWN) != 0;
  DWORD error = PutHeader(out, st->nBitmaps, paletteId, static_cast<DWORD>(pso->sizlBitmap.cx),
                          static_cast<DWORD>(pso->sizlBitmap.cy), topDown, f);
  if (error == 0) error = out.Put(pso->pvBits, pso->cjBits);
  if (error == 0) error = out.Row();
  *size = pso->cjBits;
  return error;
}

// Stores bands of up to T rows, in each band the tiles from left to right, and in each tile its
// rows. An area 600 pixels wide at 8 bits has tiles of 256, 256 and 88 columns.
DWORD EncodeTiles(BitmapOut& out, JobFinishState* st, const SURFOBJ* pso, XLATEOBJ* pxlo, DWORD paletteId,
                  const JfBitmapFormat& f, const JfBitmapArea& a, uint64_t* size) {
  const bool topDown = (pso->fjBitmap & BMF_TOPDOWN) != 0;
  const uint64_t T = f.dwTile;
  // No tile is wider than this, so one buffer serves them all: 1,000 columns at 24 bits need 256 *
  // 3 = 768 bytes.
  const uint64_t rowMax = RowBytesOf(f.wBpp, std::min<uint64_t>(T, a.cx));
  const bool delta = f.wBpp == 24, xorRows = f.wBpp <= 8;
  // Only 24-bit surfaces consult the translation; without one the flag stays FALSE.
  const BOOL reversed = delta && pxlo != nullptr && XLATEOBJ_iXlate(pxlo, 255) == 255;
  const size_t bound = delta ? PackedDeltaBound(rowMax) : PackedXorBound(rowMax);
  BYTE* coded = nullptr;
  if (delta || xorRows) {
    // One block holds two parts: rowMax bytes for the differenced row, then room for the largest
    // packed form.
    coded = static_cast<BYTE*>(CoreHeapAlloc(rowMax + bound));
    if (coded == nullptr) return ERROR_NOT_ENOUGH_MEMORY;
  }
  BYTE* packed = coded != nullptr ? coded + rowMax : nullptr;
  DWORD error = PutHeader(out, st->nBitmaps, paletteId, a.cx, a.cy, topDown, f);
  uint64_t written = 0;
  const BYTE* scan0 = static_cast<const BYTE*>(pso->pvScan0);
  // The surface row of stored row k: bottom-up bitmaps store their last row first.
  auto rowAt = [&](uint64_t k) {
    // With dwTop 10 and cy 5, stored row 0 is surface row 14 for a bottom-up bitmap and row 10 for
    // a top-down one.
    const uint64_t y = topDown ? a.dwTop + k : a.dwTop + a.cy - 1 - k;
    // The signed product lets a negative lDelta step backwards from pvScan0. The column offset is
    // exact because dwLeft was aligned to a whole byte.
    return scan0 + static_cast<int64_t>(y) * pso->lDelta + RowBytesOf(f.wBpp, a.dwLeft);
  };
  for (uint64_t band = 0; error == 0 && band * T < a.cy; ++band) {
    const uint64_t rows = std::min<uint64_t>(T, a.cy - band * T);
    for (uint64_t x = 0; error == 0 && x < a.cx; x += T) {
      const uint64_t n = RowBytesOf(f.wBpp, std::min<uint64_t>(T, a.cx - x));
      const uint64_t offset = x * f.wBpp / 8;  // tiles start on a byte: T is a multiple of 8
      for (uint64_t r = 0; error == 0 && r < rows; ++r) {
        const BYTE* row = rowAt(band * T + r) + offset;
        // Each tile's first row has no predecessor, so no tile depends on another. The predecessor
        // is the one in stored order, which for bottom-up bitmaps is the surface row below.
        const BYTE* prev = r == 0 ? nullptr : rowAt(band * T + r - 1) + offset;
        size_t m = n;
        const BYTE* bytes = row;
        if (xorRows) {
          XorRow(coded, row, prev, n);
          m = PackXorRow(coded, n, packed);
          bytes = packed;
        } else if (delta) {
          ChannelDelta(coded, row, prev, n / 3, reversed);
          m = PackChannelDelta(coded, n, packed);
          bytes = packed;
        }
        error = out.Put(bytes, m);
        if (error == 0) error = out.Row();
        // Counts packed bytes without the header; this is the size that gets listed.
        written += m;
      }
    }
  }
  // Errors end the loops through their conditions rather than by returning, so the buffer is freed
  // on failure too.
  CoreHeapFree(coded);
  *size = written;
  return error;
}

}  // namespace

const JfBitmapFormat* BitmapFormatOf(ULONG iBitmapFormat) {
  if (iBitmapFormat < BMF_1BPP || iBitmapFormat > BMF_8RLE) return nullptr;
  // The table's rows must stay in the order of the BMF_ values from BMF_1BPP to BMF_8RLE.
  return &kFormats[iBitmapFormat - BMF_1BPP];
}

BOOL BitmapAreaOf(const SURFOBJ* pso, const RECTL* rect, JfBitmapArea* area, DWORD* error) {
  *area = JfBitmapArea{};
  *error = ERROR_INVALID_PARAMETER;
  const JfBitmapFormat* f = pso != nullptr ? BitmapFormatOf(pso->iBitmapFormat) : nullptr;
  if (f == nullptr || pso->sizlBitmap.cx <= 0 || pso->sizlBitmap.cy <= 0) return FALSE;
  const int64_t cx = pso->sizlBitmap.cx, cy = pso->sizlBitmap.cy;
  if (f->wCompression != 0) {
    // RLE bits are recorded whole.
    area->cx = static_cast<DWORD>(cx);
    area->cy = static_cast<DWORD>(cy);
    *error = 0;
    return TRUE;
  }
  const uint64_t stride = RowBytesOf(f->wBpp, static_cast<uint64_t>(cx));
  // The step's magnitude, taken in 64 bits so that even the lowest LONG can be negated: -2048
  // gives 2048.
  const uint64_t step = pso->lDelta < 0 ? uint64_t{0} - static_cast<int64_t>(pso->lDelta) : uint64_t(pso->lDelta);
  if (pso->pvScan0 == nullptr || step < stride) return FALSE;
  int64_t left = 0, top = 0, right = cx, bottom = cy;
  if (rect != nullptr) {
    left = std::max<int64_t>(0, rect->left);
    top = std::max<int64_t>(0, rect->top);
    right = std::min<int64_t>(rect->right, cx);
    bottom = std::min<int64_t>(rect->bottom, cy);
  }
  // Only the left edge moves, so the area can grow: at 1 bit a left of 13 becomes 8 and five more
  // columns are recorded.
  left -= left % f->dwAlign;
  if (right <= left || bottom <= top) return FALSE;
  const uint64_t w = static_cast<uint64_t>(right - left), h = static_cast<uint64_t>(bottom - top);
  // Dividing the cap avoids a product that could overflow; w is at least 1 here, so the divisor is
  // never zero.
  if (h > kMaxBitmapBytes / RowBytesOf(f->wBpp, w)) {
    *error = ERROR_INVALID_DATA;
    return FALSE;
  }
  *area = JfBitmapArea{static_cast<DWORD>(left), static_cast<DWORD>(top), static_cast<DWORD>(w), static_cast<DWORD>(h)};
  *error = 0;
  return TRUE;
}

// On failure the old list and both counts stay as they were.
DWORD AddBitmapSize(JobFinishState* st, DWORD size) {
  if (st->nBitmaps >= st->nBitmapsMax) {
    // Widened first, so that the limit test sees the true sum and not a wrapped one.
    const uint64_t grown = uint64_t{st->nBitmapsMax} + kSizeListStep;
    if (grown > 0xFFFFFFFFu / sizeof(DWORD)) return SetJournalError(st, ERROR_NOT_ENOUGH_MEMORY);
    auto* list = static_cast<DWORD*>(CoreHeapAlloc(static_cast<size_t>(grown * sizeof(DWORD))));
    // The size is lost: every later bitmap's index would name another's entry.
    if (list == nullptr) return SetJournalError(st, ERROR_NOT_ENOUGH_MEMORY);
    if (st->lpBitmapSizes != nullptr) std::memcpy(list, st->lpBitmapSizes, st->nBitmaps * sizeof(DWORD));
    CoreHeapFree(st->lpBitmapSizes);
    st->lpBitmapSizes = list;
    st->nBitmapsMax = static_cast<DWORD>(grown);
  }
  st->lpBitmapSizes[st->nBitmaps++] = size;
  return 0;
}

DWORD WriteBitmapData(PDEVHEADER* pdev, JobFinishState* st, SURFOBJ* pso, XLATEOBJ* pxlo, DWORD paletteId,
                      JfStream* stream, const RECTL* rect) {
  // No surface counts as success: nothing is written and no size is listed.
  if (pso == nullptr) return 0;
  DWORD error = 0;
  JfBitmapArea area;
  uint64_t size = 0;
  if (!BitmapAreaOf(pso, rect, &area, &error)) {
    // Inside a record nothing of the bitmap may be missing.
    return stream == nullptr ? SetJournalError(st, error) : error;
  }
  // Not null here, as BitmapAreaOf fails for formats without a table row.
  const JfBitmapFormat& f = *BitmapFormatOf(pso->iBitmapFormat);
  {
    // The scope ends `out`, and with it the destructor's flush of the state's buffer, before the
    // size is listed.
    BitmapOut out(pdev, st, stream);
    error = f.wCompression != 0 ? EncodeRle(out, st, pso, paletteId, f, &size)
                                : EncodeTiles(out, st, pso, pxlo, paletteId, f, area, &size);
  }
  // List entries are 32 bits wide, so a larger total would be cut off.
  if (error == 0 && size > 0xFFFFFFFFu) error = ERROR_INVALID_DATA;
  // No size is listed on failure, so nBitmaps stays and the next bitmap takes the same index.
  if (error != 0) return stream == nullptr ? SetJournalError(st, error) : error;
  return AddBitmapSize(st, static_cast<DWORD>(size));
}

}  // namespace velq::finishing
