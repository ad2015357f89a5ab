// The field dictionary of a private DEVMODE layout: kinds of fields, their storage, the Meanings
// type codes, the field table that every layout-dependent piece of the model layer derives from,
// and the 16-bit field reference VALUEREF.
//
// A family's layout is an X-list of rows X(offset, kind, name, count, setting id). From that one
// list come the `_CDEVMODE` struct of the family (members in order, each offset checked by a
// static_assert), its field table (FieldInfo), `Meanings`, the setting-id table behind
// `ModelGetOffsetUICB` and the names that condition programs resolve. A second family is a second
// X-list; the code below is shared.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/base/types.h"

// A reference to a field of a `_CDEVMODE` carried in a 32-bit word: bits 0-13 the byte offset within
// the part, bits 14-15 the part (VALUEREF_PART_*).
typedef INT VALUEREF;

#define VALUEREF_PART_LITERAL 0   // a literal (in conditions) or an offset from the block start
#define VALUEREF_PART_PRINTER 1   // printer-sticky part: offset from iOffsetPS
#define VALUEREF_PART_DOCUMENT 2  // document part: offset from the block start (absolute)
#define VALUEREF_PART_STATE 3     // state part: offset from iOffsetSS

namespace velq::model {

constexpr int RefPart(INT ref) { return static_cast<int>((static_cast<uint32_t>(ref) >> 14) & 3u); }
constexpr int RefOffset(INT ref) { return static_cast<int>(static_cast<uint32_t>(ref) & 0x3FFFu); }
constexpr VALUEREF MakeRef(int part, int offset) { return static_cast<VALUEREF>((part << 14) | (offset & 0x3FFF)); }

// Kinds of fields. The Meanings type code of each kind is MeaningsTypeCode().
enum class FieldKind : uint8_t {
  Short,        // SHORT
  Bool,         // BOOL, 32-bit 0/1
  Dword,        // DWORD
  Int,          // INT
  Path,         // WCHAR[n] holding a path
  PathHandle,   // a 4-byte path handle (INT)
  Pointer,      // a 32-bit token where the stored format once kept a pointer
  ColorAdjust,  // CDM_COLORADJUSTMENT, 24 bytes
  Halftone,     // CDM_DEVHTINFO, 132 bytes
  Chars,        // CHAR[n], one Meanings entry
  CharRun,      // CHAR[n] described in Meanings as n / 4 INT entries (name, name1, name2, ...)
  WChars,       // WCHAR[n]
};

// Meanings type codes.
#define MEANINGS_SHORT 0x06u
#define MEANINGS_BOOL 0x07u
#define MEANINGS_DWORD 0x09u
#define MEANINGS_INT 0x0Au
#define MEANINGS_PATH 0x0Du
#define MEANINGS_POINTER 0x0Eu
#define MEANINGS_COLORADJUSTMENT 0x0Fu
#define MEANINGS_HALFTONE 0x10u
#define MEANINGS_CHARS 0x11u
#define MEANINGS_WCHARS 0x13u

constexpr uint32_t MeaningsTypeCode(FieldKind k) {
  switch (k) {
    case FieldKind::Short: return MEANINGS_SHORT;
    case FieldKind::Bool: return MEANINGS_BOOL;
    case FieldKind::Dword: return MEANINGS_DWORD;
    case FieldKind::Int: return MEANINGS_INT;
    case FieldKind::Path: return MEANINGS_PATH;
    case FieldKind::PathHandle: return MEANINGS_PATH;
    case FieldKind::Pointer: return MEANINGS_POINTER;
    case FieldKind::ColorAdjust: return MEANINGS_COLORADJUSTMENT;
    case FieldKind::Halftone: return MEANINGS_HALFTONE;
    case FieldKind::Chars: return MEANINGS_CHARS;
    case FieldKind::CharRun: return MEANINGS_INT;  // each 4-byte piece of the run
    case FieldKind::WChars: return MEANINGS_WCHARS;
  }
  return 0;
}

// Natural alignment of a Meanings entry, from its type code and size; a reader lays the entries
// out in order with it and so finds every field's offset.
constexpr uint32_t MeaningsAlignment(uint32_t typeCode, uint32_t size) {
  switch (typeCode) {
    case MEANINGS_SHORT: return 2;
    case MEANINGS_CHARS: return 1;
    case MEANINGS_WCHARS: return 2;
    case MEANINGS_COLORADJUSTMENT: return 2;
    case MEANINGS_PATH: return size == 4 ? 4 : 2;
    default: return 4;
  }
}

// One field of a layout.
struct FieldInfo {
  const char* name;    // the Meanings name
  uint16_t offset;     // bytes from the start of the _CDEVMODE
  uint16_t width;      // bytes
  FieldKind kind;
  uint8_t entries;     // Meanings entries that describe the field
  int16_t settingId;   // 0: none
};

// A family's layout: its field table in memory order and the offsets of its parts.
struct DevmodeLayout {
  const FieldInfo* fields;
  size_t count;
  int32_t publicSize;    // 220
  int32_t offsetPS;      // offset of the printer-sticky part
  int32_t offsetSS;      // offset of the state part
  int32_t completeSize;  // without add-on parts

  constexpr const FieldInfo* begin() const { return fields; }
  constexpr const FieldInfo* end() const { return fields + count; }

  // The row of a field by name, or count when there is none. (Compile-time users take rows, not
  // addresses: the sanitizer build does not fold comparisons of addresses.)
  constexpr size_t IndexOf(std::string_view name) const {
    for (size_t i = 0; i < count; ++i)
      if (name == fields[i].name) return i;
    return count;
  }
  constexpr size_t IndexOfSetting(int settingId) const {
    for (size_t i = 0; settingId != 0 && i < count; ++i)
      if (fields[i].settingId == settingId) return i;
    return count;
  }
  constexpr const FieldInfo* Find(std::string_view name) const {
    const size_t i = IndexOf(name);
    return i < count ? fields + i : nullptr;
  }
  constexpr const FieldInfo* FindSetting(int settingId) const {
    const size_t i = IndexOfSetting(settingId);
    return i < count ? fields + i : nullptr;
  }
  // The part a byte offset of the image belongs to.
  constexpr int PartOf(int offset) const {
    return offset < offsetPS ? VALUEREF_PART_DOCUMENT : offset < offsetSS ? VALUEREF_PART_PRINTER : VALUEREF_PART_STATE;
  }
  // The VALUEREF that names a field: document fields (and the public part) by their absolute
  // offset, printer-sticky and state fields relative to their part.
  constexpr VALUEREF RefOf(const FieldInfo& f) const {
    const int part = PartOf(f.offset);
    const int base = part == VALUEREF_PART_PRINTER ? offsetPS : part == VALUEREF_PART_STATE ? offsetSS : 0;
    return MakeRef(part, f.offset - base);
  }
  // The absolute offset a VALUEREF names in an image without add-on parts (part 0: absolute).
  constexpr int AbsoluteOffset(VALUEREF ref) const {
    const int part = RefPart(ref);
    const int base = part == VALUEREF_PART_PRINTER ? offsetPS : part == VALUEREF_PART_STATE ? offsetSS : 0;
    return base + RefOffset(ref);
  }
  // Number of Meanings entries (without the end entry).
  constexpr size_t MeaningsCount() const {
    size_t n = 0;
    for (size_t i = 0; i < count; ++i) n += fields[i].entries;
    return n;
  }
};

}  // namespace velq::model
