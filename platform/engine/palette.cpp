// Engine palettes behind HPALETTE.
#include "platform/engine/internal/engine_state.h"

namespace velq::plat::engine {

// Creates and deletes palette objects that callers reach through handles in the shared handle
// table. Creation checks the input for its mode, fills an EnginePalette and inserts it under the
// Gdi kind; deletion looks the handle up with the function here before removing it. The dynamic
// cast makes a Gdi handle to some other sort of object come back as null.
std::shared_ptr<EnginePalette> FindPalette(HPALETTE hpal) {
  return std::dynamic_pointer_cast<EnginePalette>(HandleTable::Instance().Lookup(hpal, KindMask(HandleKind::Gdi)));
}

}  // namespace velq::plat::engine

using namespace velq::plat;
using namespace velq::plat::engine;

PLATFORM_API HPALETTE EngCreatePalette(ULONG iMode, ULONG cColors, ULONG* pulColors, FLONG flRed, FLONG flGreen,
                                       FLONG flBlue) {
  return Guarded<HPALETTE>(nullptr, [&]() -> HPALETTE {
    auto pal = std::make_shared<EnginePalette>();
    pal->mode = iMode;
    switch (iMode) {
      case PAL_INDEXED:
        if (cColors == 0 || !pulColors)
          return Fail<HPALETTE>(nullptr, ERROR_INVALID_PARAMETER);
        pal->colors.assign(pulColors, pulColors + cColors);
        break;
      case PAL_BITFIELDS:
        // Each mask needs at least one bit and no two may share one: 0xF800, 0x07E0 and 0x001F
        // pass, while 0xFF00 beside 0x0FF0 is refused.
        if (flRed == 0 || flGreen == 0 || flBlue == 0 || (flRed & flGreen) || (flRed & flBlue) || (flGreen & flBlue))
          return Fail<HPALETTE>(nullptr, ERROR_INVALID_PARAMETER);
        pal->masks = {flRed, flGreen, flBlue};
        break;
      case PAL_RGB:
      case PAL_BGR:
      case PAL_CMYK:
        break;
      default:
        return Fail<HPALETTE>(nullptr, ERROR_INVALID_PARAMETER);
    }
    HANDLE h = HandleTable::Instance().Insert(HandleKind::Gdi, pal);
    if (!h) return Fail<HPALETTE>(nullptr, ERROR_NOT_ENOUGH_MEMORY);
    return reinterpret_cast<HPALETTE>(h);
  });
}

PLATFORM_API BOOL EngDeletePalette(HPALETTE hpal) {
  return Guarded<BOOL>(FALSE, [&]() -> BOOL {
    // Remove filters by the Gdi kind alone, so this lookup is what keeps another sort of Gdi
    // object from being removed here.
    if (!FindPalette(hpal)) return Fail<BOOL>(FALSE, ERROR_INVALID_HANDLE);
    auto obj = HandleTable::Instance().Remove(hpal, KindMask(HandleKind::Gdi));
    return obj ? TRUE : Fail<BOOL>(FALSE, ERROR_INVALID_HANDLE);
  });
}
