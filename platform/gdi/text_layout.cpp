// The glyphs of a string and their advances: TrueType glyphs through the face's cmap, device-font
// glyphs through the glyph set, explicit advances or the font's with the character extra and the
// justification of the DC.
#include <cstdlib>

#include "platform/gdi/internal/text_layout.h"

namespace velq::plat::gdi {

namespace {

// The glyph of one character or index; false when it is left out.
bool GlyphOf(const RealisedFont& rf, WCHAR wc, bool glyphIndex, HGLYPH* hg) {
  if (!rf.device) {
    if (glyphIndex) {
      if (wc >= TrueTypeFaceGlyphCount(rf.face)) return false;
      *hg = wc;
      return true;
    }
    *hg = TrueTypeFaceGlyphOf(rf.face, wc);  // 0 (the missing glyph) for a character it lacks
    return true;
  }
  if (glyphIndex) {
    if (!DeviceHandleKnown(*rf.deviceFace, wc)) return false;
    *hg = wc;
    return true;
  }
  return DeviceGlyphOf(*rf.deviceFace, wc, hg) || DeviceGlyphOf(*rf.deviceFace, rf.ifi->wcDefaultChar, hg);
}

}  // namespace

bool LayoutText(DeviceContext& dc, RealisedFont& rf, const WCHAR* s, size_t c, bool glyphIndex, const INT* dx,
                TextLayout* out) {
  out->glyphs.clear();
  out->text.clear();
  out->offsets.clear();
  out->glyphs.reserve(c);
  std::vector<bool> kept(c, false);
  std::vector<HGLYPH> all(c, 0);
  for (size_t i = 0; i < c; ++i) {
    kept[i] = GlyphOf(rf, s[i], glyphIndex, &all[i]);
    if (kept[i]) out->glyphs.push_back(all[i]);
  }
  LoadDeviceWidths(dc, rf, out->glyphs);

  // Logical units along the baseline into layout units.
  const double perLogical = 1 / rf.logPerX;
  const DcAttributes& a = dc.attrs;
  const WCHAR breakChar = rf.ifi->wcBreakChar ? rf.ifi->wcBreakChar : u' ';
  int breakIndex = 0;
  double pos = 0;
  for (size_t i = 0; i < c; ++i) {
    if (kept[i]) {
      out->offsets.push_back(pos);
      out->text.push_back(s[i]);
    }
    if (dx) {
      pos += dx[i] * perLogical;
      continue;
    }
    double adv = kept[i] ? GlyphAdvance(dc, rf, all[i]) : 0;
    adv += a.charExtra * perLogical;
    if (a.justifyCount > 0 && !glyphIndex && s[i] == breakChar) {
      const int share = a.justifyExtra / a.justifyCount, rest = std::abs(a.justifyExtra % a.justifyCount);
      const int sign = a.justifyExtra < 0 ? -1 : 1;
      adv += (share + (breakIndex < rest ? sign : 0)) * perLogical;
      ++breakIndex;
    }
    pos += adv;
  }
  out->extent = pos;
  return true;
}

}  // namespace velq::plat::gdi
