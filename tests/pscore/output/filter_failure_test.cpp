// Failures below the encoders: FALSE goes up the stack, the encoder keeps its state (what it
// could not hand down goes first next time, so the stream stays well-formed), and the DCT
// compressor refuses everything after an error and leaves the image unfinished.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/base/errors.h"
#include "pscore/output/filter_dct.h"
#include "pscore/output/filter_stack.h"
#include "pscore/pool/core_pool.h"
#include "tests/pscore/fixtures/filter_support.h"
#include "tests/pscore/fixtures/output_fixture.h"
#include "tests/support/ghostscript.h"

namespace velq::pscore::test {
namespace {

class FilterFailure : public ::testing::Test {
 protected:
  void SetUp() override { CoreHeapInit(); }
  void TearDown() override {
    std::string problem;
    EXPECT_TRUE(CoreHeapPool().Check(&problem)) << problem;
    EXPECT_TRUE(ModulePoolIsEmpty()) << "a filter left pool blocks behind";
  }
};

struct Encoder {
  const char* name;
  WORD type;
  const char* decode;  // Ghostscript decode filter; NULL: zlib's inflate
};

const Encoder kEncoders[] = {
    {"RunLength", kFilterRunLength, "/RunLengthDecode filter"}, {"ASCII85", kFilterAscii85, "/ASCII85Decode filter"},
    {"LZW", kFilterLzw, "/LZWDecode filter"},                   {"ASCIIHex", kFilterAsciiHex, "/ASCIIHexDecode filter"},
    {"TBCP", kFilterTbcp, "/TBCPDecode filter"},                {"String", kFilterString, ""},
    {"Flate", kFilterFlate, nullptr},
};

constexpr size_t kWriteSize = 3000;

// One refused write below, half-way through the stream. The write that met it returns FALSE and
// every other call succeeds; the stream decodes to the input with bytes missing only from inside
// that write: everything before it and everything after it arrives.
TEST_F(FilterFailure, ARefusedWriteLosesOnlyTheFailingCallsBytes) {
  std::string input = RunHeavyBytes(60000, 21) + TextBytes(60000, 22) + RandomBytes(60000, 23);
  std::vector<GsDecodeCase> gsCases;
  struct Expect {
    const Encoder* encoder;
    size_t start;  // the failing write's bytes
    size_t end;
    std::string stream;
  };
  std::vector<Expect> expects;
  for (const auto& e : kEncoders) {
    SCOPED_TRACE(e.name);
    int belowWrites = 0;
    {
      EncoderStack clean;
      ASSERT_TRUE(clean.Push(e.type));
      for (size_t at = 0; at < input.size(); at += kWriteSize) ASSERT_TRUE(clean.Write(input.substr(at, kWriteSize)));
      belowWrites = clean.bottom.writes();
      ASSERT_TRUE(clean.Close());
    }
    ASSERT_GT(belowWrites, 4);
    EncoderStack stack;
    stack.bottom.RefuseWrite(belowWrites / 2);
    ASSERT_TRUE(stack.Push(e.type));
    int failures = 0;
    size_t start = 0;
    for (size_t at = 0; at < input.size(); at += kWriteSize) {
      if (!stack.Write(input.substr(at, kWriteSize))) {
        ++failures;
        start = at;
      }
    }
    EXPECT_EQ(failures, 1);
    EXPECT_EQ(stack.out.lpFilterTop->type, e.type) << "the encoder stays on the stack";
    ASSERT_TRUE(stack.Close());
    expects.push_back({&e, start, std::min(start + kWriteSize, input.size()), stack.bottom.bytes()});
    if (e.decode != nullptr) gsCases.push_back({e.decode, stack.bottom.bytes()});
  }
  std::vector<std::optional<std::string>> gsDecoded;
  if (!gsCases.empty() && velq::test::GhostscriptAvailable()) gsDecoded = DecodeWithGhostscript(gsCases);
  size_t gsIndex = 0;
  for (const auto& x : expects) {
    SCOPED_TRACE(x.encoder->name);
    std::optional<std::string> decoded;
    if (x.encoder->decode == nullptr) {
      decoded = Inflate(x.stream);
    } else if (gsDecoded.empty()) {
      continue;  // no Ghostscript
    } else {
      decoded = gsDecoded[gsIndex++];
    }
    ASSERT_TRUE(decoded.has_value()) << "the stream is not well-formed";
    std::string tail = input.substr(x.end);
    ASSERT_GE(decoded->size(), tail.size());
    size_t head = decoded->size() - tail.size();
    EXPECT_TRUE(decoded->substr(head) == tail) << "bytes after the failing write are missing";
    EXPECT_GE(head, x.start) << "bytes before the failing write are missing";
    EXPECT_LE(head, x.end);
    EXPECT_TRUE(decoded->substr(0, head) == input.substr(0, head)) << "the start of the stream changed";
  }
}

// The real bottom: a printer that stops taking bytes. FALSE comes up through the encoders and
// the sink, the stack stays as it was, and popping frees everything.
class FilterPrinterFailure : public OutputTest {};

TEST_F(FilterPrinterFailure, FalseComesUpThroughEncoderAndSink) {
  for (const auto& e : kEncoders) {
    SCOPED_TRACE(e.name);
    Restart();
    printer->FailAfter(10000, ERROR_DISK_FULL);
    FilterNode* sink = out.lpFilterTop;
    ASSERT_TRUE(PushFilter(out, kFilterAscii85, nullptr, nullptr));
    ASSERT_TRUE(PushFilter(out, e.type, nullptr, nullptr));
    FilterNode* top = out.lpFilterTop;
    std::string input = RandomBytes(200000, 31);
    bool failed = false;
    for (size_t at = 0; at < input.size() && !failed; at += 5000) {
      failed = WriteTop(out, input.data() + at, 5000) == FALSE;
    }
    EXPECT_TRUE(failed);
    EXPECT_TRUE(out.fOutputFailed);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DISK_FULL));
    EXPECT_EQ(out.lpFilterTop, top);
    EXPECT_FALSE(PopFiltersTo(out, sink)) << "the closing data cannot reach the printer either";
    EXPECT_EQ(out.lpFilterTop, sink);
  }
}

