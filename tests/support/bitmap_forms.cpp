/*
 * Turns rows of pixels into tiled or run-length data, and makes test rows that give the various
 * encodings something to work on. EncodeTiledData and EncodeRunLengthData prepare the rows (as
 * differences or unpacked pixels) and pass them in order to one Encoder, which appends to a single
 * buffer that Take hands over at the end. Plain mode fixes the choice of form; Variety mode draws
 * it from a generator seeded by the form, so with the same library the same seed and input repeat
 * the same bytes. What was written is marked in a BitmapFormUse.
 */
#include "tests/support/bitmap_forms.h"

#include <algorithm>
#include <random>

#include "finishing/journal/bitmap.h"

namespace velq::test {

// Merges by OR, so a form seen in one run stays marked whatever the later runs wrote.
void BitmapFormUse::Add(const BitmapFormUse& o) {
  xorRuns |= o.xorRuns;
  xorLiterals |= o.xorLiterals;
  deltaLiterals |= o.deltaLiterals;
  deltaNibbles |= o.deltaNibbles;
  deltaZeros |= o.deltaZeros;
  deltaSingle = deltaSingle || o.deltaSingle;
  rleRuns |= o.rleRuns;
  rleAbsolute |= o.rleAbsolute;
  rleRowEndEarly = rleRowEndEarly || o.rleRowEndEarly;
  rleBitmapEndEarly = rleBitmapEndEarly || o.rleBitmapEndEarly;
}

namespace {

// True for -8 to 7, the range of a signed nibble: 0xFD is -3 and can go out as 0xD, while 0x08
// cannot, as its nibble would read back as -8.
bool FitsNibble(uint8_t code) {
  const auto v = static_cast<int8_t>(code);
  return v >= -8 && v <= 7;
}

class Encoder {
 public:
  // Falls back to own_ when the caller passes no record, so the row methods can mark use_ without
  // a null test. Since use_ may then point into the object itself, an Encoder must not be copied.
  Encoder(const BitmapForm& form, BitmapFormUse* use) : form_(form), random_(form.seed), use_(use ? use : &own_) {}

  ByteVec Take() { return std::move(out_); }

  // One row of a tile at 1, 4 or 8 bpp, already XOR-ed with the row above.
  void XorRow(const ByteVec& x) {
    const size_t n = x.size();
    for (size_t i = 0; i < n;) {
      size_t run = 1;
      while (i + run < n && run < 129 && x[i + run] == x[i]) ++run;
      if (Variety() && run >= 2 && Pick(0, 1) == 1) {
        const size_t len = PickLength(2, run);
        // The count goes out as 1 - len in a signed byte: 2 gives 0xFF and 129 gives 0x80. Literal
        // headers run from 0 to 0x7F, so the top bit tells the two apart.
        out_.push_back(static_cast<uint8_t>(1 - static_cast<int>(len)));
        out_.push_back(x[i]);
        use_->xorRuns.set(len);
        i += len;
        continue;
      }
      const size_t most = std::min<size_t>(128, n - i);
      // Plain mode takes the longest group, so 300 bytes go out as 128, 128 and 44.
      const size_t len = Variety() ? PickLength(1, most) : most;
      out_.push_back(static_cast<uint8_t>(len - 1));
      out_.insert(out_.end(), x.begin() + static_cast<std::ptrdiff_t>(i),
                  x.begin() + static_cast<std::ptrdiff_t>(i + len));
      use_->xorLiterals.set(len);
      i += len;
    }
  }

