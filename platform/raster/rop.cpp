// Raster operations: rop3 codes on pattern, source and destination bits, and the rop2 codes of
// pens as the rop3 codes of pattern and destination.
#include "platform/raster/internal/raster_internal.h"

namespace velq::plat::raster {

ULONG ApplyRop3(ULONG rop3, ULONG p, ULONG s, ULONG d) noexcept {
  switch (rop3 & 0xFFu) {
    case 0x00: return 0;
    case 0xFF: return 0xFFFFFFFFu;
    case 0xAA: return d;
    case 0xCC: return s;
    case 0xF0: return p;
    case 0x55: return ~d;
    case 0x33: return ~s;
    case 0x66: return s ^ d;
    case 0x5A: return p ^ d;
    case 0x88: return s & d;
    case 0xEE: return s | d;
    default: break;
  }
  ULONG r = 0;
  for (ULONG m = 0; m < 8; ++m) {
    if (((rop3 >> m) & 1u) == 0) continue;
    r |= ((m & 4u) ? p : ~p) & ((m & 2u) ? s : ~s) & ((m & 1u) ? d : ~d);
  }
  return r;
}

ULONG Rop2ToRop3(ULONG rop2) noexcept {
  static const BYTE kTable[16] = {0xFF, 0x00, 0x05, 0x0A, 0x0F, 0x50, 0x55, 0x5A,
                                  0x5F, 0xA0, 0xA5, 0xAA, 0xAF, 0xF0, 0xF5, 0xFA};
  return kTable[rop2 & 0x0Fu];
}

bool Rop3UsesSource(ULONG rop3) noexcept { return (((rop3 >> 2) ^ rop3) & 0x33u) != 0; }
bool Rop3UsesPattern(ULONG rop3) noexcept { return (((rop3 >> 4) ^ rop3) & 0x0Fu) != 0; }
bool Rop3UsesDest(ULONG rop3) noexcept { return (((rop3 >> 1) ^ rop3) & 0x55u) != 0; }

}  // namespace velq::plat::raster
