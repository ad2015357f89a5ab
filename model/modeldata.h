// The model data records: one `ModelData` record per model, reached from the `DeviceNameTable` by
// model index, and the tables it points to. They are in-process records with named fields of
// native width in the specified order; other modules never use the layout but ask
// `GetModelDataTable` for the address of a field by index.
#pragma once

#include "model/devmode.h"
#include "model/meanings.h"
#include "model/psl2data.h"
#include "platform/base/types.h"

// A condition program: 32-bit tokens ended by -10 (model/condition.h builds them). NULL is true.
typedef const INT* DEPPROGRAM;

// A model-data word that is either a small special value or a condition program: when lpProgram
// is set it is the program, else iValue is the value (which value means "always", "never" or an
// answer is said at each use).
typedef struct _DEPVALUE {
  INT iValue;
  DEPPROGRAM lpProgram;
} DEPVALUE;

// Records whose content later parts of the model data fill (property pages, action lists,
// job-finishing descriptors); the model record keeps typed slots for them.
struct TABLIST;
struct DIALOGLIST;
struct WARNINGLIST;
struct ACTIONENTRY;
struct JFDATA;

typedef struct _MODULEENTRY {
  const WCHAR* pszFileName;  // NULL: no file
  const void* lpData;        // row 8: aMarlipData (one JFDATA pointer per model index)
  DWORD dwKind;              // row 0: the number of the first add-on row
  INT iStringId;             // description string id, -1 none
  DEPPROGRAM lpDep;
} MODULEENTRY;

// Six extents {width, length, imageable width, imageable length, left, top} in paper-table units.
typedef struct _PAPERINFO {
  INT iPaperCode;
  INT iNameId;
  const INT* lpPortrait;
  const INT* lpLandscape;
  INT iUnitFlag;        // PAPER_UNIT_INCH or PAPER_UNIT_METRIC
  DEPPROGRAM lpDep;     // NULL: always offered
  DEPVALUE dvMedia;     // media-ready: 0 ready, 1 not ready, or a program (ready when it gives 1)
} PAPERINFO;
#define PAPER_UNIT_METRIC 256
#define PAPER_UNIT_INCH 512

typedef struct _BININFO {
  INT iSource;  // DEVMODE dmDefaultSource code; the row number is the UI value
  INT iNameId;
  DEPPROGRAM lpDep;
} BININFO;

typedef struct _RESOLUTIONINFO {
  INT iX;
  INT iY;
  DEPPROGRAM lpDep;
} RESOLUTIONINFO;

// Option value map pairs {DEVMODE value, UI value}, ended by the pair {MAP_END, MAP_END}.
typedef struct _VALUEMAPENTRY {
  INT iDevmodeValue;
  INT iUIValue;
} VALUEMAPENTRY;
#define MAP_END 0x8000

// Copy limits {limit, condition}, ended by a limit of MAP_END.
typedef struct _COPYLIMIT {
  INT iLimit;
  DEPPROGRAM lpDep;
} COPYLIMIT;

// {default value and flag, condition} of the duplex and collate answers.
typedef struct _DEPFLAG {
  INT iFlag;
  DEPPROGRAM lpDep;
} DEPFLAG;

typedef struct _CUSTOMSIZE {
  INT iWidth;
  INT iLength;
} CUSTOMSIZE;

typedef struct _DATATYPEENTRY {
  const CHAR* pszName;
  DEPPROGRAM lpDep;
} DATATYPEENTRY;

typedef struct _NUPENTRY {
  INT iPagesPerSheet;
  DEPPROGRAM lpDep;  // NULL: always
} NUPENTRY;

typedef struct _PERSONALITYENTRY {
  WCHAR szName[32];
  DEPVALUE dvDep;  // 1: always
} PERSONALITYENTRY;

typedef struct _PRINTRATE {
  DEPVALUE dvDep;  // 1: always, 0: not answered
  INT iPagesPerMinute;
  INT iRate;
  INT iUnit;
} PRINTRATE;

// The seven font action lists the core runs (all empty in the present models).
typedef struct _FONTINFO {
  const ACTIONENTRY* lpLists[7];
} FONTINFO;

// Settings names for the old platform's win.ini, ended by {0, NULL}. Nothing reads them here;
// they are kept so the record is complete.
typedef struct _WININIENTRY {
  INT iSettingId;
  const WCHAR* pszKeyName;
} WININIENTRY;

