// The resource area's parsed view of a module's resource blob, for the layer's own use (and for
// the areas that add resource loaders later: bitmaps, icons, cursors, menus).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/base/types.h"

namespace velq::plat {

// A type or name: an id, or a name folded to upper case.
struct ResourceKey {
  bool isName = false;
  uint16_t id = 0;
  std::u16string name;
};

struct ResourceEntry {
  ResourceKey type;
  ResourceKey name;
  uint16_t language = 0;
  const uint8_t* data = nullptr;  // inside the image
  uint32_t size = 0;
};

// Where the ".rsrc" section of an ELF image is. Every header, offset and size is checked against
// the image; false when the image is no 64-bit little-endian ELF file or has no such section.
PLATFORM_CPP_API bool FindResourceSection(const uint8_t* image, size_t imageSize, const uint8_t** section,
                                          size_t* sectionSize);

class PLATFORM_CPP_API ResourceDirectory {
 public:
  // The directory of a blob, checked whole: nullptr when any part of it is damaged (a header,
  // offset or size outside the blob, a name outside the name pool, data outside the data area,
  // misaligned data, entries out of order or repeated).
  static std::shared_ptr<const ResourceDirectory> Parse(const uint8_t* blob, size_t size);
  // The directory of an ELF image's ".rsrc" section, or nullptr.
  static std::shared_ptr<const ResourceDirectory> FromImage(const uint8_t* image, size_t size);

  // The entry of type and name. language 0: a neutral entry, else US English, else the first;
  // another language: that one, else the primary language's neutral sublanguage, else a neutral
  // entry. nullptr with *error set to an ERROR_RESOURCE_* code.
  const ResourceEntry* Find(const ResourceKey& type, const ResourceKey& name, uint16_t language,
                            DWORD* error) const;
  // Whether p is one of this directory's entries (an HRSRC of the module).
  bool Owns(const void* p) const;
  const std::vector<ResourceEntry>& entries() const { return entries_; }

 private:
  std::vector<ResourceEntry> entries_;
};

// A key from a resource interface argument: MAKEINTRESOURCEW ids, "#123", or a name (folded).
PLATFORM_CPP_API ResourceKey KeyFromArgument(LPCWSTR arg);

// The directory of a module handle (NULL: the program), parsed once and cached in the loader's
// record; nullptr with *error ERROR_INVALID_HANDLE (no module) or ERROR_RESOURCE_DATA_NOT_FOUND
// (no resources or damaged ones). The record keeps the directory and the image alive.
struct ModuleResources {
  std::shared_ptr<const void> owner;  // keeps the module record alive while in use
  const ResourceDirectory* directory = nullptr;
};
PLATFORM_CPP_API ModuleResources ResourcesOfModule(HMODULE h, DWORD* error);

}  // namespace velq::plat
