// The print spooler: printers, printer data, jobs, the printer-event protocol, and test sinks.
//
// Printers live in the spool root (VELQ_SPOOL_ROOT, by default $VELQ_HOME/spool), one folder per
// printer named by an encoding of its name, so that no name can leave the root. Printer names
// compare without regard to case. Names beginning with "\\" (connections to another server) are
// not printers of this spooler: opening one fails with ERROR_INVALID_PRINTER_NAME.
//
// Access: OpenPrinterW with NULL defaults, or a DesiredAccess of 0, grants PRINTER_ACCESS_USE.
// SetPrinterDataW, DeletePrinterDataW and SetPrinterW need PRINTER_ACCESS_ADMINISTER,
// DeletePrinter needs DELETE; without them they fail with ERROR_ACCESS_DENIED. A printer whose
// folder cannot be written cannot be opened with those rights.
//
// Printer data writes replace the printer's data store atomically under a lock, so another
// process reads either the old or the new value, never a mix.
//
// Jobs: StartDocPrinterW opens the job's output file, mode 0600, never through a symlink:
//   - the document's pOutputFile when it is given and does not end with ":" (an existing file is
//     truncated and reused, whatever it held);
//   - else the printer's port when the port is a file path (it begins with "/" or "\");
//   - else a new file "jobs/<id>.prn" in the printer's folder.
// WritePrinter writes every byte or fails with the reason (the bytes written so far in
// *pcWritten). AbortPrinter ends the job, removes a "jobs" file or a named file the job created
// (a file it reused stays), and later writes of that job fail with ERROR_PRINT_CANCELLED. An
// EndDocPrinter whose closing of the file fails removes such a file as well. Every job is listed
// in the printer's job list (job_list.h) from its start to its end.
#pragma once

#include "platform/base/devmode.h"
#include "platform/base/errors.h"
#include "platform/base/types.h"

#define ERROR_SPL_NO_STARTDOC 3003u

// Access rights.
#ifndef DELETE
#define DELETE 0x00010000u
#define READ_CONTROL 0x00020000u
#define WRITE_DAC 0x00040000u
#define WRITE_OWNER 0x00080000u
#define STANDARD_RIGHTS_REQUIRED 0x000F0000u
#endif
#ifndef GENERIC_READ
#define GENERIC_READ 0x80000000u
#define GENERIC_WRITE 0x40000000u
#endif
#ifndef GENERIC_EXECUTE
#define GENERIC_EXECUTE 0x20000000u
#define GENERIC_ALL 0x10000000u
#endif
#define STANDARD_RIGHTS_READ READ_CONTROL
#define STANDARD_RIGHTS_WRITE READ_CONTROL
#define STANDARD_RIGHTS_EXECUTE READ_CONTROL
#define PRINTER_ACCESS_ADMINISTER 0x00000004u
#define PRINTER_ACCESS_USE 0x00000008u
#define PRINTER_ALL_ACCESS (STANDARD_RIGHTS_REQUIRED | PRINTER_ACCESS_ADMINISTER | PRINTER_ACCESS_USE)
#define PRINTER_READ (STANDARD_RIGHTS_READ | PRINTER_ACCESS_USE)
#define PRINTER_WRITE (STANDARD_RIGHTS_WRITE | PRINTER_ACCESS_USE)
#define PRINTER_EXECUTE (STANDARD_RIGHTS_EXECUTE | PRINTER_ACCESS_USE)

#define PRINTER_ATTRIBUTE_LOCAL 0x00000040u
#define PRINTER_ENUM_DEFAULT 0x00000001u
#define PRINTER_ENUM_LOCAL 0x00000002u
#define PRINTER_ENUM_CONNECTIONS 0x00000004u
#define PRINTER_ENUM_ICON8 0x00800000u

// Directory actions of PRINTER_INFO_7.
#define DSPRINT_PUBLISH 0x00000001u
#define DSPRINT_UPDATE 0x00000002u
#define DSPRINT_UNPUBLISH 0x00000004u
#define DSPRINT_REPUBLISH 0x00000008u
#define DSPRINT_PENDING 0x80000000u