  // The delta codes of one 24-bit row.
  void DeltaRow(const ByteVec& c) {
    // The top two bits of a header name the form (00 literal, 01 nibbles, 10 single, 11 zeros).
    // Except for single, the low six bits hold the length less one, hence the limit of 64 codes.
    const size_t n = c.size();
    for (size_t i = 0; i < n;) {
      enum Form { Literal, Nibbles, Single, Zeros } forms[4];
      size_t count = 0;
      // Literal suits any code and sits at index 0, so Plain mode, which adds no other form, draws
      // from one entry and gets it. In Variety mode a zero code has all four to choose from.
      forms[count++] = Literal;
      if (Variety()) {
        if (FitsNibble(c[i])) forms[count++] = Nibbles, forms[count++] = Single;
        if (c[i] == 0) forms[count++] = Zeros;
      }
      const Form f = forms[Pick(0, static_cast<unsigned>(count - 1))];
      const size_t most = std::min<size_t>(64, n - i);
      // Single leaves this at 1, since its one byte holds both the form and the code.
      size_t len = 1;
      if (f == Literal) {
        len = Variety() ? PickLength(1, most) : most;
        out_.push_back(static_cast<uint8_t>(len - 1));
        out_.insert(out_.end(), c.begin() + static_cast<std::ptrdiff_t>(i),
                    c.begin() + static_cast<std::ptrdiff_t>(i + len));
        use_->deltaLiterals.set(len);
      } else if (f == Nibbles) {
        size_t fit = 1;
        while (fit < most && FitsNibble(c[i + fit])) ++fit;
        len = PickLength(1, fit);
        out_.push_back(static_cast<uint8_t>(0x40 | (len - 1)));
        // Two codes share a byte, the first in the low nibble: the codes 1, -1, 2 give 0x42, 0xF1
        // and a byte whose low nibble is 2.
        for (size_t k = 0; k < len; k += 2) {
          // An odd group's last high nibble carries nothing.
          const unsigned high = k + 1 < len ? c[i + k + 1] & 0x0Fu : Pick(0, 15);
          out_.push_back(static_cast<uint8_t>((c[i + k] & 0x0Fu) | (high << 4)));
        }
        use_->deltaNibbles.set(len);
      } else if (f == Single) {
        // Bits 4 and 5 carry nothing.
        out_.push_back(static_cast<uint8_t>(0x80 | (Pick(0, 3) << 4) | (c[i] & 0x0Fu)));
        use_->deltaSingle = true;
      } else {
        size_t zeros = 1;
        while (zeros < most && c[i + zeros] == 0) ++zeros;
        len = PickLength(1, zeros);
        out_.push_back(static_cast<uint8_t>(0xC0 | (len - 1)));
        use_->deltaZeros.set(len);
      }
      i += len;
    }
  }

  // One row of run-length data of `width` pixels; `last`: the bitmap's last row, `restZero`: the
  // rows after this one hold only pixel 0.
  void RunLengthRow(const std::vector<uint8_t>& px, bool four, bool last, bool restZero) {
    const size_t w = px.size();
    size_t i = 0;
    auto zeroFrom = [&](size_t at) {
      return std::all_of(px.begin() + static_cast<std::ptrdiff_t>(at), px.end(), [](uint8_t v) { return v == 0; });
    };
    while (i < w) {
      // Tested again before each group, so a row can stop at its first pixel, if it is all zero,
      // or partway through its zero tail.
      if (Variety() && zeroFrom(i) && Pick(0, 2) == 0) {
        if (restZero && Pick(0, 1) == 1) {
          EndBitmap();
          use_->rleBitmapEndEarly = true;
          // Makes EncodeRunLengthData hand over no further rows, as no data may follow the
          // bitmap's end.
          done_ = true;
          return;
        }
        use_->rleRowEndEarly = true;
        break;
      }
      const bool absolute = Variety() && w - i >= 3 && Pick(0, 1) == 1;
      if (absolute) {
        // Three is the least, because after a 0 byte the values 0, 1 and 2 are escapes (row end,
        // bitmap end, jump) and not counts.
        const size_t len = PickLength(3, std::min<size_t>(255, w - i));
        out_.push_back(0);
        out_.push_back(static_cast<uint8_t>(len));
        size_t bytes = 0;
        // RLE4 puts the first pixel of a pair in the high nibble, so 5 pixels take 3 bytes; the
        // pad byte below then restores the even length that absolute data must have.
        for (size_t k = 0; k < len; k += four ? 2 : 1, ++bytes) {
          if (!four) {
            out_.push_back(px[i + k]);
          } else {
            const unsigned low = k + 1 < len ? px[i + k + 1] : Pick(0, 15);
            out_.push_back(static_cast<uint8_t>((px[i + k] << 4) | low));
          }
        }
        if (bytes % 2 != 0) out_.push_back(static_cast<uint8_t>(Pick(0, 255)));
        use_->rleAbsolute.set(len);
        i += len;
        continue;
      }
      // An encoded run: one value (RLE4: two alternating nibbles).
      size_t run = 1;
      while (i + run < w && run < 255 && px[i + run] == px[four ? i + run % 2 : i]) ++run;
      // For RLE4 the run was measured against px[i] and px[i + 1] in turn, so 3 7 3 7 3 is one run
      // of 5. Two pixels form such a pair whatever their values, which lets Plain mode take two
      // without comparing them.
      size_t len;
      if (Variety()) {
        len = PickLength(1, run);
      } else {
        len = four ? std::min<size_t>(2, w - i) : 1;
      }
      // In a run of one pixel the low nibble is not shown, so Variety mode fills it at random.
      const unsigned second = four ? (len > 1 ? px[i + 1] : (Variety() ? Pick(0, 15) : 0)) : 0;
      out_.push_back(static_cast<uint8_t>(len));
      out_.push_back(static_cast<uint8_t>(four ? (px[i] << 4) | second : px[i]));
      use_->rleRuns.set(len);
      i += len;
    }
    // Also reached after an early row end. The last row closes either with 0 1 alone or with 0 0 0
    // 1.
    if (last && Variety() && Pick(0, 1) == 1) {
      EndBitmap();
      use_->rleBitmapEndEarly = true;
      done_ = true;
      return;
    }
    out_.push_back(0);
    out_.push_back(0);
    if (last) EndBitmap();
  }
  bool done() const { return done_; }

