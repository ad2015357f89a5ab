// Files, file mappings, the system directory and private temporary files.
// Paths accept "\" and "/" alike; paths handed out use "/" (the temporary folder with a trailing
// separator, the system directory without one, as the platform gives them). A and W forms differ
// only in text: A strings are in the ANSI code page (1252).
#pragma once

#include "platform/base/errors.h"
#include "platform/base/types.h"
#include "platform/kernel/memory.h"
#include "platform/kernel/sync.h"

#ifndef ERROR_BUFFER_OVERFLOW
#define ERROR_BUFFER_OVERFLOW 111u
#endif
#ifndef ERROR_DIRECTORY
#define ERROR_DIRECTORY 267u
#endif
#ifndef ERROR_INVALID_ADDRESS
#define ERROR_INVALID_ADDRESS 487u
#endif
#ifndef ERROR_FILE_INVALID
#define ERROR_FILE_INVALID 1006u
#endif
#ifndef ERROR_MAPPED_ALIGNMENT
#define ERROR_MAPPED_ALIGNMENT 1132u
#endif

#define GENERIC_READ 0x80000000u
#define GENERIC_WRITE 0x40000000u
#define FILE_SHARE_READ 0x00000001u
#define FILE_SHARE_WRITE 0x00000002u
#define FILE_SHARE_DELETE 0x00000004u
#define CREATE_NEW 1u
#define CREATE_ALWAYS 2u
#define OPEN_EXISTING 3u
#define OPEN_ALWAYS 4u
#define TRUNCATE_EXISTING 5u
#define FILE_ATTRIBUTE_READONLY 0x00000001u
#define FILE_ATTRIBUTE_HIDDEN 0x00000002u
#define FILE_ATTRIBUTE_DIRECTORY 0x00000010u
#define FILE_ATTRIBUTE_NORMAL 0x00000080u
#define FILE_ATTRIBUTE_TEMPORARY 0x00000100u
#define FILE_FLAG_DELETE_ON_CLOSE 0x04000000u
#define INVALID_FILE_SIZE 0xFFFFFFFFu
#define INVALID_SET_FILE_POINTER 0xFFFFFFFFu
#define INVALID_FILE_ATTRIBUTES 0xFFFFFFFFu
#define FILE_BEGIN 0u
#define FILE_CURRENT 1u
#define FILE_END 2u

typedef struct _OVERLAPPED OVERLAPPED, *LPOVERLAPPED;  // not supported: pass NULL

// Opens or creates a file. Access: GENERIC_READ and/or GENERIC_WRITE (0: neither reads nor
// writes). The share mode is accepted and not enforced. OPEN_ALWAYS and CREATE_ALWAYS set
// ERROR_ALREADY_EXISTS on success when the file was there; CREATE_NEW fails with
// ERROR_FILE_EXISTS. New files get mode 0600. FILE_FLAG_DELETE_ON_CLOSE removes the file when
// the last handle (or mapping) goes. A folder cannot be opened (ERROR_ACCESS_DENIED). Failure:
// INVALID_HANDLE_VALUE with ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND (a missing folder),
// ERROR_ACCESS_DENIED or ERROR_FILE_EXISTS.
PLATFORM_API HANDLE CreateFileW(LPCWSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode,
                                LPSECURITY_ATTRIBUTES sa, DWORD dwCreationDisposition,
                                DWORD dwFlagsAndAttributes, HANDLE hTemplateFile);
PLATFORM_API HANDLE CreateFileA(LPCSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode,
                                LPSECURITY_ATTRIBUTES sa, DWORD dwCreationDisposition,
                                DWORD dwFlagsAndAttributes, HANDLE hTemplateFile);
// Reads until the count is met or the file ends (TRUE with fewer bytes, 0 at the end); writes all
// bytes or fails. The byte count is always set, on failure to what was transferred.
PLATFORM_API BOOL ReadFile(HANDLE hFile, LPVOID lpBuffer, DWORD nNumberOfBytesToRead,
                           LPDWORD lpNumberOfBytesRead, LPOVERLAPPED lpOverlapped);
PLATFORM_API BOOL WriteFile(HANDLE hFile, LPCVOID lpBuffer, DWORD nNumberOfBytesToWrite,
                            LPDWORD lpNumberOfBytesWritten, LPOVERLAPPED lpOverlapped);
// Returns the low part of the new position and stores the high part when lpDistanceToMoveHigh is
// given (which then also supplies the high part of the distance). Failure: INVALID_SET_FILE_POINTER
// with ERROR_NEGATIVE_SEEK, or ERROR_INVALID_PARAMETER for a position beyond 32 bits without a high
// part; success sets NO_ERROR, which tells a position whose low part is 0xFFFFFFFF from failure.
PLATFORM_API DWORD SetFilePointer(HANDLE hFile, LONG lDistanceToMove, PLONG lpDistanceToMoveHigh,
                                  DWORD dwMoveMethod);
