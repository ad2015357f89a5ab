// The engine's record behind a FONTOBJ: the face (or the device font's metrics and glyph set), the
// transform of the realisation, the glyph data of the last FONTOBJ_cGetGlyphs and the bitmaps
// cached for string objects.
#pragma once

#include <map>
#include <vector>

#include "platform/engine/internal/engine_state.h"
#include "platform/engine/internal/font_face.h"

namespace velq::plat::engine {

constexpr uint32_t kFontMagic = 0x544E4F46u;    // "FONT"
constexpr uint32_t kStringMagic = 0x47525453u;  // "STRG"

struct FontObject;
using FontHeader = ObjectHeader<FONTOBJ, FontObject>;

struct FontObject {
  FontHeader hdr{};
  TrueTypeFaceRef face;             // engine fonts
  std::vector<ULONG> deviceIfi;     // device fonts: a copy of the driver's IFIMETRICS
  FD_GLYPHSET* glyphSet = nullptr;  // device fonts: the driver's glyph set
  XFORML xform{};                   // notional to device
  XFORMOBJ* pxo = nullptr;
  FLONG flSim = 0;

  GLYPHDATA data{};  // the last FONTOBJ_cGetGlyphs
  PATHOBJ* lastPath = nullptr;
  std::vector<ULONG> lastBits;
  std::map<HGLYPH, std::vector<ULONG>> cachedBits;  // GLYPHBITS blocks for string objects

  FontObject() {
    hdr.magic = kFontMagic;
    hdr.owner = this;
  }
  ~FontObject();
};

inline FontObject* FontOf(FONTOBJ* pfo) { return OwnerOf<FontObject>(pfo, kFontMagic); }

// The glyph's outline in device space as a new path (FO_PATHOBJ), with its glyph data.
bool MakeGlyphOutline(FontObject& font, HGLYPH hg, PATHOBJ*& path, GLYPHDATA& gd);
// The glyph's hinted 1-bit bitmap as a GLYPHBITS block (FO_GLYPHBITS), with its glyph data.
bool MakeGlyphBits(FontObject& font, HGLYPH hg, std::vector<ULONG>& block, GLYPHDATA& gd);

}  // namespace velq::plat::engine