// Printer events (DrvPrinterEvent of the printer interface DLL).
#define PRINTER_EVENT_ADD_CONNECTION 1
#define PRINTER_EVENT_DELETE_CONNECTION 2
#define PRINTER_EVENT_INITIALIZE 3
#define PRINTER_EVENT_DELETE 4
#define PRINTER_EVENT_CACHE_REFRESH 5
#define PRINTER_EVENT_CACHE_DELETE 6
#define PRINTER_EVENT_ATTRIBUTES_CHANGED 7
#define PRINTER_EVENT_FLAG_NO_UI 0x00000001u

// Document events (DrvDocumentEvent of the printer interface DLL), for the GDI client.
#define DOCUMENTEVENT_FIRST 1
#define DOCUMENTEVENT_CREATEDCPRE 1
#define DOCUMENTEVENT_CREATEDCPOST 2
#define DOCUMENTEVENT_RESETDCPRE 3
#define DOCUMENTEVENT_RESETDCPOST 4
#define DOCUMENTEVENT_STARTDOC 5
#define DOCUMENTEVENT_STARTPAGE 6
#define DOCUMENTEVENT_ENDPAGE 7
#define DOCUMENTEVENT_ENDDOC 8
#define DOCUMENTEVENT_ABORTDOC 9
#define DOCUMENTEVENT_DELETEDC 10
#define DOCUMENTEVENT_ESCAPE 11
#define DOCUMENTEVENT_ENDDOCPOST 12
#define DOCUMENTEVENT_STARTDOCPOST 13
#define DOCUMENTEVENT_QUERYFILTER 14
#define DOCUMENTEVENT_LAST 15
#define DOCUMENTEVENT_SPOOLED 0x10000
#define DOCUMENTEVENT_SUCCESS 1
#define DOCUMENTEVENT_UNSUPPORTED 0
#define DOCUMENTEVENT_FAILURE (-1)

typedef struct _PRINTER_DEFAULTSW {
  LPWSTR pDatatype;
  LPDEVMODEW pDevMode;
  DWORD DesiredAccess;
} PRINTER_DEFAULTSW, *PPRINTER_DEFAULTSW, *LPPRINTER_DEFAULTSW;

typedef struct _PRINTER_INFO_1W {
  DWORD Flags;
  LPWSTR pDescription;
  LPWSTR pName;
  LPWSTR pComment;
} PRINTER_INFO_1W, *PPRINTER_INFO_1W, *LPPRINTER_INFO_1W;

typedef struct _PRINTER_INFO_2W {
  LPWSTR pServerName;
  LPWSTR pPrinterName;
  LPWSTR pShareName;
  LPWSTR pPortName;
  LPWSTR pDriverName;
  LPWSTR pComment;
  LPWSTR pLocation;
  LPDEVMODEW pDevMode;
  LPWSTR pSepFile;
  LPWSTR pPrintProcessor;
  LPWSTR pDatatype;
  LPWSTR pParameters;
  void* pSecurityDescriptor;
  DWORD Attributes;
  DWORD Priority;
  DWORD DefaultPriority;
  DWORD StartTime;
  DWORD UntilTime;
  DWORD Status;
  DWORD cJobs;
  DWORD AveragePPM;
} PRINTER_INFO_2W, *PPRINTER_INFO_2W, *LPPRINTER_INFO_2W;

typedef struct _PRINTER_INFO_4W {
  LPWSTR pPrinterName;
  LPWSTR pServerName;
  DWORD Attributes;
} PRINTER_INFO_4W, *PPRINTER_INFO_4W, *LPPRINTER_INFO_4W;

typedef struct _PRINTER_INFO_7W {
  LPWSTR pszObjectGUID;
  DWORD dwAction;
} PRINTER_INFO_7W, *PPRINTER_INFO_7W, *LPPRINTER_INFO_7W;

