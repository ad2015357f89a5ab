// Whole-job compression through the writer, the sink and a printer: the decoding line, a body
// that decodes to the plain bytes, and a compressed job that Ghostscript renders like the plain
// one.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <string>
#include <vector>

#include "model/devmode.h"
#include "model/setting_ids.h"
#include "pscore/output/filter_stack.h"
#include "pscore/output/filter_whole_job.h"
#include "pscore/actions/option_access.h"
#include "pscore/output/writer.h"
#include "tests/pscore/fixtures/filter_support.h"
#include "tests/pscore/fixtures/output_fixture.h"
#include "tests/support/ghostscript.h"
#include "tests/support/mcb_builder.h"

namespace velq::pscore::test {
namespace {

namespace setting = velq::model::setting;

// A page of text-like PostScript that draws something in every band, long enough for several
// compressor buffers.
std::string PlainPage() {
  std::string s = "<< /PageSize [200 200] >> setpagedevice\n";
  for (int i = 0; i < 400; ++i) {
    // 37 and 53 share no factor with 180, so x and y run through all values from 0 to 179. Box 5
    // gets x = 185 % 180 = 5, y = 265 % 180 = 85, width 9 and height 8. The farthest right edge is
    // 179 + 16 = 195, still on the page of 200.
    int x = (i * 37) % 180;
    int y = (i * 53) % 180;
    s += std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(4 + i % 13) + " " +
         std::to_string(3 + i % 7) + " rectfill % box " + std::to_string(i) + "\n";
  }
  s += "0.5 setgray 20 20 moveto 180 150 lineto 3 setlinewidth stroke\n";
  return s;
}

// Runs jobs on private settings: the default devmode is copied into storage, out.settings points
// at that copy, and SetMethod and SetField change it in place. Job then takes one body through
// writer, compression and flush and returns what the printer received.
class WholeJob : public OutputTest {
 protected:
  void SetUp() override {
    OutputTest::SetUp();
    mcb = velq::test::BuildModelControlBlock(velq::test::McbSpec{});
    ASSERT_NE(mcb, nullptr);
    size_t size = static_cast<size_t>(mcb->iCompleteDevmodeSize);
    // Rounds up to whole 8-byte words, so 1,001 bytes would take 126 words. The element type gives
    // the copy 8-byte alignment.
    storage.assign((size + 7) / 8, 0);
    std::memcpy(storage.data(), mcb->lpDefaultDM, size);
    Attach();
  }
  // Keeps raw pointers into mcb and storage, so storage must not be resized after this call.
  void Attach() { out.settings = CoreSettings{mcb.get(), reinterpret_cast<_CDEVMODE*>(storage.data())}; }
  void Restart() {
    // The settings are linked again once the base class has started over. storage itself is not
    // touched, so a value set with SetField before Job is still there when Job restarts.
    OutputTest::Restart();
    Attach();
  }
  void SetMethod(INT value) {
    const auto* f = velq::model::kLayout.FindSetting(setting::fLZW);
    ASSERT_NE(f, nullptr);
    std::memcpy(reinterpret_cast<BYTE*>(storage.data()) + f->offset, &value, 4);
    // Reads the value back through the accessor, to prove that the write landed where GetSetting
    // looks.
    ASSERT_EQ(GetSetting(out.settings, setting::fLZW), value);
  }

  // "%!PS\n", the compressed stretch (or the plain one when method is 0), "%%EOF\n".
  std::string Job(INT method, INT protocol, const std::string& body) {
    Restart();
    SetMethod(method);
    out.iOutputProtocol = protocol;
    // EXPECT and not ASSERT, since ASSERT cannot leave a function that returns a value. After a
    // failed step the caller still gets a stream to compare.
    EXPECT_TRUE(WriteString(out, "%!PS\n", kModePostScript));
    EXPECT_TRUE(StartWholeJobCompression(out));
    EXPECT_TRUE(WriteString(out, body.c_str(), kModePostScript));
    EXPECT_TRUE(EndWholeJobCompression(out));
    EXPECT_TRUE(WriteString(out, "%%EOF\n", kModePostScript));
    EXPECT_TRUE(FlushOutput(out));
    // Both must be clear again also when method 0 opened nothing.
    EXPECT_FALSE(out.fWholeJobCompression);
    EXPECT_EQ(out.lpCompressionMark, nullptr);
    return printer->Stream();
  }

  void SetField(const char* name, INT value) {
    const auto* f = velq::model::kLayout.Find(name);
    ASSERT_NE(f, nullptr) << name;
    std::memcpy(reinterpret_cast<BYTE*>(storage.data()) + f->offset, &value, 4);
  }

