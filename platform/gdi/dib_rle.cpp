// The RLE8 and RLE4 decoder of DIBs: every write checked against its row and the bitmap, every
// read against the data's size.
#include "platform/base/errors.h"
#include "platform/gdi/internal/dib.h"

namespace velq::plat::gdi {

// Rows run from the bottom row up. (count, value) pairs repeat a value (RLE4: its two nibbles
// alternating, the high one first); an escape 0 then ends a row (0), ends the bitmap (1), moves
// right and up by the next two bytes (2), or starts an absolute run of n pixels (n >= 3) padded
// to an even number of bytes. A run that passes its row's end, a move out of the bitmap, pixels
// above the top row, or an absolute run past the data refuse the DIB; data that ends without an
// end-of-bitmap leaves the rest at index 0.
bool DibSource::DecodeRle(const BYTE* d, uint64_t size, LONG cx, bool four) {
  raster::BitmapDesc desc;
  desc.cx = cx;
  desc.cy = fullHeight_;
  desc.format = four ? BMF_4BPP : BMF_8BPP;
  desc.topDown = false;
  desc.palette = colors_.colors;
  decoded_ = raster::Bitmap::Create(desc);
  if (!decoded_) return false;
  const raster::PixelView& v = decoded_->view();
  const int64_t w = cx, h = fullHeight_;
  int64_t x = 0, row = 0;  // row 0 is the bottom row
  auto refuse = [&]() {
    decoded_.reset();
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  };
  auto room = [&](int64_t n) { return row < h && x + n <= w; };
  auto put = [&](ULONG pixel) {
    v.Set(static_cast<LONG>(x), static_cast<LONG>(h - 1 - row), pixel);
    ++x;
  };
  uint64_t pos = 0;
  while (pos + 2 <= size) {
    const BYTE a = d[pos], b = d[pos + 1];
    pos += 2;
    if (a > 0) {
      if (!room(a)) return refuse();
      for (int i = 0; i < a; ++i) put(four ? ((i & 1) ? (b & 0x0Fu) : (b >> 4)) : b);
      continue;
    }
    if (b == 0) {
      x = 0;
      ++row;
    } else if (b == 1) {
      return true;
    } else if (b == 2) {
      if (pos + 2 > size) return refuse();
      x += d[pos];
      row += d[pos + 1];
      pos += 2;
      if (x > w || row > h) return refuse();
    } else {
      const uint64_t bytes = four ? (uint64_t{b} + 1) / 2 : b;
      if (pos + bytes > size || !room(b)) return refuse();
      for (uint64_t i = 0; i < b; ++i) put(four ? ((i & 1) ? (d[pos + i / 2] & 0x0Fu) : (d[pos + i / 2] >> 4)) : d[pos + i]);
      pos += (bytes + 1) & ~uint64_t{1};
    }
  }
  return true;
}

}  // namespace velq::plat::gdi
