// What the font and text calls share: font objects, the device fonts of a PDEV, the font mapper,
// and the realisation of a DC's font with the geometry its text is laid out in.
#pragma once

#include <map>
#include <memory>
#include <vector>

#include "platform/engine/font_engine.h"
#include "platform/gdi/internal/device_context.h"
#include "platform/gdi/internal/font_registry.h"
#include "platform/gdi/text.h"

namespace velq::plat::gdi {

struct FontObject : GdiObject {
  LOGFONTW lf{};
  FontObject() { type = OBJ_FONT; }
};

// The face name of a LOGFONTW: up to its end or its 32 characters, whichever comes first.
std::u16string FaceNameOf(const LOGFONTW& lf);
// Stock fonts (OEM_FIXED_FONT .. DEFAULT_GUI_FONT but DEFAULT_PALETTE); nullptr for another index.
std::shared_ptr<GdiObject> MakeStockFont(int i);
// The LOGFONTW of a font object as GetObjectW copies it.
std::vector<BYTE> FontObjectData(const GdiObject& obj);
// SelectObject of a font: realised first; NULL (nothing selected) when no face can be had.
HGDIOBJ SelectFont(DeviceContext& dc, const std::shared_ptr<GdiObject>& font);
// The DC's font: the selected one, else the stock SYSTEM_FONT.
std::shared_ptr<FontObject> CurrentFont(const DeviceContext& dc);

// One device font of a PDEV as the driver describes it. ifi is a checked copy; the glyph set is
// the driver's (valid while its PDEV lives), its runs checked.
struct DeviceFace {
  ULONG iFace = 0;
  std::vector<ULONG> ifi;
  FD_GLYPHSET* glyphs = nullptr;
  std::vector<FD_KERNINGPAIR> kerns;
  FontFaceKeys keys;  // family, full name, style, weight, italic, pitch and family, charsets
  bool enumerate = true;
  const IFIMETRICS* Ifi() const { return reinterpret_cast<const IFIMETRICS*>(ifi.data()); }
};

struct DeviceFontList {
  std::vector<DeviceFace> faces;
};

// The device fonts of the DC's PDEV, asked of the driver once per PDEV; none for a driver
// without DrvQueryFont. Never NULL.
std::shared_ptr<const DeviceFontList> DeviceFonts(DeviceContext& dc);
// The glyph handle of a character in a device font's glyph set; false when it has none.
bool DeviceGlyphOf(const DeviceFace& face, WCHAR wc, HGLYPH* out);
// The handle is one of the glyph set's.
bool DeviceHandleKnown(const DeviceFace& face, HGLYPH hg);

// The mapper's answer: a device font (index into the list) or a registry face, the simulations it
// needs and the character set it realises.
struct FontChoice {
  bool device = false;
  size_t deviceIndex = 0;
  RegisteredFont face;
  FLONG flSim = 0;
  BYTE charset = ANSI_CHARSET;
  long long penalty = 0;
};
// The candidate with the least penalty; false with ERROR_FILE_NOT_FOUND when there is none.
bool MapFont(const LOGFONTW& lf, const DeviceFontList& device, const std::vector<RegistryEntry>& registry,
             FontChoice* out);

// A 2-vector.
struct Vec {
  double x = 0, y = 0;
};

// The realisation of a font object on a DC for one PDEV and one coordinate state. Text is laid
// out in "layout space": the device in GM_COMPATIBLE, logical space in GM_ADVANCED; toDevice
// maps it to the device.
struct RealisedFont {
  std::shared_ptr<FontObject> font;
  LOGFONTW lf{};
  uint64_t pdev = 0;
  Matrix key;  // the device transform it was made for
  int graphicsMode = GM_COMPATIBLE;
  uint64_t registry = 0;  // the font registry's generation it was mapped in

  bool device = false;
  std::shared_ptr<const DeviceFontList> deviceFonts;  // keeps the device face alive
  const DeviceFace* deviceFace = nullptr;
  TrueTypeFaceRef face;
  FONTOBJ* pfo = nullptr;
  FLONG flSim = 0;
  BYTE charset = ANSI_CHARSET;
  const IFIMETRICS* ifi = nullptr;  // the face's (the FONTOBJ's)

  double upem = 1;
  double kx = 0, ky = 0;     // layout units per font unit along the baseline and the ascent
  Vec u, v;                  // the baseline's unit vector and the descent's, layout space
  Matrix toDevice;           // layout space to the device
  double logPerX = 1, logPerY = 1;  // logical units per layout unit along u and v
  double ascent = 0, descent = 0;   // layout units
  std::map<HGLYPH, double> widths;  // device fonts: advances asked of the driver, layout units

  ~RealisedFont();
};

// The DC's font realised for its present PDEV and transform (made again when they changed);
// nullptr with the last error.
RealisedFont* RealiseFont(DeviceContext& dc);
// Realises a font object for the DC without selecting it.
std::shared_ptr<RealisedFont> RealiseFontObject(DeviceContext& dc, const std::shared_ptr<FontObject>& font);

// The advance of a glyph, layout units (the simulated bold's growth included).
double GlyphAdvance(DeviceContext& dc, RealisedFont& rf, HGLYPH hg);
// Asks the driver for the widths of device-font glyphs not yet known.
void LoadDeviceWidths(DeviceContext& dc, RealisedFont& rf, const std::vector<HGLYPH>& glyphs);

// Text metrics of a realisation in logical units.
void FillTextMetrics(const DeviceContext& dc, const RealisedFont& rf, TEXTMETRICW* tm);

// The per-DC text state: the present realisation, and the last few made, so that a font of the
// same LOGFONTW selected again (a new font object each page, or fonts taking turns) keeps its
// FONTOBJ and the driver its downloaded glyphs.
inline constexpr size_t kRecentRealisations = 8;
struct TextState {
  std::shared_ptr<RealisedFont> current;
  std::vector<std::shared_ptr<RealisedFont>> recent;  // newest last
  std::shared_ptr<BrushObject> fore, back;  // solid brushes of the text and background colours
};

}  // namespace velq::plat::gdi
