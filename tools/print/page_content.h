// What the print command draws on its pages, through the GDI client as an application draws:
// the sample document's pages, the benchmark page of 500 paths, the benchmark text page, the
// image page, or nothing.
#pragma once

#include <string>

#include "platform/gdi/gdi.h"

namespace velq::print {

enum class Content { Sample, Vector, Text, Image, Blank };

// The benchmark page: 500 paths, path i at x = 36 + (i mod 25) x 21 pt, y = 36 + (i div 25) x
// 35 pt: move to (x, y), a curve through (x + 10, y - 8), (x + 14, y + 20) to (x + 18, y + 10), a
// line to (x + 4, y + 25), closed; filled when i is odd, otherwise stroked with width
// 0.5 + (i mod 4) pt; colour ((i mod 7) / 7, (i mod 5) / 5, (i mod 3) / 3). Drawn in device
// units (points and widths rounded to the device's pixels). False with the last error when a call
// fails.
bool DrawBenchmarkPage(HDC hdc);

// The benchmark text page: lines of DejaVu Sans `points` pt by ExtTextOutW, line n (from 1)
// reading BenchmarkTextLine(n) from x = 36 pt with its baseline at y = 36 + 4/3 x points x n pt
// from the device's origin (the top left of the imageable area); the lines whose baselines lie in
// the imageable area, at most kTextPageLines (at 9 pt: 60 lines 12 pt apart). False with the last
// error when a call fails or the size is outside kTextSizeMin to kTextSizeMax.
inline constexpr int kTextPageLines = 60;
inline constexpr int kTextPageSize = 9;
inline constexpr int kTextSizeMin = 1, kTextSizeMax = 720;
std::u16string BenchmarkTextLine(int n);
bool DrawTextPage(HDC hdc, int points = kTextPageSize);

// Page `page` (from 1) of the sample document: the pages cycle through the kinds of drawing the
// system prints, the vector art page (odd pages) and the text page (even pages).
bool DrawSamplePage(HDC hdc, int page);

// The sample document's text page: a heading in DejaVu Serif Bold 24 pt, paragraphs in DejaVu
// Sans 10 pt (a Latin-1 line, an underlined and a struck-out one), a block of DejaVu Sans Mono, a
// line turned by 45 degrees and a line of CJK text in Droid Sans Fallback, all by ExtTextOutW.
bool DrawSampleTextPage(HDC hdc);

// Logical units of a tenth of a point from the device's origin, whatever the device's resolution.
bool SetTenthsOfAPoint(HDC hdc);

}  // namespace velq::print
