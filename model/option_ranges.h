// The ranges of the option fields of this build's `_CDEVMODE`: one row per field whose values
// index a list (an enumeration: the entries of its control, value map or model table) or lie
// between bounds (a number). Some bounds depend on the model and the image (paper rows, paper
// sources, the copy limit, the custom-size limits); OptionRangeBounds resolves them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "model/devmode.h"
#include "platform/base/types.h"

struct _MCB;

namespace velq::model {

enum class RangeKind : uint8_t {
  Enumeration,  // a value outside takes the model default
  Number,       // a value outside takes the nearest bound
};

// Where a bound comes from.
enum class RangeBound : uint8_t {
  Value,           // the row's own number
  LastPaperRow,    // model papers + user papers - 1
  LastBinRow,      // paper sources - 1
  MaxCopies,       // the copy limit of the image's paper source
  MaxCustomWidth,  // the largest custom size, paper-table units
  MaxCustomLength,
};

struct OptionRange {
  const char* name;  // the field
  uint16_t offset;   // in this build's layout (printer and state fields move with the block)
  uint8_t width;     // 2 or 4 bytes
  RangeKind kind;
  INT low;
  INT high;  // with RangeBound::Value
  RangeBound highBound;
};

// The table of this build's model data.
const OptionRange* OptionRanges(size_t* count);

// The bounds of one row for an image of a block.
void OptionRangeBounds(const _MCB* mcb, _CDEVMODE* dm, const OptionRange& range, INT* low, INT* high);

}  // namespace velq::model
