// The crafted-font suite over every road by which a TrueType font reaches the printer: text, a
// glyph-map download (DOWNLOADFACE) and a soft-font descriptor (mode 515), in jobs that ask for
// Type 42. A fault of the file's structure sends the font as Type 1 on the first two roads and
// fails the descriptor with ERROR_INVALID_DATA, keeping none; composite glyphs that cannot be
// followed are left out (their codes print the font's missing glyph) while the rest of the font
// goes as Type 42. Every page renders under Ghostscript as FreeType draws the same glyphs.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/errors.h"
#include "tests/pscore/text/download_fixture.h"
#include "tests/support/crafted_fonts.h"
#include "tests/support/truetype_writer.h"

namespace velq::pscore::test {
namespace {

using velq::test::CraftedFace;
using velq::test::FontObjectBuilder;
using velq::test::StringObjectBuilder;

enum class Road { kText, kGlyphMap, kDescriptor };
const char* RoadName(Road road) {
  return road == Road::kText ? "as text" : road == Road::kGlyphMap ? "as a glyph-map download" : "as a descriptor";
}

Ink Union(const std::vector<STROBJ*>& strings, int width, int height) {
  Ink all{width, height, std::vector<unsigned char>(static_cast<size_t>(width) * height)};
  for (STROBJ* s : strings) {
    const Ink one = ReferenceInk(s, width, height);
    for (size_t i = 0; i < one.on.size(); ++i) all.on[i] |= one.on[i];
  }
  return all;
}

// The font's missing glyph at each position of a string.
StringObjectBuilder MissingGlyphs(const FontObjectBuilder& font, STROBJ* pstro, const std::u16string& text) {
  velq::plat::StringDesc missing;
  missing.text = text;
  for (const GLYPHPOS& gp : velq::test::EnumerateString(pstro)) {
    missing.glyphs.push_back(0);
    missing.positions.push_back(gp.ptl);
  }
  return StringObjectBuilder(font.get(), missing);
}

class CraftedFontTest : public FontDownloadTest {};

TEST_F(CraftedFontTest, EveryFaultOnEveryRoadPrintsOrFailsCleanly) {
  const std::string sound =
      velq::test::TrueTypeFont::Parse(FileBytes(FontFile(kDejaVuSans))).Subset(u"Hamburg", u"Velq Crafted").Write();
  const std::vector<CraftedFace> faults = velq::test::DownloadRoadFaults(sound);
  ASSERT_EQ(faults.size(), 10u);
  for (const CraftedFace& c : faults) {
    for (Road road : {Road::kText, Road::kGlyphMap, Road::kDescriptor}) {
      SCOPED_TRACE(c.what + " " + RoadName(road));
      auto bytes = std::make_shared<std::vector<BYTE>>(c.opened.begin(), c.opened.end());
      velq::plat::TrueTypeFaceRef face = velq::plat::OpenTrueTypeFace(bytes, c.face);
      ASSERT_TRUE(face != nullptr);
      FontObjectBuilder font = FontObjectBuilder::TrueType(face, FontObjectBuilder::Upright(EmAt600(24)));
      // H and a (glyphs 1 and 2) placed glyph by glyph, so that a missing glyph's own advance
      // does not move the next; the rest by the font's advances.
      StringObjectBuilder bad = LaidOut(font, u"Ha", POINTL{20, 200}, false);
      StringObjectBuilder good = LaidOut(font, u"mburg", POINTL{20, 400}, true);
      StringObjectBuilder missing = MissingGlyphs(font, bad.get(), u"Ha");
      const std::vector<BYTE> map = GlyphMap(font, u"Hamburg");
      ASSERT_EQ(c.patched.size(), bytes->size());
      std::copy(c.patched.begin(), c.patched.end(), bytes->begin());

      ULONG answer = 0;
      DWORD error = 0, size = 0;
      std::vector<BYTE> descriptor(4096);
      JobResult job = Job(
          [&](int, SURFOBJ* so, TextOutFn out) {
            SetLastError(0);
            if (road == Road::kText) {
              Draw(so, out, bad.get(), font.get());
              answer = Draw(so, out, good.get(), font.get());
            } else if (road == Road::kGlyphMap) {
              answer = DownloadFace(so, font.get(), static_cast<ULONG>(map.size()), const_cast<BYTE*>(map.data()));
            } else {
              DWORD dest = 1;
              answer = FontManagement()(so, font.get(), 515, 4, &dest, 4, &size);
              error = GetLastError();
              descriptor.resize(FontManagement()(so, font.get(), 516, 0, nullptr, 4096, descriptor.data()));
            }
          },
          1,
          [](_CDEVMODE* dm) {
            SetField(dm, "fPassThrough", 1);
            Type42(dm);
          });
      ASSERT_TRUE(job.enabled);

      if (road == Road::kDescriptor && !c.parses) {
        EXPECT_EQ(answer, 0u);
        EXPECT_EQ(error, static_cast<DWORD>(ERROR_INVALID_DATA));
        EXPECT_TRUE(descriptor.empty());
        EXPECT_EQ(Count(job.stream, "%%BeginFont"), 0u);
        EXPECT_EQ(Render(job.stream).size(), 1u);
        continue;
      }
      EXPECT_EQ(answer, ULONG{TRUE});
      EXPECT_EQ(Count(job.stream, "/FontType 42 def\n"), c.parses ? 1u : 0u);
      EXPECT_EQ(Count(job.stream, "%!FontType1-1.0:"), c.parses ? 0u : 1u);
      // As Type 42 only m, b, u, r and g are entered; H and a stay out of the printer.
      if (c.parses) {
        EXPECT_EQ(Count(job.stream, " AddChar\n"), 5u);
      }
      if (road == Road::kDescriptor) {
        ASSERT_GE(descriptor.size(), 100u);
        EXPECT_EQ(descriptor.size(), size);
      }

      // Text prints on the job's page; a downloaded font is shown by name after the job, the
      // sound glyphs on one page and H and a on the next.
      STROBJ* shownBad = c.parses ? missing.get() : bad.get();
      std::string ps = job.stream;
      if (road != Road::kText) {
        const std::string name = BegunFont(job.stream);
        ps += ShowByName(name, good.get(), u"mburg", 24) + ShowByName(name, bad.get(), u"Ha", 24);
      }
      std::vector<velq::test::Raster> pages = Render(ps);
      if (road == Road::kText) {
        ASSERT_EQ(pages.size(), 1u);
        EXPECT_GE(InkMatch(InkOf(pages[0]), Union({good.get(), shownBad}, pages[0].width, pages[0].height)), 0.95);
      } else {
        ASSERT_EQ(pages.size(), 3u);
        EXPECT_GE(InkMatch(InkOf(pages[1]), ReferenceInk(good.get(), pages[1].width, pages[1].height)), 0.95);
        EXPECT_GE(InkMatch(InkOf(pages[2]), ReferenceInk(shownBad, pages[2].width, pages[2].height)), 0.95);
      }
    }
  }
}

}  // namespace
}  // namespace velq::pscore::test
