// The exact output forms of the encoders: edge values, line lengths, piece and chunk boundaries,
// the LZW code widths around their thresholds and the table reset.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pscore/output/filter_stack.h"
#include "pscore/pool/core_pool.h"
#include "tests/pscore/fixtures/filter_support.h"
#include "tests/pscore/fixtures/output_fixture.h"
#include "tests/support/ghostscript.h"

namespace velq::pscore::test {
namespace {

// Pins the exact bytes the encoders write: a test pushes one encoder on a stack, writes pieces,
// closes it and compares what the bottom of the stack collected. The table in EdgeValues holds
// short streams whole; the later tests look at line breaks, LZW code widths and what a flush hands
// down. Some streams are also decoded by Ghostscript or zlib. The fixture prepares the core heap
// before each test and expects an empty module pool after it.
std::string B(std::initializer_list<int> bytes) {
  std::string s;
  for (int b : bytes) s.push_back(static_cast<char>(b));
  return s;
}

std::string Repeat(char c, size_t n) { return std::string(n, c); }

class FilterFormat : public ::testing::Test {
 protected:
  void SetUp() override { CoreHeapInit(); }
  void TearDown() override {
    std::string problem;
    EXPECT_TRUE(CoreHeapPool().Check(&problem)) << problem;
    EXPECT_TRUE(ModulePoolIsEmpty()) << "an encoder left pool blocks behind";
  }
};

// One stream. The writes go in one by one in this order, since their split can change the output,
// and expected includes what Close adds.
struct Vector {
  const char* what;
  WORD type;
  std::vector<std::string> writes;
  std::string expected;
};

// In the TBCP rows a quoted byte becomes 0x01 and the byte with bit 0x40 flipped: 0x04 gives 0x01
// 0x44, while 0x12 and 0x81 pass unchanged. In ASCII85 a tail of n bytes gives n + 1 characters,
// so the 's' left over from "Man s" becomes "Er".
TEST_F(FilterFormat, EdgeValues) {
  // A RunLength code n below 128 precedes n + 1 literal bytes, a code above 128 repeats the next
  // byte 257 - n times, and 128 ends the stream. Runs become repeats from three bytes on, at most
  // 128 each: 130 equal bytes are 129 'b' and then a literal of two, while 131 leave three,
  // written as 254 'b'.
  const Vector rows[] = {
      // RunLength
      {"130 equal bytes", kFilterRunLength, {Repeat('b', 130)}, B({129, 'b', 1, 'b', 'b', 128})},
      {"131 equal bytes", kFilterRunLength, {Repeat('b', 131)}, B({129, 'b', 254, 'b', 128})},
      {"3 equal after a literal", kFilterRunLength, {"xyzzz"}, B({1, 'x', 'y', 254, 'z', 128})},
      {"pairs stay literal", kFilterRunLength, {"aabbc"}, B({4, 'a', 'a', 'b', 'b', 'c', 128})},
      {"run remainder joins the literal", kFilterRunLength, {Repeat('q', 129) + "rs"},
       B({129, 'q', 2, 'q', 'r', 's', 128})},
      {"empty", kFilterRunLength, {}, B({128})},
      {"129 literal bytes", kFilterRunLength, {DistinctPairs(129)},
       B({127}) + DistinctPairs(128) + B({0}) + DistinctPairs(129).substr(128) + B({128})},
      // Buffered writes are one chunk; a direct write (2,048 or more) is a chunk of its own, and
      // runs do not span chunks.
      {"chunks", kFilterRunLength, {Repeat('a', 1000), Repeat('a', 3000)},
       [] {
         // 1,000 is 7 * 128 + 104 and 3,000 is 23 * 128 + 56, and each write ends its last run by
         // itself. As one chunk the 4,000 bytes would give 31 full runs and one of 32.
         std::string s;
         for (int i = 0; i < 7; ++i) s += B({129, 'a'});
         s += B({257 - 104, 'a'});
         for (int i = 0; i < 23; ++i) s += B({129, 'a'});
         return s + B({257 - 56, 'a', 128});
       }()},
      {"2,048 bytes are written directly", kFilterRunLength, {Repeat('a', 1000), Repeat('a', 2048)},
       [] {
         std::string s;
         for (int i = 0; i < 7; ++i) s += B({129, 'a'});
         s += B({257 - 104, 'a'});
         for (int i = 0; i < 16; ++i) s += B({129, 'a'});
         return s + B({128});
       }()},
      {"2,047 bytes are buffered", kFilterRunLength, {Repeat('a', 1000), Repeat('a', 2047)},
       [] {
         // Here the two writes join: 3,047 is 23 * 128 + 103, with no short run after the first
         // 1,000.
         std::string s;
         for (int i = 0; i < 23; ++i) s += B({129, 'a'});
         return s + B({257 - 103, 'a', 128});
       }()},
      {"a write that does not fit ends the chunk", kFilterRunLength,
       {Repeat('a', 2000), Repeat('a', 2000), Repeat('a', 1000)},
       [] {
         // The first two writes share a chunk of 4,000 bytes, 31 * 128 + 32. The third does not
         // fit, so it starts a new chunk of 7 * 128 + 104.
         std::string s;
         for (int i = 0; i < 31; ++i) s += B({129, 'a'});
         s += B({257 - 32, 'a'});
         for (int i = 0; i < 7; ++i) s += B({129, 'a'});
         return s + B({257 - 104, 'a', 128});
       }()},
      {"small writes share a chunk", kFilterRunLength, {"aa", "a", "ab"}, B({253, 'a', 0, 'b', 128})},
      // ASCII85
      {"four zero bytes", kFilterAscii85, {B({0, 0, 0, 0})}, "z~>"},
      {"a lone zero", kFilterAscii85, {B({0})}, "!!~>"},
      {"all ones", kFilterAscii85, {B({255, 255, 255, 255})}, "s8W-!~>"},
      {"group across writes", kFilterAscii85, {B({0, 0}), B({0}), B({0, 0})}, "z!!~>"},
      {"three tail bytes", kFilterAscii85, {"Man s"}, "9jqo^Er~>"},
      {"empty", kFilterAscii85, {}, "~>"},
      // TBCP: the nine quoted bytes and their neighbours
      {"0x04", kFilterTbcp, {B({0x04})}, B({0x01, 0x44})},
      {"quoted and plain", kFilterTbcp,
       {B({0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x1A, 0x1B, 0x1C, 0x1D,
           0x41, 0x44, 0x81})},
       B({0x00, 0x01, 0x41, 0x02, 0x01, 0x43, 0x01, 0x44, 0x01, 0x45, 0x06, 0x10, 0x01, 0x51, 0x12, 0x01, 0x53, 0x01,
          0x54, 0x15, 0x1A, 0x01, 0x5B, 0x01, 0x5C, 0x1D, 0x41, 0x44, 0x81})},
      // PostScript string
      {"escapes", kFilterString, {B({'a', '(', 'b', ')', '\\', '\b', '\t', '\n', '\f', '\r'})},
       "a\\(b\\)\\\\\\b\\t\\n\\f\\r"},
      {"octal", kFilterString, {B({0x00, 0x1F, ' ', '~', 0x7F, 0x80, 0xFF, 0x07})}, "\\000\\037 ~\\177\\200\\377\\007"},
      // ASCIIHex
      {"digits", kFilterAsciiHex, {B({0x00, 0x9A, 0xFF}), B({0x5c})}, "009AFF5C>"},
      {"empty", kFilterAsciiHex, {}, ">"},
      // LZW: 256, 'A', 257 in 9 bits, then padding
      {"empty", kFilterLzw, {}, B({0x80, 0x80})},
      {"one byte", kFilterLzw, {"A"}, B({0x80, 0x10, 0x60, 0x20})},
  };
  for (const auto& r : rows) {
    EncoderStack stack;
    ASSERT_TRUE(stack.Push(r.type));
    for (const auto& w : r.writes) ASSERT_TRUE(stack.Write(w)) << r.what;
    // Close adds the end mark even when nothing was written. An empty LZW stream is the end code
    // 257 alone, without a clear: 100000001 padded with zeros is 80 80. With 'A' the codes
    // 100000000 001000001 100000001 give 80 10 60 20.
    ASSERT_TRUE(stack.Close()) << r.what;
    EXPECT_EQ(stack.bottom.bytes(), r.expected) << "type " << r.type << ": " << r.what;
  }
}

TEST_F(FilterFormat, ZeroLengthAndNullWritesDoNothing) {
  for (WORD type : {kFilterRunLength, kFilterAscii85, kFilterTbcp, kFilterLzw, kFilterString, kFilterAsciiHex,
                    kFilterFlate}) {
    std::string plain = Encode(type, "abc");
    EncoderStack stack;
    ASSERT_TRUE(stack.Push(type));
    EXPECT_TRUE(WriteTop(stack.out, nullptr, 10));
    EXPECT_TRUE(WriteTop(stack.out, "x", 0));
    ASSERT_TRUE(stack.Write("abc"));
    EXPECT_TRUE(WriteTop(stack.out, nullptr, 0));
    ASSERT_TRUE(stack.Close());
    EXPECT_EQ(stack.bottom.bytes(), plain) << "type " << type;
  }
}

// Keeps what follows the last newline, so k newlines give k + 1 lines and the last may be empty or
// short.
std::vector<std::string> Lines(const std::string& s) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t at = s.find('\n'); at != std::string::npos; at = s.find('\n', start)) {
    lines.push_back(s.substr(start, at - start));
    start = at + 1;
  }
  lines.push_back(s.substr(start));
  return lines;
}

