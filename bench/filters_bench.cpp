// Throughput of the encoders and the writer on 10 MB of photo-like and of text-like data, each
// next to the bare library call on the same data in the same run: zlib's deflate at the same
// level, libjpeg on the same rows, memcpy for the writer and its sink. After the runs a summary
// prints MB/s and the ratio of the filter stack's time to the bare call's.
//
// The writer gets the photo in 64 KB writes, which the sink hands on in 4,096-byte pieces
// straight from the caller's data (nothing is copied), and the text line by line, which the sink
// copies into its buffer.
//
// Targets on the development machine: Flate and DCT at most 10% over the bare call, ASCII85 at
// 500 MB/s or more.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "pscore/output/filter_dct.h"
#include "pscore/output/filter_stack.h"
#include "pscore/pool/core_pool.h"
#include "pscore/output/writer.h"

namespace {

using velq::pscore::CoreOutput;
using velq::pscore::DctParams;
using velq::pscore::FilterNode;

// Generates two fixed data sets once, registers a benchmark for each encoder, the writer and the
// bare calls on both sets, and compares their times at the end. An encoder run stacks one filter
// on a counting bottom node, feeds it the data in pieces and pops it again, all inside the timed
// loop. A writer run keeps one sink in place for all its passes and times only the writes and the
// flush. The names given at registration are also the keys by which the reporter finds a run and
// its bare counterpart, so both places must change together.
constexpr size_t kTenMegabytes = 10u << 20;
constexpr size_t kPiece = 65536;  // bytes per write into the stack
constexpr int kPhotoWidth = 2048;  // RGB
constexpr int kTextWidth = 4096;   // text bytes taken as grey rows by the DCT runs
constexpr int kRowsPerWrite = 16;
constexpr int kQuality = 50;  // the image code's defaults
constexpr int kSmoothing = 50;

// The DCT runs read width x height x 3 bytes in colour, or x 1 in grey, so bytes must hold at
// least that many. The colour flag also decides how Pieces cuts the data for the writer runs.
struct Data {
  std::string bytes;
  int width;  // for the DCT runs
  int height;
  bool colour;
};

// The static is filled on the first call, and the fixed seed gives the same bytes in every run of
// the program.
const Data& Photo() {
  static const Data d = [] {
    // Rounds down to whole rows: 10,485,760 / 6,144 gives 1,706 rows, so the photo has 10,481,664
    // bytes, slightly under 10 MB.
    int height = static_cast<int>(kTenMegabytes / (kPhotoWidth * 3));
    std::string s(static_cast<size_t>(kPhotoWidth) * height * 3, '\0');
    std::mt19937 rng(1);
    size_t at = 0;
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < kPhotoWidth; ++x) {
        for (int c = 0; c < 3; ++c) {
          // The offsets by c shift the wave for each channel, so red, green and blue differ. The
          // noise runs from -6 to 6.
          double v = 128 + 70 * std::sin((x + 40 * c) / 97.0) * std::cos((y - 13 * c) / 61.0) +
                     40 * std::sin((x + y) / 411.0) + static_cast<int>(rng() % 13) - 6;
          // With these amplitudes v stays between 12 and 244. The clamp matters only if they are
          // raised, since a value outside 0 to 255 would wrap in the byte.
          s[at++] = static_cast<char>(v < 0 ? 0 : v > 255 ? 255 : static_cast<int>(v));
        }
      }
    }
    return Data{s, kPhotoWidth, height, true};
  }();
  return d;
}

const Data& Text() {
  static const Data d = [] {
    static const char* kWords[] = {"newpath", "moveto", "lineto", "stroke", "(Quarterly", "report)", "show",
                                   "0.5",     "setgray", "72",    "%%Page:", "gsave",    "grestore", "def"};
    std::mt19937 rng(2);
    std::string s;
    // The last round starts below 10 MB and adds at most 11 bytes (a ten-letter word and its
    // separator), so the spare 32 bytes prevent a reallocation.
    s.reserve(kTenMegabytes + 32);
    while (s.size() < kTenMegabytes) {
      s += kWords[rng() % (sizeof kWords / sizeof kWords[0])];
      // About one word in eight ends a line, which sets the size of the writer's text pieces.
      s += rng() % 8 == 0 ? "\n" : " ";
    }
    // Cuts the overshoot, perhaps in mid-word, so that the size is exactly 2,560 rows of 4,096
    // bytes for the DCT runs.
    s.resize(kTenMegabytes);
    return Data{s, kTextWidth, static_cast<int>(kTenMegabytes / kTextWidth), false};
  }();
  return d;
}

