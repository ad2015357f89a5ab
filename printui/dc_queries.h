// What the printer interface DLL asks of a DC's PDEV through private escapes: its DEVMODE and
// whether the job-finishing core records it.
#pragma once

#include "platform/base/types.h"
#include "platform/gdi/gdi.h"

#define DRVESC_GETDEVMODE 15000
#define DRVESC_SETDEVMODE 15001
#define DRVESC_DEVMODESIZE 15002
#define JFESC_RECORDING_PROBE 15226

namespace velq::printui {

// A zeroed GlobalAlloc copy of the DC's complete DEVMODE (escape 15002 gives the size, 15000
// fills the buffer), with its size in *size when given; NULL when the DC answers no size or the
// copy fails. The caller frees it with GlobalFree.
void* GetDevmodeFromHDC(HDC hdc, DWORD* size);

// TRUE when QUERYESCSUPPORT for 15226 answers a positive value: the DC's PDEV is being recorded
// by the job-finishing core.
BOOL IsJobFinishingAvailable(HDC hdc);

}  // namespace velq::printui
