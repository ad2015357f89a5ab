// The IFIMETRICS of a checked TrueType face, built from its tables, and the keys the font
// registry files a face under. Like the reader, this depends on nothing but the standard library
// and the record layouts.
#pragma once

#include <string>
#include <vector>

#include "platform/engine/font_objects.h"
#include "platform/engine/internal/truetype.h"

namespace velq::plat::tt {

// One block: the IFIMETRICS, then its character-set list and its four names, 4-byte aligned.
struct IfiBlock {
  std::vector<ULONG> words;
  IFIMETRICS* get() { return reinterpret_cast<IFIMETRICS*>(words.data()); }
  const IFIMETRICS* get() const { return reinterpret_cast<const IFIMETRICS*>(words.data()); }
  size_t bytes() const { return words.size() * sizeof(ULONG); }
};

// The character sets that the OS/2 code-page ranges cover, the face's own first (the list that
// dpCharSets names, without its DEFAULT_CHARSET end).
std::vector<BYTE> CharSetsOf(const Face& face);
// Pitch in bits 0-1 (FIXED_PITCH for post isFixedPitch, else VARIABLE_PITCH), family in the high
// nibble from the PANOSE classification, else the IBM font class.
BYTE PitchAndFamilyOf(const Face& face);
// The full name (name id 4), or the family and the style when the face has none.
std::u16string FullNameOf(const Face& face);

IfiBlock BuildIfiMetrics(const Face& face);

}  // namespace velq::plat::tt
