/*
 * Turns tiled bitmap data back into rows of pixels. WalkTiles goes through the grid in storage
 * order, picks a row decoding by bit depth and advances one input offset by what each row
 * consumed, so a tile's start is known only once the tiles before it are decoded. Inside a tile
 * one buffer carries each row over to the next, because the compressed codings store differences.
 * DecodeTiledImage is a walk whose sink copies the rows into place.
 */
#include "finishing/journal/bitmap.h"

#include <algorithm>

#include "finishing/journal/format.h"

namespace velq::journal {

// Both divisions round up, so a partly filled tile counts: 600 pixels at 8 bpp make (600 + 255) /
// 256 = 3 tiles across. A zero width or row count gives a count() of 0.
TileGrid TileGridOf(const BitmapShape& shape) {
  TileGrid g;
  g.tileSize = TileSize(shape.bpp);
  g.across = (uint64_t{shape.width} + g.tileSize - 1) / g.tileSize;
  g.down = (uint64_t{shape.rows} + g.tileSize - 1) / g.tileSize;
  return g;
}

Tile TileAt(const BitmapShape& shape, const TileGrid& grid, uint64_t n) {
  Tile t;
  t.index = n;
  t.column = static_cast<uint32_t>(n % grid.across);
  t.band = static_cast<uint32_t>(n / grid.across);
  const uint64_t x = uint64_t{t.column} * grid.tileSize, y = uint64_t{t.band} * grid.tileSize;
  t.x = static_cast<uint32_t>(x);
  t.y = static_cast<uint32_t>(y);
  // Edge tiles are cut to the bitmap: at width 600 the third 256-pixel tile starts at 512 and is
  // 88 wide.
  t.width = static_cast<uint32_t>(std::min<uint64_t>(grid.tileSize, shape.width - x));
  t.height = static_cast<uint32_t>(std::min<uint64_t>(grid.tileSize, shape.rows - y));
  t.rowBytes = RowBytes(shape.bpp, t.width);
  return t;
}

RowResult UnpackXorRow(Bytes in, std::span<uint8_t> row) {
  RowResult r;
  size_t at = 0, out = 0;
  while (out < row.size()) {
    if (at >= in.size()) return r;
    const auto control = static_cast<int8_t>(in[at++]);
    if (control >= 0) {
      const size_t n = static_cast<size_t>(control) + 1;
      for (size_t i = 0; i < n; ++i) {
        if (at >= in.size()) {
          r.consumed = at;
          return r;
        }
        const uint8_t v = in[at++];
        // Literals past the row's end are still read, so consumed covers the whole group, but
        // their values are dropped.
        if (out < row.size()) {
          row[out++] ^= v;
        } else {
          r.overrun = true;
        }
      }
    } else {
      if (at >= in.size()) {
        r.consumed = at;
        return r;
      }
      const uint8_t v = in[at++];
      // A negative control runs from -1 to -128, which gives 2 to 129 copies.
      const size_t n = 1 - static_cast<int>(control);
      const size_t fit = std::min(n, row.size() - out);
      if (fit < n) r.overrun = true;
      for (size_t i = 0; i < fit; ++i) row[out++] ^= v;
    }
    r.consumed = at;
  }
  r.complete = true;
  return r;
}

namespace {

int Nibble(unsigned v) { return (v & 0x8) != 0 ? static_cast<int>(v & 0xF) - 16 : static_cast<int>(v & 0xF); }

}  // namespace

RowResult UnpackDeltaRow(Bytes in, std::span<uint8_t> row) {
  RowResult r;
  size_t at = 0, out = 0;
  uint8_t sum = 0;
  auto code = [&](int delta) {
    // The sum and the row bytes both wrap modulo 256. Codes 5, -2, 0 over a zero row give 5, 3, 3:
    // a zero code still adds the sum.
    sum = static_cast<uint8_t>(sum + delta);
    if (out < row.size()) {
      row[out] = static_cast<uint8_t>(row[out] + sum);
      ++out;
    } else {
      r.overrun = true;
    }
  };
  while (out < row.size()) {
    if (at >= in.size()) return r;
    const uint8_t control = in[at++];
    const size_t n = (control & 0x3Fu) + 1;
    switch (control & 0xC0u) {
      case 0x00:
        for (size_t i = 0; i < n; ++i) {
          if (at >= in.size()) {
            r.consumed = at;
            return r;
          }
          code(static_cast<int8_t>(in[at++]));
        }
        break;
      case 0x40:
        for (size_t i = 0; i < n; ++i) {
          if (i % 2 == 0 && at >= in.size()) {
            r.consumed = at;
            return r;
          }
          // The low nibble comes first. The offset moves on after a high nibble or the group's
          // last code, so an odd group leaves its final high nibble unused.
          const uint8_t b = in[at];
          code(Nibble(i % 2 == 0 ? b : b >> 4));
          if (i % 2 == 1 || i + 1 == n) ++at;
        }
        break;
      case 0x80:
        code(Nibble(control));
        break;
      default:
        for (size_t i = 0; i < n; ++i) code(0);
        break;
    }
    r.consumed = at;
  }
  r.complete = true;
  return r;
}

TileWalkResult WalkTiles(const BitmapShape& shape, Bytes data, const TileRowSink& sink, const TileDoneSink& onTile) {
  TileWalkResult res;
  const TileGrid grid = TileGridOf(shape);
  std::vector<uint8_t> row, pixels;
  uint64_t at = 0;
  for (uint64_t n = 0; n < grid.count(); ++n) {
    const Tile t = TileAt(shape, grid, n);
    // Zeros stand in for the row above the tile's first one, so no tile depends on another tile's
    // pixels.
    row.assign(t.rowBytes, 0);
    const uint64_t tileStart = at;
    for (uint32_t y = 0; y < t.height; ++y) {
      const Bytes rest = data.subspan(at);
      RowResult rr;
      if (shape.bpp == 16 || shape.bpp == 32) {
        if (rest.size() < t.rowBytes) {
          res.status = TileStatus::Short;
          res.tile = n;
          res.consumed = data.size();
          return res;
        }
        std::copy_n(rest.begin(), t.rowBytes, row.begin());
        rr.consumed = t.rowBytes;
        rr.complete = true;
      } else if (shape.bpp == 24) {
        rr = UnpackDeltaRow(rest, row);
      } else {
        rr = UnpackXorRow(rest, row);
      }
      at += rr.consumed;
      if (!rr.complete || rr.overrun) {
        res.status = rr.overrun ? TileStatus::Overrun : TileStatus::Short;
        res.tile = n;
        res.consumed = at;
        return res;
      }
      if (sink) {
        // The row buffer must stay in channel layout, since the next row's deltas are added to it;
        // the interleaved bytes go into a separate buffer.
        if (shape.bpp == 24) {
          pixels.resize(row.size());
          for (uint32_t i = 0; i < t.width; ++i)
            for (size_t c = 0; c < 3; ++c) pixels[3 * size_t{i} + c] = row[c * t.width + i];
          sink(t, y, pixels);
        } else {
          sink(t, y, row);
        }
      }
    }
    ++res.tiles;
    if (onTile) onTile(t, tileStart, at - tileStart);
  }
  res.consumed = at;
  return res;
}

bool DecodeTiledImage(const BitmapShape& shape, Bytes data, std::vector<uint8_t>& image, TileWalkResult* result,
                      uint64_t cap) {
  image.clear();
  const uint64_t stride = RowBytes(shape.bpp, shape.width);
  // Comparing with cap / rows bounds the product before it is formed. This early return leaves
  // *result untouched.
  if (!IsValidBpp(shape.bpp) || (shape.rows != 0 && stride > cap / shape.rows)) return false;
  image.assign(stride * shape.rows, 0);
  const unsigned bpp = shape.bpp;
  const TileWalkResult r = WalkTiles(shape, data, [&](const Tile& t, uint32_t y, std::span<const uint8_t> bytes) {
    // Tile x is a multiple of 512 at 1 bpp and of 256 otherwise, so x * bpp / 8 has no remainder
    // and each tile row starts on a whole byte.
    const uint64_t offset = (uint64_t{t.y} + y) * stride + uint64_t{t.x} * bpp / 8;
    std::copy(bytes.begin(), bytes.end(), image.begin() + static_cast<std::ptrdiff_t>(offset));
  });
  if (result != nullptr) *result = r;
  return r.status == TileStatus::Ok;
}

}  // namespace velq::journal
