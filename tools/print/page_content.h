// What the print command draws on its pages, through the GDI client as an application draws:
// the sample document's pages, the benchmark page of 500 paths, the image page, or nothing.
#pragma once

#include "platform/gdi/gdi.h"

namespace velq::print {

enum class Content { Sample, Vector, Image, Blank };

// The benchmark page: 500 paths, path i at x = 36 + (i mod 25) x 21 pt, y = 36 + (i div 25) x
// 35 pt: move to (x, y), a curve through (x + 10, y - 8), (x + 14, y + 20) to (x + 18, y + 10), a
// line to (x + 4, y + 25), closed; filled when i is odd, otherwise stroked with width
// 0.5 + (i mod 4) pt; colour ((i mod 7) / 7, (i mod 5) / 5, (i mod 3) / 3). Drawn in device
// units (points and widths rounded to the device's pixels). False with the last error when a call
// fails.
bool DrawBenchmarkPage(HDC hdc);

// Page `page` (from 1) of the sample document: the pages cycle through the kinds of drawing the
// system prints (today one: the vector art page).
bool DrawSamplePage(HDC hdc, int page);

// Logical units of a tenth of a point from the device's origin, whatever the device's resolution.
bool SetTenthsOfAPoint(HDC hdc);

}  // namespace velq::print
