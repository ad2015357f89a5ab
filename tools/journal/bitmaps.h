// Export of a journal's bitmaps as PNG files: DIR/bitmap-<index>.png, 8-bit RGB, top row first.
// Indexed pixels go through the bitmap's palette record (RGBQUAD colours) or, without one, a grey
// ramp; 24-bpp pixels hold blue first; 16- and 32-bpp pixels go through the palette's masks or
// the standard ones.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "finishing/journal/le.h"
#include "finishing/journal/records.h"

namespace velq::journaltool {

// A decoded bitmap as RGB rows, top row first.
struct RgbImage {
  uint32_t width = 0, height = 0;
  std::vector<uint8_t> rgb;
};

// Converts a decoded tiled bitmap (rows in stored order) to RGB; palette may be null.
bool ToRgb(const journal::Bitmap& bm, const std::vector<uint8_t>& stored, const journal::Palette* palette,
           RgbImage& out);
bool WritePng(const std::string& path, const RgbImage& image);

// Writes every bitmap of the journal; messages name what was written and what was skipped.
// Returns 0 when all were written, 1 when the journal or a bitmap is faulty, 2 when a file
// cannot be written.
int ExportBitmaps(journal::Bytes file, const std::string& dir, std::string& messages);

}  // namespace velq::journaltool
