// FindResourceW and friends, and the engine's EngFindResource.
#include "platform/base/errors.h"
#include "platform/resource/blob_format.h"
#include "platform/resource/internal/resource_directory.h"
#include "platform/resource/resource.h"

namespace velq::plat {
namespace {

// Finds resources in a module's directory and hands out their bytes in place, without copying.
// FindResourceExW returns the address of the entry that Lookup found as the HRSRC. LoadResource
// and SizeofResource pass it back through EntryOf, which checks it against the module's directory
// before it is read. Failures go to the last error, and exceptions stop at the exported functions.
const ResourceEntry* Lookup(HMODULE h, LPCWSTR type, LPCWSTR name, WORD language) {
  DWORD error = ERROR_SUCCESS;
  ModuleResources res = ResourcesOfModule(h, &error);
  if (!res.directory) {
    SetLastError(error);
    return nullptr;
  }
  if (!type) {
    SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
    return nullptr;
  }
  if (!name) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  const ResourceEntry* e = res.directory->Find(KeyFromArgument(type), KeyFromArgument(name), language, &error);
  if (!e) SetLastError(error);
  return e;
}

// The entry that hResInfo names in the module's directory, or nullptr (ERROR_INVALID_HANDLE).
const ResourceEntry* EntryOf(HMODULE h, HRSRC hResInfo) {
  DWORD error = ERROR_SUCCESS;
  ModuleResources res = ResourcesOfModule(h, &error);
  if (!res.directory) {
    // A module without resources cannot have issued this handle, so that case is reported as a bad
    // handle; other module errors pass through.
    SetLastError(error == ERROR_RESOURCE_DATA_NOT_FOUND ? ERROR_INVALID_HANDLE : error);
    return nullptr;
  }
  if (!hResInfo || !res.directory->Owns(hResInfo)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return static_cast<const ResourceEntry*>(hResInfo);
}

}  // namespace
}  // namespace velq::plat

using velq::plat::ResourceEntry;

PLATFORM_API HRSRC FindResourceExW(HMODULE hModule, LPCWSTR lpType, LPCWSTR lpName, WORD wLanguage) {
  try {
    return const_cast<ResourceEntry*>(velq::plat::Lookup(hModule, lpType, lpName, wLanguage));
  } catch (...) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
}

PLATFORM_API HRSRC FindResourceW(HMODULE hModule, LPCWSTR lpName, LPCWSTR lpType) {
  // The arguments swap places: this call takes the name first, FindResourceExW the type.
  return FindResourceExW(hModule, lpType, lpName, velq::rsrc::kLangNeutral);
}

PLATFORM_API HGLOBAL LoadResource(HMODULE hModule, HRSRC hResInfo) {
  try {
    const ResourceEntry* e = velq::plat::EntryOf(hModule, hResInfo);
    return e ? const_cast<uint8_t*>(e->data) : nullptr;
  } catch (...) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
}

// The HGLOBAL from LoadResource is already the data's address, so there is nothing to lock.
PLATFORM_API LPVOID LockResource(HGLOBAL hResData) { return hResData; }

PLATFORM_API DWORD SizeofResource(HMODULE hModule, HRSRC hResInfo) {
  try {
    const ResourceEntry* e = velq::plat::EntryOf(hModule, hResInfo);
    return e ? e->size : 0;
  } catch (...) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
}

// LoadResource allocates nothing, so nothing is released; FALSE is this call's success value.
PLATFORM_API BOOL FreeResource(HGLOBAL) { return FALSE; }

PLATFORM_API PVOID EngFindResource(HANDLE h, int iName, int iType, PULONG pulSize) {
  if (pulSize) *pulSize = 0;
  // MAKEINTRESOURCEW keeps only 16 bits, so 0x10001 would look up id 1 if it were not refused
  // here.
  if (iName < 1 || iName > 0xFFFF || iType < 1 || iType > 0xFFFF) {
    SetLastError(iType < 1 || iType > 0xFFFF ? ERROR_RESOURCE_TYPE_NOT_FOUND : ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  try {
    const ResourceEntry* e = velq::plat::Lookup(static_cast<HMODULE>(h), MAKEINTRESOURCEW(iType),
                                                MAKEINTRESOURCEW(iName), velq::rsrc::kLangNeutral);
    if (!e || e->size == 0) {
      // Lookup has already set the error when e is null; only an empty entry needs one here.
      if (e) SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
      return nullptr;
    }
    if (pulSize) *pulSize = e->size;
    return const_cast<uint8_t*>(e->data);
  } catch (...) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
}
