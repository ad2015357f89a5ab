// Decoders of the journal's tiled bitmap data: the tile geometry, the three row codings (XOR
// run-length rows at 1, 4 and 8 bpp, channel-delta rows at 24 bpp, raw rows at 16 and 32 bpp) and
// a walk over all tiles of a bitmap. Sizes are 64-bit; no decoder reads past its input or writes
// past the row it fills.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "finishing/journal/le.h"

namespace velq::journal {

// The stored shape of a bitmap: rows is |height| (rows are kept in their stored order).
struct BitmapShape {
  uint32_t width = 0;
  uint32_t rows = 0;
  unsigned bpp = 0;
};

// Bytes of one row of bpp x width pixels before coding.
inline uint64_t RowBytes(unsigned bpp, uint64_t width) { return (uint64_t{bpp} * width + 7) / 8; }

struct Tile {
  uint64_t index = 0;          // storage order: band by band, left to right
  uint32_t column = 0, band = 0;
  uint32_t x = 0, y = 0;       // first pixel and first stored row
  uint32_t width = 0, height = 0;
  uint64_t rowBytes = 0;       // ceil(bpp x width / 8)
};

struct TileGrid {
  uint32_t tileSize = 0;
  uint64_t across = 0, down = 0;
  uint64_t count() const { return across * down; }
};

TileGrid TileGridOf(const BitmapShape& shape);
// Tile n of the grid (n < count()).
Tile TileAt(const BitmapShape& shape, const TileGrid& grid, uint64_t n);

// Result of decoding one row into a row buffer.
struct RowResult {
  uint64_t consumed = 0;  // input bytes used
  bool complete = false;  // the row was covered before the input ended
  bool overrun = false;   // a run reached past the row's end (cut at the end)
};

// XOR run-length row: control b >= 0: b + 1 literal bytes; b < 0: one byte for 1 - b copies. Each
// decoded byte is XOR-ed into the row, which holds the tile's previous row.
RowResult UnpackXorRow(Bytes in, std::span<uint8_t> row);
// Channel-delta row: a running sum of the codes (reset per row) is added to each byte of the row,
// which holds the tile's previous row in its channel layout.
RowResult UnpackDeltaRow(Bytes in, std::span<uint8_t> row);

enum class TileStatus { Ok, Short, Overrun };
struct TileWalkResult {
  TileStatus status = TileStatus::Ok;
  uint64_t consumed = 0;  // input bytes used by the tiles decoded
  uint64_t tiles = 0;     // tiles fully decoded
  uint64_t tile = 0;      // the tile where decoding stopped short or overran
};

// Decodes every tile of tiled data in storage order. For each decoded row the sink (when given)
// receives the tile, the row's index inside the tile and the row's pixel bytes (24-bpp rows
// interleaved again: the first channel section becomes byte 0 of each pixel). Stops at the first
// row that the input does not cover, or that overruns. The shape must have a valid bpp.
// onTile (when given) receives each decoded tile with the offset and size of its coded bytes.
using TileRowSink = std::function<void(const Tile&, uint32_t row, std::span<const uint8_t> bytes)>;
using TileDoneSink = std::function<void(const Tile&, uint64_t offset, uint64_t size)>;
TileWalkResult WalkTiles(const BitmapShape& shape, Bytes data, const TileRowSink& sink,
                         const TileDoneSink& onTile = nullptr);

// Decodes tiled data into an image of shape.rows rows of RowBytes(bpp, width) bytes each, in
// stored row order. False when the image would exceed cap bytes or the data does not decode
// completely (result tells why).
bool DecodeTiledImage(const BitmapShape& shape, Bytes data, std::vector<uint8_t>& image, TileWalkResult* result,
                      uint64_t cap);

}  // namespace velq::journal
