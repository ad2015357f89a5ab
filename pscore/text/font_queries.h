// GDI's font queries for device fonts (slots 7, 8, 9 and 11) and the font size of a realisation.
#pragma once

#include "platform/base/types.h"
#include "platform/engine/ddi_enable.h"
#include "platform/engine/font_objects.h"

namespace velq::pscore {

struct PDEV;

// The query codes.
#ifndef QFT_KERNPAIRS
#define QFT_LIGATURES 1
#define QFT_KERNPAIRS 2
#define QFT_GLYPHSET 3
#endif
#ifndef QFD_GLYPHANDBITMAP
#define QFD_GLYPHANDBITMAP 1
#define QFD_GLYPHANDOUTLINE 2
#define QFD_MAXEXTENTS 3
#endif
#ifndef QAW_GETWIDTHS
#define QAW_GETWIDTHS 0
#define QAW_GETEASYWIDTHS 1
#endif

// The em of the realisation in 24.8 points, or -1 without a transform: the font transform goes
// into *xform (when given) and sEmHeight takes the font's units per em.
LONG GetFontSize(PDEV* pdev, FONTOBJ* pfo, XFORML* xform);

// The length of a vector, rounded up.
LONG VectorLength(LONG x, LONG y);

}  // namespace velq::pscore

IFIMETRICS* pdlQueryFont(DHPDEV dhpdev, ULONG_PTR iFile, ULONG iFace, ULONG_PTR* pid);
PVOID pdlQueryFontTree(DHPDEV dhpdev, ULONG_PTR iFile, ULONG iFace, ULONG iMode, ULONG_PTR* pid);
LONG pdlQueryFontData(DHPDEV dhpdev, FONTOBJ* pfo, ULONG iMode, HGLYPH hg, GLYPHDATA* pgd, PVOID pv, ULONG cjSize);
BOOL pdlQueryAdvanceWidths(DHPDEV dhpdev, FONTOBJ* pfo, ULONG iMode, HGLYPH* phg, PVOID pvWidths, ULONG cGlyphs);
ULONG pdlFontManagement(SURFOBJ* pso, FONTOBJ* pfo, ULONG iMode, ULONG cjIn, PVOID pvIn, ULONG cjOut, PVOID pvOut);
