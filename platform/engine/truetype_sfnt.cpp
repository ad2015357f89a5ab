// The TrueType reader's outer layers: the collection header, the offset table and its directory,
// and the reading of a whole face.
#include "platform/engine/internal/truetype_parts.h"

namespace velq::plat::tt {

using namespace detail;

namespace {

// Turns the bytes of a font file into a Face, or into the first Fault met on the way. ReadFace
// drives the work: ReadFaceOffsets finds where each face's directory starts, ReadDirectory records
// the tables of the chosen face, and the metrics, names and cmap are then read. The directory has
// to come first, because the later readers find their tables through the entries it stored. A
// fault can leave the Face partly filled, so its contents count only after Fault::None.
constexpr uint32_t kTrueTypeVersion = 0x00010000u;
constexpr uint32_t kAppleTrue = Tag('t', 'r', 'u', 'e');
constexpr uint32_t kCffVersion = Tag('O', 'T', 'T', 'O');
constexpr uint32_t kCollection = Tag('t', 't', 'c', 'f');
// More faces than this in one collection is not a font file.
constexpr uint32_t kMaxFaces = 1024;

Fault ReadDirectory(Face& face, uint32_t offset) {
  const Bytes& file = face.file;
  if (!InRange(file.size, offset, 12)) return Fault::Truncated;
  const uint8_t* p = file.data + offset;
  const uint32_t version = U32(p);
  if (version == kCffVersion) return Fault::NotTrueType;
  if (version != kTrueTypeVersion && version != kAppleTrue) return Fault::NotTrueType;
  const uint16_t numTables = U16(p + 4);
  if (numTables == 0) return Fault::BadDirectory;
  // With 10 tables the header and directory take 12 + 160 = 172 bytes from offset. The sums are
  // widened to 64 bits so that a large offset cannot wrap.
  if (!InRange(file.size, uint64_t(offset) + 12, uint64_t(numTables) * 16)) return Fault::Truncated;

  struct Wanted {
    uint32_t tag;
    Table* table;
  } wanted[] = {
      {Tag('c', 'm', 'a', 'p'), &face.cmap}, {Tag('g', 'l', 'y', 'f'), &face.glyf},
      {Tag('h', 'e', 'a', 'd'), &face.head}, {Tag('h', 'h', 'e', 'a'), &face.hhea},
      {Tag('h', 'm', 't', 'x'), &face.hmtx}, {Tag('l', 'o', 'c', 'a'), &face.loca},
      {Tag('m', 'a', 'x', 'p'), &face.maxp}, {Tag('n', 'a', 'm', 'e'), &face.name},
      {Tag('O', 'S', '/', '2'), &face.os2},  {Tag('p', 'o', 's', 't'), &face.post},
  };
  bool cff = false;
  for (uint32_t i = 0; i < numTables; ++i) {
    const uint8_t* r = p + 12 + 16 * uint64_t(i);
    const uint32_t tag = U32(r);
    const uint32_t tableOffset = U32(r + 8);
    const uint32_t length = U32(r + 12);
    // Table offsets count from the start of the file, not from this face's header, which lets the
    // faces of a collection share tables. Entries for tables not wanted here are checked too, so
    // one bad range refuses the face.
    if (!InRange(file.size, tableOffset, length)) return Fault::BadDirectory;
    if (tag == Tag('C', 'F', 'F', ' ') || tag == Tag('C', 'F', 'F', '2')) cff = true;
    for (Wanted& w : wanted) {
      if (w.tag != tag) continue;
      // The flag set by the first entry catches a second one with the same tag, even when the
      // table is empty.
      if (w.table->present) return Fault::BadDirectory;
      *w.table = Table{tableOffset, length, true};
    }
  }
  // Tested before the missing tables: a CFF font normally has no glyf or loca and would otherwise
  // be reported as MissingTable.
  if (cff) return Fault::NotTrueType;
  for (const Wanted& w : wanted)
    if (!w.table->present) return Fault::MissingTable;
  return Fault::None;
}

}  // namespace

Fault ReadFaceOffsets(const Bytes& file, std::vector<uint32_t>& offsets) {
  offsets.clear();
  if (!file.data || file.size < 12) return Fault::Truncated;
  if (U32(file.data) != kCollection) {
    // A single font counts as a collection of one face at offset 0, so faceIndex 0 is its only
    // valid index.
    offsets.push_back(0);
    return Fault::None;
  }
  const uint32_t version = U32(file.data + 4);
  if (version != 0x00010000u && version != 0x00020000u) return Fault::BadCollection;
  const uint32_t count = U32(file.data + 8);
  if (count == 0 || count > kMaxFaces) return Fault::BadCollection;
  if (!InRange(file.size, 12, uint64_t(count) * 4)) return Fault::BadCollection;
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t off = U32(file.data + 12 + 4 * uint64_t(i));
    if (!InRange(file.size, off, 12)) return Fault::BadCollection;
    // A face has to start with an offset table of its own; collections do not nest.
    if (U32(file.data + off) == kCollection) return Fault::BadCollection;
    offsets.push_back(off);
  }
  return Fault::None;
}

Fault ReadFace(const Bytes& file, uint32_t faceIndex, Face& face) {
  face = Face{};
  face.file = file;
  std::vector<uint32_t> offsets;
  if (Fault f = ReadFaceOffsets(file, offsets); f != Fault::None) return f;
  if (faceIndex >= offsets.size()) return Fault::BadCollection;
  face.faceIndex = faceIndex;
  face.faceCount = static_cast<uint32_t>(offsets.size());
  if (Fault f = ReadDirectory(face, offsets[faceIndex]); f != Fault::None) return f;
  if (Fault f = ReadMetricTables(face); f != Fault::None) return f;
  if (Fault f = CheckNames(face); f != Fault::None) return f;
  return ReadCmap(face);
}

const char* FaultText(Fault f) {
  switch (f) {
    case Fault::None:
      return "no fault";
    case Fault::Truncated:
      return "the file ends inside a header";
    case Fault::NotTrueType:
      return "not a TrueType font with glyf outlines";
    case Fault::BadCollection:
      return "a collection header outside the file";
    case Fault::BadDirectory:
      return "a table directory outside the file";
    case Fault::MissingTable:
      return "a needed table is missing";
    case Fault::BadTable:
      return "a table too short or out of range";
    case Fault::BadName:
      return "a bad name table";
    case Fault::BadCmap:
      return "a bad cmap subtable";
    case Fault::BadLoca:
      return "loca out of order or beyond glyf";
    case Fault::BadMetrics:
      return "hmtx shorter than its counts";
  }
  // The switch has no default, so a compiler can warn when a new Fault is left without a text.
  return "unknown fault";
}

}  // namespace velq::plat::tt
