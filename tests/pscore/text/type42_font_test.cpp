// Type 42 fonts of TrueType files, through the real core module: the ink under Ghostscript against
// FreeType's bitmaps and against the same text as Type 1, the sfnts read back from the stream,
// glyphs added with AddChar and RedefineFont on the same and a later page, composite base fonts
// sharing base font 0's sfnts, collections, and hostile files that print as Type 1 or
// without the glyph that cannot be sent.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/base/errors.h"
#include "tests/pscore/text/text_fixture.h"
#include "tests/support/crafted_fonts.h"
#include "tests/support/truetype_writer.h"

namespace velq::pscore::test {
namespace {

using velq::test::CompositeGlyph;
using velq::test::FontObjectBuilder;
using velq::test::GetU16;
using velq::test::GetU32;
using velq::test::PutU16;
using velq::test::PutU32;
using velq::test::Raster;
using velq::test::SfntTag;
using velq::test::StringObjectBuilder;
using velq::test::TrueTypeFont;

size_t Count(const std::string& s, const std::string& what) {
  size_t n = 0;
  for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + 1)) ++n;
  return n;
}

std::string FileBytes(const std::string& path) {
  velq::plat::FontFileBytes file = velq::plat::ReadFontFile(path);
  return file != nullptr ? std::string(file->begin(), file->end()) : std::string();
}

// A face over bytes that the test may still change after the face is open (the FONTOBJ's file is
// these very bytes).
struct OpenFace {
  std::shared_ptr<std::vector<BYTE>> bytes;
  FontObjectBuilder font;
};
OpenFace FaceOf(const std::string& data, const velq::plat::FontRealisation& how, ULONG index = 0) {
  auto bytes = std::make_shared<std::vector<BYTE>>(data.begin(), data.end());
  velq::plat::TrueTypeFaceRef face = velq::plat::OpenTrueTypeFace(bytes, index);
  EXPECT_TRUE(face != nullptr) << GetLastError();
  return OpenFace{bytes, FontObjectBuilder::TrueType(face, how)};
}

void Type42(_CDEVMODE* dm) {
  SetField(dm, "iDownloadFontFmt", 2);
  SetField(dm, "DSDownloadFontFmt", 2);
}

std::string Subset(const std::u16string& chars, const std::u16string& family) {
  return TrueTypeFont::Parse(FileBytes(FontFile(kDejaVuSans))).Subset(chars, family).Write();
}

Ink Union(const std::vector<STROBJ*>& strings, int width, int height) {
  Ink all{width, height, std::vector<unsigned char>(static_cast<size_t>(width) * height)};
  for (STROBJ* s : strings) {
    const Ink one = ReferenceInk(s, width, height);
    for (size_t i = 0; i < one.on.size(); ++i) all.on[i] |= one.on[i];
  }
  return all;
}

// The hex strings of the stream's first sfnts: the directory and, for the glyf strings, the
// lengths the "{string} forall" makes.
struct Sfnts {
  std::string directory;
  std::vector<unsigned long> glyfStrings;
};
Sfnts SfntsOf(const std::string& ps) {
  Sfnts s;
  const size_t at = ps.find("/sfnts [\n<");
  if (at == std::string::npos) return s;
  const size_t end = ps.find('>', at);
  int high = -1;
  for (size_t i = at + 10; i < end; ++i) {
    const char c = ps[i];
    const int v = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
    if (v < 0) continue;
    if (high < 0) {
      high = v;
    } else {
      s.directory.push_back(static_cast<char>(high * 16 + v));
      high = -1;
    }
  }
  const size_t list = ps.find("\n[\n", end), close = ps.find("] {string} forall", end);
  if (list == std::string::npos || close == std::string::npos) return s;
  for (size_t i = list + 3; i < close;) {
    const size_t nl = ps.find('\n', i);
    s.glyfStrings.push_back(std::stoul(ps.substr(i, nl - i)));
    i = nl + 1;
  }
  return s;
}

class Type42Test : public TextJobTest {
 public:
  // Every page's ink against FreeType's bitmaps of the strings drawn on it.
  std::vector<Ink> ExpectPagesMatch(const std::string& stream, const std::vector<std::vector<STROBJ*>>& pages,
                                    double least = 0.95) {
    std::vector<Raster> rendered = Render(stream);
    EXPECT_EQ(rendered.size(), pages.size());
    std::vector<Ink> inks;
    for (size_t p = 0; p < rendered.size() && p < pages.size(); ++p) {
      const Ink expected = Union(pages[p], rendered[p].width, rendered[p].height);
      EXPECT_GT(expected.Count(), 50);
      inks.push_back(InkOf(rendered[p]));
      EXPECT_GE(InkMatch(inks.back(), expected), least) << "page " << p + 1;
    }
    return inks;
  }
};