TEST_F(FilterPrinterFailure, DctErrorFromTheDestinationIsContained) {
  printer->FailAfter(5000, ERROR_DISK_FULL);
  FilterNode* sink = out.lpFilterTop;
  DctParams params{300, 300, TRUE, 95, FALSE, 0};
  ASSERT_TRUE(PushFilter(out, kFilterDct, &params, nullptr));
  std::string pixels = RandomBytes(300 * 300 * 3, 32);
  int firstFailure = -1;
  for (int y = 0; y < 300; ++y) {
    if (!WriteTop(out, pixels.data() + y * 900, 900)) {
      firstFailure = y;
      break;
    }
  }
  ASSERT_GE(firstFailure, 0) << "libjpeg's write error reaches the caller";
  EXPECT_FALSE(WriteTop(out, pixels.data(), 900)) << "refused after the error";
  EXPECT_FALSE(PopFilter(out));
  EXPECT_EQ(out.lpFilterTop, sink);
}

class DctFailure : public FilterFailure {
 protected:
  static constexpr int kWidth = 40;
  static constexpr int kHeight = 30;
  static constexpr size_t kRow = kWidth * 3;
  DctParams params{kWidth, kHeight, TRUE, 75, TRUE, 0};
  std::string pixels = PhotoPixels(kWidth, kHeight, true, 41);
  std::string Rows(int from, int count) { return pixels.substr(kRow * from, kRow * count); }
};

