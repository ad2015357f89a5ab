// Pens: the styles the layer knows, and each pen's line attributes for the driver.
#include "platform/engine/region.h"
#include "platform/gdi/internal/dc_call.h"

namespace velq::plat::gdi {

namespace {

// The dash and gap lengths of the built-in styles: style steps for cosmetic pens, multiples of
// the width for geometric ones. The raster core draws memory DCs with the same arrays.
const std::vector<DWORD> kDash{3, 1};
// Entries alternate between dash and gap, so each list has an even length and starts with a dash.
const std::vector<DWORD> kDot{1, 1};
const std::vector<DWORD> kDashDot{3, 1, 1, 1};
const std::vector<DWORD> kDashDotDot{3, 1, 1, 1, 1, 1};

// Anything but bevel or miter becomes round; MakePen has already refused values beyond
// PS_JOIN_MITER.
ULONG JoinOf(DWORD style) {
  switch (style & PS_JOIN_MASK) {
    case PS_JOIN_BEVEL:
      return JOIN_BEVEL;
    case PS_JOIN_MITER:
      return JOIN_MITER;
    default:
      return JOIN_ROUND;
  }
}

ULONG CapOf(DWORD style) {
  switch (style & PS_ENDCAP_MASK) {
    case PS_ENDCAP_SQUARE:
      return ENDCAP_SQUARE;
    case PS_ENDCAP_FLAT:
      return ENDCAP_BUTT;
    default:
      return ENDCAP_ROUND;
  }
}

// Pattern brushes are not accepted for pens. lbHatch is unsigned, so one comparison covers its
// whole range.
bool BrushAllowed(const LOGBRUSH& lb) {
  if (lb.lbStyle == BS_SOLID || lb.lbStyle == BS_NULL) return true;
  return lb.lbStyle == BS_HATCHED && lb.lbHatch <= HS_DIAGCROSS;
}

}  // namespace

// Null means no built-in dashes, which covers solid, null, inside-frame, alternate and user
// styles. The lists are shared constants and not the caller's to free.
const std::vector<DWORD>* BuiltInDashes(DWORD style) {
  switch (style & PS_STYLE_MASK) {
    case PS_DASH:
      return &kDash;
    case PS_DOT:
      return &kDot;
    case PS_DASHDOT:
      return &kDashDot;
    case PS_DASHDOTDOT:
      return &kDashDotDot;
    default:
      return nullptr;
  }
}

std::shared_ptr<PenObject> MakePen(DWORD style, DWORD width, const LOGBRUSH& lb, DWORD cStyle, const DWORD* pstyle,
                                   bool extended) {
  const DWORD kind = style & PS_STYLE_MASK;
  const bool geometric = (style & PS_TYPE_MASK) == PS_GEOMETRIC;
  // Rejects stray style bits and out-of-range fields. The last test ties user styles to their
  // entries: PS_USERSTYLE with a count of 0 fails, and so does PS_DASH with a count of 2.
  const bool bad = kind > PS_ALTERNATE || (style & ~(PS_STYLE_MASK | PS_ENDCAP_MASK | PS_JOIN_MASK | PS_TYPE_MASK)) ||
                   (style & PS_TYPE_MASK) > PS_GEOMETRIC || (style & PS_ENDCAP_MASK) > PS_ENDCAP_FLAT ||
                   (style & PS_JOIN_MASK) > PS_JOIN_MITER || width > static_cast<DWORD>(kMaxDeviceCoord) ||
                   !BrushAllowed(lb) || (kind == PS_USERSTYLE) != (cStyle != 0);
  if (bad) return Fail<std::shared_ptr<PenObject>>(nullptr, ERROR_INVALID_PARAMETER);
  if (kind == PS_USERSTYLE) {
    if (!extended || !pstyle || cStyle > PS_MAX_USERSTYLE) return Fail<std::shared_ptr<PenObject>>(nullptr, ERROR_INVALID_PARAMETER);
    // Single zero entries are accepted, but a style of nothing but zeros has no length to repeat.
    bool any = false;
    for (DWORD i = 0; i < cStyle; ++i) {
      if (pstyle[i] > static_cast<DWORD>(kMaxDeviceCoord)) return Fail<std::shared_ptr<PenObject>>(nullptr, ERROR_INVALID_PARAMETER);
      any = any || pstyle[i] != 0;
    }
    if (!any) return Fail<std::shared_ptr<PenObject>>(nullptr, ERROR_INVALID_PARAMETER);
  }
  // Extended cosmetic pens must be solid and exactly 1 wide. CreatePen passes extended as false,
  // so its pens of width 0 and PS_INSIDEFRAME get through.
  if (extended && !geometric && (width != 1 || lb.lbStyle != BS_SOLID || kind == PS_INSIDEFRAME))
    return Fail<std::shared_ptr<PenObject>>(nullptr, ERROR_INVALID_PARAMETER);
  if (kind == PS_ALTERNATE && geometric) return Fail<std::shared_ptr<PenObject>>(nullptr, ERROR_INVALID_PARAMETER);

  auto pen = std::make_shared<PenObject>();
  pen->type = extended ? OBJ_EXTPEN : OBJ_PEN;
  pen->style = style;
  pen->width = width;
  if (kind == PS_USERSTYLE) pen->user.assign(pstyle, pstyle + cStyle);
  pen->brush = MakeBrush(lb);

  LINEATTRS& la = pen->la;
  // Points at the pen's own copy of the entries, not at the caller's array.
  const std::vector<DWORD>* dashes = kind == PS_USERSTYLE ? &pen->user : BuiltInDashes(style);
  // Geometric pens use the float member of each FLOAT_LONG and cosmetic pens the integer one.
  // Readers must pick by pen type, as the bits of one make no sense as the other.
  if (geometric) {
    la.fl = LA_GEOMETRIC;
    la.iJoin = JoinOf(style);
    la.iEndCap = CapOf(style);
    la.elWidth.e = static_cast<FLOATL>(width);
    // Built-in dashes scale with the width (a zero-width pen dashes as one unit wide);
    // user entries are logical units already.
    const double unit = kind == PS_USERSTYLE ? 1.0 : (width ? static_cast<double>(width) : 1.0);
    // A PS_DASH pen of width 5 gets 15 and 5, while user entries 4 and 2 stay 4 and 2 at any
    // width.
    if (dashes) {
      for (DWORD d : *dashes) {
        FLOAT_LONG v;
        v.e = static_cast<FLOATL>(d * unit);
        pen->dashes.push_back(v);
      }
    }
    la.elStyleState.e = 0.0f;
  } else {
    la.fl = kind == PS_ALTERNATE ? LA_ALTERNATE : 0;
    la.iJoin = JOIN_ROUND;
    la.iEndCap = ENDCAP_ROUND;
    la.elWidth.l = 1;
    if (dashes) {
      for (DWORD d : *dashes) {
        FLOAT_LONG v;
        v.l = static_cast<LONG>(d);
        pen->dashes.push_back(v);
      }
    }
    la.elStyleState.l = 0;
  }
  if (!pen->dashes.empty()) la.fl |= LA_STYLED;
  la.cstyle = static_cast<ULONG>(pen->dashes.size());
  // Points into the pen's own vector, so dashes must not change after this, and a copy of la is
  // good only while the pen lives.
  la.pstyle = pen->dashes.empty() ? nullptr : pen->dashes.data();
  return pen;
}

}  // namespace velq::plat::gdi