// DejaVu Sans at 24 points as Type 42: a subset of fewer than 256 glyphs (one font) and the whole
// face (a composite font); the second string adds its glyphs with AddChar and RedefineFont, a
// second page its own to the font the first page defined. The ink matches FreeType and the same text as
// Type 1, and the directory in the stream is the face's.
TEST_F(Type42Test, Type42FontsMatchFreeTypeAndType1) {
  const std::string subset = Subset(u"Hamburgefonstivxyz", u"Velq Subset");
  for (bool whole : {false, true}) {
    SCOPED_TRACE(whole ? "whole" : "subset");
    OpenFace face = whole ? FaceOf(FileBytes(FontFile(kDejaVuSans)), FontObjectBuilder::Upright(EmAt600(24)))
                          : FaceOf(subset, FontObjectBuilder::Upright(EmAt600(24)));
    StringObjectBuilder text = LaidOut(face.font, u"Hamburg", POINTL{20, 200}, true);
    StringObjectBuilder more = LaidOut(face.font, u"fonts", POINTL{20, 400});
    StringObjectBuilder later = LaidOut(face.font, u"vixen", POINTL{20, 300});
    auto draw = [&](int page, SURFOBJ* so, TextOutFn out) {
      if (page == 0) {
        EXPECT_TRUE(Draw(so, out, text.get(), face.font.get()));
        EXPECT_TRUE(Draw(so, out, more.get(), face.font.get()));
      } else {
        EXPECT_TRUE(Draw(so, out, later.get(), face.font.get()));
      }
    };
    JobResult t42 = Job(draw, 2, Type42);
    EXPECT_EQ(Count(t42.stream, "%!FontType1-1.0:"), 0u);
    EXPECT_EQ(Count(t42.stream, "/FontType 42 def\n"), 1u);
    EXPECT_EQ(Count(t42.stream, "/FontType 0"), whole ? 1u : 0u);
    EXPECT_EQ(Count(t42.stream, "%%BeginResource: file PSNT_Type42 2.0 0\n"), 1u);
    EXPECT_EQ(Count(t42.stream, "Check42\n"), 1u);
    // Glyph 0 and the glyphs of "Hamburg fonts vixen": H a m b u r g f o n t s v i x e = 16.
    EXPECT_EQ(Count(t42.stream, " AddGlyf\n"), 17u);
    EXPECT_EQ(Count(t42.stream, " AddChar\n"), 16u);
    // The second string and the second page add to the font already defined (a composite font's
    // first base font also gets its first glyphs that way).
    EXPECT_EQ(Count(t42.stream, " RedefineFont\n"), whole ? 3u : 2u);
    const std::vector<Ink> inks42 = ExpectPagesMatch(t42.stream, {{text.get(), more.get()}, {later.get()}});

    // The same text as Type 1 prints nearly the same pixels.
    JobResult t1 = Job(draw, 2);
    ASSERT_EQ(Count(t1.stream, "%!FontType1-1.0:"), 1u);
    const std::vector<Ink> inks1 = ExpectPagesMatch(t1.stream, {{text.get(), more.get()}, {later.get()}});
    for (size_t p = 0; p < inks1.size() && p < inks42.size(); ++p) EXPECT_GE(InkMatch(inks42[p], inks1[p]), 0.98) << p;

    // The directory read back: the nine tables of the face, and glyf in strings of whole glyphs.
    const Sfnts sfnts = SfntsOf(t42.stream);
    const std::string file(face.bytes->begin(), face.bytes->end());
    ASSERT_GE(sfnts.directory.size(), 12u);
    const uint16_t tables = GetU16(sfnts.directory, 4);
    EXPECT_EQ(tables, whole ? 9 : velq::test::FindTable(file, SfntTag("fpgm")).found ? 9 : 7);
    ASSERT_EQ(sfnts.directory.size(), 12u + 16u * tables);
    if (tables == 9) {
      EXPECT_EQ(GetU16(sfnts.directory, 6), 128);
      EXPECT_EQ(GetU16(sfnts.directory, 8), 3);
      EXPECT_EQ(GetU16(sfnts.directory, 10), 16);
    }
    const velq::test::TableSpan glyf = velq::test::FindTable(file, SfntTag("glyf"));
    unsigned long total = 0;
    for (unsigned long n : sfnts.glyfStrings) {
      EXPECT_EQ(n % 2, 1u) << "a pad byte after whole glyphs";
      EXPECT_LE(n, 16385u);
      total += n - 1;
    }
    EXPECT_EQ(total, (glyf.length + 3) & ~size_t{3});
    EXPECT_EQ(sfnts.glyfStrings.size() > 1, whole);
  }
}