  // A 16- or 32-bit row, as it is.
  void Raw(const ByteVec& row) { out_.insert(out_.end(), row.begin(), row.end()); }

 private:
  bool Variety() const { return form_.mode == BitmapForm::Mode::Variety; }
  unsigned Pick(unsigned lo, unsigned hi) { return std::uniform_int_distribution<unsigned>(lo, hi)(random_); }
  // A length in [lo, hi], the bounds more often than the rest.
  size_t PickLength(size_t lo, size_t hi) {
    // Of eight rolls, two give hi, one gives lo and five draw evenly from the whole range. lo must
    // not exceed hi.
    const unsigned roll = Pick(0, 7);
    if (roll < 2) return hi;
    if (roll == 2) return lo;
    return Pick(static_cast<unsigned>(lo), static_cast<unsigned>(hi));
  }
  void EndBitmap() {
    out_.push_back(0);
    out_.push_back(1);
  }

  BitmapForm form_;
  std::mt19937 random_;
  BitmapFormUse own_;
  BitmapFormUse* use_;
  ByteVec out_;
  bool done_ = false;
};

}  // namespace

ByteVec EncodeTiledData(uint32_t width, unsigned bpp, const std::vector<ByteVec>& rows, bool reversed,
                        const BitmapForm& form, BitmapFormUse* use) {
  Encoder enc(form, use);
  const journal::BitmapShape shape{width, static_cast<uint32_t>(rows.size()), bpp};
  const journal::TileGrid grid = journal::TileGridOf(shape);
  for (uint64_t n = 0; n < grid.count(); ++n) {
    const journal::Tile t = journal::TileAt(shape, grid, n);
    const size_t rowBytes = static_cast<size_t>(t.rowBytes), x0 = static_cast<size_t>(journal::RowBytes(bpp, t.x));
    // Starts again from zeros in each tile, so a tile's first row is coded against a zero row and
    // not against the tile above.
    ByteVec prev(rowBytes, 0), coded(rowBytes);
    for (uint32_t y = 0; y < t.height; ++y) {
      const ByteVec& src = rows.at(t.y + y);
      const ByteVec row(src.begin() + static_cast<std::ptrdiff_t>(x0),
                        src.begin() + static_cast<std::ptrdiff_t>(x0 + rowBytes));
      if (bpp == 16 || bpp == 32) {
        enc.Raw(row);
      } else if (bpp == 24) {
        // The channels one after the other, each the difference to the row above; then the
        // differences along the row.
        ByteVec chan(rowBytes);
        // For two pixels 10 20 30 and 11 21 31 this gives 10 11 20 21 30 31, or 30 31 20 21 10 11
        // when reversed.
        for (uint32_t i = 0; i < t.width; ++i)
          for (uint32_t c = 0; c < 3; ++c) chan[size_t{c} * t.width + i] = row[3 * size_t{i} + (reversed ? 2 - c : c)];
        // Carried across the channel borders: the first code of a channel is relative to the last
        // difference of the channel before it.
        uint8_t before = 0;
        for (size_t i = 0; i < rowBytes; ++i) {
          // Both subtractions wrap modulo 256. Differences to the row above of 5, 7, 7 become the
          // codes 5, 2, 0.
          const auto v = static_cast<uint8_t>(chan[i] - prev[i]);
          coded[i] = static_cast<uint8_t>(v - before);
          before = v;
        }
        enc.DeltaRow(coded);
        // Keeps the channel values and not the codes, because the next row is compared with the
        // pixels in this same order.
        prev = chan;
      } else {
        for (size_t i = 0; i < rowBytes; ++i) coded[i] = static_cast<uint8_t>(row[i] ^ prev[i]);
        enc.XorRow(coded);
        prev = row;
      }
    }
  }
  return enc.Take();
}

ByteVec EncodeRunLengthData(uint32_t width, unsigned bpp, const std::vector<ByteVec>& rows, const BitmapForm& form,
                            BitmapFormUse* use) {
  Encoder enc(form, use);
  const bool four = bpp == 4;
  std::vector<std::vector<uint8_t>> pixels(rows.size());
  for (size_t y = 0; y < rows.size(); ++y) {
    pixels[y].resize(width);
    // Even pixels sit in the high nibble, so 0xA3 unpacks to 10 and 3. A row too short for the
    // width makes at() throw.
    for (uint32_t x = 0; x < width; ++x)
      pixels[y][x] = four ? static_cast<uint8_t>((x % 2 != 0) ? rows[y].at(x / 2) & 0x0F : rows[y].at(x / 2) >> 4)
                          : rows[y].at(x);
  }
  // From which row on every row holds only pixel 0.
  size_t zeroFrom = pixels.size();
  // With five rows of which the last two are zero this stops at 3, so row 2 is the first that may
  // end the whole bitmap early.
  while (zeroFrom > 0 &&
         std::all_of(pixels[zeroFrom - 1].begin(), pixels[zeroFrom - 1].end(), [](uint8_t v) { return v == 0; }))
    --zeroFrom;
  for (size_t y = 0; y < pixels.size() && !enc.done(); ++y)
    enc.RunLengthRow(pixels[y], four, y + 1 == pixels.size(), y + 1 >= zeroFrom);
  // Without rows the loop wrote nothing, so the end escape is supplied here.
  if (pixels.empty()) return {0, 1};
  return enc.Take();
}

std::vector<ByteVec> MixedBitmapRows(std::mt19937& rng, size_t rowBytes, int rows, bool zeroTail) {
  std::vector<ByteVec> out;
  for (int y = 0; y < rows; ++y) {
    ByteVec row(rowBytes);
    // Cases 1 and 3 read the previous row, which exists because row 0 falls under case 0.
    switch (y % 5) {
      case 0:
        for (auto& v : row) v = static_cast<uint8_t>(rng());
        break;
      case 1: row = out.back(); break;
      case 2:
        for (size_t i = 0; i < rowBytes;) {
          // Lengths of 1 to 400 go past the run limits of 129 and 255, so long runs have to be
          // split.
          const size_t n = std::min<size_t>(rowBytes - i, 1 + rng() % 400);
          std::fill_n(row.begin() + static_cast<std::ptrdiff_t>(i), n, static_cast<uint8_t>(rng()));
          i += n;
        }
        break;
      case 3:
        row = out.back();
        // Changes a byte by -2 to 2, wrapping modulo 256, and then moves on by 1 to 4 bytes.
        for (size_t i = 0; i < rowBytes; i += 1 + rng() % 4) row[i] = static_cast<uint8_t>(row[i] + rng() % 5 - 2);
        break;
      default:
        // Rises by one every 7 bytes, so most neighbours are equal.
        for (size_t i = 0; i < rowBytes; ++i) row[i] = static_cast<uint8_t>(i / 7 + y);
        break;
    }
    if (zeroTail) std::fill(row.begin() + static_cast<std::ptrdiff_t>(rowBytes * 2 / 3), row.end(), 0);
    out.push_back(row);
  }
  // Needs at least two rows, since the last two are replaced by index.
  if (zeroTail) {
    out.back().assign(rowBytes, 0);
    out[out.size() - 2].assign(rowBytes, 0);
  }
  return out;
}

}  // namespace velq::test