  velq::test::McbPtr mcb;
  std::vector<uint64_t> storage;
};

struct Method {
  INT fLZW;
  INT protocol;
  const char* header;
  const char* decode;  // Ghostscript's decoding of the body; NULL: zlib
};

// Protocol 1 wraps the compressed bytes in ASCII85 and protocol 0 leaves them binary. Method 2
// selects Flate, while 1 and 5 both give LZW. The newline that opens each header leaves an empty
// line after %!PS.
const Method kMethods[] = {
    {1, 0, "\ncurrentfile /LZWDecode filter cvx exec\n", "/LZWDecode filter"},
    {1, 1, "\ncurrentfile /ASCII85Decode filter /LZWDecode filter cvx exec\n", "/ASCII85Decode filter /LZWDecode filter"},
    {2, 0, "\ncurrentfile /FlateDecode filter cvx exec\n", nullptr},
    {2, 1, "\ncurrentfile /ASCII85Decode filter /FlateDecode filter cvx exec\n",
     "/ASCII85Decode filter /FlateDecode filter"},
    {5, 1, "\ncurrentfile /ASCII85Decode filter /LZWDecode filter cvx exec\n", "/ASCII85Decode filter /LZWDecode filter"},
};

TEST_F(WholeJob, BodyDecodesToThePlainBytes) {
  const std::string body = PlainPage() + "showpage\n";
  std::vector<GsDecodeCase> gsCases;
  std::vector<std::string> gsWhat;
  for (const auto& m : kMethods) {
    SCOPED_TRACE(m.header);
    std::string job = Job(m.fLZW, m.protocol, body);
    std::string head = std::string("%!PS\n") + m.header;
    ASSERT_EQ(job.compare(0, head.size(), head), 0) << job.substr(0, 80);
    // Job writes only %%EOF and its newline; the newline before it comes from ending the
    // compression and is not part of the encoded body.
    const std::string tail = "\n%%EOF\n";
    // Keeps the unsigned lengths below from wrapping around.
    ASSERT_GT(job.size(), head.size() + tail.size());
    ASSERT_EQ(job.substr(job.size() - tail.size()), tail);
    std::string encoded = job.substr(head.size(), job.size() - head.size() - tail.size());
    EXPECT_LT(encoded.size(), body.size()) << "compressed";
    if (m.protocol == 1) {
      EXPECT_EQ(encoded.find_first_not_of("!\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`"
                                          "abcdefghijklmnopqrstuvwxyz{|}~\n"),
                std::string::npos)
          << "ASCII85 text only";
      EXPECT_EQ(encoded.substr(encoded.size() - 2), "~>");
    }
    if (m.decode == nullptr) {
      auto plain = Inflate(encoded);
      ASSERT_TRUE(plain.has_value()) << "one complete zlib stream";
      EXPECT_TRUE(*plain == body) << FirstDifference(*plain, body);
    } else {
      gsCases.push_back({m.decode, encoded});
      gsWhat.push_back(m.header);
    }
  }
  // The framing and the zlib bodies have been checked by now; only the gathered cases need
  // Ghostscript.
  if (!velq::test::GhostscriptAvailable()) GTEST_SKIP() << "gs is not installed";
  auto decoded = DecodeWithGhostscript(gsCases);
  for (size_t i = 0; i < gsCases.size(); ++i) {
    ASSERT_TRUE(decoded[i].has_value()) << gsWhat[i];
    EXPECT_TRUE(*decoded[i] == body) << gsWhat[i] << FirstDifference(*decoded[i], body);
  }
}

TEST_F(WholeJob, CompressedJobsRenderLikeThePlainJob) {
  if (!velq::test::GhostscriptAvailable()) GTEST_SKIP() << "gs is not installed";
  const std::string body = PlainPage() + "showpage\n";
  auto plain = velq::test::RenderPostScript(Job(0, 1, body), 72);
  ASSERT_TRUE(plain.run.ok()) << plain.run.Transcript();
  ASSERT_EQ(plain.pages.size(), 1u);
  // Blank pages would compare equal too, so the reference must have content.
  ASSERT_GT(plain.pages[0].CountDark(), 2000) << "the page draws something";
  for (const auto& m : kMethods) {
    SCOPED_TRACE(m.header);
    auto r = velq::test::RenderPostScript(Job(m.fLZW, m.protocol, body), 72);
    ASSERT_TRUE(r.run.ok()) << r.run.Transcript();
    ASSERT_EQ(r.pages.size(), 1u);
    EXPECT_TRUE(r.pages[0] == plain.pages[0]);
  }
}

TEST_F(WholeJob, FlateUsesTheModelsLevel) {
  // The body is what zlib makes of the plain bytes at the model's level (1-9), or at zlib's
  // default level for any other value.
  const std::string body = PlainPage();
  struct Row {
    // Levels 1 to 9 are used as stored. 0, which zlib itself takes as no compression, falls back
    // to the default here, as do 10 and -3.
    INT stored;
    int zlibLevel;
  } rows[] = {{1, 1}, {9, 9}, {5, 5}, {0, Z_DEFAULT_COMPRESSION}, {10, Z_DEFAULT_COMPRESSION}, {-3, Z_DEFAULT_COMPRESSION}};
  const std::string head = "%!PS\n\ncurrentfile /FlateDecode filter cvx exec\n";
  const std::string tail = "\n%%EOF\n";
  for (const auto& r : rows) {
    SetField("iFlateCompressionLevel", r.stored);
    // Protocol 0 leaves out ASCII85, so the body is the raw zlib stream.
    std::string job = Job(2, 0, body);
    ASSERT_GT(job.size(), head.size() + tail.size());
    std::string encoded = job.substr(head.size(), job.size() - head.size() - tail.size());
    std::string expected(compressBound(static_cast<uLong>(body.size())), '\0');
    // n goes in as the room in the buffer and comes back as the length of the stream, to which
    // expected is then cut.
    uLongf n = static_cast<uLongf>(expected.size());
    ASSERT_EQ(compress2(reinterpret_cast<Bytef*>(expected.data()), &n, reinterpret_cast<const Bytef*>(body.data()),
                        static_cast<uLong>(body.size()), r.zlibLevel),
              Z_OK);
    expected.resize(n);
    // compress2 uses zlib's default window, memory level and strategy, so another choice in the
    // encoder can show here even though its stream would still inflate.
    EXPECT_TRUE(encoded == expected) << "stored level " << r.stored;
  }
}

TEST_F(WholeJob, NothingHappensWithoutMethodForOtherProtocolsOrWhenOpen) {
  struct Row {
    INT fLZW;
    INT protocol;
  } rows[] = {{0, 0}, {0, 1}, {1, 2}, {2, 3}, {1, 3}};
  for (const auto& r : rows) {
    std::string job = Job(r.fLZW, r.protocol, "1 2 add\n");
    // The job is the three writes and nothing else, without even the empty line that comes with a
    // decoding line.
    EXPECT_EQ(job, "%!PS\n1 2 add\n%%EOF\n") << r.fLZW << " " << r.protocol;
  }

  Restart();
  SetMethod(1);
  out.iOutputProtocol = 1;
  FilterNode* sink = out.lpFilterTop;
  ASSERT_TRUE(StartWholeJobCompression(out));
  FilterNode* top = out.lpFilterTop;
  // The mark is the node that was on top before the start. Plain bytes enter at LZW, go on to
  // ASCII85 and then reach the sink.
  EXPECT_EQ(out.lpCompressionMark, sink);
  EXPECT_EQ(top->type, kFilterLzw);
  EXPECT_EQ(top->below->type, kFilterAscii85);
  EXPECT_EQ(top->below->below, sink);
  ASSERT_TRUE(StartWholeJobCompression(out)) << "already open";
  EXPECT_EQ(out.lpFilterTop, top);
  EXPECT_EQ(out.lpCompressionMark, sink);
  ASSERT_TRUE(EndWholeJobCompression(out));
  EXPECT_EQ(out.lpFilterTop, sink);
  ASSERT_TRUE(FlushOutput(out));
  std::string once = printer->Stream();
  // First and last position agree when the second start did not write the line again.
  EXPECT_EQ(once.find("currentfile"), once.rfind("currentfile")) << "one decoding line";
  ASSERT_TRUE(EndWholeJobCompression(out)) << "not open";
  ASSERT_TRUE(FlushOutput(out));
  EXPECT_EQ(printer->Stream(), once);
}

TEST_F(WholeJob, EndClosesWhatIsStillPushedAboveTheCompressor) {
  // An image's hex encoder left open at the end of the job is closed with the compressor, and
  // the printer still gets one decodable job.
  if (!velq::test::GhostscriptAvailable()) GTEST_SKIP() << "gs is not installed";
  Restart();
  SetMethod(2);
  out.iOutputProtocol = 1;
  ASSERT_TRUE(WriteString(out, "%!PS\n", kModePostScript));
  ASSERT_TRUE(StartWholeJobCompression(out));
  ASSERT_TRUE(WriteString(out, "/s <", kModePostScript));
  ASSERT_TRUE(PushFilter(out, kFilterAsciiHex, nullptr, nullptr));
  ASSERT_TRUE(WriteString(out, "Hello", kModePostScript));
  // The closing has to run from the top down: the hex encoder still adds its >, which must pass
  // through Flate and ASCII85 before they end.
  ASSERT_TRUE(EndWholeJobCompression(out));
  ASSERT_TRUE(FlushOutput(out));
  std::string job = printer->Stream();
  std::string head = "%!PS\n\ncurrentfile /ASCII85Decode filter /FlateDecode filter cvx exec\n";
  ASSERT_EQ(job.compare(0, head.size(), head), 0);
  // The rest of the job still holds the newline after ~>. The ASCII85 decoder stops at ~>, so that
  // newline does not reach the result.
  auto decoded = DecodeWithGhostscript({{"/ASCII85Decode filter /FlateDecode filter", job.substr(head.size())}});
  ASSERT_TRUE(decoded[0].has_value());
  EXPECT_EQ(*decoded[0], "/s <48656C6C6F>");
}

}  // namespace
}  // namespace velq::pscore::test
