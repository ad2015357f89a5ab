// The graphics-side forms of the model callbacks that the rendering-side control block carries:
// the job-finishing callback (the queries of the job-finishing core and of the journal player),
// the bitmap callback, the EMF-setting getter and the wide-string copy.
//
// Blocks that the queries answer into (the escape data of the journal player and the records of
// the job-finishing core) are fixed byte layouts:
// - code 8 (user page order): DWORD pages of the job, DWORD entries (0 asks for the number of
//   pages to print, answered in that field), then the page numbers as DWORDs;
// - code 10: the 32-byte rotation rule (DWORD kind, WORD, WORD, DWORD, DWORD, DWORD, WORD, WORD,
//   WORD, WORD, DWORD);
// - code 11: one DWORD, the largest number of characters substituted in one font;
// - codes 12 and 13: the substitution query block below, answered from byte 78 (code 12: the
//   characters as WORDs) or from byte 77 (code 13: FONTCODEITEM records).
#pragma once

#include <cstddef>

#include "model/devmode.h"
#include "model/mcb.h"
#include "platform/base/types.h"

// Query codes of the job-finishing callback.
#define JFQUERY_BOOKLET 7
#define JFQUERY_PHYS_ORDER 8
#define JFQUERY_ROTATION 10
#define JFQUERY_MAX_SUBST_CHARS 11
#define JFQUERY_SUBST_CHARS 12
#define JFQUERY_FONT_CODE_DATA 13

// The substitution query block (the answer follows from byte 77 or 78).
#define SUBSTQUERY_FACE 0       // WCHAR[32]
#define SUBSTQUERY_WEIGHT 64    // DWORD
#define SUBSTQUERY_ITALIC 68    // DWORD 0 or 1
#define SUBSTQUERY_CHARSET 72   // DWORD
#define SUBSTQUERY_CAPACITY 76  // BYTE
#define SUBSTQUERY_COUNT 77     // BYTE
#define SUBSTQUERY_CHARS 78     // code 12: WORD characters
#define SUBSTQUERY_ITEMS 77     // code 13: FONTCODEITEM records

#define PHYSORDER_HEADER 8  // DWORD pages, DWORD entries
#define ROTATION_RULE_SIZE 32

#pragma pack(push, 1)
// One answer of code 13: a substituted character with the description of its substitute font.
typedef struct _FONTCODEITEM {
  WORD wChar;
  WORD wDeviceCode;
  WCHAR szFaceName[32];
  DWORD dwWeight;
  DWORD dwItalic;
  DWORD dwCharSet;
  BYTE bPitchAndFamily;
  BYTE bTrueTypeOnly;
} FONTCODEITEM;
#pragma pack(pop)
static_assert(sizeof(FONTCODEITEM) == 82);
static_assert(offsetof(FONTCODEITEM, szFaceName) == 4 && offsetof(FONTCODEITEM, dwWeight) == 68 &&
              offsetof(FONTCODEITEM, dwCharSet) == 76 && offsetof(FONTCODEITEM, bPitchAndFamily) == 80);

// 1 (TRUE) when the query was answered, 0 when it was not (the caller keeps its default).
BOOL ModelJobFinishCallBack(_MCB* mcb, void* pdev, _CDEVMODE* dm, void* hdc, INT code, void* data);

// The model draws no bitmap itself: 0, and the PostScript core draws it.
INT ModelOutputBitmap(void* pdev, void* psoDest, void* psoSrc, void* psoMask, void* pco, void* pxlo, void* pca,
                      void* pptlHTOrg, void* prclDest, void* prclSrc, void* pptlSrc, void* pptlMask);

// The address of the DEVMODE's fEMFEnabled (setting 1032), NULL without a block or DEVMODE.
BOOL* ModelGetEMFEnabled(const _MCB* mcb, _CDEVMODE* dm);

// Copies at most n - 1 characters, then zeros up to n characters (always terminated); n 0 does
// nothing.
void CopyStringW(WCHAR* destination, const WCHAR* source, INT n);
