// The resource blob: the bytes that the resource compiler places in a module's ".rsrc" section and
// that the layer's resource lookups read. Shared by the compiler (a host tool that does not link
// the platform library) and the layer, so this header uses the standard library only.
//
// All fields are little-endian and read byte-wise (the blob may sit at any address in a file
// mapping). Offsets count from the first byte of the blob, which is the first byte of the section.
//
//   header   (32 bytes, offset 0)
//     +0  u32 magic        kBlobMagic ("VRSC")
//     +4  u16 version      kBlobVersion
//     +6  u16 headerSize   kHeaderSize
//     +8  u32 blobSize     bytes of the whole blob (the section may be longer: padding)
//     +12 u32 entryCount
//     +16 u32 entriesOffset  entryCount entries of kEntrySize bytes, DWORD-aligned
//     +20 u32 namesOffset    the name pool
//     +24 u32 namesSize
//     +28 u32 dataOffset     start of the data area (kDataAlign-aligned)
//   entries  (kEntrySize bytes each), sorted strictly ascending by (type, name, language)
//     +0  u32 type   a key (below)
//     +4  u32 name   a key
//     +8  u16 language
//     +10 u16 reserved (0)
//     +12 u32 offset  of the resource's bytes, inside the data area, DWORD-aligned
//     +16 u32 size    exact size of the resource in bytes
//   name pool: names as {u16 count, count UTF-16 code units}, WORD-aligned, folded to upper case
//   data area: each resource starts at a multiple of kDataAlign
//
// Keys: a value below 0x10000 is a numeric id; a value with kKeyIsName set names a string: its low
// 31 bits are the offset of the name inside the blob (inside the name pool). Numeric ids sort
// before names; ids by value, names by code unit (a shorter name before a longer one it begins).
// Languages sort by value.
//
// Room for later kinds (bitmaps, icons, cursors, menus): they are entries like any other, with the
// numeric types below; the format does not change.
#pragma once

#include <cstddef>
#include <cstdint>

namespace velq::rsrc {

inline constexpr const char kSectionName[] = ".rsrc";

inline constexpr uint32_t kBlobMagic = 0x43535256u;  // bytes 'V' 'R' 'S' 'C'
inline constexpr uint16_t kBlobVersion = 1;
inline constexpr uint32_t kHeaderSize = 32;
inline constexpr uint32_t kEntrySize = 20;
inline constexpr uint32_t kDataAlign = 8;
inline constexpr uint32_t kKeyIsName = 0x80000000u;

namespace hdr {
inline constexpr size_t kMagic = 0, kVersion = 4, kHeaderSize = 6, kBlobSize = 8, kEntryCount = 12,
                        kEntriesOffset = 16, kNamesOffset = 20, kNamesSize = 24, kDataOffset = 28;
}  // namespace hdr
namespace ent {
inline constexpr size_t kType = 0, kName = 4, kLanguage = 8, kReserved = 10, kOffset = 12, kSize = 16;
}  // namespace ent
static_assert(hdr::kDataOffset + 4 == kHeaderSize);
static_assert(ent::kSize + 4 == kEntrySize);

// Numeric resource types.
inline constexpr uint16_t kTypeCursor = 1;
inline constexpr uint16_t kTypeBitmap = 2;
inline constexpr uint16_t kTypeIcon = 3;
inline constexpr uint16_t kTypeMenu = 4;
inline constexpr uint16_t kTypeDialog = 5;
inline constexpr uint16_t kTypeString = 6;
inline constexpr uint16_t kTypeGroupCursor = 12;
inline constexpr uint16_t kTypeGroupIcon = 14;
inline constexpr uint16_t kTypeVersion = 16;
inline constexpr uint16_t kTypeDeviceFont = 258;  // device-font records
inline constexpr uint16_t kTypePostScript = 259;  // PSResource: WORD n, n bytes of text, NUL
inline constexpr uint16_t kTypeGlyphSet = 260;

inline constexpr uint32_t kPostScriptMaxText = 65535;  // n is a WORD

inline constexpr uint16_t kLangNeutral = 0;
inline constexpr uint16_t kLangEnglishUS = 0x0409;  // 1033, the language of every resource here

// Upper-case folding of resource names (and version keys): ASCII and Latin-1 letters and the
// code page 1252 letters with an upper-case partner. Names are stored folded; lookups fold.
constexpr char16_t FoldNameChar(char16_t c) {
  if (c >= u'a' && c <= u'z') return static_cast<char16_t>(c - 0x20);
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<char16_t>(c - 0x20);
  if (c == 0xFF) return 0x178;
  if (c == 0x161 || c == 0x153 || c == 0x17E) return static_cast<char16_t>(c - 1);
  return c;
}

// Order of two keys: negative, 0 or positive. A key is a numeric id (isName false) or a folded
// name of n code units.
constexpr int CompareKeys(bool aIsName, uint16_t aId, const char16_t* aName, size_t aLen, bool bIsName,
                          uint16_t bId, const char16_t* bName, size_t bLen) {
  if (aIsName != bIsName) return aIsName ? 1 : -1;
  if (!aIsName) return aId < bId ? -1 : (aId > bId ? 1 : 0);
  for (size_t i = 0; i < aLen && i < bLen; ++i) {
    if (aName[i] != bName[i]) return aName[i] < bName[i] ? -1 : 1;
  }
  return aLen < bLen ? -1 : (aLen > bLen ? 1 : 0);
}

// Little-endian field access on a byte array.
inline uint16_t ReadU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline uint32_t ReadU32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}

}  // namespace velq::rsrc
