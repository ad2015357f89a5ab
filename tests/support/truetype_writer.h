// A small TrueType writer for tests: it reads a source font's tables, copies chosen glyphs into a
// new font under a family name of its own (the DejaVu licence asks that of modified copies),
// builds collections of several faces, and offers the raw positions that crafted faults patch.
// It reads only what it writes from; a source it cannot read is reported as a test failure.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace velq::test {

constexpr uint32_t SfntTag(const char (&t)[5]) {
  return (uint32_t(uint8_t(t[0])) << 24) | (uint32_t(uint8_t(t[1])) << 16) | (uint32_t(uint8_t(t[2])) << 8) |
         uint8_t(t[3]);
}

struct SfntTable {
  uint32_t tag;
  std::string data;
};

class TrueTypeFont {
 public:
  // The tables of the face whose offset table starts at faceOffset.
  static TrueTypeFont Parse(const std::string& file, uint32_t faceOffset = 0);
  // A new font with the glyphs of chars (and .notdef, and the components of composite glyphs),
  // renamed to family (style kept): name ids 1, 3, 4 and 6 are rewritten, the source's copyright
  // and licence kept. Glyph-indexed tables other than glyf, loca and hmtx are dropped.
  TrueTypeFont Subset(const std::u16string& chars, const std::u16string& family) const;

  const std::string* Find(uint32_t tag) const;
  std::string* Find(uint32_t tag);
  void Set(uint32_t tag, std::string data);
  void Remove(uint32_t tag);
  // The file: offset table, directory and tables (each padded to 4 bytes), checksums filled.
  std::string Write() const;
  const std::vector<SfntTable>& tables() const { return tables_; }
  uint32_t version = 0x00010000u;

 private:
  std::vector<SfntTable> tables_;
};

// A collection ("ttcf", version 1) of the faces, in order.
std::string WriteCollection(const std::vector<TrueTypeFont>& faces);

// Raw access for crafted faults: big-endian reads and writes at a position of a file.
uint16_t GetU16(const std::string& s, size_t at);
uint32_t GetU32(const std::string& s, size_t at);
void PutU16(std::string& s, size_t at, uint16_t v);
void PutU32(std::string& s, size_t at, uint32_t v);
// The table of a plain font file (face offset 0): where its directory record is, and its data.
struct TableSpan {
  size_t record = 0;  // the directory record (tag, checksum, offset, length)
  size_t offset = 0;
  size_t length = 0;
  bool found = false;
};
TableSpan FindTable(const std::string& file, uint32_t tag, size_t faceOffset = 0);

// Crafted faults made from a sound plain font file with the tables the layer reads (a Subset
// output serves): offsets and lengths past the end, counts that overflow, name records and cmap
// segments past their tables, segments out of order, loca beyond glyf, collection headers past
// the file, a CFF ("OTTO") version. Each must be refused.
struct CraftedFont {
  std::string what;
  std::string bytes;
};
std::vector<CraftedFont> CraftedFaults(const std::string& sound);

}  // namespace velq::test
