// The GDI client: device contexts on printers, the document and page calls, escapes, the abort
// procedure and the device capabilities.
//
// A printer DC (CreateDCW) or information context (CreateICW) names a printer of the spool root;
// the driver argument ("winspool") and the port are ignored. The printer's graphics DLL (from the
// printer's driver folder) is loaded once per process and its DrvEnableDriver called once; its
// function table is kept for the life of the process. The printer interface DLL, when the printer
// names one and the file is there, is loaded for the life of each DC and receives the document
// events through its DrvDocumentEvent; a printer without it prints without events.
//
// Creating a DC: CREATEDCPRE (pvIn a DOCEVENT_CREATEDCPRE with the DEVMODE the DC would use: the
// caller's, else the printer's default, else NULL; pvOut a PDEVMODEW that the handler may set to
// the DEVMODE to use; result 0: no further events for this DC; -1: the call fails, with no
// CREATEDCPOST) ->
// DrvEnablePDEV (the printer name as device name, the spooler handle of the DC as hDriver, the
// DEVMODE: the handler's, else the caller's, else the printer's default, else NULL) ->
// DrvCompletePDEV -> DrvEnableSurface -> CREATEDCPOST (pvIn a PDEVMODEW holding the DEVMODE used;
// hdc NULL when the creation failed after CREATEDCPRE). The DEVMODE the driver gets is a copy of
// dmSize + dmDriverExtra bytes that lives as long as its PDEV. DeleteDC aborts an open document,
// sends DELETEDC, disables the surface and the PDEV and closes the spooler handle.
//
// Documents (DCs only, not ICs):
//   StartDocW: STARTDOC (pvIn the DC's writable copy of the DOCINFOW; the handler may replace
//     lpszOutput; -1 fails with ERROR_PRINT_CANCELLED) -> StartDocPrinter (output: lpszOutput as
//     the handler left it) -> DrvStartDoc with the job id -> STARTDOCPOST. Returns the job id, or
//     SP_ERROR with the failing step's error; when the spooler or DrvStartDoc fails, the handler
//     gets ABORTDOC to undo its STARTDOC work. A DOCINFOW's cbSize is 20 (the size the platform's
//     callers write) or sizeof(DOCINFOW); the record is read whole either way.
//   StartPage: STARTPAGE (the handler may print a whole page through escapes) -> StartPagePrinter
//     -> DrvStartPage.
//   EndPage: DrvSendPage -> EndPagePrinter -> ENDPAGE -> the abort procedure. A failed step makes
//     EndPage return SP_ERROR with that step's error; the page is ended either way.
//   EndDoc: ENDDOCPRE -> DrvEndDoc -> EndDocPrinter (the output complete on disk) -> ENDDOCPOST.
//   AbortDoc: ABORTDOC -> DrvEndDoc(ED_ABORTDOC) -> the job is aborted and ended.
// A cancelled job (the abort procedure answered FALSE) fails StartPage and EndPage with
// ERROR_PRINT_CANCELLED; EndDoc then aborts the document (ABORTDOC in place of ENDDOCPOST, as the
// output is not complete) and returns SP_ERROR with ERROR_PRINT_CANCELLED.
//
// ResetDCW (not inside a page): RESETDCPRE (pvIn a PDEVMODEW holding the new DEVMODE; pvOut a
// PDEVMODEW the handler may set to the block to use; -1 fails the call) -> DrvEnablePDEV of a new
// PDEV -> DrvResetPDEV(old, new) -> DrvCompletePDEV and DrvEnableSurface of the new PDEV -> the old
// surface and PDEV disabled -> inside a document, DrvStartDoc on the new PDEV with the job's id ->
// RESETDCPOST (pvIn a PDEVMODEW holding the block RESETDCPRE handed out, so that its owner can free
// it: NULL when it handed none or pointed back at the DEVMODE it was given; sent whenever
// RESETDCPRE did not fail). The block handed out must be a pointer (a locked block), read for
// dmSize + dmDriverExtra bytes. The DC keeps its attributes, its abort procedure and its document.
// On failure the DC keeps its old PDEV and the result is NULL.
//
// Escapes (ExtEscape and Escape, on DCs and ICs): DOCUMENTEVENT_ESCAPE first (pvIn a
// DOCEVENT_ESCAPE, pvOut and cbOut the escape's output), then:
//   - GETPHYSPAGESIZE and GETPRINTINGOFFSET: a POINT from the GDIINFO (szlPhysSize,
//     ptlPhysOffset), answered here; QUERYESCSUPPORT for them answers 1;
//   - 0x100-0x3FE, and QUERYESCSUPPORT for them: DrvFontManagement with the FONTOBJ of the DC's
//     selected font;
//   - ENCAPSULATED_POSTSCRIPT, and QUERYESCSUPPORT for it: DrvDrawEscape, with the whole surface as
//     rectangle and clip;
//   - everything else: DrvEscape.
// The queried escape of QUERYESCSUPPORT is the input's DWORD (a WORD for a 2-byte input). A call
// the driver does not hook answers 0. Escapes sent while a document event of the same DC is being
// delivered (an event handler calling ExtEscape on its DC) go straight to the driver without an
// ESCAPE event of their own, so that a handler cannot recurse through its own escapes.
// Negative sizes, or a size without its buffer, fail with ERROR_INVALID_PARAMETER and SP_ERROR.
//
// The abort procedure (SetAbortProc) is called on the thread that prints: after every write of
// the DC's job (its iError 0, SP_OUTOFDISK when the disk is full, SP_ERROR for another write
// failure) and at EndPage with the job's last write error (0 when none). An answer of FALSE
// cancels the job: the spooler aborts it and its later writes fail with ERROR_PRINT_CANCELLED.
#pragma once

