// The forms the journal builder writes path data in: the plainest (a DWORD count, one
// full-precision DWORD group per point), forms chosen by the test, or any valid form at random.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace velq::test {

using ByteVec = std::vector<uint8_t>;

// Absolute 28.4 points of one subpath, its begin point first when the flags begin a figure.
struct JSubpath {
  uint8_t flags = 0;  // 0x01 begin, 0x02 end, 0x04 reset style, 0x08 close, 0x10 Bezier
  std::vector<std::array<int32_t, 2>> points;
};

struct PathForm {
  enum class Mode : uint8_t {
    Plain,    // DWORD counts, one full-precision DWORD group per point
    Chosen,   // the widths, precision and group size below
    Variety,  // every choice at random from seed, each one valid
  };
  Mode mode = Mode::Plain;
  // Chosen: a width or form too narrow for a value takes the narrowest one that holds it.
  uint8_t countWidth = 3;  // 0 in the head byte, 1 BYTE, 2 WORD, 3 DWORD
  uint8_t groupForm = 3;   // 0 nibbles, 1 bytes, 2 WORDs, 3 DWORDs
  bool wholeUnits = false; // groups in whole units where every delta is a multiple of 16
  uint8_t groupSize = 1;   // points a group holds at most, 1-32
  bool flagsByte = false;  // a flags byte also when the flags are 0
  uint32_t seed = 0;
};

// The path data of the subpaths (without the DWORD size in front).
ByteVec EncodePathData(const std::vector<JSubpath>& subpaths, const PathForm& form);

}  // namespace velq::test
