/*
 * Turns absolute points into path bytes: each subpath becomes a head with its count, followed by
 * groups of point deltas. The narrowest width that holds a value is worked out first, and the
 * form's mode then picks that width or a wider one, so no choice cuts a count short. The current
 * point carries over from one subpath to the next unless a begin flag resets it, so subpaths must
 * be encoded in order.
 */
#include "tests/support/path_forms.h"

#include <algorithm>
#include <random>

namespace velq::test {
namespace {

// The narrowest count width: inline up to 31, then BYTE, WORD, DWORD.
uint8_t CountWidth(uint32_t c) { return c <= 31 ? 0 : c <= 0xFF ? 1 : c <= 0xFFFF ? 2 : 3; }

// The narrowest value form of a delta already divided by the group's unit.
uint8_t ValueForm(int64_t v) {
  if (v >= -8 && v <= 7) return 0;
  if (v >= -128 && v <= 127) return 1;
  if (v >= -32768 && v <= 32767) return 2;
  return 3;
}

// Serves one Encode call, which moves the output away. Random choices are drawn from the form's
// seed in encoding order, so adding or reordering a draw changes the bytes a seed gives.
class Encoder {
 public:
  Encoder(const PathForm& form) : form_(form), random_(form.seed) {}

  ByteVec Encode(const std::vector<JSubpath>& subpaths) {
    for (const JSubpath& sp : subpaths) Subpath(sp);
    return std::move(out_);
  }

 private:
  bool Variety() const { return form_.mode == PathForm::Mode::Variety; }
  bool Plain() const { return form_.mode == PathForm::Mode::Plain; }
  // A number in [lo, hi].
  unsigned Pick(unsigned lo, unsigned hi) { return std::uniform_int_distribution<unsigned>(lo, hi)(random_); }

  void Put32(uint32_t v) {
    for (int i = 0; i < 4; ++i) out_.push_back(static_cast<uint8_t>(v >> (8 * i)));
  }
  void Put16(uint16_t v) {
    out_.push_back(static_cast<uint8_t>(v));
    out_.push_back(static_cast<uint8_t>(v >> 8));
  }

  void Subpath(const JSubpath& sp) {
    const bool begin = (sp.flags & 0x01) != 0;
    const size_t after = sp.points.size() - (begin && !sp.points.empty() ? 1 : 0);
    // The count is stored less one and leaves out the begin point; with nothing after it, the
    // value is all ones, which forces the DWORD width. A begun Bezier subpath of 7 points has 6
    // after the first, two curves, and stores 1.
    uint32_t count = 0xFFFFFFFFu;
    if (after > 0) count = (sp.flags & 0x10) != 0 ? static_cast<uint32_t>(after / 3 - 1) : static_cast<uint32_t>(after - 1);
    const uint8_t narrowest = CountWidth(count);
    uint8_t width = 3;
    if (form_.mode == PathForm::Mode::Chosen) width = std::max(form_.countWidth, narrowest);
    if (Variety()) width = static_cast<uint8_t>(Pick(narrowest, 3));
    const bool flagsByte = sp.flags != 0 || (form_.mode == PathForm::Mode::Chosen && form_.flagsByte) ||
                           (Variety() && Pick(0, 1) == 1);
    // Bit 0 announces the flags byte, bits 1-2 hold the width, and bits 3-7 hold an inline count,
    // hence its limit of 31. An inline count of 2 with flags gives 0x11.
    uint8_t head = static_cast<uint8_t>((flagsByte ? 1 : 0) | (width << 1));
    if (width == 0) head = static_cast<uint8_t>(head | (count << 3));
    out_.push_back(head);
    if (flagsByte) out_.push_back(sp.flags);
    if (width == 1) out_.push_back(static_cast<uint8_t>(count));
    if (width == 2) Put16(static_cast<uint16_t>(count));
    if (width == 3) Put32(count);

    // Starting from the origin makes the first delta of a figure equal to its absolute point.
    // Deltas are 64-bit because the difference of two 32-bit coordinates can overflow 32 bits.
    if (begin) last_ = {0, 0};
    std::vector<std::array<int64_t, 2>> deltas;
    for (const auto& p : sp.points) {
      deltas.push_back({int64_t{p[0]} - last_[0], int64_t{p[1]} - last_[1]});
      last_ = {p[0], p[1]};
    }
    for (size_t i = 0; i < deltas.size();) {
      // A group holds at most 32 points, as its head has five bits for the size less one.
      const size_t left = std::min<size_t>(32, deltas.size() - i);
      size_t n = 1;
      if (form_.mode == PathForm::Mode::Chosen) n = std::min<size_t>(std::max<uint8_t>(form_.groupSize, 1), left);
      if (Variety()) n = Pick(1, static_cast<unsigned>(left));
      Group(deltas, i, n);
      i += n;
    }
  }

  void Group(const std::vector<std::array<int64_t, 2>>& d, size_t from, size_t n) {
    bool multiples = true;
    for (size_t i = from; i < from + n; ++i) multiples = multiples && d[i][0] % 16 == 0 && d[i][1] % 16 == 0;
    bool whole = false;
    if (form_.mode == PathForm::Mode::Chosen) whole = form_.wholeUnits && multiples;
    if (Variety()) whole = multiples && Pick(0, 1) == 1;
    const int64_t unit = whole ? 16 : 1;
    // Measured after dividing by the unit, so whole units can fit a narrower form: a delta of 112
    // becomes 7 and fits a nibble, while at full precision it needs a byte.
    uint8_t needed = 0;
    for (size_t i = from; i < from + n; ++i)
      needed = std::max({needed, ValueForm(d[i][0] / unit), ValueForm(d[i][1] / unit)});
    uint8_t valueForm = 3;
    if (form_.mode == PathForm::Mode::Chosen) valueForm = std::max(form_.groupForm, needed);
    if (Variety()) valueForm = static_cast<uint8_t>(Pick(needed, 3));
    out_.push_back(static_cast<uint8_t>((whole ? 0 : 1) | (valueForm << 1) | ((n - 1) << 3)));
    for (size_t i = from; i < from + n; ++i) {
      const int64_t x = d[i][0] / unit, y = d[i][1] / unit;
      switch (valueForm) {
        case 0:
          // Two's-complement nibbles, x in the low half: (-1, 2) is stored as 0x2F.
          out_.push_back(static_cast<uint8_t>((x & 0xF) | ((y & 0xF) << 4)));
          break;
        case 1:
          out_.push_back(static_cast<uint8_t>(x));
          out_.push_back(static_cast<uint8_t>(y));
          break;
        case 2:
          Put16(static_cast<uint16_t>(x));
          Put16(static_cast<uint16_t>(y));
          break;
        default:
          Put32(static_cast<uint32_t>(x));
          Put32(static_cast<uint32_t>(y));
          break;
      }
    }
  }

  PathForm form_;
  std::mt19937 random_;
  ByteVec out_;
  std::array<int64_t, 2> last_{0, 0};
};

}  // namespace

ByteVec EncodePathData(const std::vector<JSubpath>& subpaths, const PathForm& form) {
  return Encoder(form).Encode(subpaths);
}

}  // namespace velq::test
