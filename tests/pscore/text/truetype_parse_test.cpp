// The TrueType parse of Type 42 fonts: the directory to send read back field by field, the cut of
// glyf into strings, the cmap formats, collections chosen by face name, and hostile files that
// must be refused without a read outside them.
#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "platform/base/errors.h"
#include "platform/engine/font_engine.h"
#include "pscore/pool/core_pool.h"
#include "pscore/text/truetype_info.h"
#include "tests/support/font_builders.h"
#include "tests/support/truetype_writer.h"

namespace velq::pscore::test {
namespace {

using velq::test::GetU16;
using velq::test::GetU32;
using velq::test::PutU16;
using velq::test::PutU32;
using velq::test::SfntTag;
using velq::test::TrueTypeFont;

std::string FileBytes(const std::string& relative) {
  velq::plat::FontFileBytes file = velq::plat::ReadFontFile(velq::test::DebianFontPath(relative));
  EXPECT_TRUE(file != nullptr) << relative;
  return file != nullptr ? std::string(file->begin(), file->end()) : std::string();
}

// A parse whose information is freed when it goes.
struct Parsed {
  TrueTypeInfo info{};
  BOOL ok = FALSE;
  DWORD error = 0;
  Parsed(const std::string& file, const std::u16string& face = u"") {
    SetLastError(0);
    ok = ParseTrueTypeBytes(reinterpret_cast<const BYTE*>(file.data()), file.size(),
                            face.empty() ? nullptr : reinterpret_cast<const WCHAR*>(face.c_str()), 0, &info);
    error = GetLastError();
  }
  ~Parsed() { ClearTrueTypeInfo(&info); }
  std::string Directory() const { return std::string(reinterpret_cast<const char*>(info.lpDirectory), info.cbDirectory); }
};

class TrueTypeParseTest : public ::testing::Test {
 protected:
  void SetUp() override { CoreHeapInit(); }
};

const char* const kNine[] = {"cvt ", "fpgm", "glyf", "head", "hhea", "hmtx", "loca", "maxp", "prep"};

// The directory against the file's own tables: the header fields, the tables of the nine present
// in their order, the lengths of the file's tables, offsets that follow each other padded to 4.
void ExpectDirectory(const Parsed& p, const std::string& file, uint16_t tables, uint16_t range, uint16_t selector,
                     uint16_t shift) {
  ASSERT_TRUE(p.ok) << p.error;
  const std::string d = p.Directory();
  ASSERT_EQ(d.size(), 12u + 16u * tables);
  EXPECT_EQ(GetU32(d, 0), 0x00010000u);
  EXPECT_EQ(GetU16(d, 4), tables);
  EXPECT_EQ(GetU16(d, 6), range);
  EXPECT_EQ(GetU16(d, 8), selector);
  EXPECT_EQ(GetU16(d, 10), shift);
  uint32_t offset = 12 + 16 * tables;
  size_t entry = 0;
  for (const char* tag : kNine) {
    const velq::test::TableSpan span = velq::test::FindTable(file, SfntTag(*reinterpret_cast<const char(*)[5]>(tag)));
    if (!span.found) continue;
    ASSERT_LT(entry, tables);
    const size_t at = 12 + 16 * entry++;
    EXPECT_EQ(d.substr(at, 4), std::string(tag, 4));
    EXPECT_EQ(GetU32(d, at + 8), offset) << tag;
    EXPECT_EQ(GetU32(d, at + 12), span.length) << tag;
    EXPECT_EQ(offset % 4, 0u);
    offset += (static_cast<uint32_t>(span.length) + 3) & ~3u;
  }
  EXPECT_EQ(entry, tables);
}

TEST_F(TrueTypeParseTest, TheDirectoryOfNineAndOfSevenTables) {
  const std::string sans = FileBytes("dejavu/DejaVuSans.ttf");
  const Parsed nine(sans);
  ExpectDirectory(nine, sans, 9, 128, 3, 16);
  // cmap and post are kept but not sent.
  EXPECT_EQ(nine.info.cTablesSent, 9);
  EXPECT_EQ(nine.info.cTables, 11);
  EXPECT_EQ(nine.info.dwTags[nine.info.iCmap], SfntTag("cmap"));
  EXPECT_EQ(nine.info.dwTags[nine.info.iPost], SfntTag("post"));
  EXPECT_EQ(nine.info.wUnitsPerEm, 2048);
  EXPECT_EQ(nine.info.iLocaFormat, 1);
  const std::string math = FileBytes("dejavu/DejaVuMathTeXGyre.ttf");
  ASSERT_FALSE(velq::test::FindTable(math, SfntTag("fpgm")).found);
  ASSERT_FALSE(velq::test::FindTable(math, SfntTag("prep")).found);
  const Parsed seven(math);
  ExpectDirectory(seven, math, 7, 64, 2, 48);
}

// The glyf strings: cut at glyph boundaries, starting at even offsets (so that each string keeps
// its pad byte), covering glyf padded to 4. A string passes 16384 bytes only where no even glyph
// boundary inside it could have ended it within the limit (one long glyph, or odd boundaries);
// every glyph lies inside one string.
void ExpectGlyfCut(const Parsed& p) {
  ASSERT_TRUE(p.ok) << p.error;
  const TrueTypeInfo& i = p.info;
  std::set<DWORD> boundaries(i.lpLoca, i.lpLoca + i.cGlyphs + 1);
  EXPECT_EQ(i.lpGlyfStarts[0], 0u);
  EXPECT_EQ(i.lpGlyfStarts[i.cGlyfStrings], (i.cbTables[i.iGlyf] + 3) & ~3u);
  for (DWORD k = 0; k < i.cGlyfStrings; ++k) {
    const DWORD start = i.lpGlyfStarts[k], end = i.lpGlyfStarts[k + 1];
    EXPECT_EQ(boundaries.count(start), 1u) << k;
    EXPECT_EQ(start % 2, 0u);
    EXPECT_LE(end - start, 65534u);
    for (auto b = boundaries.upper_bound(start); b != boundaries.end() && *b < end; ++b) {
      auto next = std::next(b);
      if (*b % 2 == 0 && next != boundaries.end() && *next <= end) {
        EXPECT_LE(*next - start, 16384u) << "string " << k << " could have ended at " << *b;
      }
    }
  }
  for (DWORD g = 0; g < i.cGlyphs; ++g) {
    DWORD string = 0, offset = 0;
    ASSERT_TRUE(GlyfStringOf(&i, g, &string, &offset));
    ASSERT_LT(string, i.cGlyfStrings);
    EXPECT_EQ(i.lpGlyfStarts[string] + offset, i.lpLoca[g]);
    EXPECT_LE(i.lpLoca[g + 1], i.lpGlyfStarts[string + 1]) << g;
  }
}

TEST_F(TrueTypeParseTest, GlyfIsCutAtGlyphBoundaries) {
  for (const char* file : {"dejavu/DejaVuSans.ttf", "dejavu/DejaVuSans-ExtraLight.ttf", "droid/DroidSansFallbackFull.ttf"}) {
    SCOPED_TRACE(file);
    const std::string bytes = FileBytes(file);
    const Parsed p(bytes);
    ExpectGlyfCut(p);
    EXPECT_GT(p.info.cGlyfStrings, 1u);
  }
  // Short offsets in the light face, an em of 256 and a glyf just under the limit in the Droid face.
  EXPECT_EQ(Parsed(FileBytes("dejavu/DejaVuSans-ExtraLight.ttf")).info.iLocaFormat, 0);
  const std::string droid = FileBytes("droid/DroidSansFallbackFull.ttf");
  const Parsed p(droid);
  EXPECT_EQ(p.info.wUnitsPerEm, 256);
  EXPECT_GT(p.info.cbTables[p.info.iGlyf], 3u * 1024 * 1024);
  EXPECT_LE(p.info.cbTables[p.info.iGlyf], kMaxTrueTypeTable);

  // A glyph longer than a string's worth of glyphs gets a string of its own.
  TrueTypeFont font = TrueTypeFont::Parse(FileBytes("dejavu/DejaVuSans.ttf")).Subset(u"Hamburg", u"Velq Cut");
  std::string glyf = *font.Find(SfntTag("glyf"));
  std::string loca = *font.Find(SfntTag("loca"));
  const uint32_t from = GetU32(loca, 8), to = GetU32(loca, 12);
  glyf.insert(to, std::string(20000, '\0'));
  for (size_t g = 3; g * 4 < loca.size(); ++g) PutU32(loca, g * 4, GetU32(loca, g * 4) + 20000);
  font.Set(SfntTag("glyf"), glyf);
  font.Set(SfntTag("loca"), loca);
  const Parsed big(font.Write());
  ExpectGlyfCut(big);
  ASSERT_EQ(big.info.cGlyfStrings, 3u);
  EXPECT_EQ(big.info.lpGlyfStarts[1], from);
  EXPECT_EQ(big.info.lpGlyfStarts[2], to + 20000);
}

TEST_F(TrueTypeParseTest, TheCmapGivesTheGlyphOfEachCode) {
  const std::string sans = FileBytes("dejavu/DejaVuSans.ttf");
  velq::plat::TrueTypeFaceRef face =
      velq::plat::OpenTrueTypeFace(std::make_shared<const std::vector<BYTE>>(sans.begin(), sans.end()), 0);
  ASSERT_TRUE(face != nullptr);
  const Parsed p(sans);
  ASSERT_TRUE(p.ok);
  EXPECT_TRUE(p.info.fUnicodeCmap);
  for (char16_t c : std::u16string(u"AZaz09\u00E9\u0416\u20AC")) {
    EXPECT_EQ(CmapGlyph(&p.info, c), velq::plat::TrueTypeFaceGlyphOf(face, c)) << int(c);
    EXPECT_NE(CmapGlyph(&p.info, c), 0);
  }
  // Codes 0x80-0x9F stand for their code page 1252 characters; 0x7F and the unassigned 0x81 none.
  EXPECT_EQ(CmapGlyph(&p.info, 0x80), CmapGlyph(&p.info, 0x20AC));
  EXPECT_EQ(CmapGlyph(&p.info, 0x99), CmapGlyph(&p.info, 0x2122));
  EXPECT_EQ(CmapGlyph(&p.info, 0x7F), 0);
  EXPECT_EQ(CmapGlyph(&p.info, 0x81), 0);

  // Formats 0 and 6, and a symbol subtable whose codes lie in page 0xF000.
  TrueTypeFont font = TrueTypeFont::Parse(sans).Subset(u"AB", u"Velq Cmap");
  auto withCmap = [&](uint16_t encoding, const std::string& sub) {
    std::string cmap(12, '\0');
    PutU16(cmap, 2, 1);
    PutU16(cmap, 4, 3);
    PutU16(cmap, 6, encoding);
    PutU32(cmap, 8, 12);
    font.Set(SfntTag("cmap"), cmap + sub);
    return font.Write();
  };
  std::string format0(262, '\0');
  format0[1] = 0;
  PutU16(format0, 2, 262);
  format0[6 + 'A'] = 1;
  format0[6 + 'B'] = 2;
  std::string format6(10 + 4, '\0');
  PutU16(format6, 0, 6);
  PutU16(format6, 6, 'A');
  PutU16(format6, 8, 2);
  PutU16(format6, 10, 1);
  PutU16(format6, 12, 2);
  // Format 4 of one segment 0xF041-0xF042 by delta, and the closing segment.
  std::string symbol(16 + 4 * 4, '\0');
  PutU16(symbol, 0, 4);
  PutU16(symbol, 6, 4);
  PutU16(symbol, 14, 0xF042);
  PutU16(symbol, 16, 0xFFFF);
  PutU16(symbol, 20, 0xF041);
  PutU16(symbol, 22, 0xFFFF);
  PutU16(symbol, 24, static_cast<uint16_t>(1 - 0xF041));
  PutU16(symbol, 26, 1);
  for (auto [encoding, sub] : {std::pair{uint16_t{1}, format0}, std::pair{uint16_t{1}, format6}, std::pair{uint16_t{0}, symbol}}) {
    SCOPED_TRACE(GetU16(sub, 0));
    const Parsed q(withCmap(encoding, sub));
    ASSERT_TRUE(q.ok) << q.error;
    EXPECT_EQ(CmapGlyph(&q.info, 'A'), 1);
    EXPECT_EQ(CmapGlyph(&q.info, 'B'), 2);
    EXPECT_EQ(CmapGlyph(&q.info, 'C'), 0);
    EXPECT_EQ(CmapGlyph(&q.info, 0x4241), 0);
    EXPECT_EQ(CmapGlyph(&q.info, encoding == 0 ? 0xF041 : 'A'), 1);
  }
}

TEST_F(TrueTypeParseTest, ACollectionGivesTheFaceItNames) {
  const TrueTypeFont sans = TrueTypeFont::Parse(FileBytes("dejavu/DejaVuSans.ttf"));
  const TrueTypeFont one = TrueTypeFont::Parse(sans.Subset(u"AB", u"Velq One").Write());
  const TrueTypeFont two = TrueTypeFont::Parse(sans.Subset(u"ABCDEF", u"Velq Two").Write());
  const std::string ttc = velq::test::WriteCollection({one, two});
  EXPECT_EQ(Parsed(ttc, u"Velq Two").info.cGlyphs, 7u);
  EXPECT_EQ(Parsed(ttc, u"Velq One").info.cGlyphs, 3u);
  // A name no face carries, a part of one, or none fails.
  for (const std::u16string& face : {std::u16string(u"Velq Three"), std::u16string(u"Velq"), std::u16string()}) {
    const Parsed none(ttc, face);
    EXPECT_FALSE(none.ok);
    EXPECT_EQ(none.error, static_cast<DWORD>(ERROR_INVALID_DATA));
  }
}

// Each hostile file is refused with ERROR_INVALID_DATA; the sanitizer build sees no read outside.
TEST_F(TrueTypeParseTest, HostileFilesAreRefused) {
  const std::string sound = TrueTypeFont::Parse(FileBytes("dejavu/DejaVuSans.ttf")).Subset(u"Hamburg", u"Velq Bad").Write();
  ASSERT_TRUE(Parsed(sound).ok);
  struct Case {
    std::string what, bytes;
    std::u16string face;
  };
  std::vector<Case> cases;
  const std::set<std::string> ours = {"truncated file", "directory past the end", "table offset past the end",
                                      "table length past the end", "glyph count that overflows loca", "loca beyond glyf",
                                      "loca out of order", "cmap subtable past its table",
                                      "cmap segments past their table", "CFF outlines (OTTO)",
                                      "collection count past the file", "collection offset past the file"};
  for (const velq::test::CraftedFont& c : velq::test::CraftedFaults(sound)) {
    // A collection's second face is read when the first does not carry the name.
    if (ours.count(c.what) != 0) cases.push_back({c.what, c.bytes, u"Velq Other"});
  }
  ASSERT_EQ(cases.size(), ours.size());
  auto patched = [&](const char* what, auto&& patch) {
    TrueTypeFont font = TrueTypeFont::Parse(sound);
    patch(font);
    cases.push_back({what, font.Write(), u""});
  };
  auto head = [](TrueTypeFont& f, size_t at, uint16_t v) {
    std::string h = *f.Find(SfntTag("head"));
    PutU16(h, at, v);
    f.Set(SfntTag("head"), h);
  };
  for (uint16_t em : {0, 15, 16385, 0xFFFF}) {
    patched(("unitsPerEm " + std::to_string(em)).c_str(), [&](TrueTypeFont& f) { head(f, 18, em); });
  }
  patched("loca format 2", [&](TrueTypeFont& f) { head(f, 50, 2); });
  patched("head of 53 bytes", [](TrueTypeFont& f) { f.Set(SfntTag("head"), f.Find(SfntTag("head"))->substr(0, 53)); });
  patched("maxp of 5 bytes", [](TrueTypeFont& f) { f.Set(SfntTag("maxp"), f.Find(SfntTag("maxp"))->substr(0, 5)); });
  patched("no loca", [](TrueTypeFont& f) { f.Remove(SfntTag("loca")); });
  patched("no glyphs", [](TrueTypeFont& f) {
    std::string m = *f.Find(SfntTag("maxp"));
    PutU16(m, 4, 0);
    f.Set(SfntTag("maxp"), m);
  });
  patched("a table over 4 MB", [](TrueTypeFont& f) { f.Set(SfntTag("cvt "), std::string(kMaxTrueTypeTable + 4, '\0')); });
  patched("a 70 KB glyph", [](TrueTypeFont& f) {
    std::string glyf = *f.Find(SfntTag("glyf")), loca = *f.Find(SfntTag("loca"));
    const uint32_t end = GetU32(loca, 8);
    glyf.insert(end, std::string(70000, '\0'));
    for (size_t g = 2; g * 4 < loca.size(); ++g) PutU32(loca, g * 4, GetU32(loca, g * 4) + 70000);
    f.Set(SfntTag("glyf"), glyf);
    f.Set(SfntTag("loca"), loca);
  });
  patched("an idRangeOffset past the table", [](TrueTypeFont& f) {
    std::string cmap = *f.Find(SfntTag("cmap"));
    const size_t sub = GetU32(cmap, 8), segX2 = GetU16(cmap, sub + 6);
    PutU16(cmap, sub + 16 + 3 * segX2, 0xFFFE);
    f.Set(SfntTag("cmap"), cmap);
  });
  patched("a format-6 count past the table", [](TrueTypeFont& f) {
    std::string cmap(12 + 14, '\0');
    PutU16(cmap, 2, 1);
    PutU16(cmap, 4, 3);
    PutU16(cmap, 6, 1);
    PutU32(cmap, 8, 12);
    PutU16(cmap, 12, 6);
    PutU16(cmap, 12 + 6, 'A');
    PutU16(cmap, 12 + 8, 1000);
    f.Set(SfntTag("cmap"), cmap);
  });
  patched("a format-6 table past code 0xFFFF", [](TrueTypeFont& f) {
    std::string cmap(12 + 10, '\0');
    PutU16(cmap, 2, 1);
    PutU16(cmap, 4, 3);
    PutU16(cmap, 6, 1);
    PutU32(cmap, 8, 12);
    PutU16(cmap, 12, 6);
    PutU16(cmap, 12 + 6, 0xFFFF);
    PutU16(cmap, 12 + 8, 2);
    f.Set(SfntTag("cmap"), cmap + std::string(4, '\0'));
  });
  patched("offset table version 2", [](TrueTypeFont& f) { f.version = 0x00020000u; });
  // A collection whose first face lies past the file, the face named being the second.
  {
    const TrueTypeFont good = TrueTypeFont::Parse(sound);
    std::string ttc = velq::test::WriteCollection({good, good});
    PutU32(ttc, 12, static_cast<uint32_t>(ttc.size()) - 4);
    cases.push_back({"first collection face past the file", ttc, u"Velq Bad"});
    ttc = velq::test::WriteCollection({good});
    PutU32(ttc, 4, 0x00030000u);
    cases.push_back({"collection version 3", ttc, u"Velq Bad"});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Parsed p(c.bytes, c.face);
    EXPECT_FALSE(p.ok);
    EXPECT_EQ(p.error, static_cast<DWORD>(ERROR_INVALID_DATA));
    EXPECT_EQ(p.info.lpDirectory, nullptr);
    EXPECT_EQ(p.info.cTables, 0);
  }
  // The limits themselves are accepted.
  for (uint16_t em : {16, 16384}) {
    TrueTypeFont font = TrueTypeFont::Parse(sound);
    head(font, 18, em);
    EXPECT_TRUE(Parsed(font.Write()).ok) << em;
  }
}

}  // namespace
}  // namespace velq::pscore::test
