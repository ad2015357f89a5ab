// Registry keys of the layer: where a key lives and how its values are reached.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/base/internal/handle_table.h"
#include "platform/registry/internal/value_store.h"
#include "platform/registry/registry.h"

namespace velq::plat::reg {

enum class Hive { CurrentUser, LocalMachine };

enum class KeyKind {
  Plain,        // a folder under the registry root
  PrinterKey,   // ...\Printers\<name>: an installed printer, no values of its own
  PrinterData,  // ...\Printers\<name>\PrinterDriverData: the printer's data
};

struct KeyLocation {
  KeyKind kind = KeyKind::Plain;
  std::string dir;  // Plain: the key's folder; printer kinds: the printer's folder
};

struct RegistryKeyObject : KernelObject {
  Hive hive = Hive::CurrentUser;
  std::vector<std::u16string> parts;  // path below the hive, as given
  REGSAM access = 0;
  KeyLocation location;
};

// Where a key is. ERROR_FILE_NOT_FOUND for keys of the printers subtree that do not exist and
// cannot be made by the registry (unknown printers, other subkeys).
DWORD LocateKey(Hive hive, const std::vector<std::u16string>& parts, KeyLocation* out);
// The value store of a located key; false for a key without values of its own.
bool KeyValues(const KeyLocation& loc, store::ValueStore* out);

// In-layer access to a value of HKEY_CURRENT_USER\<path> without handles (the profile's "Intl"
// section and the locale use it). Missing keys behave as empty.
DWORD ReadUserValue(std::u16string_view path, std::u16string_view name, store::StoredValue* out);
DWORD LoadUserValues(std::u16string_view path, std::vector<store::StoredValue>* out);
DWORD UpdateUserValues(std::u16string_view path,
                       const std::function<DWORD(std::vector<store::StoredValue>&)>& edit);

}  // namespace velq::plat::reg
