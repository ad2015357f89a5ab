// Text through the real core module, rendered by Ghostscript: the ink of each string against
// FreeType's bitmaps of the same glyphs at the same device size, turned text in its place and
// direction, printer fonts with re-encoding and substitution, fonts over several base fonts,
// pages that reuse or carry their fonts, the budget, and hostile face names.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/registry/registry.h"
#include "platform/spooler/spooler.h"
#include "tests/pscore/text/text_fixture.h"
#include "tests/support/dsc_checker.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/truetype_writer.h"

namespace velq::pscore::test {
namespace {

using velq::test::FontObjectBuilder;
using velq::test::Raster;
using velq::test::StringObjectBuilder;

size_t Count(const std::string& s, const std::string& what) {
  size_t n = 0;
  for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + 1)) ++n;
  return n;
}

FontObjectBuilder FaceOf(const std::string& bytes, const velq::plat::FontRealisation& how) {
  auto file = std::make_shared<const std::vector<BYTE>>(bytes.begin(), bytes.end());
  velq::plat::TrueTypeFaceRef face = velq::plat::OpenTrueTypeFace(file, 0);
  EXPECT_TRUE(face != nullptr) << GetLastError();
  return FontObjectBuilder::TrueType(face, how);
}

std::string FileBytes(const std::string& path) {
  velq::plat::FontFileBytes file = velq::plat::ReadFontFile(path);
  return file != nullptr ? std::string(file->begin(), file->end()) : std::string();
}

// The bounding box of the ink.
struct Box {
  int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;
};
Box BoxOf(const Ink& ink) {
  Box b;
  for (int y = 0; y < ink.height && y < velq::test::kSmallPaperPixels - 2; ++y)
    for (int x = 0; x < ink.width && x < velq::test::kSmallPaperPixels - 2; ++x)
      if (ink.At(x, y)) {
        b.x0 = std::min(b.x0, x);
        b.y0 = std::min(b.y0, y);
        b.x1 = std::max(b.x1, x);
        b.y1 = std::max(b.y1, y);
      }
  return b;
}

// The page mark of the whole-job fixture touches the page's last pixel: the box leaves it out.
// Renders one job and matches the ink of each string drawn on its page against FreeType.
void ExpectInkMatches(TextJobTest& t, const JobResult& job, const std::vector<STROBJ*>& strings, double least = 0.9) {
  std::vector<Raster> pages = t.Render(job.stream);
  ASSERT_EQ(pages.size(), 1u);
  Ink expected{pages[0].width, pages[0].height, std::vector<unsigned char>(static_cast<size_t>(pages[0].width) * pages[0].height)};
  for (STROBJ* s : strings) {
    const Ink one = ReferenceInk(s, pages[0].width, pages[0].height);
    for (size_t i = 0; i < one.on.size(); ++i) expected.on[i] |= one.on[i];
  }
  ASSERT_GT(expected.Count(), 50);
  EXPECT_GE(InkMatch(InkOf(pages[0]), expected), least);
}

TEST_F(TextJobTest, DejaVuSansAtSeveralSizesMatchesFreeType) {
  for (double points : {9.0, 10.0, 24.0}) {
    SCOPED_TRACE(points);
    FontObjectBuilder font = FontObjectBuilder::TrueTypeFile(FontFile(kDejaVuSans), FontObjectBuilder::Upright(EmAt600(points)));
    StringObjectBuilder text = LaidOut(font, points < 20 ? u"Quick fox" : u"Wag", POINTL{40, 300}, true);
    StringObjectBuilder placed = LaidOut(font, points < 20 ? u"jumps over" : u"fix", POINTL{40, 500});
    JobResult job = Job([&](int, SURFOBJ* so, TextOutFn out) {
      EXPECT_TRUE(Draw(so, out, text.get(), font.get()));
      EXPECT_TRUE(Draw(so, out, placed.get(), font.get()));
    });
    EXPECT_NE(job.stream.find(" Tx\n"), std::string::npos);
    ExpectInkMatches(*this, job, {text.get(), placed.get()});
  }
}

