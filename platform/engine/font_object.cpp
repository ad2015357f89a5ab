// Font objects: the realisations of TrueType faces and of device fonts, and the FONTOBJ services.
#include "platform/engine/internal/font_object.h"

#include <cmath>
#include <cstring>
#include <new>

#include "platform/engine/objects.h"

namespace velq::plat::engine {
namespace {

constexpr double kPi = 3.14159265358979323846;

// a * b for row-vector transforms (a first, then b), offsets dropped.
XFORML Multiply(const XFORML& a, const XFORML& b) {
  return XFORML{a.eM11 * b.eM11 + a.eM12 * b.eM21,
                a.eM11 * b.eM12 + a.eM12 * b.eM22,
                a.eM21 * b.eM11 + a.eM22 * b.eM21,
                a.eM21 * b.eM12 + a.eM22 * b.eM22,
                0,
                0};
}

// The offsets eDx and eDy go unchecked because both creators set them to zero before the matrix is
// used.
bool Finite(const XFORML& m) {
  return std::isfinite(m.eM11) && std::isfinite(m.eM12) && std::isfinite(m.eM21) && std::isfinite(m.eM22);
}

// Fills the public FONTOBJ inside the font's header. It reads font->xform and font->flSim, so both
// must be set before the call.
FontObject* Publish(FontObject* font, FLONG type, ULONG iFace, ULONG_PTR iTTUniq, double maxInc) {
  FONTOBJ& fo = font->hdr.obj;
  fo.iUniq = NextUniq();
  fo.iFace = iFace;
  fo.flFontType = type | (font->flSim & (FO_SIM_BOLD | FO_SIM_ITALIC));
  fo.iTTUniq = iTTUniq;
  // The widest advance is measured along the transformed baseline, so rotation does not shrink it:
  // 2048 units at eM11 = 0.01 and eM12 = 0 give 20.48, stored as 21. The clamp comes before the
  // cast because converting an out-of-range double to an integer is undefined.
  const double cx = std::hypot(font->xform.eM11 * maxInc, font->xform.eM12 * maxInc);
  fo.cxMax = static_cast<ULONG>(std::min(std::ceil(cx), 4294967295.0));
  fo.pvProducer = font;
  return font;
}

}  // namespace

// The font owns its last glyph path and its transform object. The glyph set is not freed here,
// since it belongs to the driver.
FontObject::~FontObject() {
  if (lastPath) EngDeletePath(lastPath);
  if (pxo) DeleteXformObject(pxo);
}

}  // namespace velq::plat::engine

using namespace velq::plat;
using namespace velq::plat::engine;

namespace velq::plat {

FONTOBJ* CreateTrueTypeFontObject(const TrueTypeFaceRef& face, const FontRealisation& how) {
  // Writing the test as !(emHeight > 0) also turns away NaN, which a plain <= 0 would let through.
  if (!face || !(how.emHeight > 0) || !std::isfinite(how.emHeight) || how.emHeight > 1e6 ||
      (how.flSim & ~(FO_SIM_BOLD | FO_SIM_ITALIC)) != 0)
    return Fail<FONTOBJ*>(nullptr, ERROR_INVALID_PARAMETER);
  return Guarded<FONTOBJ*>(nullptr, [&]() -> FONTOBJ* {
    const double s = how.emHeight / face->tables.headTable.unitsPerEm;
    // Escapement is in tenths of a degree, so 3600 is a full turn and 900 becomes pi / 2.
    const double a = (how.escapement % 3600) * kPi / 1800.0;
    const double c = std::cos(a), n = std::sin(a);
    // Font units to page units, y down. With emHeight 20, 2000 units per em and escapement 900, s
    // is 0.01 and one unit along the baseline maps to about (0, -0.01), so the text runs upwards.
    const XFORML scaled{static_cast<FLOATL>(s * c),
                        static_cast<FLOATL>(-s * n),
                        static_cast<FLOATL>(s * n),
                        static_cast<FLOATL>(s * c),
                        0,
                        0};
    const XFORML m = Multiply(scaled, how.page);
    // A zero determinant would flatten glyphs to a line or a point; it can also arise when very
    // small factors underflow in float.
    if (!Finite(m) || m.eM11 * m.eM22 - m.eM12 * m.eM21 == 0.0f)
      return Fail<FONTOBJ*>(nullptr, ERROR_INVALID_PARAMETER);
    auto font = std::make_unique<FontObject>();
    font->face = face;
    font->xform = m;
    font->flSim = how.flSim;
    font->pxo = CreateXformObject(&font->xform);
    if (!font->pxo) return nullptr;
    // Ownership leaves the unique_ptr only after the last step that can return null, so an earlier
    // exit still destroys the font. From here DeleteFontObject must free it.
    FontObject* f = font.release();
    // The face index counts from 0 and iFace from 1, so the third face of a collection reports 3.
    Publish(f, TRUETYPE_FONTTYPE, face->tables.faceIndex + 1, face->iTTUniq, face->tables.hheaTable.advanceWidthMax);
    return &f->hdr.obj;
  });
}

FONTOBJ* CreateDeviceFontObject(ULONG iFace, const IFIMETRICS* pifi, FD_GLYPHSET* pfdg,
                                const XFORML& notionalToDevice) {
  if (!pifi || pifi->cjThis < sizeof(IFIMETRICS) || pifi->cjThis > (1u << 20) || !Finite(notionalToDevice))
    return Fail<FONTOBJ*>(nullptr, ERROR_INVALID_PARAMETER);
  return Guarded<FONTOBJ*>(nullptr, [&]() -> FONTOBJ* {
    auto font = std::make_unique<FontObject>();
    // The size rounds up to whole four-byte elements: 186 bytes take 47, and the spare bytes stay
    // zero.
    font->deviceIfi.assign((pifi->cjThis + 3) / 4, 0);
    // The dp* fields are offsets from the record's start, so they still hold in the copy.
    std::memcpy(font->deviceIfi.data(), pifi, pifi->cjThis);
    // Only the pointer is kept, so the driver's glyph set must outlive the font.
    font->glyphSet = pfdg;
    font->xform = notionalToDevice;
    font->xform.eDx = font->xform.eDy = 0;
    font->pxo = CreateXformObject(&font->xform);
    if (!font->pxo) return nullptr;
    FontObject* f = font.release();
    Publish(f, DEVICE_FONTTYPE, iFace, 0, pifi->fwdMaxCharInc);
    return &f->hdr.obj;
  });
}

void DeleteFontObject(FONTOBJ* pfo) {
  if (FontObject* font = FontOf(pfo)) {
    font->hdr.magic = 0;
    delete font;
  }
}

}  // namespace velq::plat

