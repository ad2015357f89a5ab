// Crafted faults for the TrueType download road, made by the test TrueType writer from a sound
// plain font: faults of the file's structure that the download's parse must refuse, and faults of
// glyph data (composite glyphs that cannot be followed) that only the glyph's own download meets.
// The font layer refuses some of these files outright, so each fault comes as the file the layer
// opens and the same file with the fault, to put in place of the open face's bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace velq::test {

// Glyph data of a composite glyph of the given components (word offsets, no scale).
std::string CompositeGlyph(const std::vector<uint16_t>& components);

struct CraftedFace {
  std::string what;
  std::string opened;   // the file the font layer opens
  std::string patched;  // the same file, as long, with the fault
  uint32_t face = 0;    // the face opened, in a collection
  bool parses = false;  // the parse accepts the file: the fault lies in glyphs 1 and 2
};

// The faults, from a sound plain font with long loca offsets, a format-4 cmap as its first
// subtable (at cmap offset 12) and simple glyphs 1 and 2 of at least 26 bytes each (a subset of
// "Hamburg" by the writer serves): an offset past the end, loca past glyf, an idRangeOffset past
// the table, cmap segments past their table, unitsPerEm 0, a 70 KB glyph, a collection count
// past the file, and glyphs 1 and 2 as a composite that names itself, a two-glyph cycle and
// components past numGlyphs.
std::vector<CraftedFace> DownloadRoadFaults(const std::string& sound);

}  // namespace velq::test
