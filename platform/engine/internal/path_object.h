// The engine's own check on the paths it is handed.
#pragma once

#include "platform/engine/engine.h"

namespace velq::plat::engine {

// Whether ppo is a live path that the engine made.
bool IsEnginePath(PATHOBJ* ppo);

}  // namespace velq::plat::engine