// The model record. Comments give the GetModelDataTable index of each field.
typedef struct _MODELDATA {
  INT iRecordVersion;                       // 0
  INT iDriverVersion;                       // 1: copied into dmDriverVersion
  INT iOffsetPS;                            // 2: public size = offset of the printer-sticky part
  INT iOffsetSS;                            // 3
  INT iCompleteDevmodeSize;                 // 4
  const _CDEVMODE* lpDocStickyInitial;      // 5: default public DEVMODE + document part (iOffsetPS bytes)
  const void* lpPrtStickyInitial;           // 8: default printer-sticky part
  INT iNumModules;                          // 9
  const MODULEENTRY* lpModules;             // 10
  const ACTIONENTRY* lpActStartDoc;         // 11
  const ACTIONENTRY* lpActEndDoc;           // 12
  const ACTIONENTRY* lpActAbortDoc;         // 13
  const ACTIONENTRY* lpActStartPage;        // 14
  const ACTIONENTRY* lpActEndPage;          // 15
  const WININIENTRY* lpWinIniTable;         // 16
  const TABLIST* lpTabList;                 // 17
  const WARNINGLIST* lpImmediateWarnings;   // 18
  const WARNINGLIST* lpPageChangeWarnings;  // 19
  const WARNINGLIST* lpOkOrApplyWarnings;   // 20
  DEPPROGRAM lpModelDeps;                   // 21: the model's dependency program (none)
  const DIALOGLIST* lpDialogList;           // 22
  const INT* lpBinPaperMap;                 // 23: groups {source, 0xFFFF or paper codes, 0x4000}, ended by 0x8000
  const VALUEMAPENTRY* lpBinCopiesMap;      // 24: {source, copy limit}
  const VALUEMAPENTRY* lpResolutionMap;     // 25
  const VALUEMAPENTRY* lpTrueTypeMap;       // 26
  const VALUEMAPENTRY* lpOrientationMap;    // 27
  const VALUEMAPENTRY* lpDuplexMap;         // 28
  const VALUEMAPENTRY* lpCollateMap;        // 29
  const VALUEMAPENTRY* lpColourMap;         // 30
  const VALUEMAPENTRY* lpMediaTypeMap;      // 31
  const VALUEMAPENTRY* lpDitherTypeMap;     // 32
  const VALUEMAPENTRY* lpICMMethodMap;      // 33
  const VALUEMAPENTRY* lpICMIntentMap;      // 34
  const COPYLIMIT* lpMaxCopiesDeps;         // 35
  const MEANINGSENTRY* lpMeanings;          // 36
  INT iReserved37;                          // 37: 3086
  INT iPaperUnit;                           // 38: paper-table units per inch
  INT iNumPapers;                           // 39
  const PAPERINFO* lpPapers;                // 40
  CUSTOMSIZE sMaxCustomSize;                // 41
  CUSTOMSIZE sMinCustomSize;                // 42
  INT iNumBins;                             // 43
  const BININFO* lpBins;                    // 44
  INT iNumResolutions;                      // 45
  const RESOLUTIONINFO* lpResolutions;      // 46
  INT iReserved47;                          // 47
  WORD wTrueTypeBits;                       // 48
  WORD wLandscapeRotation;                  // 49
  const DEPFLAG* lpDuplexDeps;              // 50
  const DEPFLAG* lpCollate;                 // 51
  INT iBinAdjust;                           // 52: read as 16 bits
  INT iEMFCompliant;                        // 53
  INT iNumDataTypes;                        // 54
  const DATATYPEENTRY* lpDataTypes;         // 55
  const FONTINFO* lpFontInfo;               // 56
  INT iReserved57;                          // 57: -1
  INT iReserved58;                          // 58: -1
  const PSL2DATA* lpPSL2Data;               // 59
  INT iPrinterClass;                        // 60
  INT iReserved61;                          // 61: 1
  const void* lpAddOns;                     // 62
  INT fStartDocQuery;                       // 63
  INT iPaperEntrySize;                      // 64: sizeof(PAPERINFO), the stride of lpPapers
  INT iReserved65;                          // 65: 300
  INT iReserved66;                          // 66
  const void* lpOverlayDescriptor;          // 67: the overlay manager's descriptor (none)
  INT iReserved68;                          // 68: 21
  DEPVALUE dvColourDevice;                  // 70: 1 monochrome, 2 colour, 0 not answered, or a program
  DEPVALUE dvMediaReady;                    // 71: 1 always, 0 never, or a program
  INT iNumNup;                              // 72
  const NUPENTRY* lpNup;                    // 73
  INT iNumPersonalities;                    // 74
  const PERSONALITYENTRY* lpPersonalities;  // 75
  DEPVALUE dvPrinterMemory;                 // 76: 0 always, 1 never, or a program
  const PRINTRATE* lpPrintRate;             // 77
  DEPVALUE dvStapleSupport;                 // 78: 0 none, 1 yes, 2 no, or a program giving 1 or 2
  INT iEnd;                                 // 0
} MODELDATA;

typedef struct _DEVICENAMEENTRY {
  WCHAR szDeviceName[32];
  const MODELDATA* lpModelData;
} DEVICENAMEENTRY;

// This build's model table. The row number is the model index.
extern const INT iNumDevices;
extern const DEVICENAMEENTRY DeviceNameTable[];
// The family-A records (QN-410, QN-450, QN-490).
extern const MODELDATA ModelData0, ModelData1, ModelData2;

#define MODELDATA_LAST_INDEX 78

// The address of the field an index names (the first argument is a model record, not a control
// block); NULL for indexes 6, 7, 69, below 0 and above 78, and for a NULL record.
void* GetModelDataTable(const MODELDATA* md, INT index, INT ignored);

// Number of add-on pairs of the module table: (rows - kind word of row 0 + 1, plus 2 when row 7
// names a file) / 2.
INT GetNumAddOns(const MODELDATA* md);

// Option value maps. Modes: 0 UI -> DEVMODE; 1 DEVMODE -> UI (the default converted first);
// 2 the DEVMODE value itself when listed; 3 the UI value itself when listed (the default
// converted first). Not found: the (converted) default and *notFound = 1.
INT MapValue(INT value, INT mode, const VALUEMAPENTRY* map, INT defaultValue, BOOL* notFound);
// value within [low, high]; else high when value >= low, else low, with *outOfRange = 1.
INT MapRange(INT value, INT low, INT high, BOOL* outOfRange);

struct _MCB;
// Paper sources over BINS, whose rows are only usable when their condition holds (evaluated with
// dm as buffer A and the mode as the extra value). Mode 0: row index -> code; 1: code -> row
// index; 3: row index -> row index; others: code -> code. A row index outside the table names no
// row.
INT MapBinValue(const _MCB* mcb, _CDEVMODE* dm, INT value, INT mode, INT defaultValue, BOOL* notFound);

// The device-name row whose name equals `name` exactly (compared within its 32 characters), or
// NULL; *index receives the row (or -1). An unknown name is never turned into an index.
const DEVICENAMEENTRY* FindDeviceNameEntry(LPCWSTR name, INT* index);
