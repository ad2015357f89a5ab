// The model control block `_MCB`: how every module of the driver learns about a printer model.
// One zeroed block per model index: the header below, then `iNumberOfAddOns` add-on records
// (McbAddOns), then the model's default `_CDEVMODE` of the complete size (lpDefaultDM).
// It is an in-process record: named fields of native width, in the specified order.
#pragma once

#include "model/devmode.h"
#include "model/modeldata.h"
#include "platform/base/devmode.h"
#include "platform/base/types.h"

struct _MCB;

#define MCB_RECORD_KIND 105
#define ADDONENTRY_RECORD_KIND 104
#define ADDON_ID_WATERMARK 6969

// Model callbacks (the block is the first argument unless stated).
typedef void* (*PFN_GETMODELDATATABLE)(const MODELDATA* md, INT index, INT ignored);
typedef INT (*PFN_MODELMERGEENVIRONMENT)(_MCB* mcb, _CDEVMODE* out, const DEVMODEW* in);
typedef void (*PFN_MODELDMTOUICB)(_MCB* mcb, _CDEVMODE* dm);
typedef INT (*PFN_MODELUICBTODM)(_MCB* mcb, _CDEVMODE* dm);
typedef INT (*PFN_MODELGETOFFSETUICB)(INT settingId);
typedef INT (*PFN_MODELSYNC)(_MCB* mcb, _CDEVMODE* dm);
typedef INT (*PFN_MODELADDPROPERTYPAGE)(_MCB* mcb, void* uiData, _CDEVMODE* uicb);
typedef void (*PFN_MODELAPPLYPROPERTYPAGE)(_MCB* mcb, void* uiData, _CDEVMODE* uicb, INT flag);
typedef INT (*PFN_MODELWRITECALLBACK)(_MCB* mcb, void* pdev, _CDEVMODE* dm, INT id, INT value, INT pageCount);
typedef INT (*PFN_MODELOUTPUTBITMAP)(void* pdev, void* psoDest, void* psoSrc, void* psoMask, void* pco, void* pxlo,
                                     void* pca, void* pptlHTOrg, void* prclDest, void* prclSrc, void* pptlSrc,
                                     void* pptlMask);
typedef INT (*PFN_MODELEVALUATEDEPENDENCIES)(const _MCB* mcb, const INT* program, void* bufferA, void* bufferB,
                                             INT extra);
typedef BOOL (*PFN_MODELJOBFINISHCALLBACK)(_MCB* mcb, void* pdev, _CDEVMODE* dm, void* hdc, INT code, void* data);
typedef INT_PTR (*PFN_MODELGENERICCALLBACK)(_MCB* mcb, void* reserved1, void* reserved2, INT code, void* data,
                                            void* out);
typedef INT_PTR (*PFN_MINILIBDRIVERCALLBACK)(void* reserved, void* frame, _MCB* mcb, _CDEVMODE* uicb);
typedef BOOL (*PFN_SAVEPRINTERDATATOREGISTRY)(HANDLE hPrinter, const void* data, DWORD size);
// cbCapacity bounds what is read into buffer (see model/printerdata.h).
typedef BOOL (*PFN_GETPRINTERDATAFROMREGISTRY)(HANDLE hPrinter, DWORD* size, void* buffer, DWORD cbCapacity);
typedef void (*PFN_MODELHOOK)(void);  // a hook slot whose signature belongs to its user

// The table an add-on module's GetFuncTable returns: the fields the driver reads, in order. No
// add-on ships with the driver.
typedef struct _ADDONFUNCTABLE {
  void* pReserved0[3];
  INT iAddOnId;                // ADDON_ID_WATERMARK
  INT cbDocPart;               // sizes of the add-on's document, printer and state parts
  INT cbPrinterPart;
  INT cbStatePart;
  const void* lpDocDefaults;   // their default contents
  const void* lpPrinterDefaults;
  const void* lpStateDefaults;
  void* pReserved1[4];
  PFN_MODELHOOK pfnAddPropertyPages;    // property-page hooks of the UI core
  PFN_MODELHOOK pfnApplyPropertyPages;
  PFN_MODELHOOK pfnAction;              // action opcode 4 of the cores
  void* pReserved2[2];
  PFN_MODELHOOK pfnDocumentEvent;
} ADDONFUNCTABLE;

typedef struct _ADDONENTRY {
  INT iRecordKind;  // ADDONENTRY_RECORD_KIND
  INT iRecordSize;  // sizeof(ADDONENTRY)
  HMODULE hAddOn;
  const ADDONFUNCTABLE* lpAddOnFuncTable;
  INT iOffsetDS;    // offsets of the add-on's parts in the complete _CDEVMODE
  INT iOffsetPS;
  INT iOffsetSS;
  INT iModuleId;    // the module row's string-id word
  DEPPROGRAM lpDependency;
} ADDONENTRY;

