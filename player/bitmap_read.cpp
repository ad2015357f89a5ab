// The palette list and the bitmap reader: a recorded bitmap rebuilt as a device-independent
// bitmap, its colour table from its palette (or a grey ramp), its image expanded from the tiles
// through the format library's row decoders, or its run-length data taken as they are.
#include <cstdlib>
#include <cstring>
#include <new>

#include "finishing/journal/bitmap.h"
#include "finishing/journal/le.h"
#include "player/bitmaps.h"

namespace velq::player {

using namespace journal;

namespace {

// Rebuilds a recorded bitmap as a device-independent bitmap. jfGetDIB checks the header fields,
// fills the colour table from a palette or a grey ramp, and allocates the image that jfFreeDIB
// later releases. Palettes sit in a linked list on the player's globals, keyed by an id that is
// also the journal position of their record: DibPaletteRecord adds one from a parsed record, and
// GetPaletteObj parses it on demand when the list lacks it. Failures are reported through the Fail
// functions, and g->iError carries the result.
constexpr DWORD kTurned = 0x1;

PaletteNode* FindPalette(PlayerGlobals* g, DWORD id) {
  for (auto* p = static_cast<PaletteNode*>(g->lpPalettes); p != nullptr; p = p->next)
    if (p->id == id) return p;
  return nullptr;
}

// The tiles decoded into the image, row by row: each tile row lands at its place in the image's
// row of the same stored index.
struct CopyTileScan {
  uint8_t* image;
  uint64_t stride;
  unsigned bpp;
  void operator()(const Tile& t, uint32_t row, std::span<const uint8_t> bytes) const {
    // Widened to 64 bits before multiplying. With t.y 64, row 3 and a stride of 100, the row
    // begins at byte 6700 plus the offset of t.x.
    const uint64_t at = (uint64_t{t.y} + row) * stride + RowBytes(bpp, t.x);
    std::memcpy(image + at, bytes.data(), bytes.size());
  }
};

}  // namespace

// The three entries at 16 and 32 bpp are room for the red, green and blue masks of a bit-field
// bitmap. 24 bpp falls to the default and has no table.
uint32_t ColourTableEntries(unsigned bpp) {
  switch (bpp) {
    case 1: return 2;
    case 4: return 16;
    case 8: return 256;
    case 16:
    case 32: return 3;
    default: return 0;
  }
}

// Rounds a row up to a multiple of 4 bytes, as DIB rows require: 5 bytes become 8, and 8 stay 8.
uint64_t DibStride(unsigned bpp, uint64_t width) { return (RowBytes(bpp, width) + 3) / 4 * 4; }

int32_t DibPaletteRecord(PlayerGlobals* g, const Record& r) {
  const Palette& p = r.palette;
  if (FindPalette(g, p.id) != nullptr) return g->iError;  // read before: skipped
  auto* node = new (std::nothrow) PaletteNode{nullptr, p.id, p.count, p.bitfields, {}};
  if (node == nullptr) return FailAt(g, 1, "memory: a palette", r.pos);
  try {
    node->colours.resize(p.count);
  } catch (const std::bad_alloc&) {
    // The node is not linked yet, so it must be freed here.
    delete node;
    return FailAt(g, 1, "memory: a palette's colours", r.pos);
  }
  for (uint32_t i = 0; i < p.count; ++i) node->colours[i] = Le32(p.colours.data() + 4 * uint64_t{i});
  // Linked once it is complete, so a failure above leaves the list as it was.
  node->next = static_cast<PaletteNode*>(g->lpPalettes);
  g->lpPalettes = node;
  return g->iError;
}

// The list owns the returned node, which stays valid until FreePaletteList. NULL means failure.
PaletteNode* GetPaletteObj(PlayerGlobals* g, DWORD id) {
  if (PaletteNode* p = FindPalette(g, id)) return p;
  const uint64_t summary = g->journal.trailer.summaryPos;
  // The id is used as a position to parse from, so it must lie before the summary.
  if (id >= summary) {
    FailAt(g, 1, "palette.reference: " + std::to_string(id) + " lies outside the journal's pages", id);
    return nullptr;
  }
  const ParseContext ctx{g->journal.bytes, g->journal.trailer.bitmapListPos != 0 ? &g->journal.bitmapSizes : nullptr};
  Record r;
  ParseError e;
  if (!ParseRecord(ctx, id, summary, r, &e)) {
    FailParse(g, e);
    return nullptr;
  }
  // Some other record may parse at this position; a palette counts when its stored id equals the
  // position it was read from.
  if (r.type != JR_DIBPALETTE || r.palette.id != id) {
    FailAt(g, 1, "palette.missing: no palette record at " + std::to_string(id), id);
    return nullptr;
  }
  if (DibPaletteRecord(g, r) != 0) return nullptr;
  return FindPalette(g, id);
}

void FreePaletteList(PlayerGlobals* g) {
  auto* p = static_cast<PaletteNode*>(g->lpPalettes);
  while (p != nullptr) {
    PaletteNode* next = p->next;
    delete p;
    p = next;
  }
  // Leaves an empty list, so a later lookup or a second call does not touch freed nodes.
  g->lpPalettes = nullptr;
}

BOOL GrxBitmapSize(PlayerGlobals* g, DWORD index, uint64_t* size) {
  if (g->journal.trailer.bitmapListPos == 0 || index >= g->journal.bitmapSizes.size()) {
    Fail(g, 1, "bitmap.index: index " + std::to_string(index) + " is outside the bitmap-size list");
    return FALSE;
  }
  *size = g->journal.bitmapSizes[index];
  return TRUE;
}

void InvertDIBData(uint8_t* image, uint64_t rows, uint64_t stride) {
  // Also keeps rows - 1 from wrapping when there are no rows.
  if (rows < 2 || stride == 0) return;
  std::vector<uint8_t> keep(stride);
  // Swaps from both ends inwards. With 5 rows, 0 and 4 then 1 and 3 change places, and row 2
  // stays.
  for (uint64_t top = 0, bottom = rows - 1; top < bottom; ++top, --bottom) {
    uint8_t* a = image + top * stride;
    uint8_t* b = image + bottom * stride;
    std::memcpy(keep.data(), a, stride);
    std::memcpy(a, b, stride);
    std::memcpy(b, keep.data(), stride);
  }
}

// On success the caller owns *image and releases it with jfFreeDIB. On failure *image stays null
// and *source is not written, but dib may be partly filled.
int32_t jfGetDIB(PlayerGlobals* g, const Bitmap& bm, PlayerDib* dib, uint8_t** image, RECT* source) {
  *image = nullptr;
  std::memset(dib, 0, sizeof(*dib));
  // 1. The header, every field checked before use.
  if (!IsValidBpp(bm.bpp)) return FailAt(g, 1, "bitmap.bpp: " + std::to_string(bm.bpp) + " bits per pixel", bm.pos);
  const bool rle = bm.compression == layout::kBitmapRle8 || bm.compression == layout::kBitmapRle4;
  // Run-length data must match its depth: RLE8 goes with 8 bpp and RLE4 with 4 bpp.
  if (bm.compression > layout::kBitmapRle4 || (bm.compression == layout::kBitmapRle8 && bm.bpp != 8) ||
      (bm.compression == layout::kBitmapRle4 && bm.bpp != 4))
    return FailAt(g, 1, "bitmap.compression: compression " + std::to_string(bm.compression), bm.pos);
  // Widened before negating, since the lowest 32-bit height has no positive counterpart in 32
  // bits. A negative height marks a top-down bitmap.
  const int64_t rows = bm.height < 0 ? -int64_t{bm.height} : int64_t{bm.height};
  if (bm.width <= 0 || rows == 0 || rows > kMaxDibSide || bm.width > kMaxDibSide)
    return FailAt(g, 1, "bitmap.dimensions: a bitmap of " + std::to_string(bm.width) + " x " +
                            std::to_string(bm.height), bm.pos);
  const uint64_t stride = DibStride(bm.bpp, static_cast<uint64_t>(bm.width));
  // Dividing the cap avoids a product that might overflow; the width check above keeps the stride
  // from being 0.
  if (static_cast<uint64_t>(rows) > limits::kMaxBitmapBytes / stride)
    return FailAt(g, 1, "bitmap.size: the bitmap exceeds the reader's cap", bm.pos);
  uint64_t encoded = 0;
  if (!GrxBitmapSize(g, bm.index, &encoded)) return g->iError;
  if (encoded != bm.data.size() || encoded > limits::kMaxBitmapBytes)
    return FailAt(g, 1, "bitmap.data: the bitmap's data differ from its size-list entry", bm.pos);

  // 2. and 3. The colour table: the palette's colours, or a grey ramp.
  const uint32_t entries = ColourTableEntries(bm.bpp);
  BITMAPINFOHEADER& h = dib->bmiHeader;
  h.biSize = sizeof(BITMAPINFOHEADER);
  h.biWidth = bm.width;
  h.biHeight = bm.height;
  h.biPlanes = 1;
  h.biBitCount = bm.bpp;
  h.biCompression = bm.compression;
  if (bm.paletteId != 0) {
    PaletteNode* pal = GetPaletteObj(g, bm.paletteId);
    // The fallback keeps a missing palette from returning 0, which would read as success.
    if (pal == nullptr) return g->iError != 0 ? g->iError : FailAt(g, 1, "palette.missing", bm.pos);
    if (pal->fBitfields != 0) {
      if (bm.bpp != 16 && bm.bpp != 32)
        return FailAt(g, 1, "palette.bitfields: bit-field masks for a bitmap of " + std::to_string(bm.bpp) + " bpp",
                      bm.pos);
      h.biCompression = BI_BITFIELDS;
    }
    // Surplus palette colours are dropped, and a short palette leaves the remaining entries at the
    // zeros set above. A 4 bpp bitmap with 5 colours gets n = 5 and biClrUsed = 5.
    const uint32_t n = pal->count < entries ? pal->count : entries;
    for (uint32_t i = 0; i < n; ++i) std::memcpy(&dib->bmiColors[i], &pal->colours[i], sizeof(RGBQUAD));
    h.biClrUsed = h.biClrImportant = bm.bpp <= 8 ? n : 0;
  } else {
    for (uint32_t i = 0; i < entries; ++i) {
      // Spreads the greys evenly from 0 to 255: 2 entries give 0 and 255, and 16 entries go up in
      // steps of 17.
      const auto v = static_cast<BYTE>(entries > 1 ? i * 255 / (entries - 1) : 0);
      dib->bmiColors[i] = RGBQUAD{v, v, v, 0};
    }
  }

  // 4. The image: run-length data as recorded, tiles expanded into rows of the DIB's stride.
  const uint64_t size = rle ? encoded : static_cast<uint64_t>(rows) * stride;
  h.biSizeImage = static_cast<DWORD>(size);
  // At least one byte is requested because calloc may answer null for a size of 0, which would
  // look like a lack of memory. The zero fill also covers row padding that the tiles do not write.
  auto* bits = static_cast<uint8_t*>(std::calloc(size != 0 ? size : 1, 1));
  if (bits == nullptr) return FailAt(g, 1, "memory: a bitmap of " + std::to_string(size) + " bytes", bm.pos);
  if (rle) {
    if (size != 0) std::memcpy(bits, bm.data.data(), size);
  } else {
    const BitmapShape shape{static_cast<uint32_t>(bm.width), static_cast<uint32_t>(rows), bm.bpp};
    const TileWalkResult walk = WalkTiles(shape, bm.data, CopyTileScan{bits, stride, bm.bpp});
    if (walk.status != TileStatus::Ok) {
      // *image has not been set yet, so the caller could not free this buffer.
      std::free(bits);
      return FailAt(g, 1, std::string(walk.status == TileStatus::Short ? "bitmap.short" : "bitmap.overrun") +
                              ": tile " + std::to_string(walk.tile) + " does not decode",
                    bm.pos);
    }
    // 5. On a turned page the rows run bottom-up.
    if ((g->dwPageFlags & kTurned) != 0 && bm.height < 0) {
      // Row order and the sign of biHeight change together, so the picture stays the same while
      // its rows are stored bottom-up.
      InvertDIBData(bits, static_cast<uint64_t>(rows), stride);
      h.biHeight = static_cast<LONG>(rows);
    }
  }
  *image = bits;
  // 6. The whole bitmap is the source.
  *source = RECT{0, 0, bm.width, static_cast<LONG>(rows)};
  return g->iError;
}

// Accepts a null image or dib. The caller's image pointer is passed by value and still holds the
// old address afterwards.
void jfFreeDIB(PlayerDib* dib, uint8_t* image) {
  std::free(image);
  if (dib != nullptr) std::memset(dib, 0, sizeof(*dib));
}

}  // namespace velq::player
