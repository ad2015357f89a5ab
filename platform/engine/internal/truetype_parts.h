// The reader's pieces: big-endian reads at checked positions, and the checks of each table.
#pragma once

#include "platform/engine/internal/truetype.h"

namespace velq::plat::tt::detail {

// Reads at p; the caller has checked that the bytes lie within the file.
inline uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }
inline int16_t S16(const uint8_t* p) { return static_cast<int16_t>(U16(p)); }
inline uint32_t U32(const uint8_t* p) {
  return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

// A table's bytes, known to lie within the file.
struct View {
  const uint8_t* p = nullptr;
  uint32_t n = 0;
  bool Has(uint64_t offset, uint64_t length) const { return InRange(n, offset, length); }
};

inline View ViewOf(const Face& f, const Table& t) { return View{f.file.data + t.offset, t.length}; }

Fault ReadMetricTables(Face& face);  // head, hhea, maxp, OS/2, post, hmtx, loca and glyf
Fault CheckNames(const Face& face);
Fault ReadCmap(Face& face);

}  // namespace velq::plat::tt::detail