typedef struct _MCB {
  INT iRecordKind;                 // MCB_RECORD_KIND
  INT iRecordSize;                 // sizeof(_MCB): the add-on records follow the header
  INT iWinVersion;                 // 0x400 before platform version 5, else 0x500
  HMODULE hUIModule;               // UI side: the UI core
  HMODULE hPDLCore;                // rendering side: the PostScript core
  HMODULE hJobFinishCore;
  HMODULE hLangRes;
  HMODULE hFontRes;                // 0 when the file is absent
  HMODULE hDriverDLL;
  INT iNumberOfAddOns;
  INT iPrinterIndex;
  INT iPrinterClass;
  INT iOffsetSS;                   // with add-on parts
  INT iCompleteDevmodeSize;        // with add-on parts
  INT iOffsetPS;                   // 220 + dmDriverExtra
  const MODELDATA* lpModelData;
  const DEVICENAMEENTRY* lpDeviceNameEntry;
  const WCHAR* szGraphicsDriverName;
  _CDEVMODE* lpDefaultDM;          // right after the add-on records; read-only once built
  const void* lpUIFuncTable;
  const void* lpPDLFuncTable;
  PFN_MODELHOOK pfnPDLSlot61;
  PFN_GETMODELDATATABLE pfnGetModelDataTable;
  const void* lpJobFinishFuncTable;
  PFN_MODELHOOK pfnModelControlList;            // never set
  PFN_MODELMERGEENVIRONMENT pfnModelMergeEnvironment;
  PFN_MODELDMTOUICB pfnModelDMtoUICB;
  PFN_MODELUICBTODM pfnModelUICBtoDM;
  PFN_MODELGETOFFSETUICB pfnModelGetOffsetUICB;
  PFN_MINILIBDRIVERCALLBACK pfnMiniLibDriverCallBack;
  PFN_MINILIBDRIVERCALLBACK pfnNextDriverCallBack;  // never set
  PFN_MODELADDPROPERTYPAGE pfnModelAddPropertyPage;
  PFN_MODELAPPLYPROPERTYPAGE pfnModelApplyPropertyPage;
  PFN_MODELSYNC pfnModelSyncOrientation;
  PFN_MODELSYNC pfnModelSyncPaperSize;
  PFN_MODELSYNC pfnModelSyncPaperSource;
  PFN_MODELSYNC pfnModelSyncCopies;
  PFN_MODELSYNC pfnModelSyncDuplex;
  PFN_MODELWRITECALLBACK pfnModelWriteCallBack;
  PFN_MODELOUTPUTBITMAP pfnModelOutputBitmap;
  PFN_MODELHOOK pfnModelOptionQuery;              // never set
  PFN_MODELEVALUATEDEPENDENCIES pfnModelEvaluateDependencies;  // never set
  INT fStartDocQuery;
  const JFDATA* lpJfData;
  PFN_MODELJOBFINISHCALLBACK pfnModelJobFinishCallBack;
  PFN_MODELGENERICCALLBACK pfnModelGenericCallBack;
  PFN_SAVEPRINTERDATATOREGISTRY pfnSavePrinterDataToRegistry;
  PFN_GETPRINTERDATAFROMREGISTRY pfnGetPrinterDataFromRegistry;
  // aAddOns: the ADDONENTRY records follow the header (McbAddOns).
} _MCB;

// The add-on records of a block.
inline ADDONENTRY* McbAddOns(_MCB* mcb) { return reinterpret_cast<ADDONENTRY*>(mcb + 1); }
inline const ADDONENTRY* McbAddOns(const _MCB* mcb) { return reinterpret_cast<const ADDONENTRY*>(mcb + 1); }
// Bytes of a block with n add-on records and a default DEVMODE of completeSize bytes.
inline SIZE_T McbBlockSize(INT n, INT completeSize) {
  return sizeof(_MCB) + static_cast<SIZE_T>(n) * sizeof(ADDONENTRY) + static_cast<SIZE_T>(completeSize);
}

// The header fields that both control-block builders fill alike from the model's device-name
// entry (steps 1 and 2 of building a block): the record kind and size, the model index and class,
// the model data and entry, the part offsets and sizes, and the number of add-on slots.
void InitBlockHeader(_MCB* header, INT modelIndex, const DEVICENAMEENTRY* entry);

// Places the DEVMODE parts of the first `used` add-on records (in slot order; those with a table
// grow the image): document parts at the end of the model's document part, then printer parts
// after the model's printer part, then state parts at the end. The header's iOffsetPS, iOffsetSS
// and iCompleteDevmodeSize grow with them. Both control-block builders place add-ons this way.
void PlaceAddOnParts(_MCB* header, ADDONENTRY* addOns, INT used);

// Whether an add-on's table has part sizes that can be placed: none negative, and the complete
// image grown by all three (from `complete` bytes, what the parts placed so far have made it)
// still within what a DEVMODE can say of itself (dmDriverExtra is a WORD). An add-on whose sizes
// do not fit is kept without its table.
BOOL AddOnPartsFit(const ADDONFUNCTABLE* table, INT complete);

static_assert(sizeof(_MCB) % alignof(ADDONENTRY) == 0 && sizeof(ADDONENTRY) % 8 == 0,
              "the records after the header stay aligned");

// The model callbacks that do nothing in either family.
INT ModelAddPropertyPage(_MCB* mcb, void* uiData, _CDEVMODE* uicb);                   // 1
void ModelApplyPropertyPage(_MCB* mcb, void* uiData, _CDEVMODE* uicb, INT flag);      // nothing
INT_PTR ModelGenericCallBack(_MCB* mcb, void* reserved1, void* reserved2, INT code, void* data, void* out);  // 0
void GetModelSpecificValues(_CDEVMODE* dm, void* printerPart);                        // nothing
INT ModelInitializeCallBack(HMODULE module);                                          // 1
