// The TrueType download: the records of the fonts sent, the budget of printer memory they take,
// the choice between outlines and bitmaps, the DSC brackets of each definition, the Type 3 format
// of glyph bitmaps, the Type 1 and Type 42 formats of outlines and the composite (Type 0) fonts over base
// fonts of 250 glyphs.
#pragma once

#include "platform/base/types.h"
#include "platform/engine/font_objects.h"
#include "pscore/pdev/pdev_fonts.h"

namespace velq::pscore {

struct PDEV;

constexpr ULONG kRecordBitmap = 0x1;          // flFlags: a Type 3 font
constexpr ULONG kRecordType42 = 0x2;          // flFlags: outlines to go out as Type 42
constexpr ULONG kRecordSimulations = 0x6000;  // FO_SIM_BOLD | FO_SIM_ITALIC
constexpr ULONG kGlyphsPerBaseFont = 250;
constexpr ULONG kFirstBaseCode = 4;
// Fonts of this many glyphs or more are composite fonts.
constexpr ULONG kCompositeGlyphs = 256;
// Base fonts are addressed by one byte after the escape: 256 base fonts of 250 slots.
constexpr ULONG kMaxSlots = 256 * kGlyphsPerBaseFont;
constexpr WORD kNoSlot = 0xFFFF;
// Absent from the record: a glyph past the font's count, or one without a slot.
constexpr ULONG kAbsentGlyph = 0xFFFFFFFFu;

inline BOOL IsComposite(const FontRecord* r) { return r->cGlyphs >= kCompositeGlyphs ? TRUE : FALSE; }

// TRUE for outlines, FALSE for a bitmap font; the thresholds are worked out on first use.
// gs.lFontSize must hold the realisation's size.
BOOL ChooseOutline(PDEV* pdev, FONTOBJ* pfo);
FontRecord* FindFontRecord(PDEV* pdev, FONTOBJ* pfo, BOOL outlines);
// The budget, then the next record (cleared); NULL when none can be had.
FontRecord* ReserveFontRecord(PDEV* pdev, FONTOBJ* pfo, DWORD fileSize);

// Sends the font of the realisation and the glyphs of the string that the printer lacks. *record
// receives the font's record and *redefined whether a definition was written. FALSE when the
// download failed (what was written stays a renderable stream).
BOOL DownloadTrueTypeFont(PDEV* pdev, FONTOBJ* pfo, STROBJ* pstro, BOOL outlines, BOOL* redefined,
                          FontRecord** record);

// The format bits of a record for the realisation: its simulations, a bitmap font, Type 42.
ULONG RecordFormatFlags(PDEV* pdev, FONTOBJ* pfo, BOOL outlines);
// The header of a new single font in the record's format (Type 42 falling back to Type 1), and
// the end of its definition.
BOOL WriteFontHeader(PDEV* pdev, FONTOBJ* pfo, FontRecord* r, const CHAR* name);
void EndNewFontDefinition(PDEV* pdev, const FontRecord* r, const CHAR* name);

// The whole face for DOWNLOADFACE: without a glyph map as the text download sends it (every glyph
// while a font download job runs); with one (256 glyph handles by character code) a single font
// of codes 0 to 254 by their standard names, outside the font records and their budget. FALSE
// when nothing could be sent.
BOOL DownloadFontFace(PDEV* pdev, FONTOBJ* pfo, const DWORD* handles);

// The number of a glyph in the downloaded font: its handle for a font of fewer than 256 glyphs,
// its slot for a composite font; kAbsentGlyph when the printer does not have it.
ULONG GlyphIndexInFont(const FontRecord* r, HGLYPH hg);

// The DSC brackets of a definition.
void BeginFont(PDEV* pdev, const CHAR* name);
void EndFont(PDEV* pdev);
void IncludeFont(PDEV* pdev, const CHAR* name);

// Type 3 parts.
BOOL WriteType3Header(PDEV* pdev, FONTOBJ* pfo, const FontRecord* r, const CHAR* name);
BOOL WriteType3Glyph(PDEV* pdev, FONTOBJ* pfo, const FontRecord* r, HGLYPH hg, ULONG code);
// The bitmap's rows (height x ((width + 7) / 8) bytes) as hex or ASCII85 strings, split into a
// procedure of strings above 65535 bytes, followed by a blank. Nothing for an empty bitmap.
BOOL WriteGlyphBitmapData(PDEV* pdev, const GLYPHBITS* pgb);
// The em of the realisation in device pixels, at least 1.
LONG DeviceEm(FONTOBJ* pfo);

// Composite fonts.
WORD RenumberGlyph(FontRecord* r, HGLYPH hg);
INT CountNewBaseFonts(PDEV* pdev, FontRecord* r, STROBJ* pstro);
BOOL WriteCompositeFont(PDEV* pdev, const FontRecord* r);
// The name of base font k of a record (the record's name and the base-font suffix).
void BaseFontName(const FontRecord* r, INT k, CHAR* name);

// Calls back with each glyph position of the string, batch by batch; FALSE from the callback
// stops the walk and is returned.
typedef BOOL (*PFN_GLYPHVISIT)(void* context, const GLYPHPOS& gp);
BOOL ForEachGlyph(STROBJ* pstro, void* context, PFN_GLYPHVISIT visit);

}  // namespace velq::pscore
