// Checked copies of device-font records.
#include "pscore/text/device_font_record.h"

#include <cstring>

#include "pscore/pool/core_pool.h"

namespace velq::pscore {
namespace {

// Turns a stored device-font record into one pool block whose pointers lead to its own parts.
// ParseDeviceFontRecord first settles how many bytes count as the record, then runs the small
// range checks on name, metrics, kerning pairs and widths, and allocates after the last of them
// has passed, so a rejected record leaves nothing to free. GetDeviceFontWidth reads such a copy
// and FaceNameOf an IFIMETRICS, while PairedRecordOffset reads the stored form to find a second
// record for another parse.
constexpr DWORD kMaxIfiSize = 64 * 1024;

// Rounds up to a multiple of 16, so that the parts of the block start at multiples of 16 from its
// start: 92 gives 96, and 96 stays 96.
size_t Align16(size_t n) { return (n + 15) & ~size_t{15}; }

// A UTF-16 string at offset off of a record of size bytes: even, inside, terminated.
bool WideStringInside(const BYTE* base, size_t size, LONG off) {
  // Offset 0 stands for an absent string and passes; a caller that needs the string must test for
  // 0 itself, as FaceNameOf does.
  if (off == 0) return true;
  if (off < 0 || (off & 1) != 0 || static_cast<size_t>(off) >= size) return false;
  for (size_t i = static_cast<size_t>(off); i + 1 < size; i += 2) {
    // Both bytes of a unit must lie inside, and comparing bytes needs no alignment. With size 10
    // and off 6, the units at 6 and 8 are looked at.
    if (base[i] == 0 && base[i + 1] == 0) return true;
  }
  return false;
}

bool OffsetInside(size_t size, LONG off) { return off == 0 || (off > 0 && static_cast<size_t>(off) < size); }

// The IFIMETRICS at off: the whole record inside the device-font record, every offset of its own
// inside itself.
bool IfiInside(const BYTE* data, size_t size, DWORD off, DWORD* cjThis) {
  if (off < kDeviceFontMinSize || off > size || size - off < sizeof(IFIMETRICS)) return false;
  IFIMETRICS head;
  // The record may lie at any address, so the fixed part is copied out before its fields are read.
  std::memcpy(&head, data + off, sizeof head);
  if (head.cjThis < sizeof(IFIMETRICS) || head.cjThis > kMaxIfiSize || head.cjThis > size - off) return false;
  const BYTE* ifi = data + off;
  if (!WideStringInside(ifi, head.cjThis, head.dpwszFamilyName) ||
      !WideStringInside(ifi, head.cjThis, head.dpwszStyleName) ||
      !WideStringInside(ifi, head.cjThis, head.dpwszFaceName) ||
      !WideStringInside(ifi, head.cjThis, head.dpwszUniqueName) || !OffsetInside(head.cjThis, head.dpFontSim) ||
      !OffsetInside(head.cjThis, head.dpCharSets)) {
    return false;
  }
  *cjThis = head.cjThis;
  return true;
}

// A name that can go into DSC comments and PostScript names as it is: 1 to 79 printable
// characters without blanks, terminated inside the record.
bool NameInside(const BYTE* data, size_t size, DWORD off, CHAR* name) {
  if (off < kDeviceFontMinSize || off >= size) return false;
  size_t n = 0;
  while (off + n < size && data[off + n] != 0) {
    const BYTE c = data[off + n];
    // The test on n keeps the last byte of name free for the terminator.
    if (c <= 0x20 || c >= 0x7F || n + 1 >= kPSNameSize) return false;
    ++n;
  }
  if (off + n >= size || n == 0) return false;
  std::memcpy(name, data + off, n);
  name[n] = 0;
  return true;
}

// count entries of width bytes at off, inside the record.
bool ArrayInside(size_t size, DWORD off, DWORD count, DWORD width) {
  if (count == 0) return true;
  if (off < kDeviceFontMinSize || off > size) return false;
  // The product is taken in 64 bits, so a large count cannot wrap to a small one and pass.
  return static_cast<uint64_t>(count) * width <= size - off;
}

}  // namespace

DeviceFont* ParseDeviceFontRecord(const BYTE* data, size_t size, BOOL installed) {
  if (data == nullptr || size < kDeviceFontMinSize) return nullptr;
  if (installed) {
    if (std::memcmp(data, kDeviceFontTag, 4) != 0) return nullptr;
    // A database record states its own size; it holds no more than that.
    const DWORD own = ReadStoredDword(data + 8);
    if (own < kDeviceFontMinSize || own > size) return nullptr;
    size = own;
  }
  const DWORD nameOff = ReadStoredDword(data + 12);
  const DWORD ifiOff = ReadStoredDword(data + 16);
  const DWORD kernCount = ReadStoredDword(data + 20);
  const DWORD kernOff = ReadStoredDword(data + 24);
  DWORD widthCount = ReadStoredDword(data + 28);
  const DWORD widthOff = ReadStoredDword(data + 32);
  CHAR name[kPSNameSize] = {};
  DWORD cjThis = 0;
  if (!NameInside(data, size, nameOff, name) || !IfiInside(data, size, ifiOff, &cjThis)) return nullptr;
  if (kernCount > kDeviceFontMaxKerningPairs || !ArrayInside(size, kernOff, kernCount, sizeof(FD_KERNINGPAIR))) {
    return nullptr;
  }
  // A resource record may leave the count 0: its table then runs to 256 entries or the record's end.
  if (widthCount == 0 && !installed && widthOff != 0 && widthOff >= kDeviceFontMinSize && widthOff < size) {
    // An odd last byte is dropped: size 700 with offset 500 gives 100 entries, and size 1200 gives
    // 350, cut to 256.
    widthCount = static_cast<DWORD>((size - widthOff) / 2);
    if (widthCount > kDeviceFontMaxWidths) widthCount = kDeviceFontMaxWidths;
  }
  if (widthCount > kDeviceFontMaxWidths || !ArrayInside(size, widthOff, widthCount, 2)) return nullptr;

  const size_t head = Align16(sizeof(DeviceFont));
  const size_t ifiSize = Align16(cjThis);
  // Room for one entry more than the record has; the memset below leaves it zero, as the
  // terminator.
  const size_t kernSize = kernCount != 0 ? Align16((static_cast<size_t>(kernCount) + 1) * sizeof(FD_KERNINGPAIR)) : 0;
  const size_t total = head + ifiSize + kernSize + static_cast<size_t>(widthCount) * 2;
  auto* block = static_cast<BYTE*>(CoreHeapAlloc(total));
  if (block == nullptr) return nullptr;
  std::memset(block, 0, total);
  auto* font = reinterpret_cast<DeviceFont*>(block);
  font->fInstalled = installed;
  font->iFontSet = static_cast<INT>(ReadStoredDword(data + 4));
  font->dwFlags = ReadStoredDword(data + 36);
  std::memcpy(font->szName, name, sizeof name);
  font->lpIfi = reinterpret_cast<IFIMETRICS*>(block + head);
  std::memcpy(font->lpIfi, data + ifiOff, cjThis);
  if (kernCount != 0) {
    font->lpKerningPairs = reinterpret_cast<FD_KERNINGPAIR*>(block + head + ifiSize);
    std::memcpy(font->lpKerningPairs, data + kernOff, static_cast<size_t>(kernCount) * sizeof(FD_KERNINGPAIR));
    font->cKerningPairs = kernCount;
  }
  // Set even without widths, when it points at the block's end, so cWidths must be tested before a
  // read.
  font->lpWidths = reinterpret_cast<USHORT*>(block + head + ifiSize + kernSize);
  if (widthCount != 0) std::memcpy(font->lpWidths, data + widthOff, static_cast<size_t>(widthCount) * 2);
  font->cWidths = widthCount;
  // These bytes lie within kDeviceFontMinSize, which size was tested against above.
  std::memcpy(&font->etm, data + kDeviceFontHeader, sizeof(EXTTEXTMETRIC));
  return font;
}

// The parts share the header's block, so this one call releases them all.
void FreeDeviceFont(DeviceFont* font) { CoreHeapFree(font); }

DWORD PairedRecordOffset(const BYTE* data, size_t size) {
  if (data == nullptr || size < kDeviceFontMinSize) return 0;
  if ((ReadStoredDword(data + 36) & kDeviceFontPaired) == 0) return 0;
  const DWORD off = ReadStoredDword(data + 8);
  // A valid offset is at least 92, which leaves 0 free to mean none.
  if (off < kDeviceFontMinSize || off > size || size - off < kDeviceFontMinSize) return 0;
  return off;
}

LONG GetDeviceFontWidth(const DeviceFont* font, ULONG glyph) {
  if (font == nullptr) return 0;
  if (glyph < 256) return glyph < font->cWidths ? font->lpWidths[glyph] : 0;
  if ((font->lpIfi->flInfo & FM_INFO_DBCS_FIXED_PITCH) != 0) return font->lpIfi->fwdMaxCharInc;
  // Code 0x8140 uses entry 0x81 (129). A code above 0xFFFF gives a lead of 256 or more, past the
  // largest table, and so 0.
  const ULONG lead = glyph >> 8;
  return lead < font->cWidths ? font->lpWidths[lead] : 0;
}

const WCHAR* FaceNameOf(const IFIMETRICS* ifi) {
  if (ifi == nullptr || ifi->dpwszFaceName <= 0) return nullptr;
  const BYTE* base = reinterpret_cast<const BYTE*>(ifi);
  // The search is bounded by the metrics' own cjThis, so that many bytes must be readable at ifi.
  if (!WideStringInside(base, ifi->cjThis, ifi->dpwszFaceName)) return nullptr;
  return reinterpret_cast<const WCHAR*>(base + ifi->dpwszFaceName);
}

}  // namespace velq::pscore
