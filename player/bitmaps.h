// Bitmap playback: the palettes a job records once, the bitmaps rebuilt from their tiles or run-
// length data as device-independent bitmaps, and the blit record that draws them.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "finishing/journal/records.h"
#include "platform/gdi/bitmaps.h"
#include "platform/gdi/regions.h"
#include "player/player.h"

namespace velq::player {

// One palette of the job, filed under the journal position of its record.
struct PaletteNode {
  PaletteNode* next;
  DWORD id;
  WORD count;
  DWORD fBitfields;
  std::vector<DWORD> colours;
};

// A device-independent bitmap's header with room for the largest colour table.
struct PlayerDib {
  BITMAPINFOHEADER bmiHeader;
  RGBQUAD bmiColors[256];
  BITMAPINFO* info() { return reinterpret_cast<BITMAPINFO*>(this); }
};

// Entries of the colour table of a bit count: 2, 16, 256, 3 (masks) or none.
uint32_t ColourTableEntries(unsigned bpp);
// Bytes of one DIB row: padded to a multiple of four.
uint64_t DibStride(unsigned bpp, uint64_t width);

// ---- Palettes (record 29) ----
int32_t DibPaletteRecord(PlayerGlobals* g, const journal::Record& r);
// The palette filed under id, its record re-read from the journal when it is missing; NULL with
// iError 1 when there is none.
PaletteNode* GetPaletteObj(PlayerGlobals* g, DWORD id);
void FreePaletteList(PlayerGlobals* g);

// ---- Bitmaps ----
// The encoded size of the bitmap-size list's entry; FALSE (iError 1) for an index beyond it.
BOOL GrxBitmapSize(PlayerGlobals* g, DWORD index, uint64_t* size);
// Rebuilds the bitmap: the header with its colour table, the image (allocated with malloc, freed
// by jfFreeDIB) and the source rectangle (0, 0, width, rows). 0 or iError.
int32_t jfGetDIB(PlayerGlobals* g, const journal::Bitmap& bm, PlayerDib* dib, uint8_t** image, RECT* source);
void jfFreeDIB(PlayerDib* dib, uint8_t* image);
// Exchanges rows so that the first becomes the last.
void InvertDIBData(uint8_t* image, uint64_t rows, uint64_t stride);

// ---- Turning (rotate_dib.cpp) ----
// The bitmap turned by 90 degrees for the page (dwPageFlags bit 1, inverted for a bottom-up
// source); out gets the turned header. The image is malloc'ed (FreeBitmapInfo); NULL with iError 1.
uint8_t* RotateDIB(PlayerGlobals* g, const uint8_t* image, const BITMAPINFOHEADER& h, BITMAPINFOHEADER* out);
void FreeBitmapInfo(uint8_t* rotated);
// The direction RotateDIB turns a bitmap of header h in.
int RotateDirection(const PlayerGlobals* g, const BITMAPINFOHEADER& h);
// A source rectangle (left, top, right, bottom; rows from the top) of a bitmap of header h, turned
// with it: it covers the same pixels in the turned bitmap.
RECT TurnSourceRect(const BITMAPINFOHEADER& h, int direction, RECT r);
// The turning of the pixels of each bit count (rotate_variants.cpp): a source of srcRows rows of
// srcStride bytes into a zeroed destination of dstRows rows (the source's width) of dstStride bytes.
void ROTATE_BITMAP1(int direction, const uint8_t* src, uint8_t* dst, uint64_t srcStride, uint64_t dstStride,
                    uint64_t srcRows, uint64_t dstRows);
void ROTATE_BITMAP4(int direction, const uint8_t* src, uint8_t* dst, uint64_t srcStride, uint64_t dstStride,
                    uint64_t srcRows, uint64_t dstRows);
void ROTATE_BITMAP8(int direction, const uint8_t* src, uint8_t* dst, uint64_t srcStride, uint64_t dstStride,
                    uint64_t srcRows, uint64_t dstRows);
void ROTATE_BITMAP16(int direction, const uint8_t* src, uint8_t* dst, uint64_t srcStride, uint64_t dstStride,
                     uint64_t srcRows, uint64_t dstRows);
void ROTATE_BITMAP24(int direction, const uint8_t* src, uint8_t* dst, uint64_t srcStride, uint64_t dstStride,
                     uint64_t srcRows, uint64_t dstRows);
void ROTATE_BITMAP32(int direction, const uint8_t* src, uint8_t* dst, uint64_t srcStride, uint64_t dstStride,
                     uint64_t srcRows, uint64_t dstRows);
// The rotation tables of the one-bit turn: table k maps a nibble to a DWORD whose byte b has bit
// 7 - k set when bit b of the nibble is set.
extern const std::array<DWORD, 16> ltab0, ltab1, ltab2, ltab3, ltab4, ltab5, ltab6, ltab7;
// Run-length rows expanded into rows of stride bytes (the rest stays zero): one row each, never
// past the row or the data; the end of the bitmap, or a delta escape, ends the expansion.
BOOL UnCompress(const BITMAPINFOHEADER& h, uint64_t stride, const uint8_t* data, uint64_t size, uint8_t* out);
// The data after the row, NULL at the end of the bitmap or of the data.
const uint8_t* UnCompressLineRLE8(const uint8_t* data, const uint8_t* end, uint8_t* row, uint64_t width);
const uint8_t* UnCompressLineRLE4(const uint8_t* data, const uint8_t* end, uint8_t* row, uint64_t width);

// ---- Pattern brushes ----
struct BrushObject;
// The brush's pattern from its recorded bitmap: a device bitmap of the printer DC. 0 or iError.
int32_t MakePatternBrush(PlayerGlobals* g, BrushObject* o, const journal::Bitmap& bm);

// ---- Blits (record 28) ----
// The published ternary raster operation codes by their 8-bit operation index (rop3_table.cpp).
extern const DWORD complete_rop3_map[256];
// The ternary raster operation of an 8-bit operation index.
DWORD CompleteROP3(unsigned index);
int32_t StretchDIBRecord(PlayerGlobals* g, const journal::Record& r);
// The device region of a masked blit (mask_region.cpp): the set pixels of its one-bit mask (bits
// of the header in mask) from the record's mask origin, stretched onto its destination as its
// source is and turned with the page. NULL with iError 1 for a mask of another depth or a region
// that cannot be made.
HRGN MaskRegion(PlayerGlobals* g, const journal::Blit& b, const PlayerDib& mask, const uint8_t* bits);

}  // namespace velq::player
