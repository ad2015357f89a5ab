// The pieces of DrvFontManagement that its modes share: the face download of DOWNLOADFACE, the
// model's font-download lists, and the soft-font descriptor block of a TrueType font.
#pragma once

#include "platform/base/types.h"
#include "platform/engine/font_objects.h"

namespace velq::pscore {

struct PDEV;

// A glyph map: a WORD 1, a WORD of padding, 256 DWORD glyph handles by character code.
constexpr ULONG kGlyphMapSize = 4 + 256 * 4;

// DOWNLOADFACE: nothing while the job is recorded; otherwise the font's size, then a device font
// checked and a TrueType font sent whole, with the glyph map of pvIn when cjIn is at least its
// size, without one when cjIn is 0. A cjIn in between, a missing map or a font that is neither:
// ERROR_INVALID_PARAMETER, FALSE.
ULONG DownloadFace(PDEV* pdev, FONTOBJ* pfo, ULONG cjIn, const void* pvIn);

// Runs the model's font-download list n (0 to 6) on the job's settings; nothing when the model
// has none.
void RunFontList(PDEV* pdev, INT n);

// TRUE while the PDEV is being disabled (nothing more is written).
BOOL BeingDisabled(const PDEV* pdev);

// The descriptor block of a TrueType font (the block's magic, its size, then a device-font record
// of the font: its short name, a width per code from the font's hmtx, a copy of its IFIMETRICS),
// built around the download of the font with a glyph map of its cmap. pvIn's first DWORD is the
// soft font's destination; the block's size goes into pvOut's first DWORD. The caller has
// checked that pvIn holds 4 bytes and pvOut 4 bytes, and that the font is not a device font.
// TRUE unless the PDEV is being disabled; FALSE with the last error set when the font cannot be
// read, the pool has no room or the download fails (no descriptor is kept then).
ULONG BuildFontDescriptor(PDEV* pdev, FONTOBJ* pfo, const void* pvIn, PVOID pvOut);

}  // namespace velq::pscore
