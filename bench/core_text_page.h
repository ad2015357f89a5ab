// The text page at the core's DDI: 60 lines of DejaVu Sans 9 pt at 600 dpi, line n (1 to 60)
// reading "n. The quick brown fox jumps over the lazy dog, 0123456789." with its baseline 36 + 12 x n
// points below the top and 36 points in, laid out along the engine's advances (default placement).
#pragma once

#include <string>
#include <vector>

#include "platform/engine/font_engine.h"

namespace velq::bench {

struct CoreTextPage {
  velq::plat::TrueTypeFaceRef face;
  FONTOBJ* font = nullptr;
  std::vector<STROBJ*> lines;
  CoreTextPage() {
    constexpr double kPixelsPerPoint = 600.0 / 72;
    velq::plat::FontFileBytes file = velq::plat::ReadFontFile("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    face = file ? velq::plat::OpenTrueTypeFace(file, 0) : nullptr;
    if (!face) return;
    velq::plat::FontRealisation how;
    how.emHeight = 9 * kPixelsPerPoint;
    font = velq::plat::CreateTrueTypeFontObject(face, how);
    if (font == nullptr) return;
    for (int n = 1; n <= 60; ++n) {
      const std::string text = std::to_string(n) + ". The quick brown fox jumps over the lazy dog, 0123456789.";
      velq::plat::StringDesc d;
      d.flAccel = SO_FLAG_DEFAULT_PLACEMENT | SO_HORIZONTAL;
      const LONG y = static_cast<LONG>((36 + 12 * n) * kPixelsPerPoint);
      LONGLONG x = static_cast<LONGLONG>(36 * kPixelsPerPoint) * 16;
      for (char c : text) {
        d.text.push_back(static_cast<char16_t>(c));
        HGLYPH hg = velq::plat::TrueTypeFaceGlyphOf(face, static_cast<ULONG>(c));
        d.glyphs.push_back(hg);
        d.positions.push_back(POINTL{static_cast<LONG>((x + 8) >> 4), y});
        PVOID pv = nullptr;
        if (FONTOBJ_cGetGlyphs(font, FO_PATHOBJ, 1, &hg, &pv) == 1) x += static_cast<GLYPHDATA*>(pv)->ptqD.x.HighPart;
      }
      lines.push_back(velq::plat::CreateStringObject(font, d));
    }
  }
};

}  // namespace velq::bench
