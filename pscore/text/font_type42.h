// Type 42 fonts: the TrueType tables themselves in the font's sfnts strings, glyph data added to
// the strings as text first needs each glyph, and the procedures of PostScript resource 10.
#pragma once

#include "platform/base/types.h"
#include "platform/engine/font_objects.h"
#include "pscore/pdev/pdev_fonts.h"
#include "pscore/text/truetype_info.h"

namespace velq::pscore {

struct PDEV;

// The font (or base font: the record's wNextSlot says which) as Type 42 under name: the tables
// parsed once per record, resource 10 and Check42 once until the page-level restore, the header
// with the sfnts, glyph 0. FALSE when the font cannot be parsed or its header cannot be written
// whole (nothing of the header written; the caller sends it as Type 1); the TrueType information
// is freed then.
BOOL DownloadType42(PDEV* pdev, FONTOBJ* pfo, FontRecord* r, const CHAR* name);
BOOL WriteType42Header(PDEV* pdev, FONTOBJ* pfo, const FontRecord* r, const TrueTypeInfo* info, const CHAR* name);
// The data of a glyph (its components first) into base font 0's sfnts; FALSE for a glyph that
// cannot be sent: one past the font, or a composite with a component that cannot be (a cycle, a
// depth past 16, an index past the font). Such a glyph stays out of the printer.
BOOL AddGlyf(PDEV* pdev, const FontRecord* r, TrueTypeInfo* info, DWORD glyph);
// The glyph hg at code in the font (or base font) name; ch is the text's character of the glyph
// (0 for none): outside glyph-index text its cmap glyph stands for the handle. FALSE when the
// glyph was skipped.
BOOL AddChar(PDEV* pdev, const FontRecord* r, HGLYPH hg, ULONG code, WCHAR ch, BOOL glyphIndexText, const CHAR* name);
// The end of a set of added glyphs (not a new font): the font defined again, and for a base font
// of a defined composite font the composite's entry for base font k and the composite defined
// again.
void EndType42Definition(PDEV* pdev, const FontRecord* r, const CHAR* name, BOOL newFont, INT k);

}  // namespace velq::pscore