typedef struct _DRIVER_INFO_1W {
  LPWSTR pName;
} DRIVER_INFO_1W, *PDRIVER_INFO_1W, *LPDRIVER_INFO_1W;

typedef struct _DRIVER_INFO_2W {
  DWORD cVersion;
  LPWSTR pName;
  LPWSTR pEnvironment;
  LPWSTR pDriverPath;  // full native paths
  LPWSTR pDataFile;
  LPWSTR pConfigFile;
} DRIVER_INFO_2W, *PDRIVER_INFO_2W, *LPDRIVER_INFO_2W;

typedef struct _DOC_INFO_1W {
  LPWSTR pDocName;
  LPWSTR pOutputFile;
  LPWSTR pDatatype;
} DOC_INFO_1W, *PDOC_INFO_1W, *LPDOC_INFO_1W;

typedef BOOL (*PFN_DRVPRINTEREVENT)(LPWSTR pPrinterName, INT DriverEvent, DWORD Flags, LPARAM lParam);

PLATFORM_API BOOL OpenPrinterW(LPWSTR pPrinterName, LPHANDLE phPrinter, LPPRINTER_DEFAULTSW pDefault);
// Ends a job still open on the handle (as EndDocPrinter) and closes the handle.
PLATFORM_API BOOL ClosePrinter(HANDLE hPrinter);
// Removes the printer and its folder; the handle must still be closed.
PLATFORM_API BOOL DeletePrinter(HANDLE hPrinter);

// Levels 1, 2, 4 and 7. The record comes first, its strings and DEVMODE are packed after it in
// the same buffer; a buffer smaller than *pcbNeeded fails with ERROR_INSUFFICIENT_BUFFER.
// Level 2's pDevMode is the printer's default DEVMODE, NULL when it has none.
PLATFORM_API BOOL GetPrinterW(HANDLE hPrinter, DWORD Level, LPBYTE pPrinter, DWORD cbBuf, LPDWORD pcbNeeded);
// Level 7 (Command 0) records the directory action, which GetPrinterW level 7 reports.
PLATFORM_API BOOL SetPrinterW(HANDLE hPrinter, DWORD Level, LPBYTE pPrinter, DWORD Command);
// PRINTER_ENUM_LOCAL (or CONNECTIONS, which has none) with Name NULL or empty; levels 1, 2, 4.
PLATFORM_API BOOL EnumPrintersW(DWORD Flags, LPWSTR Name, DWORD Level, LPBYTE pPrinterEnum, DWORD cbBuf,
                                LPDWORD pcbNeeded, LPDWORD pcReturned);
// Levels 1 and 2; pEnvironment NULL or "Windows NT x86".
PLATFORM_API BOOL GetPrinterDriverW(HANDLE hPrinter, LPWSTR pEnvironment, DWORD Level, LPBYTE pDriverInfo,
                                    DWORD cbBuf, LPDWORD pcbNeeded);
// The folder "drivers" of the spool root (native path, no trailing separator), level 1, local
// server only (pName NULL or empty).
PLATFORM_API BOOL GetPrinterDriverDirectoryW(LPWSTR pName, LPWSTR pEnvironment, DWORD Level, LPBYTE pDriverDirectory,
                                             DWORD cbBuf, LPDWORD pcbNeeded);

// Printer data. Results are error codes. GetPrinterDataW: *pcbNeeded is the value's size; a
// buffer smaller than it gives ERROR_MORE_DATA (the buffer untouched, *pType set); a missing value
// ERROR_FILE_NOT_FOUND with *pcbNeeded 0. A NULL value name is the unnamed value.
PLATFORM_API DWORD GetPrinterDataW(HANDLE hPrinter, LPWSTR pValueName, LPDWORD pType, LPBYTE pData, DWORD nSize,
                                   LPDWORD pcbNeeded);
