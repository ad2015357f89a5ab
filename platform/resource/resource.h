// Resources of modules: lookups by type, name and language, string tables, the engine's resource
// lookup and the version information of module files.
//
// Every module handle works here: a module loaded as code (LoadLibraryW), as a data file
// (LoadLibraryExW with LOAD_LIBRARY_AS_DATAFILE) or through the engine (EngLoadModule). The
// resources come from the module's file (its ".rsrc" section, which the resource compiler
// writes); every offset and size in it is checked before use, and a module whose section is
// damaged has no resources. Resource data stays valid while the module stays loaded.
//
// Types and names are ids (MAKEINTRESOURCEW) or strings, which are matched without regard to
// case; "#123" is the id 123.
#pragma once

#include "platform/base/types.h"

// Resource types.
#define RT_CURSOR MAKEINTRESOURCEW(1)
#define RT_BITMAP MAKEINTRESOURCEW(2)
#define RT_ICON MAKEINTRESOURCEW(3)
#define RT_MENU MAKEINTRESOURCEW(4)
#define RT_DIALOG MAKEINTRESOURCEW(5)
#define RT_STRING MAKEINTRESOURCEW(6)
#define RT_GROUP_CURSOR MAKEINTRESOURCEW(12)
#define RT_GROUP_ICON MAKEINTRESOURCEW(14)
#define RT_VERSION MAKEINTRESOURCEW(16)
#ifndef MAKEINTRESOURCE
#define MAKEINTRESOURCE MAKEINTRESOURCEW
#endif

// Languages.
#define MAKELANGID(p, s) (static_cast<WORD>((static_cast<WORD>(s) << 10) | static_cast<WORD>(p)))
#define PRIMARYLANGID(lgid) (static_cast<WORD>(lgid) & 0x3FF)
#define SUBLANGID(lgid) (static_cast<WORD>(lgid) >> 10)
#define LANG_NEUTRAL 0x00
#define LANG_ENGLISH 0x09
#define SUBLANG_NEUTRAL 0x00
#define SUBLANG_DEFAULT 0x01
#define SUBLANG_ENGLISH_US 0x01

// hModule NULL is the program's own module. FindResourceW ignores the language (a neutral
// resource first, then US English, then any); FindResourceExW wants wLanguage, falling back to the
// primary language with a neutral sublanguage and then to a neutral resource (wLanguage 0: as
// FindResourceW). Errors: ERROR_INVALID_HANDLE (not a module), ERROR_RESOURCE_DATA_NOT_FOUND (no
// resources, or damaged ones), ERROR_RESOURCE_TYPE_NOT_FOUND, ERROR_RESOURCE_NAME_NOT_FOUND,
// ERROR_RESOURCE_LANG_NOT_FOUND.
PLATFORM_API HRSRC FindResourceW(HMODULE hModule, LPCWSTR lpName, LPCWSTR lpType);
PLATFORM_API HRSRC FindResourceExW(HMODULE hModule, LPCWSTR lpType, LPCWSTR lpName, WORD wLanguage);
// The resource's bytes (LoadResource and LockResource give the same pointer; the data is
// read-only). hResInfo must come from FindResource*W on the same module.
PLATFORM_API HGLOBAL LoadResource(HMODULE hModule, HRSRC hResInfo);
PLATFORM_API LPVOID LockResource(HGLOBAL hResData);
// The exact size in bytes; 0 with ERROR_INVALID_HANDLE for a handle that is not the module's.
PLATFORM_API DWORD SizeofResource(HMODULE hModule, HRSRC hResInfo);
// Resources live as long as their module: nothing to free (FALSE, as the platform answers).
PLATFORM_API BOOL FreeResource(HGLOBAL hResData);