PLATFORM_API IFIMETRICS* FONTOBJ_pifi(FONTOBJ* pfo) {
  FontObject* font = FontOf(pfo);
  if (!font) return Fail<IFIMETRICS*>(nullptr, ERROR_INVALID_PARAMETER);
  if (font->face) return font->face->ifi.get();
  return reinterpret_cast<IFIMETRICS*>(font->deviceIfi.data());
}

PLATFORM_API XFORMOBJ* FONTOBJ_pxoGetXform(FONTOBJ* pfo) {
  FontObject* font = FontOf(pfo);
  if (!font) return Fail<XFORMOBJ*>(nullptr, ERROR_INVALID_PARAMETER);
  return font->pxo;
}

PLATFORM_API ULONG FONTOBJ_cGetAllGlyphHandles(FONTOBJ* pfo, HGLYPH* phg) {
  FontObject* font = FontOf(pfo);
  if (!font) return Fail<ULONG>(0, ERROR_INVALID_PARAMETER);
  if (font->face) {
    const ULONG n = font->face->tables.numGlyphs;
    if (phg)
      for (ULONG i = 0; i < n; ++i) phg[i] = i;
    return n;
  }
  const FD_GLYPHSET* set = font->glyphSet;
  // A device font without a glyph set reports no handles, and no error is set here.
  if (!set) return 0;
  ULONG n = 0;
  for (ULONG r = 0; r < set->cRuns; ++r) {
    const WCRUN& run = set->awcrun[r];
    // n runs on across the runs while i restarts in each. A run without its own handle table uses
    // character codes as handles: wcLow 0x41 with three glyphs gives 0x41, 0x42, 0x43.
    for (ULONG i = 0; i < run.cGlyphs; ++i, ++n)
      if (phg) phg[n] = run.phg ? run.phg[i] : static_cast<HGLYPH>(run.wcLow + i);
  }
  return n;
}

PLATFORM_API ULONG FONTOBJ_cGetGlyphs(FONTOBJ* pfo, ULONG iMode, ULONG cGlyph, HGLYPH* phg, PVOID* ppvGlyph) {
  FontObject* font = FontOf(pfo);
  if (!font || cGlyph != 1 || !phg || !ppvGlyph || (iMode != FO_GLYPHBITS && iMode != FO_PATHOBJ))
    return Fail<ULONG>(0, ERROR_INVALID_PARAMETER);
  if (!font->face) return Fail<ULONG>(0, ERROR_NOT_SUPPORTED);  // a device font has no glyphs here
  if (*phg >= font->face->tables.numGlyphs) return Fail<ULONG>(0, ERROR_INVALID_PARAMETER);
  return Guarded<ULONG>(0, [&]() -> ULONG {
    // The previous call's glyph goes now: its data were valid until this call.
    if (font->lastPath) {
      EngDeletePath(font->lastPath);
      font->lastPath = nullptr;
    }
    font->lastBits.clear();
    GLYPHDATA gd{};
    if (iMode == FO_PATHOBJ) {
      PATHOBJ* path = nullptr;
      if (!MakeGlyphOutline(*font, *phg, path, gd)) return 0;
      // The font takes the path over; the next call or the destructor deletes it.
      font->lastPath = path;
      gd.gdf.ppo = path;
    } else {
      if (!MakeGlyphBits(*font, *phg, font->lastBits, gd)) return 0;
      // This points into lastBits, so the vector must not change while the caller uses the glyph.
      gd.gdf.pgb = reinterpret_cast<GLYPHBITS*>(font->lastBits.data());
    }
    font->data = gd;
    *ppvGlyph = &font->data;
    return 1;
  });
}

PLATFORM_API PVOID FONTOBJ_pvTrueTypeFontFile(FONTOBJ* pfo, ULONG* pcjFile) {
  FontObject* font = FontOf(pfo);
  // Cleared before the checks, so a failed call leaves a size of 0.
  if (pcjFile) *pcjFile = 0;
  if (!font) return Fail<PVOID>(nullptr, ERROR_INVALID_PARAMETER);
  if (!font->face) return Fail<PVOID>(nullptr, ERROR_NOT_SUPPORTED);
  const auto& bytes = *font->face->file;
  if (pcjFile) *pcjFile = static_cast<ULONG>(bytes.size());
  // The pointer leads into the face's own file bytes, not a copy; the caller must not free it.
  return const_cast<BYTE*>(bytes.data());
}

PLATFORM_API FD_GLYPHSET* FONTOBJ_pfdg(FONTOBJ* pfo) {
  FontObject* font = FontOf(pfo);
  if (!font) return Fail<FD_GLYPHSET*>(nullptr, ERROR_INVALID_PARAMETER);
  if (!font->glyphSet) return Fail<FD_GLYPHSET*>(nullptr, ERROR_NOT_SUPPORTED);
  return font->glyphSet;
}
