// Test support for the encoders: a bottom filter that collects what arrives (and can refuse
// writes), input generators, and the independent decoders: Ghostscript's decode filters, zlib's
// inflate and libjpeg's decompressor.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "pscore/filter_stack.h"
#include "pscore/output_record.h"

namespace velq::pscore::test {

// The bottom of a test stack: a filter node outside the pool that keeps the bytes written into
// it. A refused write takes none of its bytes.
class Collector {
 public:
  Collector();
  Collector(const Collector&) = delete;
  Collector& operator=(const Collector&) = delete;

  FilterNode* node() { return &node_; }
  const std::string& bytes() const { return bytes_; }
  int writes() const { return writes_; }  // calls with data, refused ones included
  int flushes() const { return flushes_; }
  const std::vector<size_t>& sizes() const { return sizes_; }
  // Refuses the write with this index (0 = the first call with data), once.
  void RefuseWrite(int index) { refuseOnce_ = index; }
  // Refuses every write from the one with this index on.
  void RefuseFrom(int index) { refuseFrom_ = index; }
  void AcceptAll() { refuseOnce_ = refuseFrom_ = -1; }

 private:
  static BOOL Write(CoreOutput* out, FilterNode* node, const BYTE* data, DWORD length);
  static BOOL Flush(CoreOutput* out, FilterNode* node);

  FilterNode node_;
  std::string bytes_;
  std::vector<size_t> sizes_;
  int writes_ = 0;
  int flushes_ = 0;
  int refuseOnce_ = -1;
  int refuseFrom_ = -1;
};

// An output record whose stack is an encoder above a collector.
struct EncoderStack {
  CoreOutput out{};
  Collector bottom;
  EncoderStack() { out.lpFilterTop = bottom.node(); }
  ~EncoderStack() { PopFiltersTo(out, bottom.node()); }
  EncoderStack(const EncoderStack&) = delete;
  EncoderStack& operator=(const EncoderStack&) = delete;
  BOOL Push(WORD type, const void* params = nullptr) { return PushFilter(out, type, params, nullptr); }
  BOOL Write(const std::string& s) { return WriteTop(out, s.data(), static_cast<DWORD>(s.size())); }
  // Closes every filter above the collector.
  BOOL Close() { return PopFiltersTo(out, bottom.node()); }
};

// Encodes the input through one filter type: written in pieces of the given sizes (repeated;
// empty: one write), then closed. Expects every call to succeed.
std::string Encode(WORD type, const std::string& input, const std::vector<size_t>& pieces = {},
                   const void* params = nullptr);

// Inputs, the same for the same seed.
std::string RandomBytes(size_t n, uint32_t seed);
std::string RunHeavyBytes(size_t n, uint32_t seed);  // runs of 1-300 equal bytes between short literals
std::string TextBytes(size_t n, uint32_t seed);      // words, blanks, line ends and the odd bracket
// A photo-like RGB (or grey) image of width x height: smooth gradients with a little noise.
std::string PhotoPixels(int width, int height, bool colour, uint32_t seed);
// A sequence in which no pair of neighbouring bytes occurs twice: every byte after the first is
// an LZW miss, so n bytes give n codes.
std::string DistinctPairs(size_t n);

// Where two byte strings first differ, for failure messages.
std::string FirstDifference(const std::string& got, const std::string& want);

// One stream for Ghostscript to decode: `decode` is PostScript that turns the file on the stack
// into a decoding file ("/ASCII85Decode filter"), or empty for a string-literal body, which is
// read back as a string token.
struct GsDecodeCase {
  std::string decode;
  std::string encoded;
};
// Decodes every case in one Ghostscript run; an empty optional for a case that failed. Fails the
// test (and returns nothing) when Ghostscript could not run.
std::vector<std::optional<std::string>> DecodeWithGhostscript(const std::vector<GsDecodeCase>& cases);

// zlib's inflate of a zlib-format stream; nothing when the stream is not one complete, valid
// stream (trailing bytes included).
std::optional<std::string> Inflate(const std::string& stream);

struct DecodedJpeg {
  int width = 0;
  int height = 0;
  int components = 0;
  bool adobeMarker = false;
  std::string pixels;
};
// libjpeg's decompressor; nothing when the data is not a complete JPEG stream.
std::optional<DecodedJpeg> DecodeJpeg(const std::string& data);
// Peak signal-to-noise ratio of two equally long sample strings, in dB.
double Psnr(const std::string& a, const std::string& b);

}  // namespace velq::pscore::test