// String uID of the module's string table (block uID / 16 + 1, slot uID % 16). Copies at most
// cchBufferMax - 1 characters and terminates; returns the characters copied. cchBufferMax 0:
// *(LPCWSTR*)lpBuffer receives a read-only pointer to the string in the block, which is not
// terminated, and the result is its length. A missing or empty string returns 0 (an empty
// buffer, or a NULL pointer).
PLATFORM_API int LoadStringW(HINSTANCE hInstance, UINT uID, LPWSTR lpBuffer, int cchBufferMax);
// The same string in code page 1252; cchBufferMax counts bytes and must be at least 1.
PLATFORM_API int LoadStringA(HINSTANCE hInstance, UINT uID, LPSTR lpBuffer, int cchBufferMax);

// The engine's lookup of resource iName of type iType: the data, with *pulSize its size. An
// absent (or empty) resource gives NULL and *pulSize 0.
PLATFORM_API PVOID EngFindResource(HANDLE h, int iName, int iType, PULONG pulSize);

// Version information, read from the file by path: the module is not loaded and no code runs.
typedef struct tagVS_FIXEDFILEINFO {
  DWORD dwSignature;  // VS_FFI_SIGNATURE
  DWORD dwStrucVersion;
  DWORD dwFileVersionMS;
  DWORD dwFileVersionLS;
  DWORD dwProductVersionMS;
  DWORD dwProductVersionLS;
  DWORD dwFileFlagsMask;
  DWORD dwFileFlags;
  DWORD dwFileOS;
  DWORD dwFileType;
  DWORD dwFileSubtype;
  DWORD dwFileDateMS;
  DWORD dwFileDateLS;
} VS_FIXEDFILEINFO;
static_assert(sizeof(VS_FIXEDFILEINFO) == 52);
static_assert(offsetof(VS_FIXEDFILEINFO, dwFileVersionMS) == 8 && offsetof(VS_FIXEDFILEINFO, dwFileFlags) == 28 &&
              offsetof(VS_FIXEDFILEINFO, dwFileSubtype) == 40 && offsetof(VS_FIXEDFILEINFO, dwFileDateLS) == 48);

#define VS_VERSION_INFO 1
#define VS_FILE_INFO RT_VERSION
#define VS_FFI_SIGNATURE 0xFEEF04BDu
#define VS_FFI_STRUCVERSION 0x00010000u
#define VS_FFI_FILEFLAGSMASK 0x0000003Fu
#define VS_FF_DEBUG 0x00000001u
#define VS_FF_PRERELEASE 0x00000002u
#define VS_FF_PATCHED 0x00000004u
#define VS_FF_PRIVATEBUILD 0x00000008u
#define VS_FF_INFOINFERRED 0x00000010u
#define VS_FF_SPECIALBUILD 0x00000020u
#define VOS_NT_WINDOWS32 0x00040004u
#define VFT_APP 0x00000001u
#define VFT_DLL 0x00000002u
#define VFT_DRV 0x00000003u
#define VFT2_DRV_PRINTER 0x00000001u

// The size of the version block of the file (0 when it has none: ERROR_FILE_NOT_FOUND,
// ERROR_RESOURCE_DATA_NOT_FOUND, ERROR_RESOURCE_TYPE_NOT_FOUND); *lpdwHandle is set to 0.
PLATFORM_API DWORD GetFileVersionInfoSizeW(LPCWSTR lptstrFilename, LPDWORD lpdwHandle);
// Copies the version block into lpData (dwLen bytes). A short buffer receives what fits, with the
// block's length cut to it, so that VerQueryValueW never reads past the buffer; a buffer too short
// for the block's 6-byte header fails with ERROR_INSUFFICIENT_BUFFER.
PLATFORM_API BOOL GetFileVersionInfoW(LPCWSTR lptstrFilename, DWORD dwHandle, DWORD dwLen, LPVOID lpData);
// "\\": the VS_FIXEDFILEINFO (*puLen 52); "\\VarFileInfo\\Translation": the language and code page
// pairs (*puLen in bytes); "\\StringFileInfo\\<lang-cp>\\<name>": the string (*puLen in characters
// with the terminator). Keys are matched without regard to case. FALSE when the block has no such
// value or is damaged.
PLATFORM_API BOOL VerQueryValueW(LPCVOID pBlock, LPCWSTR lpSubBlock, LPVOID* lplpBuffer, PUINT puLen);