// The whole face at 9 points in ASCII85 text: 250 glyphs of Latin Extended off the page fill base
// font 0, so that the text on the page lies in base font 1, which shares base font 0's sfnts.
TEST_F(Type42Test, BaseFontsShareTheFirstOnesSfnts) {
  OpenFace face = FaceOf(FileBytes(FontFile(kDejaVuSans)), FontObjectBuilder::Upright(EmAt600(9)));
  std::u16string fill;
  for (char16_t c = 0x100; c < 0x100 + 250; ++c) fill.push_back(c);
  StringObjectBuilder away = LaidOut(face.font, fill, POINTL{20, -2000}, true);
  StringObjectBuilder text = LaidOut(face.font, u"Quick fox", POINTL{20, 300}, true);
  JobResult job = Job(
      [&](int, SURFOBJ* so, TextOutFn out) {
        EXPECT_TRUE(Draw(so, out, away.get(), face.font.get()));
        EXPECT_TRUE(Draw(so, out, text.get(), face.font.get()));
      },
      1, [](_CDEVMODE* dm) {
        Type42(dm);
        SetField(dm, "iAscii85Text", 1);
      });
  EXPECT_EQ(Count(job.stream, "/FontType 42 def\n"), 2u);
  EXPECT_EQ(Count(job.stream, "/sfnts [\n<~"), 1u);
  const size_t shared = job.stream.find("_000 /sfnts get def");
  ASSERT_NE(shared, std::string::npos);
  // All glyph data go into base font 0's strings.
  EXPECT_EQ(Count(job.stream, " AddGlyf\n"), Count(job.stream, "_000 AddGlyf\n"));
  EXPECT_GT(Count(job.stream, "_001 AddChar\n"), 0u);
  EXPECT_GE(Count(job.stream, "FDepVector 1 /"), 1u);
  ExpectPagesMatch(job.stream, {{text.get()}});
}

// DroidSansFallback (an em of 256, a glyf just under 4 MB) over three base fonts: 500 ideographs
// off the page fill base fonts 0 and 1, the text on the page opens base font 2.
TEST_F(Type42Test, TheDroidFaceOverThreeBaseFonts) {
  OpenFace face = FaceOf(FileBytes(FontFile(kDroid)), FontObjectBuilder::Upright(EmAt600(24)));
  std::u16string fill;
  for (char16_t c = 0x4E00; c < 0x4E00 + 500; ++c) fill.push_back(c);
  StringObjectBuilder away = LaidOut(face.font, fill, POINTL{20, -2000}, true);
  StringObjectBuilder text = LaidOut(face.font, u"A\u9F8DB\u9F9C", POINTL{40, 400});
  JobResult job = Job(
      [&](int, SURFOBJ* so, TextOutFn out) {
        EXPECT_TRUE(Draw(so, out, away.get(), face.font.get()));
        EXPECT_TRUE(Draw(so, out, text.get(), face.font.get()));
      },
      1, Type42);
  EXPECT_EQ(Count(job.stream, "/FontType 42 def\n"), 3u);
  EXPECT_EQ(Count(job.stream, "/sfnts [\n"), 1u);
  EXPECT_EQ(Count(job.stream, "_000 /sfnts get def"), 2u);
  EXPECT_NE(job.stream.find(" 256 div] def\n"), std::string::npos);
  EXPECT_GT(Count(job.stream, "_002 AddChar\n"), 0u);
  ExpectPagesMatch(job.stream, {{text.get()}});
}

