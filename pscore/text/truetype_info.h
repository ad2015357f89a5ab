// The TrueType tables of a font sent as Type 42: the directory to send, the tables copied from the
// font file, the cut of glyf into strings at glyph boundaries and the code-to-glyph table of the
// cmap. The font file is outside input: every offset, length and count is checked before use, and
// a file that fails a check is not parsed (the font then goes out as Type 1).
#pragma once

#include <cstdint>

#include "platform/base/types.h"
#include "platform/engine/font_objects.h"

namespace velq::pscore {

struct PDEV;

constexpr INT kMaxTrueTypeTables = 16;
// The nine tables sent, in this order, and the two kept but not sent.
constexpr INT kSentTableKinds = 9;
constexpr INT kKeptTableKinds = 2;
// A table longer than this is not sent.
constexpr DWORD kMaxTrueTypeTable = 4u * 1024 * 1024;
// glyf strings hold whole glyphs up to this many bytes; other tables go in strings of 32768.
constexpr DWORD kGlyfStringLimit = 16384;
constexpr DWORD kTableStringLimit = 32768;
// A PostScript string of a glyph (and its closing pad byte) holds at most 65535 bytes.
constexpr DWORD kMaxGlyphString = 65534;
// Composite glyphs are followed this deep at most.
constexpr INT kMaxComponentDepth = 16;

struct TrueTypeInfo {
  BYTE* lpDirectory;  // offset table and directory to send
  DWORD cbDirectory;  // 12 + 16 x tables sent
  BYTE* lpTables[kMaxTrueTypeTables];
  DWORD cbTables[kMaxTrueTypeTables];
  DWORD dwTags[kMaxTrueTypeTables];
  INT cTablesSent;  // the first of lpTables are in the directory
  INT cTables;      // sent and kept
  INT iGlyf, iLoca, iHhea, iHmtx, iPost, iHead, iCmap, iMaxp;  // -1 when absent
  INT iFirstGlyfString;  // the sfnts string number of the first glyf string
  INT iLocaFormat;       // 0 short, 1 long offsets
  WORD* lpCodeToGlyph;
  DWORD cCodeToGlyph;
  BOOL fUnicodeCmap;
  BOOL fSymbolCmap;   // the table holds the 256 codes of the page the cmap's symbols lie in
  WORD wSymbolPage;
  BYTE jWinCharSet;
  DWORD cGlyphs;      // maxp numGlyphs
  DWORD* lpLoca;      // numGlyphs + 1 byte offsets into glyf, checked
  BYTE* lpSentGlyfs;  // bit set of the glyphs whose data the printer has
  BYTE* lpInProgress; // bit set of the glyphs being added (their components first)
  BYTE* lpFailedGlyfs; // bit set of the glyphs that cannot be sent
  DWORD* lpGlyfStarts;  // where each glyf string starts in glyf, and the padded end of glyf
  DWORD cGlyfStrings;   // lpGlyfStarts holds one entry more
  SHORT xMin, yMin, xMax, yMax;
  WORD wUnitsPerEm;
  SHORT sUnderlinePosition, sUnderlineThickness;
  BOOL fParsed;
  CHAR szFontName[80];
};

// Parses the face of a font file, a plain font or a collection member whose Microsoft name record
// 1 or 4 is faceName, into info (overwritten: what it held is not freed). The tables are copied
// into the core pool; on failure (ERROR_INVALID_DATA for a file that fails a check,
// ERROR_NOT_ENOUGH_MEMORY) nothing stays allocated in info.
BOOL ParseTrueTypeBytes(const BYTE* file, uint64_t size, const WCHAR* faceName, BYTE jWinCharSet, TrueTypeInfo* info);
// The same for the FONTOBJ's TrueType file and its IFIMETRICS face name.
BOOL ParseTrueTypeFont(PDEV* pdev, FONTOBJ* pfo, const WCHAR* faceName, TrueTypeInfo* info);
// Frees what the information holds and the information itself (from the core pool).
void FreeTrueTypeInfo(TrueTypeInfo* info);
// An empty information (no tables), and one emptied of what it holds.
void InitTrueTypeInfo(TrueTypeInfo* info);
void ClearTrueTypeInfo(TrueTypeInfo* info);

// The glyf string of a glyph and its offset inside it; FALSE for a glyph past the font.
BOOL GlyfStringOf(const TrueTypeInfo* info, DWORD glyph, DWORD* string, DWORD* offset);
// The glyph for a character through the cmap; 0 when the cmap has none.
WORD CmapGlyph(const TrueTypeInfo* info, WCHAR c);

}  // namespace velq::pscore
