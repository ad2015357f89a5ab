// LoadStringW and LoadStringA over the string-table blocks: block id / 16 + 1 holds 16 counted
// strings (WORD count, that many UTF-16 units); every count is checked against the block's size.
#include <cstring>
#include <vector>

#include "platform/base/errors.h"
#include "platform/base/strings.h"
#include "platform/resource/blob_format.h"
#include "platform/resource/internal/resource_directory.h"
#include "platform/resource/resource.h"

namespace velq::plat {
namespace {

// Loads strings by id from a module's string tables. FindString locates the block, walks its
// counted strings and returns a pointer into the block, so the text has no terminator and its
// length must travel with it. LoadStringW copies that text or hands out the pointer itself, while
// LoadStringA converts it to the ANSI code page first.
struct FoundString {
  const uint8_t* chars = nullptr;  // UTF-16 units in the block (WORD-aligned), not terminated
  uint16_t length = 0;
};

// The string uID, or false with *error set. An empty slot counts as missing.
bool FindString(HINSTANCE h, UINT uID, FoundString* out, DWORD* error) {
  if (uID > 0xFFFF) {
    *error = ERROR_RESOURCE_NAME_NOT_FOUND;
    return false;
  }
  ModuleResources res = ResourcesOfModule(h, error);
  if (!res.directory) return false;
  ResourceKey type, name;
  type.id = velq::rsrc::kTypeString;
  // For id 35 the block is (35 >> 4) + 1 = 3 and the slot is 35 & 15 = 3.
  name.id = static_cast<uint16_t>((uID >> 4) + 1);
  const ResourceEntry* e = res.directory->Find(type, name, velq::rsrc::kLangNeutral, error);
  if (!e) {
    // A module with no string table at all reports the same error as one that lacks this string.
    if (*error == ERROR_RESOURCE_TYPE_NOT_FOUND) *error = ERROR_RESOURCE_NAME_NOT_FOUND;
    return false;
  }
  uint64_t pos = 0;
  // The strings vary in length, so the slots before the wanted one must be stepped over. The loop
  // ends by slot 15 at the latest, or at a count that leaves the block.
  for (UINT slot = 0;; ++slot) {
    if (pos + 2 > e->size) {
      *error = ERROR_INVALID_DATA;  // a count outside the block: a damaged block
      return false;
    }
    uint16_t n = velq::rsrc::ReadU16(e->data + pos);
    if (pos + 2 + 2 * uint64_t{n} > e->size) {
      *error = ERROR_INVALID_DATA;
      return false;
    }
    if (slot == (uID & 15)) {
      if (n == 0) {
        *error = ERROR_RESOURCE_NAME_NOT_FOUND;
        return false;
      }
      out->chars = e->data + pos + 2;
      out->length = n;
      return true;
    }
    pos += 2 + 2 * uint64_t{n};
  }
}

}  // namespace
}  // namespace velq::plat

PLATFORM_API int LoadStringW(HINSTANCE hInstance, UINT uID, LPWSTR lpBuffer, int cchBufferMax) {
  if (!lpBuffer || cchBufferMax < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  try {
    velq::plat::FoundString s;
    DWORD error = ERROR_SUCCESS;
    bool found = velq::plat::FindString(hInstance, uID, &s, &error);
    // A size of 0 asks for the text in place: the caller gets a pointer, null when the string is
    // missing, and must use the returned length.
    if (cchBufferMax == 0) {
      auto p = found ? reinterpret_cast<LPCWSTR>(s.chars) : nullptr;
      std::memcpy(lpBuffer, &p, sizeof p);  // the caller passed the address of an LPCWSTR
      if (!found) SetLastError(error);
      return found ? s.length : 0;
    }
    if (!found) {
      lpBuffer[0] = 0;
      SetLastError(error);
      return 0;
    }
    // With room for 5 units and a string of 9, n is 4 and the terminator goes in the last unit.
    int n = s.length < cchBufferMax - 1 ? s.length : cchBufferMax - 1;
    std::memcpy(lpBuffer, s.chars, static_cast<size_t>(n) * sizeof(WCHAR));
    lpBuffer[n] = 0;
    return n;
  } catch (...) {
    lpBuffer[0] = 0;
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
}

PLATFORM_API int LoadStringA(HINSTANCE hInstance, UINT uID, LPSTR lpBuffer, int cchBufferMax) {
  // Zero is refused here, unlike in LoadStringW: the converted text exists only in a local buffer,
  // so no pointer to it could be handed out.
  if (!lpBuffer || cchBufferMax <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  try {
    velq::plat::FoundString s;
    DWORD error = ERROR_SUCCESS;
    if (!velq::plat::FindString(hInstance, uID, &s, &error)) {
      lpBuffer[0] = 0;
      SetLastError(error);
      return 0;
    }
    std::vector<WCHAR> wide(s.length);
    std::memcpy(wide.data(), s.chars, wide.size() * sizeof(WCHAR));
    // The first call only measures. The whole string is converted aside because
    // WideCharToMultiByte fails on a short buffer instead of cutting the text.
    int need = WideCharToMultiByte(CP_ACP, 0, wide.data(), s.length, nullptr, 0, nullptr, nullptr);
    std::vector<char> bytes(static_cast<size_t>(need > 0 ? need : 0));
    if (need > 0) WideCharToMultiByte(CP_ACP, 0, wide.data(), s.length, bytes.data(), need, nullptr, nullptr);
    int n = need < cchBufferMax - 1 ? need : cchBufferMax - 1;
    if (n < 0) n = 0;
    std::memcpy(lpBuffer, bytes.data(), static_cast<size_t>(n));
    lpBuffer[n] = 0;
    return n;
  } catch (...) {
    lpBuffer[0] = 0;
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
}
