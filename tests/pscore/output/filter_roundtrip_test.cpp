// Every encoder against an independent decoder: Ghostscript's decode filters for the PostScript
// formats, zlib's inflate for Flate and libjpeg's decompressor for DCT, over the edge lengths and
// several kinds of input, written whole and in pieces that take every buffering path.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pscore/output/filter_dct.h"
#include "pscore/output/filter_stack.h"
#include "pscore/pool/core_pool.h"
#include "tests/pscore/fixtures/filter_support.h"
#include "tests/pscore/fixtures/output_fixture.h"
#include "tests/support/ghostscript.h"

namespace velq::pscore::test {
namespace {

// Sends generated inputs through the encoders and decodes the result with a decoder that shares no
// code with them, then compares it with the input. The lengths sit at and around 128 and 4,096,
// with an empty, a one-byte and a long input besides. The PostScript formats run as one
// parameterized test, which gathers its streams and gives them to Ghostscript in one call; stacked
// encoders, Flate and DCT have tests of their own. DCT is lossy, so there the image is held to a
// minimum likeness instead of equality.
const size_t kLengths[] = {0, 1, 127, 128, 129, 130, 4095, 4096, 4097, 100000};
// Pieces that take the small and the direct paths of the buffering encoders (2,047 and 2,048
// bytes are the two sides of the RunLength encoder's direct write).
const std::vector<size_t> kPieces = {1, 7, 2047, 2048, 5000, 3, 4096, 130};

struct Input {
  std::string name;
  std::string bytes;
};

// Gives 32 inputs: three kinds for each of the ten lengths, then two constant ones. The seeds n, n
// + 1 and n + 2 keep the three kinds of one length from sharing a seed.
std::vector<Input> Inputs() {
  std::vector<Input> inputs;
  for (size_t n : kLengths) {
    auto seed = static_cast<uint32_t>(n);
    inputs.push_back({"random/" + std::to_string(n), RandomBytes(n, seed)});
    inputs.push_back({"runs/" + std::to_string(n), RunHeavyBytes(n, seed + 1)});
    inputs.push_back({"text/" + std::to_string(n), TextBytes(n, seed + 2)});
  }
  inputs.push_back({"zeros/4097", std::string(4097, '\0')});
  inputs.push_back({"ones/100000", std::string(100000, '\xFF')});
  return inputs;
}

class FilterRoundTrip : public ::testing::Test {
 protected:
  void SetUp() override { CoreHeapInit(); }
  void TearDown() override {
    std::string problem;
    EXPECT_TRUE(CoreHeapPool().Check(&problem)) << problem;
    EXPECT_TRUE(ModulePoolIsEmpty()) << "an encoder left pool blocks behind";
  }
};

struct GsEncoder {
  const char* name;
  WORD type;
  const char* decode;  // empty: a string-literal body
};

class GhostscriptRoundTrip : public FilterRoundTrip, public ::testing::WithParamInterface<GsEncoder> {};

TEST_P(GhostscriptRoundTrip, DecodesToTheInput) {
  if (!velq::test::GhostscriptAvailable()) GTEST_SKIP() << "gs is not installed";
  const GsEncoder& e = GetParam();
  auto inputs = Inputs();
  std::vector<GsDecodeCase> cases;
  std::vector<std::string> names;
  for (const auto& in : inputs) {
    cases.push_back({e.decode, Encode(e.type, in.bytes)});
    names.push_back(in.name + " whole");
    cases.push_back({e.decode, Encode(e.type, in.bytes, kPieces)});
    names.push_back(in.name + " in pieces");
  }
  auto decoded = DecodeWithGhostscript(cases);
  // The loop indexes decoded by case number, so the sizes must agree first.
  ASSERT_EQ(decoded.size(), cases.size());
  for (size_t i = 0; i < cases.size(); ++i) {
    // Each input made two cases, whole and in pieces: case 5 is inputs[2] in pieces.
    const std::string& want = inputs[i / 2].bytes;
    ASSERT_TRUE(decoded[i].has_value()) << e.name << " " << names[i] << ": Ghostscript refused the stream";
    EXPECT_TRUE(*decoded[i] == want) << e.name << " " << names[i] << ": " << FirstDifference(*decoded[i], want);
  }
}

// The lambda makes the encoder's name the suffix of the test name, so names must be unique and
// made of letters and digits.
INSTANTIATE_TEST_SUITE_P(Encoders, GhostscriptRoundTrip,
                         ::testing::Values(GsEncoder{"RunLength", kFilterRunLength, "/RunLengthDecode filter"},
                                           GsEncoder{"ASCII85", kFilterAscii85, "/ASCII85Decode filter"},
                                           GsEncoder{"LZW", kFilterLzw, "/LZWDecode filter"},
                                           GsEncoder{"ASCIIHex", kFilterAsciiHex, "/ASCIIHexDecode filter"},
                                           GsEncoder{"TBCP", kFilterTbcp, "/TBCPDecode filter"},
                                           GsEncoder{"String", kFilterString, ""}),
                         [](const auto& param) { return std::string(param.param.name); });

// Encoders stacked as the image code stacks them: the stream decodes through the decoders in the
// opposite order.
TEST_F(FilterRoundTrip, StackedEncodersDecodeInReverseOrder) {
  if (!velq::test::GhostscriptAvailable()) GTEST_SKIP() << "gs is not installed";
  struct Row {
    std::vector<WORD> types;  // bottom first
    // Names the decoders in the same order as types: the encoder pushed first does the outermost
    // coding, so its decoder reads the stream first.
    const char* decode;
  } rows[] = {
      {{kFilterAscii85, kFilterLzw}, "/ASCII85Decode filter /LZWDecode filter"},
      {{kFilterAscii85, kFilterFlate}, "/ASCII85Decode filter /FlateDecode filter"},
      {{kFilterAsciiHex, kFilterRunLength}, "/ASCIIHexDecode filter /RunLengthDecode filter"},
      {{kFilterTbcp, kFilterAscii85, kFilterRunLength}, "/TBCPDecode filter /ASCII85Decode filter /RunLengthDecode filter"},
  };
  std::string input = RunHeavyBytes(50000, 7) + TextBytes(30000, 8) + RandomBytes(20000, 9);
  std::vector<GsDecodeCase> cases;
  for (const auto& row : rows) {
    EncoderStack stack;
    for (WORD t : row.types) ASSERT_TRUE(stack.Push(t));
    // The 100,000 bytes make 33 writes of 3,001 and one of 967. The odd size lets the write
    // borders drift against buffers whose size is a power of two.
    for (size_t at = 0; at < input.size(); at += 3001) ASSERT_TRUE(stack.Write(input.substr(at, 3001)));
    ASSERT_TRUE(stack.Close());
    cases.push_back({row.decode, stack.bottom.bytes()});
  }
  auto decoded = DecodeWithGhostscript(cases);
  for (size_t i = 0; i < cases.size(); ++i) {
    ASSERT_TRUE(decoded[i].has_value()) << rows[i].decode;
    EXPECT_TRUE(*decoded[i] == input) << rows[i].decode << ": " << FirstDifference(*decoded[i], input);
  }
}

TEST_F(FilterRoundTrip, FlateInflatesToTheInput) {
  for (const auto& in : Inputs()) {
    for (bool pieces : {false, true}) {
      std::string stream = pieces ? Encode(kFilterFlate, in.bytes, kPieces) : Encode(kFilterFlate, in.bytes);
      auto plain = Inflate(stream);
      // For the inputs of length 0 an empty string is the right answer, so a refused stream has to
      // show as an optional without a value.
      ASSERT_TRUE(plain.has_value()) << in.name << (pieces ? " in pieces" : " whole") << ": not a complete zlib stream";
      EXPECT_TRUE(*plain == in.bytes) << in.name << ": " << FirstDifference(*plain, in.bytes);
    }
  }
}

TEST_F(FilterRoundTrip, FlateHandsDownWholeBuffersUntilTheEnd) {
  EncoderStack stack;
  ASSERT_TRUE(stack.Push(kFilterFlate));
  std::string input = RandomBytes(100000, 3);  // incompressible: about 100,000 bytes of output
  ASSERT_TRUE(stack.Write(input));
  // Copied before Close, because the last buffer handed down may be partly filled and would fail
  // the check for 8,192.
  const auto sizes = stack.bottom.sizes();
  ASSERT_FALSE(sizes.empty());
  for (size_t n : sizes) EXPECT_EQ(n, 8192u) << "writes below hold whole output buffers";
  ASSERT_TRUE(stack.Close());
  // An optional without a value is unequal to any string, so a broken stream fails here as well.
  EXPECT_TRUE(Inflate(stack.bottom.bytes()) == input);
}

// One image and its encoder parameters. minPsnr is the likeness in decibels that the decoded image
// must exceed; it rises with quality, from 29 or 30 at quality 50 to 40 at quality 100.
struct JpegCase {
  int width;
  int height;
  bool colour;
  int quality;
  bool fastDct;
  int smoothing;
  double minPsnr;
};

TEST_F(FilterRoundTrip, DctDecodesWithLibjpegToTheImage) {
  const JpegCase cases[] = {
      {1, 1, false, 50, true, 50, 30},       {1, 1, true, 50, true, 50, 30},
      {17, 9, true, 75, false, 0, 30},       {130, 3, false, 90, true, 0, 33},
      {640, 480, true, 50, true, 50, 29},    {333, 257, true, 95, false, 0, 36},
      {4097, 2, false, 75, true, 10, 32},    {64, 64, false, 100, false, 0, 40},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << (c.colour ? " RGB" : " grey") << " q"
                                    << c.quality);
    std::string pixels = PhotoPixels(c.width, c.height, c.colour, 11);
    DctParams params{c.width, c.height, c.colour ? TRUE : FALSE, c.quality, c.fastDct ? TRUE : FALSE, c.smoothing};
    // Bytes per row, padding not being used: the 17 x 9 RGB image has 459 bytes, 51 a row.
    size_t row = pixels.size() / static_cast<size_t>(c.height);
    // Rows one at a time, then the rest as one write of several rows.
    EncoderStack stack;
    ASSERT_TRUE(stack.Push(kFilterDct, &params));
    // A height of 9 gives four single rows and one write of five. A height of 1 gives 0, so the
    // whole image goes in the last write.
    int first = c.height / 2;
    for (int y = 0; y < first; ++y) ASSERT_TRUE(stack.Write(pixels.substr(row * y, row)));
    ASSERT_TRUE(stack.Write(pixels.substr(row * first)));
    ASSERT_TRUE(stack.Close());
    const std::string& jpeg = stack.bottom.bytes();
    ASSERT_GE(jpeg.size(), 4u);
    // FF D8 and FF D9 are JPEG's start and end markers, so the stream is closed and has nothing
    // before or after it.
    EXPECT_EQ(jpeg.substr(0, 2), "\xFF\xD8");
    EXPECT_EQ(jpeg.substr(jpeg.size() - 2), "\xFF\xD9");
    // In the coded image data a byte FF is followed by 00 or a restart marker, so neither of these
    // pairs can turn up there by chance.
    EXPECT_NE(jpeg.find("\xFF\xC0"), std::string::npos) << "a baseline frame";
    EXPECT_EQ(jpeg.find("\xFF\xC2"), std::string::npos) << "no progressive frame";
    auto decoded = DecodeJpeg(jpeg);
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(decoded->width, c.width);
    EXPECT_EQ(decoded->height, c.height);
    EXPECT_EQ(decoded->components, c.colour ? 3 : 1);
    EXPECT_TRUE(decoded->adobeMarker);
    EXPECT_GT(Psnr(decoded->pixels, pixels), c.minPsnr);
  }
}

TEST_F(FilterRoundTrip, DctQualityAndMethodReachTheLibrary) {
  // Same image, three parameter sets: lower quality gives a smaller stream, and the fast DCT a
  // different one from the accurate DCT.
  std::string pixels = PhotoPixels(200, 120, true, 5);
  auto encode = [&](int quality, bool fast, int smoothing) {
    DctParams p{200, 120, TRUE, quality, fast ? TRUE : FALSE, smoothing};
    // A row is 200 * 3 = 600 bytes, so a piece of 6,000 holds ten whole rows and the image makes
    // twelve pieces.
    return Encode(kFilterDct, pixels, {600 * 10}, &p);
  };
  std::string q90 = encode(90, false, 0);
  std::string q20 = encode(20, false, 0);
  std::string fast = encode(90, true, 0);
  std::string smooth = encode(90, false, 80);
  // Only the quality has an expected direction. For the DCT method and the smoothing, a changed
  // stream is enough to show that the value arrived.
  EXPECT_LT(q20.size(), q90.size());
  EXPECT_NE(fast, q90);
  EXPECT_NE(smooth, q90);
  for (const auto* s : {&q90, &q20, &fast, &smooth}) EXPECT_TRUE(DecodeJpeg(*s).has_value());
}

}  // namespace
}  // namespace velq::pscore::test
