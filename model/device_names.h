// Device names and the model a DEVMODE names for itself: the rules that the rendering side's and
// the UI side's control-block caches share.
#pragma once

#include <cstddef>

#include "model/devmode.h"
#include "model/modeldata.h"
#include "platform/base/devmode.h"
#include "platform/base/types.h"

// Characters of a device name field (szDeviceName, dmDeviceName, the device-name table's names).
inline constexpr size_t kDeviceNameChars = 32;

// A DEVMODE of at least this many bytes carries the private part up to iPrinterIndex.
inline constexpr size_t kIndexedDevmodeSize = 556;
static_assert(offsetof(_CDEVMODE, iPrinterIndex) + sizeof(INT) <= kIndexedDevmodeSize);
static_assert(offsetof(_CDEVMODE, szDeviceName) + kDeviceNameChars * sizeof(WCHAR) <= kIndexedDevmodeSize);

// Names compared within their 32 characters: equal when they agree up to a common terminator or
// over all 32 characters (a name that fills its field needs no terminator).
BOOL DeviceNamesEqual(const WCHAR* a, const WCHAR* b);

// The first row of `table` (count rows) whose name equals `name`, or -1 (also for a NULL name).
INT DeviceNameRow(const DEVICENAMEENTRY* table, INT count, const WCHAR* name);

// The model index that a DEVMODE of `size` bytes (dmSize + dmDriverExtra) gives itself: when it
// reaches kIndexedDevmodeSize bytes, its iPrinterIndex names a row of `table` and that row's name
// equals its szDeviceName; else -1. `name`, when given, receives its szDeviceName, terminated, when
// the size reaches kIndexedDevmodeSize, else an empty name.
INT DevmodeModelIndex(const DEVICENAMEENTRY* table, INT count, const DEVMODEW* pdm, size_t size,
                      WCHAR (*name)[kDeviceNameChars + 1]);
