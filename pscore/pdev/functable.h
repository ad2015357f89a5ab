// The PostScript core's function table: what `GetFuncTable` hands the graphics DLL and the
// job-finishing core. Every DDI call of a job reaches the core through one of its slots with the
// PDEV first (slot 0 takes the model control block and makes the PDEV). A NULL slot is a call the
// core does not implement; the graphics DLL hooks only the filled ones.
#pragma once

#include "model/mcb.h"
#include "platform/base/types.h"
#include "platform/engine/ddi_enable.h"
#include "platform/engine/ddi_types.h"
#include "pscore/pdev/pdev_header.h"

#define CORE_FUNC_SLOT_COUNT 62

// Slot numbers.
#define CORE_SLOT_ENABLEPDEV 0
#define CORE_SLOT_RESETPDEV 1
#define CORE_SLOT_COMPLETEPDEV 2
#define CORE_SLOT_DISABLEPDEV 3
#define CORE_SLOT_ENABLESURFACE 4
#define CORE_SLOT_DISABLESURFACE 5
#define CORE_SLOT_TEXTOUT 6
#define CORE_SLOT_QUERYFONT 7
#define CORE_SLOT_QUERYFONTTREE 8
#define CORE_SLOT_QUERYFONTDATA 9
#define CORE_SLOT_GETGLYPHMODE 10
#define CORE_SLOT_QUERYADVANCEWIDTHS 11
#define CORE_SLOT_STARTDOC 12
#define CORE_SLOT_STARTPAGE 13
#define CORE_SLOT_SENDPAGE 14
#define CORE_SLOT_ENDDOC 15
#define CORE_SLOT_STARTBANDING 16
#define CORE_SLOT_NEXTBAND 17
#define CORE_SLOT_ESCAPE 18
#define CORE_SLOT_DRAWESCAPE 19
#define CORE_SLOT_REALIZEBRUSH 20
#define CORE_SLOT_DITHERCOLOR 21
#define CORE_SLOT_BITBLT 22
#define CORE_SLOT_STRETCHBLT 23
#define CORE_SLOT_COPYBITS 24
#define CORE_SLOT_PAINT 25
#define CORE_SLOT_STROKEPATH 26
#define CORE_SLOT_FILLPATH 27
#define CORE_SLOT_STROKEANDFILLPATH 28
#define CORE_SLOT_EVALUATEDEPENDENCIES 29
#define CORE_SLOT_FONTMANAGEMENT 30
#define CORE_SLOT_CHECKJOBFINISH 49

// 62 entry points, then the first-call flag (1 until the first GetFuncTable has initialised the
// module's process-wide state).
typedef struct _COREFUNCTABLE {
  PFN apfnSlots[CORE_FUNC_SLOT_COUNT];
  DWORD fFirstCall;
} COREFUNCTABLE;

// The types of the filled slots (cast the slot to its type before calling).
typedef DHPDEV (*PFN_PDLENABLEPDEV)(_MCB* mcb, DEVMODEW* pdm, LPWSTR pwszLogAddress, ULONG cPat, HSURF* phsurfPatterns,
                                    ULONG cjCaps, ULONG* pdevcaps, ULONG cjDevInfo, DEVINFO* pdi, HDEV hdev,
                                    LPWSTR pwszDeviceName, HANDLE hPrinter);
typedef BOOL (*PFN_PDLRESETPDEV)(DHPDEV oldPdev, DHPDEV newPdev);
typedef void (*PFN_PDLCOMPLETEPDEV)(DHPDEV pdev, HDEV hdev);
typedef void (*PFN_PDLDISABLEPDEV)(DHPDEV pdev);
typedef HSURF (*PFN_PDLENABLESURFACE)(DHPDEV pdev);
typedef void (*PFN_PDLDISABLESURFACE)(DHPDEV pdev);
// Slots 10, 16 and 17 (DrvGetGlyphMode, DrvStartBanding, DrvNextBand): two arguments, answer 1.
typedef ULONG (*PFN_PDLRETURNTRUE)(void* first, void* second);
typedef INT (*PFN_PDLEVALUATEDEPENDENCIES)(const _MCB* mcb, const INT* program, void* bufferA, void* bufferB,
                                           INT extra);

// The module's exports. GetFuncTable returns the module's one table; its first call creates the
// glyph-set semaphore, initialises the pool and computes the default glyph set; every call stores
// its argument as the core's module handle.
extern "C" __attribute__((visibility("default"))) COREFUNCTABLE* GetFuncTable(HMODULE hModule);
extern "C" __attribute__((visibility("default"))) BOOL pdlWriteDev(PDEVHEADER* pdev, DWORD ignored, const void* data,
                                                                 DWORD length);

namespace velq::pscore {

// The module's process-wide state. It is made once and never torn down: the module is not
// unloaded while a process uses it.
struct CoreModuleState {
  HMODULE hModule;                  // the argument of the latest GetFuncTable
  BOOL fDirectoryKnown;
  WCHAR szDirectory[MAX_PATH];      // the core's file up to and including its last separator
  HSEMAPHORE hGlyphSetSemaphore;
  FD_GLYPHSET* lpDefaultGlyphSet;   // EngComputeGlyphSet (0, 0, 256)
};

// The bodies of the two exports.
COREFUNCTABLE* CoreGetFuncTable(HMODULE hModule);
BOOL CoreWriteDev(PDEVHEADER* pdev, DWORD ignored, const void* data, DWORD length);

// The module's table and state (for the PDEV code and for tests).
COREFUNCTABLE& CoreFuncTable();
const CoreModuleState& CoreState();
// Works the core's directory out from its module's file, the first time only.
void LearnCoreDirectory();

}  // namespace velq::pscore
