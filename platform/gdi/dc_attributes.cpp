// The DC's colours and modes: set (old value answered) and read.
#include <cmath>

#include "platform/engine/region.h"
#include "platform/gdi/internal/dc_call.h"

namespace velq::plat::gdi {

namespace {

// Sets field to v when ok(v), answering the old value; failValue with ERROR_INVALID_PARAMETER
// otherwise.
template <typename T, typename Ok>
T SetField(HDC hdc, T failValue, T DcAttributes::*field, T v, Ok ok) {
  // The check comes before the field is touched, so a refused value leaves the DC as it was.
  // Callers pick a failValue that ok would refuse, which keeps an old value distinguishable from a
  // failure.
  return WithDC<T>(hdc, failValue, [&](DeviceContext& dc) -> T {
    if (!ok(v)) return Fail<T>(failValue, ERROR_INVALID_PARAMETER);
    T old = dc.attrs.*field;
    dc.attrs.*field = v;
    return old;
  });
}

// Shares SetField's convention: the failValue passed here is the one the matching setter uses.
template <typename T>
T GetField(HDC hdc, T failValue, T DcAttributes::*field) {
  return WithDC<T>(hdc, failValue, [&](DeviceContext& dc) -> T { return dc.attrs.*field; });
}

// Both ends are included. The 16-bit members of COLORADJUSTMENT widen to int without loss, so a
// gamma of 65000 stays positive here.
bool InRange(int v, int lo, int hi) { return v >= lo && v <= hi; }

// The structure is accepted or refused as a whole: one member out of range, a size that is not
// exact or an unknown flag bit is enough to refuse it. The illuminant index and the reference
// black are unsigned with a range starting at 0, so they need only an upper bound.
bool ValidColorAdjustment(const COLORADJUSTMENT& ca) {
  return ca.caSize == sizeof(COLORADJUSTMENT) && (ca.caFlags & ~(CA_NEGATIVE | CA_LOG_FILTER)) == 0 &&
         ca.caIlluminantIndex <= ILLUMINANT_MAX_INDEX && InRange(ca.caRedGamma, RGB_GAMMA_MIN, RGB_GAMMA_MAX) &&
         InRange(ca.caGreenGamma, RGB_GAMMA_MIN, RGB_GAMMA_MAX) &&
         InRange(ca.caBlueGamma, RGB_GAMMA_MIN, RGB_GAMMA_MAX) && ca.caReferenceBlack <= REFERENCE_BLACK_MAX &&
         InRange(ca.caReferenceWhite, REFERENCE_WHITE_MIN, REFERENCE_WHITE_MAX) &&
         InRange(ca.caContrast, COLOR_ADJ_MIN, COLOR_ADJ_MAX) &&
         InRange(ca.caBrightness, COLOR_ADJ_MIN, COLOR_ADJ_MAX) &&
         InRange(ca.caColorfulness, COLOR_ADJ_MIN, COLOR_ADJ_MAX) &&
         InRange(ca.caRedGreenTint, COLOR_ADJ_MIN, COLOR_ADJ_MAX);
}

// Limits lengths and origins to the device coordinate range on both sides of zero; it also serves
// directly as the ok check of SetTextCharacterExtra.
bool DeviceCoord(int v) { return v >= -kMaxDeviceCoord && v <= kMaxDeviceCoord; }

}  // namespace

}  // namespace velq::plat::gdi

using namespace velq::plat;
using namespace velq::plat::gdi;

PLATFORM_API int SetROP2(HDC hdc, int rop2) {
  // The raster operations start at 1, which leaves 0 free to mean failure.
  return SetField<int>(hdc, 0, &DcAttributes::rop2, rop2, [](int v) { return InRange(v, R2_BLACK, R2_WHITE); });
}
PLATFORM_API int GetROP2(HDC hdc) { return GetField<int>(hdc, 0, &DcAttributes::rop2); }

PLATFORM_API int SetBkMode(HDC hdc, int mode) {
  return SetField<int>(hdc, 0, &DcAttributes::bkMode, mode, [](int v) { return v == TRANSPARENT || v == OPAQUE; });
}
PLATFORM_API int GetBkMode(HDC hdc) { return GetField<int>(hdc, 0, &DcAttributes::bkMode); }

