// Text output (slot 6): the substitution of printer fonts for TrueType fonts, the selection of
// the string's font in the interpreter, re-encoding, and the glyphs with the show procedures of
// the procset, one string per run, with explicit advances where GDI places every glyph.
#pragma once

#include <cstddef>

#include "platform/base/types.h"
#include "platform/engine/ddi_objects.h"
#include "platform/engine/font_objects.h"
#include "pscore/pdev/pdev_fonts.h"

namespace velq::pscore {

struct PDEV;
struct DeviceFont;

// One text call.
struct TextContext {
  FLONG flAccel;
  ULONG iDevFont;      // the device font printed with (the FONTOBJ's or the substitute's)
  BOOL fDevice;        // a device font or a substitution
  BOOL fSubstituted;
  BOOL fReencode;
  BOOL fItalic;
  BOOL fBold;
  FontRecord* lpRecord;  // the downloaded font of a TrueType string
  BOOL fBitmapFont;      // the TrueType font went out as a bitmap font
  BOOL fPlaceAll;        // every glyph at its own position (a bitmap font on a turned baseline)
};

// The substitution table: read at PDEV creation from the printer data value "TTFontSubTable",
// else the model's table; freed with the PDEV.
void ReadTTFontSubTable(PDEV* pdev, HANDLE hPrinter);
void CopyDefaultSubTable(PDEV* pdev);
void FreeTTFontSubTable(PDEV* pdev);
// Whether a table of size bytes is well formed: pairs of names, each ended inside it, the table
// ended by an empty name.
BOOL CheckSubTable(const BYTE* table, size_t size);
// The printer-font name paired with the face in the PDEV's table, or NULL.
const WCHAR* LookupSubstitute(const PDEV* pdev, const WCHAR* face);
// The printer data value of index 0 ("TTFontSubTable"), 1 ("TrayFormTable") or 2
// ("PrinterData"), its size first from the matching size value: a pool copy, or NULL.
BYTE* ReadPrinterDataBlob(HANDLE hPrinter, INT index, DWORD* size);

BOOL IsCodePage1252Text(STROBJ* pstro);
ULONG FindDeviceFontByName(PDEV* pdev, const CHAR* name);
ULONG FindSubstitute(PDEV* pdev, FONTOBJ* pfo, BOOL cp1252);

BOOL SelectFont(PDEV* pdev, FONTOBJ* pfo, STROBJ* pstro, TextContext& tc);
void WriteFontSelection(PDEV* pdev, BOOL prefix, BOOL bold, BOOL bitmapFont, BOOL vertical);
void ReencodeIfNeeded(PDEV* pdev, FONTOBJ* pfo, const GLYPHPOS* gp, ULONG count, TextContext& tc,
                      const WCHAR* pwszOrg);
BOOL WriteText(PDEV* pdev, ULONG count, GLYPHPOS* gp, FONTOBJ* pfo, TextContext& tc, const WCHAR* pwszOrg);

// The code kinds of the string bodies.
enum CodeKind { kCodes8, kCodesComposite, kCodesDbcs };
// One string: "(...)" through the string filter, or "<~...~>" with ASCII85 when a85.
BOOL WriteCodeString(PDEV* pdev, const WORD* codes, ULONG count, CodeKind kind, DWORD dbcsFlags, BOOL a85);
// The bodies; each writes its bytes into the filter open at the top.
BOOL WriteStringBytes(PDEV* pdev, ULONG count, const WORD* codes);
BOOL WriteCompositeCodes(PDEV* pdev, ULONG count, const WORD* codes);
BOOL WriteDbcsCodes(PDEV* pdev, ULONG count, const WORD* codes, DWORD recordFlags);
// A glyph absent from its font, from its bitmap.
BOOL WriteGlyphBitmap(PDEV* pdev, const GLYPHPOS* gp);
// The glyphs one by one: present glyphs (codes not kAbsentCode) in strings, absent ones as
// bitmaps.
constexpr WORD kAbsentCode = 0xFFFF;
BOOL WriteGlyphsOneByOne(PDEV* pdev, ULONG count, const GLYPHPOS* gp, const WORD* codes, CodeKind kind,
                         DWORD dbcsFlags, BOOL explicitPositions, const TextContext& tc);
// The show operator of the state: TO/BTO with the outline width, TT/BTT for pattern text,
// else BT/_T.
const char* ShowOperator(const PDEV* pdev, const TextContext& tc);

}  // namespace velq::pscore

BOOL pdlTextOut(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, RECTL* prclExtra, RECTL* prclOpaque,
                BRUSHOBJ* pboFore, BRUSHOBJ* pboOpaque, POINTL* pptlOrg, MIX mix);
