// The engine's loaded TrueType faces: the file's bytes, the checked tables, the IFIMETRICS and the
// FreeType face over the same bytes. FreeType calls go through WithFreeType, one at a time.
#pragma once

#include <freetype/freetype.h>
#include <ft2build.h>

#include <functional>

#include "platform/engine/font_engine.h"
#include "platform/engine/internal/ifimetrics_build.h"
#include "platform/engine/internal/truetype.h"

namespace velq::plat {

struct TrueTypeFace {
  FontFileBytes file;
  tt::Face tables;
  tt::IfiBlock ifi;
  ULONG iTTUniq = 0;
  FT_Face ft = nullptr;
  ~TrueTypeFace();
};

namespace engine {

// Runs f under the lock of the layer's FreeType library; false when the library cannot start.
bool WithFreeType(const std::function<void(FT_Library)>& f);

}  // namespace engine
}  // namespace velq::plat