// With ASCII85 text the strings and the glyph bitmaps go out ASCII85-encoded and print the same.
TEST_F(TextJobTest, Ascii85TextPrintsTheSame) {
  FontObjectBuilder font = FontObjectBuilder::TrueTypeFile(FontFile(kDejaVuSans), FontObjectBuilder::Upright(EmAt600(10)));
  StringObjectBuilder text = LaidOut(font, u"Encoded (text)", POINTL{20, 300}, true);
  StringObjectBuilder placed = LaidOut(font, u"placed \\ here", POINTL{20, 450});
  StringObjectBuilder single = LaidOut(font, u"x", POINTL{500, 100});
  JobResult job = Job(
      [&](int, SURFOBJ* so, TextOutFn out) {
        EXPECT_TRUE(Draw(so, out, text.get(), font.get()));
        EXPECT_TRUE(Draw(so, out, placed.get(), font.get()));
        EXPECT_TRUE(Draw(so, out, single.get(), font.get()));
      },
      1, [](_CDEVMODE* dm) { SetField(dm, "iAscii85Text", 1); });
  EXPECT_NE(job.stream.find(")500 100 M _T"), std::string::npos) << "no ASCII85 string of one glyph";
  EXPECT_NE(job.stream.find("~>20 300 M _T"), std::string::npos);
  EXPECT_NE(job.stream.find("~>["), std::string::npos);
  ExpectInkMatches(*this, job, {text.get(), placed.get(), single.get()});
}

// A font of fewer than 256 glyphs is one Type 3 font; its codes are its glyph numbers.
TEST_F(TextJobTest, ASmallSubsetFontIsOneFont) {
  const std::string bytes =
      velq::test::TrueTypeFont::Parse(FileBytes(FontFile(kDejaVuSans))).Subset(u"Hamburgefonstiv", u"Velq Subset").Write();
  FontObjectBuilder font = FaceOf(bytes, FontObjectBuilder::Upright(EmAt600(10)));
  ASSERT_LT(FONTOBJ_cGetAllGlyphHandles(font.get(), nullptr), 256u);
  StringObjectBuilder text = LaidOut(font, u"Hamburg", POINTL{30, 200}, true);
  StringObjectBuilder more = LaidOut(font, u"fontsiv", POINTL{30, 400}, true);
  JobResult job = Job([&](int, SURFOBJ* so, TextOutFn out) {
    EXPECT_TRUE(Draw(so, out, text.get(), font.get()));
    EXPECT_TRUE(Draw(so, out, more.get(), font.get()));
  });
  EXPECT_EQ(Count(job.stream, "/FontType 0"), 0u);
  EXPECT_EQ(Count(job.stream, "/FontType 3 def"), 1u);
  ExpectInkMatches(*this, job, {text.get(), more.get()});
}

// DroidSansFallback: 300 CJK characters take slots of two base fonts.
TEST_F(TextJobTest, CjkTextOverSeveralBaseFonts) {
  FontObjectBuilder font = FontObjectBuilder::TrueTypeFile(FontFile(kDroid), FontObjectBuilder::Upright(24));
  velq::plat::StringDesc d;
  for (int i = 0; i < 300; ++i) {
    const char16_t c = static_cast<char16_t>(0x4E00 + i * 7);
    d.text.push_back(c);
    d.glyphs.push_back(velq::plat::TrueTypeFaceGlyphOf(font.face(), c));
    d.positions.push_back(POINTL{20 + (i % 20) * 28, 40 + (i / 20) * 30});
  }
  StringObjectBuilder text(font.get(), d);
  JobResult job = Job([&](int, SURFOBJ* so, TextOutFn out) { EXPECT_TRUE(Draw(so, out, text.get(), font.get())); });
  EXPECT_NE(job.stream.find("_001 exch definefont pop"), std::string::npos);
  EXPECT_NE(job.stream.find("\\377\\001"), std::string::npos);
  EXPECT_NE(job.stream.find(" Txy\n"), std::string::npos);
  ExpectInkMatches(*this, job, {text.get()});
}

// Turned text prints along its baseline: upright, a quarter turn and 45 degrees (counter-clockwise
// on the page), each where FreeType puts it.
TEST_F(TextJobTest, TurnedTextRunsInItsDirection) {
  const struct {
    LONG escapement;
    POINTL origin;
  } cases[] = {{0, {60, 300}}, {900, {300, 560}}, {450, {60, 540}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.escapement);
    FontObjectBuilder font = FontObjectBuilder::TrueTypeFile(FontFile(kDejaVuSans), Turned(EmAt600(10), c.escapement));
    StringObjectBuilder text = LaidOut(font, u"Turned text", c.origin, true);
    JobResult job = Job([&](int, SURFOBJ* so, TextOutFn out) { EXPECT_TRUE(Draw(so, out, text.get(), font.get())); });
    std::vector<Raster> pages = Render(job.stream);
    ASSERT_EQ(pages.size(), 1u);
    const Ink ink = InkOf(pages[0]);
    EXPECT_GE(InkMatch(ink, ReferenceInk(text.get(), ink.width, ink.height)), 0.9);
    const Box b = BoxOf(ink);
    const int w = b.x1 - b.x0, h = b.y1 - b.y0;
    if (c.escapement == 0) {
      EXPECT_GT(w, 3 * h);
    }
    if (c.escapement == 900) {
      EXPECT_GT(h, 3 * w);
      EXPECT_LT(b.y0, c.origin.y - 200) << "the text runs up the page";
    }
    if (c.escapement == 450) {
      EXPECT_NEAR(w, h, w / 4);
      // The first letter lies at the lower left.
      EXPECT_LT(b.y0, c.origin.y - 150);
      EXPECT_GT(b.x1, c.origin.x + 150);
    }
  }
}