// The bottom of the encoder runs: counts what arrives.
struct CountingBottom {
  // The node's state points back to this object, so a copied or moved CountingBottom would still
  // count into the old one.
  FilterNode node{0xFFFF, nullptr, Write, nullptr, nullptr, nullptr, this};
  size_t bytes = 0;
  static BOOL Write(CoreOutput*, FilterNode* node, const BYTE*, DWORD length) {
    static_cast<CountingBottom*>(node->state)->bytes += length;
    return TRUE;
  }
};

// Measures one filter type. The push and the pop are timed with the writes, as the bare runs time
// their own set-up and finish.
void EncoderRun(benchmark::State& state, WORD type, const Data& data) {
  CountingBottom bottom;
  CoreOutput out{};
  DctParams params{data.width, data.height, data.colour ? TRUE : FALSE, kQuality, TRUE, kSmoothing};
  // DCT gets whole rows, 16 at a time: 98,304 bytes for the photo and 65,536 for the text. The
  // other filters get 64 KB whatever the row width.
  size_t piece = type == velq::pscore::kFilterDct
                     ? static_cast<size_t>(data.width) * (data.colour ? 3 : 1) * kRowsPerWrite
                     : kPiece;
  size_t length = type == velq::pscore::kFilterDct
                      ? static_cast<size_t>(data.width) * (data.colour ? 3 : 1) * data.height
                      : data.bytes.size();
  for (auto _ : state) {
    // Each pass starts again from the counting node alone, so the pushed filter writes straight
    // into it.
    out.lpFilterTop = &bottom.node;
    if (!velq::pscore::PushFilter(out, type, &params, nullptr)) {
      state.SkipWithError("push failed");
      break;
    }
    for (size_t at = 0; at < length; at += piece) {
      // The last piece may be short: the photo's 1,706 rows make 106 DCT writes of 16 rows and one
      // of 10.
      DWORD n = static_cast<DWORD>(std::min(piece, length - at));
      if (!velq::pscore::WriteTop(out, data.bytes.data() + at, n)) state.SkipWithError("write failed");
    }
    // Popping stops at the counting node, which lives on this function's stack and is not the
    // stack's to close.
    if (!velq::pscore::PopFiltersTo(out, &bottom.node)) state.SkipWithError("close failed");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * length));
  // bottom.bytes adds up over all passes, hence the division by iterations times length. A value
  // of 0.5 means the output is half the input.
  state.counters["out/in"] = static_cast<double>(bottom.bytes) / static_cast<double>(state.iterations() * length);
}

// Runs a complete zlib stream per pass. The 8 KB output buffer is overwritten again and again,
// since only the byte count is kept.
void BareDeflate(benchmark::State& state, const Data& data) {
  std::vector<Bytef> buffer(8192);
  size_t produced = 0;
  for (auto _ : state) {
    z_stream z{};
    deflateInit(&z, Z_DEFAULT_COMPRESSION);
    z.next_out = buffer.data();
    z.avail_out = static_cast<uInt>(buffer.size());
    for (size_t at = 0; at < data.bytes.size(); at += kPiece) {
      z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.bytes.data() + at));
      z.avail_in = static_cast<uInt>(std::min(kPiece, data.bytes.size() - at));
      // One call may stop with input left because the output is full, so the loop empties the
      // buffer and goes on until the piece is used up.
      while (z.avail_in > 0) {
        deflate(&z, Z_NO_FLUSH);
        if (z.avail_out == 0) {
          produced += buffer.size();
          z.next_out = buffer.data();
          z.avail_out = static_cast<uInt>(buffer.size());
        }
      }
    }
    int rc;
    do {
      // Z_OK here means that more output is waiting, and Z_STREAM_END ends the loop. The first
      // round also counts the bytes the main loop left in the part-filled buffer.
      rc = deflate(&z, Z_FINISH);
      produced += buffer.size() - z.avail_out;
      z.next_out = buffer.data();
      z.avail_out = static_cast<uInt>(buffer.size());
    } while (rc == Z_OK);
    deflateEnd(&z);
  }
  benchmark::DoNotOptimize(produced);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.bytes.size()));
}

// pub must stay the first member: libjpeg keeps a pointer to it, and the callbacks cast that
// pointer back to the whole struct.
struct BareDestination {
  jpeg_destination_mgr pub;
  JOCTET buffer[4096];
  size_t produced;
};

