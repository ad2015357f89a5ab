// The engine's six standard hatch surfaces, made once for the process.
#include <array>

#include "platform/raster/internal/raster_internal.h"

namespace velq::plat::raster {
namespace {

// Draws the 1-bit hatch patterns bit by bit and wraps each in a surface header. The headers point
// into the bits array of the same object, so a HatchSet must stay where it was built: a copy's
// surfaces would still refer to the original's bits. HatchSurface builds the one static set on
// first use and hands out pointers into it, which callers share and do not own.
struct HatchSet {
  std::array<std::array<BYTE, 8 * 4>, HS_DDI_MAX> bits{};  // 8 rows of 4 bytes each
  std::array<SURFOBJ, HS_DDI_MAX> surfaces{};

  HatchSet() {
    for (ULONG s = 0; s < HS_DDI_MAX; ++s) {
      for (int y = 0; y < 8; ++y) {
        BYTE row = 0;
        for (int x = 0; x < 8; ++x) {
          const bool h = y == 0, v = x == 0, f = x == y, b = x == 7 - y;
          bool on = false;
          switch (s) {
            case HS_HORIZONTAL: on = h; break;
            case HS_VERTICAL: on = v; break;
            case HS_FDIAGONAL: on = f; break;
            case HS_BDIAGONAL: on = b; break;
            case HS_CROSS: on = h || v; break;
            default: on = f || b; break;
          }
          if (on) row = static_cast<BYTE>(row | (0x80u >> x));
        }
        // Only the first byte of each 4-byte row carries pixels; the other three stay zero from
        // the initialiser.
        bits[s][static_cast<size_t>(y) * 4] = row;
      }
      SURFOBJ& so = surfaces[s];
      so.sizlBitmap = SIZEL{8, 8};
      so.cjBits = 32;
      so.pvBits = bits[s].data();
      so.pvScan0 = bits[s].data();
      so.lDelta = 4;
      so.iUniq = s + 1;
      so.iBitmapFormat = BMF_1BPP;
      so.iType = STYPE_BITMAP;
      so.fjBitmap = BMF_TOPDOWN;
    }
  }
};

}  // namespace

SURFOBJ* HatchSurface(ULONG iHatch) noexcept {
  // C++ makes this initialisation thread-safe, so concurrent first calls still build one set.
  static HatchSet set;  // kept for the life of the process
  return iHatch < HS_DDI_MAX ? &set.surfaces[iHatch] : nullptr;
}

}  // namespace velq::plat::raster