#include "platform/base/devmode.h"
#include "platform/base/errors.h"
#include "platform/base/types.h"
#include "platform/engine/escapes.h"
#include "platform/spooler/spooler.h"

VELQ_DECLARE_HANDLE(HDC);

#ifndef DOCUMENTEVENT_STARTDOCPRE
#define DOCUMENTEVENT_STARTDOCPRE DOCUMENTEVENT_STARTDOC
#endif
#ifndef DOCUMENTEVENT_ENDDOCPRE
#define DOCUMENTEVENT_ENDDOCPRE DOCUMENTEVENT_ENDDOC
#endif

// Results of the document and page calls.
#define SP_NOTREPORTED 0x4000
#define SP_ERROR (-1)
#define SP_APPABORT (-2)
#define SP_USERABORT (-3)
#define SP_OUTOFDISK (-4)
#define SP_OUTOFMEMORY (-5)

// DOCINFOW flags.
#define DI_APPBANDING 0x00000001u
#define DI_ROPS_READ_DESTINATION 0x00000002u

typedef struct _DOCINFOW {
  int cbSize;
  LPCWSTR lpszDocName;
  LPCWSTR lpszOutput;
  LPCWSTR lpszDatatype;
  DWORD fwType;
} DOCINFOW, *LPDOCINFOW;

// The size of a DOCINFOW as the platform's callers write it.
#define DOCINFOW_SIZE_COMPAT 20

typedef BOOL (*ABORTPROC)(HDC hdc, int iError);

// The records of the document events.
typedef struct _DOCEVENT_CREATEDCPRE {
  LPWSTR pszDriver;
  LPWSTR pszDevice;
  PDEVMODEW pdm;
  BOOL bIC;
} DOCEVENT_CREATEDCPRE, *PDOCEVENT_CREATEDCPRE;

typedef struct _DOCEVENT_ESCAPE {
  int iEscape;
  int cjInput;
  PVOID pvInData;
} DOCEVENT_ESCAPE, *PDOCEVENT_ESCAPE;

// DrvDocumentEvent of a printer interface DLL: DOCUMENTEVENT_SUCCESS, _UNSUPPORTED or _FAILURE.
typedef int (*PFN_DRVDOCUMENTEVENT)(HANDLE hPrinter, HDC hdc, int iEsc, ULONG cbIn, PVOID pvIn, ULONG cbOut,
                                    PVOID pvOut);

