// Pattern fills: a pattern of at most two colours as a one-bit pattern (prf), any other as an
// image pattern (pbf), both tiled on the device pixel grid.
//
// The brush origin names the pattern pixel that falls on the device origin: device pixel (x, y)
// shows pattern pixel ((x + ox') mod cx, (y + oy') mod cy), where ox' and oy' are the origin's
// remainders. prf's tile is anchored at the device origin, pbf's at the area's top left corner;
// both are written from the phase that makes the rule hold, whichever way the rows are stored.
// Palette indices beyond the palette give black (a 1-bit pattern's second entry, white).
#include <cstdint>
#include <cstring>

#include "model/setting_ids.h"
#include "pscore/actions/option_access.h"
#include "pscore/actions/resources_ids.h"
#include "pscore/draw/draw.h"
#include "pscore/draw/graphics_state.h"
#include "pscore/output/writer.h"
#include "pscore/pdev/pdev.h"
#include "pscore/pool/core_pool.h"

namespace setting = velq::model::setting;

namespace velq::pscore {
namespace {

constexpr INT kUtilitiesResource = PSRES_UTILITIES;
constexpr INT kPatternResource = PSRES_PATTERNS;
constexpr ULONG kBlack = 0x000000, kWhite = 0xFFFFFF;

ULONG Remainder(int64_t v, ULONG m) { return static_cast<ULONG>(((v % m) + m) % m); }

struct PatternReader {
  const RealizedBrush& rb;
  uint64_t stride;

  explicit PatternReader(const RealizedBrush& b)
      : rb(b), stride((uint64_t{b.cx} * (b.iFormat == BMF_1BPP ? 1 : b.iFormat == BMF_4BPP ? 4 : b.iFormat == BMF_8BPP ? 8 : 24) + 31) / 32 * 4) {}