PLATFORM_API COLORREF SetBkColor(HDC hdc, COLORREF color) {
  // The top byte must be clear, so a plain 0x000000FF passes while a palette form such as
  // 0x01000005 is refused. It also means CLR_INVALID can never be stored and later be mistaken for
  // a colour.
  return SetField<COLORREF>(hdc, CLR_INVALID, &DcAttributes::bkColor, color,
                            [](COLORREF v) { return (v & 0xFF000000u) == 0; });
}
PLATFORM_API COLORREF GetBkColor(HDC hdc) { return GetField<COLORREF>(hdc, CLR_INVALID, &DcAttributes::bkColor); }

PLATFORM_API COLORREF SetTextColor(HDC hdc, COLORREF color) {
  return SetField<COLORREF>(hdc, CLR_INVALID, &DcAttributes::textColor, color,
                            [](COLORREF v) { return (v & 0xFF000000u) == 0; });
}
PLATFORM_API COLORREF GetTextColor(HDC hdc) {
  return GetField<COLORREF>(hdc, CLR_INVALID, &DcAttributes::textColor);
}

PLATFORM_API int SetPolyFillMode(HDC hdc, int mode) {
  return SetField<int>(hdc, 0, &DcAttributes::polyFillMode, mode,
                       [](int v) { return v == ALTERNATE || v == WINDING; });
}
PLATFORM_API int GetPolyFillMode(HDC hdc) { return GetField<int>(hdc, 0, &DcAttributes::polyFillMode); }

PLATFORM_API int SetStretchBltMode(HDC hdc, int mode) {
  // The four modes are consecutive, 1 to 4, so a range check covers them.
  return SetField<int>(hdc, 0, &DcAttributes::stretchMode, mode,
                       [](int v) { return InRange(v, BLACKONWHITE, HALFTONE); });
}
PLATFORM_API int GetStretchBltMode(HDC hdc) { return GetField<int>(hdc, 0, &DcAttributes::stretchMode); }

PLATFORM_API BOOL SetColorAdjustment(HDC hdc, const COLORADJUSTMENT* pca) {
  return WithDC<BOOL>(hdc, FALSE, [&](DeviceContext& dc) -> BOOL {
    // The null check must stay first, as the validation dereferences pca. Unlike the SetField
    // setters, this one does not hand back the old value.
    if (!pca || !ValidColorAdjustment(*pca)) return Fail<BOOL>(FALSE, ERROR_INVALID_PARAMETER);
    dc.attrs.colorAdjust = *pca;
    return TRUE;
  });
}
PLATFORM_API BOOL GetColorAdjustment(HDC hdc, LPCOLORADJUSTMENT pca) {
  return WithDC<BOOL>(hdc, FALSE, [&](DeviceContext& dc) -> BOOL {
    if (!pca) return Fail<BOOL>(FALSE, ERROR_INVALID_PARAMETER);
    *pca = dc.attrs.colorAdjust;
    return TRUE;
  });
}

PLATFORM_API UINT SetTextAlign(HDC hdc, UINT align) {
  // Refuses any bit outside TA_MASK, which is 24 | 6 | 1 | 256 = 0x11F; an alignment of 0x20
  // fails, for example. GDI_ERROR has such bits too, so it cannot become a stored alignment.
  return SetField<UINT>(hdc, GDI_ERROR, &DcAttributes::textAlign, align,
                        [](UINT v) { return (v & ~static_cast<UINT>(TA_MASK)) == 0; });
}
PLATFORM_API UINT GetTextAlign(HDC hdc) { return GetField<UINT>(hdc, GDI_ERROR, &DcAttributes::textAlign); }

PLATFORM_API BOOL SetTextJustification(HDC hdc, int extra, int count) {
  return WithDC<BOOL>(hdc, FALSE, [&](DeviceContext& dc) -> BOOL {
    if (count < 0 || !DeviceCoord(extra)) return Fail<BOOL>(FALSE, ERROR_INVALID_PARAMETER);
    // A count of 0 turns justification off and drops the extra with it: (30, 0) is stored as (0,
    // 0), so no extra is left without breaks to share it.
    dc.attrs.justifyExtra = count ? extra : 0;
    dc.attrs.justifyCount = count;
    return TRUE;
  });
}

PLATFORM_API int SetTextCharacterExtra(HDC hdc, int extra) {
  // Zero and negative spacings are legal old values, so failure is reported as the lowest int,
  // which DeviceCoord refuses.
  return SetField<int>(hdc, static_cast<int>(0x80000000u), &DcAttributes::charExtra, extra, DeviceCoord);
}
PLATFORM_API int GetTextCharacterExtra(HDC hdc) {
  return GetField<int>(hdc, static_cast<int>(0x80000000u), &DcAttributes::charExtra);
}

