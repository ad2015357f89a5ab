// The engine's side of fonts, for the layer's GDI client and for tests: TrueType faces loaded and
// checked (the reader and FreeType must describe a face alike), the font objects of their
// realisations and of a driver's device fonts, and the string objects of text calls.
// Nothing here throws; failures return NULL and set the last error.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/engine/font_objects.h"

namespace velq::plat {

// One face of one TrueType file, shared by every realisation of it (they share its iTTUniq).
struct TrueTypeFace;
using TrueTypeFaceRef = std::shared_ptr<TrueTypeFace>;
using FontFileBytes = std::shared_ptr<const std::vector<BYTE>>;

// A font file's whole bytes, read into memory (a file of up to 256 MiB). NULL on failure.
PLATFORM_CPP_API FontFileBytes ReadFontFile(const std::string& path);
// The same size of bytes with only what the reader looks at read in (the collection header, the
// offset tables and directories, and the tables other than glyf that a face needs); the rest stays
// zero. Enough for CheckFontFile and DescribeFontFile, not for opening a face.
PLATFORM_CPP_API FontFileBytes ReadFontFileTables(const std::string& path);
// The number of faces in the file (a collection's count, else 1), every face checked; 0 when a
// face fails (ERROR_INVALID_DATA, or ERROR_BAD_FORMAT for a file without glyf outlines).
PLATFORM_CPP_API ULONG CheckFontFile(const FontFileBytes& file);
// What the font registry files a face under, read from the tables alone.
struct FontFaceKeys {
  ULONG faceIndex = 0;
  std::u16string family;    // name id 1
  std::u16string fullName;  // name id 4 (the face name of IFIMETRICS)
  std::u16string style;     // name id 2
  USHORT weight = 400;
  bool italic = false;
  BYTE pitchAndFamily = 0;
  std::vector<BYTE> charsets;  // from the OS/2 code-page ranges, the face's own first
};
// The keys of every face of the file, every face checked by the reader; false (with the last
// error of CheckFontFile) when a face fails.
PLATFORM_CPP_API bool DescribeFontFile(const FontFileBytes& file, std::vector<FontFaceKeys>& faces);
// Face faceIndex of the file, checked by the reader and by FreeType.
PLATFORM_CPP_API TrueTypeFaceRef OpenTrueTypeFace(const FontFileBytes& file, ULONG faceIndex);
// The face's metrics (valid as long as the face) and its glyph count.
PLATFORM_CPP_API const IFIMETRICS* TrueTypeFaceMetrics(const TrueTypeFaceRef& face);
PLATFORM_CPP_API ULONG TrueTypeFaceGlyphCount(const TrueTypeFaceRef& face);
// The glyph of a Unicode character through the face's cmap (0 for none).
PLATFORM_CPP_API HGLYPH TrueTypeFaceGlyphOf(const TrueTypeFaceRef& face, ULONG codepoint);
// The advance width of a glyph in font units (hmtx); 0 for a glyph past the face.
PLATFORM_CPP_API ULONG TrueTypeFaceAdvance(const TrueTypeFaceRef& face, HGLYPH glyph);

// A realisation: the em in device pixels, the escapement (tenths of a degree, counter-clockwise
// as seen on the page), then the page's own orientation (mirroring, turns), and simulations.
// Notional to device is scale(emHeight / unitsPerEm) * rotate(escapement) * page, with notional
// y in the device's direction.
struct FontRealisation {
  double emHeight = 0;
  LONG escapement = 0;
  XFORML page{1, 0, 0, 1, 0, 0};
  FLONG flSim = 0;  // FO_SIM_BOLD, FO_SIM_ITALIC
};

// A FONTOBJ of a TrueType face (TRUETYPE_FONTTYPE); it keeps the face alive.
PLATFORM_CPP_API FONTOBJ* CreateTrueTypeFontObject(const TrueTypeFaceRef& face, const FontRealisation& how);
// A FONTOBJ of a driver's device font (DEVICE_FONTTYPE): its number, a copy of its IFIMETRICS
// (cjThis bytes, at least a whole record) and its glyph set (the driver's; it must outlive the
// object), with the transform from notional space to the device.
PLATFORM_CPP_API FONTOBJ* CreateDeviceFontObject(ULONG iFace, const IFIMETRICS* pifi, FD_GLYPHSET* pfdg,
                                                 const XFORML& notionalToDevice);
PLATFORM_CPP_API void DeleteFontObject(FONTOBJ* pfo);

// A string of a text call over a font object (which must outlive it). positions: the device
// origin of each glyph; text: the characters (pwszOrg), empty for none; batch: positions handed
// out per STROBJ_bEnum (0 for the engine's own). Every glyph's bitmap is cached with the font
// object (GLYPHPOS pgdf) for engine fonts; device fonts have none.
struct StringDesc {
  std::vector<HGLYPH> glyphs;
  std::vector<POINTL> positions;
  std::u16string text;
  FLONG flAccel = 0;
  ULONG ulCharInc = 0;
  RECTL rclBkGround{};
  DWORD codePage = 0;
  ULONG batch = 0;
};
PLATFORM_CPP_API STROBJ* CreateStringObject(FONTOBJ* pfo, const StringDesc& desc);
PLATFORM_CPP_API void DeleteStringObject(STROBJ* pstro);

}  // namespace velq::plat