// A face added at run time from a copy of DejaVu Sans prints the glyphs of the installed file.
TEST_F(TextJobTest, AFaceFromACopyPrintsAsTheInstalledFile) {
  velq::test::ScratchDir dir{"textcopy"};
  const std::string copy = dir / "embedded.ttf";
  {
    const std::string bytes = FileBytes(FontFile(kDejaVuSans));
    FILE* f = std::fopen(copy.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
  std::vector<Raster> both;
  for (const std::string& path : {FontFile(kDejaVuSans), copy}) {
    FontObjectBuilder font = FontObjectBuilder::TrueTypeFile(path, FontObjectBuilder::Upright(EmAt600(12)));
    StringObjectBuilder text = LaidOut(font, u"Embedded", POINTL{40, 300}, true);
    JobResult job = Job([&](int, SURFOBJ* so, TextOutFn out) { EXPECT_TRUE(Draw(so, out, text.get(), font.get())); });
    std::vector<Raster> pages = Render(job.stream);
    ASSERT_EQ(pages.size(), 1u);
    both.push_back(pages[0]);
  }
  EXPECT_GT(InkOf(both[0]).Count(), 500);
  EXPECT_TRUE(both[0] == both[1]);
}

// Printer fonts: the substitution table in printer data sends "ABC" in DejaVu Sans to the
// interpreter's Helvetica, its bytes through code page 1252; Latin-1 text re-encodes the font and
// prints its accents; the trailer lists the fonts used and supplied.
TEST_F(TextJobTest, PrinterFontsSubstituteAndReencode) {
  UseFontLibrary();
  std::vector<BYTE> table;
  for (const std::u16string& n : {std::u16string(u"DejaVu Sans"), std::u16string(u"Helvetica"), std::u16string()}) {
    for (char16_t c : n) {
      table.push_back(static_cast<BYTE>(c & 0xFF));
      table.push_back(static_cast<BYTE>(c >> 8));
    }
    table.push_back(0);
    table.push_back(0);
  }
  DWORD size = static_cast<DWORD>(table.size());
  WCHAR name[] = u"TTFontSubTable";
  WCHAR sizeName[] = u"TTFontSubTableSize";
  ASSERT_EQ(SetPrinterDataW(printer->handle(), name, REG_BINARY, table.data(), size), static_cast<DWORD>(ERROR_SUCCESS));
  ASSERT_EQ(SetPrinterDataW(printer->handle(), sizeName, REG_DWORD, reinterpret_cast<LPBYTE>(&size), sizeof size),
            static_cast<DWORD>(ERROR_SUCCESS));
  FontObjectBuilder font = FontObjectBuilder::TrueTypeFile(FontFile(kDejaVuSans), FontObjectBuilder::Upright(EmAt600(24)));
  StringObjectBuilder abc = StringObjectBuilder::Text(font, u"ABC", POINTL{40, 150});
  StringObjectBuilder cyrillic = StringObjectBuilder::Text(font, u"A\u0411C", POINTL{40, 300});
  JobResult job = Job(
      [&](int, SURFOBJ* so, TextOutFn out) {
        EXPECT_TRUE(Draw(so, out, abc.get(), font.get()));
        EXPECT_TRUE(Draw(so, out, cyrillic.get(), font.get()));
        // Times-Roman (font 4) with an accented capital and the same capital plain.
        FONTOBJ* times = DeviceFont(reinterpret_cast<PDEVHEADER*>(so->dhpdev), 4, 0.2f);
        velq::plat::StringDesc e;
        e.glyphs = {0xC9};
        e.positions = {{100, 520}};
        e.flAccel = SO_FLAG_DEFAULT_PLACEMENT;
        velq::plat::StringDesc plain = e;
        plain.glyphs = {'E'};
        plain.positions = {{400, 520}};
        StringObjectBuilder accented(times, e), unaccented(times, plain);
        EXPECT_TRUE(Draw(so, out, accented.get(), times));
        EXPECT_TRUE(Draw(so, out, unaccented.get(), times));
      },
      1, [](_CDEVMODE* dm) { SetField(dm, "fDSC", 1); });
  const std::string& ps = job.stream;
  EXPECT_NE(ps.find("%%IncludeFont: Helvetica"), std::string::npos);
  EXPECT_NE(ps.find("(ABC)["), std::string::npos);
  EXPECT_EQ(Count(ps, "LATENC /_Times-Roman /Times-Roman reencode"), 1u);
  EXPECT_NE(ps.find("%%BeginFont: DejaVu_Sans"), std::string::npos) << "the Cyrillic text is downloaded";
  const size_t trailer = ps.rfind("%%Trailer");
  ASSERT_NE(trailer, std::string::npos);
  const std::string tail = ps.substr(trailer);
  EXPECT_NE(tail.find("%%DocumentNeededFonts:\n%%+ Helvetica\n%%+ Times-Roman\n"), std::string::npos) << tail;
  EXPECT_NE(tail.find("%%DocumentSuppliedFonts:\n%%+ DejaVu_Sans"), std::string::npos) << tail;

  velq::test::GsRun text = velq::test::ExtractText(ps, GsArgs());
  EXPECT_NE(text.out.find("ABC"), std::string::npos) << text.Transcript();
  std::vector<Raster> pages = Render(ps);
  ASSERT_EQ(pages.size(), 1u);
  // The accent above the capital: ink over the cap height of the accented E only.
  const Raster& r = pages[0];
  const long accent = r.CountDark(100, 520 - 190, 200, 520 - 140);
  const long none = r.CountDark(400, 520 - 190, 500, 520 - 140);
  EXPECT_GT(accent, 100);
  EXPECT_EQ(none, 0);
  EXPECT_GT(r.CountDark(40, 100, 300, 150), 1000) << "ABC in Helvetica";
}

// Page 2 reuses the fonts of page 1; pages made independent carry their own and each page cut
// out by its DSC comments renders alone.
TEST_F(TextJobTest, PagesReuseOrCarryTheirFonts) {
  FontObjectBuilder font = FontObjectBuilder::TrueTypeFile(FontFile(kDejaVuSans), FontObjectBuilder::Upright(EmAt600(10)));
  StringObjectBuilder text = StringObjectBuilder::Text(font, u"Page text", POINTL{40, 300});
  auto page = [&](int, SURFOBJ* so, TextOutFn out) { EXPECT_TRUE(Draw(so, out, text.get(), font.get())); };
  JobResult shared = Job(page, 2);
  EXPECT_EQ(Count(shared.stream, "/FontType 3 def"), 1u);
  EXPECT_EQ(Count(shared.stream, "\nflushfonts\n"), 0u);
  EXPECT_EQ(Render(shared.stream).size(), 2u);

  JobResult apart = Job(page, 2, [](_CDEVMODE* dm) { SetField(dm, "fPerPage", 1); });
  EXPECT_EQ(Count(apart.stream, "/FontType 3 def"), 2u);
  EXPECT_EQ(Count(apart.stream, "\nflushfonts\n"), 2u) << "at each page end";
  const std::string& ps = apart.stream;
  const size_t first = ps.find("%%Page:");
  ASSERT_NE(first, std::string::npos);
  const size_t second = ps.find("%%Page:", first + 1);
  ASSERT_NE(second, std::string::npos);
  const size_t trailer = ps.find("%%Trailer", second);
  ASSERT_NE(trailer, std::string::npos);
  const std::string head = ps.substr(0, first), tail = ps.substr(trailer);
  std::vector<Raster> whole = Render(ps);
  ASSERT_EQ(whole.size(), 2u);
  const std::string cut[2] = {head + ps.substr(first, second - first) + tail, head + ps.substr(second, trailer - second) + tail};
  for (int i = 0; i < 2; ++i) {
    std::vector<Raster> alone = Render(cut[i]);
    ASSERT_EQ(alone.size(), 1u) << i;
    EXPECT_TRUE(alone[0] == whole[i]) << "page " << i + 1 << " alone";
  }
}

// With 1 MB of printer memory, DejaVu Sans and DejaVu Sans Mono take turns: each flushes the other
// before it is sent again, and every page renders.
TEST_F(TextJobTest, TheBudgetFlushesBetweenFonts) {
  FontObjectBuilder sans = FontObjectBuilder::TrueTypeFile(FontFile(kDejaVuSans), FontObjectBuilder::Upright(EmAt600(10)));
  FontObjectBuilder mono = FontObjectBuilder::TrueTypeFile(FontFile(kDejaVuMono), FontObjectBuilder::Upright(EmAt600(10)));
  StringObjectBuilder a = StringObjectBuilder::Text(sans, u"Sans", POINTL{40, 200});
  StringObjectBuilder b = StringObjectBuilder::Text(mono, u"Mono", POINTL{40, 300});
  StringObjectBuilder c = StringObjectBuilder::Text(sans, u"Again", POINTL{40, 400});
  JobResult job = Job(
      [&](int page, SURFOBJ* so, TextOutFn out) {
        EXPECT_TRUE(Draw(so, out, a.get(), sans.get()));
        EXPECT_TRUE(Draw(so, out, b.get(), mono.get()));
        if (page == 1) {
          EXPECT_TRUE(Draw(so, out, c.get(), sans.get()));
        }
      },
      2);
  // The memory is a printer-sticky option: the job above had the default 16 MB.
  EXPECT_EQ(Count(job.stream, "\nflushfonts\n"), 0u);
  JobSpec tight;
  tight.modelData = velq::test::SmallPaperModel();
  tight.pages = 2;
  tight.settings = [](_CDEVMODE* dm) { velq::test::SetSmallPaper(dm); };
  tight.printerOptions = [](_CDEVMODE* dm) { SetField(dm, "iPrinterMemory", 1); };
  tight.draw = [&](int page, PDEVHEADER* header) {
    SURFOBJ so{};
    so.dhpdev = reinterpret_cast<DHPDEV>(header);
    EXPECT_TRUE(Draw(&so, TextOut(), a.get(), sans.get()));
    EXPECT_TRUE(Draw(&so, TextOut(), b.get(), mono.get()));
    if (page == 1) {
      EXPECT_TRUE(Draw(&so, TextOut(), c.get(), sans.get()));
    }
  };
  JobResult small = Run(tight);
  const std::string& ps = small.stream;
  // Page 1: Sans, flush, Mono; page 2: flush, Sans, flush, Mono, flush, Sans.
  const size_t firstSans = ps.find("%%BeginFont: DejaVu_Sans0");
  const size_t firstFlush = ps.find("\nflushfonts\n");
  const size_t firstMono = ps.find("%%BeginFont: DejaVu_Sans_Mono");
  ASSERT_NE(firstMono, std::string::npos);
  EXPECT_LT(firstSans, firstFlush);
  EXPECT_LT(firstFlush, firstMono);
  EXPECT_EQ(Count(ps, "\nflushfonts\n"), 4u);
  std::vector<Raster> pages = Render(ps);
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_GT(pages[1].CountDark(40, 340, 400, 420), 200) << "the third string on page 2";
}

// A face whose name holds PostScript delimiters and procedure text: the name is made safe, the
// text prints, Ghostscript runs nothing of it and the DSC structure holds.
TEST_F(TextJobTest, AHostileFaceNamePrintsAsPlainText) {
  const std::u16string family = u"Evil) /x {(pwn) print} def [<%%EOF\n>] (";
  const std::string bytes = velq::test::TrueTypeFont::Parse(FileBytes(FontFile(kDejaVuSans))).Subset(u"Safe", family).Write();
  FontObjectBuilder font = FaceOf(bytes, FontObjectBuilder::Upright(EmAt600(10)));
  StringObjectBuilder text = LaidOut(font, u"Safe", POINTL{40, 300}, true);
  JobResult job = Job([&](int, SURFOBJ* so, TextOutFn out) { EXPECT_TRUE(Draw(so, out, text.get(), font.get())); },
                      1, [](_CDEVMODE* dm) { SetField(dm, "fDSC", 1); });
  EXPECT_EQ(job.stream.find("{(pwn)"), std::string::npos);
  EXPECT_EQ(job.stream.find("%%EOF\n>"), std::string::npos);
  std::vector<Raster> pages = Render(job.stream);
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_GE(InkMatch(InkOf(pages[0]), ReferenceInk(text.get(), pages[0].width, pages[0].height)), 0.9);
  const velq::test::JobParts parts = velq::test::SplitJob(job.stream);
  velq::test::DscReport report = velq::test::CheckDsc(parts.postscript);
  EXPECT_TRUE(report.ok()) << report.Describe();
  EXPECT_NE(job.stream.find("%%BeginFont: Evil*__x_"), std::string::npos);
}

}  // namespace
}  // namespace velq::pscore::test

