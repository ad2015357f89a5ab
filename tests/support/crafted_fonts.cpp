/*
 * Turns one sound font into a list of cases, each holding the bytes to open and the bytes to put
 * in their place. Single-field faults are written over a copy at places worked out from the font's
 * own tables, so the length stays the same. The long glyph and the collection are first written
 * out as new files.
 */
#include "tests/support/crafted_fonts.h"

#include <gtest/gtest.h>

#include <map>

#include "tests/support/truetype_writer.h"

namespace velq::test {

// A contour count of 0xFFFF, which is -1 as a signed word, marks a composite. Each component takes
// 8 bytes with zero offsets, so two make 10 + 2 * 8 = 26 bytes.
std::string CompositeGlyph(const std::vector<uint16_t>& components) {
  std::string g(10, '\0');
  PutU16(g, 0, 0xFFFF);
  PutU16(g, 6, 1000);
  PutU16(g, 8, 1000);
  for (size_t i = 0; i < components.size(); ++i) {
    std::string c(8, '\0');
    // 0x0003 says that the arguments are words and x, y offsets; 0x0020 says that another
    // component follows, so the last goes without it.
    PutU16(c, 0, static_cast<uint16_t>(0x0003 | (i + 1 < components.size() ? 0x0020 : 0)));
    PutU16(c, 2, components[i]);
    g += c;
  }
  return g;
}

std::vector<CraftedFace> DownloadRoadFaults(const std::string& sound) {
  auto span = [&](const char(&tag)[5]) { return FindTable(sound, SfntTag(tag)); };
  std::vector<CraftedFace> cases;
  auto patched = [&](const char* what, bool parses, auto&& patch) {
    std::string b = sound;
    patch(b);
    cases.push_back({what, sound, b, 0, parses});
  };
  patched("an offset past the end", false, [&](std::string& b) { PutU32(b, span("glyf").record + 8, uint32_t(b.size())); });
  patched("loca past glyf", false, [&](std::string& b) {
    PutU32(b, span("loca").offset + span("loca").length - 4, uint32_t(span("glyf").length + 8));
  });
  const size_t cmapSub = span("cmap").offset + GetU32(sound, span("cmap").offset + 8);
  patched("cmap segments past their table", false, [&](std::string& b) { PutU16(b, cmapSub + 6, 0xFFFE); });
  // The array follows 16 fixed bytes and three arrays of segCountX2 bytes: with 4 segments it
  // starts at 16 + 3 * 8 = 40.
  patched("an idRangeOffset past the table", false,
          [&](std::string& b) { PutU16(b, cmapSub + 16 + 3 * GetU16(sound, cmapSub + 6), 0xFFFE); });
  patched("unitsPerEm 0", false, [&](std::string& b) { PutU16(b, span("head").offset + 18, 0); });

  // Glyph 1 grown by 70000 bytes of zeros after its outline: a glyph longer than a string holds.
  {
    TrueTypeFont f = TrueTypeFont::Parse(sound);
    std::string glyf = *f.Find(SfntTag("glyf")), loca = *f.Find(SfntTag("loca"));
    // Entry 2 of loca, at byte 8, is the end of glyph 1, so that entry and all later ones must
    // move by the same 70000.
    glyf.insert(GetU32(loca, 8), std::string(70000, '\0'));
    for (size_t g = 2; g * 4 < loca.size(); ++g) PutU32(loca, g * 4, GetU32(loca, g * 4) + 70000);
    f.Set(SfntTag("glyf"), glyf);
    f.Set(SfntTag("loca"), loca);
    const std::string big = f.Write();
    cases.push_back({"a 70 KB glyph", big, big, 0, false});
  }
  {
    const std::string ttc = WriteCollection({TrueTypeFont::Parse(sound), TrueTypeFont::Parse(sound)});
    std::string bad = ttc;
    PutU32(bad, 8, 0x7FFFFFFF);
    cases.push_back({"a collection count past the file", ttc, bad, 0, false});
  }

  // Glyphs 1 and 2 overwritten in place by composites (shorter than the glyphs they replace).
  auto glyphs = [&](const char* what, std::map<uint16_t, std::string> replaced) {
    std::string b = sound;
    const TableSpan glyf = span("glyf"), loca = span("loca");
    for (const auto& [g, data] : replaced) {
      // Staying within the old glyph's span keeps loca and the file length unchanged; longer data
      // is reported and not written.
      const size_t start = GetU32(sound, loca.offset + 4 * g), end = GetU32(sound, loca.offset + 4 * g + 4);
      EXPECT_LE(data.size(), end - start) << what;
      if (data.size() <= end - start) b.replace(glyf.offset + start, data.size(), data);
    }
    cases.push_back({what, sound, b, 0, true});
  };
  // Glyph 2 names glyph 3 first, so its loop is met only at the second component.
  glyphs("a composite that names itself", {{1, CompositeGlyph({1})}, {2, CompositeGlyph({3, 2})}});
  glyphs("a two-glyph cycle", {{1, CompositeGlyph({2})}, {2, CompositeGlyph({3, 1})}});
  glyphs("a component index past numGlyphs", {{1, CompositeGlyph({3, 999})}, {2, CompositeGlyph({999})}});
  return cases;
}

}  // namespace velq::test
