// A Type 42 header that cannot be had whole: with the core pool held to a little room, at every
// amount of room the download either writes the same header as with room to spare or writes
// nothing and fails (so the Type 1 fallback starts on a clean stream). A test program of its own,
// because it takes every region the pool may reserve.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "pscore/pdev/pdev.h"
#include "pscore/pool/core_pool.h"
#include "pscore/text/font_type42.h"
#include "pscore/text/truetype_info.h"
#include "tests/pscore/fixtures/pdev_fixture.h"
#include "tests/pscore/fixtures/pool_exhaustion.h"
#include "tests/support/font_builders.h"

namespace velq::pscore::test {
namespace {

using velq::test::FontObjectBuilder;

class Type42PoolTest : public PdevTest {
 protected:
  // A single font's record with its tables parsed (with room to spare) under kName.
  static constexpr char kName[] = "VelqT42";
  FontRecord Parsed(PDEV* pdev, FONTOBJ* pfo) {
    FontRecord r{};
    r.cGlyphs = 100;
    r.fIdentity = TRUE;  // a text download's record: a glyph's number is its handle
    std::memcpy(r.szName, kName, sizeof kName);
    auto* info = static_cast<TrueTypeInfo*>(CoreHeapAlloc(sizeof(TrueTypeInfo)));
    EXPECT_NE(info, nullptr);
    if (info == nullptr) return r;
    InitTrueTypeInfo(info);
    EXPECT_TRUE(ParseTrueTypeFont(pdev, pfo, nullptr, info));
    r.lpTTInfo = info;
    return r;
  }
  // Downloads the record's font with the pool held to `room` bytes (0: unconstrained); what it
  // wrote.
  std::string Download(PDEV* pdev, FONTOBJ* pfo, FontRecord* r, size_t room, BOOL* ok) {
    pdev->out.dwJobFlags &= ~kJobCheck42Written;
    const size_t before = Output(pdev).size();
    if (room == 0) {
      *ok = DownloadType42(pdev, pfo, r, kName);
    } else {
      PoolExhaustion full(room);
      *ok = DownloadType42(pdev, pfo, r, kName);
    }
    return Output(pdev).substr(before);
  }
};

TEST_F(Type42PoolTest, TheHeaderGoesOutWholeOrNotAtAll) {
  for (const BOOL a85 : {FALSE, TRUE}) {
    SCOPED_TRACE(a85 ? "ASCII85 strings" : "hex strings");
    PDEV* pdev = Enable();
    ASSERT_NE(pdev, nullptr);
    pdev->fAscii85Text = a85;
    // Resource 10 counts as sent: the header alone is in question.
    pdev->out.dwJobFlags |= kJobProcsetType42;
    FontObjectBuilder font = FontObjectBuilder::TrueTypeFile(velq::test::DebianFontPath("dejavu/DejaVuSans.ttf"),
                                                             FontObjectBuilder::Upright(100));
    BOOL ok = FALSE;
    FontRecord r = Parsed(pdev, font.get());
    const std::string whole = Download(pdev, font.get(), &r, 0, &ok);
    ASSERT_TRUE(ok);
    FreeTrueTypeInfo(r.lpTTInfo);
    ASSERT_NE(whole.find("Check42\n"), std::string::npos);
    ASSERT_NE(whole.find("/FontType 42 def"), std::string::npos);
    const std::string defined = "definefont pop\n";
    const size_t headerEnd = whole.find(defined);
    ASSERT_NE(headerEnd, std::string::npos);
    const std::string header = whole.substr(0, headerEnd + defined.size());
    ASSERT_GT(header.size(), 50000u) << "the sfnts need more than one pool block of room";

    int failed = 0, written = 0;
    for (size_t room = 256; room <= (size_t{8} << 20); room *= 2) {
      for (const size_t step : {size_t{0}, room / 3}) {
        SCOPED_TRACE("room " + std::to_string(room + step));
        r = Parsed(pdev, font.get());
        ASSERT_NE(r.lpTTInfo, nullptr);
        const std::string wrote = Download(pdev, font.get(), &r, room + step, &ok);
        if (ok) {
          // Glyph 0 follows the header when it had room too.
          EXPECT_TRUE(wrote == whole || wrote == header) << wrote.substr(0, 200);
          EXPECT_NE(pdev->out.dwJobFlags & kJobCheck42Written, 0u);
          FreeTrueTypeInfo(r.lpTTInfo);
          ++written;
        } else {
          EXPECT_EQ(wrote, "");
          EXPECT_EQ(r.lpTTInfo, nullptr) << "the tables are freed";
          EXPECT_EQ(pdev->out.dwJobFlags & kJobCheck42Written, 0u) << "Check42 is still to be written";
          ++failed;
        }
      }
    }
    EXPECT_GT(failed, 0);
    EXPECT_GT(written, 0);
    Disable(pdev);
  }
}

}  // namespace
}  // namespace velq::pscore::test