// Low part of the size (high part in *lpFileSizeHigh); success sets NO_ERROR.
PLATFORM_API DWORD GetFileSize(HANDLE hFile, LPDWORD lpFileSizeHigh);
PLATFORM_API BOOL FlushFileBuffers(HANDLE hFile);
PLATFORM_API BOOL DeleteFileW(LPCWSTR lpFileName);
PLATFORM_API BOOL DeleteFileA(LPCSTR lpFileName);
// FILE_ATTRIBUTE_DIRECTORY and FILE_ATTRIBUTE_READONLY (no write permission for the owner), or
// FILE_ATTRIBUTE_NORMAL; INVALID_FILE_ATTRIBUTES with ERROR_FILE_NOT_FOUND / ERROR_PATH_NOT_FOUND.
PLATFORM_API DWORD GetFileAttributesW(LPCWSTR lpFileName);

#define PAGE_WRITECOPY 0x08u
#define FILE_MAP_COPY 0x0001u
#define FILE_MAP_WRITE 0x0002u
#define FILE_MAP_READ 0x0004u
#define FILE_MAP_ALL_ACCESS 0x000F001Fu

// A mapping of a file (its handle may be closed afterwards) or, for INVALID_HANDLE_VALUE, of
// anonymous memory of the given size. flProtect: PAGE_READONLY, PAGE_READWRITE (the file must be
// open for reading and writing) or PAGE_WRITECOPY. Size 0: the file's size (an empty file fails with
// ERROR_FILE_INVALID); a larger size grows the file of a read-write mapping and fails for the others
// (ERROR_NOT_ENOUGH_MEMORY). Names are not shared between processes. Failure: NULL.
PLATFORM_API HANDLE CreateFileMappingW(HANDLE hFile, LPSECURITY_ATTRIBUTES sa, DWORD flProtect,
                                       DWORD dwMaximumSizeHigh, DWORD dwMaximumSizeLow, LPCWSTR lpName);
// A view: FILE_MAP_WRITE / FILE_MAP_ALL_ACCESS (read-write mappings only; writes reach the file),
// FILE_MAP_READ, or FILE_MAP_COPY (private copy-on-write). The offset is a multiple of 64 KiB
// (else ERROR_MAPPED_ALIGNMENT); size 0 maps to the end; a view past the end fails with
// ERROR_ACCESS_DENIED. UnmapViewOfFile takes the address returned (else ERROR_INVALID_ADDRESS).
PLATFORM_API LPVOID MapViewOfFile(HANDLE hFileMappingObject, DWORD dwDesiredAccess, DWORD dwFileOffsetHigh,
                                  DWORD dwFileOffsetLow, SIZE_T dwNumberOfBytesToMap);
PLATFORM_API BOOL UnmapViewOfFile(LPCVOID lpBaseAddress);

// The system directory (VELQ_SYSTEM_DIR), created mode 0700 on first use, without a trailing
// separator. Returns the length without the terminator; when uSize is too small (or lpBuffer is
// NULL), the size needed including the terminator, and nothing is written.
PLATFORM_API UINT GetSystemDirectoryW(LPWSTR lpBuffer, UINT uSize);
// The per-user private temporary folder (VELQ_TEMP_DIR), with a trailing "/"; created mode 0700
// when missing. Refused (0 with ERROR_ACCESS_DENIED) when it is a link, not a folder, not the
// user's, or not mode 0700; refused when its path holds a blank, tab or quote (ERROR_INVALID_NAME)
// or leaves no room for a temporary name under MAX_PATH (ERROR_FILENAME_EXCED_RANGE). Returns as
// GetSystemDirectoryW does.
PLATFORM_API DWORD GetTempPathW(DWORD nBufferLength, LPWSTR lpBuffer);
PLATFORM_API DWORD GetTempPathA(DWORD nBufferLength, LPSTR lpBuffer);
// "<path><prefix up to 3 chars><hex, upper case>.TMP" into a buffer of MAX_PATH; the path may end
// with or without a separator. uUnique 0: a new name, created exclusively (O_EXCL, no link
// followed, mode 0600) and left empty on disk; a name that is taken (or a link planted there) is
// passed over. uUnique != 0: its low 16 bits form the name and nothing is created. Returns the
// number used, 0 on failure (ERROR_DIRECTORY for a missing folder, ERROR_FILE_EXISTS when every
// number is taken, ERROR_BUFFER_OVERFLOW when the name would not fit).
PLATFORM_API UINT GetTempFileNameW(LPCWSTR lpPathName, LPCWSTR lpPrefixString, UINT uUnique, LPWSTR lpTempFileName);
PLATFORM_API UINT GetTempFileNameA(LPCSTR lpPathName, LPCSTR lpPrefixString, UINT uUnique, LPSTR lpTempFileName);
