// The bitmap encoder's row coders and packers: the codec vectors byte for byte, and random rows
// (photo-like, text-like, runs at the limits) decoded back through the format library's row
// decoders.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "finishing/core/jf_rowcode.h"
#include "finishing/journal/bitmap.h"

namespace velq::finishing::test {
namespace {

using Bytes = std::vector<BYTE>;

Bytes Repeat(size_t n, BYTE v) { return Bytes(n, v); }
// Takes a by value, so the caller's vector stays as it was and calls can nest, as the literal
// vector of 129 bytes does below.
Bytes Cat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// PackXorRow writes through a bare pointer and returns the length it used. The buffer is therefore
// sized to PackedXorBound first and cut afterwards.
Bytes PackXor(const Bytes& row) {
  Bytes out(PackedXorBound(row.size()));
  out.resize(PackXorRow(row.data(), row.size(), out.data()));
  return out;
}
Bytes PackDelta(const Bytes& codes) {
  Bytes out(PackedDeltaBound(codes.size()));
  out.resize(PackChannelDelta(codes.data(), codes.size(), out.data()));
  return out;
}
// A row of 24-bit pixels coded against prev (or none) and packed.
Bytes CodeDelta(const Bytes& row, const Bytes* prev, bool reversed = false) {
  Bytes codes(row.size());
  // The length passed is in pixels, not bytes, so a row must hold a multiple of three bytes. A
  // prev row is read at the same places and must be as long as row; null codes the row as it
  // stands.
  ChannelDelta(codes.data(), row.data(), prev != nullptr ? prev->data() : nullptr, row.size() / 3, reversed);
  return PackDelta(codes);
}

struct Vector {
  const char* what;
  Bytes in;
  Bytes out;
};

// A header of 0x00 to 0x7F is followed by header + 1 literal bytes. A header of 0x80 to 0xFE
// repeats the next byte 257 - header times. So 300 equal bytes split into 129 + 129 + 42, and the
// last header is 257 - 42 = 215 = 0xD7.
TEST(RowCoder, XorPackerVectors) {
  Bytes distinct;
  // 129 different bytes, 0 to 128, are one more than a literal can hold. The first 128 go under
  // 0x7F and the last, 0x80, needs a header 0x00 of its own.
  for (int i = 0; i <= 128; ++i) distinct.push_back(static_cast<BYTE>(i));
  const Vector vectors[] = {
      {"runs of 129, 129 and 42", Repeat(300, 0x55), {0x80, 0x55, 0x80, 0x55, 0xD7, 0x55}},
      {"a first row of four equal bytes", {0x10, 0x10, 0x10, 0x10}, {0xFD, 0x10}},
      {"a run before a literal", {0, 0, 0, 1}, {0xFE, 0x00, 0x00, 0x01}},
      {"no run below three", {1, 2, 2}, {0x02, 0x01, 0x02, 0x02}},
      {"a run of 129 and one byte left", Repeat(130, 0x07), {0x80, 0x07, 0x00, 0x07}},
      {"a literal of 128 and one more", distinct, Cat(Cat({0x7F}, Bytes(distinct.begin(), distinct.begin() + 128)), {0x00, 0x80})},
      {"a literal ends where a run starts", {9, 8, 5, 5, 5, 5, 5}, {0x01, 0x09, 0x08, 0xFC, 0x05}},
      {"a single byte", {0xAB}, {0x00, 0xAB}},
      {"an empty row", {}, {}},
  };
  for (const Vector& v : vectors) EXPECT_EQ(PackXor(v.in), v.out) << v.what;
}

// The top bits of a header choose the form: 0x00 + n - 1 for n literal bytes, 0x40 + n - 1 for n
// codes packed two to a byte, 0x80 with the code in its low four bits for a single nibble, and
// 0xC0 + n - 1 for n zeros. In the first three of these the length n runs from 1 to 64, zeros
// included, and the single form carries no length.
TEST(RowCoder, DeltaPackerVectors) {
  // 64 ones fill a whole group: header 0x7F and 32 bytes of 0x11. The 65th becomes a group of one,
  // 0x40 0x01, and not the single form 0x81, because no other code follows it.
  Bytes sixtyFive = Cat({0x7F}, Repeat(32, 0x11));
  sixtyFive.insert(sixtyFive.end(), {0x40, 0x01});
  const Vector vectors[] = {
      {"one zero", Repeat(1, 0), {0xC0}},
      {"two zeros", Repeat(2, 0), {0xC1}},
      {"64 zeros", Repeat(64, 0), {0xFF}},
      {"65 zeros", Repeat(65, 0), {0xFF, 0xC0}},
      {"128 zeros", Repeat(128, 0), {0xFF, 0xFF}},
      {"129 zeros", Repeat(129, 0), {0xFF, 0xFF, 0xC0}},
      {"nibbles before a literal", {1, 2, 3, 0x40}, {0x42, 0x21, 0x03, 0x00, 0x40}},
      {"the single-nibble form", {3, 0x40, 0x41}, {0x83, 0x01, 0x40, 0x41}},
      {"a full nibble group and one more", Repeat(65, 1), sixtyFive},
      {"the last zero stays in the literal", {0x40, 0x41, 0}, {0x02, 0x40, 0x41, 0x00}},
      {"a literal ends before four codes that fit", {0x40, 1, 2, 3, 4}, {0x00, 0x40, 0x43, 0x21, 0x43}},
      {"three fitting codes stay in the literal", {0x40, 1, 2, 3}, {0x03, 0x40, 0x01, 0x02, 0x03}},
      {"a literal ends before a zero pair", {0x40, 0, 0}, {0x00, 0x40, 0xC1}},
      {"nibbles end before three zeros", {1, 2, 0, 0, 0}, {0x41, 0x21, 0xC2}},
      {"two zeros stay in the nibbles", {1, 0, 0, 2}, {0x43, 0x01, 0x20}},
      {"negative nibbles", {0xF8, 0xFF}, {0x41, 0xF8}},
      {"nine and minus nine are bytes", {9, 0xF7}, {0x01, 0x09, 0xF7}},
  };
  for (const Vector& v : vectors) EXPECT_EQ(PackDelta(v.in), v.out) << v.what;
}

TEST(RowCoder, ChannelDeltaVectors) {
  const Bytes px{0x10, 0x20, 0x30};
  // Each code is the difference from the code before, and that carries over from one channel to
  // the next: 0x10, then 0x20 - 0x10, then 0x30 - 0x20. None fits a nibble, so the three go out as
  // a literal under 0x02.
  EXPECT_EQ(CodeDelta(px, nullptr), (Bytes{0x02, 0x10, 0x10, 0x10}));
  EXPECT_EQ(CodeDelta(px, &px), (Bytes{0xC2}));
  // Only the first of the six codes is non-zero, since the level stays 0x50 through all three
  // channels. The other five zeros pack into 0xC0 + 4.
  EXPECT_EQ(CodeDelta(Repeat(6, 0x50), nullptr), (Bytes{0x00, 0x50, 0xC4}));
  // Channel order 2, 1, 0: the codes of the third byte come first.
  EXPECT_EQ(CodeDelta(px, nullptr, true), (Bytes{0x02, 0x30, 0xF0, 0xF0}));
}

// Rows that stress the packers: photo-like noise, text-like runs, runs and literals at their limits.
std::vector<Bytes> SampleRows(std::mt19937& rng, size_t n) {
  std::vector<Bytes> rows;
  std::uniform_int_distribution<int> byte(0, 255), small(-9, 9), coin(0, 9);
  Bytes photo(n), text(n), edge(n), sparse(n);
  int level = 128;
  for (size_t i = 0; i < n; ++i) {
    // The clamp keeps the walk inside a byte; without it the cast below would jump from 255 to 0
    // and break the smooth row.
    level = std::clamp(level + small(rng), 0, 255);
    photo[i] = static_cast<BYTE>(level);
    text[i] = coin(rng) < 8 ? 0xFF : static_cast<BYTE>(byte(rng));
    // Stretches of 129 equal bytes, the longest run the XOR packer codes at once, take turns with
    // stretches of random bytes.
    edge[i] = static_cast<BYTE>((i / 129) % 2 == 0 ? 0x33 : byte(rng));
    sparse[i] = coin(rng) == 0 ? static_cast<BYTE>(small(rng)) : 0;
  }
  // The order matters, because the tests code each row against the one before it. The zero row
  // gives back the sparse row when XORed, and the 0xFF row after it turns into one unbroken run.
  rows = {photo, text, edge, sparse, Bytes(n, 0), Bytes(n, 0xFF)};
  return rows;
}

TEST(RowCoder, XorRowsDecodeBack) {
  std::mt19937 rng(7);
  // The lengths sit on both sides of the shortest run (3), the longest literal (128) and the
  // longest run (129).
  for (size_t n : {1u, 2u, 3u, 4u, 5u, 64u, 127u, 128u, 129u, 130u, 257u, 768u}) {
    const std::vector<Bytes> rows = SampleRows(rng, n);
    for (size_t k = 0; k < rows.size(); ++k) {
      const Bytes* prev = k == 0 ? nullptr : &rows[k - 1];
      Bytes coded(n);
      XorRow(coded.data(), rows[k].data(), prev != nullptr ? prev->data() : nullptr, n);
      const Bytes packed = PackXor(coded);
      // PackXor resizes to whatever length the packer returns, so a packer that passes its own
      // bound shows here.
      ASSERT_LE(packed.size(), PackedXorBound(n));
      // The decoder works in place on the previous row. Without one it starts from zeros, which
      // leave a value unchanged under XOR.
      Bytes decoded = prev != nullptr ? *prev : Bytes(n, 0);
      const journal::RowResult r = journal::UnpackXorRow(journal::Bytes(packed.data(), packed.size()), decoded);
      EXPECT_TRUE(r.complete && !r.overrun) << n << " row " << k;
      EXPECT_EQ(r.consumed, packed.size()) << n << " row " << k;
      EXPECT_EQ(decoded, rows[k]) << n << " row " << k;
    }
  }
}

// The decoder adds to a row held in channel layout: reorder a pixel row the same way.
Bytes ChannelLayout(const Bytes& row, bool reversed) {
  const size_t px = row.size() / 3;
  Bytes out(row.size());
  for (size_t k = 0; k < 3; ++k) {
    const size_t ch = reversed ? 2 - k : k;
    // Plane k holds one channel of every pixel. Two pixels a b c, d e f become a d b e c f, or c f
    // b e a d when reversed.
    for (size_t p = 0; p < px; ++p) out[k * px + p] = row[3 * p + ch];
  }
  return out;
}

TEST(RowCoder, DeltaRowsDecodeBack) {
  std::mt19937 rng(11);
  // Three codes per pixel make 63, 66, 129, 192 and 195 codes for 21, 22, 43, 64 and 65 pixels,
  // which lie around multiples of the 64-code limit.
  for (size_t px : {1u, 2u, 3u, 21u, 22u, 43u, 64u, 65u, 256u}) {
    for (bool reversed : {false, true}) {
      const std::vector<Bytes> rows = SampleRows(rng, 3 * px);
      for (size_t k = 0; k < rows.size(); ++k) {
        const Bytes* prev = k == 0 ? nullptr : &rows[k - 1];
        Bytes codes(3 * px);
        ChannelDelta(codes.data(), rows[k].data(), prev != nullptr ? prev->data() : nullptr, px, reversed);
        const Bytes packed = PackDelta(codes);
        ASSERT_LE(packed.size(), PackedDeltaBound(codes.size()));
        // Both the starting row and the expected row must be in channel layout; comparing with the
        // pixel row itself would fail as soon as there are two differing pixels.
        Bytes decoded = prev != nullptr ? ChannelLayout(*prev, reversed) : Bytes(3 * px, 0);
        const journal::RowResult r = journal::UnpackDeltaRow(journal::Bytes(packed.data(), packed.size()), decoded);
        EXPECT_TRUE(r.complete && !r.overrun) << px << " row " << k;
        EXPECT_EQ(r.consumed, packed.size()) << px << " row " << k;
        EXPECT_EQ(decoded, ChannelLayout(rows[k], reversed)) << px << " row " << k;
      }
    }
  }
}


// The XOR packer as its rules read, byte by byte.
Bytes ReferenceXorPack(const Bytes& row) {
  const size_t n = row.size();
  // A run starts only where three equal bytes stand together. Near the end of the row the bounds
  // test makes this false, so a closing pair goes into a literal.
  auto runAt = [&](size_t j) { return j + 2 < n && row[j] == row[j + 1] && row[j] == row[j + 2]; };
  Bytes out;
  for (size_t i = 0; i < n;) {
    size_t len = 1;
    // A run grows to 129 bytes and may leave one or two equal bytes behind, which then open a
    // literal. A literal stops just before the next run: 9 8 5 5 5 5 5 gives 0x01 9 8, then 257 -
    // 5 = 0xFC and 5.
    if (runAt(i)) {
      while (len < 129 && i + len < n && row[i + len] == row[i]) ++len;
      out.push_back(static_cast<BYTE>(257 - len));
      out.push_back(row[i]);
    } else {
      while (len < 128 && i + len < n && !runAt(i + len)) ++len;
      out.push_back(static_cast<BYTE>(len - 1));
      out.insert(out.end(), row.begin() + static_cast<std::ptrdiff_t>(i), row.begin() + static_cast<std::ptrdiff_t>(i + len));
    }
    i += len;
  }
  return out;
}

TEST(RowCoder, XorPackingMatchesItsRulesOnRandomRows) {
  std::mt19937 rng(17);
  std::uniform_int_distribution<int> pick(0, 99), runLength(1, 300), any(0, 255);
  for (size_t n : {1u, 2u, 3u, 4u, 5u, 63u, 64u, 65u, 66u, 127u, 128u, 129u, 130u, 131u, 255u, 256u, 257u, 511u,
                   512u, 1023u, 1024u, 1025u, 3000u}) {
    for (int kind = 0; kind < 5; ++kind) {
      Bytes row;
      while (row.size() < n) {
        const int r = pick(rng);
        // Runs of every length, pairs that almost start a run, single bytes from a small or a full range.
        if (r < (kind == 0 ? 5 : kind == 1 ? 30 : 15)) {
          row.insert(row.end(), static_cast<size_t>(kind == 2 ? runLength(rng) : 2 + pick(rng) % 4),
                     static_cast<BYTE>(any(rng)));
        } else if (r < 40) {
          row.insert(row.end(), 2, static_cast<BYTE>(any(rng)));
        } else {
          row.push_back(static_cast<BYTE>(kind == 3 ? any(rng) % 3 : any(rng)));
        }
      }
      // The last insert can overshoot n; cutting it back also leaves runs of odd lengths at the
      // end of the row.
      row.resize(n);
      EXPECT_EQ(PackXor(row), ReferenceXorPack(row)) << n << " bytes of kind " << kind;
    }
  }
}

// The delta coder and packer as their rules read, code by code: the writer's word-at-a-time
// forms must give the same bytes.
Bytes ReferenceDeltaCodes(const Bytes& row, const Bytes* prev, bool reversed) {
  const size_t px = row.size() / 3;
  Bytes codes;
  // Declared outside the channel loop so that it is not reset between channels; the first code of
  // a channel is relative to the last pixel of the channel before.
  int before = 0;
  for (size_t k = 0; k < 3; ++k) {
    const size_t ch = reversed ? 2 - k : k;
    for (size_t p = 0; p < px; ++p) {
      // The mask wraps the difference into a byte, so 5 after 10 above it gives 251. The next
      // subtraction wraps again in its cast.
      const int d = (row[3 * p + ch] - (prev != nullptr ? (*prev)[3 * p + ch] : 0)) & 0xFF;
      codes.push_back(static_cast<BYTE>(d - before));
      before = d;
    }
  }
  return codes;
}

Bytes ReferencePack(const Bytes& c) {
  const size_t n = c.size();
  // Values of -8 to 7 fit a nibble, seen as bytes 0 to 7 and 0xF8 to 0xFF. Both helpers are false
  // past the end, so the look-aheads below need no bounds tests of their own.
  auto fits = [&](size_t j) { return j < n && (c[j] <= 7 || c[j] >= 0xF8); };
  auto zero = [&](size_t j) { return j < n && c[j] == 0; };
  Bytes out;
  size_t i = 0;
  bool literalNext = false;
  while (i < n) {
    // The zero form needs two zeros, or one zero that ends the row. A lone zero before other codes
    // is left to the nibble form.
    if (!literalNext && zero(i) && (i + 1 == n || zero(i + 1))) {
      size_t len = 0;
      while (zero(i + len)) ++len;
      i += len;
      // The test is > 64 and not >=, so the closing byte still has 1 to 64 zeros to code: 64 zeros
      // give 0xFF alone, 65 give 0xFF 0xC0.
      for (; len > 64; len -= 64) out.push_back(0xFF);
      out.push_back(static_cast<BYTE>(0xC0 + len - 1));
      continue;
    }
    if (!literalNext && fits(i)) {
      size_t len = 1;
      while (len < 64 && fits(i + len) && !(zero(i + len) && zero(i + len + 1) && zero(i + len + 2))) ++len;
      // True when the group was stopped by what follows, not by its limit or the row's end. Only
      // then is a group of one written in the single-nibble form.
      const bool cut = len < 64 && i + len < n;
      if (cut && len == 1) {
        out.push_back(static_cast<BYTE>(0x80 | (c[i] & 0x0F)));
      } else {
        out.push_back(static_cast<BYTE>(0x40 + len - 1));
        // The first code of a pair takes the low nibble, and an odd last code leaves the high
        // nibble zero: 1 2 3 gives 0x21 0x03.
        for (size_t k = 0; k < len; k += 2)
          out.push_back(static_cast<BYTE>((c[i + k] & 0x0F) | (k + 1 < len ? (c[i + k + 1] & 0x0F) << 4 : 0)));
      }
      i += len;
      literalNext = cut && !fits(i);
      continue;
    }
    size_t len = 1;
    // A literal ends before two zeros or four codes that fit, as fewer stay inside it. After 0x40,
    // the codes 1 2 3 remain in the literal, while 1 2 3 4 open a nibble group.
    while (len < 64 && i + len < n && !(zero(i + len) && zero(i + len + 1)) &&
           !(fits(i + len) && fits(i + len + 1) && fits(i + len + 2) && fits(i + len + 3)))
      ++len;
    out.push_back(static_cast<BYTE>(len - 1));
    out.insert(out.end(), c.begin() + static_cast<std::ptrdiff_t>(i), c.begin() + static_cast<std::ptrdiff_t>(i + len));
    i += len;
    literalNext = false;
  }
  return out;
}

TEST(RowCoder, DeltaCodingMatchesItsRulesOnRandomRows) {
  std::mt19937 rng(13);
  // Codes drawn to sit at the forms' edges: zeros in runs of every length, nibble values, bytes.
  std::uniform_int_distribution<int> pick(0, 99), nibble(-8, 7), any(0, 255), runLength(1, 140);
  for (size_t n : {1u, 2u, 3u, 4u, 5u, 63u, 64u, 65u, 66u, 127u, 128u, 129u, 191u, 192u, 200u, 767u, 768u, 1023u,
                   1024u, 1025u, 2000u}) {
    for (int kind = 0; kind < 6; ++kind) {
      Bytes codes;
      while (codes.size() < n) {
        const int r = pick(rng);
        const int zeros = kind == 0 ? 30 : kind == 1 ? 5 : kind == 2 ? 60 : 15;
        // This is a share of what the zeros leave, in percent. For kind 3 the zeros take draws
        // below 15, nibbles those below 15 + 85 * 90 / 100 = 91, and full bytes the rest.
        const int nibbles = kind == 3 ? 90 : kind == 4 ? 20 : 60;
        if (r < zeros) {
          codes.insert(codes.end(), static_cast<size_t>(kind == 5 ? runLength(rng) : 1 + pick(rng) % 4), 0);
        } else if (r < zeros + (100 - zeros) * nibbles / 100) {
          codes.push_back(static_cast<BYTE>(nibble(rng)));
        } else {
          codes.push_back(static_cast<BYTE>(any(rng)));
        }
      }
      codes.resize(n);
      EXPECT_EQ(PackDelta(codes), ReferencePack(codes)) << n << " codes of kind " << kind;
    }
  }
  // The packer was compared on made-up codes above; here ChannelDelta is compared alone, before
  // packing, so a failure points at one of the two.
  for (size_t px : {1u, 2u, 5u, 16u, 17u, 85u, 256u}) {
    for (bool reversed : {false, true}) {
      const std::vector<Bytes> rows = SampleRows(rng, 3 * px);
      for (size_t k = 0; k < rows.size(); ++k) {
        const Bytes* prev = k == 0 ? nullptr : &rows[k - 1];
        Bytes codes(3 * px);
        ChannelDelta(codes.data(), rows[k].data(), prev != nullptr ? prev->data() : nullptr, px, reversed);
        EXPECT_EQ(codes, ReferenceDeltaCodes(rows[k], prev, reversed)) << px << " pixels, row " << k;
      }
    }
  }
}

}  // namespace
}  // namespace velq::finishing::test
