// A bounds-checked reader of the TrueType tables that the layer needs: the collection header, the
// offset table and directory, head, hhea, maxp, OS/2, post, hmtx, name, cmap (formats 0, 4, 6 and
// 12) and the extent of loca and glyf. Every offset and count is checked in 64-bit arithmetic
// against the table and the file before it is used; a face is only handed out whole and checked.
// The reader depends on nothing but the standard library, so that the fuzz target can build it on
// its own; it reports a Fault and the caller sets the last error.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace velq::plat::tt {

enum class Fault {
  None,
  Truncated,      // the file ends inside a header or a record
  NotTrueType,    // an outline format other than glyf outlines (CFF "OTTO"), or no font at all
  BadCollection,  // a collection header whose count or offsets leave the file
  BadDirectory,   // a table directory whose tables leave the file, or a duplicated table
  MissingTable,   // one of the tables a face needs is absent
  BadTable,       // a table too short for its fields, or with values out of range
  BadName,        // name records whose strings leave the table, or no family name
  BadCmap,        // a cmap subtable past its table, or segments out of order
  BadLoca,        // loca entries out of order or beyond glyf
  BadMetrics,     // hmtx shorter than hhea and maxp say
};

constexpr uint32_t Tag(char a, char b, char c, char d) {
  return (uint32_t(uint8_t(a)) << 24) | (uint32_t(uint8_t(b)) << 16) | (uint32_t(uint8_t(c)) << 8) | uint8_t(d);
}

// start + length lie within size, without overflow.
inline bool InRange(uint64_t size, uint64_t start, uint64_t length) { return start <= size && length <= size - start; }

struct Bytes {
  const uint8_t* data = nullptr;
  uint64_t size = 0;
};

struct Table {
  uint32_t offset = 0;  // from the start of the file
  uint32_t length = 0;
  bool present = false;
};

struct Head {
  uint16_t flags = 0, unitsPerEm = 0, macStyle = 0, lowestRecPPEM = 0;
  int16_t xMin = 0, yMin = 0, xMax = 0, yMax = 0, indexToLocFormat = 0;
};

struct Hhea {
  int16_t ascender = 0, descender = 0, lineGap = 0;
  uint16_t advanceWidthMax = 0;
  int16_t caretSlopeRise = 0, caretSlopeRun = 0;
  uint16_t numberOfHMetrics = 0;
};

struct Os2 {
  uint16_t version = 0;
  int16_t xAvgCharWidth = 0;
  uint16_t usWeightClass = 0, usWidthClass = 0, fsType = 0;
  int16_t ySubscriptXSize = 0, ySubscriptYSize = 0, ySubscriptXOffset = 0, ySubscriptYOffset = 0;
  int16_t ySuperscriptXSize = 0, ySuperscriptYSize = 0, ySuperscriptXOffset = 0, ySuperscriptYOffset = 0;
  int16_t yStrikeoutSize = 0, yStrikeoutPosition = 0, sFamilyClass = 0;
  uint8_t panose[10] = {};
  uint8_t achVendID[4] = {};
  uint16_t fsSelection = 0, usFirstCharIndex = 0, usLastCharIndex = 0;
  int16_t sTypoAscender = 0, sTypoDescender = 0, sTypoLineGap = 0;
  uint16_t usWinAscent = 0, usWinDescent = 0;
  bool hasCodePages = false;  // version 1 and up
  uint32_t ulCodePageRange1 = 0, ulCodePageRange2 = 0;
  int16_t sxHeight = 0, sCapHeight = 0;  // version 2 and up
  uint16_t usDefaultChar = 0, usBreakChar = 0x20;
};

struct Post {
  uint32_t format = 0;
  int32_t italicAngle = 0;  // 16.16 degrees
  int16_t underlinePosition = 0, underlineThickness = 0;
  uint32_t isFixedPitch = 0;
};

// The cmap subtable the layer maps characters through.
struct CmapSubtable {
  uint32_t offset = 0;  // from the start of the file
  uint32_t length = 0;
  uint16_t format = 0, platformId = 0, encodingId = 0;
  bool present = false;
};

// One face of a file, checked whole: every accessor below stays within the file.
struct Face {
  Bytes file;
  uint32_t faceIndex = 0;
  uint32_t faceCount = 1;  // faces in the file (a collection's count)
  Table cmap, glyf, head, hhea, hmtx, loca, maxp, name, os2, post;
  Head headTable;
  Hhea hheaTable;
  Os2 os2Table;
  Post postTable;
  uint16_t numGlyphs = 0;
  CmapSubtable unicodeCmap;  // the subtable chosen for character lookups
  bool symbolCmap = false;   // the chosen subtable is the Microsoft symbol encoding

  // The name of an id: the Microsoft Unicode record (US English first), else a Unicode-platform
  // record, else a Macintosh Roman record (ASCII only); empty when there is none.
  std::u16string Name(uint16_t nameId) const;
  // The glyph of a character through the chosen subtable; 0 when it has none. For a symbol
  // subtable a code below 0x100 is also looked up at 0xF000 + code.
  uint16_t GlyphOf(uint32_t code) const;
  // Horizontal metrics of a glyph (glyph < numGlyphs).
  uint16_t AdvanceOf(uint16_t glyph) const;
  int16_t LeftBearingOf(uint16_t glyph) const;
  // The glyph's data within glyf: offset from the start of the file and length.
  void GlyphExtent(uint16_t glyph, uint64_t& offset, uint64_t& length) const;
};

// The faces of a file: the offsets of their offset tables (one for a plain font file).
Fault ReadFaceOffsets(const Bytes& file, std::vector<uint32_t>& offsets);
// Reads and checks face faceIndex of the file.
Fault ReadFace(const Bytes& file, uint32_t faceIndex, Face& face);

const char* FaultText(Fault f);

}  // namespace velq::plat::tt