PLATFORM_API DWORD SetPrinterDataW(HANDLE hPrinter, LPWSTR pValueName, DWORD Type, LPBYTE pData, DWORD cbData);
PLATFORM_API DWORD DeletePrinterDataW(HANDLE hPrinter, LPWSTR pValueName);
// Value dwIndex in stored order: ERROR_NO_MORE_ITEMS past the last; both sizes 0 ask for the
// largest name (bytes, with terminator) and data of all values (ERROR_MORE_DATA); buffers too
// small for this value give ERROR_MORE_DATA with its sizes.
PLATFORM_API DWORD EnumPrinterDataW(HANDLE hPrinter, DWORD dwIndex, LPWSTR pValueName, DWORD cbValueName,
                                    LPDWORD pcbValueName, LPDWORD pType, LPBYTE pData, DWORD cbData, LPDWORD pcbData);

// Jobs. Level 1 only. Returns the job id, 0 on failure; one job at a time per handle
// (ERROR_INVALID_PRINTER_STATE).
PLATFORM_API DWORD StartDocPrinterW(HANDLE hPrinter, DWORD Level, LPBYTE pDocInfo);
PLATFORM_API BOOL StartPagePrinter(HANDLE hPrinter);
PLATFORM_API BOOL EndPagePrinter(HANDLE hPrinter);
PLATFORM_API BOOL WritePrinter(HANDLE hPrinter, LPVOID pBuf, DWORD cbBuf, LPDWORD pcWritten);
PLATFORM_API BOOL EndDocPrinter(HANDLE hPrinter);
PLATFORM_API BOOL AbortPrinter(HANDLE hPrinter);

// Installs a printer: the folder is complete (settings, empty printer data, DEVMODE) before the
// printer interface DLL, when pConfigFile names a file that exists in pDriverDirectory, is loaded
// and its DrvPrinterEvent (when exported) is called with PRINTER_EVENT_INITIALIZE. A handler that
// returns FALSE fails the install and the printer is removed; a named printer interface DLL that
// is missing or cannot be loaded is no error. The DLL file names are bare names inside
// pDriverDirectory (which must exist, and holds pDriverPath); pConfigFile and pDataFile may be
// NULL; pPortName NULL is "LPT1:"; pDevMode NULL leaves the printer without a default DEVMODE,
// else dmSize + dmDriverExtra bytes are kept. Errors: ERROR_INVALID_PRINTER_NAME,
// ERROR_PRINTER_ALREADY_EXISTS, ERROR_PATH_NOT_FOUND (driver directory),
// ERROR_UNKNOWN_PRINTER_DRIVER (graphics DLL missing), ERROR_INVALID_PARAMETER.
PLATFORM_API BOOL VelqInstallPrinter(LPCWSTR pPrinterName, LPCWSTR pDriverName, LPCWSTR pDriverDirectory,
                                     LPCWSTR pDriverPath, LPCWSTR pConfigFile, LPCWSTR pDataFile, LPCWSTR pPortName,
                                     const DEVMODEW* pDevMode);

// Test aids: sinks that sit in front of the job files of one printer (by name) in this process,
// for every job of that printer while they are set. Setting a sink replaces the printer's
// previous one.
// The capture sink records the buffer of every successful WritePrinter call, in order.
PLATFORM_API BOOL VelqSpoolSetCaptureSink(LPCWSTR pPrinterName);
// The failing sink lets the first cbAccepted bytes of each job through; the write that would go
// beyond writes the bytes up to that limit and fails with dwError (0 too: a failure without an
// error code), reporting the bytes it wrote in *pcWritten.
PLATFORM_API BOOL VelqSpoolSetFailingSink(LPCWSTR pPrinterName, DWORD cbAccepted, DWORD dwError);
PLATFORM_API BOOL VelqSpoolClearSink(LPCWSTR pPrinterName);
// The number of writes captured so far for the printer.
PLATFORM_API DWORD VelqSpoolCapturedWriteCount(LPCWSTR pPrinterName);
// Write number dwIndex: copies at most cbBuf bytes and returns the write's size (0xFFFFFFFF when
// there is no such write).
PLATFORM_API DWORD VelqSpoolGetCapturedWrite(LPCWSTR pPrinterName, DWORD dwIndex, LPBYTE pBuf, DWORD cbBuf);
