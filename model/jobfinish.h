// The job-finishing descriptor of a model (`JFDATA`) and the in-process records of the
// job-finishing decision: the model data define the descriptors, the job-finishing core reads them
// and builds a job's `JOBFINISHREC`, and the PostScript core's job-finishing check may change it.
//
// These are in-process records with named fields of native width in their documented order. Every
// map and table of the descriptor carries its length, and readers bound each index by it. The
// journal writer serialises JOBFINISHREC field by field; its byte layout is the journal format's.
#pragma once

#include <cstddef>

#include "model/fieldtable.h"
#include "model/modeldata.h"
#include "platform/base/types.h"

struct _MCB;

#define JFDATA_VERSION 3

// JFDATA::dwJfFlags.
#define JFDATA_NO_PLAYER_DUPLEX 0x1u   // the player never does duplex
#define JFDATA_NO_PLAYER_COLLATE 0x2u  // the player never collates

// A map of DWORDs indexed by an option's value.
typedef struct _JFMAP {
  const DWORD* lpValues;
  DWORD dwCount;
} JFMAP;

// A border entry: the first seven fields go to the record's BORDERSPEC, lpExtra (4 WORDs: left,
// top, right and bottom margins) to its BorderExtra.
typedef struct _JFBORDERTYPE {
  WORD wBorderKind;
  WORD wBorderMarks;
  DWORD crBorder;
  WORD wLineStyle;
  WORD wLineWidth;
  WORD wLineWidth2;
  WORD wLineGap;
  const WORD* lpExtra;  // NULL: no margins
} JFBORDERTYPE;
typedef struct _JFBORDERTABLE {
  const JFBORDERTYPE* lpEntries;
  DWORD dwCount;
} JFBORDERTABLE;

// Booklet papers: a DEVMODE paper and orientation and the booklet's; the list also ends at an
// entry whose wPaper is JFBOOKLETPAPER_END.
#define JFBOOKLETPAPER_END 0xFFFFu
typedef struct _JFBOOKLETPAPER {
  WORD wPaper;
  WORD wOrientation;
  WORD wBookletPaper;
  WORD wBookletOrientation;
} JFBOOKLETPAPER;
typedef struct _JFBOOKLETPAPERTABLE {
  const JFBOOKLETPAPER* lpEntries;
  DWORD dwCount;
} JFBOOKLETPAPERTABLE;

// N-up: {pages per sheet, columns}, indexed by iMultiImage - 1; the list also ends at an entry
// whose iPagesPerSheet is -1.
typedef struct _JFNUPENTRY {
  INT iPagesPerSheet;
  INT iColumns;
} JFNUPENTRY;
typedef struct _JFNUPTABLE {
  const JFNUPENTRY* lpEntries;
  DWORD dwCount;
} JFNUPTABLE;

// A rotation rule. It is also the block in which the model answers the rotation query (code 10),
// filled byte-wise by the model's callback, so its layout is fixed: 32 bytes.
typedef struct _ROTATIONRULE {
  DWORD dwKind;           // 0: 1 fixed sheet rules, 2 automatic, 3 ask the model at the end
  WORD wPortrait;         // 4
  WORD wLandscape;        // 6
  DWORD dwFlip1;          // 8
  DWORD dwFlip2;          // 12
  DWORD dwMode;           // 16
  WORD wPortrait2;        // 20
  WORD wLandscape2;       // 22
  WORD wAnglePortrait;    // 24
  WORD wAngleLandscape;   // 26
  DWORD dwFlip3;          // 28
} ROTATIONRULE;
static_assert(sizeof(ROTATIONRULE) == 32);
static_assert(offsetof(ROTATIONRULE, wPortrait) == 4 && offsetof(ROTATIONRULE, dwFlip1) == 8);
static_assert(offsetof(ROTATIONRULE, dwFlip2) == 12 && offsetof(ROTATIONRULE, dwMode) == 16);
static_assert(offsetof(ROTATIONRULE, wPortrait2) == 20 && offsetof(ROTATIONRULE, wAnglePortrait) == 24);
static_assert(offsetof(ROTATIONRULE, wAngleLandscape) == 26 && offsetof(ROTATIONRULE, dwFlip3) == 28);
typedef struct _JFROTATIONTABLE {
  const ROTATIONRULE* lpEntries;
  DWORD dwCount;
} JFROTATIONTABLE;

