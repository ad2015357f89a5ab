// Test support for the encoders.
#include "tests/pscore/filter_support.h"

#include <zlib.h>

#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <random>
#include <sstream>

#include <jpeglib.h>

#include "tests/support/ghostscript.h"
#include "tests/support/scratch_dir.h"

namespace velq::pscore::test {

// The node's state points back at this object, which is how the static Write and Flush find their
// collector. Its address therefore has to stay fixed while the node is in a stack.
Collector::Collector() : node_{0xFFFF, nullptr, Write, nullptr, Flush, nullptr, this} {}

BOOL Collector::Write(CoreOutput*, FilterNode* node, const BYTE* data, DWORD length) {
  auto* self = static_cast<Collector*>(node->state);
  if (data == nullptr || length == 0) return TRUE;
  // The index is taken before the refusal test, so a refused write uses one up. After
  // RefuseWrite(2) the third write with data fails, and a retry arrives as index 3 and is
  // accepted.
  int index = self->writes_++;
  if (index == self->refuseOnce_ || (self->refuseFrom_ >= 0 && index >= self->refuseFrom_)) return FALSE;
  self->bytes_.append(reinterpret_cast<const char*>(data), length);
  self->sizes_.push_back(length);
  return TRUE;
}

BOOL Collector::Flush(CoreOutput*, FilterNode* node) {
  ++static_cast<Collector*>(node->state)->flushes_;
  return TRUE;
}

std::string Encode(WORD type, const std::string& input, const std::vector<size_t>& pieces, const void* params) {
  EncoderStack stack;
  EXPECT_TRUE(stack.Push(type, params)) << "push of type " << type;
  size_t at = 0;
  for (size_t i = 0; at < input.size(); ++i) {
    // The piece sizes repeat in turn and the last piece is cut to what remains: 10 bytes with
    // pieces {3, 4} are written as 3, 4 and 3. At least one size must be nonzero, or the loop
    // makes no progress.
    size_t n = pieces.empty() ? input.size() : pieces[i % pieces.size()];
    if (n > input.size() - at) n = input.size() - at;
    EXPECT_TRUE(stack.Write(input.substr(at, n))) << "write at " << at;
    at += n;
  }
  // The encoder is closed before the bytes are read, so whatever it writes on closing is in the
  // result.
  EXPECT_TRUE(stack.Close());
  return stack.bottom.bytes();
}

std::string RandomBytes(size_t n, uint32_t seed) {
  // The C++ standard fixes the output of mt19937, and plain masking or modulo is used instead of a
  // library distribution, so a seed gives the same bytes with any standard library.
  std::mt19937 rng(seed);
  std::string s(n, '\0');
  for (auto& c : s) c = static_cast<char>(rng() & 0xFF);
  return s;
}

std::string RunHeavyBytes(size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  std::string s;
  s.reserve(n);
  while (s.size() < n) {
    size_t run = 1 + rng() % 300;
    // About a quarter of the runs are forced to zero bytes; the run is cut so that the string
    // never passes n.
    s.append(std::min(run, n - s.size()), static_cast<char>(rng() % 4 == 0 ? 0 : rng() & 0xFF));
    size_t literal = rng() % 6;
    for (size_t i = 0; i < literal && s.size() < n; ++i) s.push_back(static_cast<char>(rng() & 0xFF));
  }
  return s;
}

std::string TextBytes(size_t n, uint32_t seed) {
  static const char* kWords[] = {"the", "printer", "(draft)", "page", "moveto", "\\", "of", "copies", "A4", "1200",
                                 "a", "dict", "begin", "end", "%%Page:", "\t", "showpage"};
  std::mt19937 rng(seed);
  std::string s;
  s.reserve(n + 16);
  while (s.size() < n) {
    s += kWords[rng() % (sizeof kWords / sizeof kWords[0])];
    s += rng() % 9 == 0 ? (rng() % 2 ? "\r\n" : "\n") : " ";
  }
  // The last word can overshoot n by a few bytes, so the text is cut to size and may end inside a
  // word or between CR and LF.
  s.resize(n);
  return s;
}

std::string PhotoPixels(int width, int height, bool colour, uint32_t seed) {
  std::mt19937 rng(seed);
  int channels = colour ? 3 : 1;
  std::string s(static_cast<size_t>(width) * height * channels, '\0');
  size_t at = 0;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      for (int c = 0; c < channels; ++c) {
        // The wave stays within 128 +/- 90 and the noise within +/- 4, so values run from 34 to
        // 222 and the clamp below is only a guard. The shifts by c make the channels differ.
        double v = 128 + 90 * std::sin((x + 17 * c) / 23.0) * std::cos((y + 5 * c) / 31.0) +
                   static_cast<int>(rng() % 9) - 4;
        s[at++] = static_cast<char>(v < 0 ? 0 : v > 255 ? 255 : static_cast<int>(v));
      }
    }
  }
  return s;
}

