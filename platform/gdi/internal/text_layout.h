// The glyphs of a string in a realised font and where they go along the baseline.
#pragma once

#include <string>
#include <vector>

#include "platform/gdi/internal/text_font.h"

namespace velq::plat::gdi {

struct TextLayout {
  std::vector<HGLYPH> glyphs;   // the glyphs kept
  std::u16string text;          // their characters (glyph indexes for ETO_GLYPH_INDEX)
  std::vector<double> offsets;  // the advance before each glyph, layout units
  double extent = 0;            // the whole advance, layout units
};

// The layout of c characters (or glyph indexes): a character without a glyph in a device font is
// left out (after its default character), as is a glyph index past the font; dx, when given,
// holds the advance of every character in logical units; otherwise the advances are the font's,
// with the DC's character extra and justification. c is checked by the caller.
bool LayoutText(DeviceContext& dc, RealisedFont& rf, const WCHAR* s, size_t c, bool glyphIndex, const INT* dx,
                TextLayout* out);

}  // namespace velq::plat::gdi