PLATFORM_API BOOL SetBrushOrgEx(HDC hdc, int x, int y, LPPOINT pptOld) {
  return WithDC<BOOL>(hdc, FALSE, [&](DeviceContext& dc) -> BOOL {
    // Both coordinates are checked before either is stored, so a bad y cannot leave a new x
    // behind.
    if (!DeviceCoord(x) || !DeviceCoord(y)) return Fail<BOOL>(FALSE, ERROR_INVALID_PARAMETER);
    // Must run before the assignment below, or the caller would get the new origin; pptOld may be
    // null.
    if (pptOld) *pptOld = dc.attrs.brushOrg;
    dc.attrs.brushOrg = POINT{x, y};
    return TRUE;
  });
}
PLATFORM_API BOOL GetBrushOrgEx(HDC hdc, LPPOINT ppt) {
  return WithDC<BOOL>(hdc, FALSE, [&](DeviceContext& dc) -> BOOL {
    if (!ppt) return Fail<BOOL>(FALSE, ERROR_INVALID_PARAMETER);
    *ppt = dc.attrs.brushOrg;
    return TRUE;
  });
}

PLATFORM_API BOOL SetMiterLimit(HDC hdc, FLOAT limit, FLOAT* pOld) {
  return WithDC<BOOL>(hdc, FALSE, [&](DeviceContext& dc) -> BOOL {
    // The finite check is needed for NaN as well as infinity: NaN < 1.0f is false, so the second
    // test alone would let it through.
    if (!std::isfinite(limit) || limit < 1.0f) return Fail<BOOL>(FALSE, ERROR_INVALID_PARAMETER);
    if (pOld) *pOld = dc.attrs.miterLimit;
    dc.attrs.miterLimit = limit;
    return TRUE;
  });
}
PLATFORM_API BOOL GetMiterLimit(HDC hdc, FLOAT* pLimit) {
  return WithDC<BOOL>(hdc, FALSE, [&](DeviceContext& dc) -> BOOL {
    if (!pLimit) return Fail<BOOL>(FALSE, ERROR_INVALID_PARAMETER);
    *pLimit = dc.attrs.miterLimit;
    return TRUE;
  });
}

PLATFORM_API BOOL GetCurrentPositionEx(HDC hdc, LPPOINT ppt) {
  return WithDC<BOOL>(hdc, FALSE, [&](DeviceContext& dc) -> BOOL {
    if (!ppt) return Fail<BOOL>(FALSE, ERROR_INVALID_PARAMETER);
    *ppt = dc.attrs.current;
    return TRUE;
  });
}

PLATFORM_API int SaveDC(HDC hdc) {
  return WithDC<int>(hdc, 0, [&](DeviceContext& dc) -> int {
    // Keeps the level returned below within a positive int.
    if (dc.saved.size() >= 0x7FFFFFFF) return Fail<int>(0, ERROR_NOT_ENOUGH_MEMORY);
    // Copies the attributes alone. The path belongs to the DC itself and not to attrs, so it is
    // not part of a saved state.
    dc.saved.push_back(dc.attrs);
    return static_cast<int>(dc.saved.size());
  });
}

PLATFORM_API BOOL RestoreDC(HDC hdc, int level) {
  return WithDC<BOOL>(hdc, FALSE, [&](DeviceContext& dc) -> BOOL {
    const int64_t depth = static_cast<int64_t>(dc.saved.size());
    // With three states saved, -1 gives 3 + -1 + 1 = 3, the newest, and -3 gives 1, the oldest.
    // The sum is done in 64 bits, so even the lowest int cannot overflow and simply fails the
    // range check.
    const int64_t target = level > 0 ? level : depth + level + 1;  // the level to return to
    if (level == 0 || target < 1 || target > depth) return Fail<BOOL>(FALSE, ERROR_INVALID_PARAMETER);
    // Levels count from 1 and the vector from 0. The copy has to precede the resize, which
    // destroys this entry.
    dc.attrs = dc.saved[static_cast<size_t>(target - 1)];
    // The restored level goes too, along with all later ones: returning to level 2 of 3 leaves one
    // saved state, and the next SaveDC answers 2 again.
    dc.saved.resize(static_cast<size_t>(target - 1));
    return TRUE;
  });
}