std::string DistinctPairs(size_t n) {
  // A walk in which byte b is followed by b + 1, b + 2, ... (mod 256) on its successive visits:
  // an Euler walk through all 65,536 ordered pairs.
  std::vector<int> nextStep(256, 0);
  std::string s;
  s.reserve(n);
  int b = 0;
  while (s.size() < n) {
    s.push_back(static_cast<char>(b));
    // The walk starts 0, 0, 1, 1, 2, 2. A byte's 257th visit would repeat its first step, so the
    // pairs stay distinct up to n = 65,537.
    int step = nextStep[b]++;
    b = (b + step) & 0xFF;
  }
  return s;
}

std::string FirstDifference(const std::string& got, const std::string& want) {
  if (got == want) return "equal";
  // When one string is a prefix of the other, the reported position is the shorter length: "ab"
  // against "abc" gives 2.
  size_t i = 0;
  while (i < got.size() && i < want.size() && got[i] == want[i]) ++i;
  std::ostringstream m;
  m << "sizes " << got.size() << " and " << want.size() << ", first difference at " << i;
  return m.str();
}

std::vector<std::optional<std::string>> DecodeWithGhostscript(const std::vector<GsDecodeCase>& cases) {
  std::vector<std::optional<std::string>> results(cases.size());
  if (!velq::test::GhostscriptAvailable()) {
    ADD_FAILURE() << "gs is not installed";
    return results;
  }
  velq::test::ScratchDir dir("gsdecode");
  velq::test::GsOptions options;
  std::ostringstream program;
  // dec writes what readstring returned before testing its end-of-file flag, so a last, partly
  // filled buffer is kept. Both procedures close the output file, which flushes it for reading
  // back below.
  program << "/dec { /p exch def /o exch (w) file def /i exch (r) file def\n"
             "  /src i p def /buf 65536 string def\n"
             "  { src buf readstring exch o exch writestring not { exit } if } loop o closefile } bind def\n"
             "/str { /o exch (w) file def /i exch (r) file def\n"
             "  i token { o exch writestring } if o closefile } bind def\n";
  for (size_t i = 0; i < cases.size(); ++i) {
    std::string in = dir / ("in" + std::to_string(i));
    std::string out = dir / ("out" + std::to_string(i));
    const auto& c = cases[i];
    bool literal = c.decode.empty();
    velq::test::WriteFileBytes(in, literal ? "(" + c.encoded + ")" : c.encoded);
    options.readable.push_back(in);
    options.args.push_back("--permit-file-write=" + out);
    program << "{ (" << in << ") (" << out << ") ";
    if (literal) {
      program << "str";
    } else {
      program << "{ " << c.decode << " } dec";
    }
    // Each case runs under stopped, so a PostScript error in one prints its number and the cases
    // after it still run.
    program << " } stopped { (FAILED " << i << ") = } if\n";
  }
  std::string job = dir / "decode.ps";
  velq::test::WriteFileBytes(job, program.str());
  options.timeoutMs = 120000;
  auto run = velq::test::RunGhostscript({"-dNODISPLAY"}, job, options);
  if (!run.ok()) {
    ADD_FAILURE() << run.Transcript();
    return results;
  }
  for (size_t i = 0; i < cases.size(); ++i) {
    // The newline is part of the search, so that case 1 is not taken as failed because of "FAILED
    // 12".
    if (run.out.find("FAILED " + std::to_string(i) + "\n") != std::string::npos) continue;
    results[i] = velq::test::ReadFileBytes(dir / ("out" + std::to_string(i)));
  }
  return results;
}