// A collection of two faces whose glyphs lie in different orders: the face realised is the one
// sent; a collection whose faces lack the Microsoft name records goes out as Type 1.
TEST_F(Type42Test, ACollectionSendsTheFaceItNames) {
  const TrueTypeFont one = TrueTypeFont::Parse(Subset(u"Hamburg", u"Velq One"));
  const TrueTypeFont two = TrueTypeFont::Parse(Subset(u"grubmaH", u"Velq Two"));
  const std::string ttc = velq::test::WriteCollection({one, two});
  for (bool named : {true, false}) {
    SCOPED_TRACE(named ? "named" : "unnamed");
    OpenFace face = FaceOf(ttc, FontObjectBuilder::Upright(EmAt600(24)), 1);
    if (!named) {
      const velq::test::TableSpan name = velq::test::FindTable(ttc, SfntTag("name"), GetU32(ttc, 16));
      ASSERT_TRUE(name.found);
      const std::string table(face.bytes->begin() + name.offset, face.bytes->begin() + name.offset + name.length);
      for (size_t i = 0; i < GetU16(table, 2); ++i) {
        const size_t at = name.offset + 6 + 12 * i;
        if ((*face.bytes)[at + 1] == 3) (*face.bytes)[at + 1] = 2;
      }
    }
    StringObjectBuilder text = LaidOut(face.font, u"Hamburg", POINTL{20, 300}, true);
    JobResult job = Job([&](int, SURFOBJ* so, TextOutFn out) { EXPECT_TRUE(Draw(so, out, text.get(), face.font.get())); },
                        1, Type42);
    EXPECT_EQ(Count(job.stream, "/FontType 42 def\n"), named ? 1u : 0u);
    EXPECT_EQ(Count(job.stream, "%!FontType1-1.0:"), named ? 0u : 1u);
    ExpectPagesMatch(job.stream, {{text.get()}});
  }
}

