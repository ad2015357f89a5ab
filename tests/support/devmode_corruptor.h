// DEVMODEs as hostile callers hand them in: a good DEVMODE of this driver mutated at random
// (truncated, wrong sizes, the old layout, wrong markers, hostile layout fields, option values out
// of range, unterminated strings, foreign private parts, flipped bytes). Each comes in a buffer of
// exactly its declared size, dmSize + dmDriverExtra bytes (never less than the 72 bytes that hold
// those two fields), so that a read past it is a heap overflow the sanitizer reports.
#pragma once

#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/base/devmode.h"
#include "platform/base/types.h"

namespace velq::test {

class DevmodeBuffer {
 public:
  DevmodeBuffer() = default;
  explicit DevmodeBuffer(const std::vector<BYTE>& bytes);
  const DEVMODEW* get() const { return reinterpret_cast<const DEVMODEW*>(bytes_.get()); }
  const BYTE* bytes() const { return bytes_.get(); }
  size_t size() const { return size_; }

 private:
  std::unique_ptr<BYTE[]> bytes_;
  size_t size_ = 0;
};

class DevmodeCorruptor {
 public:
  // `good`: a DEVMODE of this driver, public part and document part (dmSize + dmDriverExtra bytes).
  DevmodeCorruptor(uint32_t seed, std::vector<BYTE> good);

  // The next mutated DEVMODE; Describe() names the mutations it went through.
  DevmodeBuffer Next();
  const std::string& Describe() const { return description_; }

 private:
  uint32_t Below(uint32_t n) { return n == 0 ? 0 : static_cast<uint32_t>(random_() % n); }
  bool Chance(uint32_t percent) { return Below(100) < percent; }
  INT HostileInt();
  void Resize(std::vector<BYTE>& b, size_t publicSize, size_t extra);
  void PutInt(std::vector<BYTE>& b, size_t offset, INT value);
  void PutShort(std::vector<BYTE>& b, size_t offset, SHORT value);
  void Mutate(std::vector<BYTE>& b);

  std::mt19937 random_;
  std::vector<BYTE> good_;
  std::string description_;
};

}  // namespace velq::test