std::optional<std::string> Inflate(const std::string& stream) {
  z_stream z{};
  if (inflateInit(&z) != Z_OK) return std::nullopt;
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(stream.data()));
  z.avail_in = static_cast<uInt>(stream.size());
  std::string out;
  char buf[16384];
  int rc = Z_OK;
  while (rc == Z_OK) {
    z.next_out = reinterpret_cast<Bytef*>(buf);
    z.avail_out = sizeof buf;
    rc = inflate(&z, Z_NO_FLUSH);
    // Only the part of the buffer that inflate filled is appended.
    out.append(buf, sizeof buf - z.avail_out);
    if (rc == Z_BUF_ERROR && z.avail_in == 0) break;
  }
  // Input left over after the end of the stream counts as a failure too.
  bool complete = rc == Z_STREAM_END && z.avail_in == 0;
  inflateEnd(&z);
  if (!complete) return std::nullopt;
  return out;
}

namespace {

struct JpegError {
  // This must stay the first member: JpegErrorExit casts the jpeg_error_mgr pointer back to
  // JpegError.
  jpeg_error_mgr pub;
  std::jmp_buf jump;
};

// libjpeg requires that error_exit does not return, so control jumps back to the setjmp in
// RunDecoder.
void JpegErrorExit(j_common_ptr cinfo) { std::longjmp(reinterpret_cast<JpegError*>(cinfo->err)->jump, 1); }
void JpegQuiet(j_common_ptr) {}

// Decodes into *d; false on a libjpeg error. No objects with destructors live in this frame.
bool RunDecoder(jpeg_decompress_struct* cinfo, JpegError* err, const std::string* data, DecodedJpeg* d) {
  // The jump target is set before the first libjpeg call, since any of them may raise an error.
  // The decoded image belongs to the caller and outlives the jump.
  if (setjmp(err->jump) != 0) return false;
  jpeg_create_decompress(cinfo);
  jpeg_mem_src(cinfo, reinterpret_cast<const unsigned char*>(data->data()), static_cast<unsigned long>(data->size()));
  jpeg_read_header(cinfo, TRUE);
  jpeg_start_decompress(cinfo);
  d->width = static_cast<int>(cinfo->output_width);
  d->height = static_cast<int>(cinfo->output_height);
  d->components = cinfo->output_components;
  d->adobeMarker = cinfo->saw_Adobe_marker != 0;
  size_t row = static_cast<size_t>(d->width) * static_cast<size_t>(d->components);
  d->pixels.resize(row * static_cast<size_t>(d->height));
  while (cinfo->output_scanline < cinfo->output_height) {
    JSAMPROW p = reinterpret_cast<JSAMPROW>(d->pixels.data() + row * cinfo->output_scanline);
    jpeg_read_scanlines(cinfo, &p, 1);
  }
  jpeg_finish_decompress(cinfo);
  return true;
}

}  // namespace

std::optional<DecodedJpeg> DecodeJpeg(const std::string& data) {
  jpeg_decompress_struct cinfo{};
  JpegError err{};
  // jpeg_std_error fills in the default handlers, so the two replacements must be set after it.
  cinfo.err = jpeg_std_error(&err.pub);
  err.pub.error_exit = JpegErrorExit;
  err.pub.output_message = JpegQuiet;
  DecodedJpeg d;
  // A stream that ends early is filled up by libjpeg with a warning: count warnings as failures.
  bool ok = RunDecoder(&cinfo, &err, &data, &d) && err.pub.num_warnings == 0;
  // This runs after success and failure alike, as a jump out of RunDecoder skips the rest of that
  // function.
  jpeg_destroy_decompress(&cinfo);
  if (!ok) return std::nullopt;
  return d;
}

double Psnr(const std::string& a, const std::string& b) {
  if (a.size() != b.size() || a.empty()) return 0;
  double sum = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    // The casts matter where char is signed: 0xFF against 0x00 must differ by 255, not by 1.
    double d = static_cast<unsigned char>(a[i]) - static_cast<unsigned char>(b[i]);
    sum += d * d;
  }
  // Identical strings would divide by zero, so they get a fixed 99; strings of unequal length, or
  // empty ones, get 0 above.
  if (sum == 0) return 99;
  // If every sample is off by 5, the mean square error is 25 and the result is 10 * log10(65025 /
  // 25), about 34.15 dB.
  return 10 * std::log10(255.0 * 255.0 * static_cast<double>(a.size()) / sum);
}

}  // namespace velq::pscore::test
