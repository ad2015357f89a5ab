// The standard glyph names of a font downloaded for a face: the names of the Windows Latin 1
// vector (LATENC) code by code, code 0 being /.notdef.
#pragma once

#include "platform/base/types.h"
#include "pscore/pdev/pdev_fonts.h"

namespace velq::pscore {

struct PDEV;

// The name of a character code without its slash; codes past 255 are .notdef.
const CHAR* StandardGlyphName(ULONG code);
// A record's glyphs go by their standard names: the record asks for them, no font download job is
// running and the font's character set is ANSI.
BOOL UsesStandardNames(PDEV* pdev, const FontRecord* r, BYTE charSet);

}  // namespace velq::pscore