  // Visual row y (0 is the top row) of the stored rows.
  const BYTE* Row(ULONG y) const {
    const ULONG memory = (rb.fjBitmap & BMF_TOPDOWN) != 0 ? y : rb.cy - 1 - y;
    return rb.abBits + memory * stride;
  }
  // The palette index of a pixel (1-, 4- and 8-bit patterns).
  ULONG Index(const BYTE* row, ULONG x) const {
    switch (rb.iFormat) {
      case BMF_1BPP: return (row[x / 8] >> (7 - x % 8)) & 1;
      case BMF_4BPP: return (x % 2 == 0 ? row[x / 2] >> 4 : row[x / 2]) & 0xF;
      default: return row[x];
    }
  }
  // The colour of a pixel, 0x00BBGGRR.
  ULONG Colour(const BYTE* row, ULONG x) const {
    if (rb.iFormat == BMF_24BPP) return static_cast<ULONG>(row[3 * x] | row[3 * x + 1] << 8 | row[3 * x + 2] << 16);
    const ULONG i = Index(row, x);
    return PaletteEntry(rb, i, rb.iFormat == BMF_1BPP && i == 1 ? kWhite : kBlack);
  }
};

// At most two colours in the order the rows are written: A the first met, B the first other one.
bool TwoColours(const PatternReader& p, ULONG ox, ULONG oy, ULONG* a, ULONG* b) {
  bool haveA = false, haveB = false;
  for (ULONG j = 0; j < p.rb.cy; ++j) {
    const BYTE* row = p.Row((oy + j) % p.rb.cy);
    for (ULONG i = 0; i < p.rb.cx; ++i) {
      const ULONG c = p.Colour(row, (ox + i) % p.rb.cx);
      if (!haveA) {
        *a = c;
        haveA = true;
      } else if (c != *a) {
        if (!haveB) {
          *b = c;
          haveB = true;
        } else if (c != *b) {
          return false;
        }
      }
    }
  }
  if (!haveB) *b = *a;
  return true;
}

void WriteColourArray(CoreOutput& out, ULONG c, const char* end) {
  auto part = [](ULONG v) { return static_cast<INT>((v & 0xFF) * 256 / 255); };
  WritePrintf(out, " [%f %f %f false]", part(c), part(c >> 8), part(c >> 16));
  WriteString(out, end, kModePostScript);
}

BOOL TwoColourPattern(const BrushFillRequest& r, const PatternReader& p, ULONG ox, ULONG oy, bool oneBit, ULONG a,
                      ULONG b) {
  PDEV* pdev = r.pdev;
  CoreOutput& out = pdev->out;
  const RealizedBrush& rb = p.rb;
  const uint64_t rowBytes = (uint64_t{rb.cx} + 7) / 8;
  auto* bits = static_cast<BYTE*>(CoreHeapAlloc(rowBytes));
  if (bits == nullptr) return FALSE;
  if (r.fPathPresent) {
    if (!SaveGraphicsState(pdev)) {
      CoreHeapFree(bits);
      return FALSE;
    }
    WriteClipOperator(pdev, (r.flOptions & FP_WINDINGMODE) != 0);
  }
  const RECTL& area = r.rclBounds;
  WritePrintf(out, "%d %d %d %d", area.left, area.bottom, area.right - area.left, area.top - area.bottom);
  const ULONG fg = oneBit ? PaletteEntry(rb, 0, kBlack) : b;
  const ULONG bg = oneBit ? PaletteEntry(rb, 1, kWhite) : a;
  WriteColourArray(out, fg, "");
  WriteColourArray(out, bg, " ");
  const bool smooth = GetSetting(Settings(pdev), setting::fBitmapSmoothing) != 0;
  WritePrintf(out, "%d %d", static_cast<INT>(rb.cx), static_cast<INT>(rb.cy));
  WriteString(out, smooth ? " true <" : " false <", kModePostScript);
  for (ULONG j = 0; j < rb.cy; ++j) {
    const BYTE* row = p.Row((oy + j) % rb.cy);
    std::memset(bits, 0, rowBytes);
    for (ULONG i = 0; i < rb.cx; ++i) {
      const ULONG x = (ox + i) % rb.cx;
      const bool one = oneBit ? p.Index(row, x) != 0 : p.Colour(row, x) == a;
      if (one) bits[i / 8] |= static_cast<BYTE>(0x80 >> (i % 8));
    }
    WriteHex(out, static_cast<DWORD>(rowBytes), bits, kModePostScript);
  }
  CoreHeapFree(bits);
  WriteString(out, "> prf\n", kModePostScript);
  return r.fPathPresent ? RestoreGraphicsState(pdev) : TRUE;
}

BOOL ImagePattern(const BrushFillRequest& r, const PatternReader& p, ULONG ox, ULONG oy) {
  PDEV* pdev = r.pdev;
  CoreOutput& out = pdev->out;
  const RealizedBrush& rb = p.rb;
  const RECTL& area = r.rclBounds;
  const ULONG px = Remainder(int64_t{area.left} + ox, rb.cx);
  const ULONG py = Remainder(int64_t{area.top} + oy, rb.cy);
  const uint64_t rowBytes = uint64_t{rb.cx} * 3;
  auto* rgb = static_cast<BYTE*>(CoreHeapAlloc(rowBytes));
  if (rgb == nullptr) return FALSE;
  WriteString(out, "<", kModePostScript);
  for (ULONG j = 0; j < rb.cy; ++j) {
    const BYTE* row = p.Row((py + j) % rb.cy);
    for (ULONG i = 0; i < rb.cx; ++i) {
      const ULONG c = p.Colour(row, (px + i) % rb.cx);
      rgb[3 * i] = static_cast<BYTE>(c);
      rgb[3 * i + 1] = static_cast<BYTE>(c >> 8);
      rgb[3 * i + 2] = static_cast<BYTE>(c >> 16);
    }
    WriteHex(out, static_cast<DWORD>(rowBytes), rgb, kModePostScript);
  }
  CoreHeapFree(rgb);
  const bool smooth = GetSetting(Settings(pdev), setting::fBitmapSmoothing) != 0;
  WriteString(out, ">{colspABC setcolorspace\n", kModePostScript);
  WritePrintf(out, "<</ImageType 1 /Width %d /Height %d /BitsPerComponent 8\n", static_cast<INT>(rb.cx),
              static_cast<INT>(rb.cy));
  WriteString(out, smooth ? "/Interpolate true " : "/Interpolate false ", kModePostScript);
  WriteString(out, "/ImageMatrix _i /DataSource _s /Decode [0 1 0 1 0 1]>> image}bind\n", kModePostScript);
  WritePrintf(out, "%d %d %d %d", area.left, area.top, area.right, area.bottom);
  WritePrintf(out, " %d %d", static_cast<INT>(rb.cx), static_cast<INT>(rb.cy));
  WriteString(out, (r.flOptions & FP_WINDINGMODE) != 0 ? " false " : " true ", kModePostScript);
  WriteString(out, r.fPathPresent ? "true pbf\n" : "false pbf\n", kModePostScript);
  return TRUE;
}

BOOL SendOnce(PDEV* pdev, DWORD flag, INT resource) {
  if ((pdev->out.dwJobFlags & flag) != 0) return TRUE;
  if (!SendPSResource(pdev, resource)) return FALSE;
  pdev->out.dwJobFlags |= flag;
  return TRUE;
}

}  // namespace

BOOL FillWithPattern(const BrushFillRequest& r, const RealizedBrush& rb) {
  if (rb.cx == 0 || rb.cy == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!SendOnce(r.pdev, kJobProcsetUtilities, kUtilitiesResource) ||
      !SendOnce(r.pdev, kJobProcsetPatterns, kPatternResource)) {
    return FALSE;
  }
  const int64_t ox = r.pptlBrushOrg != nullptr ? r.pptlBrushOrg->x : 0;
  const int64_t oy = r.pptlBrushOrg != nullptr ? r.pptlBrushOrg->y : 0;
  const ULONG pox = Remainder(ox, rb.cx), poy = Remainder(oy, rb.cy);
  const PatternReader p(rb);
  ULONG a = 0, b = 0;
  if (rb.iFormat == BMF_1BPP) return TwoColourPattern(r, p, pox, poy, true, 0, 0);
  if (rb.iFormat == BMF_24BPP && TwoColours(p, pox, poy, &a, &b)) return TwoColourPattern(r, p, pox, poy, false, a, b);
  return ImagePattern(r, p, pox, poy);
}

}  // namespace velq::pscore
