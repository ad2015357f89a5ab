// Test pages that show where they land: each fills its printable area with the colour of its own
// page number and carries a black marker at its top-left corner and a smaller one at its top
// right. A probe finds every page on a rendered sheet, its bounding box and which way it faces.
#pragma once

#include <cstdint>
#include <vector>

#include "tests/support/ghostscript.h"
#include "tests/support/journal_builder.h"

namespace velq::test {

// Distinct colours for pages 1 to kTestPageColours (0x00BBGGRR), none black or white.
constexpr int kTestPageColours = 25;
uint32_t TestPageColour(int page);

// The records of one test page (opened and ended here) for a printable area of width x height
// device units.
void AddTestPage(JournalBuilder& b, int page, int32_t width, int32_t height, uint16_t paper = 9,
                 uint16_t orientation = 1);

struct FoundPage {
  int page = 0;
  int left = 0, top = 0, right = 0, bottom = 0;  // bounding box of its colour, right and bottom exclusive
  long pixels = 0;
  bool markers = false;    // a large and a small marker at two adjacent corners
  int rightX = 0, rightY = 0;  // the page's own right and down directions on the raster (unit axes)
  int downX = 0, downY = 0;
  double cx() const { return (left + right) / 2.0; }
  double cy() const { return (top + bottom) / 2.0; }
  int width() const { return right - left; }
  int height() const { return bottom - top; }
};

// The test pages on a raster (RGB), in page order; pages smaller than minPixels are ignored.
std::vector<FoundPage> FindTestPages(const Raster& raster, long minPixels = 64);

}  // namespace velq::test
