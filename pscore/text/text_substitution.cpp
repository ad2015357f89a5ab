// The substitution of printer fonts for TrueType text: the table read from printer data (or the
// model's), the test that a string is all code page 1252, and the lookups by name.
#include <cstring>
#include <string>

#include "model/printerdata.h"
#include "model/psl2data.h"
#include "platform/base/errors.h"
#include "platform/base/strings.h"
#include "platform/engine/engine.h"
#include "platform/spooler/spooler.h"
#include "pscore/actions/option_access.h"
#include "pscore/pdev/pdev.h"
#include "pscore/pool/core_pool.h"
#include "pscore/text/device_font_record.h"
#include "pscore/text/text_output.h"

namespace velq::pscore {
namespace {

// A table larger than this is not a substitution table.
constexpr DWORD kMaxBlobSize = 1u << 20;

// The characters above 0x7F outside 0xA0-0xFF that code page 1252 holds, in order.
constexpr WCHAR kCp1252Extra[] = {
    0x80,   0x81,   0x8D,   0x8E,   0x8F,   0x90,   0x9D,   0x9E,   0x152,  0x153,  0x160,
    0x161,  0x178,  0x192,  0x2C6,  0x2DC,  0x2013, 0x2014, 0x2018, 0x2019, 0x201A, 0x201C,
    0x201D, 0x201E, 0x2020, 0x2021, 0x2022, 0x2026, 0x2030, 0x2039, 0x203A, 0x2122,
};

// Codes below 0x80 and from 0xA0 to 0xFF pass at once; the rest are looked up by halving, which
// needs kCp1252Extra in ascending order. 0x81 is listed and passes, 0x82 is not and fails.
BOOL InCp1252(WCHAR c) {
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return TRUE;
  size_t lo = 0, hi = sizeof kCp1252Extra / sizeof kCp1252Extra[0];
  while (lo < hi) {
    const size_t mid = (lo + hi) / 2;
    if (kCp1252Extra[mid] == c) return TRUE;
    if (kCp1252Extra[mid] < c) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  return FALSE;
}

// The row is the index given to ReadPrinterDataBlob, and the second name holds the size of the
// first, so the order of the rows must stay.
const char16_t* const kBlobNames[3][2] = {
    {u"TTFontSubTable", u"TTFontSubTableSize"},
    {u"TrayFormTable", u"TrayFormSize"},
    {u"PrinterData", u"PrinterDataSize"},
};

size_t WideLength(const WCHAR* s) {
  size_t n = 0;
  while (s[n] != 0) ++n;
  return n;
}

// The loop stops at the first difference or at the common end, so "Arial" and "Arial Black" differ
// at the sixth character. Case counts.
BOOL SameWide(const WCHAR* a, const WCHAR* b) {
  while (*a != 0 && *a == *b) {
    ++a;
    ++b;
  }
  return *a == *b ? TRUE : FALSE;
}

}  // namespace

// Reads the size value first, then exactly that many bytes. The caller owns the block returned and
// must release it with CoreHeapFree; on failure the size stays 0.
BYTE* ReadPrinterDataBlob(HANDLE hPrinter, INT index, DWORD* size) {
  *size = 0;
  if (index < 0 || index > 2) return nullptr;
  WCHAR name[32] = {};
  WCHAR sizeName[32] = {};
  // The one added to the length takes the ending zero along, and the factor 2 turns characters
  // into bytes.
  std::memcpy(name, kBlobNames[index][0], (std::char_traits<char16_t>::length(kBlobNames[index][0]) + 1) * 2);
  std::memcpy(sizeName, kBlobNames[index][1], (std::char_traits<char16_t>::length(kBlobNames[index][1]) + 1) * 2);
  DWORD type = 0;
  DWORD stored = 0;
  DWORD needed = 0;
  // The size must be a whole DWORD, not zero and at most kMaxBlobSize, which bounds the allocation
  // below.
  if (GetPrinterDataW(hPrinter, sizeName, &type, reinterpret_cast<LPBYTE>(&stored), sizeof stored, &needed) !=
          ERROR_SUCCESS ||
      needed != sizeof stored || stored == 0 || stored > kMaxBlobSize) {
    return nullptr;
  }
  auto* blob = static_cast<BYTE*>(CoreHeapAlloc(stored));
  if (blob == nullptr) return nullptr;
  // A value whose length differs from the stored size is refused, so the size returned always
  // matches the data.
  if (GetPrinterDataW(hPrinter, name, &type, blob, stored, &needed) != ERROR_SUCCESS || needed != stored) {
    CoreHeapFree(blob);
    return nullptr;
  }
  *size = stored;
  return blob;
}

// LookupSubstitute walks the table without a length, so it relies on this check. The cells "A", 0,
// "B", 0, 0 pass; without the last 0 the walk reaches the end after "B" and fails. Data after the
// empty name is not looked at.
BOOL CheckSubTable(const BYTE* table, size_t size) {
  if (table == nullptr || size < 2 || size % 2 != 0) return FALSE;
  const size_t cells = size / 2;
  size_t at = 0;
  for (;;) {
    // A face name, or the empty name that ends the table.
    WCHAR c;
    // The table is a byte pointer that may not be aligned for WCHAR, so characters are copied out.
    // at is below cells here: at least one cell exists, and the last test in the loop holds it for
    // later rounds.
    std::memcpy(&c, table + 2 * at, 2);
    if (c == 0) return TRUE;
    for (int part = 0; part < 2; ++part) {
      while (at < cells) {
        std::memcpy(&c, table + 2 * at, 2);
        ++at;
        if (c == 0) break;
      }
      if (c != 0) return FALSE;  // a name runs past the table
      if (at >= cells) return FALSE;  // no room for what must follow
    }
  }
}

void FreeTTFontSubTable(PDEV* pdev) {
  CoreHeapFree(pdev->lpTTSubstTable);
  pdev->lpTTSubstTable = nullptr;
  pdev->cbTTSubstTable = 0;
}

void CopyDefaultSubTable(PDEV* pdev) {
  FreeTTFontSubTable(pdev);
  // The model's table: its names taken as pairs of face and printer font.
  const PSL2DATA* p = CorePSL2Data(pdev->header.lpMCB);
  const FACENAMELIST* list = p != nullptr ? p->lpTTFontTable : nullptr;
  // An odd name at the end has no partner and is dropped: 5 names make 2 pairs.
  const INT pairs = list != nullptr && list->lpNames != nullptr && list->iCount > 0 ? list->iCount / 2 : 0;
  // The first cell counted is the empty name that ends the table, so a model without names still
  // gets a valid table with no pairs.
  size_t cells = 1;
  for (INT i = 0; i < 2 * pairs; ++i) cells += WideLength(list->lpNames[i]) + 1;
  auto* table = static_cast<WCHAR*>(CoreHeapAlloc(cells * sizeof(WCHAR)));
  // The PDEV is then left without a table, which LookupSubstitute takes as no match.
  if (table == nullptr) return;
  size_t at = 0;
  for (INT i = 0; i < 2 * pairs; ++i) {
    const size_t n = WideLength(list->lpNames[i]) + 1;
    std::memcpy(table + at, list->lpNames[i], n * sizeof(WCHAR));
    at += n;
  }
  table[at] = 0;
  pdev->lpTTSubstTable = table;
  pdev->cbTTSubstTable = static_cast<DWORD>(cells * sizeof(WCHAR));
}

// Prefers the table in the printer data and falls back to the model's when there is no printer
// handle, no value or a malformed one.
void ReadTTFontSubTable(PDEV* pdev, HANDLE hPrinter) {
  FreeTTFontSubTable(pdev);
  DWORD size = 0;
  BYTE* blob = hPrinter != nullptr ? ReadPrinterDataBlob(hPrinter, 0, &size) : nullptr;
  if (blob != nullptr && CheckSubTable(blob, size)) {
    // The block now belongs to the PDEV and is released by FreeTTFontSubTable.
    pdev->lpTTSubstTable = reinterpret_cast<WCHAR*>(blob);
    pdev->cbTTSubstTable = size;
    return;
  }
  CoreHeapFree(blob);
  CopyDefaultSubTable(pdev);
}

// The result points into the PDEV's table, so it must not be freed and ends with the table. For
// "Arial", 0, "Helvetica", 0, 0 the partner of "Arial" starts at cell 6, and the next pair would
// start at cell 16, where the 0 ends the search.
const WCHAR* LookupSubstitute(const PDEV* pdev, const WCHAR* face) {
  const WCHAR* t = pdev->lpTTSubstTable;
  if (t == nullptr || face == nullptr) return nullptr;
  // The table was checked when it was read: every name ends inside it.
  while (*t != 0) {
    const WCHAR* printerFont = t + WideLength(t) + 1;
    if (SameWide(t, face)) return printerFont;
    t = printerFont + WideLength(printerFont) + 1;
  }
  return nullptr;
}

BOOL IsCodePage1252Text(STROBJ* pstro) {
  const DWORD cp = STROBJ_dwGetCodePage(pstro);
  // A code page reported by GDI decides alone; only when it is 0 are the characters tested. A
  // string without characters passes.
  if (cp != 0) return cp == 1252 ? TRUE : FALSE;
  if (pstro->pwszOrg == nullptr) return TRUE;
  for (ULONG i = 0; i < pstro->cGlyphs; ++i) {
    if (!InCp1252(pstro->pwszOrg[i])) return FALSE;
  }
  return TRUE;
}

// The answer is a one-based face number, ready for iDevFont, and 0 means no match. Names must
// agree exactly, and the first match wins.
ULONG FindDeviceFontByName(PDEV* pdev, const CHAR* name) {
  for (INT i = 1; i <= pdev->cDeviceFonts; ++i) {
    const DeviceFont* f = DeviceFontOf(pdev, static_cast<ULONG>(i));
    if (f != nullptr && std::strcmp(f->szName, name) == 0) return static_cast<ULONG>(i);
  }
  return 0;
}

// A printer font with the face's own name comes first; the table is asked only when there is none.
// 0 means that the TrueType font is kept, which is also the answer when the table names a font the
// device does not have.
ULONG FindSubstitute(PDEV* pdev, FONTOBJ* pfo, BOOL cp1252) {
  if (!cp1252) return 0;
  IFIMETRICS* ifi = FONTOBJ_pifi(pfo);
  const WCHAR* face = ifi != nullptr ? FaceNameOf(ifi) : nullptr;
  if (face == nullptr) return 0;
  CHAR name[kPSNameSize] = {};
  CopyUnicode2Str(name, face, static_cast<INT>(sizeof name), static_cast<INT>(sizeof name));
  ULONG n = FindDeviceFontByName(pdev, name);
  if (n == 0) {
    const WCHAR* printerFont = LookupSubstitute(pdev, face);
    if (printerFont == nullptr) return 0;
    CopyUnicode2Str(name, printerFont, static_cast<INT>(sizeof name), static_cast<INT>(sizeof name));
    n = FindDeviceFontByName(pdev, name);
  }
  if (n != 0) {
    // Done only for a match, so a failed search leaves the names of the current font alone. The
    // safe name is emptied with it, since it was built from the old name.
    CopyStringA(pdev->gs.szCurrentFont, name, static_cast<INT>(sizeof pdev->gs.szCurrentFont));
    pdev->gs.szCurrentFontPS[0] = 0;
  }
  return n;
}

}  // namespace velq::pscore
