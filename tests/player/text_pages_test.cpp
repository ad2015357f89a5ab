// Text pages through the player program and the real family-A driver, judged by Ghostscript: a face
// that travels in the journal prints where the advances put its glyphs, and text on a page turned by
// 180 degrees turns with the page, once.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>

#include "platform/gdi/gdi.h"
#include "tests/player/real_driver_fixture.h"
#include "tests/support/ghostscript.h"
#include "tests/support/truetype_writer.h"

namespace {

using namespace velq::test;

constexpr char16_t kModel[] = u"TOVAR QN-410 PS";

JJobFinish Plain() { return PlainJobFinish(); }

// 2-up with the model's rotation record: the page stays upright in its cell, or turned by 180
// degrees with flip.
JJobFinish TwoUpTurned(bool flip) {
  JJobFinish jf;
  jf.wRotKind = 1;
  jf.wRotPortrait = 1;
  jf.bRotFlip1 = flip ? 1 : 0;
  return jf;
}

// A font of the face whose em is em device units high.
JFont FontOf(const char16_t* face, float em) {
  const float s = em / 2048.0f;
  return {.transform = {s, 0, 0, s, 0, 0}, .pitchAndFamily = 0x22, .face = face};
}

std::string DejaVuSubset(const std::u16string& chars, const std::u16string& family) {
  std::ifstream in("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return TrueTypeFont::Parse(bytes.str()).Subset(chars, family).Write();
}

class TextPagesTest : public PlayerRealDriverTest {
 protected:
  void SetUp() override {
    PlayerRealDriverTest::SetUp();
    out_ = *scratch_ / "text.ps";
    ASSERT_TRUE(VelqInstallPrinter(kModel, kModel, FromUtf8(VELQ_DRIVER_DIR_A).c_str(), u"Velq2t.DLL", nullptr,
                                   nullptr, nullptr, nullptr));
    devmode_ = MarkedJobDevmode(kModel, "A4");
    ASSERT_FALSE(devmode_.empty());
    HDC ic = CreateICW(u"winspool", kModel, nullptr, reinterpret_cast<const DEVMODEW*>(devmode_.data()));
    ASSERT_NE(ic, nullptr);
    dpi_ = GetDeviceCaps(ic, LOGPIXELSX);
    DeleteDC(ic);
    ASSERT_GT(dpi_, 0);
  }
  JournalBuilder Builder(const JJobFinish& jf) const {
    JDocHead doc;
    doc.printer = kModel;
    doc.output = FromUtf8(out_);
    doc.document = u"Text pages";
    doc.devmode = devmode_;
    JournalBuilder b;
    b.DocHead(doc);
    b.JobFinish(jf);
    return b;
  }
  // Plays the journal through the program; the PostScript it printed.
  std::string Play(const ByteVec& bytes) {
    const std::string journal = *scratch_ / "job.jnl";
    EXPECT_TRUE(WriteFileBytes(journal, std::string(bytes.begin(), bytes.end())));
    EXPECT_EQ(RunPlayer("-j" + journal + " -lVelq2t1.DLL -d"), 0);
    return ReadFileBytes(out_);
  }
  std::vector<Raster> Render(const std::string& ps, int dpi) {
    const RenderResult r = RenderPostScript(ps, dpi, false);
    EXPECT_TRUE(r.run.ok()) << r.run.Transcript();
    return r.pages;
  }

  std::string out_;
  ByteVec devmode_;
  int dpi_ = 0;
};

TEST_F(TextPagesTest, AnEmbeddedFaceShowsInkWhereTheAdvancesPutIt) {
  const std::string face = DejaVuSubset(u"VELQ", u"VelqEmbedded");
  JournalBuilder b = Builder(Plain());
  b.BeginPage();
  // A mark at the printable area's origin, device (0, 0) to (4, 4), to find it on the media.
  JPathRecord mark;
  mark.brush = 0x80000000;
  mark.path.subpaths = {{0x0B, {{0, 0}, {64, 0}, {64, 64}, {0, 64}}}};
  b.Path(mark);
  JFont f = FontOf(u"VelqEmbedded", 100);
  f.embeddedFont = b.EmbeddedFont(ByteVec(face.begin(), face.end()));
  const uint32_t font = b.Font(f);
  // Glyphs 200 units apart, the first origin at (200, 400): each glyph is narrower than its em.
  b.Text({.fontId = font, .x = 200, .y = 400, .chars = u"VELQ", .advances = {200, 200, 200, 1}});
  b.EndPage();
  const std::string ps = Play(b.Build());
  // The program's player installed the face for itself: this process never had it.
  EXPECT_NE(ps.find("VelqEmbedded"), std::string::npos);

  const std::vector<Raster> pages = Render(ps, dpi_);
  ASSERT_EQ(pages.size(), 1u);
  const Raster& page = pages[0];
  int ox = -1, oy = -1;
  for (int y = 0; y < page.height && ox < 0; ++y)
    for (int x = 0; x < page.width && ox < 0; ++x)
      if (page.Grey(x, y) < 128) ox = x, oy = y;
  ASSERT_GE(ox, 0);
  const int x0 = ox + 200, base = oy + 400;
  EXPECT_EQ(page.CountDark(x0 - 60, base - 120, x0 - 5, base + 40), 0);
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    const int at = x0 + 200 * i;
    // Ink in the glyph's em above the baseline; none in the gap to the next glyph.
    EXPECT_GT(page.CountDark(at, base - 100, at + 100, base + 30), 500);
    EXPECT_EQ(page.CountDark(at + 110, base - 120, at + 190, base + 40), 0);
  }
  // The string stays text, a character per glyph. The driver sends the face as a Type 1 font whose
  // glyphs are named by their codes, so the characters come back as those codes, not as "VELQ".
  const GsRun text = ExtractText(ps);
  ASSERT_TRUE(text.ok()) << text.Transcript();
  std::string letters;
  for (char c : text.out)
    if (c != ' ' && c != '\n' && c != '\r' && c != '\t') letters += c;
  ASSERT_EQ(letters.size(), 4u) << text.out;
  EXPECT_EQ(std::set<char>(letters.begin(), letters.end()).size(), 4u) << text.out;
}

// The ink of a raster inside its bounding box, as rows of dark or light.
struct Ink {
  int width = 0, height = 0;
  std::vector<bool> dark;
  long count = 0;
  bool at(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height && dark[size_t(y) * width + x]; }
};

Ink InkOf(const Raster& r) {
  int l = r.width, t = r.height, rt = -1, b = -1;
  for (int y = 0; y < r.height; ++y)
    for (int x = 0; x < r.width; ++x)
      if (r.Grey(x, y) < 128) l = std::min(l, x), t = std::min(t, y), rt = std::max(rt, x), b = std::max(b, y);
  Ink ink;
  if (rt < 0) return ink;
  ink.width = rt - l + 1;
  ink.height = b - t + 1;
  ink.dark.assign(size_t(ink.width) * ink.height, false);
  for (int y = 0; y < ink.height; ++y)
    for (int x = 0; x < ink.width; ++x)
      if (r.Grey(l + x, t + y) < 128) ink.dark[size_t(y) * ink.width + x] = true, ++ink.count;
  return ink;
}

// Pixels where b differs from a, read as it stands or turned by 180 degrees.
long Differences(const Ink& a, const Ink& b, bool turned) {
  long n = 0;
  for (int y = 0; y < b.height; ++y)
    for (int x = 0; x < b.width; ++x)
      if (b.at(x, y) != (turned ? a.at(a.width - 1 - x, a.height - 1 - y) : a.at(x, y))) ++n;
  return n;
}

TEST_F(TextPagesTest, TextOnAHalfTurnedPageTurnsWithItsPageOnce) {
  constexpr int kDpi = 150;
  std::vector<Ink> inks;
  for (bool flip : {false, true}) {
    SCOPED_TRACE(flip ? "turned by 180 degrees" : "upright");
    JournalBuilder b = Builder(TwoUpTurned(flip));
    b.BeginPage();
    const uint32_t font = b.Font(FontOf(u"DejaVu Sans", 400));
    // Letters that look like no other when turned.
    b.Text({.fontId = font, .x = 600, .y = 1200, .chars = u"Fg7", .advances = {260, 260, 1}});
    b.EndPage();
    const std::vector<Raster> pages = Render(Play(b.Build()), kDpi);
    ASSERT_EQ(pages.size(), 1u);
    inks.push_back(InkOf(pages[0]));
    ASSERT_GT(inks.back().count, 500);
  }
  const Ink& upright = inks[0];
  const Ink& turned = inks[1];
  EXPECT_NEAR(turned.width, upright.width, 2);
  EXPECT_NEAR(turned.height, upright.height, 2);
  // The turned page's text is the upright one turned by 180 degrees, not the upright one again.
  EXPECT_LT(Differences(upright, turned, true), upright.count / 5);
  EXPECT_GT(Differences(upright, turned, false), upright.count / 2);
}

}  // namespace