// The descriptor. A NULL condition is false here; a zero VALUEREF names no option.
struct JFDATA {
  DWORD dwVersion;  // JFDATA_VERSION
  DWORD dwSize;     // sizeof(JFDATA)
  DWORD dwJfFlags;
  const ACTIONENTRY* lpPageStartActions;
  const ACTIONENTRY* lpPageEndActions;
  DEPPROGRAM lpForceDep;        // forces the job through the job-finishing core
  DEPPROGRAM lpDuplexExtraDep;  // second sides in reverse order
  VALUEREF vrPageLayout;        // index into LayoutMap
  VALUEREF vrLayoutOption;      // index into ScaleTypeMap
  VALUEREF vrBorderType;        // index into BorderTypeMap
  VALUEREF vrBindOption;        // index into BindMap
  DWORD dwReserved;
  VALUEREF vrPrintOrder;        // index into PrintOrderMap
  VALUEREF vrLayoutPaper;       // paper-table index for layout types 2 and 7
  VALUEREF vrPosition;          // index into PositionMap
  VALUEREF vrScaleFactor;       // percent
  VALUEREF vrBorderUnits;
  VALUEREF vrPageChange;        // index into PageChangeMap
  VALUEREF vrPosterOverlap;
  JFMAP LayoutMap;              // page-layout kind 1-4
  JFMAP ScaleTypeMap;           // layout type 1-7 (low WORD)
  JFBORDERTABLE BorderTypeMap;
  JFMAP BindMap;                // booklet 0 or 1
  JFBOOKLETPAPERTABLE BookletPaperMap;
  JFNUPTABLE MultipleImagesTable;
  JFMAP PrintOrderMap;          // page order 1-5
  JFMAP PositionMap;            // position code
  JFMAP PageChangeMap;          // page-change mode word
  DEPPROGRAM lpEmbedFontsDep;
  DEPPROGRAM DepScaleBorders;
  DEPPROGRAM DepRightToLeft;
  DEPPROGRAM lpNoDuplexDep;
  DEPPROGRAM lpNoCollateDep;
  VALUEREF vrRotationRule;      // index into RotationMap
  JFROTATIONTABLE RotationMap;
  DEPPROGRAM lpHidePlayerDep;
};

// ---- The job's finishing record -----------------------------------------------------------------

typedef struct _BORDERSPEC {
  WORD wBorderKind;  // low byte where (0 none, bit 0 physical, bit 1 logical pages), high byte the line kind
  WORD wBorderMarks;
  DWORD crBorder;
  WORD wLineStyle;
  WORD wLineWidth;
  WORD wLineWidth2;
  WORD wLineGap;
  WORD BorderExtra[4];  // margins left, top, right, bottom (valid with JFREC_BORDER_EXTRA)
} BORDERSPEC;

typedef struct _ROTATIONREC {
  WORD wRotKind;
  WORD wRotPortrait;
  WORD wRotLandscape;
  BYTE bRotFlip1;
  BYTE bRotFlip2;
  BYTE bRotFlip3;
  WORD wRotMode;
  WORD wRotPortrait2;
  WORD wRotLandscape2;
  WORD wAnglePortrait;
  WORD wAngleLandscape;
} ROTATIONREC;

typedef struct _JOBFINISHREC {
  WORD wReserved0;
  WORD wBooklet;
  BORDERSPEC BorderSpec;
  ROTATIONREC RotationRec;
  WORD wPageLayoutKind;
  WORD wReserved49;
  WORD wLayoutType;
  WORD wNupColumns;
  WORD wNupRows;
  WORD wPageOrder;
  BYTE bInstructionPages;
  WORD wBookletGutter;
  WORD wBookletCreep;
  WORD wSignaturePages;
  WORD wPosition;
  WORD wScalePercent;
  WORD wBorderUnits;
  WORD wPageChangeMode;
  WORD wPosterOverlap;
  WORD wJobFinishFlags;
} JOBFINISHREC;

// wJobFinishFlags.
#define JFREC_COLLATE 0x0001u          // software collation
#define JFREC_DUPLEX 0x0002u           // duplex left to the player
#define JFREC_DUPLEX_REVERSE 0x0004u   // with JFREC_DUPLEX: second sides in reverse order
#define JFREC_MESSAGE_ID 0x0008u
#define JFREC_MESSAGE_TEXT 0x0010u
#define JFREC_RIGHT_TO_LEFT 0x0020u
#define JFREC_NUP 0x0040u
#define JFREC_BORDERS 0x0080u
#define JFREC_SCALE_BORDERS 0x0100u
#define JFREC_LAYOUT 0x0200u           // layout type 2-6
#define JFREC_REPEAT 0x0400u
#define JFREC_BORDER_EXTRA 0x0800u
#define JFREC_PAD_SIGNATURES 0x1000u

// Layout types (wLayoutType).
#define JFLAYOUT_PLAIN 1
#define JFLAYOUT_FIT 2
#define JFLAYOUT_NUP 3
#define JFLAYOUT_SCALED_BOOKLET 4
#define JFLAYOUT_SCALE 5
#define JFLAYOUT_POSTER 6
#define JFLAYOUT_LAYOUT_PAPER 7

// The PostScript core's job-finishing check (slot 49 of its table): may take N-up off the record;
// *pfDownloadingFont tells whether the DEVMODE downloads a font. FALSE: see the caller.
typedef BOOL (*PFN_PDLCHECKJOBFINISH)(_MCB* mcb, _CDEVMODE* dm, JOBFINISHREC* rec, BOOL* pfDownloadingFont);

// The model's job-finishing queries that the decision puts (pfnModelJobFinishCallBack codes).
#define JFQUERY_VETO 22
// The block of the veto query: {cbSize 12, code 22, answer}; an answer of TRUE with dwVeto set
// keeps the job from being recorded.
typedef struct _JFVETOQUERY {
  DWORD cbSize;
  DWORD dwCode;
  DWORD dwVeto;
} JFVETOQUERY;
static_assert(sizeof(JFVETOQUERY) == 12);
