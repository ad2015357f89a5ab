// The realisation of a DC's font: the mapper's choice, the font transform and the FONTOBJ, and the
// advances of its glyphs.
//
// Notional space is font units with y down. GM_COMPATIBLE lays text out on the device: the em in
// device pixels is the logical em through the page's y scale (the width through its x scale), the
// escapement turns baseline and glyphs alike, counter-clockwise as seen on the page, and the
// glyphs stay upright however the mapping turns or mirrors. GM_ADVANCED lays text out in logical
// space: the font's own scale, the orientation turning the glyphs and the escapement the
// baseline, then the world and page transforms together, so that a mapping turned by 180 degrees
// turns the glyphs with it.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/gdi/internal/font_registry.h"
#include "platform/gdi/internal/mapping.h"
#include "platform/gdi/internal/text_font.h"

namespace velq::plat::gdi {

namespace {

constexpr double kPi = 3.14159265358979323846;

double Radians(LONG tenths) { return static_cast<double>(int64_t{tenths} % 3600) * kPi / 1800.0; }

bool SameMatrix(const Matrix& a, const Matrix& b) {
  return a.m11 == b.m11 && a.m12 == b.m12 && a.m21 == b.m21 && a.m22 == b.m22 && a.dx == b.dx && a.dy == b.dy;
}

// A vector through the linear part of m.
Vec Apply(const Matrix& m, Vec p) { return Vec{p.x * m.m11 + p.y * m.m21, p.x * m.m12 + p.y * m.m22}; }

// The notional-to-device transform: rows are the images of notional x and y.
XFORML NotionalToDevice(Vec x, Vec y, const Matrix& linear) {
  const Vec dx = Apply(linear, x), dy = Apply(linear, y);
  return XFORML{static_cast<FLOATL>(dx.x), static_cast<FLOATL>(dx.y), static_cast<FLOATL>(dy.x),
                static_cast<FLOATL>(dy.y), 0, 0};
}

// The device's ascent and descent of a device font (QFD_MAXEXTENTS), in device pixels; false when
// the driver does not answer them.
bool DeviceExtents(DeviceContext& dc, FONTOBJ* pfo, double* ascent, double* descent) {
  const auto fn = dc.driver ? dc.driver->Fn<PFN_DrvQueryFontData>(INDEX_DrvQueryFontData) : nullptr;
  if (!fn) return false;
  FD_DEVICEMETRICS fdm{};
  LastErrorKeeper keep;
  const LONG r = fn(dc.pdev.dhpdev, pfo, QFD_MAXEXTENTS, 0xFFFFFFFFu, nullptr, &fdm, sizeof fdm);
  if (r <= 0 || fdm.fxMaxAscender <= 0 || fdm.fxMaxDescender < 0) return false;
  *ascent = fdm.fxMaxAscender / 16.0;
  *descent = fdm.fxMaxDescender / 16.0;
  return true;
}

bool Build(DeviceContext& dc, const std::shared_ptr<FontObject>& font, RealisedFont& rf) {
  const DcAttributes& a = dc.attrs;
  rf.font = font;
  rf.lf = font->lf;
  rf.pdev = dc.pdev.serial;
  rf.key = DeviceMatrix(a);
  rf.graphicsMode = a.graphicsMode;
  rf.deviceFonts = DeviceFonts(dc);

  FontChoice choice;
  if (!MapFont(rf.lf, *rf.deviceFonts, AllRegistryFaces(), &choice)) return false;
  rf.device = choice.device;
  rf.flSim = choice.flSim;
  rf.charset = choice.charset;
  if (rf.device) {
    rf.deviceFace = &rf.deviceFonts->faces[choice.deviceIndex];
    rf.ifi = rf.deviceFace->Ifi();
  } else {
    rf.face = OpenRegistryFace(choice.face);
    if (!rf.face) return false;
    rf.ifi = TrueTypeFaceMetrics(rf.face);
    if (!rf.ifi) return false;
  }
  const IFIMETRICS& ifi = *rf.ifi;
  rf.upem = ifi.fwdUnitsPerEm > 0 ? ifi.fwdUnitsPerEm : 1000;
  double cell = double(ifi.fwdWinAscender) + ifi.fwdWinDescender;
  if (!(cell > 0)) cell = rf.upem;

  const Matrix& m = rf.key;
  const double sx = std::hypot(m.m11, m.m12), sy = std::hypot(m.m21, m.m22);
  if (!(sx > 0) || !(sy > 0)) return Fail<bool>(false, ERROR_INVALID_PARAMETER);
  // The em in logical units.
  double em;
  if (rf.lf.lfHeight < 0) {
    em = -double(rf.lf.lfHeight);
  } else if (rf.lf.lfHeight > 0) {
    em = rf.lf.lfHeight * rf.upem / cell;
  } else {
    const double logPixels = dc.pdev.gdi.ulLogPixelsY ? dc.pdev.gdi.ulLogPixelsY : 96;
    em = 12.0 * logPixels / 72.0 / sy * rf.upem / cell;
  }
  double width = em;  // the em along the baseline
  if (rf.lf.lfWidth != 0) {
    const double ave = ifi.fwdAveCharWidth > 0 ? ifi.fwdAveCharWidth : rf.upem / 2;
    width = std::fabs(double(rf.lf.lfWidth)) * rf.upem / ave;
  }
  const bool advanced = rf.graphicsMode == GM_ADVANCED;
  const double esc = Radians(rf.lf.lfEscapement);
  const double ori = advanced ? Radians(rf.lf.lfOrientation) : esc;
  rf.u = Vec{std::cos(esc), -std::sin(esc)};
  rf.v = Vec{std::sin(esc), std::cos(esc)};
  Matrix linear;  // layout space to the device, without the offsets
  if (advanced) {
    rf.kx = width / rf.upem;
    rf.ky = em / rf.upem;
    rf.toDevice = m;
    linear = m;
    linear.dx = linear.dy = 0;
    rf.logPerX = rf.logPerY = 1;
  } else {
    rf.kx = width * sx / rf.upem;
    rf.ky = em * sy / rf.upem;
    rf.toDevice = Matrix{};
    rf.logPerX = 1 / sx;
    rf.logPerY = 1 / sy;
  }
  const Vec nx{rf.kx * std::cos(ori), -rf.kx * std::sin(ori)}, ny{rf.ky * std::sin(ori), rf.ky * std::cos(ori)};
  const XFORML n = NotionalToDevice(nx, ny, linear);
  rf.ascent = ifi.fwdWinAscender * rf.ky;
  rf.descent = ifi.fwdWinDescender * rf.ky;

  if (rf.device) {
    rf.pfo = CreateDeviceFontObject(rf.deviceFace->iFace, rf.ifi, rf.deviceFace->glyphs, n);
    if (!rf.pfo) return false;
    rf.pfo->flFontType |= rf.flSim;  // the core simulates what the device font lacks
    double asc = 0, desc = 0;
    if (DeviceExtents(dc, rf.pfo, &asc, &desc)) {
      const double perLayout = std::hypot(Apply(linear, rf.v).x, Apply(linear, rf.v).y);
      const double scale = advanced && perLayout > 0 ? 1 / perLayout : 1;
      rf.ascent = asc * scale;
      rf.descent = desc * scale;
    }
  } else {
    FontRealisation how;
    how.emHeight = rf.upem;  // the transform carries the whole scale
    how.page = n;
    how.flSim = rf.flSim;
    rf.pfo = CreateTrueTypeFontObject(rf.face, how);
    if (!rf.pfo) return false;
  }
  // Whole logical units, as the text metrics give them.
  rf.ascent = std::round(rf.ascent * rf.logPerY) / rf.logPerY;
  rf.descent = std::round(rf.descent * rf.logPerY) / rf.logPerY;
  return true;
}

}  // namespace

RealisedFont::~RealisedFont() {
  if (pfo) DeleteFontObject(pfo);
}

std::shared_ptr<RealisedFont> RealiseFontObject(DeviceContext& dc, const std::shared_ptr<FontObject>& font) {
  if (!font) return Fail<std::shared_ptr<RealisedFont>>(nullptr, ERROR_NOT_ENOUGH_MEMORY);
  if (!dc.text) dc.text = std::make_shared<TextState>();
  std::vector<std::shared_ptr<RealisedFont>>& recent = dc.text->recent;
  const Matrix m = DeviceMatrix(dc.attrs);
  const uint64_t generation = RegistryGeneration();
  for (auto it = recent.begin(); it != recent.end(); ++it) {
    RealisedFont& r = **it;
    if (r.pdev == dc.pdev.serial && r.graphicsMode == dc.attrs.graphicsMode && r.registry == generation &&
        SameMatrix(r.key, m) && std::memcmp(&r.lf, &font->lf, sizeof r.lf) == 0) {
      std::shared_ptr<RealisedFont> found = *it;
      found->font = font;
      recent.erase(it);
      recent.push_back(found);
      return found;
    }
  }
  auto rf = std::make_shared<RealisedFont>();
  if (!Build(dc, font, *rf)) return nullptr;
  rf->registry = generation;
  if (recent.size() >= kRecentRealisations) recent.erase(recent.begin());
  recent.push_back(rf);
  return rf;
}

RealisedFont* RealiseFont(DeviceContext& dc) {
  const std::shared_ptr<FontObject> font = CurrentFont(dc);
  if (!dc.text) dc.text = std::make_shared<TextState>();
  const std::shared_ptr<RealisedFont>& cur = dc.text->current;
  if (cur && cur->font == font && cur->pdev == dc.pdev.serial && cur->graphicsMode == dc.attrs.graphicsMode &&
      SameMatrix(cur->key, DeviceMatrix(dc.attrs)))
    return cur.get();
  std::shared_ptr<RealisedFont> rf = RealiseFontObject(dc, font);
  if (!rf) return nullptr;
  dc.text->current = std::move(rf);
  return dc.text->current.get();
}

double GlyphAdvance(DeviceContext& dc, RealisedFont& rf, HGLYPH hg) {
  (void)dc;
  if (!rf.device) {
    double adv = TrueTypeFaceAdvance(rf.face, hg);
    if (rf.flSim & FO_SIM_BOLD) adv += static_cast<double>(static_cast<long>(rf.upem) / 24);
    return adv * rf.kx;
  }
  auto it = rf.widths.find(hg);
  if (it != rf.widths.end()) return it->second;
  return rf.ifi->fwdAveCharWidth * rf.kx;
}

void LoadDeviceWidths(DeviceContext& dc, RealisedFont& rf, const std::vector<HGLYPH>& glyphs) {
  if (!rf.device) return;
  std::vector<HGLYPH> unknown;
  for (HGLYPH hg : glyphs)
    if (!rf.widths.count(hg) && std::find(unknown.begin(), unknown.end(), hg) == unknown.end()) unknown.push_back(hg);
  if (unknown.empty()) return;
  std::vector<USHORT> widths(unknown.size(), 0);
  const auto fn = dc.driver ? dc.driver->Fn<PFN_DrvQueryAdvanceWidths>(INDEX_DrvQueryAdvanceWidths) : nullptr;
  LastErrorKeeper keep;
  const bool ok = fn && fn(dc.pdev.dhpdev, rf.pfo, QAW_GETWIDTHS, unknown.data(), widths.data(),
                           static_cast<ULONG>(unknown.size()));
  // Device pixels in 28.4 along the baseline, into layout units.
  Matrix linear = rf.toDevice;
  linear.dx = linear.dy = 0;
  const Vec du = Apply(linear, rf.u);
  const double perLayout = std::hypot(du.x, du.y);
  for (size_t i = 0; i < unknown.size(); ++i)
    rf.widths[unknown[i]] =
        ok && perLayout > 0 ? widths[i] / 16.0 / perLayout : rf.ifi->fwdAveCharWidth * rf.kx;
}

}  // namespace velq::plat::gdi