TEST_F(FilterFormat, Ascii85LinesStayWithin254CharactersAlsoAcrossFlushes) {
  std::string input = RandomBytes(20000, 1);
  // Plants four zero bytes every 97 bytes. As 97 is 4 * 24 + 1, every fourth plant falls on a
  // group boundary and encodes as the single character z. The last plant starts at 19,982, so the
  // index stays inside the 20,000 bytes.
  for (size_t i = 0; i < input.size(); i += 97) input[i] = input[i + 1] = input[i + 2] = input[i + 3] = 0;
  EncoderStack stack;
  ASSERT_TRUE(stack.Push(kFilterAscii85));
  // 333 is 4 * 83 + 1, so writes and flushes also fall inside a group.
  for (size_t at = 0; at < input.size(); at += 333) {
    ASSERT_TRUE(stack.Write(input.substr(at, 333)));
    if (at % 999 == 0) {
      ASSERT_TRUE(FlushFilters(stack.out));
    }
  }
  ASSERT_TRUE(stack.Close());
  auto lines = Lines(stack.bottom.bytes());
  ASSERT_GT(lines.size(), 50u);
  // The last line may be short and is left out. The lower limit of 250 allows for a group of five
  // characters that no longer fits: 250 + 5 is past 254.
  for (size_t i = 0; i + 1 < lines.size(); ++i) {
    EXPECT_LE(lines[i].size(), 254u) << "line " << i;
    EXPECT_GE(lines[i].size(), 250u) << "line " << i << " ended early";
  }
  EXPECT_GT(stack.bottom.flushes(), 0) << "flush reaches the filter below";
}

