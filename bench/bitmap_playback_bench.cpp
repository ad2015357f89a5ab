// The journal player's bitmaps on an A4 page at 300 dpi (2,480 x 3,508 pixels) at 1, 8 and 24 bpp:
// the tiles decoded into a device-independent bitmap (jfGetDIB), and the bitmap turned by 90
// degrees (RotateDIB), each in MB/s of the DIB's bytes beside memcpy of the same bytes in the same
// run. At 1 bpp the turn by 8 x 8 blocks is set beside a turn pixel by pixel: the goal is at
// least four times its speed.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "finishing/journal/records.h"
#include "player/bitmaps.h"
#include "tests/support/journal_builder.h"

namespace {

using velq::player::PlayerDib;
using velq::player::PlayerGlobals;

constexpr int32_t kWidth = 2480, kHeight = 3508;

// A journal of one blit of a page-sized bitmap, loaded, with its record parsed.
struct Loaded {
  velq::test::ByteVec bytes;
  std::unique_ptr<PlayerGlobals> g;
  velq::journal::Record record;
  uint64_t dibBytes = 0;
};

// Photo-like rows at 8 and 24 bpp (gradients with noise), text-like rows at 1 bpp (white paper
// with dark strokes).
velq::test::JBitmap PageBitmap(uint16_t bpp) {
  velq::test::JBitmap bm;
  bm.width = kWidth;
  bm.height = -kHeight;
  bm.bpp = bpp;
  std::mt19937 rng(bpp);
  const size_t rowBytes = (size_t{bpp} * kWidth + 7) / 8;
  for (int32_t y = 0; y < kHeight; ++y) {
    velq::test::ByteVec row(rowBytes);
    for (size_t i = 0; i < rowBytes; ++i) {
      if (bpp == 1)
        row[i] = (y % 40 < 28 && (i * 7 + static_cast<size_t>(y) / 3) % 11 < 3) ? static_cast<uint8_t>(rng()) : 0xFF;
      else
        row[i] = static_cast<uint8_t>((i % 768) / 4 + static_cast<size_t>(y) / 16 + rng() % 6);
    }
    bm.rows.push_back(std::move(row));
  }
  return bm;
}

Loaded& Journal(uint16_t bpp) {
  static std::unique_ptr<Loaded> cache[33];
  std::unique_ptr<Loaded>& l = cache[bpp];
  if (l) return *l;
  l = std::make_unique<Loaded>();
  velq::test::JournalBuilder b;
  b.BeginPage();
  velq::test::JBlit blit;
  blit.dst = {0, 0, kWidth, kHeight};
  blit.src = {0, 0, kWidth, kHeight};
  blit.source = PageBitmap(bpp);
  const uint32_t at = b.Blit(blit);
  b.EndPage();
  l->bytes = b.Build();
  l->g = std::make_unique<PlayerGlobals>();
  velq::journal::ParseError e;
  if (!velq::journal::OpenJournal(velq::journal::Bytes(l->bytes.data(), l->bytes.size()), l->g->journal, &e)) return *l;
  const velq::journal::ParseContext ctx{l->g->journal.bytes, &l->g->journal.bitmapSizes};
  velq::journal::ParseRecord(ctx, at, l->g->journal.trailer.summaryPos, l->record, &e);
  l->dibBytes = velq::player::DibStride(bpp, kWidth) * kHeight;
  return *l;
}

void Memcpy(benchmark::State& state) {
  const uint64_t n = Journal(static_cast<uint16_t>(state.range(0))).dibBytes;
  std::vector<uint8_t> from(n, 0x5A), to(n);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), n);
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * n));
}

void DecodeTiles(benchmark::State& state) {
  Loaded& l = Journal(static_cast<uint16_t>(state.range(0)));
  for (auto _ : state) {
    PlayerDib dib{};
    uint8_t* image = nullptr;
    RECT source{};
    if (velq::player::jfGetDIB(l.g.get(), l.record.blit.source, &dib, &image, &source) != 0) {
      state.SkipWithError("the bitmap does not decode");
      return;
    }
    benchmark::DoNotOptimize(image);
    velq::player::jfFreeDIB(&dib, image);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * l.dibBytes));
}

// The decoded DIB of bpp, made once.
struct Decoded {
  PlayerDib dib{};
  uint8_t* image = nullptr;
};
Decoded& DecodedDib(uint16_t bpp) {
  static Decoded cache[33];
  Decoded& d = cache[bpp];
  if (d.image == nullptr) {
    Loaded& l = Journal(bpp);
    RECT source{};
    velq::player::jfGetDIB(l.g.get(), l.record.blit.source, &d.dib, &d.image, &source);
  }
  return d;
}

void Rotate(benchmark::State& state) {
  const auto bpp = static_cast<uint16_t>(state.range(0));
  Decoded& d = DecodedDib(bpp);
  PlayerGlobals g;
  g.dwPageFlags = 0x1 | (state.range(1) != 0 ? 0x2u : 0u);
  for (auto _ : state) {
    BITMAPINFOHEADER out{};
    uint8_t* turned = velq::player::RotateDIB(&g, d.image, d.dib.bmiHeader, &out);
    if (turned == nullptr) {
      state.SkipWithError("the bitmap does not turn");
      return;
    }
    benchmark::DoNotOptimize(turned);
    velq::player::FreeBitmapInfo(turned);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Journal(bpp).dibBytes));
}

// The 1-bit turn pixel by pixel, for comparison with the block turn.
void RotatePixelByPixel(benchmark::State& state) {
  Decoded& d = DecodedDib(1);
  const uint64_t srcStride = velq::player::DibStride(1, kWidth), dstStride = velq::player::DibStride(1, kHeight);
  std::vector<uint8_t> dst(dstStride * kWidth);
  for (auto _ : state) {
    std::fill(dst.begin(), dst.end(), 0);
    for (uint64_t j = 0; j < uint64_t{kHeight}; ++j) {
      const uint8_t* s = d.image + j * srcStride;
      for (uint64_t i = 0; i < uint64_t{kWidth}; ++i)
        if ((s[i / 8] >> (7 - i % 8)) & 1u)
          dst[(kWidth - 1 - i) * dstStride + j / 8] |= static_cast<uint8_t>(0x80u >> (j % 8));
    }
    benchmark::DoNotOptimize(dst.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Journal(1).dibBytes));
}

BENCHMARK(Memcpy)->ArgName("bpp")->Arg(1)->Arg(8)->Arg(24)->Unit(benchmark::kMillisecond);
BENCHMARK(DecodeTiles)->ArgName("bpp")->Arg(1)->Arg(8)->Arg(24)->Unit(benchmark::kMillisecond);
BENCHMARK(Rotate)->ArgNames({"bpp", "ccw"})->ArgsProduct({{1, 8, 24}, {0, 1}})->Unit(benchmark::kMillisecond);
BENCHMARK(RotatePixelByPixel)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