namespace velq::pscore::test {
namespace {

// Ink within r pixels of some ink of k (r = 0: k itself).
bool Near(const Ink& k, int x, int y, int r) {
  for (int dy = -r; dy <= r; ++dy)
    for (int dx = -r; dx <= r; ++dx)
      if (k.At(x + dx, y + dy)) return true;
  return false;
}
// A pixel of k whose whole neighbourhood of radius r is ink of k: the inside of a stem.
bool Inside(const Ink& k, int x, int y, int r) {
  for (int dy = -r; dy <= r; ++dy)
    for (int dx = -r; dx <= r; ++dx)
      if (!k.At(x + dx, y + dy)) return false;
  return true;
}

// Escape 15005 outlines text: with explicit positions each glyph is shown on its own and stroked
// along its outline, so the ink follows the edges of FreeType's glyphs and leaves their stems
// hollow, under every colour model; pattern text is stroked the same way through the pattern.
TEST_F(TextJobTest, OutlinedTextIsStrokedGlyphByGlyphUnderEveryColourModel) {
  using EscapeFn = ULONG (*)(SURFOBJ*, ULONG, ULONG, PVOID, ULONG, PVOID);
  const auto escape = reinterpret_cast<EscapeFn>(Modules().table->apfnSlots[CORE_SLOT_ESCAPE]);
  ASSERT_NE(escape, nullptr);
  FontObjectBuilder font = FontObjectBuilder::TrueTypeFile(FontFile(kDejaVuSans), FontObjectBuilder::Upright(EmAt600(40)));
  StringObjectBuilder text = LaidOut(font, u"HIO", POINTL{20, 420});
  constexpr DWORD kWidth = 2;  // 1/300 inch: 4 device units at 600 dpi
  for (INT model = 0; model <= 3; ++model) {
    for (DWORD kind : {13u, 0u}) {
      SCOPED_TRACE(testing::Message() << "colour model " << model << " kind " << kind);
      JobResult job = Job(
          [&](int, SURFOBJ* so, TextOutFn out) {
            DWORD on[3] = {1, kWidth, kind};
            EXPECT_EQ(escape(so, 15005, sizeof on, on, 0, nullptr), 1u);
            EXPECT_TRUE(Draw(so, out, text.get(), font.get()));
            DWORD off[3] = {0, 0, 0};
            EXPECT_EQ(escape(so, 15005, sizeof off, off, 0, nullptr), 1u);
          },
          1, [model](_CDEVMODE* dm) {
            SetField(dm, "iColourModel", model);
            dm->dm.dmColor = DMCOLOR_COLOR;
          });
      EXPECT_EQ(Count(job.stream, " M 4 TO\n"), 3u) << "one stroked show a glyph";
      EXPECT_EQ(Count(job.stream, " Tx\n"), 0u);
      if (kind != 13) {
        EXPECT_NE(job.stream.find("/mypattern"), std::string::npos);
      }
      std::vector<Raster> pages = Render(job.stream);
      ASSERT_EQ(pages.size(), 1u);
      const Ink ink = InkOf(pages[0]);
      const Ink glyphs = ReferenceInk(text.get(), ink.width, ink.height);
      long outline = 0, astray = 0, stems = 0, inStems = 0;
      for (int y = 0; y < ink.height; ++y)
        for (int x = 0; x < ink.width; ++x) {
          const bool mark = x >= 600 - 2 || y >= 600 - 2;  // the fixture's page mark
          if (ink.At(x, y) && !mark) {
            ++outline;
            if (!Near(glyphs, x, y, 4)) ++astray;
          }
          if (Inside(glyphs, x, y, 6)) {
            ++stems;
            if (ink.At(x, y)) ++inStems;
          }
        }
      ASSERT_GT(stems, 1000) << "the glyphs have stems wider than the stroke";
      // Pattern text paints only the pattern's share of the stroke.
      EXPECT_GT(outline, kind == 13 ? 5000 : 1000);
      EXPECT_LT(astray, outline / 50) << "ink away from the glyphs' edges";
      EXPECT_LT(inStems, stems / 50) << "the stems are filled, not outlined";
    }
  }
}

}  // namespace
}  // namespace velq::pscore::test