TEST_F(FilterFormat, AsciiHexLinesHold250Digits) {
  std::string encoded = Encode(kFilterAsciiHex, RandomBytes(1000, 2), {33, 1, 200});
  auto lines = Lines(encoded);
  ASSERT_EQ(lines.size(), 9u);  // 2,000 digits: eight lines of 250 and the ">"
  for (size_t i = 0; i < 8; ++i) EXPECT_EQ(lines[i].size(), 250u);
  EXPECT_EQ(lines[8], ">");
}

TEST_F(FilterFormat, LzwStreamsStartWithAClear) {
  for (const auto& input : {std::string("\x80"), std::string(300, '\0'), RandomBytes(5000, 4)}) {
    std::string out = Encode(kFilterLzw, input);
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(static_cast<unsigned char>(out[0]), 0x80);
  }
}

// Inputs in which every byte is a miss put the last code just below, at and above each width
// threshold, at the table reset (3,838) and past it. Ghostscript decodes them all.
TEST_F(FilterFormat, LzwCodeWidthsAndTableResetDecode) {
  if (!velq::test::GhostscriptAvailable()) GTEST_SKIP() << "gs is not installed";
  // Codes 0 to 257 are taken from the start, so new strings are numbered from 258. The lengths
  // therefore lie around 512, 1,024, 2,048 and 4,096 less 258, which is 254, 766, 1,790 and 3,838;
  // 7,676 is twice the last.
  const size_t lengths[] = {252, 253, 254, 255, 256, 765, 766, 767, 1789, 1790, 1791, 3836, 3837, 3838, 3839,
                            3840, 4095, 4096, 4097, 7675, 7676, 7677, 20000, 65536};
  std::vector<GsDecodeCase> cases;
  for (size_t n : lengths) cases.push_back({"/LZWDecode filter", Encode(kFilterLzw, DistinctPairs(n))});
  // The same inputs in bytes repeated four times: longer strings, resets at other places.
  for (size_t n : lengths) {
    std::string s;
    for (char c : DistinctPairs(n)) s.append(4, c);
    cases.push_back({"/LZWDecode filter", Encode(kFilterLzw, s, {4095, 1})});
  }
  auto decoded = DecodeWithGhostscript(cases);
  // The 24 lengths occur twice: cases 0 to 23 are plain, and 24 to 47 have each byte four times,
  // so case 24 is length 252 again.
  for (size_t i = 0; i < cases.size(); ++i) {
    size_t n = lengths[i % std::size(lengths)];
    std::string want = DistinctPairs(n);
    if (i >= std::size(lengths)) {
      std::string s;
      for (char c : want) s.append(4, c);
      want = s;
    }
    ASSERT_TRUE(decoded[i].has_value()) << "case " << i << " (" << n << " bytes) refused";
    EXPECT_TRUE(*decoded[i] == want) << "case " << i << " (" << n << " bytes): " << FirstDifference(*decoded[i], want);
  }
}