using namespace velq::plat;
using namespace velq::plat::gdi;

PLATFORM_API HPEN CreatePen(int iStyle, int cWidth, COLORREF color) {
  return Guarded<HPEN>(nullptr, [&]() -> HPEN {
    if (iStyle < PS_SOLID || iStyle > PS_INSIDEFRAME || cWidth < 0) return Fail<HPEN>(nullptr, ERROR_INVALID_PARAMETER);
    // Wider than one unit: geometric, with round caps and joins.
    const DWORD style = static_cast<DWORD>(iStyle) | (cWidth > 1 ? PS_GEOMETRIC : PS_COSMETIC);
    LOGBRUSH lb{BS_SOLID, color & 0x00FFFFFFu, 0};
    auto pen = MakePen(style, static_cast<DWORD>(cWidth), lb, 0, nullptr, false);
    if (!pen) return nullptr;
    // The line attributes are already built and stay geometric. A PS_DASH pen of width 5 goes back
    // from PS_DASH | PS_GEOMETRIC to plain PS_DASH.
    pen->style = static_cast<DWORD>(iStyle);  // as created: GetObjectW answers the caller's style
    return reinterpret_cast<HPEN>(InsertObject(pen));
  });
}

PLATFORM_API HPEN CreatePenIndirect(const LOGPEN* plpen) {
  if (!plpen) return Fail<HPEN>(nullptr, ERROR_INVALID_PARAMETER);
  // lopnStyle is unsigned, so it is checked before the cast to int could make a large value
  // negative.
  if (plpen->lopnStyle > PS_INSIDEFRAME) return Fail<HPEN>(nullptr, ERROR_INVALID_PARAMETER);
  // Only the x of the width counts; y is ignored.
  return CreatePen(static_cast<int>(plpen->lopnStyle), plpen->lopnWidth.x, plpen->lopnColor);
}

PLATFORM_API HPEN ExtCreatePen(DWORD iPenStyle, DWORD cWidth, const LOGBRUSH* plbrush, DWORD cStyle,
                               const DWORD* pstyle) {
  return Guarded<HPEN>(nullptr, [&]() -> HPEN {
    if (!plbrush) return Fail<HPEN>(nullptr, ERROR_INVALID_PARAMETER);
    LOGBRUSH lb = *plbrush;
    // Clears the top byte, as CreatePen does, so only the three colour bytes are stored and
    // reported.
    lb.lbColor &= 0x00FFFFFFu;
    auto pen = MakePen(iPenStyle, cWidth, lb, cStyle, pstyle, true);
    if (!pen) return nullptr;
    return reinterpret_cast<HPEN>(InsertObject(pen));
  });
}