// GetDeviceCaps indices.
#define DRIVERVERSION 0
#define TECHNOLOGY 2
#define HORZSIZE 4
#define VERTSIZE 6
#define HORZRES 8
#define VERTRES 10
#define BITSPIXEL 12
#define PLANES 14
#define NUMBRUSHES 16
#define NUMPENS 18
#define NUMMARKERS 20
#define NUMFONTS 22
#define NUMCOLORS 24
#define PDEVICESIZE 26
#define CURVECAPS 28
#define LINECAPS 30
#define POLYGONALCAPS 32
#define TEXTCAPS 34
#define CLIPCAPS 36
#define RASTERCAPS 38
#define ASPECTX 40
#define ASPECTY 42
#define ASPECTXY 44
#define LOGPIXELSX 88
#define LOGPIXELSY 90
#define SIZEPALETTE 104
#define NUMRESERVED 106
#define COLORRES 108
#define PHYSICALWIDTH 110
#define PHYSICALHEIGHT 111
#define PHYSICALOFFSETX 112
#define PHYSICALOFFSETY 113
#define SCALINGFACTORX 114
#define SCALINGFACTORY 115
#define VREFRESH 116
#define DESKTOPVERTRES 117
#define DESKTOPHORZRES 118
#define BLTALIGNMENT 119
#define SHADEBLENDCAPS 120
#define COLORMGMTCAPS 121

// Device technologies (TECHNOLOGY).
#define DT_PLOTTER 0
#define DT_RASDISPLAY 1
#define DT_RASPRINTER 2
#define DT_RASCAMERA 3
#define DT_CHARSTREAM 4
#define DT_METAFILE 5
#define DT_DISPFILE 6

// DCs. A NULL pwszDevice, or a device that is no printer of the spool root, fails
// (ERROR_INVALID_PARAMETER, ERROR_INVALID_PRINTER_NAME). pdm, when given, is dmSize +
// dmDriverExtra bytes long; one whose dmSize cannot hold its own size fields fails with
// ERROR_INVALID_PARAMETER.
PLATFORM_API HDC CreateDCW(LPCWSTR pwszDriver, LPCWSTR pwszDevice, LPCWSTR pszPort, const DEVMODEW* pdm);
PLATFORM_API HDC CreateICW(LPCWSTR pwszDriver, LPCWSTR pwszDevice, LPCWSTR pszPort, const DEVMODEW* pdm);
PLATFORM_API BOOL DeleteDC(HDC hdc);
// Returns hdc, or NULL (pdm NULL, inside a page: ERROR_INVALID_PARAMETER).
PLATFORM_API HDC ResetDCW(HDC hdc, const DEVMODEW* pdm);

// Documents and pages: a result above 0 is success (StartDocW: the job id), SP_ERROR failure
// with the last error set. Calls out of order fail with ERROR_INVALID_PARAMETER.
PLATFORM_API int StartDocW(HDC hdc, const DOCINFOW* lpdi);
PLATFORM_API int StartPage(HDC hdc);
PLATFORM_API int EndPage(HDC hdc);
PLATFORM_API int EndDoc(HDC hdc);
PLATFORM_API int AbortDoc(HDC hdc);
// NULL removes the procedure. Returns 1, or SP_ERROR for a handle that is not a DC.
PLATFORM_API int SetAbortProc(HDC hdc, ABORTPROC lpAbortProc);

// Escapes: the driver's answer (above 0 success, 0 not implemented, below 0 an error).
PLATFORM_API int ExtEscape(HDC hdc, int iEscape, int cjInput, LPCSTR lpInData, int cjOutput, LPSTR lpOutData);
// The output's size is not known: GETPHYSPAGESIZE and GETPRINTINGOFFSET write a POINT, every other
// escape reaches the driver with an output size of 0.
PLATFORM_API int Escape(HDC hdc, int iEscape, int cjIn, LPCSTR pvIn, LPVOID pvOut);

// From the GDIINFO of the DC's PDEV (HORZSIZE and VERTSIZE in millimetres, also when the driver
// gives micrometres as a negative value; NUMFONTS from the DEVINFO); 0 for other indices and for
// a handle that is not a DC.
PLATFORM_API int GetDeviceCaps(HDC hdc, int index);