void BareInit(j_compress_ptr c) {
  auto* d = reinterpret_cast<BareDestination*>(c->dest);
  d->pub.next_output_byte = d->buffer;
  d->pub.free_in_buffer = sizeof d->buffer;
}
boolean BareEmpty(j_compress_ptr c) {
  auto* d = reinterpret_cast<BareDestination*>(c->dest);
  // libjpeg calls this when the buffer is full and expects all of it to be taken, whatever
  // free_in_buffer says, so the full 4,096 bytes are counted.
  d->produced += sizeof d->buffer;
  BareInit(c);
  // FALSE would ask libjpeg to suspend the compression.
  return TRUE;
}
void BareTerm(j_compress_ptr c) {
  auto* d = reinterpret_cast<BareDestination*>(c->dest);
  // Counts just the used part of the last buffer: with 1,096 bytes free, 3,000 are added.
  d->produced += sizeof d->buffer - d->pub.free_in_buffer;
}

void BareJpeg(benchmark::State& state, const Data& data) {
  BareDestination dest{};
  dest.pub.init_destination = BareInit;
  dest.pub.empty_output_buffer = BareEmpty;
  dest.pub.term_destination = BareTerm;
  size_t row = static_cast<size_t>(data.width) * (data.colour ? 3 : 1);
  for (auto _ : state) {
    jpeg_compress_struct c{};
    jpeg_error_mgr err{};
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    c.dest = &dest.pub;
    c.image_width = static_cast<JDIMENSION>(data.width);
    c.image_height = static_cast<JDIMENSION>(data.height);
    c.input_components = data.colour ? 3 : 1;
    c.in_color_space = data.colour ? JCS_RGB : JCS_GRAYSCALE;
    // The defaults depend on in_color_space, so that is set before this call. The settings below
    // come after it because it would overwrite them.
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, kQuality, TRUE);
    c.dct_method = JDCT_IFAST;
    c.smoothing_factor = kSmoothing;
    c.write_Adobe_marker = TRUE;
    jpeg_start_compress(&c, TRUE);
    for (int y = 0; y < data.height; ++y) {
      JSAMPROW r = reinterpret_cast<JSAMPROW>(const_cast<char*>(data.bytes.data() + row * static_cast<size_t>(y)));
      jpeg_write_scanlines(&c, &r, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
  }
  benchmark::DoNotOptimize(dest.produced);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * row * static_cast<size_t>(data.height)));
}

// The writer's pieces: 64 KB for the photo, the lines for the text.
std::vector<std::pair<size_t, size_t>> Pieces(const Data& data) {
  std::vector<std::pair<size_t, size_t>> pieces;
  if (data.colour) {
    for (size_t at = 0; at < data.bytes.size(); at += kPiece) pieces.emplace_back(at, std::min(kPiece, data.bytes.size() - at));
  } else {
    size_t start = 0;
    // Each piece includes its newline, so the pieces join without gaps: "ab\ncd" gives (0, 3) and,
    // from the tail below, (3, 2).
    for (size_t at = data.bytes.find('\n'); at != std::string::npos; at = data.bytes.find('\n', start)) {
      pieces.emplace_back(start, at + 1 - start);
      start = at + 1;
    }
    if (start < data.bytes.size()) pieces.emplace_back(start, data.bytes.size() - start);
  }
  return pieces;
}

size_t g_printed = 0;
// Reports the full length as written, so the caller sees no short write.
BOOL DiscardingWritePrinter(HANDLE, LPVOID, DWORD length, LPDWORD written) {
  g_printed += length;
  *written = length;
  return TRUE;
}

// The writer and the sink, the sink sending to a spool plug-in's write that takes everything.
void WriterRun(benchmark::State& state, const Data& data) {
  auto pieces = Pieces(data);
  CoreOutput out{};
  out.dwPageFlags = velq::pscore::kPageBegun;
  // No module is loaded here: the handle is a made-up non-null value, and the write function is
  // set directly.
  out.plugIn.hModule = reinterpret_cast<HMODULE>(uintptr_t{0x40});
  out.plugIn.pfnWritePrinter = DiscardingWritePrinter;
  // The sink is pushed once before the timed loop, so its set-up does not count.
  if (!velq::pscore::PushFilter(out, velq::pscore::kFilterSink, nullptr, nullptr)) {
    state.SkipWithError("no sink");
    return;
  }
  for (auto _ : state) {
    for (const auto& [at, n] : pieces) {
      if (!velq::pscore::WriteBytes(out, data.bytes.data() + at, static_cast<DWORD>(n), velq::pscore::kModePostScript)) {
        state.SkipWithError("write failed");
      }
    }
    // The flush is timed so that bytes still buffered count towards the pass that wrote them.
    velq::pscore::FlushOutput(out);
  }
  velq::pscore::PopAllFilters(out);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.bytes.size()));
}

