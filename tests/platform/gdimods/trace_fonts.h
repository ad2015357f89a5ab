// The device fonts of the recording graphics DLL (trace_fonts.cpp).
#pragma once

#include "platform/engine/engine.h"
#include "platform/engine/font_objects.h"

namespace gdimod {

// Fonts 1 to 3: Helvetica, Courier and Times-Roman.
constexpr ULONG kDeviceFontCount = 3;

IFIMETRICS* QueryFont(DHPDEV dhpdev, ULONG_PTR iFile, ULONG iFace, ULONG_PTR* pid);
PVOID QueryFontTree(DHPDEV dhpdev, ULONG_PTR iFile, ULONG iFace, ULONG iMode, ULONG_PTR* pid);
LONG QueryFontData(DHPDEV dhpdev, FONTOBJ* pfo, ULONG iMode, HGLYPH hg, GLYPHDATA* pgd, PVOID pv, ULONG cjSize);
BOOL QueryAdvanceWidths(DHPDEV dhpdev, FONTOBJ* pfo, ULONG iMode, HGLYPH* phg, PVOID pvWidths, ULONG cGlyphs);

}  // namespace gdimod
