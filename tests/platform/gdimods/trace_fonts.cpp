// Device fonts of the recording graphics DLL, built from the device-font test records of the
// PostScript core's tests (the AFM metrics of the URW base-35 fonts): their IFIMETRICS (with the
// ascender and descender of the font box), a code page 1252 glyph set whose handles are the
// character codes, the kerning pairs and the widths, scaled by the font object's transform.
#include "tests/platform/gdimods/trace_fonts.h"

#include <cmath>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "platform/base/errors.h"
#include "tests/support/device_font_writer.h"

namespace gdimod {

namespace {

struct TraceFont {
  std::vector<ULONG> ifi;
  std::vector<FD_KERNINGPAIR> kerns;  // ended by an all-zero pair
  USHORT widths[256] = {};            // font units (1000 per em), by code
  IFIMETRICS* Ifi() { return reinterpret_cast<IFIMETRICS*>(ifi.data()); }
};

struct Fonts {
  std::vector<TraceFont> fonts;
  FD_GLYPHSET* glyphs = nullptr;
};

TraceFont Build(const std::string& name) {
  const velq::test::Bytes rec = velq::test::BuildDeviceFontRecord(velq::test::UrwFontSpec(name, 1000));
  TraceFont f;
  const size_t at = velq::test::ReadU32(rec, 16);
  IFIMETRICS head;
  std::memcpy(&head, rec.data() + at, sizeof head);
  f.ifi.assign((head.cjThis + 3) / 4, 0);
  std::memcpy(f.ifi.data(), rec.data() + at, head.cjThis);
  IFIMETRICS* ifi = f.Ifi();
  ifi->fwdWinAscender = static_cast<FWORD>(ifi->rclFontBox.top);
  ifi->fwdWinDescender = static_cast<FWORD>(-ifi->rclFontBox.bottom);
  ifi->fwdMacAscender = ifi->fwdWinAscender;
  ifi->fwdMacDescender = static_cast<FWORD>(ifi->rclFontBox.bottom);
  ifi->wcDefaultChar = u'?';
  ifi->wcBreakChar = u' ';
  const size_t kernCount = velq::test::ReadU32(rec, 20), kernAt = velq::test::ReadU32(rec, 24);
  for (size_t i = 0; i < kernCount; ++i) {
    FD_KERNINGPAIR p;
    std::memcpy(&p, rec.data() + kernAt + i * sizeof p, sizeof p);
    f.kerns.push_back(p);
  }
  f.kerns.push_back(FD_KERNINGPAIR{0, 0, 0, 0});
  const size_t widthCount = velq::test::ReadU32(rec, 28), widthAt = velq::test::ReadU32(rec, 32);
  for (size_t i = 0; i < widthCount && i < 256; ++i)
    f.widths[i] = static_cast<USHORT>(rec[widthAt + 2 * i] | (rec[widthAt + 2 * i + 1] << 8));
  return f;
}

Fonts* TheFonts() {
  static Fonts* fonts = nullptr;
  static std::once_flag once;
  std::call_once(once, [] {
    try {
      auto* f = new Fonts;  // kept for the life of the process
      for (const char* name : {"Helvetica", "Courier", "Times-Roman"}) f->fonts.push_back(Build(name));
      f->glyphs = EngComputeGlyphSet(1252, 32, 95);
      fonts = f;
    } catch (...) {
      fonts = nullptr;
    }
  });
  return fonts;
}

TraceFont* FontOf(ULONG iFace) {
  Fonts* f = TheFonts();
  if (!f || iFace < 1 || iFace > f->fonts.size()) return nullptr;
  return &f->fonts[iFace - 1];
}

// The lengths of the transform's notional x and y vectors.
bool Scales(FONTOBJ* pfo, double* sx, double* sy) {
  XFORMOBJ* pxo = FONTOBJ_pxoGetXform(pfo);
  FLOATOBJ_XFORM fx{};
  if (!pxo || XFORMOBJ_iGetFloatObjXform(pxo, &fx) == DDI_ERROR) return false;
  *sx = std::hypot(double(fx.eM11), double(fx.eM12));
  *sy = std::hypot(double(fx.eM21), double(fx.eM22));
  return true;
}

}  // namespace

IFIMETRICS* QueryFont(DHPDEV, ULONG_PTR, ULONG iFace, ULONG_PTR* pid) {
  if (pid) *pid = 0;
  TraceFont* f = FontOf(iFace);
  return f ? f->Ifi() : nullptr;
}

PVOID QueryFontTree(DHPDEV, ULONG_PTR, ULONG iFace, ULONG iMode, ULONG_PTR* pid) {
  if (pid) *pid = 0;
  TraceFont* f = FontOf(iFace);
  if (!f) return nullptr;
  if (iMode == 3) return TheFonts()->glyphs;  // QFT_GLYPHSET
  if (iMode == 2) return f->kerns.data();     // QFT_KERNPAIRS
  return nullptr;
}

LONG QueryFontData(DHPDEV, FONTOBJ* pfo, ULONG iMode, HGLYPH, GLYPHDATA*, PVOID pv, ULONG cjSize) {
  TraceFont* f = pfo ? FontOf(pfo->iFace) : nullptr;
  double sx = 0, sy = 0;
  if (!f || iMode != 3 || !pv || cjSize < sizeof(FD_DEVICEMETRICS) || !Scales(pfo, &sx, &sy)) return -1;
  FD_DEVICEMETRICS dm{};
  dm.fxMaxAscender = static_cast<FIX>(std::lround(f->Ifi()->rclFontBox.top * sy * 16));
  dm.fxMaxDescender = static_cast<FIX>(std::lround(-f->Ifi()->rclFontBox.bottom * sy * 16));
  dm.cxMax = static_cast<ULONG>(std::ceil(f->Ifi()->fwdMaxCharInc * sx));
  std::memcpy(pv, &dm, sizeof dm);
  return static_cast<LONG>(sizeof dm);
}

BOOL QueryAdvanceWidths(DHPDEV, FONTOBJ* pfo, ULONG iMode, HGLYPH* phg, PVOID pvWidths, ULONG cGlyphs) {
  TraceFont* f = pfo ? FontOf(pfo->iFace) : nullptr;
  double sx = 0, sy = 0;
  if (!f || iMode > 1 || (cGlyphs && (!phg || !pvWidths)) || !Scales(pfo, &sx, &sy)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  auto* out = static_cast<USHORT*>(pvWidths);
  for (ULONG i = 0; i < cGlyphs; ++i) {
    const double w = phg[i] < 256 ? f->widths[phg[i]] * sx * 16 : 0;
    out[i] = static_cast<USHORT>(std::min(65535.0, std::round(w)));
  }
  return TRUE;
}

}  // namespace gdimod