TEST_F(FilterFormat, FlateOfNothingIsACompleteEmptyStream) {
  std::string out = Encode(kFilterFlate, "");
  // A zlib stream of nothing takes two header bytes, a two-byte empty block and a four-byte
  // checksum.
  ASSERT_GE(out.size(), 8u);
  auto plain = Inflate(out);
  ASSERT_TRUE(plain.has_value());
  EXPECT_TRUE(plain->empty());
}

TEST_F(FilterFormat, FlateFlushOnlyFlushesBelow) {
  EncoderStack stack;
  ASSERT_TRUE(stack.Push(kFilterFlate));
  ASSERT_TRUE(stack.Write(TextBytes(1000, 5)));
  ASSERT_TRUE(FlushFilters(stack.out));
  // Not even the zlib header has gone down yet. A flush inside deflate would add bytes, and the
  // comparison after Close would fail.
  EXPECT_TRUE(stack.bottom.bytes().empty()) << "the deflate stream is not flushed";
  EXPECT_EQ(stack.bottom.flushes(), 1);
  ASSERT_TRUE(stack.Close());
  EXPECT_EQ(stack.bottom.bytes(), Encode(kFilterFlate, TextBytes(1000, 5))) << "the same stream as without the flush";
}

TEST_F(FilterFormat, FlushPushesBufferedOutputDown) {
  // Each buffering encoder hands down what it holds (whole groups, digits and runs) and flushes
  // the filter below. Only the RunLength stream changes: the flush ends its chunk.
  struct Row {
    WORD type;
    std::string input;
    std::string beforeFlush;  // what the filter below holds after the flush
    std::string whole;        // the stream after a second write and the close
  } rows[] = {
      {kFilterRunLength, "aaaab", B({253, 'a', 0, 'b'}), B({253, 'a', 0, 'b', 253, 'a', 0, 'b', 128})},
      {kFilterAscii85, std::string("\0\0\0\0ab", 6), "z", Encode(kFilterAscii85, std::string("\0\0\0\0ab\0\0\0\0ab", 12))},
      {kFilterAsciiHex, "\x01\x02", "0102", "01020102>"},
      {kFilterTbcp, "\x01", B({1, 0x41}), B({1, 0x41, 1, 0x41})},
      {kFilterString, "(", "\\(", "\\(\\("},
  };
  for (const auto& r : rows) {
    EncoderStack stack;
    ASSERT_TRUE(stack.Push(r.type));
    ASSERT_TRUE(stack.Write(r.input));
    ASSERT_TRUE(FlushFilters(stack.out));
    EXPECT_EQ(stack.bottom.bytes(), r.beforeFlush) << "type " << r.type;
    EXPECT_EQ(stack.bottom.flushes(), 1) << "type " << r.type;
    // For ASCII85 this completes the group that the flush held back: "ab" was only two bytes, and
    // two of the new zeros fill it up, so the result equals one write of 12 bytes.
    ASSERT_TRUE(stack.Write(r.input));
    ASSERT_TRUE(stack.Close());
    EXPECT_EQ(stack.bottom.bytes(), r.whole) << "type " << r.type;
  }
}

TEST_F(FilterFormat, LzwFlushHandsDownWholeBytesOnly) {
  std::string input = RandomBytes(3000, 6);
  EncoderStack stack;
  ASSERT_TRUE(stack.Push(kFilterLzw));
  ASSERT_TRUE(stack.Write(input.substr(0, 1500)));
  // Bits short of a whole byte stay in the encoder. Padding them out here would shift the codes
  // after them and break the comparison at the end.
  ASSERT_TRUE(FlushFilters(stack.out));
  size_t flushed = stack.bottom.bytes().size();
  EXPECT_GT(flushed, 1500u);  // about 1,500 codes of 9-11 bits
  ASSERT_TRUE(stack.Write(input.substr(1500)));
  ASSERT_TRUE(stack.Close());
  std::string whole = Encode(kFilterLzw, input);
  EXPECT_EQ(stack.bottom.bytes(), whole) << "a flush does not change the stream";
}

}  // namespace
}  // namespace velq::pscore::test
