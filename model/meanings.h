// `Meanings`: the model-data table that names every field of the `_CDEVMODE` in memory order.
// 36-byte entries {DWORD size << 16 | type code, CHAR name[32] NUL-padded}, ended by an all-zero
// entry. No offsets are stored: a reader lays the entries out in order with natural alignment
// (WalkMeanings), which gives exactly the offsets of the field table.
#pragma once

#include <array>
#include <cstddef>

#include "model/devmode.h"
#include "model/fieldtable.h"
#include "platform/base/types.h"

typedef struct _MEANINGSENTRY {
  DWORD dwDescriptor;  // size << 16 | type code
  CHAR szName[32];
} MEANINGSENTRY;
static_assert(sizeof(MEANINGSENTRY) == 36);

namespace velq::model {

constexpr uint32_t MeaningsEntrySize(const MEANINGSENTRY& e) { return e.dwDescriptor >> 16; }
constexpr uint32_t MeaningsEntryType(const MEANINGSENTRY& e) { return e.dwDescriptor & 0xFFFFu; }

// The Meanings table of a layout: N = layout.MeaningsCount() + 1 (the end entry).
template <size_t N>
consteval std::array<MEANINGSENTRY, N> BuildMeanings(const DevmodeLayout& layout) {
  std::array<MEANINGSENTRY, N> table{};
  if (layout.MeaningsCount() + 1 != N) throw "BuildMeanings: wrong table size";
  size_t i = 0;
  for (size_t row = 0; row < layout.count; ++row) {
    const FieldInfo& f = layout.fields[row];
    const uint32_t pieceSize = f.entries > 1 ? 4u : f.width;
    for (unsigned piece = 0; piece < f.entries; ++piece, ++i) {
      MEANINGSENTRY& e = table[i];
      e.dwDescriptor = (pieceSize << 16) | MeaningsTypeCode(f.kind);
      size_t n = 0;
      for (const char* s = f.name; *s; ++s) {
        if (n >= 31) throw "BuildMeanings: name too long";
        e.szName[n++] = *s;
      }
      if (piece > 0) {  // name1, name2, ...
        char digits[4] = {};
        int nd = 0;
        for (unsigned v = piece; v; v /= 10) digits[nd++] = static_cast<char>('0' + v % 10);
        while (nd > 0) {
          if (n >= 31) throw "BuildMeanings: name too long";
          e.szName[n++] = digits[--nd];
        }
      }
    }
  }
  return table;
}

// Lays the entries out with natural alignment: calls visit(entry, offset) for each entry before the
// end entry and returns the end offset (the total size). maxEntries bounds the walk.
template <class Visit>
constexpr uint32_t WalkMeanings(const MEANINGSENTRY* table, size_t maxEntries, Visit&& visit) {
  uint32_t offset = 0;
  for (size_t i = 0; i < maxEntries && table[i].dwDescriptor != 0; ++i) {
    const uint32_t size = MeaningsEntrySize(table[i]);
    const uint32_t align = MeaningsAlignment(MeaningsEntryType(table[i]), size);
    offset = (offset + align - 1) / align * align;
    visit(table[i], offset);
    offset += size;
  }
  return offset;
}

}  // namespace velq::model

// The table of this build's layout (kLayout), with its end entry.
inline constexpr size_t kMeaningsEntries = velq::model::kLayout.MeaningsCount() + 1;
extern const std::array<MEANINGSENTRY, kMeaningsEntries> kMeaningsTable;
// `Meanings` as the model data hold it.
extern const MEANINGSENTRY* const Meanings;
