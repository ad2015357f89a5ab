// Device-name comparison and the model index a DEVMODE carries.
#include "model/device_names.h"

#include <cstring>

// A null name equals nothing, not even another null. Names that fill all kDeviceNameChars without
// a zero are equal when every character matches.
BOOL DeviceNamesEqual(const WCHAR* a, const WCHAR* b) {
  if (a == nullptr || b == nullptr) return FALSE;
  for (size_t i = 0; i < kDeviceNameChars; ++i) {
    if (a[i] != b[i]) return FALSE;
    if (a[i] == 0) return TRUE;
  }
  return TRUE;
}

INT DeviceNameRow(const DEVICENAMEENTRY* table, INT count, const WCHAR* name) {
  if (table == nullptr || name == nullptr) return -1;
  for (INT i = 0; i < count; ++i)
    if (DeviceNamesEqual(table[i].szDeviceName, name)) return i;
  return -1;
}

// Returns the stored index only if it is within the table and that row's name matches the
// DEVMODE's own, else -1. When name is given it is filled in either case, with zeros if the
// DEVMODE is null or too short.
INT DevmodeModelIndex(const DEVICENAMEENTRY* table, INT count, const DEVMODEW* pdm, size_t size,
                      WCHAR (*name)[kDeviceNameChars + 1]) {
  WCHAR own[kDeviceNameChars + 1] = {};
  if (pdm == nullptr || size < kIndexedDevmodeSize) {
    if (name != nullptr) std::memcpy(*name, own, sizeof own);
    return -1;
  }
  const BYTE* bytes = reinterpret_cast<const BYTE*>(pdm);
  // The extra element of own stays zero, so a name stored without a terminator still ends.
  std::memcpy(own, bytes + offsetof(_CDEVMODE, szDeviceName), kDeviceNameChars * sizeof(WCHAR));
  if (name != nullptr) std::memcpy(*name, own, sizeof own);
  INT stored = -1;
  std::memcpy(&stored, bytes + offsetof(_CDEVMODE, iPrinterIndex), sizeof stored);
  if (table == nullptr || stored < 0 || stored >= count) return -1;
  return DeviceNamesEqual(own, table[stored].szDeviceName) ? stored : -1;
}
