// Device-font records: the stored form of a font that the printer holds (a type-258 resource of the
// model's font library, or the payload of a record of the installed-font database), and the
// checked copy that the PDEV keeps of each. Every offset and count of a stored record is checked
// against the record's size once, when the copy is made; the core reads only the copy afterwards.
//
// The stored record, offsets from its start, 32-bit little-endian:
//   +0 tag "VQ7R" (database records), +4 font-set number (resource records, 1-based),
//   +8 paired record offset (resource records) or the record's size (database records),
//   +12 name, +16 IFIMETRICS, +20 kerning-pair count, +24 their offset, +28 width count,
//   +32 width table (16-bit), +36 flags, +40 EXTTEXTMETRIC (52 bytes).
#pragma once

#include <cstddef>

#include "platform/base/types.h"
#include "platform/engine/font_objects.h"
#include "pscore/text/font_names.h"

namespace velq::pscore {

constexpr DWORD kDeviceFontHeader = 40;
constexpr DWORD kDeviceFontMinSize = kDeviceFontHeader + sizeof(EXTTEXTMETRIC);  // 92
constexpr DWORD kDeviceFontMaxWidths = 256;
constexpr DWORD kDeviceFontMaxKerningPairs = 65535;
constexpr BYTE kDeviceFontTag[4] = {'V', 'Q', '7', 'R'};

// Record flags (+36).
constexpr DWORD kDeviceFontPaired = 0x08;
constexpr DWORD kDeviceFontRedefine = 0x10;
constexpr DWORD kDeviceFontVertical = 0x20;
constexpr DWORD kDeviceFontShiftJis = 0x40;

// Units per em of the two kinds of record.
constexpr SHORT kResourceFontUnits = 1000;
constexpr SHORT kInstalledFontUnits = 2048;

// The checked copy of one record: one pool block holding this header, the IFIMETRICS (aligned,
// cjThis bytes), the zero-terminated kerning pairs and the widths.
struct DeviceFont {
  BOOL fInstalled;          // from the database (2048 units), else from a resource (1000)
  INT iFontSet;
  DWORD dwFlags;
  CHAR szName[kPSNameSize]; // printable ASCII without blanks
  IFIMETRICS* lpIfi;
  FD_KERNINGPAIR* lpKerningPairs;  // cKerningPairs entries and a zero entry; NULL when none
  DWORD cKerningPairs;
  USHORT* lpWidths;
  DWORD cWidths;
  EXTTEXTMETRIC etm;
};

// The checked copy of the record of size bytes at data, or NULL (nothing allocated) when the
// record fails a check or the pool has no room. A database record must start with the tag.
DeviceFont* ParseDeviceFontRecord(const BYTE* data, size_t size, BOOL installed);
void FreeDeviceFont(DeviceFont* font);

// Where a resource record's paired record lies (flag 0x08): its offset within the size bytes, or
// 0 when there is none or it cannot hold a record.
DWORD PairedRecordOffset(const BYTE* data, size_t size);

// The width of a glyph in font units: codes below 256 from the table, double-byte codes the
// fixed DBCS width or the entry of their lead byte; 0 outside the table.
LONG GetDeviceFontWidth(const DeviceFont* font, ULONG glyph);

// The face name of an IFIMETRICS when it lies, terminated, within the record's cjThis bytes.
const WCHAR* FaceNameOf(const IFIMETRICS* ifi);

// Reads a little-endian DWORD of a stored record.
inline DWORD ReadStoredDword(const BYTE* p) {
  return static_cast<DWORD>(p[0]) | static_cast<DWORD>(p[1]) << 8 | static_cast<DWORD>(p[2]) << 16 |
         static_cast<DWORD>(p[3]) << 24;
}

}  // namespace velq::pscore
