// Font objects: CreateFontIndirectW and CreateFontW, the stock fonts, and their selection into DCs.
#include <cstring>

#include "platform/gdi/internal/dc_call.h"
#include "platform/gdi/internal/mapping.h"
#include "platform/gdi/internal/text_font.h"

namespace velq::plat::gdi {

namespace {

bool InRange(LONG v) { return v >= -kMaxDeviceCoord && v <= kMaxDeviceCoord; }

// Height 0 is accepted and gets its meaning at realisation, where it stands for a 12-point cell on
// the device.
std::shared_ptr<FontObject> MakeFont(const LOGFONTW& lf) {
  if (!InRange(lf.lfHeight) || !InRange(lf.lfWidth))
    return Fail<std::shared_ptr<FontObject>>(nullptr, ERROR_INVALID_PARAMETER);
  auto font = std::make_shared<FontObject>();
  font->lf = lf;  // kept as given: its face name is only ever read through FaceNameOf
  return font;
}

// No stock font names a face, so the mapper decides by character set, pitch, family, weight and
// precision.
LOGFONTW StockLogFont(int i) {
  LOGFONTW lf{};
  lf.lfWeight = FW_NORMAL;
  lf.lfCharSet = ANSI_CHARSET;
  switch (i) {
    case OEM_FIXED_FONT:
      lf.lfCharSet = OEM_CHARSET;
      // The OEM font differs from the other fixed fonts only in its character set and shares their
      // pitch and family.
      [[fallthrough]];
    case ANSI_FIXED_FONT:
    case SYSTEM_FIXED_FONT:
      lf.lfPitchAndFamily = FIXED_PITCH | FF_MODERN;
      break;
    case ANSI_VAR_FONT:
    case DEFAULT_GUI_FONT:
      lf.lfPitchAndFamily = VARIABLE_PITCH | FF_SWISS;
      break;
    case SYSTEM_FONT:
      lf.lfWeight = FW_BOLD;
      lf.lfPitchAndFamily = VARIABLE_PITCH | FF_SWISS;
      break;
    case DEVICE_DEFAULT_FONT:
      // Makes the mapper penalise TrueType faces, so that a printer's own font is preferred.
      lf.lfOutPrecision = OUT_DEVICE_PRECIS;
      break;
    default:
      break;
  }
  return lf;
}

}  // namespace

std::shared_ptr<GdiObject> MakeStockFont(int i) {
  // 15 lies within the range of font numbers but has no font, so it answers null like a number
  // outside the range.
  if (i < OEM_FIXED_FONT || i > DEFAULT_GUI_FONT || i == 15) return nullptr;
  return MakeFont(StockLogFont(i));
}

// The bound matters because the array may be filled to its last character with no terminator; all
// 32 characters then count.
std::u16string FaceNameOf(const LOGFONTW& lf) {
  size_t n = 0;
  while (n < LF_FACESIZE && lf.lfFaceName[n]) ++n;
  return std::u16string(lf.lfFaceName, n);
}

std::vector<BYTE> FontObjectData(const GdiObject& obj) {
  // The cast is unchecked, so the caller must already know that the object is a font.
  const LOGFONTW& lf = static_cast<const FontObject&>(obj).lf;
  const auto* b = reinterpret_cast<const BYTE*>(&lf);
  return std::vector<BYTE>(b, b + sizeof lf);
}

// A DC without a selected font falls back to the stock SYSTEM_FONT, so SelectFont can still hand
// back a previous handle.
std::shared_ptr<FontObject> CurrentFont(const DeviceContext& dc) {
  if (dc.attrs.font.get()) return std::static_pointer_cast<FontObject>(dc.attrs.font.shared());
  return std::static_pointer_cast<FontObject>(StockObject(SYSTEM_FONT));
}

HGDIOBJ SelectFont(DeviceContext& dc, const std::shared_ptr<GdiObject>& obj) {
  auto font = std::static_pointer_cast<FontObject>(obj);
  // Realising comes before any change to the selection, so a font that cannot be realised leaves
  // the DC's font as it was.
  std::shared_ptr<RealisedFont> rf = RealiseFontObject(dc, font);
  if (!rf) return nullptr;
  // Must be read before attrs.font is overwritten, or the new font would be returned as the old
  // one.
  const std::shared_ptr<FontObject> previous = CurrentFont(dc);
  const HGDIOBJ old = previous ? previous->handle : nullptr;
  dc.attrs.font = ObjectRef(obj);
  if (!dc.text) dc.text = std::make_shared<TextState>();
  // Kept so that RealiseFont can reuse it until the font, the device, the graphics mode or the
  // mapping changes.
  dc.text->current = std::move(rf);
  return old;
}

}  // namespace velq::plat::gdi

using namespace velq::plat;
using namespace velq::plat::gdi;

PLATFORM_API HFONT CreateFontIndirectW(const LOGFONTW* lplf) {
  return Guarded<HFONT>(nullptr, [&]() -> HFONT {
    if (!lplf) return Fail<HFONT>(nullptr, ERROR_INVALID_PARAMETER);
    auto font = MakeFont(*lplf);
    if (!font) return nullptr;
    return reinterpret_cast<HFONT>(InsertObject(std::move(font)));
  });
}

PLATFORM_API HFONT CreateFontW(int cHeight, int cWidth, int cEscapement, int cOrientation, int cWeight,
                               DWORD bItalic, DWORD bUnderline, DWORD bStrikeOut, DWORD iCharSet,
                               DWORD iOutPrecision, DWORD iClipPrecision, DWORD iQuality, DWORD iPitchAndFamily,
                               LPCWSTR pszFaceName) {
  return Guarded<HFONT>(nullptr, [&]() -> HFONT {
    // Zeroed first, so the face name stays terminated after at most 31 characters are copied, and
    // a null name leaves it empty.
    LOGFONTW lf{};
    lf.lfHeight = cHeight;
    lf.lfWidth = cWidth;
    lf.lfEscapement = cEscapement;
    lf.lfOrientation = cOrientation;
    lf.lfWeight = cWeight;
    lf.lfItalic = bItalic ? 1 : 0;
    lf.lfUnderline = bUnderline ? 1 : 0;
    lf.lfStrikeOut = bStrikeOut ? 1 : 0;
    // The casts keep only the low byte of each DWORD.
    lf.lfCharSet = static_cast<BYTE>(iCharSet);
    lf.lfOutPrecision = static_cast<BYTE>(iOutPrecision);
    lf.lfClipPrecision = static_cast<BYTE>(iClipPrecision);
    lf.lfQuality = static_cast<BYTE>(iQuality);
    lf.lfPitchAndFamily = static_cast<BYTE>(iPitchAndFamily);
    // A C string: read up to its end, but never past the record's 32 characters.
    if (pszFaceName)
      for (size_t i = 0; i < LF_FACESIZE - 1 && pszFaceName[i]; ++i) lf.lfFaceName[i] = pszFaceName[i];
    // Height and width are range-checked there, so both ways of creating a font refuse the same
    // values.
    return CreateFontIndirectW(&lf);
  });
}