// Hostile files: those the parse refuses print as Type 1; composite glyphs that cannot be sent (a
// glyph naming itself, a cycle of two, a component past the font) are left out and print as the
// font's missing glyph, the rest of the font as Type 42. Glyph 1 is "H", glyph 2 "a".
TEST_F(Type42Test, HostileFilesPrintAsType1OrWithoutTheGlyph) {
  const std::string sound = Subset(u"Hamburg", u"Velq Hostile");
  auto span = [&](const char(&tag)[5]) { return velq::test::FindTable(sound, SfntTag(tag)); };
  using Patch = std::function<void(std::vector<BYTE>&)>;
  struct Case {
    std::string what;
    std::string bytes;
    Patch after;  // applied once the face is open, to what the platform itself would refuse
    bool type1;
  };
  auto u16 = [](std::vector<BYTE>& b, size_t at, uint16_t v) {
    b[at] = static_cast<BYTE>(v >> 8);
    b[at + 1] = static_cast<BYTE>(v);
  };
  auto u32 = [&](std::vector<BYTE>& b, size_t at, uint32_t v) {
    u16(b, at, static_cast<uint16_t>(v >> 16));
    u16(b, at + 2, static_cast<uint16_t>(v));
  };
  const size_t cmapSub = span("cmap").offset + GetU32(sound, span("cmap").offset + 8);
  std::string big = sound;
  {
    TrueTypeFont f = TrueTypeFont::Parse(sound);
    std::string glyf = *f.Find(SfntTag("glyf")), loca = *f.Find(SfntTag("loca"));
    glyf.insert(GetU32(loca, 8), std::string(70000, '\0'));
    for (size_t g = 2; g * 4 < loca.size(); ++g) PutU32(loca, g * 4, GetU32(loca, g * 4) + 70000);
    f.Set(SfntTag("glyf"), glyf);
    f.Set(SfntTag("loca"), loca);
    big = f.Write();
  }
  // Glyphs overwritten in place by composites (shorter than the glyphs they replace).
  auto glyphs = [&](std::map<uint16_t, std::string> replaced) -> Patch {
    return [&, replaced](std::vector<BYTE>& b) {
      for (const auto& [g, data] : replaced) {
        const size_t at = span("glyf").offset + GetU32(sound, span("loca").offset + 4 * g);
        ASSERT_LE(data.size(), GetU32(sound, span("loca").offset + 4 * g + 4) - GetU32(sound, span("loca").offset + 4 * g));
        std::copy(data.begin(), data.end(), b.begin() + static_cast<std::ptrdiff_t>(at));
      }
    };
  };
  const std::vector<Case> cases = {
      {"an offset past the end", sound, [&](std::vector<BYTE>& b) { u32(b, span("glyf").record + 8, uint32_t(b.size())); }, true},
      {"loca past glyf", sound,
       [&](std::vector<BYTE>& b) { u32(b, span("loca").offset + span("loca").length - 4, uint32_t(span("glyf").length + 8)); }, true},
      {"an idRangeOffset past the table", sound,
       [&](std::vector<BYTE>& b) { u16(b, cmapSub + 16 + 3 * GetU16(sound, cmapSub + 6), 0xFFFE); }, true},
      {"unitsPerEm 0", sound, [&](std::vector<BYTE>& b) { u16(b, span("head").offset + 18, 0); }, true},
      {"CFF outlines (OTTO)", sound, [&](std::vector<BYTE>& b) { u32(b, 0, SfntTag("OTTO")); }, true},
      {"a 70 KB glyph", big, nullptr, true},
      {"a composite that names itself", sound, glyphs({{1, CompositeGlyph({1})}, {2, CompositeGlyph({3, 2})}}), false},
      {"a two-glyph cycle", sound, glyphs({{1, CompositeGlyph({2})}, {2, CompositeGlyph({3, 1})}}), false},
      {"a component past the font", sound, glyphs({{1, CompositeGlyph({3, 999})}, {2, CompositeGlyph({999})}}), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    OpenFace face = FaceOf(c.bytes, FontObjectBuilder::Upright(EmAt600(24)));
    // Placed glyph by glyph, so that the missing glyph's own advance does not move the next.
    StringObjectBuilder bad = LaidOut(face.font, u"Ha", POINTL{20, 200}, false);
    StringObjectBuilder good = LaidOut(face.font, u"mburg", POINTL{20, 400}, true);
    if (c.after) c.after(*face.bytes);
    JobResult job = Job(
        [&](int, SURFOBJ* so, TextOutFn out) {
          Draw(so, out, bad.get(), face.font.get());
          EXPECT_TRUE(Draw(so, out, good.get(), face.font.get()));
        },
        1, Type42);
    EXPECT_EQ(Count(job.stream, "/FontType 42 def\n"), c.type1 ? 0u : 1u);
    EXPECT_EQ(Count(job.stream, "%!FontType1-1.0:"), c.type1 ? 1u : 0u);
    std::vector<Raster> pages = Render(job.stream);
    ASSERT_EQ(pages.size(), 1u);
    if (!c.type1) {
      // H and a are left out: no entry for them, so that the font's missing glyph (its glyph 0)
      // prints in their places beside the good string.
      EXPECT_EQ(job.stream.find("/G01 1 1 "), std::string::npos);
      EXPECT_EQ(job.stream.find("/G02 2 2 "), std::string::npos);
      velq::plat::StringDesc missing;
      missing.text = u"Ha";
      for (const GLYPHPOS& gp : velq::test::EnumerateString(bad.get())) {
        missing.glyphs.push_back(0);
        missing.positions.push_back(gp.ptl);
      }
      StringObjectBuilder notdef(face.font.get(), missing);
      EXPECT_GE(InkMatch(InkOf(pages[0]), Union({good.get(), notdef.get()}, pages[0].width, pages[0].height)), 0.95);
    }
  }
}

// A composite glyph is followed 16 components deep: glyph 1 over a chain of composites ending in
// a simple glyph 16 levels down is sent, one that ends 17 levels down is not.
TEST_F(Type42Test, ComponentChainsEndSixteenDeep) {
  const std::string sound = Subset(u"ABCDEFGHIJKLMNOPQRST", u"Velq Chain");
  const velq::test::TableSpan glyf = velq::test::FindTable(sound, SfntTag("glyf"));
  const velq::test::TableSpan loca = velq::test::FindTable(sound, SfntTag("loca"));
  for (uint16_t depth : {16, 17}) {
    SCOPED_TRACE(depth);
    OpenFace face = FaceOf(sound, FontObjectBuilder::Upright(EmAt600(24)));
    StringObjectBuilder text = LaidOut(face.font, u"A", POINTL{20, 200}, false);
    StringObjectBuilder other = LaidOut(face.font, u"ST", POINTL{20, 400}, true);
    // Glyph k (1 to depth) is a composite of glyph k + 1; glyph depth + 1 stays simple.
    for (uint16_t k = 1; k <= depth; ++k) {
      const std::string data = CompositeGlyph({static_cast<uint16_t>(k + 1)});
      const size_t at = glyf.offset + GetU32(sound, loca.offset + 4 * k);
      ASSERT_LE(data.size(), GetU32(sound, loca.offset + 4 * k + 4) - GetU32(sound, loca.offset + 4 * k));
      std::copy(data.begin(), data.end(), face.bytes->begin() + static_cast<std::ptrdiff_t>(at));
    }
    JobResult job = Job(
        [&](int, SURFOBJ* so, TextOutFn out) {
          Draw(so, out, text.get(), face.font.get());
          EXPECT_TRUE(Draw(so, out, other.get(), face.font.get()));
        },
        1, Type42);
    EXPECT_EQ(job.stream.find("/G01 1 1 ") != std::string::npos, depth == 16);
    EXPECT_EQ(Count(job.stream, " AddGlyf\n"), depth == 16 ? 1u + 17u + 2u : 1u + 2u);
    EXPECT_EQ(Render(job.stream).size(), 1u);
  }
}

}  // namespace
}  // namespace velq::pscore::test
