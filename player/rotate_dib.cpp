// Turning a bitmap by 90 degrees for a turned page. Run-length images are expanded first; the
// turned image is bottom-up and uncompressed. In memory row order, with H source rows and W
// source pixels a row: direction 1 puts source row j, pixel i at destination row W - 1 - i, pixel
// j; direction 0 puts it at destination row i, pixel H - 1 - j.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "finishing/journal/bitmap.h"
#include "player/bitmaps.h"

namespace velq::player {

namespace {

constexpr DWORD kTurnDirection = 0x2;

// Pixel x of a row of 4-bit pixels, the high nibble first.
inline void SetNibble(uint8_t* row, uint64_t x, unsigned v) {
  // An odd pixel is the low nibble: pixel 5 lies in the low half of byte 2. The neighbouring pixel
  // in the same byte is kept.
  if ((x & 1) != 0)
    row[x / 2] = static_cast<uint8_t>((row[x / 2] & 0xF0u) | (v & 0x0Fu));
  else
    row[x / 2] = static_cast<uint8_t>((row[x / 2] & 0x0Fu) | (v << 4));
}

}  // namespace

// Expands one row and returns where the next one starts, or null when no further row can be read.
// Pixels beyond width are dropped, but their data is still consumed. Pixels the data does not
// reach keep what the buffer held.
const uint8_t* UnCompressLineRLE8(const uint8_t* data, const uint8_t* end, uint8_t* row, uint64_t width) {
  uint64_t x = 0;
  while (end - data >= 2) {
    const uint8_t count = data[0], value = data[1];
    data += 2;
    if (count > 0) {
      for (unsigned k = 0; k < count && x < width; ++k) row[x++] = value;
      continue;
    }
    if (value == 0) return data;           // end of the row
    if (value == 1 || value == 2) return nullptr;  // end of the bitmap; a delta ends it as well
    // Literal runs are padded to an even number of bytes, so 3 pixels take 4 bytes. A run cut off
    // by the end of the data is dropped whole.
    const uint64_t n = value, padded = n + (n & 1);
    if (static_cast<uint64_t>(end - data) < padded) return nullptr;
    for (uint64_t k = 0; k < n && x < width; ++k) row[x++] = data[k];
    data += padded;
    if (x >= width && end - data >= 2 && data[0] == 0 && data[1] == 0) return data + 2;
  }
  return nullptr;
}

// Works as the 8-bit version does, with two pixels to a byte. A repeated run alternates the two
// nibbles of its value, so count 5 with 0x5A gives 5, A, 5, A, 5.
const uint8_t* UnCompressLineRLE4(const uint8_t* data, const uint8_t* end, uint8_t* row, uint64_t width) {
  uint64_t x = 0;
  while (end - data >= 2) {
    const uint8_t count = data[0], value = data[1];
    data += 2;
    if (count > 0) {
      for (unsigned k = 0; k < count && x < width; ++k, ++x)
        SetNibble(row, x, (k & 1) != 0 ? value & 0x0Fu : value >> 4);
      continue;
    }
    if (value == 0) return data;
    if (value == 1 || value == 2) return nullptr;
    // 5 literal pixels need 3 bytes, which padding makes 4.
    const uint64_t n = value, bytes = (n + 1) / 2, padded = bytes + (bytes & 1);
    if (static_cast<uint64_t>(end - data) < padded) return nullptr;
    for (uint64_t k = 0; k < n && x < width; ++k, ++x)
      SetNibble(row, x, (k & 1) != 0 ? data[k / 2] & 0x0Fu : data[k / 2] >> 4);
    data += padded;
  }
  return nullptr;
}

// Keeps the row order of the source. When a row returns null the remaining rows are left
// untouched, so out must be zeroed beforehand, and the result is TRUE even then.
BOOL UnCompress(const BITMAPINFOHEADER& h, uint64_t stride, const uint8_t* data, uint64_t size, uint8_t* out) {
  // Widened before the sign change, because the lowest 32-bit height has no positive counterpart.
  const uint64_t rows = static_cast<uint64_t>(h.biHeight < 0 ? -int64_t{h.biHeight} : int64_t{h.biHeight});
  const uint64_t width = static_cast<uint64_t>(h.biWidth);
  const uint8_t* p = data;
  const uint8_t* end = data + size;
  for (uint64_t y = 0; y < rows && p != nullptr; ++y) {
    p = h.biCompression == BI_RLE8 ? UnCompressLineRLE8(p, end, out + y * stride, width)
                                   : UnCompressLineRLE4(p, end, out + y * stride, width);
  }
  return TRUE;
}

// A top-down image holds its rows in the opposite order in memory, so it needs the opposite
// direction for the same visible turn.
int RotateDirection(const PlayerGlobals* g, const BITMAPINFOHEADER& h) {
  const int flag = (g->dwPageFlags & kTurnDirection) != 0 ? 1 : 0;
  return h.biHeight < 0 ? flag : 1 - flag;
}

// direction must be the one RotateDirection gives for the same header, or the rectangle will not
// match the turned pixels.
RECT TurnSourceRect(const BITMAPINFOHEADER& h, int direction, RECT r) {
  const int64_t rows = h.biHeight < 0 ? -int64_t{h.biHeight} : int64_t{h.biHeight}, width = h.biWidth;
  // Source pixel (x, y), y from the top, to its place in the turned, bottom-up image.
  auto turn = [&](int64_t x, int64_t y) {
    // j is the row in memory, which runs from the bottom unless the height is negative.
    const int64_t j = h.biHeight < 0 ? y : rows - 1 - y;
    const int64_t row = direction != 0 ? width - 1 - x : x, column = direction != 0 ? j : rows - 1 - j;
    return std::pair<int64_t, int64_t>{column, width - 1 - row};
  };
  // The right and bottom edges are exclusive, so the last pixel inside is turned. A turn can swap
  // the corners, hence the minimum of both. For a bottom-up image of 200 by 100 and direction 1,
  // the rectangle 10, 20, 30, 60 has corners at (79, 10) and (40, 29) and becomes 40, 10, 80, 30.
  const auto a = turn(r.left, r.top), b = turn(r.right - 1, r.bottom - 1);
  const int64_t left = std::min(a.first, b.first), top = std::min(a.second, b.second);
  return RECT{static_cast<LONG>(left), static_cast<LONG>(top), static_cast<LONG>(left + (r.bottom - r.top)),
              static_cast<LONG>(top + (r.right - r.left))};
}

// Returns a new buffer that the caller releases with FreeBitmapInfo, or null with the error
// recorded. *out is filled only on success.
uint8_t* RotateDIB(PlayerGlobals* g, const uint8_t* image, const BITMAPINFOHEADER& h, BITMAPINFOHEADER* out) {
  const unsigned bpp = h.biBitCount;
  const uint64_t srcRows = static_cast<uint64_t>(h.biHeight < 0 ? -int64_t{h.biHeight} : int64_t{h.biHeight});
  const uint64_t width = static_cast<uint64_t>(h.biWidth);
  const uint64_t srcStride = DibStride(bpp, width), dstStride = DibStride(bpp, srcRows);
  // Dividing the cap avoids a product that could overflow, and the test comes before any
  // allocation.
  if (dstStride != 0 && width > journal::limits::kMaxBitmapBytes / dstStride) {
    Fail(g, 1, "bitmap.size: the turned bitmap exceeds the reader's cap");
    return nullptr;
  }
  const int direction = RotateDirection(g, h);
  const uint8_t* source = image;
  uint8_t* expanded = nullptr;
  if (h.biCompression == BI_RLE8 || h.biCompression == BI_RLE4) {
    // Zeroed memory gives a defined value to pixels and rows that the run-length data leaves out.
    expanded = static_cast<uint8_t*>(std::calloc(srcRows * srcStride, 1));
    if (expanded == nullptr) {
      Fail(g, 1, "memory: the expanded run-length bitmap");
      return nullptr;
    }
    // biSizeImage marks the end of the compressed data, since its length cannot be worked out from
    // the dimensions.
    UnCompress(h, srcStride, image, h.biSizeImage, expanded);
    source = expanded;
  }
  // At least one byte is requested, so null can only mean that the allocation failed.
  auto* dst = static_cast<uint8_t*>(std::calloc(width * dstStride != 0 ? width * dstStride : 1, 1));
  if (dst == nullptr) {
    std::free(expanded);
    Fail(g, 1, "memory: the turned bitmap");
    return nullptr;
  }
  switch (bpp) {
    case 1: ROTATE_BITMAP1(direction, source, dst, srcStride, dstStride, srcRows, width); break;
    case 4: ROTATE_BITMAP4(direction, source, dst, srcStride, dstStride, srcRows, width); break;
    case 8: ROTATE_BITMAP8(direction, source, dst, srcStride, dstStride, srcRows, width); break;
    case 16: ROTATE_BITMAP16(direction, source, dst, srcStride, dstStride, srcRows, width); break;
    case 24: ROTATE_BITMAP24(direction, source, dst, srcStride, dstStride, srcRows, width); break;
    default: ROTATE_BITMAP32(direction, source, dst, srcStride, dstStride, srcRows, width); break;
  }
  std::free(expanded);
  *out = h;
  out->biWidth = static_cast<LONG>(srcRows);
  // The positive height marks the result as bottom-up, even when the source was top-down.
  out->biHeight = static_cast<LONG>(width);
  // The resolutions change places with the axes, which keeps the physical size right when they
  // differ.
  out->biXPelsPerMeter = h.biYPelsPerMeter;
  out->biYPelsPerMeter = h.biXPelsPerMeter;
  // Run-length data has been expanded by now, while a bit-field image still needs its masks to be
  // read.
  out->biCompression = h.biCompression == BI_BITFIELDS ? BI_BITFIELDS : BI_RGB;
  out->biSizeImage = 0;
  return dst;
}

void FreeBitmapInfo(uint8_t* rotated) { std::free(rotated); }

}  // namespace velq::player
