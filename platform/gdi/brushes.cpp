// Brushes, and the DDI brushes they become on a PDEV: a solid colour, or a brush that the driver
// realises on demand (BRUSHOBJ_pvGetRbrush). DDI brushes are cached per PDEV (and, for hatches,
// per background colour) until the PDEV goes or the brush is deleted.
#include "platform/gdi/internal/dc_call.h"
#include "platform/gdi/internal/dib.h"
#include "platform/gdi/internal/hatch.h"

namespace velq::plat::gdi {

namespace {

void Free(BrushObject::Realisation& r) {
  DeleteBrushObject(r.pbo);
  if (r.pxlo) DeleteXlateObject(r.pxlo);
}

}  // namespace

BrushObject::~BrushObject() {
  for (Realisation& r : cache) Free(r);
}

void BrushObject::Drop(uint64_t pdev) {
  std::lock_guard<std::mutex> lock(mu);
  for (size_t i = cache.size(); i-- > 0;) {
    if (cache[i].pdev != pdev) continue;
    Free(cache[i]);
    cache.erase(cache.begin() + static_cast<std::ptrdiff_t>(i));
  }
}

bool BrushObject::MonoPattern() const { return pattern && pattern->format() == BMF_1BPP; }

BRUSHOBJ* BrushObject::Realise(const RealisationTarget& t, COLORREF bk, bool* firstOnPdev, COLORREF text) {
  *firstOnPdev = false;
  if (lb.lbStyle == BS_NULL) return nullptr;
  const bool hatch = lb.lbStyle == BS_HATCHED;
  const bool mono = MonoPattern();
  if (!hatch && !mono) bk = 0;  // a solid colour or a colour pattern does not depend on the DC's colours
  if (!mono) text = 0;
  bk &= 0x00FFFFFFu;
  text &= 0x00FFFFFFu;
  std::lock_guard<std::mutex> lock(mu);
  bool known = false;
  for (const Realisation& r : cache) {
    if (r.pdev != t.serial) continue;
    known = true;
    if (r.bk == bk && r.text == text) return r.pbo;
  }
  cache.reserve(cache.size() + 1);
  Realisation r{t.serial, bk, text, nullptr, nullptr};
  EngineBrushDesc desc;
  desc.psoTarget = t.pso;
  if (hatch) {
    // The hatch is the standard 1-bit surface of its style; the translation turns its 0 bits
    // into the background and its 1 bits into the brush's colour.
    desc.iHatch = static_cast<ULONG>(lb.lbHatch);
    desc.psoPattern = StandardHatchSurface(desc.iHatch);
    if (!desc.psoPattern) return nullptr;
    r.pxlo = MakeTwoColourXlate(bk & 0x00FFFFFFu, lb.lbColor & 0x00FFFFFFu);
    if (!r.pxlo) return nullptr;
    desc.pxlo = r.pxlo;
  } else if (pattern) {
    // A pattern: its own surface and translation, under a pattern number past the hatches (the
    // first of them, HS_DDI_MAX, some drivers read as a plain colour). A monochrome pattern's 0
    // bits take the text colour and its 1 bits the background colour of the call.
    desc.iHatch = HS_DDI_MAX + 1;
    desc.psoPattern = pattern->surface();
    r.pxlo = mono ? MakeTwoColourXlate(text, bk) : XlateToDevice(pattern->colors());
    if (!r.pxlo) return nullptr;
    desc.pxlo = r.pxlo;
  } else {
    desc.iSolidColor = lb.lbColor & 0x00FFFFFFu;  // 0x00BBGGRR, as the device's RGB palette holds it
  }
  r.pbo = CreateBrushObject(desc);
  if (!r.pbo) {
    if (r.pxlo) DeleteXlateObject(r.pxlo);
    return nullptr;
  }
  cache.push_back(r);
  *firstOnPdev = !known;
  return r.pbo;
}

std::shared_ptr<BrushObject> MakeBrush(const LOGBRUSH& lb) {
  auto brush = std::make_shared<BrushObject>();
  brush->lb = lb;
  brush->lb.lbColor &= 0x00FFFFFFu;
  if (lb.lbStyle != BS_HATCHED) brush->lb.lbHatch = 0;
  return brush;
}

}  // namespace velq::plat::gdi

using namespace velq::plat;
using namespace velq::plat::gdi;

PLATFORM_API HBRUSH CreateBrushIndirect(const LOGBRUSH* plbrush) {
  return Guarded<HBRUSH>(nullptr, [&]() -> HBRUSH {
    if (!plbrush) return Fail<HBRUSH>(nullptr, ERROR_INVALID_PARAMETER);
    const LOGBRUSH& lb = *plbrush;
    if (lb.lbStyle == BS_PATTERN) {
      if (!lb.lbHatch) return Fail<HBRUSH>(nullptr, ERROR_INVALID_PARAMETER);
      return MakePatternBrush(reinterpret_cast<HGDIOBJ>(lb.lbHatch));
    }
    const bool ok = lb.lbStyle == BS_SOLID || lb.lbStyle == BS_NULL ||
                    (lb.lbStyle == BS_HATCHED && lb.lbHatch <= HS_DIAGCROSS);
    if (!ok) return Fail<HBRUSH>(nullptr, ERROR_INVALID_PARAMETER);
    return reinterpret_cast<HBRUSH>(InsertObject(MakeBrush(lb)));
  });
}

PLATFORM_API HBRUSH CreateSolidBrush(COLORREF color) {
  LOGBRUSH lb{BS_SOLID, color, 0};
  return CreateBrushIndirect(&lb);
}

PLATFORM_API HBRUSH CreateHatchBrush(int iHatch, COLORREF color) {
  if (iHatch < 0) return Fail<HBRUSH>(nullptr, ERROR_INVALID_PARAMETER);
  LOGBRUSH lb{BS_HATCHED, color, static_cast<ULONG_PTR>(iHatch)};
  return CreateBrushIndirect(&lb);
}