void BareMemcpy(benchmark::State& state, const Data& data) {
  // Copies the same pieces as the writer run, so both sides bear the same per-piece overhead.
  auto pieces = Pieces(data);
  std::vector<char> target(data.bytes.size());
  for (auto _ : state) {
    for (const auto& [at, n] : pieces) std::memcpy(target.data() + at, data.bytes.data() + at, n);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.bytes.size()));
}

// Console output as usual, and the time per iteration of every run kept for the summary.
class SummaryReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& r : runs) {
      // Failed runs stay out of the summary, and the check on iterations guards the division
      // below.
      if (r.error_occurred || r.iterations == 0) continue;
      // This is wall-clock time, whereas the library bases bytes_per_second on CPU time by
      // default. A later run of the same name replaces the earlier one.
      seconds_[r.benchmark_name()] = r.real_accumulated_time / static_cast<double>(r.iterations);
      auto bps = r.counters.find("bytes_per_second");
      if (bps != r.counters.end()) mbps_[r.benchmark_name()] = bps->second.value / (1 << 20);
    }
    ConsoleReporter::ReportRuns(runs);
  }
  void PrintSummary() const {
    static const std::pair<const char*, const char*> kPairs[] = {
        {"Flate/photo", "bare/deflate/photo"}, {"Flate/text", "bare/deflate/text"},
        {"DCT/photo", "bare/jpeg/photo"},      {"DCT/text", "bare/jpeg/text"},
        {"writer/photo", "bare/memcpy/photo"}, {"writer/text", "bare/memcpy/text"},
    };
    std::printf("\n%-22s %10s   %s\n", "run", "MB/s", "time / bare call");
    for (const auto& [name, mb] : mbps_) {
      std::printf("%-22s %10.1f", name.c_str(), mb);
      for (const auto& [run, bare] : kPairs) {
        auto a = seconds_.find(run);
        auto b = seconds_.find(bare);
        // A ratio appears only if both runs took place, so a benchmark filter can leave it blank.
        // With 220 ms against 200 ms it prints 1.100, which is 10% over the bare call.
        if (name == run && a != seconds_.end() && b != seconds_.end() && b->second > 0) {
          std::printf("   %.3f (%s)", a->second / b->second, bare);
        }
      }
      std::printf("\n");
    }
  }

 private:
  std::map<std::string, double> seconds_;
  std::map<std::string, double> mbps_;
};

}  // namespace

int main(int argc, char** argv) {
  CoreHeapInit();
  struct Encoder {
    const char* name;
    WORD type;
  } encoders[] = {
      {"RunLength", velq::pscore::kFilterRunLength}, {"ASCII85", velq::pscore::kFilterAscii85},
      {"TBCP", velq::pscore::kFilterTbcp},           {"LZW", velq::pscore::kFilterLzw},
      {"String", velq::pscore::kFilterString},       {"ASCIIHex", velq::pscore::kFilterAsciiHex},
      {"Flate", velq::pscore::kFilterFlate},         {"DCT", velq::pscore::kFilterDct},
  };
  struct Set {
    const char* name;
    // Photo() and Text() are called while this array is built, so making the data falls outside
    // every timing.
    const Data& data;
  } sets[] = {{"photo", Photo()}, {"text", Text()}};
  for (const auto& s : sets) {
    for (const auto& e : encoders) {
      std::string name = std::string(e.name) + "/" + s.name;
      // The library stores copies of the arguments. std::cref makes it store a reference instead
      // of 10 MB per benchmark, which works because the data is static.
      benchmark::RegisterBenchmark(name.c_str(), EncoderRun, e.type, std::cref(s.data))->Unit(benchmark::kMillisecond);
    }
    benchmark::RegisterBenchmark((std::string("bare/deflate/") + s.name).c_str(), BareDeflate, std::cref(s.data))
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((std::string("bare/jpeg/") + s.name).c_str(), BareJpeg, std::cref(s.data))
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((std::string("writer/") + s.name).c_str(), WriterRun, std::cref(s.data))
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((std::string("bare/memcpy/") + s.name).c_str(), BareMemcpy, std::cref(s.data))
        ->Unit(benchmark::kMillisecond);
  }
  benchmark::Initialize(&argc, argv);
  SummaryReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintSummary();
  benchmark::Shutdown();
  return 0;
}
