// The bitmap encoder of the recording: one bitmap (its 20-byte header and its tiled rows, or an
// RLE surface's bits unchanged) into the journal or into a memory stream, and the bitmap-size list
// that the trailer carries. Shared by the blit recorder and the pattern-brush realisations.
#pragma once

#include "finishing/core/jf_state.h"
#include "finishing/core/jf_stream.h"

namespace velq::finishing {

constexpr size_t kBitmapHeaderBytes = 20;

// How a surface format is recorded.
struct JfBitmapFormat {
  WORD wBpp;
  WORD wCompression;  // 0 tiled, 1 RLE8, 2 RLE4
  DWORD dwTile;       // tile size (0 for RLE)
  DWORD dwAlign;      // the first column is a multiple of this
};
// The format's row, or NULL for a format that cannot be recorded.
const JfBitmapFormat* BitmapFormatOf(ULONG iBitmapFormat);

// The columns and rows of a surface that a bitmap records: the rectangle (or the whole surface)
// clipped to the surface, its first column rounded down to the format's alignment.
struct JfBitmapArea {
  DWORD dwLeft, dwTop;
  DWORD cx, cy;
};
// FALSE when the surface is unusable (no bits, a row step shorter than its rows, a size over the
// cap) or the area is empty; ERROR_INVALID_PARAMETER or ERROR_INVALID_DATA in *error.
BOOL BitmapAreaOf(const SURFOBJ* pso, const RECTL* rect, JfBitmapArea* area, DWORD* error);

// Encodes the bitmap with index nBitmaps and lists its data size. With `stream` the bitmap goes
// there, else into the journal row by row; in journal mode any failure sets the sticky error, as
// the bitmap lies inside a record. A lost size always sets it, as later indexes would miss their
// entries. An empty or unusable surface writes nothing and fails (callers check with BitmapAreaOf
// before they start a record). Returns 0 or the error.
DWORD WriteBitmapData(PDEVHEADER* pdev, JobFinishState* st, SURFOBJ* pso, XLATEOBJ* pxlo, DWORD paletteId,
                      JfStream* stream, const RECTL* rect);

// Appends a data size to the list (grown by 32 entries); a failure sets the sticky error.
DWORD AddBitmapSize(JobFinishState* st, DWORD size);

}  // namespace velq::finishing
