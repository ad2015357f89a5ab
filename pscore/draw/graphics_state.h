// The graphics state the core mirrors: what the printer's interpreter currently holds, kept so
// that an attribute is written only when it changes, and saved and restored with the PostScript
// graphics state (each gsave the core writes pushes a copy, each grestore pops it).
//
// A cached value of -1 (0xFFFFFFFF for the colour) has not been written yet and forces the next
// write. Each copy of the block owns its own style array; the re-encoded font list is shared
// between a level and the levels saved below it (a level only ever adds nodes in front).
#pragma once

#include "platform/base/types.h"
#include "platform/engine/ddi_types.h"

namespace velq::pscore {

struct PDEV;

// Bits of fGState.
constexpr DWORD kGStateSaved = 0x1;           // at least one gsave level is open
constexpr DWORD kGStatePathTransform = 0x4;   // an SM is owed
constexpr DWORD kGStateHatchSent = 0x10;      // PostScript resource 8 was sent in this level
constexpr DWORD kGStateReencodeSent = 0x20;   // PostScript resource 7 was sent in this level
constexpr DWORD kGStateEpsfDefined = 0x200;   // the EPSF procedures were defined in this level
// The procedure flags: procedures that a restore of the page removes.
constexpr DWORD kGStateProcedureFlags = kGStateHatchSent | kGStateReencodeSent | kGStateEpsfDefined;

constexpr ULONG kColourNotWritten = 0xFFFFFFFFu;
constexpr LONG kDefaultFontSize = 10 * 256;  // 10 points in 24.8

// One font identity whose re-encoding was sent.
struct ReencodedFont {
  ReencodedFont* lpNext;
  ULONG iFontId;
};

struct GraphicsState {
  DWORD fGState;
  LINEATTRS LineAttrs;        // the last LINEATTRS written; pstyle is the block's own copy
  LONG lLineWidth;            // 24.8, as last written with sl
  ULONG ulColor;              // 0x00BBGGRR after the colour maps
  ULONG iFontId;              // FONTOBJ iUniq of the font last selected, 0 none
  BOOL fFontSubstituted;
  XFORML xfFont;
  SHORT sEmHeight;
  XFORML xfPath;
  LONG lFontSize;             // 24.8 points
  BYTE* lpFontsAnnounced;     // bit set of the device fonts announced (shared by all levels)
  CHAR szCurrentFont[80];
  CHAR szCurrentFontPS[80];   // the name made safe for PostScript; empty: not built
  ReencodedFont* lpReencodedFonts;
};

// One saved copy on the stack of gsave levels, newest first.
struct SavedGraphicsState {
  SavedGraphicsState* lpNext;
  GraphicsState state;
};

// The initial values: line attributes flags 1, join 2, end cap 2, miter limit 10; width, colour
// and font 0; identity transforms; a 10-point font; no re-encoded fonts. Reset also clears fGState.
void InitGraphicsState(PDEV* pdev);
void ResetGraphicsState(PDEV* pdev);
// gsave: pushes a copy of the block (FALSE, nothing written, when the pool has no room) and
// writes "gs\n". grestore: pops the newest copy back and writes "gr\n"; FALSE with nothing written
// when no level is open.
BOOL SaveGraphicsState(PDEV* pdev);
BOOL RestoreGraphicsState(PDEV* pdev);
// "flushfonts\n", the downloaded-font records forgotten, then every open level restored.
void FlushFonts(PDEV* pdev);
// Frees the saved levels, the style arrays and the re-encoded list (the PDEV's end).
void FreeGraphicsState(PDEV* pdev);

// Writes the colour (0x00BBGGRR) unless it is already current: pure black or white while all
// colours print black, else through the colour maps, as an RGB or a grey value.
BOOL SetDeviceColor(PDEV* pdev, const ULONG* color);

// The grey weights of the job (red, green, blue; 77, 151, 28 unless the model says otherwise).
void SetGreyWeights(PDEV* pdev);

}  // namespace velq::pscore