TEST_F(DctFailure, APartialRowFailsAndCloseSkipsTheFinish) {
  struct Row {
    const char* what;
    std::vector<std::string> writes;  // the last one fails
  };
  const Row rows[] = {
      {"half a row", {Rows(0, 1).substr(0, kRow / 2)}},
      {"one and a half rows", {Rows(0, 2).substr(0, kRow * 3 / 2)}},
      {"rows, then a row and one byte", {Rows(0, 10), Rows(10, 1) + "x"}},
      {"one row more than the image", {Rows(0, kHeight), Rows(0, 1)}},
      {"the whole image and one byte", {pixels + "x"}},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    EncoderStack stack;
    ASSERT_TRUE(stack.Push(kFilterDct, &params));
    for (size_t i = 0; i + 1 < r.writes.size(); ++i) ASSERT_TRUE(stack.Write(r.writes[i]));
    EXPECT_FALSE(stack.Write(r.writes.back()));
    // Refused from now on, whole rows and empty writes alike.
    EXPECT_FALSE(stack.Write(Rows(0, 1)));
    EXPECT_FALSE(stack.Write(""));
    std::string before = stack.bottom.bytes();
    EXPECT_FALSE(stack.Close()) << "the image is not finished";
    EXPECT_EQ(stack.bottom.bytes(), before) << "close wrote the end of the JPEG stream";
    EXPECT_EQ(before.find("\xFF\xD9"), std::string::npos);
  }
}

TEST_F(DctFailure, CloseBeforeTheLastRowLeavesTheImageUnfinished) {
  EncoderStack stack;
  ASSERT_TRUE(stack.Push(kFilterDct, &params));
  ASSERT_TRUE(stack.Write(Rows(0, kHeight - 1)));
  std::string before = stack.bottom.bytes();
  EXPECT_FALSE(stack.Close());
  EXPECT_EQ(stack.bottom.bytes(), before);
  EXPECT_FALSE(DecodeJpeg(stack.bottom.bytes()).has_value());
}

TEST_F(DctFailure, ARefusedWriteBelowStopsTheImage) {
  // A stream larger than the 4,096-byte destination buffer: the first buffer goes down during
  // the rows, and the collector refuses it.
  DctParams big{200, 200, TRUE, 100, FALSE, 0};
  std::string noise = RandomBytes(200 * 200 * 3, 42);
  EncoderStack stack;
  stack.bottom.RefuseFrom(0);
  ASSERT_TRUE(stack.Push(kFilterDct, &big));
  int failedAt = -1;
  for (int y = 0; y < 200 && failedAt < 0; ++y) {
    if (!stack.Write(noise.substr(600 * y, 600))) failedAt = y;
  }
  ASSERT_GE(failedAt, 0);
  ASSERT_LT(failedAt, 199);
  stack.bottom.AcceptAll();
  EXPECT_FALSE(stack.Write(noise.substr(600 * (failedAt + 1), 600))) << "no row after an error";
  EXPECT_FALSE(stack.Close());
  EXPECT_TRUE(stack.bottom.bytes().empty()) << "close skips the finish and writes nothing";
}

TEST_F(DctFailure, ParametersTheLibraryRefusesFailThePush) {
  const DctParams bad[] = {
      {0, 10, TRUE, 75, TRUE, 0},
      {10, 0, FALSE, 75, TRUE, 0},
      {-5, 10, FALSE, 75, TRUE, 0},
      {70000, 1, FALSE, 75, TRUE, 0},  // beyond libjpeg's largest dimension: its error exit
  };
  for (const auto& p : bad) {
    EncoderStack stack;
    EXPECT_FALSE(stack.Push(kFilterDct, &p)) << p.width << "x" << p.height;
    EXPECT_EQ(stack.out.lpFilterTop, stack.bottom.node()) << "the stack is unchanged";
  }
  EncoderStack stack;
  EXPECT_FALSE(stack.Push(kFilterDct, nullptr));
  EXPECT_EQ(stack.out.lpFilterTop, stack.bottom.node());
  EXPECT_TRUE(stack.bottom.bytes().empty());
}

}  // namespace
}  // namespace velq::pscore::test
