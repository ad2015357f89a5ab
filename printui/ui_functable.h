// The UI core's function table as the printer interface DLL sees it: the array of entry points
// that the core's one export, GetUIFuncTable, returns, and the entries this DLL calls so far.
#pragma once

#include "model/mcb.h"
#include "platform/base/types.h"

#define UIFUNCTABLE_ENTRIES 45

// Entry numbers: the interface between the two modules.
#define UIFUNC_DEVQUERYPRINTEX 1
#define UIFUNC_EVALUATEDEPENDENCIES 13
#define UIFUNC_ENUMPAGEWINDOWHANDLES 28

typedef struct _UIFUNCTABLE {
  PFN_MODELHOOK apfnEntries[UIFUNCTABLE_ENTRIES];  // each entry's signature belongs to its number
} UIFUNCTABLE;

typedef const UIFUNCTABLE* (*PFN_GETUIFUNCTABLE)(void);

typedef BOOL (*PFN_UIDEVQUERYPRINTEX)(_MCB* mcb, void* info);
typedef INT (*PFN_UIEVALUATEDEPENDENCIES)(const _MCB* mcb, const INT* program, void* bufferA, void* bufferB,
                                          INT extra);
// The page window is a window handle; the platform layer has no windows yet, so it travels untyped.
typedef INT (*PFN_UIENUMPAGEWINDOWHANDLES)(void* pageWindow, void* pairs);
