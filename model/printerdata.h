// The printer-sticky part as printer data, the printer-value helpers, the string copiers and the
// overlay-setting getters.
//
// The printer-sticky part is stored in chunks of at most 1,024 bytes: "PrinterData",
// "PrinterData_1", "PrinterData_2", ... (REG_BINARY), and its size in "PrinterDataSize"
// (REG_DWORD). The chunks are written first and the size last, so a failed save never leaves a
// size that promises chunks that are not there.
#pragma once

#include "model/devmode.h"
#include "platform/base/types.h"

struct _MCB;

#define PRINTERDATA_CHUNK_SIZE 1024u

// TRUE when every chunk and then the size were written; FALSE at the first failed write (the last
// error says why).
BOOL SavePrinterDataToRegistry(HANDLE hPrinter, const void* data, DWORD size);

// *size (when given) receives the stored size, 0 when none is stored (a "PrinterDataSize" that is
// not a REG_DWORD, or a chunk that is not REG_BINARY, counts as missing). With a NULL buffer: TRUE when
// a non-zero size is stored. With a buffer: the stored bytes are read into it when they fit in
// cbCapacity and every chunk is there with its full length; TRUE then. A missing or short chunk,
// or a stored size above cbCapacity, is a failure: FALSE, and the buffer is left untouched.
BOOL GetPrinterDataFromRegistry(HANDLE hPrinter, DWORD* size, void* buffer, DWORD cbCapacity);

// A zeroed GlobalAlloc buffer holding the value, followed by two more zero bytes so that a string
// value always ends inside the buffer (the caller frees it with GlobalFree); NULL with *size 0 when
// the value is missing, empty or cannot be read. *size is the value's own size.
void* GetDataFromRegistry(HANDLE hPrinter, LPCWSTR valueName, DWORD* size);

// Writes the value unless it already holds the same bytes (or is missing and size is 0): TRUE
// when it wrote, FALSE when nothing needed writing or the write failed (the last error tells
// which: 0 for "unchanged").
BOOL MySetDataToRegistry(HANDLE hPrinter, LPCWSTR valueName, DWORD type, const void* data, DWORD size);
BOOL SetDataToRegistry(HANDLE hPrinter, LPCWSTR valueName, const void* data, DWORD size);  // REG_BINARY
BOOL SetStringToRegistry(HANDLE hPrinter, LPCWSTR valueName, LPCWSTR string);  // REG_SZ with its NUL

// ANSI (code page 1252) <-> UTF-16 copies into count elements, always terminated (dst[count - 1]
// = 0). A count of 0 or less means "the whole source with its NUL". Nothing is written beyond the
// capacity of dst (in elements): a copy it cuts short is still terminated, and the answer is then
// NULL with ERROR_INSUFFICIENT_BUFFER, as for a missing buffer or capacity (ERROR_INVALID_PARAMETER).
// Otherwise the answer is dst.
LPWSTR CopyStr2Unicode(LPWSTR dst, LPCSTR src, INT count, INT capacity);
LPSTR CopyUnicode2Str(LPSTR dst, LPCWSTR src, INT count, INT capacity);
// Copies at most size - 1 characters, stops at the NUL, and pads dst with zeros to size bytes.
void CopyStringA(LPSTR dst, LPCSTR src, INT size);

// The overlay settings of a DEVMODE, through the block's pfnModelGetOffsetUICB (document fields,
// so the reference's offset is absolute); NULL without a block, its getter or a DEVMODE.
WCHAR* ModelGetSzMacro(const _MCB* mcb, _CDEVMODE* dm);  // setting 1034
INT* ModelGetMacroID(const _MCB* mcb, _CDEVMODE* dm);    // setting 1028
INT* ModelGetMacroMode(const _MCB* mcb, _CDEVMODE* dm);  // setting 1029
INT* ModelGetMacroDest(const _MCB* mcb, _CDEVMODE* dm);  // setting 1035
BOOL* ModelGetMacroQuery(const _MCB* mcb, _CDEVMODE* dm);  // setting 1030
