// The job-finishing core's table and per-PDEV state: the 30-slot table that GetFuncTable hands the
// graphics DLL, and the JobFinishState that a recording PDEV carries. The state starts with the
// merged table, laid out as the PostScript core's table, so that the PDEV's lpFuncTable points
// into the state.
#pragma once

#include "finishing/core/jf_hash.h"
#include "finishing/core/jf_module.h"
#include "model/jobfinish.h"
#include "model/mcb.h"
#include "platform/base/types.h"
#include "platform/engine/ddi_enable.h"
#include "platform/engine/ddi_objects.h"
#include "platform/engine/font_objects.h"
#include "pscore/pdev/functable.h"
#include "pscore/pdev/pdev_header.h"

namespace velq::finishing {

// Bit 0 of dwDocFlags: the document header is written.
constexpr DWORD kDocStarted = 0x1;
// Bit 1: the journal name is fixed for the rest of the document (a StartDoc has accepted it).
constexpr DWORD kJournalNameFixed = 0x2;

// A page's entry of the page summary (record 3), serialised field by field.
struct JfPageEntry {
  WORD wPageNo;
  DWORD dwLength;  // from the page's first type byte up to and including its record 5
  BYTE bFlags;
  DWORD dwPos;     // position of the page's first record
  SHORT sPaperSize;
  SHORT sOrientation;
};
// A node of the document's page list, in pool memory.
struct JfPageNode {
  JfPageNode* lpNext;
  JfPageEntry Entry;
  BYTE* lpDevmode;  // the page's own DEVMODE (after a reset), else NULL
};
// A node of the queue of escapes that come before the document header.
struct JfEscapeNode {
  JfEscapeNode* lpNext;
  WORD wEscape;
  DWORD cbData;
  BYTE abData[1];  // cbData bytes
};

struct JobFinishState {
  COREFUNCTABLE MergedTable;  // the PDEV's lpFuncTable while it records
  DWORD dwDocFlags;
  DWORD dwError;  // the sticky error
  BYTE* lpJournalName;
  JfHashTables Tables;  // the font tables (kinds 3 and 4) and the escape answers (kind 5)
  DWORD nResidentFonts;
  BYTE* lpResidentFonts;  // 70-byte entries
  BOOL fEmbedAllFonts;
  DWORD nEmbeddedFonts;
  DWORD nEmbeddedFontsMax;
  void* lpEmbeddedFonts;
  void* lpPaletteCache;
  void* lpSubstQuery;
  BYTE bMaxSubstChars;
  BYTE fSubstAvailable;
  BOOL fPageOpen;
  DWORD dwJournalPos;
  DWORD nPages;
  BYTE* lpPageDevmode;  // the DEVMODE the next page records (after a reset), else NULL
  JfPageNode* lpPageHead;
  JfPageNode* lpPageTail;
  DWORD nBitmapsMax;
  DWORD nBitmaps;
  DWORD* lpBitmapSizes;
  DWORD cbBuffered;
  BYTE* lpWriteBuffer;
  JOBFINISHREC JobFinish;
  DWORD cbJournalName;
  BYTE* lpOutputName;
  DWORD cbOutputName;
  BYTE* lpDocName;
  DWORD cbDocName;
  BYTE* lpPrinterName;
  DWORD cbPrinterName;
  BOOL fNoModelEscQuery;
  DWORD iPhysicalPage;
  DWORD iJobPage;
  DWORD iInstructionPage;
  DWORD iSurfaceFormat;  // BMF_1BPP or BMF_24BPP
  BOOL fMonochrome;
  DWORD aMonoPalette[2];
  DWORD cbEscapeBlock;
  JfEscapeNode* lpEscapeQueue;
  BYTE StreamBuffer[4096];
  DWORD cbPenBuffer;
  void* lpPenBuffer;
  HSURF hsurf;
  HDEV hdev;
  DWORD dwDocSerial;  // the document being recorded (realised brushes name the journal they are in)
};
static_assert(offsetof(JobFinishState, MergedTable) == 0, "the PDEV's table is the state's start");

// The module's table (for the merged table and for tests).
JobFinishFuncTable& JfTable();

// The PostScript core's table of a PDEV's block, and one of its slots (NULL when empty).
const COREFUNCTABLE* PdlTable(const PDEVHEADER* pdev);
PFN PdlSlot(const PDEVHEADER* pdev, int slot);

// The state of a PDEV while it records, else NULL.
JobFinishState* StateOf(const PDEVHEADER* pdev);
// The state of a recording PDEV whose sticky error is clear, else NULL (recording hooks then
// return FALSE without doing anything).
JobFinishState* LiveStateOf(const PDEVHEADER* pdev);
inline PDEVHEADER* PdevOfSurface(const SURFOBJ* pso) {
  return pso != nullptr ? reinterpret_cast<PDEVHEADER*>(pso->dhpdev) : nullptr;
}

// Builds the merged table from the PostScript core's 62 slots.
void BuildMergedTable(COREFUNCTABLE* merged, const COREFUNCTABLE* pdl);

// The page list with the pages' DEVMODEs, the DEVMODE waiting for the next page and the
// bitmap-size list.
void FreePageList(JobFinishState* st);
// What a state owns for the document (the page list as above, the palette cache, hash tables,
// escape queue), and everything it owns (the names, font lists and buffers too). The state itself
// stays.
void FreeDocumentLists(JobFinishState* st);
void FreeStateContents(JobFinishState* st);

// Equal finishing records in the fields a reset must keep.
BOOL CompareJobFinishRec(const JOBFINISHREC& a, const JOBFINISHREC& b);

// The slots (the DDI arguments of their numbers; slot 0 takes the block first).
DHPDEV jfEnablePDEV(_MCB* mcb, DEVMODEW* pdm, LPWSTR pwszLogAddress, ULONG cPat, HSURF* phsurfPatterns, ULONG cjCaps,
                    ULONG* pdevcaps, ULONG cjDevInfo, DEVINFO* pdi, HDEV hdev, LPWSTR pwszDeviceName, HANDLE hDriver);
BOOL jfResetPDEV(DHPDEV oldPdev, DHPDEV newPdev);
void jfCompletePDEV(DHPDEV pdev, HDEV hdev);
void jfDisablePDEV(DHPDEV pdev);
HSURF jfEnableSurface(DHPDEV pdev);
void jfDisableSurface(DHPDEV pdev);
BOOL jfStartDoc(SURFOBJ* pso, LPWSTR pwszDocName, DWORD dwJobId);
BOOL jfStartPage(SURFOBJ* pso);
BOOL jfSendPage(SURFOBJ* pso);
BOOL jfEndDoc(SURFOBJ* pso, FLONG fl);
ULONG jfEscape(SURFOBJ* pso, ULONG iEsc, ULONG cjIn, PVOID pvIn, ULONG cjOut, PVOID pvOut);

}  // namespace velq::finishing
