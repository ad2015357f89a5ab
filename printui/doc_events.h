// DrvDocumentEvent: what the printer interface DLL does at each stage of a DC's life. So far:
// keeping itself loaded while a DC of its printer exists (CREATEDCPRE to CREATEDCPOST without a DC
// or DELETEDC), handing the DC's DEVMODE back at CREATEDCPRE and RESETDCPRE, the journal hand-off
// of a recorded job (STARTDOC, ENDDOCPOST, ABORTDOC), its instruction page (the first STARTPAGE),
// the resident TrueType list (STARTDOCPOST), the escapes (the EPS forwarding, the pass-through
// answer and the player's page mark), the add-ons' document-event hooks and the overlay manager's.
#pragma once

#include "model/mcb.h"
#include "platform/base/types.h"
#include "platform/gdi/gdi.h"

#define EPSPRINTING_FORWARD 32801  // the EPS escape as the PostScript core takes it
#define JFESC_PAGEMARK_EVENT 15212  // the player's page-mark escape
#define JFQUERY_PAGEMARK 21         // its code: the WORD at offset 4 of the input

namespace velq::printui {

// 1 (handled), 0 (not handled; at CREATEDCPRE: no further events for the DC) or -1 (failure; at
// STARTDOC with ERROR_PRINT_CANCELLED). An event record that is missing or too short for what the
// event reads answers 0; a printer without a model answers 0.
int DocumentEvent(HANDLE hPrinter, HDC hdc, int iEsc, ULONG cbIn, PVOID pvIn, ULONG cbOut, PVOID pvOut);

// The page-mark answer (escape 15212 with code 21): the block's job-finishing callback's result
// goes into the DWORD at offset 8 of the output buffer; 1 when that result is 1, else 0. Only
// when both buffers are of the same size, at least 12 bytes; nothing else is written and nothing
// the caller passed is dereferenced beyond its buffers. Other escapes answer 0.
int JFDocEventEscape(HANDLE hPrinter, HDC hdc, _MCB* mcb, int escape, int cbIn, const void* in, ULONG cbOut,
                     void* out);

// The overlay manager's document-event callback: 0 for a model without an overlay descriptor
// (every present model).
int MacroDocumentEventCallBack(HANDLE hPrinter, HDC hdc, _MCB* mcb, int iEsc, ULONG cbIn, PVOID pvIn, ULONG cbOut,
                               PVOID pvOut);

}  // namespace velq::printui

// The document-event hook of an add-on's table (pfnDocumentEvent): (DC, block, printer, DC, event,
// cbIn, pvIn, cbOut, pvOut); a non-zero result replaces the event's result.
typedef INT (*PFN_ADDONDOCUMENTEVENT)(HDC hdc, _MCB* mcb, HANDLE hPrinter, HDC hdcAgain, INT iEsc, ULONG cbIn,
                                      PVOID pvIn, ULONG cbOut, PVOID pvOut);
