// Glyphs of TrueType realisations through FreeType: unhinted outlines in device space (one outline
// font serves every size of a face), quadratic arcs raised to cubic Beziers, and hinted 1-bit
// bitmaps. Simulations: emboldening by a 24th of the em (the advance grows by as much) and a
// slant of 0.375 (x grows by 0.375 y), applied before the realisation's transform.
#include <freetype/ftoutln.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "platform/engine/internal/font_object.h"
#include "platform/engine/objects.h"

namespace velq::plat::engine {
namespace {

constexpr double kItalicSlant = 0.375;
constexpr size_t kMaxGlyphBitmap = 16u << 20;  // bytes of one glyph's bitmap
constexpr double kMaxBitmapEm = 60000;         // pixels; FreeType's sizes are 16-bit

struct Pt {
  double x, y;  // font units, y up
};

// One outline step: a move, a line, or a cubic (three points).
struct Step {
  enum Kind { Move, Line, Cubic } kind;
  Pt p[3];
};

// The extreme values of linear functionals a x + b y over the outline's curves.
struct Extent {
  double a, b;
  double lo = std::numeric_limits<double>::infinity(), hi = -std::numeric_limits<double>::infinity();
  void Add(const Pt& p) {
    const double v = a * p.x + b * p.y;
    lo = std::min(lo, v);
    hi = std::max(hi, v);
  }
  double F(const Pt& p) const { return a * p.x + b * p.y; }
  // A cubic's extremes: the ends and the roots of the derivative within (0, 1).
  void AddCubic(const Pt& p0, const Pt& p1, const Pt& p2, const Pt& p3) {
    Add(p3);
    const double f0 = F(p0), f1 = F(p1), f2 = F(p2), f3 = F(p3);
    const double qa = -f0 + 3 * f1 - 3 * f2 + f3, qb = 2 * (f0 - 2 * f1 + f2), qc = f1 - f0;
    auto at = [&](double t) {
      if (!(t > 0 && t < 1)) return;
      const double u = 1 - t;
      const double v = u * u * u * f0 + 3 * u * u * t * f1 + 3 * u * t * t * f2 + t * t * t * f3;
      lo = std::min(lo, v);
      hi = std::max(hi, v);
    };
    if (std::fabs(qa) < 1e-12) {
      if (std::fabs(qb) > 1e-12) at(-qc / qb);
    } else {
      const double d = qb * qb - 4 * qa * qc;
      if (d >= 0) {
        at((-qb + std::sqrt(d)) / (2 * qa));
        at((-qb - std::sqrt(d)) / (2 * qa));
      }
    }
  }
};

struct Collector {
  std::vector<Step> steps;
  Pt last{0, 0};
  static Pt P(const FT_Vector* v) { return Pt{double(v->x), double(v->y)}; }
};

int MoveTo(const FT_Vector* to, void* user) {
  auto* c = static_cast<Collector*>(user);
  c->last = Collector::P(to);
  c->steps.push_back(Step{Step::Move, {c->last, {}, {}}});
  return 0;
}
int LineTo(const FT_Vector* to, void* user) {
  auto* c = static_cast<Collector*>(user);
  c->last = Collector::P(to);
  c->steps.push_back(Step{Step::Line, {c->last, {}, {}}});
  return 0;
}
int ConicTo(const FT_Vector* control, const FT_Vector* to, void* user) {
  auto* c = static_cast<Collector*>(user);
  const Pt q = Collector::P(control), e = Collector::P(to), s = c->last;
  const Pt c1{s.x + 2.0 / 3.0 * (q.x - s.x), s.y + 2.0 / 3.0 * (q.y - s.y)};
  const Pt c2{e.x + 2.0 / 3.0 * (q.x - e.x), e.y + 2.0 / 3.0 * (q.y - e.y)};
  c->steps.push_back(Step{Step::Cubic, {c1, c2, e}});
  c->last = e;
  return 0;
}
int CubicTo(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
  auto* c = static_cast<Collector*>(user);
  c->last = Collector::P(to);
  c->steps.push_back(Step{Step::Cubic, {Collector::P(c1), Collector::P(c2), c->last}});
  return 0;
}

void Slant(FT_Outline* outline) {
  FT_Matrix m{0x10000, static_cast<FT_Fixed>(kItalicSlant * 0x10000), 0, 0x10000};
  FT_Outline_Transform(outline, &m);
}

// The glyph's unhinted outline in font units with the simulations applied, and its advance.
bool LoadOutline(FontObject& font, HGLYPH hg, std::vector<Step>& steps, double& advance) {
  bool ok = false;
  WithFreeType([&](FT_Library) {
    FT_Face ft = font.face->ft;
    if (FT_Load_Glyph(ft, hg, FT_LOAD_NO_SCALE | FT_LOAD_NO_BITMAP | FT_LOAD_NO_HINTING) != 0) return;
    FT_GlyphSlot slot = ft->glyph;
    if (slot->format != FT_GLYPH_FORMAT_OUTLINE) return;
    advance = double(slot->advance.x);
    if (font.flSim & FO_SIM_BOLD) {
      const FT_Pos strength = ft->units_per_EM / 24;
      if (FT_Outline_Embolden(&slot->outline, strength) != 0) return;
      advance += double(strength);
    }
    if (font.flSim & FO_SIM_ITALIC) Slant(&slot->outline);
    Collector c;
    const FT_Outline_Funcs funcs{MoveTo, LineTo, ConicTo, CubicTo, 0, 0};
    if (FT_Outline_Decompose(&slot->outline, &funcs, &c) != 0) return;
    steps = std::move(c.steps);
    ok = true;
  });
  return ok;
}

// 28.4 from a device value, rounded to nearest; false when it does not fit.
bool ToFix(double v, FIX& out) {
  const double r = std::floor(v * 16.0 + 0.5);
  if (!std::isfinite(r) || r < -2147483648.0 || r > 2147483647.0) return false;
  out = static_cast<FIX>(r);
  return true;
}

FIX3232 To3232(double v) {
  const double hi = std::floor(v);
  return FIX3232{static_cast<ULONG>((v - hi) * 4294967296.0), static_cast<LONG>(hi)};
}

// The glyph data of the outline under the realisation's transform.
bool Measure(const FontObject& font, const std::vector<Step>& steps, double advance, HGLYPH hg, GLYPHDATA& gd) {
  const XFORML& m = font.xform;
  // Device point of notional (x, -y): dx = x m11 - y m21, dy = x m12 - y m22.
  const double bx = m.eM11, by = m.eM12, bl = std::hypot(bx, by);    // the baseline's direction
  const double ux = -m.eM21, uy = -m.eM22, ul = std::hypot(ux, uy);  // the ascent's direction
  if (bl == 0 || ul == 0) return false;
  Extent ex{m.eM11, -m.eM21}, ey{m.eM12, -m.eM22};
  Extent eb{(m.eM11 * bx + m.eM12 * by) / bl, (-m.eM21 * bx - m.eM22 * by) / bl};
  Extent eu{(m.eM11 * ux + m.eM12 * uy) / ul, (-m.eM21 * ux - m.eM22 * uy) / ul};
  Extent* all[] = {&ex, &ey, &eb, &eu};
  Pt cur{0, 0};
  for (const Step& s : steps) {
    for (Extent* e : all) {
      if (s.kind == Step::Cubic)
        e->AddCubic(cur, s.p[0], s.p[1], s.p[2]);
      else
        e->Add(s.p[0]);
    }
    cur = s.kind == Step::Cubic ? s.p[2] : s.p[0];
  }
  gd = GLYPHDATA{};
  gd.hg = hg;
  const double adx = advance * bx, ady = advance * by;
  if (!ToFix(std::hypot(adx, ady), gd.fxD)) return false;
  gd.ptqD = POINTQF{To3232(adx * 16.0), To3232(ady * 16.0)};
  if (steps.empty()) return true;
  if (!ToFix(eb.lo, gd.fxA) || !ToFix(eb.hi, gd.fxAB) || !ToFix(eu.hi, gd.fxInkTop) || !ToFix(eu.lo, gd.fxInkBottom))
    return false;
  const double box[4] = {std::floor(ex.lo), std::floor(ey.lo), std::ceil(ex.hi), std::ceil(ey.hi)};
  for (double v : box)
    if (!(v > -2147483648.0 && v < 2147483647.0)) return false;
  gd.rclInk = RECTL{LONG(box[0]), LONG(box[1]), LONG(box[2]), LONG(box[3])};
  return true;
}

// Adds the outline to the path in 28.4 device coordinates, runs of lines and of curves together.
bool BuildPath(const FontObject& font, const std::vector<Step>& steps, PATHOBJ* path) {
  const XFORML& m = font.xform;
  bool ok = true;
  auto dev = [&](const Pt& p) {
    POINTFIX f{};
    ok = ok && ToFix(p.x * m.eM11 - p.y * m.eM21, f.x) && ToFix(p.x * m.eM12 - p.y * m.eM22, f.y);
    return f;
  };
  std::vector<POINTFIX> run;
  bool curves = false, open = false;
  auto flush = [&] {
    if (run.empty()) return;
    ok = ok && (curves ? PathPolyBezierTo(path, run.data(), ULONG(run.size()))
                       : PathPolyLineTo(path, run.data(), ULONG(run.size())));
    run.clear();
  };
  for (const Step& s : steps) {
    if (s.kind == Step::Move) {
      flush();
      if (open) ok = ok && PathCloseFigure(path);
      ok = ok && PathMoveTo(path, dev(s.p[0]));
      open = true;
      continue;
    }
    const bool c = s.kind == Step::Cubic;
    if (c != curves) flush();
    curves = c;
    for (int i = 0; i < (c ? 3 : 1); ++i) run.push_back(dev(s.p[i]));
  }
  flush();
  if (open) ok = ok && PathCloseFigure(path);
  return ok;
}

}  // namespace

bool MakeGlyphOutline(FontObject& font, HGLYPH hg, PATHOBJ*& path, GLYPHDATA& gd) {
  std::vector<Step> steps;
  double advance = 0;
  if (!LoadOutline(font, hg, steps, advance) || !Measure(font, steps, advance, hg, gd))
    return Fail<bool>(false, ERROR_INVALID_DATA);
  path = CreatePathObject();
  if (!path) return false;
  if (!BuildPath(font, steps, path)) {
    EngDeletePath(path);
    path = nullptr;
    return Fail<bool>(false, ERROR_INVALID_DATA);
  }
  return true;
}

bool MakeGlyphBits(FontObject& font, HGLYPH hg, std::vector<ULONG>& block, GLYPHDATA& gd) {
  std::vector<Step> steps;
  double advance = 0;
  if (!LoadOutline(font, hg, steps, advance) || !Measure(font, steps, advance, hg, gd))
    return Fail<bool>(false, ERROR_INVALID_DATA);

  // The em in pixels along the notional y axis; the rest of the transform goes to the outline.
  const XFORML& m = font.xform;
  const double upem = font.face->tables.headTable.unitsPerEm;
  const double em = std::hypot(m.eM21, m.eM22) * upem;
  if (!(em <= kMaxBitmapEm)) return Fail<bool>(false, ERROR_NOT_ENOUGH_MEMORY);
  const FT_F26Dot6 em26 = std::max<FT_F26Dot6>(1, static_cast<FT_F26Dot6>(std::lround(em * 64)));
  const double k = upem / (double(em26) / 64.0);
  const double q11 = m.eM11 * k, q12 = m.eM12 * k, q21 = m.eM21 * k, q22 = m.eM22 * k;
  const bool upright = q11 == 1.0 && q22 == 1.0 && q12 == 0.0 && q21 == 0.0;
  auto fixed = [](double v) { return static_cast<FT_Fixed>(std::lround(std::clamp(v, -32767.0, 32767.0) * 65536.0)); };

  bool ok = false, tooLarge = false;
  LONG left = 0, top = 0;
  ULONG cx = 0, cy = 0;
  std::vector<BYTE> rows;
  WithFreeType([&](FT_Library) {
    FT_Face ft = font.face->ft;
    if (FT_Set_Char_Size(ft, 0, em26, 72, 72) != 0) return;
    if (FT_Load_Glyph(ft, hg, FT_LOAD_TARGET_MONO | FT_LOAD_NO_BITMAP) != 0) return;
    FT_GlyphSlot slot = ft->glyph;
    if (slot->format != FT_GLYPH_FORMAT_OUTLINE) return;
    if (font.flSim & FO_SIM_BOLD)
      if (FT_Outline_Embolden(&slot->outline, em26 / 24) != 0) return;
    if (font.flSim & FO_SIM_ITALIC) Slant(&slot->outline);
    if (!upright) {
      FT_Matrix q{fixed(q11), fixed(-q21), fixed(-q12), fixed(q22)};
      FT_Outline_Transform(&slot->outline, &q);
    }
    FT_BBox cbox{};
    FT_Outline_Get_CBox(&slot->outline, &cbox);
    const double area = (double(cbox.xMax - cbox.xMin) / 64 + 2) * (double(cbox.yMax - cbox.yMin) / 64 + 2);
    if (area / 8 > double(kMaxGlyphBitmap)) {
      tooLarge = true;
      return;
    }
    if (FT_Render_Glyph(slot, FT_RENDER_MODE_MONO) != 0) return;
    const FT_Bitmap& bm = slot->bitmap;
    if (bm.pixel_mode != FT_PIXEL_MODE_MONO && bm.rows != 0) return;
    cx = bm.width;
    cy = bm.rows;
    left = slot->bitmap_left;
    top = -slot->bitmap_top;
    const size_t stride = (size_t(cx) + 7) / 8;
    rows.resize(stride * cy);
    for (ULONG y = 0; y < cy; ++y) {
      const long pitch = bm.pitch;
      const unsigned char* src = bm.buffer + (pitch >= 0 ? long(y) * pitch : long(cy - 1 - y) * -pitch);
      std::memcpy(rows.data() + y * stride, src, stride);
    }
    ok = true;
  });
  if (!ok) return Fail<bool>(false, tooLarge ? ERROR_NOT_ENOUGH_MEMORY : ERROR_INVALID_DATA);
  const size_t header = offsetof(GLYPHBITS, aj);
  block.assign(std::max(sizeof(GLYPHBITS), header + rows.size() + 3) / sizeof(ULONG), 0);
  auto* gb = reinterpret_cast<GLYPHBITS*>(block.data());
  gb->ptlOrigin = POINTL{left, top};
  gb->sizlBitmap = SIZEL{LONG(cx), LONG(cy)};
  if (!rows.empty()) std::memcpy(gb->aj, rows.data(), rows.size());
  gd.rclInk = cx && cy ? RECTL{left, top, left + LONG(cx), top + LONG(cy)} : RECTL{0, 0, 0, 0};
  return true;
}

}  // namespace velq::plat::engine
