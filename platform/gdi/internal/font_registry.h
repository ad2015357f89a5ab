// The font registry's state: the scanned faces (opened on first use and kept for the process) and
// the fonts added at run time under the names they were added by.
#pragma once

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/gdi/fonts.h"

namespace velq::plat::gdi {

struct RegistryFace {
  RegisteredFont info;
  bool hidden = false;
  TrueTypeFaceRef opened;  // scanned faces: on first use; added faces: from the add on
};

// One added name: how often it was added and the faces it brought.
struct AddedFont {
  int count = 0;
  std::vector<RegistryFace> faces;
};

struct FontRegistry {
  std::mutex lock;
  bool scanned = false;
  std::vector<RegistryFace> system;
  std::map<std::string, AddedFont> added;  // by absolute path of the added name
};

// The process's registry, scanned (under its lock) before it is returned.
FontRegistry& Registry();
// Every face of the registry, hidden ones too (hidden set), the added faces first; and the face
// that one of them names, opened (nullptr with the last error when it is gone or no longer reads
// as it did).
struct RegistryEntry {
  RegisteredFont info;
  bool hidden = false;
};
std::vector<RegistryEntry> AllRegistryFaces();
TrueTypeFaceRef OpenRegistryFace(const RegisteredFont& info);
// Bumped by every add and removal: a list taken under one value is still the registry's.
uint64_t RegistryGeneration();
void BumpRegistryGeneration();

// An absolute path with "." and ".." resolved by name and single separators.
std::string AbsolutePath(const std::string& path);

}  // namespace velq::plat::gdi
