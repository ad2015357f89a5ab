// The PDEV's records of the fonts it sent to the printer and of the fonts the document supplied,
// and the DSC font comments that read them. The table holds 128 records from PDEV creation on;
// the TrueType download fills them and adds its parsed tables to a record.
#pragma once

#include "platform/base/types.h"

namespace velq::pscore {

struct PDEV;
struct TrueTypeInfo;

constexpr INT kFontRecordCount = 128;
constexpr size_t kFontNameSize = 80;

// One font sent to the printer. The buffers (glyph list, sent-glyph bit set, slots, TrueType
// information) come from the core pool and belong to the record.
struct FontRecord {
  ULONG iUniq;              // FONTOBJ iUniq when it was sent
  ULONG iTTUniq;
  ULONG flFlags;            // FO_SIM_BOLD, FO_SIM_ITALIC; bit 0 a bitmap (Type 3) font
  ULONG cGlyphs;
  ULONG* lpGlyphs;          // the glyph list
  BOOL fIdentity;           // the list holds 0 .. cGlyphs - 1
  LONG lFontSize;           // 24.8 points when it was sent
  CHAR szName[kFontNameSize];
  BYTE* lpSentGlyphs;       // bit set of the glyphs already in the printer
  TrueTypeInfo* lpTTInfo;   // the parsed tables of a Type 42 font
  BOOL fType42;
  BOOL fStandardNames;
  INT cBaseFonts;
  BOOL fCompositeDefined;
  WORD wNextSlot;
  WORD* lpSlots;            // slot per glyph (fonts of more than 250 glyphs)
};

// A font the document supplied, for %%DocumentSuppliedFonts (newest first).
struct SuppliedFont {
  SuppliedFont* lpNext;
  CHAR szName[kFontNameSize];
};

// The empty table of 128 records; FALSE when the pool has no room.
BOOL AllocFontRecords(PDEV* pdev);
// Frees every record's buffers and clears the records, the announced-font bits, the count of
// records in use and the bytes used.
void ClearFontRecords(PDEV* pdev);
// ClearFontRecords and the table itself.
void FreeFontRecords(PDEV* pdev);

// Remembers a supplied font (once per name); FALSE when the pool has no room.
BOOL AddSuppliedFont(PDEV* pdev, const CHAR* name);
void FreeSuppliedFonts(PDEV* pdev);

// The DSC font comments: in the header the two "(atend)" lines, in the trailer the needed
// device fonts and the supplied fonts, one "%%+ " line each.
void WriteFontComments(PDEV* pdev, BOOL final);

}  // namespace velq::pscore
