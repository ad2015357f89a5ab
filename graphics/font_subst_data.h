// `ModelDrvFontSubstData`: the printer fonts whose characters the model substitutes, per model
// index. Every entry's characters are drawn with a TrueType substitute font and reach the printer
// as the device codes given.
#pragma once

#include "platform/base/types.h"

#define FONTSUBST_ANY 0xFFFFFFFFu  // weight or italic that matches every value

typedef struct _FONTDESC {
  WCHAR szFaceName[32];
  DWORD dwWeight;  // FONTSUBST_ANY: any
  DWORD dwItalic;  // FONTSUBST_ANY: any
  DWORD dwCharSet;
  BYTE bPitchAndFamily;
  BYTE bTrueTypeOnly;
} FONTDESC;

typedef struct _FONTSUBSTLIST {
  const WORD* lpChars;
  DWORD cChars;
  const FONTDESC* lpSubstitute;
  const WORD* lpDeviceCodes;  // one per character
  DWORD dwReserved;           // 1, not read
} FONTSUBSTLIST;

typedef struct _FONTSUBSTENTRY {
  const FONTDESC* lpPrinterFont;
  DWORD cLists;
  const FONTSUBSTLIST* lpLists;
} FONTSUBSTENTRY;

typedef struct _FONTSUBSTTABLE {
  const FONTSUBSTENTRY* lpEntries;
  DWORD cEntries;
} FONTSUBSTTABLE;

// One row per model index of the family.
extern const FONTSUBSTTABLE ModelDrvFontSubstData[];
extern const INT iNumFontSubstRows;

// The model's row, NULL when the model index has none.
const FONTSUBSTTABLE* ModelFontSubstTable(INT modelIndex);
