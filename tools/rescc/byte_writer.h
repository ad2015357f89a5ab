// Little-endian serialisation of the binary layouts, field by field.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace rescc {

// Appends values to one growing buffer by shifts, so the bytes come out low first on a host of
// either byte order; a field known only later can be written as a placeholder at Size() and
// patched.
class ByteWriter {
 public:
  void U8(uint8_t v) { b_.push_back(v); }
  void U16(uint16_t v) {
    b_.push_back(static_cast<uint8_t>(v));
    b_.push_back(static_cast<uint8_t>(v >> 8));
  }
  void I16(int16_t v) { U16(static_cast<uint16_t>(v)); }
  void U32(uint32_t v) {
    U16(static_cast<uint16_t>(v));
    U16(static_cast<uint16_t>(v >> 16));
  }
  // UTF-16 units, then a NUL when terminate is set.
  void Str(const std::u16string& s, bool terminate = true) {
    for (char16_t c : s) U16(c);
    if (terminate) U16(0);
  }
  void Bytes(const std::vector<uint8_t>& v) { b_.insert(b_.end(), v.begin(), v.end()); }
  // Pads with zeros counted from the buffer's start: at size 5, Align(4) adds three. n must not be
  // 0.
  void Align(size_t n) {
    while (b_.size() % n) b_.push_back(0);
  }
  // Overwrites in place, so both bytes must already have been written.
  void PatchU16(size_t at, uint16_t v) {
    b_[at] = static_cast<uint8_t>(v);
    b_[at + 1] = static_cast<uint8_t>(v >> 8);
  }
  void PatchU32(size_t at, uint32_t v) {
    PatchU16(at, static_cast<uint16_t>(v));
    PatchU16(at + 2, static_cast<uint16_t>(v >> 16));
  }
  size_t Size() const { return b_.size(); }
  std::vector<uint8_t>& Data() { return b_; }

 private:
  std::vector<uint8_t> b_;
};

}  // namespace rescc
