// `PSL2Data`: the PostScript core's model record. Its words are numbered: the core reads "word n"
// (GetPSL2Word gives the address of word n); each word is a named field of native width here.
#pragma once

#include "model/fieldtable.h"
#include "platform/base/types.h"

struct ACTIONENTRY;

// A table of device values with its length.
typedef struct _VALUETABLE {
  INT iCount;
  const DWORD* lpValues;
} VALUETABLE;

// `MapUItoValues`: {setting id, table of device values indexed by the stored value, its length},
// ended by the setting id -1.
typedef struct _UIVALUEMAP {
  INT iSettingId;
  const DWORD* lpValues;
  INT iCount;
} UIVALUEMAP;
#define UIVALUEMAP_END (-1)

// `TTFontTable`: family names of faces never sent as Type 42.
typedef struct _FACENAMELIST {
  INT iCount;
  const WCHAR* const* lpNames;
} FACENAMELIST;

// `BitmapCompressionList`: one entry per value of the index setting; each is a list of records
// chosen by bits per pixel (key 0: any).
typedef struct _COMPRESSIONCHOICE {
  INT fIsRef;          // 0: iValue is the method; else iValue is a VALUEREF whose value indexes lpTable
  INT iValue;
  INT iCount;          // length of lpTable
  const INT* lpTable;
} COMPRESSIONCHOICE;
typedef struct _COMPRESSIONRECORD {
  INT iBitsPerPixel;    // 0: any
  INT iAreaThreshold;   // bytes per row x rows below this: the second choice
  INT iWidthThreshold;  // else bytes per row below this: the third choice; else the first
  COMPRESSIONCHOICE aChoices[3];
} COMPRESSIONRECORD;
typedef struct _COMPRESSIONLIST {
  INT iCount;
  const COMPRESSIONRECORD* lpRecords;
} COMPRESSIONLIST;
// Method codes.
#define COMPRESS_RUNLENGTH 0
#define COMPRESS_DCT 1
#define COMPRESS_LZW 2
#define COMPRESS_FLATE 3
#define COMPRESS_NONE 4

// `JPEGCompressionMethod`: three pairs {flag, value}: quality, fast-DCT flag, smoothing; a value
// whose flag is set is a VALUEREF.
typedef struct _JPEGPARAM {
  INT fIsRef;
  INT iValue;
} JPEGPARAM;
typedef struct _JPEGMETHOD {
  JPEGPARAM quality;
  JPEGPARAM fastDct;
  JPEGPARAM smoothing;
} JPEGMETHOD;
static_assert(sizeof(JPEGMETHOD) == 24);

typedef struct _PSL2DATA {
  INT iVersion;                                 // 0: 1028
  INT iSize;                                    // 1: sizeof(PSL2DATA)
  const UIVALUEMAP* lpMapUItoValues;            // 2
  const VALUETABLE* lpPrinterMemoryTable;       // 3: indexed by iPrinterMemory (bytes)
  const ACTIONENTRY* lpPdlReset;                // 4
  const ACTIONENTRY* lpPdlJCLStart;             // 5
  const ACTIONENTRY* lpPdlJCLtoPS;              // 6
  const CHAR* lpPdlPStoJCL;                     // 7: the job-end text (hex text; empty)
  const ACTIONENTRY* lpActJCLProlog;            // 8
  const ACTIONENTRY* lpActPrologPPD;            // 9: PPD list group 0
  const ACTIONENTRY* lpActStartDocPPD;          // 10: group 1
  const ACTIONENTRY* lpActEndDocPPD;            // 11: group 4
  const ACTIONENTRY* lpActAbortDocPPD;          // 12: group 5
  const ACTIONENTRY* lpActStartPagePPD;         // 13: group 2
  const ACTIONENTRY* lpActEndPagePPD;           // 14: group 3
  INT iReserved15;                              // 15: 1
  const INT* lpMultipleImagesTable;             // 16: pairs {pages per sheet, columns}, ended by {-1, -1}
  INT iReserved17;                              // 17: 5011
  INT iReserved18;                              // 18: 5012
  INT iReserved19;                              // 19: 5013
  INT iDefaultScreenAngle;                      // 20
  INT iDefaultScreenFrequency;                  // 21
  INT iLanguageLevel;                           // 22: compared with an EPS's required level
  DWORD dwFlags;                                // 23: PSL2_FLAG_*
  const FACENAMELIST* lpTTFontTable;            // 24
  const ACTIONENTRY* lpActBeforeJobStart;       // 25: event 0x8002
  const ACTIONENTRY* lpActAfterDocEnd;          // 26: event 0x8003
  const ACTIONENTRY* lpActStartLogicalPage;     // 27: event 0x8004
  const ACTIONENTRY* lpActEndLogicalPage;       // 28: event 0x8005
  VALUEREF vrType1ThresholdMode;                // 29
  VALUEREF vrType1Threshold;                    // 30
  VALUEREF vrFontFormatSwitch;                  // 31
  VALUEREF vrAscii85Text;                       // 32
  INT iAscii85Compare;                          // 33
  INT iFontUpperUnit;                           // 34
  VALUEREF vrFontUpperLimit;                    // 35
  VALUEREF vrFontBudget;                        // 36
  INT iFontBudgetDefault;                       // 37
  INT iFontBudgetTableSize;                     // 38
  const INT* lpFontBudgetTable;                 // 39
  VALUEREF vrBitmapCompression;                 // 40
  INT iBitmapCompressionCount;                  // 41
  const COMPRESSIONLIST* lpBitmapCompressionList;  // 42
  VALUEREF vrJPEGCompression;                   // 43
  INT iJPEGCompressionCount;                    // 44
  const JPEGMETHOD* lpJPEGCompressionMethod;    // 45
  VALUEREF vrFlateCompressionLevel;             // 46
  VALUEREF vrTokenisedPS;                       // 47
  INT iGreyWeights;                             // 48: a literal, or a VALUEREF of an index into word 49
  const DWORD* lpGreyWeightTable;               // 49
  const CHAR* lpFontText;                       // 50
  INT iGreyWeightCount;                         // the length of lpGreyWeightTable (no word of its own)
} PSL2DATA;

#define PSL2_FLAG_TYPE42 0x0008u         // outlines may be sent as Type 42
#define PSL2_FLAG_JOBSTART_AT_STARTDOC 0x8000u
#define PSL2_WORD_COUNT 51

// This build's record.
extern const PSL2DATA PSL2Data;

// The address of word n (0-50) of the record, or NULL.
const void* GetPSL2Word(const PSL2DATA* psl2, INT n);

// The 12 x 12 threshold array of the threshold halftone (iXLImode 1), row by row.
extern const BYTE XliHalftoneThresholds[144];
