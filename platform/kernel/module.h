// Modules: loading by file name, entry points, exports, and the table of built-in modules.
//
// A bare name is resolved in the directory of the module that calls the loader (for a program,
// its own directory), without regard to case; "\" and "/" both separate. A relative path with
// separators resolves against the same directory, an absolute path as given; each component is
// matched without regard to case when the exact name does not exist. A bare name without an
// extension gets ".DLL". The calling module is the one that holds the return address of the call;
// the project is built with -fno-optimize-sibling-calls so that a function ending in
// "return LoadLibraryW(name);" still names itself as the caller.
//
// A second load of the same file returns the same handle; the module's entry runs for process
// attach on the first load and for detach on the last FreeLibrary (FreeLibrary inside a detach
// is legal). The entry is the exported DllInitialize when the module has one; otherwise the
// module registers its entry with VELQ_MODULE_ENTRY. An attach that returns FALSE is followed by
// a detach, the module is unloaded and the load fails with ERROR_DLL_INIT_FAILED.
//
// Data-file loads (LOAD_LIBRARY_AS_DATAFILE, LOAD_LIBRARY_AS_IMAGE_RESOURCE and
// DONT_RESOLVE_DLL_REFERENCES) map the file and run no code: no constructor, no entry; their
// handles serve the resource lookups, and GetProcAddress refuses them. All module handles are of
// one kind and at least 32.
//
// Errors: ERROR_MOD_NOT_FOUND (no such file), ERROR_BAD_EXE_FORMAT (not a loadable module),
// ERROR_PROC_NOT_FOUND (no such export of the module itself), ERROR_INVALID_HANDLE,
// ERROR_INVALID_PARAMETER (no name, unknown flags, a file handle). Loads and frees are serialised
// by one recursive lock held across the module's constructors and entries, so an entry must not
// wait for another thread that loads or frees a module.
#pragma once

#include "platform/base/types.h"

#define DLL_PROCESS_DETACH 0u
#define DLL_PROCESS_ATTACH 1u
#define DLL_THREAD_ATTACH 2u
#define DLL_THREAD_DETACH 3u

#define DONT_RESOLVE_DLL_REFERENCES 0x00000001u
#define LOAD_LIBRARY_AS_DATAFILE 0x00000002u
#define LOAD_WITH_ALTERED_SEARCH_PATH 0x00000008u
#define LOAD_LIBRARY_AS_IMAGE_RESOURCE 0x00000020u

typedef BOOL (*PDLL_ENTRY)(HINSTANCE hinstDLL, DWORD fdwReason, LPVOID lpvReserved);
typedef INT_PTR (*FARPROC)(void);

PLATFORM_API HMODULE LoadLibraryW(LPCWSTR lpLibFileName);
PLATFORM_API HMODULE LoadLibraryA(LPCSTR lpLibFileName);
PLATFORM_API HMODULE LoadLibraryExW(LPCWSTR lpLibFileName, HANDLE hFile, DWORD dwFlags);
PLATFORM_API HMODULE LoadLibraryExA(LPCSTR lpLibFileName, HANDLE hFile, DWORD dwFlags);
PLATFORM_API BOOL FreeLibrary(HMODULE hLibModule);
// hModule NULL: the program. An ordinal travels in the pointer value (below 0x10000); ordinal 1
// is the module's DllInitialize, any other ordinal fails.
PLATFORM_API FARPROC GetProcAddress(HMODULE hModule, LPCSTR lpProcName);
// hModule NULL: the program's own file. Returns the length copied (truncated to nSize - 1 and
// terminated when the buffer is short, with ERROR_INSUFFICIENT_BUFFER), 0 on failure.
PLATFORM_API DWORD GetModuleFileNameW(HMODULE hModule, LPWSTR lpFilename, DWORD nSize);
PLATFORM_API DWORD GetModuleFileNameA(HMODULE hModule, LPSTR lpFilename, DWORD nSize);
// The handle of a loaded module by name (NULL: the program); no reference is taken. A bare name
// matches the file name of a loaded module without regard to case, a full path the same file.
PLATFORM_API HMODULE GetModuleHandleW(LPCWSTR lpModuleName);

// Registration of a module's entry when it exports no DllInitialize. Runs while the module is
// being loaded (from a static constructor); the layer calls the entry after the load.
PLATFORM_API void VelqRegisterModuleEntry(PDLL_ENTRY entry);
#define VELQ_MODULE_ENTRY(fn)                                         \
  namespace {                                                         \
  struct VelqModuleEntryRegistrar {                                   \
    VelqModuleEntryRegistrar() { VelqRegisterModuleEntry(&(fn)); }    \
  } velqModuleEntryRegistrar;                                         \
  }

// Built-in modules: stand-ins for platform libraries, consulted before the file system.
typedef struct _VELQ_BUILTIN_EXPORT {
  const char* name;
  FARPROC proc;
} VELQ_BUILTIN_EXPORT;
// name is a bare file name ("COMPSTUI.DLL"), matched without regard to case; exports ends with a
// {NULL, NULL} entry and must stay valid while registered. A code load of a bare name finds the
// table first (data-file loads go to the file system); the entry, when given, runs on the first
// load and the last FreeLibrary; GetProcAddress serves the export table (names exact). A name
// registered twice fails with ERROR_ALREADY_EXISTS; unregistering an unknown name with
// ERROR_NOT_FOUND. A loaded built-in keeps its exports after it is unregistered.
PLATFORM_API BOOL VelqRegisterBuiltinModule(LPCWSTR name, const VELQ_BUILTIN_EXPORT* exports, PDLL_ENTRY entry);
PLATFORM_API BOOL VelqUnregisterBuiltinModule(LPCWSTR name);
