// Little-endian byte access for the journal: a writer that appends to a buffer and a reader that
// knows at every read how many bytes remain. Neither aligns nor pads.
#pragma once

#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

namespace velq::journal {

using Bytes = std::span<const uint8_t>;

inline uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline uint32_t Le32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}
inline int32_t LeI32(const uint8_t* p) { return static_cast<int32_t>(Le32(p)); }
inline float LeF32(const uint8_t* p) {
  const uint32_t v = Le32(p);
  float f;
  std::memcpy(&f, &v, sizeof f);
  return f;
}

namespace le {

class Writer {
 public:
  explicit Writer(std::vector<uint8_t>& out) : out_(out) {}
  uint64_t pos() const { return out_.size(); }
  void U8(uint8_t v) { out_.push_back(v); }
  void U16(uint16_t v) {
    out_.push_back(static_cast<uint8_t>(v));
    out_.push_back(static_cast<uint8_t>(v >> 8));
  }
  void U32(uint32_t v) {
    for (int i = 0; i < 4; ++i) out_.push_back(static_cast<uint8_t>(v >> (8 * i)));
  }
  void I32(int32_t v) { U32(static_cast<uint32_t>(v)); }
  void F32(float f) {
    uint32_t v;
    std::memcpy(&v, &f, sizeof v);
    U32(v);
  }
  void Put(Bytes b) { out_.insert(out_.end(), b.begin(), b.end()); }
  void Zeros(size_t n) { out_.insert(out_.end(), n, 0); }
  // Overwrites a DWORD written before; false when it lies outside what was written.
  bool PatchU32(uint64_t at, uint32_t v) {
    if (at > out_.size() || out_.size() - at < 4) return false;
    for (int i = 0; i < 4; ++i) out_[at + i] = static_cast<uint8_t>(v >> (8 * i));
    return true;
  }

 private:
  std::vector<uint8_t>& out_;
};

// Reads from [0, size) of a byte span; a read that does not fit fails and leaves the position.
class Reader {
 public:
  explicit Reader(Bytes data, uint64_t pos = 0) : data_(data), pos_(pos <= data.size() ? pos : data.size()) {}
  uint64_t pos() const { return pos_; }
  uint64_t size() const { return data_.size(); }
  uint64_t remaining() const { return data_.size() - pos_; }
  bool Has(uint64_t n) const { return n <= remaining(); }
  bool Seek(uint64_t at) {
    if (at > data_.size()) return false;
    pos_ = at;
    return true;
  }
  bool Skip(uint64_t n) {
    if (!Has(n)) return false;
    pos_ += n;
    return true;
  }
  bool U8(uint8_t& v) {
    if (!Has(1)) return false;
    v = data_[pos_++];
    return true;
  }
  bool U16(uint16_t& v) {
    if (!Has(2)) return false;
    v = Le16(data_.data() + pos_);
    pos_ += 2;
    return true;
  }
  bool U32(uint32_t& v) {
    if (!Has(4)) return false;
    v = Le32(data_.data() + pos_);
    pos_ += 4;
    return true;
  }
  bool I32(int32_t& v) {
    uint32_t u;
    if (!U32(u)) return false;
    v = static_cast<int32_t>(u);
    return true;
  }
  // n bytes as a view into the data.
  bool Take(uint64_t n, Bytes& out) {
    if (!Has(n)) return false;
    out = data_.subspan(pos_, n);
    pos_ += n;
    return true;
  }

 private:
  Bytes data_;
  uint64_t pos_;
};

}  // namespace le
}  // namespace velq::journal
