// pdlDrawEscape: ENCAPSULATED_POSTSCRIPT (4116), an EPS file placed into a parallelogram of the
// page, and the placement matrix worked out from the EPS's bounding box.
#include <cmath>
#include <cstdint>
#include <cstring>

#include "platform/base/errors.h"
#include "pscore/actions/model_readers.h"
#include "pscore/draw/draw.h"
#include "pscore/draw/graphics_state.h"
#include "pscore/escapes/escapes.h"
#include "pscore/output/filter_stack.h"
#include "pscore/output/writer.h"
#include "pscore/pdev/pdev.h"

namespace velq::pscore {
namespace {

// The EPS record's header: total size, language level, then the target's top-left, top-right and
// bottom-left corners as 28.4 points of the device.
constexpr DWORD kEpsHeaderSize = 32;
constexpr char kBoundingBox[] = "%%BoundingBox:";
constexpr DWORD kBoundingBoxLength = sizeof kBoundingBox - 1;
constexpr int kFractionDigits = 5;
// A bounding-box coordinate's whole part saturates here; no page is that large.
constexpr int64_t kMaxWhole = 1000000000;

DWORD ReadDword(const BYTE* p) {
  DWORD v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
LONG ReadLong(const BYTE* p) {
  LONG v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// One number of the bounding box at *at: blanks and tabs, an optional "-", digits, an optional
// "." with up to 5 fraction digits counted. FALSE when it does not start with a digit or ".".
bool ReadNumber(const BYTE* text, DWORD end, DWORD* at, double* value) {
  DWORD i = *at;
  while (i < end && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < end && text[i] == '-') {
    negative = true;
    ++i;
  }
  if (i >= end || (text[i] != '.' && (text[i] < '0' || text[i] > '9'))) return false;
  int64_t whole = 0;
  for (; i < end && text[i] >= '0' && text[i] <= '9'; ++i) {
    whole = whole * 10 + (text[i] - '0');
    if (whole > kMaxWhole) whole = kMaxWhole;
  }
  int64_t fraction = 0;
  int64_t scale = 1;
  if (i < end && text[i] == '.') {
    ++i;
    for (int n = 0; i < end && text[i] >= '0' && text[i] <= '9'; ++i, ++n) {
      if (n < kFractionDigits) {
        fraction = fraction * 10 + (text[i] - '0');
        scale *= 10;
      }
    }
  }
  const double v = static_cast<double>(whole) + static_cast<double>(fraction) / static_cast<double>(scale);
  *value = negative ? -v : v;
  *at = i;
  return true;
}

// The first "%%BoundingBox:" line of the text whose four numbers read.
bool FindBoundingBox(const BYTE* text, DWORD end, double box[4]) {
  for (DWORD at = 0; at < end; ++at) {
    if (text[at] != '%') continue;
    if (end - at < kBoundingBoxLength || std::memcmp(text + at, kBoundingBox, kBoundingBoxLength) != 0) continue;
    DWORD i = at + kBoundingBoxLength;
    bool ok = true;
    for (int n = 0; n < 4 && ok; ++n) ok = ReadNumber(text, end, &i, &box[n]);
    if (ok) return true;
  }
  return false;
}

// A value as 24.8 fixed point, saturated.
LONG ToFixed(double v) {
  const double scaled = std::round(v * 256.0);
  if (!(scaled > static_cast<double>(INT32_MIN))) return INT32_MIN;
  if (scaled >= static_cast<double>(INT32_MAX)) return INT32_MAX;
  return static_cast<LONG>(scaled);
}

bool PushProtocol(CoreOutput& out, FilterNode** mark) {
  if (out.iOutputProtocol <= 1 || out.fWholeJobCompression) return false;
  return PushFilter(out, kFilterTbcp, nullptr, mark) != FALSE;
}

ULONG Fail(DWORD error, ULONG result) {
  SetLastError(error);
  return result;
}

ULONG EncapsulatedPostScript(PDEV* pdev, CLIPOBJ* pco, RECTL* prcl, ULONG cjIn, const void* pvIn) {
  if (pvIn == nullptr || cjIn < kEpsHeaderSize) return Fail(ERROR_INVALID_PARAMETER, 0);
  const BYTE* record = static_cast<const BYTE*>(pvIn);
  const DWORD total = ReadDword(record);
  if (total < kEpsHeaderSize || total > cjIn) return Fail(ERROR_INVALID_PARAMETER, 0);
  const DWORD required = ReadDword(record + 4);
  const INT level = GetLanguageLevel(Settings(pdev));
  if (static_cast<int64_t>(required) > level && (level != 0 || required >= 2)) return Fail(ERROR_NOT_SUPPORTED, 0);

  const BOOL levelOpened = SelectClip(pdev, pco, nullptr, prcl);
  WriteBeginEPSF(pdev);
  if (!TransformEPS(pdev, record, total)) {
    WriteEndEPSF(pdev);
    if (levelOpened) RestoreGraphicsState(pdev);
    return Fail(ERROR_INVALID_PARAMETER, 0);
  }
  CoreOutput& out = pdev->out;
  FilterNode* mark = nullptr;
  const bool pushed = PushProtocol(out, &mark);
  const DWORD length = total - kEpsHeaderSize;
  const BOOL ok = length == 0 || WriteBytes(out, record + kEpsHeaderSize, length, kModePostScript);
  if (pushed) PopFiltersTo(out, mark);
  WriteEndEPSF(pdev);
  if (levelOpened) RestoreGraphicsState(pdev);
  return ok ? TRUE : FALSE;
}

}  // namespace

BOOL TransformEPS(PDEV* pdev, const BYTE* record, DWORD size) {
  if (record == nullptr || size < kEpsHeaderSize) return FALSE;
  double box[4];
  if (!FindBoundingBox(record + kEpsHeaderSize, size - kEpsHeaderSize, box)) return FALSE;
  const double llx = box[0], lly = box[1], urx = box[2], ury = box[3];
  // A box without width or height has no placement.
  if (urx == llx || ury == lly) return FALSE;
  const double x0 = ReadLong(record + 8), y0 = ReadLong(record + 12);
  const double x1 = ReadLong(record + 16), y1 = ReadLong(record + 20);
  const double x2 = ReadLong(record + 24), y2 = ReadLong(record + 28);
  const double a = (x1 - x0) / (16.0 * (urx - llx));
  const double b = (y1 - y0) / (16.0 * (urx - llx));
  const double c = (x2 - x0) / (16.0 * (ury - lly));
  const double d = (y2 - y0) / (16.0 * (ury - lly));
  const double tx = x0 / 16.0 - a * llx - c * lly;
  const double ty = y0 / 16.0 - b * llx - d * lly;
  return WritePrintf(pdev->out, "[%f %f %f %f %f %f] concat\n", ToFixed(a), ToFixed(b), ToFixed(c), ToFixed(d),
                     ToFixed(tx), ToFixed(ty)) > 0;
}

}  // namespace velq::pscore

using namespace velq::pscore;

ULONG pdlDrawEscape(SURFOBJ* pso, ULONG iEsc, CLIPOBJ* pco, RECTL* prcl, ULONG cjIn, PVOID pvIn) {
  PDEV* pdev = pso != nullptr ? PdevOf(pso->dhpdev) : nullptr;
  if (pdev == nullptr || !IsCorePdev(pdev)) return Fail(ERROR_INVALID_PARAMETER, 0);
  iEsc &= 0xFFFFu;
  if (iEsc == esc::kQueryEscSupport) {
    if (pvIn == nullptr || cjIn < sizeof(WORD)) return Fail(ERROR_INVALID_PARAMETER, kEscapeFailed);
    WORD queried;
    std::memcpy(&queried, pvIn, sizeof queried);
    return queried == esc::kQueryEscSupport || queried == esc::kEncapsulatedPostScript ? 1 : kEscapeFailed;
  }
  if (iEsc == esc::kEncapsulatedPostScript && PassThroughAllowed(pdev)) {
    return EncapsulatedPostScript(pdev, pco, prcl, cjIn, pvIn);
  }
  return kEscapeFailed;
}
