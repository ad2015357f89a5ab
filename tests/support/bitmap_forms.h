// The forms the journal builder writes bitmap data in: the plainest (literal groups of tiled rows,
// one-pixel runs of run-length rows), or every valid form at random from a seed: XOR runs and
// literals of every length, the four channel-delta forms, and encoded and absolute runs, early
// row ends and an early end of the bitmap in run-length data.
#pragma once

#include <bitset>
#include <cstdint>
#include <random>
#include <vector>

namespace velq::test {

using ByteVec = std::vector<uint8_t>;

struct BitmapForm {
  enum class Mode : uint8_t {
    Plain,    // literal groups; run-length rows one pixel (RLE4: one byte) a run
    Variety,  // every choice at random from seed, each one valid
  };
  Mode mode = Mode::Plain;
  uint32_t seed = 0;
};

// The forms an encoder wrote, by length where the form has one.
struct BitmapFormUse {
  std::bitset<130> xorRuns, xorLiterals;                 // 2-129 and 1-128 bytes
  std::bitset<65> deltaLiterals, deltaNibbles, deltaZeros;  // 1-64 codes
  bool deltaSingle = false;
  std::bitset<256> rleRuns, rleAbsolute;                 // 1-255 and 3-255 pixels
  // A row closed before its last pixel (the rest pixel 0); the bitmap's end in place of a row end.
  bool rleRowEndEarly = false, rleBitmapEndEarly = false;
  void Add(const BitmapFormUse& o);
};

// The rows of a bitmap (stored order, ceil(bpp x width / 8) bytes each) as tiled data. 24-bit rows
// of reversed bitmaps go out in channel order 2, 1, 0.
ByteVec EncodeTiledData(uint32_t width, unsigned bpp, const std::vector<ByteVec>& rows, bool reversed,
                        const BitmapForm& form, BitmapFormUse* use = nullptr);

// The rows of a 4- or 8-bit bitmap as run-length data (RLE4 or RLE8), each row closed by its end
// escape, the last by the end of the bitmap.
ByteVec EncodeRunLengthData(uint32_t width, unsigned bpp, const std::vector<ByteVec>& rows, const BitmapForm& form,
                            BitmapFormUse* use = nullptr);

// Rows with something for every form: noise, copies of the row above, runs of one value, small
// changes to the row above and slow ramps; with zeroTail the last third of every row and the last
// two rows hold only zeros.
std::vector<ByteVec> MixedBitmapRows(std::mt19937& rng, size_t rowBytes, int rows, bool zeroTail);

}  // namespace velq::test
