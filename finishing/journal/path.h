// Decoder of the journal's path data: subpaths with their head, flags and count bytes, then point
// groups of deltas. Points come out absolute, in 28.4 device units (sixteenths); the previous
// point is reset to (0, 0) at every subpath that begins a figure.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "finishing/journal/le.h"

namespace velq::journal {

struct PathPoint {
  int64_t x = 0, y = 0;  // sixteenths of a device unit
  bool operator==(const PathPoint&) const = default;
};

struct SubpathInfo {
  uint64_t offset = 0;  // of the head byte inside the path data
  uint8_t head = 0;
  uint8_t flags = 0;    // 0 when the head has no flags byte
  uint32_t count = 0;   // as stored: points less one (Bezier: segments less one), 0xFFFFFFFF for none
  uint32_t total = 0;   // points the subpath holds, in 32-bit arithmetic, begin point included
};

struct Subpath {
  SubpathInfo info;
  std::vector<PathPoint> points;
};

struct PathError {
  uint64_t offset = 0;   // inside the path data
  std::string_view what;
};

// The points of a subpath: (Bezier: 3c + 3, else c + 1) + 1 with a begin point; the count
// 0xFFFFFFFF gives the begin point alone (or nothing), a total beyond 32 bits 0xFFFFFFFF.
uint32_t SubpathPointTotal(uint8_t flags, uint32_t count);

// Walks the subpaths of n bytes of path data. False at the first fault: the data ends inside a
// subpath, or a group holds more points than its subpath has left.
bool WalkPath(Bytes data, const std::function<void(const SubpathInfo&)>& onSubpath,
              const std::function<void(const PathPoint&)>& onPoint, PathError* error);
bool DecodePath(Bytes data, std::vector<Subpath>& out, PathError* error);

}  // namespace velq::journal
