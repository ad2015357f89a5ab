// What the tests of whole-font downloads share: the core's font-management slot, glyph maps of
// DOWNLOADFACE, the name a stream's font definition begins with, and a page that shows a
// downloaded font's codes by the font's name after the job, to be judged against FreeType's ink.
#pragma once

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tests/pscore/text/text_fixture.h"

namespace velq::pscore::test {

using FontManagementFn = ULONG (*)(SURFOBJ*, FONTOBJ*, ULONG, ULONG, PVOID, ULONG, PVOID);

inline size_t Count(const std::string& s, const std::string& what) {
  size_t n = 0;
  for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + 1)) ++n;
  return n;
}

inline std::string FileBytes(const std::string& path) {
  velq::plat::FontFileBytes file = velq::plat::ReadFontFile(path);
  return file != nullptr ? std::string(file->begin(), file->end()) : std::string();
}

// The map of DOWNLOADFACE: a WORD 1, a WORD of padding, then a DWORD handle per character code.
inline void SetHandle(std::vector<BYTE>& map, int code, DWORD hg) { std::memcpy(&map[4 + 4 * code], &hg, sizeof hg); }
inline std::vector<BYTE> GlyphMap(const velq::test::FontObjectBuilder& font, const std::u16string& chars) {
  std::vector<BYTE> map(4 + 256 * 4);
  map[0] = 1;
  for (char16_t c : chars) SetHandle(map, c, static_cast<DWORD>(velq::plat::TrueTypeFaceGlyphOf(font.face(), c)));
  return map;
}

// The font's name as the stream's first %%BeginFont gives it.
inline std::string BegunFont(const std::string& ps) {
  const std::string tag = "%%BeginFont: ";
  const size_t at = ps.find(tag);
  if (at == std::string::npos) return {};
  return ps.substr(at + tag.size(), ps.find('\n', at) - at - tag.size());
}

// After the job: the string's glyphs shown one by one at their device positions (600 dpi), by
// the font's name and the text's codes, on a page of their own.
inline std::string ShowByName(const std::string& name, STROBJ* pstro, const std::u16string& text, double points) {
  std::string ps = "\n/" + name + " findfont " + std::to_string(points) + " scalefont setfont\n";
  const std::vector<GLYPHPOS> glyphs = velq::test::EnumerateString(pstro);
  for (size_t i = 0; i < glyphs.size() && i < text.size(); ++i) {
    const double x = glyphs[i].ptl.x * 72.0 / 600, y = (600 - glyphs[i].ptl.y) * 72.0 / 600;
    char line[96];
    std::snprintf(line, sizeof line, "%.3f %.3f moveto <%02X> show\n", x, y, static_cast<unsigned>(text[i]));
    ps += line;
  }
  return ps + "showpage\n";
}

inline void Type42(_CDEVMODE* dm) {
  SetField(dm, "iDownloadFontFmt", 2);
  SetField(dm, "DSDownloadFontFmt", 2);
}

class FontDownloadTest : public TextJobTest {
 public:
  FontManagementFn FontManagement() const {
    return reinterpret_cast<FontManagementFn>(Modules().table->apfnSlots[CORE_SLOT_FONTMANAGEMENT]);
  }
  ULONG DownloadFace(SURFOBJ* so, FONTOBJ* pfo, ULONG cjIn, PVOID pvIn) {
    return FontManagement()(so, pfo, DOWNLOADFACE, cjIn, pvIn, 0, nullptr);
  }
};

}  // namespace velq::pscore::test
