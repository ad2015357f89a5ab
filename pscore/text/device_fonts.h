// The PDEV's device fonts: the list built at PDEV creation from the model's font library (type-258
// resources) and the installed-font database (the file that the printer data value
// "FontDataBase" names), the font-usage table of the job, and the glyph sets handed to GDI.
#pragma once

#include "model/mcb.h"
#include "platform/base/types.h"
#include "platform/engine/ddi_objects.h"

namespace velq::pscore {

struct PDEV;
struct DeviceFont;

// The database file: the offset of the first record at 12, "FONT" at 16; each record the offset
// of the next (0 last) at +0, its payload's size at +4, the payload (a device-font record tagged
// "VQ7R") at +296.
constexpr DWORD kFontDataBaseMinSize = 20;
constexpr DWORD kFontDataBaseRecordHeader = 296;
// What the core accepts of a database: a file of at most 64 MiB, at most 4,096 records walked.
constexpr DWORD kFontDataBaseMaxSize = 64u * 1024 * 1024;
constexpr INT kMaxInstalledFonts = 4096;
// Font resources are looked up by id 1, 2, ... up to this id.
constexpr INT kMaxFontResourceId = 1024;
constexpr int kDeviceFontResourceType = 258;
constexpr int kGlyphSetResourceType = 260;

// The device-font state of a PDEV.
struct DeviceFontState {
  DeviceFont** lpDeviceFonts;  // cDeviceFonts entries: font n is lpDeviceFonts[n - 1]
  WORD cInstalledFonts;
  BYTE* lpFontDataBase;        // the private copy of the database file
  DWORD cbFontDataBase;
  BYTE* lpFontDescriptor;      // the descriptor block of the last TrueType descriptor build, or NULL
  BYTE* lpFontsUsed;           // bit set of the device fonts the job used (bit n - 1 for font n)
};

// The device font iFace (1 to cDeviceFonts), or NULL.
DeviceFont* DeviceFontOf(PDEV* pdev, ULONG iFace);

// PDEV creation: fUsePrinterFonts from fDownloadingFont; the device-font list (resource fonts
// first, then the installed fonts in file order) with cDeviceFonts, cResourceFonts and
// cInstalledFonts; the font-usage table. FALSE only when the pool has no room for the tables; a
// missing or malformed library or database gives fewer fonts.
void ApplyDownloadingFontMode(PDEV* pdev);
BOOL BuildDeviceFontList(PDEV* pdev);
void FreeDeviceFonts(PDEV* pdev);

// The installed-font database.
BOOL LoadFontDataBase(PDEV* pdev);
void FreeFontDataBase(PDEV* pdev);
// Calls back with each payload tagged "VQ7R" and its size; a result of 0 stops the walk and is
// returned. 0 without a copy, without "FONT", or when a record fails the bounds test; the walk
// also ends at a next offset that does not lie after the current record and after
// kMaxInstalledFonts records.
typedef INT (*PFN_INSTALLEDFONT)(void* context, const BYTE* payload, DWORD size);
INT ForEachInstalledFont(PDEV* pdev, void* context, PFN_INSTALLEDFONT callback);
INT CountInstalledFonts(PDEV* pdev);

// The font-usage table: a device font the job used; the trailer lists those.
void MarkDeviceFontUsed(PDEV* pdev, ULONG iFace);
BOOL IsDeviceFontUsed(const PDEV* pdev, ULONG iFace);

// The glyph set of device font iFace (the caller holds the glyph-set semaphore).
FD_GLYPHSET* GetGlyphSet(PDEV* pdev, ULONG iFace);
// A native glyph set from the stored form of a type-260 resource (a 16-byte header, cRuns runs
// of 8 bytes {WORD wcLow, WORD cGlyphs, DWORD unused}, then the 32-bit glyph handles of every run
// back to back): one pool block, or NULL when the stored counts do not fit its size.
FD_GLYPHSET* ConvertGlyphSet(const BYTE* data, size_t size);

}  // namespace velq::pscore
