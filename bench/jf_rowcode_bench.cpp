// The bitmap encoder's row coders and packers on 10 MB of photo-like and 10 MB of text-like rows,
// in the tile row widths of each format (1 bpp: 64 bytes, 4 bpp: 128, 8 bpp: 256, 24 bpp: 768),
// beside memcpy and zlib deflate level 6 over the same rows. Compare the MB/s of one run: the
// goals are channel delta at 250 MB/s and at least 5x deflate, XOR-RLE at 500 MB/s.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstring>
#include <random>
#include <vector>

#include "finishing/core/jf_rowcode.h"

namespace {

using velq::finishing::ChannelDelta;
using velq::finishing::PackChannelDelta;
using velq::finishing::PackedDeltaBound;
using velq::finishing::PackedXorBound;
using velq::finishing::PackXorRow;
using velq::finishing::XorRow;

// A whole number of rows at widths 64, 128 and 256. At 768 it makes 13,653 rows with 256 bytes
// over, which the row loop's bound leaves out.
constexpr size_t kBytes = 10u << 20;

// Photo-like: smooth gradients with noise; text-like: white paper with dark glyph strokes.
const std::vector<unsigned char>& Rows(bool photo) {
  // Each set is built on its first use and then kept, so the benchmarks of one kind share the same
  // bytes. The fixed seeds make them the same from run to run.
  static std::vector<unsigned char> data[2];
  std::vector<unsigned char>& d = data[photo ? 1 : 0];
  if (d.empty()) {
    d.resize(kBytes);
    std::mt19937 rng(photo ? 1 : 2);
    for (size_t i = 0; i < kBytes; ++i) {
      if (photo) {
        // At i = 50,320 (row 65, byte 400) this is 100 + 1 + noise of 0 to 5. The largest sum, 191
        // + 63 + 5 = 259, wraps to 3 in the cast.
        d[i] = static_cast<unsigned char>((i % 768) / 4 + (i / 768) % 64 + rng() % 6);
      } else {
        // About one byte in 23 is dark at random; strokes of six bytes in every 97 fall on the
        // first two of each twelve 768-byte rows. As 768 is no multiple of 97, a stroke sits 8
        // bytes further right in the second row.
        d[i] = (rng() % 23 == 0 || ((i / 768) % 12 < 2 && i % 97 < 6)) ? 0x10 : 0xFF;
      }
    }
  }
  return d;
}

void XorRle(benchmark::State& state, bool photo, size_t row) {
  const auto& d = Rows(photo);
  std::vector<unsigned char> coded(row), packed(PackedXorBound(row));
  size_t out = 0;
  for (auto _ : state) {
    out = 0;
    for (size_t at = 0; at + row <= d.size(); at += row) {
      // Every 256th row, the first included, is coded without a predecessor, so nothing is read
      // before the buffer. The other rows are coded against the source row above, not its coded
      // form.
      const unsigned char* prev = (at / row) % 256 == 0 ? nullptr : d.data() + at - row;
      XorRow(coded.data(), d.data() + at, prev, row);
      // Each row overwrites the last one's packed bytes; just the lengths are summed, for the
      // ratio.
      out += PackXorRow(coded.data(), row, packed.data());
    }
    benchmark::DoNotOptimize(out);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * d.size()));
  state.counters["ratio"] = static_cast<double>(d.size()) / static_cast<double>(out);
}

void Delta(benchmark::State& state, bool photo) {
  const auto& d = Rows(photo);
  constexpr size_t row = 768;
  std::vector<unsigned char> coded(row), packed(PackedDeltaBound(row));
  size_t out = 0;
  for (auto _ : state) {
    out = 0;
    for (size_t at = 0; at + row <= d.size(); at += row) {
      const unsigned char* prev = (at / row) % 256 == 0 ? nullptr : d.data() + at - row;
      // The width is passed in pixels, 768 / 3 = 256, while the packer below takes bytes.
      ChannelDelta(coded.data(), d.data() + at, prev, row / 3, FALSE);
      out += PackChannelDelta(coded.data(), row, packed.data());
    }
    benchmark::DoNotOptimize(out);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * d.size()));
  state.counters["ratio"] = static_cast<double>(d.size()) / static_cast<double>(out);
}

void Memcpy(benchmark::State& state, bool photo) {
  const auto& d = Rows(photo);
  std::vector<unsigned char> copy(d.size());
  for (auto _ : state) {
    std::memcpy(copy.data(), d.data(), d.size());
    benchmark::DoNotOptimize(copy.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * d.size()));
}

void Deflate6(benchmark::State& state, bool photo) {
  const auto& d = Rows(photo);
  std::vector<unsigned char> out(compressBound(d.size()));
  uLongf n = 0;
  for (auto _ : state) {
    // compress2 takes the buffer's capacity in n and leaves the compressed size there, so n must
    // be reset before each pass.
    n = static_cast<uLongf>(out.size());
    compress2(out.data(), &n, d.data(), d.size(), 6);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * d.size()));
  state.counters["ratio"] = static_cast<double>(d.size()) / static_cast<double>(n);
}

// The bpp in a name selects just the row width; the bytes are the same for each depth.
BENCHMARK_CAPTURE(XorRle, photo_1bpp, true, 64)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(XorRle, text_1bpp, false, 64)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(XorRle, photo_4bpp, true, 128)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(XorRle, text_4bpp, false, 128)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(XorRle, photo_8bpp, true, 256)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(XorRle, text_8bpp, false, 256)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Delta, photo_24bpp, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Delta, text_24bpp, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Memcpy, photo, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Memcpy, text, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Deflate6, photo, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Deflate6, text, false)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
