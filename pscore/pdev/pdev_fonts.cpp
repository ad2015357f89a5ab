// The downloaded-font records, the supplied-font list and the DSC font comments.
#include "pscore/pdev/pdev_fonts.h"

#include <cstring>

#include "pscore/pdev/pdev.h"
#include "pscore/pool/core_pool.h"
#include "pscore/output/writer.h"
#include "pscore/text/device_font_record.h"
#include "pscore/text/truetype_info.h"

namespace velq::pscore {
namespace {

// Keeps two stores in core pool memory for a PDEV: a fixed table of sent-font records and a linked
// list of supplied fonts. AllocFontRecords sets up the table, and cFontRecords bounds the entries
// in use, so ClearFontRecords walks just those. AddSuppliedFont fills the list that
// WriteFontComments prints in the trailer.
void FreeRecordBuffers(FontRecord& r) {
  CoreHeapFree(r.lpGlyphs);
  CoreHeapFree(r.lpSentGlyphs);
  CoreHeapFree(r.lpSlots);
  FreeTrueTypeInfo(r.lpTTInfo);
  r = FontRecord{};
}

// The bits of a bit set: a 32-bit count followed by (count + 7) / 8 bytes.
void ClearBitSet(BYTE* set) {
  if (set == nullptr) return;
  DWORD bits;
  std::memcpy(&bits, set, sizeof bits);
  // A count of 10 clears (10 + 7) / 8 = 2 bytes; the count in front stays, so the set keeps its
  // size.
  std::memset(set + sizeof bits, 0, (static_cast<size_t>(bits) + 7) / 8);
}

}  // namespace

BOOL AllocFontRecords(PDEV* pdev) {
  const size_t size = sizeof(FontRecord) * kFontRecordCount;
  auto* records = static_cast<FontRecord*>(CoreHeapAlloc(size));
  if (records == nullptr) return FALSE;
  std::memset(records, 0, size);
  pdev->lpFontRecords = records;
  pdev->cFontRecordsMax = kFontRecordCount;
  pdev->cFontRecords = 0;
  pdev->cbFontsUsed = 0;
  return TRUE;
}

void ClearFontRecords(PDEV* pdev) {
  // Without a table the loop is skipped, yet the announced bits and the counters below are still
  // reset.
  for (INT i = 0; pdev->lpFontRecords != nullptr && i < pdev->cFontRecords; ++i) {
    FreeRecordBuffers(pdev->lpFontRecords[i]);
  }
  ClearBitSet(pdev->gs.lpFontsAnnounced);
  pdev->cFontRecords = 0;
  pdev->cbFontsUsed = 0;
}

void FreeFontRecords(PDEV* pdev) {
  // The buffers are reached through the records, so they must go before the table.
  ClearFontRecords(pdev);
  CoreHeapFree(pdev->lpFontRecords);
  pdev->lpFontRecords = nullptr;
  pdev->cFontRecordsMax = 0;
}

BOOL AddSuppliedFont(PDEV* pdev, const CHAR* name) {
  for (const SuppliedFont* f = pdev->lpSuppliedFonts; f != nullptr; f = f->lpNext) {
    // Compares the 79 characters a node can hold, so a longer name still matches its cut copy;
    // names that differ only after that count as one.
    if (std::strncmp(f->szName, name, kFontNameSize - 1) == 0) return TRUE;
  }
  auto* font = static_cast<SuppliedFont*>(CoreHeapAlloc(sizeof(SuppliedFont)));
  if (font == nullptr) return FALSE;
  std::memset(font, 0, sizeof(SuppliedFont));
  // strncpy adds no NUL to a name of 79 or more characters; the zeroed last byte ends it.
  std::strncpy(font->szName, name, kFontNameSize - 1);
  font->lpNext = pdev->lpSuppliedFonts;
  pdev->lpSuppliedFonts = font;
  return TRUE;
}

void FreeSuppliedFonts(PDEV* pdev) {
  SuppliedFont* f = pdev->lpSuppliedFonts;
  while (f != nullptr) {
    // The link is read before its node is freed.
    SuppliedFont* next = f->lpNext;
    CoreHeapFree(f);
    f = next;
  }
  pdev->lpSuppliedFonts = nullptr;
}

void WriteFontComments(PDEV* pdev, BOOL final) {
  CoreOutput& out = pdev->out;
  if (!final) {
    WriteString(out, "%%DocumentNeededFonts: (atend)\n", kModePostScript);
    WriteString(out, "%%DocumentSuppliedFonts: (atend)\n", kModePostScript);
    return;
  }
  // The device fonts the job used, one "%%+ " line each as the supplied fonts.
  WriteString(out, "%%DocumentNeededFonts:\n", kModePostScript);
  for (INT i = 1; i <= pdev->cDeviceFonts; ++i) {
    const DeviceFont* font = DeviceFontOf(pdev, static_cast<ULONG>(i));
    // Font numbers start at 1; a number without a record is passed over like an unused font.
    if (font == nullptr || !IsDeviceFontUsed(pdev, static_cast<ULONG>(i))) continue;
    WriteString(out, "%%+ ", kModePostScript);
    WriteString(out, font->szName, kModePostScript);
    WriteString(out, "\n", kModePostScript);
  }
  WriteString(out, "%%DocumentSuppliedFonts:\n", kModePostScript);
  for (const SuppliedFont* f = pdev->lpSuppliedFonts; f != nullptr; f = f->lpNext) {
    WriteString(out, "%%+ ", kModePostScript);
    WriteString(out, f->szName, kModePostScript);
    WriteString(out, "\n", kModePostScript);
  }
}

}  // namespace velq::pscore
