// What the engine knows of a brush it made: the description its maker gave (pattern surface,
// hatch style, translation), for the engine's own drawing of brushes.
#pragma once

#include "platform/engine/objects.h"

namespace velq::plat::engine {

// The description of an engine-made brush, or nullptr for any other BRUSHOBJ.
const EngineBrushDesc* BrushDescription(BRUSHOBJ* pbo);

}  // namespace velq::plat::engine
